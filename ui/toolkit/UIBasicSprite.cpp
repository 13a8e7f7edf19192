/*
 * Builds the vertices, texture coordinates and colours of an image widget. Fill stores the two
 * texture rectangles, picks a layout and hands it the three streams, which grow in step by four
 * entries per quad. The layouts combine the widget's drawing dimensions with those stored
 * rectangles, so they depend on Fill having set them first. Bordered layouts share SliceGrid,
 * repeated textures go through TileArea, and radial fills cut their quads with RadialCut. Flips
 * change only which texture edge or border lands on which side; the positions still run left to
 * right and bottom to top.
 */
#include "ui/toolkit/UIBasicSprite.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/log/ZLog.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIHelper.h"

namespace wc {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

// The argument passed on is the total needed, current size plus `more`, worked out for each stream
// from its own size.
void Reserve(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c, int more) {
    v.AllocateMoreWithSize(v.size + more);
    u.AllocateMoreWithSize(u.size + more);
    c.AllocateMoreWithSize(c.size + more);
}

// Writes straight into the reserved arrays (the layouts reserve first).
inline void AddQuad(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c, const Vector2 xy[4],
                    const Vector2 uv[4], Color32 col) {
    // A fallback for callers whose reservation has been used up, as in AdvancedFill when tiled
    // cells come before stretched ones.
    if (v.capacity() < v.size + 4 || u.capacity() < u.size + 4 || c.capacity() < c.size + 4) Reserve(v, u, c, 4);
    // The write pointers are taken after any growth, so they cannot refer to a buffer that was
    // replaced.
    Vector3* pv = v.buffer + v.size;
    Vector2* pu = u.buffer + u.size;
    Color32* pc = c.buffer + c.size;
    for (int i = 0; i < 4; ++i) {
        pv[i] = Vector3{xy[i].x, xy[i].y, 0};
        pu[i] = uv[i];
        pc[i] = col;
    }
    v.size += 4;
    u.size += 4;
    c.size += 4;
}

// A quad from its edges in the left-bottom, left-top, right-top,
// right-bottom order.
inline void AddRect(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c, Vector4 p, Vector4 t, Color32 col) {
    // Edges come as (left, bottom, right, top): (0, 0, 10, 20) gives the corners (0,0), (0,20),
    // (10,20), (10,0). RadialCut's corner indices depend on this order.
    const Vector2 xy[4] = {{p.x, p.y}, {p.x, p.w}, {p.z, p.w}, {p.z, p.y}};
    const Vector2 uv[4] = {{t.x, t.y}, {t.x, t.w}, {t.z, t.w}, {t.z, t.y}};
    AddQuad(v, u, c, xy, uv, col);
}

// The value is clamped before scaling so that the cast to 8 bits cannot wrap. 0.5 becomes 127.5,
// which rounds to the even 128.
std::uint8_t Channel(float x) {
    return static_cast<std::uint8_t>(ui::RoundHalfEven(std::clamp(ui::Finite(x), 0.0f, 1.0f) * 255.0f));
}

void LogVertexLimit(int count) { ZLog::Log("Too many vertices on one panel, verts count: {0}", count); }

}  // namespace

// The outer and inner texture rectangles are left out, since each Fill call sets them again.
void UIBasicSprite::CopyBasicSpriteFields(const UIBasicSprite& o) {
    CopyWidgetFields(o);
    mType = o.mType;
    mFillDirection = o.mFillDirection;
    mFillAmount = o.mFillAmount;
    mInvert = o.mInvert;
    mFlip = o.mFlip;
    centerType = o.centerType;
    leftType = o.leftType;
    rightType = o.rightType;
    bottomType = o.bottomType;
    topType = o.topType;
}

// Like the other setters here, returns early when the value is unchanged, so repeated assignments
// do not flag the widget for a rebuild.
void UIBasicSprite::set_type(Type t) {
    if (mType == t) return;
    mType = t;
    MarkAsChanged();
}

void UIBasicSprite::set_flip(Flip f) {
    if (mFlip == f) return;
    mFlip = f;
    MarkAsChanged();
}

void UIBasicSprite::set_fillDirection(FillDirection d) {
    if (mFillDirection == d) return;
    mFillDirection = d;
    mChanged = true;
}

