#pragma once
// Font assets of the labels. `UIFont` is the component on a font template:
// a bitmap font (glyph rectangles in a texture, optionally a sprite of an
// atlas, with emoticon symbols), or a signed-distance-field font when it
// holds an `SDFFontAsset`, or a wrapper of a dynamic font. Queries follow the
// replacement chain.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Math.h"
#include "engine/text/DynamicFont.h"
#include "ui/toolkit/BMFont.h"
#include "ui/toolkit/BMSymbol.h"
#include "ui/toolkit/UIAtlas.h"

namespace engine {
struct SdfFont;
}

namespace wc {



// The glyph table of a signed-distance-field font as the text engine reads
// it: per character the atlas rectangle (pixels, y from the top), the box
// offsets relative to the pen on the line top (y up), the advance, a scale
// and the channel value; the face size and scale; kerning pairs; the atlas
// and the material drawing it.
struct SDFFontAsset {
    struct Glyph {
        float x = 0, y = 0, width = 0, height = 0;
        float xOffset = 0, yOffset = 0, xAdvance = 0;
        float scale = 1;
        int channel = 1;
    };
    std::string name;
    float pointSize = 48;
    float faceScale = 1;
    float atlasWidth = 1, atlasHeight = 1;
    // The extra texels each glyph box already holds around its outline.
    float padding = 0;
    std::shared_ptr<engine::Texture2D> atlas;
    std::shared_ptr<engine::Material> material;

    const Glyph* Find(std::uint32_t ch) const {
        if (ch < index_.size()) {
            int i = index_[ch];
            return i < 0 ? nullptr : &glyphs_[static_cast<std::size_t>(i)];
        }
        if (ch < 0x10000) return nullptr;
        auto it = wide_.find(ch);
        return it == wide_.end() ? nullptr : &glyphs_[static_cast<std::size_t>(it->second)];
    }
    bool HasCharacter(std::uint32_t ch) const { return Find(ch) != nullptr; }
    // The x-advance offset of the pair, 0 without one.
    float Kerning(std::uint32_t prev, std::uint32_t ch) const {
        if (kernKeys_.empty()) return 0;
        if (prev < kernLeft_.size() && !kernLeft_[prev]) return 0;
        std::uint64_t key = (static_cast<std::uint64_t>(prev) << 32) | ch;
        for (std::size_t i = Slot(key);; i = (i + 1) & (kernKeys_.size() - 1)) {
            if (kernKeys_[i] == key) return kernValues_[i];
            if (kernKeys_[i] == kEmptyKey) return 0;
        }
    }
    void Add(std::uint32_t ch, const Glyph& g);
    void AddKerning(std::uint32_t prev, std::uint32_t ch, float amount);
    int glyphCount() const { return static_cast<int>(glyphs_.size()); }

    // The table of our distance-field font asset. Its boxes are measured from
    // the line top (ascent) and lifted by what the default baseline correction
    // lowers them by when the font is drawn at `templateSize` (the size of
    // its font template), so they land on the line; advances and kerning are
    // pixels at the template size, stored for the default advance correction
    // and space multiplier.
    static std::shared_ptr<SDFFontAsset> FromSdfFont(const engine::SdfFont& font, const std::string& name,
                                                     int templateSize);

private:
    std::vector<Glyph> glyphs_;
    std::vector<int> index_;
    std::unordered_map<std::uint32_t, int> wide_;
    // Kerning pairs in an open-addressed table (a power of two of slots, at
    // most half full); characters of the basic plane that start a pair.
    static constexpr std::uint64_t kEmptyKey = ~std::uint64_t{0};
    std::size_t Slot(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (kernKeys_.size() - 1);
    }
    std::vector<std::uint64_t> kernKeys_;
    std::vector<float> kernValues_;
    std::size_t kernCount_ = 0;
    std::vector<bool> kernLeft_;
};

class UIFont : public engine::Cloneable<UIFont, engine::Behaviour> {
public:
    std::shared_ptr<engine::Material> mMat;
    engine::Rect mUVRect{0, 0, 1, 1};
    BMFont mFont;
    // A UIAtlas holding the glyph texture as one sprite (optional).
    engine::Ref<UIAtlas> mAtlas;
    // A UIFont answering every query instead of this one.
    engine::Ref<engine::Behaviour> mReplacement;
    std::vector<std::shared_ptr<BMSymbol>> mSymbols;
    std::shared_ptr<engine::DynamicFont> mDynamicFont;
    int mDynamicFontSize = 16;
    engine::FontStyle mDynamicFontStyle = engine::FontStyle::Normal;
    mutable int mPMA = -1;
    mutable int mPacked = -1;
    float currentLabelLossyScale = 1;
    bool enableKerning = true;
    std::shared_ptr<SDFFontAsset> sdfFontAsset;

    UIFont* replacement() const;
    void set_replacement(UIFont* f);
    bool isUsingSDF() const { return last()->sdfFontAsset != nullptr; }
    const std::shared_ptr<SDFFontAsset>& sdf() const { return last()->sdfFontAsset; }
    bool isDynamic() const { return last()->mDynamicFont != nullptr; }
    BMFont& bmFont() { return last()->mFont; }
    UIAtlas* atlas() const;
    void set_atlas(UIAtlas* a);
    std::shared_ptr<engine::Material> material() const;
    void set_material(std::shared_ptr<engine::Material> m);
    std::shared_ptr<engine::Texture> texture() const;
    int texWidth() const;
    int texHeight() const;
    engine::Rect uvRect() const;
    // Shader names holding "Premultiplied" / "Packed", cached.
    bool premultipliedAlphaShader() const;
    bool packedFontShader() const;
    std::vector<std::shared_ptr<BMSymbol>>& symbols() { return last()->mSymbols; }
    bool hasSymbols() const { return !last()->mSymbols.empty(); }
    engine::DynamicFont* dynamicFont() const { return last()->mDynamicFont.get(); }
    int dynamicFontSize() const { return last()->mDynamicFontSize; }
    engine::FontStyle dynamicFontStyle() const { return last()->mDynamicFontStyle; }
    // The dynamic font size for dynamic fonts, else the glyph size.
    int defaultSize() const;
    int size() const { return defaultSize(); }
    int GetFontHeight() const { return defaultSize(); }

    // Asks the dynamic font to render the characters of `text`.
    void PrepareQueryText(const std::u16string& text);
    // One character of the dynamic font at the stored size and style.
    bool GetCharacterInfo(char16_t ch, engine::CharacterInfo& info) const;
    // The symbol of exactly this sequence; appended when missing and `create`.
    BMSymbol* GetSymbol(const std::u16string& sequence, bool create);
    void AddSymbol(const std::u16string& sequence, const std::string& spriteName);
    void RemoveSymbol(const std::u16string& sequence);
    // The first symbol in list order whose whole sequence matches the text
    // at `offset` and whose sprite exists in the atlas.
    BMSymbol* MatchSymbol(const std::u16string& text, int offset, int textLength);
    void MarkAsChanged();

private:
    const UIFont* last() const;
    UIFont* last();
};

// Registers the template fields of `UIFont` (UIFontFields.cpp).
void RegisterFontComponents();

}  // namespace wc
