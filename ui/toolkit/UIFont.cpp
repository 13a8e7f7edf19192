/*
 * Stores glyphs and kerning for distance-field text, and answers for a UI font's material,
 * texture, size and symbols. FromSdfFont fills an SDFFontAsset through Add and AddKerning,
 * converting units on the way. A UIFont may stand for another, so its accessors follow the
 * replacement chain with last() and use the font at its end. Facts about the shader are cached
 * there until MarkAsChanged or set_material resets them.
 */
#include "ui/toolkit/UIFont.h"

#include <algorithm>

#include "engine/text/SdfFont.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UILabelSDFExt.h"

namespace wc {


// Adding a character again overwrites its glyph in place, so its index stays valid. Code points
// below 0x10000 use a flat table where -1 means no glyph; higher ones go to wide_, which keeps
// that table bounded.
void SDFFontAsset::Add(std::uint32_t ch, const Glyph& g) {
    if (const Glyph* old = Find(ch)) {
        glyphs_[static_cast<std::size_t>(old - glyphs_.data())] = g;
        return;
    }
    int i = static_cast<int>(glyphs_.size());
    glyphs_.push_back(g);
    if (ch < 0x10000) {
        // An empty table gets 256 entries for ch 65; from there ch 0x4E00 takes it to 19969, as
        // doubling plus 256 would give just 768.
        if (index_.size() <= ch) index_.resize(std::max<std::size_t>(ch + 1, std::min<std::size_t>(0x10000, index_.size() * 2 + 256)), -1);
        index_[ch] = i;
    } else {
        wide_[ch] = i;
    }
}

// An open-addressed hash table, at most half full so that probing always meets an empty slot; its
// size must stay a power of two for the mask. With 32 pairs in 64 slots the next call sees 66 >
// 64, grows to 128 and re-adds the old pairs, which fit without growing again.
void SDFFontAsset::AddKerning(std::uint32_t prev, std::uint32_t ch, float amount) {
    if ((kernCount_ + 1) * 2 > kernKeys_.size()) {
        std::vector<std::uint64_t> keys = std::move(kernKeys_);
        std::vector<float> values = std::move(kernValues_);
        std::size_t size = keys.empty() ? 64 : keys.size() * 2;
        kernKeys_.assign(size, kEmptyKey);
        kernValues_.assign(size, 0);
        kernCount_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmptyKey) AddKerning(static_cast<std::uint32_t>(keys[i] >> 32), static_cast<std::uint32_t>(keys[i]), values[i]);
    }
    std::uint64_t key = (static_cast<std::uint64_t>(prev) << 32) | ch;
    std::size_t i = Slot(key);
    while (kernKeys_[i] != kEmptyKey && kernKeys_[i] != key) i = (i + 1) & (kernKeys_.size() - 1);
    if (kernKeys_[i] == kEmptyKey) ++kernCount_;
    kernKeys_[i] = key;
    kernValues_[i] = amount;
    if (kernLeft_.empty()) kernLeft_.assign(0x10000, false);
    // A first character of 0x10000 or above gets no flag, so a missing flag doesn't prove that it
    // has no kerning.
    if (prev < kernLeft_.size()) kernLeft_[prev] = true;
}