void UIBasicSprite::set_fillAmount(float v) {
    // A stored NaN would compare unequal to everything, so each later call would count as a
    // change.
    float val = std::clamp(ui::Finite(v), 0.0f, 1.0f);
    if (mFillAmount == val) return;
    mFillAmount = val;
    mChanged = true;
}

void UIBasicSprite::set_invert(bool v) {
    if (mInvert == v) return;
    mInvert = v;
    mChanged = true;
}

// Vector order is left, bottom, right, top. One nonzero side is enough to count as a border.
bool UIBasicSprite::hasBorder() const {
    Vector4 b = border();
    return b.x != 0 || b.y != 0 || b.z != 0 || b.w != 0;
}

int UIBasicSprite::minWidth() const {
    Type t = type();
    if (t == Type::Sliced || t == Type::Advanced) {
        // Only the two layouts that draw borders need room for them. Borders of 10 and 14 at pixel
        // size 0.5 ask for 12 units, and the base minimum still applies if it is larger.
        Vector4 b = border() * pixelSize();
        return std::max(UIWidget::minWidth(), ui::MakeEven(ui::RoundToInt(b.x + b.z)));
    }
    return UIWidget::minWidth();
}

int UIBasicSprite::minHeight() const {
    Type t = type();
    if (t == Type::Sliced || t == Type::Advanced) {
        Vector4 b = border() * pixelSize();
        // The same rule as minWidth, with the bottom and top borders.
        return std::max(UIWidget::minHeight(), ui::MakeEven(ui::RoundToInt(b.y + b.w)));
    }
    return UIWidget::minHeight();
}

Vector4 UIBasicSprite::drawingUVs() const {
    const engine::Rect& o = mOuterUV;
    Vector4 r{o.x, o.y, o.x + o.width, o.y + o.height};
    // Exchanging the edges mirrors the image without moving vertices: left 0.25 and right 0.75
    // become left 0.75 and right 0.25.
    if (mFlip == Flip::Horizontally || mFlip == Flip::Both) std::swap(r.x, r.z);
    if (mFlip == Flip::Vertically || mFlip == Flip::Both) std::swap(r.y, r.w);
    return r;
}

Color32 UIBasicSprite::drawingColor() const {
    engine::Color c = mColor;
    // The widget's final alpha replaces the colour's own. It must be in place before ApplyPMA, and
    // the conversion to 8 bits comes last so that rounding happens once.
    c.a = _finalAlpha;
    if (premultipliedAlpha()) c = BrimTools::ApplyPMA(c);
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

void UIBasicSprite::Fill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols,
                         engine::Rect outer, engine::Rect inner) {
    // The layouts and TileSize read these members instead of taking parameters, so they must be
    // set before the switch.
    mOuterUV = outer;
    mInnerUV = inner;
    Type t = type();
    // Repeating layouts fall back to one plain quad while the widget still shows a default
    // texture. The check needs both hooks to be set. Only the local `t` changes, so the chosen
    // type applies again on a later fill.
    if ((t == Type::Tiled || t == Type::Advanced) && UIHelper::getDefaultIconTexture &&
        UIHelper::getDefaultAtlasTexture) {
        auto tex = mainTexture();
        auto icon = UIHelper::getDefaultIconTexture();
        auto atlas = UIHelper::getDefaultAtlasTexture();
        // The test on `tex` keeps a widget without a texture from matching an icon that is null as
        // well.
        if (tex && tex == icon) {
            ZLog::Log("{0} is using DefaultIconTexture, use SimpleFill", name());
            t = Type::Simple;
        } else if (tex && tex == atlas) {
            ZLog::Log("{0} is using DefaultAtlasTexture, use SimpleFill", name());
            t = Type::Simple;
        }
    }
    switch (t) {
        case Type::Simple: SimpleFill(verts, uvs, cols); break;
        case Type::Sliced: SlicedFill(verts, uvs, cols); break;
        case Type::Tiled: TiledFill(verts, uvs, cols); break;
        case Type::Filled: FilledFill(verts, uvs, cols); break;
        case Type::Advanced: AdvancedFill(verts, uvs, cols); break;
        case Type::MirroredSimple: MirroredSimpleFill(verts, uvs, cols); break;
    }
}

void UIBasicSprite::SimpleFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c) {
    Reserve(v, u, c, 4);
    AddRect(v, u, c, drawingDimensions(), drawingUVs(), drawingColor());
}

