#pragma once
// One glyph of a bitmap font: its rectangle in the glyph texture (pixels,
// y from the top), where it sits relative to the pen, its advance and the
// kerning it takes after given characters.
#include <cstdint>
#include <vector>

namespace wc {

struct BMGlyph {
    int index = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int offsetX = 0, offsetY = 0;
    int advance = 0;
    int channel = 0;
    int fontChannel = 0;
    // Pairs (previous character, amount), flattened.
    std::vector<int> kerning;

    // Extra advance when this glyph follows `previous`; 0 without a pair.
    int GetKerning(int previous) const {
        for (std::size_t i = 0; i + 1 < kerning.size(); i += 2)
            if (kerning[i] == previous) return kerning[i + 1];
        return 0;
    }
    // Adds or replaces the pair for `previous`.
    void SetKerning(int previous, int amount) {
        for (std::size_t i = 0; i + 1 < kerning.size(); i += 2)
            if (kerning[i] == previous) {
                kerning[i + 1] = amount;
                return;
            }
        kerning.push_back(previous);
        kerning.push_back(amount);
    }
};

}  // namespace wc
