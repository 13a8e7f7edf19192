#pragma once
// Places rectangles into a fixed-size bin (maximal free rectangles, the
// Bottom-Left rule, no rotation) and builds one atlas texture from a list of
// icon textures with it. Rectangles are in pixels with y growing upwards
// from the bin's bottom edge, as texture coordinates do.
//
// Main thread only.
#include <memory>
#include <vector>

#include "engine/core/MathColor.h"
#include "engine/render/Math.h"
#include "engine/render/Texture.h"

namespace wc {

class RectanglePacker {
public:
    using Rect = engine::Rect;

    RectanglePacker(int width, int height) { Init(width, height); }

    void Init(int width, int height);
    // Where a width x height rectangle went (truncated to whole pixels); a
    // rectangle of height 0 when it did not fit, and then nothing changed.
    Rect Insert(float width, float height);
    Rect FindPositionForNewNodeBottomLeft(int width, int height, int& bestY, int& bestX) const;
    // Splits `free` around `used`, appending the pieces; false (nothing
    // appended) when they do not overlap.
    bool SplitFreeNode(Rect free, const Rect& used);
    void PruneFreeList();
    // The same when the rectangles before firstNew are already pruned.
    void PruneFreeList(std::size_t firstNew);
    static bool IsContainedIn(const Rect& a, const Rect& b);

    int binWidth = 0;
    int binHeight = 0;
    std::vector<Rect> usedRectangles;
    std::vector<Rect> freeRectangles;
    // Insert's working lists, kept so that inserting allocates nothing once
    // they have grown.
    std::vector<Rect> splitOld_, splitPieces_;

    // Packs `textures` (readable 2D textures) into one new texture. Starts
    // at width x height and doubles the shorter side while a texture does
    // not fit, up to maxSize; at the limit it keeps the textures placed so
    // far (always the first ones of the list). On return width and height
    // hold the atlas size, `texture` the atlas (unset when nothing was
    // packed) and `rects` one normalised rectangle per packed texture,
    // without its padding. Both requested sides above maxSize: nothing is
    // done at all.
    static void PackTextures(std::shared_ptr<engine::Texture2D>& texture,
                             const std::vector<std::shared_ptr<engine::Texture2D>>& textures, int& width, int& height,
                             int padding, int maxSize, std::vector<Rect>& rects);

    // The shared block padding strips are cleared from: 1024 transparent
    // colours, grown (never shrunk) when a strip needs more.
    static const std::vector<engine::Color32>& ClearColor(std::size_t atLeast = 0);
};

}  // namespace wc