void UIBasicSprite::MirroredSimpleFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c) {
    Reserve(v, u, c, 8);
    Vector4 d = drawingDimensions(), t = drawingUVs();
    Color32 col = drawingColor();
    // Both halves show the whole texture, the right one with its left and right coordinates
    // exchanged. Across 0 to 100 the first quad covers 0 to 50 and the second 50 to 100, and they
    // meet at the same texture edge.
    float m = (d.x + d.z) * 0.5f;
    AddRect(v, u, c, {d.x, d.y, m, d.w}, t, col);
    AddRect(v, u, c, {m, d.y, d.z, d.w}, {t.z, t.y, t.x, t.w}, col);
}

// Each array holds four column edges in x and four row edges in y, so cell (x, y) spans entries x
// to x + 1 and y to y + 1.
void UIBasicSprite::SliceGrid(Vector2 pos[4], Vector2 tex[4]) const {
    Vector4 d = drawingDimensions();
    Vector4 b = border() * pixelSize();
    const bool fh = mFlip == Flip::Horizontally || mFlip == Flip::Both;
    const bool fv = mFlip == Flip::Vertically || mFlip == Flip::Both;
    // A flipped image shows its right border on the left, so the border sizes change sides too.
    // For a width of 100 with left 10 and right 20, a horizontal flip puts the column edges at 0,
    // 20, 90 and 100.
    if (fh) std::swap(b.x, b.z);
    if (fv) std::swap(b.y, b.w);
    pos[0] = {d.x, d.y};
    pos[1] = {d.x + b.x, d.y + b.y};
    // pos[1] stays at or below pos[2] only while the widget is at least as large as its two
    // opposite borders together.
    pos[2] = {d.z - b.z, d.w - b.w};
    pos[3] = {d.z, d.w};
    const engine::Rect &o = mOuterUV, &i = mInnerUV;
    tex[0] = {o.x, o.y};
    tex[1] = {i.x, i.y};
    tex[2] = {i.x + i.width, i.y + i.height};
    tex[3] = {o.x + o.width, o.y + o.height};
    // Reverses the four column coordinates, outer with outer and inner with inner, to match the
    // exchanged borders above.
    if (fh) {
        std::swap(tex[0].x, tex[3].x);
        std::swap(tex[1].x, tex[2].x);
    }
    if (fv) {
        std::swap(tex[0].y, tex[3].y);
        std::swap(tex[1].y, tex[2].y);
    }
}

void UIBasicSprite::SlicedFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c) {
    if (!hasBorder()) {
        SimpleFill(v, u, c);
        return;
    }
    Vector2 pos[4], tex[4];
    SliceGrid(pos, tex);
    Color32 col = drawingColor();
    // Nine cells of four vertices each.
    Reserve(v, u, c, 36);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // Only an invisible centre matters here. A centre set to Tiled is still stretched, and
            // the side types are not read.
            if (x == 1 && y == 1 && centerType == AdvancedType::Invisible) continue;
            AddRect(v, u, c, {pos[x].x, pos[y].y, pos[x + 1].x, pos[y + 1].y},
                    {tex[x].x, tex[y].y, tex[x + 1].x, tex[y + 1].y}, col);
        }
}

// The inner rectangle's size in texels times the pixel size: an inner width of 0.25 on a 256-texel
// texture at pixel size 1 gives tiles 64 units wide. The zero size returned without a texture
// makes TileArea draw nothing.
Vector2 UIBasicSprite::TileSize() const {
    auto tex = mainTexture();
    if (!tex) return {};
    float ps = pixelSize();
    return {std::fabs(mInnerUV.width * static_cast<float>(tex->width())) * ps,
            std::fabs(mInnerUV.height * static_cast<float>(tex->height())) * ps};
}

