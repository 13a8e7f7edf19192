#pragma once
// Fonts built in memory for text tests: a bitmap font where every printable
// ASCII character, five CJK characters, the thin space and the two dash
// characters are 10 x 10 glyphs advancing 10 (size 10), with an optional
// emoticon ":)" drawn from a 20 x 10 sprite of a small atlas.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UIFont.h"

namespace uitest {

inline constexpr char16_t kCjk[] = u"\u4e00\u4e8c\u4e09\u56db\u4e94";

// Glyph i of the test font sits at (i % 16, i / 16) x 10 in a 160 x 160 texture.
inline void FillFixedFont(wc::BMFont& f, int advance = 10) {
    f.Clear();
    f.mSize = 10;
    f.mBase = 8;
    f.mWidth = 160;
    f.mHeight = 160;
    auto add = [&](int ch) {
        wc::BMGlyph* g = f.GetGlyph(ch, true);
        int cell = ch & 0xFF;
        g->x = (cell % 16) * 10;
        g->y = (cell / 16) % 16 * 10;
        g->width = 10;
        g->height = 10;
        g->advance = advance;
    };
    for (int ch = 0x20; ch < 0x7F; ++ch) add(ch);
    for (int i = 0; kCjk[i]; ++i) add(kCjk[i]);
}

// A test font on a new object (not in any panel).
inline wc::UIFont* NewFixedFont(const std::string& name = "TestFont", bool withSymbol = false) {
    auto* go = engine::GameObject::Create(name);
    auto* font = go->AddComponent<wc::UIFont>();
    FillFixedFont(font->mFont);
    auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
    mat->set_mainTexture(std::make_shared<engine::Texture2D>(160, 160));
    font->mMat = mat;
    if (withSymbol) {
        auto* ago = engine::GameObject::Create(name + "Atlas");
        auto* atlas = ago->AddComponent<wc::UIAtlas>();
        auto amat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
        amat->set_mainTexture(std::make_shared<engine::Texture2D>(64, 64));
        atlas->set_spriteMaterial(amat);
        auto sp = std::make_shared<wc::UISpriteData>();
        sp->name = "smile";
        sp->x = 0, sp->y = 0, sp->width = 20, sp->height = 10;
        atlas->spriteList().push_back(sp);
        atlas->MarkSpriteListAsChanged();
        font->mAtlas = engine::Ref<wc::UIAtlas>(atlas);
        font->AddSymbol(u":)", "smile");
    }
    return font;
}

// The engine set up for the test font: size 10, no limits, markup on.
inline void UseFixedFont(wc::UIFont* font) {
    wc::BrimText::ResetSettings();
    wc::BrimText::bitmapFont = font;
    wc::BrimText::fontSize = 10;
    wc::BrimText::encoding = true;
    wc::BrimText::symbolStyle = wc::BrimText::SymbolStyle::Normal;
    wc::BrimText::Update();
}

}  // namespace uitest