std::shared_ptr<SDFFontAsset> SDFFontAsset::FromSdfFont(const engine::SdfFont& font, const std::string& name,
                                                        int templateSize) {
    auto a = std::make_shared<SDFFontAsset>();
    a->name = name;
    a->pointSize = static_cast<float>(std::max(1, font.emSize));
    a->faceScale = 1;
    a->padding = static_cast<float>(font.spread);
    a->atlas = font.atlas;
    a->atlasWidth = font.atlas ? static_cast<float>(std::max(1, font.atlas->width())) : 1.0f;
    a->atlasHeight = font.atlas ? static_cast<float>(std::max(1, font.atlas->height())) : 1.0f;
    // At the template size the scale factor is f = size / em and the default
    // correction lowers a box by 12 (f + f^2) pixels, 12 (1 + f) em pixels.
    const float f = static_cast<float>(std::max(1, templateSize)) / a->pointSize;
    // With an em of 48 and a template of 24, f is 0.5 and the lift 18 em pixels, or 9 pixels at
    // that size, matching 12 (0.5 + 0.25).
    const float lift = 12.0f * (1 + f);
    for (const auto& [ch, info] : font.glyphs) {
        Glyph g;
        g.width = static_cast<float>(info.maxX - info.minX);
        g.height = static_cast<float>(info.maxY - info.minY);
        g.x = info.uvBottomLeft.x * a->atlasWidth;
        // Texture v runs up from the bottom and y down from the top: a top edge at v 0.75 in an
        // atlas 512 high gives 128.
        g.y = (1.0f - info.uvTopRight.y) * a->atlasHeight;
        g.xOffset = static_cast<float>(info.minX);
        g.yOffset = static_cast<float>(info.maxY) - font.ascent + lift;
        // Advances are in pixels at the template size (the text engine scales
        // them by the label's size over it), stored for the default advance
        // correction (and the default space multiplier for a space).
        float div = 0.7f * (ch == U' ' ? 2.0f : 1.0f);
        // With f at 0.5 an advance of 20 is stored as 14.29, and 0.7 times that is 10 again; a
        // space is stored as 7.14.
        g.xAdvance = info.advance * f / div;
        g.scale = 1;
        g.channel = 1;
        a->Add(static_cast<std::uint32_t>(ch), g);
    }
    // Kerning joins the advances, so it is in template pixels as well.
    for (const auto& [pair, amount] : font.kerning)
        a->AddKerning(static_cast<std::uint32_t>(pair.first), static_cast<std::uint32_t>(pair.second), amount * f);
    return a;
}

// Stops at the last UIFont of the chain, or before a link that leads back to this one. The limit
// of 16 ends loops that don't pass through this font.
const UIFont* UIFont::last() const {
    const UIFont* f = this;
    for (int guard = 0; guard < 16; ++guard) {
        auto* r = dynamic_cast<const UIFont*>(f->mReplacement.get());
        if (!r || r == this) break;
        f = r;
    }
    return f;
}
UIFont* UIFont::last() { return const_cast<UIFont*>(static_cast<const UIFont*>(this)->last()); }

UIFont* UIFont::replacement() const { return dynamic_cast<UIFont*>(mReplacement.get()); }
void UIFont::set_replacement(UIFont* f) {
    // A font replacing itself would be a loop, so that request clears the link instead.
    if (f == this) f = nullptr;
    mReplacement = engine::Ref<engine::Behaviour>(f);
    MarkAsChanged();
}

UIAtlas* UIFont::atlas() const { return last()->mAtlas.get(); }
void UIFont::set_atlas(UIAtlas* a) {
    UIFont* f = last();
    f->mAtlas = engine::Ref<UIAtlas>(a);
    f->MarkAsChanged();
}

// An atlas's material wins over mMat, so a material set by hand shows only while there is no
// atlas.
std::shared_ptr<engine::Material> UIFont::material() const {
    const UIFont* f = last();
    if (UIAtlas* a = f->mAtlas.get()) return a->spriteMaterial();
    return f->mMat;
}
void UIFont::set_material(std::shared_ptr<engine::Material> m) {
    UIFont* f = last();
    f->mMat = std::move(m);
    f->mPMA = f->mPacked = -1;
}

std::shared_ptr<engine::Texture> UIFont::texture() const {
    auto m = material();
    return m ? m->mainTexture() : nullptr;
}

int UIFont::texWidth() const {
    const UIFont* f = last();
    if (f->mFont.texWidth() > 0) return f->mFont.texWidth();
    auto t = texture();
    return t ? t->width() : 1;
}
int UIFont::texHeight() const {
    const UIFont* f = last();
    if (f->mFont.texHeight() > 0) return f->mFont.texHeight();
    auto t = texture();
    return t ? t->height() : 1;
}