void UIBasicSprite::TileArea(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c, Vector4 area,
                             Vector4 tex, Vector2 tile, Color32 col) {
    // Written as negated comparisons so that a NaN size or edge also returns. Tiles under 2 units
    // on either side draw nothing, which also keeps zero out of the divisions below.
    if (!(tile.x >= 2 && tile.y >= 2) || !(area.z > area.x) || !(area.w > area.y)) return;
    // Counted in double because tiny tiles over a large area can exceed the int range. An area of
    // 100 by 30 with 40 by 30 tiles gives ceil(2.5) = 3 columns and 1 row.
    const double cols = std::ceil((static_cast<double>(area.z) - area.x) / tile.x);
    const double rows = std::ceil((static_cast<double>(area.w) - area.y) / tile.y);
    const double quads = cols * rows;
    // The limit counts vertices already in the stream, so earlier cells of the same fill use up
    // room. An empty stream has room for 64996 / 4 = 16249 quads.
    const int room = std::max(0, (kMaxFillVertices - v.size) / 4);
    const int count = quads > room ? room : static_cast<int>(quads);
    // The message gives the number of vertices wanted, not the number drawn. The cap keeps the
    // cast within int range.
    if (quads > room) LogVertexLimit(static_cast<int>(std::min(quads * 4 + v.size, 2.0e9)));
    Reserve(v, u, c, count * 4);
    int added = 0;
    // Checking `added` in both loops holds the output to the reserved count, and ends the loops
    // even if float rounding stops a coordinate from advancing.
    for (float y0 = area.y; y0 < area.w && added < count; y0 += tile.y) {
        float y1 = y0 + tile.y, ty1 = tex.w;
        if (y1 > area.w) {
            ty1 = BrimMath::Lerp(tex.y, tex.w, (area.w - y0) / tile.y);
            y1 = area.w;
        }
        for (float x0 = area.x; x0 < area.z && added < count; x0 += tile.x, ++added) {
            float x1 = x0 + tile.x, tx1 = tex.z;
            if (x1 > area.z) {
                // A cut tile takes the same fraction of the texture, so its image is not squeezed.
                // In the 100-unit example the last column starts at 80 and shows 20 / 40, half of
                // the tile.
                tx1 = BrimMath::Lerp(tex.x, tex.z, (area.z - x0) / tile.x);
                x1 = area.z;
            }
            AddRect(v, u, c, {x0, y0, x1, y1}, {tex.x, tex.y, tx1, ty1}, col);
        }
    }
}

// Repeats only the inner rectangle over the whole widget; the borders are not drawn.
void UIBasicSprite::TiledFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c) {
    Vector2 tile = TileSize();
    const engine::Rect& i = mInnerUV;
    Vector4 t{i.x, i.y, i.x + i.width, i.y + i.height};
    // With the edges exchanged, the interpolation in TileArea cuts flipped tiles from the correct
    // side as well.
    if (mFlip == Flip::Horizontally || mFlip == Flip::Both) std::swap(t.x, t.z);
    if (mFlip == Flip::Vertically || mFlip == Flip::Both) std::swap(t.y, t.w);
    TileArea(v, u, c, drawingDimensions(), t, tile, drawingColor());
}

void UIBasicSprite::AdvancedFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c) {
    if (!hasBorder()) {
        SimpleFill(v, u, c);
        return;
    }
    Vector2 pos[4], tex[4];
    SliceGrid(pos, tex);
    Color32 col = drawingColor();
    auto tex0 = mainTexture();
    // A missing texture gives size 0, hence zero-sized tiles, so tiled cells draw nothing while
    // stretched ones are still added.
    const float tw = tex0 ? static_cast<float>(tex0->width()) : 0, th = tex0 ? static_cast<float>(tex0->height()) : 0;
    const float ps = pixelSize();
    // Covers nine stretched cells; a tiled cell reserves its own quads in TileArea.
    Reserve(v, u, c, 36);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            AdvancedType kind = AdvancedType::Sliced;  // corners always stretch
            // Column 0 is the left and row 0 the bottom. Cells in the middle column or middle row
            // take their own type, and the four corners keep the default.
            if (x == 1 && y == 1) kind = centerType;
            else if (x == 1) kind = y == 0 ? bottomType : topType;
            else if (y == 1) kind = x == 0 ? leftType : rightType;
            if (kind == AdvancedType::Invisible) continue;
            Vector4 area{pos[x].x, pos[y].y, pos[x + 1].x, pos[y + 1].y};
            Vector4 t{tex[x].x, tex[y].y, tex[x + 1].x, tex[y + 1].y};
            if (kind == AdvancedType::Sliced) {
                AddRect(v, u, c, area, t, col);
                continue;
            }
            // A tiled strip repeats its cell at the cell's own texel size.
            Vector2 tile{std::fabs(t.z - t.x) * tw * ps, std::fabs(t.w - t.y) * th * ps};
            TileArea(v, u, c, area, t, tile, col);
        }
}

