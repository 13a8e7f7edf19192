#pragma once
// The fuzzed text engine's font: a bitmap font of 10 x 10 glyphs (printable
// ASCII and a few CJK characters, with kerning pairs) and two emoticons of a
// small atlas, one of them naming a sprite the atlas lacks.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UIFont.h"

namespace textfuzz {

inline wc::UIFont* MakeFont() {
    auto* go = engine::GameObject::Create("FuzzFont");
    auto* font = go->AddComponent<wc::UIFont>();
    wc::BMFont& f = font->mFont;
    f.mSize = 10;
    f.mWidth = f.mHeight = 160;
    auto add = [&](int ch, int advance) {
        wc::BMGlyph* g = f.GetGlyph(ch, true);
        g->x = (ch % 16) * 10;
        g->y = ((ch / 16) % 16) * 10;
        g->width = g->height = 10;
        g->advance = advance;
        g->channel = ch % 5 == 0 ? 2 : 0;
    };
    for (int ch = 0x20; ch < 0x7F; ++ch) add(ch, 6 + ch % 7);
    for (int ch : {0x4E00, 0x4E8C, 0x3042, 0x2009}) add(ch, 12);
    f.GetGlyph('V', false)->SetKerning('A', -2);
    auto mat = std::make_shared<engine::Material>(engine::Shader::Create("Unlit/Transparent Colored"));
    mat->set_mainTexture(std::make_shared<engine::Texture2D>(160, 160));
    font->mMat = mat;
    auto* ago = engine::GameObject::Create("FuzzAtlas");
    auto* atlas = ago->AddComponent<wc::UIAtlas>();
    auto amat = std::make_shared<engine::Material>(mat->shader());
    amat->set_mainTexture(std::make_shared<engine::Texture2D>(64, 64));
    atlas->set_spriteMaterial(amat);
    auto sp = std::make_shared<wc::UISpriteData>();
    sp->name = "smile";
    sp->width = 20;
    sp->height = 10;
    sp->paddingLeft = 1;
    atlas->spriteList().push_back(sp);
    atlas->MarkSpriteListAsChanged();
    font->mAtlas = engine::Ref<wc::UIAtlas>(atlas);
    font->AddSymbol(u":)", "smile");
    font->AddSymbol(u"[-", "smile");
    font->AddSymbol(u"<3", "missing");
    return font;
}

}  // namespace textfuzz
