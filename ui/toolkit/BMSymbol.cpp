/*
 * Fills a font symbol's texture rectangle and layout measurements from its atlas sprite on the
 * first successful check, then answers later checks from that cached result.
 */
#include "ui/toolkit/BMSymbol.h"

#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/UIAtlas.h"

namespace wc {

bool BMSymbol::Validate(UIAtlas* atlas) {
    if (!atlas) return false;
    // A cached success ignores which atlas is passed; MarkAsChanged must come first to read
    // another.
    if (mIsValid) return true;
    if (spriteName.empty()) return false;
    std::shared_ptr<UISpriteData> sprite = atlas->GetSprite(spriteName);
    if (!sprite) return false;
    std::shared_ptr<engine::Texture> tex = atlas->texture();
    if (!tex) return false;
    mUV = BrimMath::ConvertToTexCoords(
        engine::Rect{static_cast<float>(sprite->x), static_cast<float>(sprite->y), static_cast<float>(sprite->width),
                     static_cast<float>(sprite->height)},
        tex->width(), tex->height());
    mOffsetX = sprite->paddingLeft;
    mOffsetY = sprite->paddingTop;
    mWidth = sprite->width;
    mHeight = sprite->height;
    // Padding counts on both sides: width 20 with paddings 2 and 3 advances 25.
    mAdvance = sprite->width + sprite->paddingLeft + sprite->paddingRight;
    mIsValid = true;
    return true;
}

}  // namespace wc
