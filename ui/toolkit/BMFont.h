#pragma once
// The data of a bitmap font: glyph size, base line, the glyph texture's size
// and sprite name, and the glyphs. The saved list is the stored form; the
// index map is filled from it on first use.
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/toolkit/BMGlyph.h"

namespace wc {

class BMFont {
public:
    int mSize = 16;
    int mBase = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::string mSpriteName;
    std::vector<BMGlyph> mSaved;

    BMFont() { mSaved.reserve(7000); }

    bool isValid() const { return !mSaved.empty(); }
    int charSize() const { return mSize; }
    void set_charSize(int v) { mSize = v; }
    int baseOffset() const { return mBase; }
    int texWidth() const { return mWidth; }
    int texHeight() const { return mHeight; }
    int glyphCount() const { return static_cast<int>(isValid() ? mSaved.size() : 0); }
    const std::string& spriteName() const { return mSpriteName; }

    // The glyph of `index`, created (and saved) when `createIfMissing`.
    BMGlyph* GetGlyph(int index, bool createIfMissing);
    BMGlyph* GetGlyph(int index) { return GetGlyph(index, false); }
    // True when the font has the character; the thin space counts as a space.
    bool ExistChar(int ch);
    void Clear();
    // Drops the index map so it is rebuilt from the saved list (after the
    // list was replaced).
    void MarkAsChanged() { mDict.clear(); }

private:
    void BuildIndex();
    std::unordered_map<int, int> mDict;
};

}  // namespace wc
