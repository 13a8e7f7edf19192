/*
 * Looks up bitmap font glyphs by character code through a hash index of positions in the saved
 * list.
 */
#include "ui/toolkit/BMFont.h"

namespace wc {

void BMFont::BuildIndex() {
    mDict.clear();
    mDict.reserve(mSaved.size() < 7000 ? 7000 : mSaved.size());
    // emplace keeps the first entry, so of two saved glyphs with the same code the earlier one is
    // found.
    for (std::size_t i = 0; i < mSaved.size(); ++i) mDict.emplace(mSaved[i].index, static_cast<int>(i));
}

BMGlyph* BMFont::GetGlyph(int index, bool createIfMissing) {
    if (mDict.empty() && !mSaved.empty()) BuildIndex();
    auto it = mDict.find(index);
    if (it != mDict.end()) return &mSaved[static_cast<std::size_t>(it->second)];
    if (!createIfMissing) return nullptr;
    BMGlyph g;
    g.index = index;
    mSaved.push_back(g);
    // The saved list may have moved: index again.
    BuildIndex();
    // The pointer leads into the vector, so creating another glyph may invalidate it.
    return &mSaved.back();
}

bool BMFont::ExistChar(int ch) {
    if (ch == 0x2009) ch = ' ';
    return GetGlyph(ch) != nullptr;
}

void BMFont::Clear() {
    mDict.clear();
    mSaved.clear();
}

}  // namespace wc