void UIBasicSprite::FilledFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c) {
    // The same threshold as in RadialCut, so a nearly empty fill adds no vertices in any
    // direction.
    if (mFillAmount < 0.001f) return;
    Vector4 d = drawingDimensions(), t = drawingUVs();
    Color32 col = drawingColor();
    const float fill = mFillAmount;
    if (mFillDirection == FillDirection::Horizontal) {
        // Inverting keeps the far edge fixed. Over 0 to 200 with a fill of 0.25, the normal fill
        // keeps 0 to 50 and the inverted one 150 to 200. The texture is cut by the same fraction,
        // so the image is cropped, not squeezed.
        if (mInvert) {
            d.x = d.z - (d.z - d.x) * fill;
            t.x = t.z - (t.z - t.x) * fill;
        } else {
            d.z = d.x + (d.z - d.x) * fill;
            t.z = t.x + (t.z - t.x) * fill;
        }
    } else if (mFillDirection == FillDirection::Vertical) {
        if (mInvert) {
            d.y = d.w - (d.w - d.y) * fill;
            t.y = t.w - (t.w - t.y) * fill;
        } else {
            d.w = d.y + (d.w - d.y) * fill;
            t.w = t.y + (t.w - t.y) * fill;
        }
    }
    const bool radial = mFillDirection == FillDirection::Radial90 || mFillDirection == FillDirection::Radial180 ||
                        mFillDirection == FillDirection::Radial360;
    // Linear fills have already been cut above, and a full radial fill needs no cut, so each of
    // these is one rectangle.
    if (!radial || fill >= 1) {
        Reserve(v, u, c, 4);
        AddRect(v, u, c, d, t, col);
        return;
    }
    // One part of the quad: fractions (fx0, fy0)-(fx1, fy1) of its edges.
    Vector2 xy[4], uv[4];
    // Fills the shared xy and uv arrays. They must be set again before each RadialCut, which
    // overwrites them.
    auto part = [&](float fx0, float fy0, float fx1, float fy1) {
        float x0 = BrimMath::Lerp(d.x, d.z, fx0), x1 = BrimMath::Lerp(d.x, d.z, fx1);
        float y0 = BrimMath::Lerp(d.y, d.w, fy0), y1 = BrimMath::Lerp(d.y, d.w, fy1);
        float u0 = BrimMath::Lerp(t.x, t.z, fx0), u1 = BrimMath::Lerp(t.x, t.z, fx1);
        float v0 = BrimMath::Lerp(t.y, t.w, fy0), v1 = BrimMath::Lerp(t.y, t.w, fy1);
        xy[0] = {x0, y0}, xy[1] = {x0, y1}, xy[2] = {x1, y1}, xy[3] = {x1, y0};
        uv[0] = {u0, v0}, uv[1] = {u0, v1}, uv[2] = {u1, v1}, uv[3] = {u1, v0};
    };
    auto clamp01 = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
    if (mFillDirection == FillDirection::Radial90) {
        part(0, 0, 1, 1);
        // The pivot is corner 0, the left-bottom of the whole quad.
        if (RadialCut(xy, uv, fill, mInvert, 0)) {
            Reserve(v, u, c, 4);
            AddQuad(v, u, c, xy, uv, col);
        }
        return;
    }
    if (mFillDirection == FillDirection::Radial180) {
        Reserve(v, u, c, 8);
        for (int side = 0; side < 2; ++side) {
            part(side == 0 ? 0.0f : 0.5f, 0, side == 0 ? 0.5f : 1.0f, 1);
            // The pivot is the bottom centre: corner 3 of the left half and corner 0 of the right
            // half. A normal sweep fills the right half first, so a fill of 0.75 gives right 1.5,
            // clamped to 1, and left 0.5. Inverting starts with the left half.
            float val = clamp01(fill * 2 - static_cast<float>(mInvert ? side : 1 - side));
            if (RadialCut(xy, uv, val, mInvert, BrimMath::RepeatIndex(side + 3, 4))) AddQuad(v, u, c, xy, uv, col);
        }
        return;
    }
    Reserve(v, u, c, 16);
    for (int k = 0; k < 4; ++k) {
        float fx0 = k < 2 ? 0.0f : 0.5f, fx1 = k < 2 ? 0.5f : 1.0f;
        bool low = k == 0 || k == 3;
        part(fx0, low ? 0.0f : 0.5f, fx1, low ? 0.5f : 1.0f);
        // Gives the corner of quadrant k that lies at the quad's centre: the left-bottom quadrant
        // (k 0) pivots on corner 2, its right-top.
        int r = BrimMath::RepeatIndex(k + 2, 4);
        // The same number also sets the quadrant's turn. A normal sweep starts at the top and goes
        // left-top, left-bottom, right-bottom, right-top; inverted, it runs the other way from the
        // same start. A fill of 0.6 gives 2.4, so two quadrants are whole, the third gets 0.4 and
        // the last is clamped to 0 and dropped.
        float val = clamp01(fill * 4 - static_cast<float>(mInvert ? r : 3 - r));
        if (RadialCut(xy, uv, val, mInvert, r)) AddQuad(v, u, c, xy, uv, col);
    }
}

