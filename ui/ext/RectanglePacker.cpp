#include "ui/ext/RectanglePacker.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace wc {

namespace {
int Trunc(float v) { return static_cast<int>(v); }
}  // namespace

void RectanglePacker::Init(int width, int height) {
    binWidth = width;
    binHeight = height;
    usedRectangles.clear();
    freeRectangles.clear();
    freeRectangles.push_back(Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
}

RectanglePacker::Rect RectanglePacker::Insert(float width, float height) {
    int bestY = 0, bestX = 0;
    const Rect node = FindPositionForNewNodeBottomLeft(Trunc(width), Trunc(height), bestY, bestX);
    if (node.height == 0) return node;
    // Only the rectangles that existed before this insert are split; the
    // pieces appended by the splits are left for pruning.
    const std::size_t before = freeRectangles.size();
    std::vector<Rect>& old = splitOld_;
    std::vector<Rect>& pieces = splitPieces_;
    old.swap(freeRectangles);
    freeRectangles.clear();
    pieces.clear();
    for (std::size_t i = 0; i < before; ++i) {
        const std::size_t mark = freeRectangles.size();
        if (SplitFreeNode(old[i], node)) {
            pieces.insert(pieces.end(), freeRectangles.begin() + static_cast<std::ptrdiff_t>(mark),
                          freeRectangles.end());
            freeRectangles.resize(mark);
        } else {
            freeRectangles.push_back(old[i]);
        }
    }
    const std::size_t firstNew = freeRectangles.size();
    freeRectangles.insert(freeRectangles.end(), pieces.begin(), pieces.end());
    PruneFreeList(firstNew);
    usedRectangles.push_back(node);
    return node;
}

RectanglePacker::Rect RectanglePacker::FindPositionForNewNodeBottomLeft(int width, int height, int& bestY,
                                                                        int& bestX) const {
    Rect best{};
    bestY = INT_MAX;
    bestX = 0;
    for (const Rect& free : freeRectangles) {
        if (free.width < static_cast<float>(width) || free.height < static_cast<float>(height)) continue;
        const int top = Trunc(free.y) + height;
        if (top < bestY || (top == bestY && free.x < static_cast<float>(bestX))) {
            best = Rect{free.x, free.y, static_cast<float>(width), static_cast<float>(height)};
            bestY = top;
            bestX = Trunc(free.x);
        }
    }
    return best;
}

bool RectanglePacker::SplitFreeNode(Rect free, const Rect& used) {
    if (used.x >= free.x + free.width || used.x + used.width <= free.x || used.y >= free.y + free.height ||
        used.y + used.height <= free.y)
        return false;
    if (used.x < free.x + free.width && used.x + used.width > free.x) {
        if (used.y > free.y && used.y < free.y + free.height)
            freeRectangles.push_back(Rect{free.x, free.y, free.width, used.y - free.y});
        if (used.y + used.height < free.y + free.height)
            freeRectangles.push_back(Rect{free.x, used.y + used.height, free.width,
                                          free.y + free.height - (used.y + used.height)});
    }
    if (used.y < free.y + free.height && used.y + used.height > free.y) {
        if (used.x > free.x && used.x < free.x + free.width)
            freeRectangles.push_back(Rect{free.x, free.y, used.x - free.x, free.height});
        if (used.x + used.width < free.x + free.width)
            freeRectangles.push_back(Rect{used.x + used.width, free.y,
                                          free.x + free.width - (used.x + used.width), free.height});
    }
    return true;
}

void RectanglePacker::PruneFreeList() { PruneFreeList(0); }

void RectanglePacker::PruneFreeList(std::size_t firstNew) {
    // The rectangles before firstNew were pruned against each other before:
    // no pair of them can contain one another, so only pairs with a newer
    // one are tested. The decisions, and so the list, are those of the full
    // pairwise scan.
    auto erase = [&](std::size_t at) {
        freeRectangles.erase(freeRectangles.begin() + static_cast<std::ptrdiff_t>(at));
        if (at < firstNew) --firstNew;
    };
    for (std::size_t i = 0; i < freeRectangles.size(); ++i) {
        for (std::size_t j = std::max(i + 1, firstNew); j < freeRectangles.size(); ++j) {
            if (IsContainedIn(freeRectangles[i], freeRectangles[j])) {
                erase(i);
                --i;
                break;
            }
            if (IsContainedIn(freeRectangles[j], freeRectangles[i])) {
                erase(j);
                --j;
            }
        }
    }
}

bool RectanglePacker::IsContainedIn(const Rect& a, const Rect& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

const std::vector<engine::Color32>& RectanglePacker::ClearColor(std::size_t atLeast) {
    static std::vector<engine::Color32> block(1024, engine::Color32(0, 0, 0, 0));
    // A strip longer than the block would read past it: the block grows to
    // the need instead.
    if (block.size() < atLeast) block.resize(atLeast, engine::Color32(0, 0, 0, 0));
    return block;
}

namespace {

// `n` texels of transparent black. The usual padding is one texel: a store,
// not a call.
inline void ClearTexels(std::uint8_t* at, int n) {
    static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
    if (n == 1) std::memcpy(at, kClear, 4);
    else if (n > 1) std::memset(at, 0, static_cast<std::size_t>(n) * 4);
}

// The atlas's texels while it is built: RGBA rows, row 0 at the top as the
// engine's textures keep them; callers give bottom-up rectangles.
struct Canvas {
    int width, height;
    std::vector<std::uint8_t> texels;

    std::uint8_t* Row(int yUp) { return texels.data() + static_cast<std::size_t>(height - 1 - yUp) * width * 4; }

    // The source texture's rows into the block whose bottom-left corner is
    // (x, y), clipped to the canvas, each row with `pad` texels of
    // transparent black on its left and right (the side strips of its
    // padding, written with the row rather than a texel per call after it).
    void Copy(const engine::Texture2D& src, int x, int y, int pad) {
        const int w = std::min(src.width(), width - x), h = std::min(src.height(), height - y);
        if (w <= 0 || h <= 0 || x < 0 || y < 0) return;
        const auto& raw = src.GetRawTextureData();
        const bool direct = src.format() == engine::TextureFormat::RGBA32 &&
                            raw.size() >= static_cast<std::size_t>(src.width()) * src.height() * 4;
        const int leftPad = std::min(pad, x), rightPad = std::max(0, std::min(pad, width - x - src.width()));
        for (int sy = 0; sy < h; ++sy) {
            // Source row sy counted from its bottom.
            const int srcRow = src.height() - 1 - sy;
            std::uint8_t* dst = Row(y + sy) + static_cast<std::size_t>(x) * 4;
            ClearTexels(dst - static_cast<std::size_t>(leftPad) * 4, leftPad);
            ClearTexels(dst + static_cast<std::size_t>(src.width()) * 4, rightPad);
            if (direct) {
                std::memcpy(dst, raw.data() + static_cast<std::size_t>(srcRow) * src.width() * 4,
                            static_cast<std::size_t>(w) * 4);
                continue;
            }
            for (int sx = 0; sx < w; ++sx) {
                const engine::Color32 c = src.GetPixel32(sx, srcRow);
                dst[sx * 4 + 0] = c.r;
                dst[sx * 4 + 1] = c.g;
                dst[sx * 4 + 2] = c.b;
                dst[sx * 4 + 3] = c.a;
            }
        }
    }

    // A strip of transparent black from the shared block, clipped.
    void Clear(int x, int y, int w, int h) {
        if (x < 0) w += x, x = 0;
        if (y < 0) h += y, y = 0;
        w = std::min(w, width - x);
        h = std::min(h, height - y);
        if (w <= 0 || h <= 0) return;
        const auto& block = RectanglePacker::ClearColor(static_cast<std::size_t>(w) * h);
        const std::uint8_t* from = reinterpret_cast<const std::uint8_t*>(block.data());
        for (int row = 0; row < h; ++row)
            std::memcpy(Row(y + row) + static_cast<std::size_t>(x) * 4, from + static_cast<std::size_t>(row) * w * 4,
                        static_cast<std::size_t>(w) * 4);
    }
};
static_assert(sizeof(engine::Color32) == 4);

}  // namespace

void RectanglePacker::PackTextures(std::shared_ptr<engine::Texture2D>& texture,
                                   const std::vector<std::shared_ptr<engine::Texture2D>>& textures, int& width,
                                   int& height, int padding, int maxSize, std::vector<Rect>& rects) {
    if (width > maxSize && height > maxSize) return;
    for (;;) {
        rects.clear();
        RectanglePacker packer(width, height);
        bool grew = false;
        for (const auto& t : textures) {
            const int w = t ? t->width() : 0, h = t ? t->height() : 0;
            const Rect r = packer.Insert(static_cast<float>(w + 2 * padding), static_cast<float>(h + 2 * padding));
            if (r.width != 0 && r.height != 0) {
                rects.push_back(r);
                continue;
            }
            const int newWidth = width <= height ? 2 * width : width;
            const int newHeight = width > height ? 2 * height : height;
            if (newWidth > maxSize || newHeight > maxSize) break;  // keep what is placed
            width = newWidth;
            height = newHeight;
            grew = true;
            break;
        }
        if (!grew) break;
    }
    if (rects.empty()) return;

    Canvas canvas{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0)};
    for (std::size_t i = 0; i < rects.size(); ++i) {
        Rect& r = rects[i];
        const int x = Trunc(r.x), y = Trunc(r.y), w = Trunc(r.width), h = Trunc(r.height);
        canvas.Copy(*textures[i], x + padding, y + padding, padding);  // with the left and right strips
        canvas.Clear(x, y + h - padding, w, padding);                  // top
        canvas.Clear(x, y, w, padding);                                // bottom
        const float fw = static_cast<float>(width), fh = static_cast<float>(height);
        r = Rect{(r.x + padding) / fw, (r.y + padding) / fh, (r.width - 2 * padding) / fw,
                 (r.height - 2 * padding) / fh};
    }
    texture = std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32,
                                                  std::move(canvas.texels));
    texture->Apply(false, true);
}

}  // namespace wc