engine::Rect UIFont::uvRect() const {
    const UIFont* f = last();
    UIAtlas* a = f->mAtlas.get();
    if (a && !f->mFont.spriteName().empty()) {
        auto sp = a->GetSprite(f->mFont.spriteName());
        auto tex = a->texture();
        if (sp && tex)
            return BrimMath::ConvertToTexCoords(
                engine::Rect{static_cast<float>(sp->x), static_cast<float>(sp->y), static_cast<float>(sp->width),
                             static_cast<float>(sp->height)},
                tex->width(), tex->height());
    }
    return f->mUVRect;
}

// The cache holds -1 for unknown, else 0 or 1. A missing material is cached as 0 too, so a shader
// changed in place needs MarkAsChanged to be noticed.
bool UIFont::premultipliedAlphaShader() const {
    const UIFont* f = last();
    if (f->mPMA == -1) {
        auto m = material();
        f->mPMA = (m && m->shader() && m->shader()->name().find("Premultiplied") != std::string::npos) ? 1 : 0;
    }
    return f->mPMA == 1;
}
bool UIFont::packedFontShader() const {
    const UIFont* f = last();
    if (f->mPacked == -1) {
        auto m = material();
        f->mPacked = (m && m->shader() && m->shader()->name().find("Packed") != std::string::npos) ? 1 : 0;
    }
    return f->mPacked == 1;
}

int UIFont::defaultSize() const {
    const UIFont* f = last();
    if (f->mDynamicFont) return f->mDynamicFontSize;
    return f->mFont.charSize();
}

// Requests the same size and style that GetCharacterInfo later looks up; the two must stay in
// step.
void UIFont::PrepareQueryText(const std::u16string& text) {
    UIFont* f = last();
    if (f->mDynamicFont) f->mDynamicFont->RequestCharactersInTexture(BrimText::ToUtf8(text), f->mDynamicFontSize, f->mDynamicFontStyle);
}

bool UIFont::GetCharacterInfo(char16_t ch, engine::CharacterInfo& info) const {
    const UIFont* f = last();
    if (!f->mDynamicFont) return false;
    return f->mDynamicFont->GetCharacterInfo(ch, info, f->mDynamicFontSize, f->mDynamicFontStyle);
}

// The list owns the symbol, so the pointer must not be kept past RemoveSymbol. New symbols go
// last, which gives them the lowest priority in MatchSymbol.
BMSymbol* UIFont::GetSymbol(const std::u16string& sequence, bool create) {
    auto& list = symbols();
    for (auto& s : list)
        if (s && s->sequence == sequence) return s.get();
    if (!create) return nullptr;
    auto s = std::make_shared<BMSymbol>();
    s->sequence = sequence;
    list.push_back(s);
    return s.get();
}

void UIFont::AddSymbol(const std::u16string& sequence, const std::string& spriteName) {
    BMSymbol* s = GetSymbol(sequence, true);
    s->spriteName = spriteName;
    s->MarkAsChanged();
}

void UIFont::RemoveSymbol(const std::u16string& sequence) {
    auto& list = symbols();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& s) { return s && s->sequence == sequence; }),
               list.end());
}

// The first valid match in list order wins, not the longest: ":)" listed before ":))" hides it. A
// symbol that fails Validate is passed over and the search goes on.
BMSymbol* UIFont::MatchSymbol(const std::u16string& text, int offset, int textLength) {
    auto& list = symbols();
    if (list.empty()) return nullptr;
    textLength = std::min<int>(textLength, static_cast<int>(text.size()));
    int rest = textLength - offset;
    if (rest <= 0) return nullptr;
    UIAtlas* a = atlas();
    for (auto& s : list) {
        if (!s) continue;
        int len = s->length();
        if (len == 0 || len > rest) continue;
        if (text.compare(static_cast<std::size_t>(offset), static_cast<std::size_t>(len), s->sequence) != 0) continue;
        if (s->Validate(a)) return s.get();
    }
    return nullptr;
}

void UIFont::MarkAsChanged() {
    UIFont* f = last();
    f->mPMA = f->mPacked = -1;
    for (auto& s : f->mSymbols)
        if (s) s->MarkAsChanged();
}

}  // namespace wc