bool UIBasicSprite::RadialCut(Vector2 xy[4], Vector2 uv[4], float fill, bool invert, int corner) {
    // The negated comparison also rejects a NaN fill. Above 0.999 the quad is kept unchanged.
    if (!(fill >= 0.001f)) return false;
    if (fill > 0.999f) return true;
    // The fill is a share of a quarter turn, in radians.
    const float angle = std::clamp(fill, 0.0f, 1.0f) * 1.5707964f;
    float cs = std::cos(angle), sn = std::sin(angle);
    // The ray meets the far edge at (1, s) or (c, 1) in the pivot's frame.
    if (cs > sn) {
        // Scales the ray to the unit square's edge. A fill of 0.25 is 22.5 degrees and meets the
        // side at (1, 0.414); a fill of 0.75 meets the top at (0.414, 1).
        sn /= cs;
        cs = 1;
    } else {
        cs /= sn;
        sn = 1;
    }
    // i1 is the corner after the pivot and i3 the one before it, wrapping around within the quad.
    const int i0 = BrimMath::RepeatIndex(corner, 4), i1 = (i0 + 1) % 4, i3 = (i0 + 3) % 4;
    // Local frame: a runs from the pivot towards the corner before it, b
    // towards the corner after it; the sweep leaves the a edge unless
    // inverted. Points keep the quad's winding.
    Vector2 loc[4];
    if (!invert) {
        // Comparing with exactly 1 works because the branch above assigned it. A ray hitting the
        // side keeps a triangle, so one point is doubled to fill the four vertices that each quad
        // takes.
        if (cs == 1) loc[0] = {0, 0}, loc[1] = {1, sn}, loc[2] = {1, sn}, loc[3] = {1, 0};
        else loc[0] = {0, 0}, loc[1] = {cs, 1}, loc[2] = {1, 1}, loc[3] = {1, 0};
    } else {
        // When inverted, the angle is measured from the b edge, so the ray's two coordinates trade
        // places: (sn, 1) or (1, cs).
        if (cs == 1) loc[0] = {0, 0}, loc[1] = {0, 1}, loc[2] = {sn, 1}, loc[3] = {sn, 1};
        else loc[0] = {0, 0}, loc[1] = {0, 1}, loc[2] = {1, 1}, loc[3] = {1, cs};
    }
    auto map = [&](const Vector2 q[4], Vector2 out[4]) {
        // The axes come from the pivot and its two neighbours; the opposite corner is not read, so
        // the input must be a parallelogram. Flipped texture coordinates work unchanged, because
        // their axes simply point the other way.
        Vector2 o = q[i0], a = q[i3] - q[i0], b = q[i1] - q[i0];
        for (int k = 0; k < 4; ++k) out[k] = o + a * loc[k].x + b * loc[k].y;
    };
    Vector2 nxy[4], nuv[4];
    // Positions and texture coordinates use the same local points, which keeps the image in place
    // under the cut. The result starts at the pivot, not at the left-bottom corner.
    map(xy, nxy);
    map(uv, nuv);
    for (int k = 0; k < 4; ++k) xy[k] = nxy[k], uv[k] = nuv[k];
    return true;
}

}  // namespace wc
