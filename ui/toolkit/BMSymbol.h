#pragma once
// An emoticon of a bitmap font: a character sequence drawn as one sprite of
// the font's atlas. Its measurements come from the sprite once it validates.
#include <string>

#include "engine/render/Math.h"

namespace wc {

class UIAtlas;

class BMSymbol {
public:
    std::u16string sequence;
    std::string spriteName;

    int length() const { return static_cast<int>(sequence.size()); }
    int offsetX() const { return mOffsetX; }
    int offsetY() const { return mOffsetY; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int advance() const { return mAdvance; }
    engine::Rect uvRect() const { return mUV; }

    // Forgets a cached success (the atlas or sprite changed).
    void MarkAsChanged() { mIsValid = false; }
    // Reads the sprite's measurements from the atlas; false without atlas,
    // sprite name, such a sprite or atlas texture. A success is cached.
    bool Validate(UIAtlas* atlas);

private:
    bool mIsValid = false;
    int mOffsetX = 0, mOffsetY = 0, mWidth = 0, mHeight = 0, mAdvance = 0;
    engine::Rect mUV;
};

}  // namespace wc
