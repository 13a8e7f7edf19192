#pragma once
// The common base of image widgets: turns an outer and a border-inner
// rectangle of a texture into quads in one of six layouts (simple, nine-
// slice, tiled, filled with a linear or radial cut, per-region advanced,
// mirrored). Sprites and texture widgets supply the rectangles.
#include "ui/toolkit/UIWidget.h"

namespace wc {

class UIBasicSprite : public UIWidget {
public:
    enum class Type { Simple = 0, Sliced, Tiled, Filled, Advanced, MirroredSimple };
    enum class FillDirection { Horizontal = 0, Vertical, Radial90, Radial180, Radial360 };
    enum class AdvancedType { Invisible = 0, Sliced, Tiled };
    enum class Flip { Nothing = 0, Horizontally, Vertically, Both };

    // Quads one fill may add at most: a draw call refuses 65,000 vertices.
    static constexpr int kMaxFillVertices = 65000 - 4;

    Type mType = Type::Simple;
    FillDirection mFillDirection = FillDirection::Radial360;
    float mFillAmount = 1;
    bool mInvert = false;
    Flip mFlip = Flip::Nothing;
    engine::Rect mOuterUV;
    engine::Rect mInnerUV;
    AdvancedType centerType = AdvancedType::Sliced;
    AdvancedType leftType = AdvancedType::Sliced;
    AdvancedType rightType = AdvancedType::Sliced;
    AdvancedType bottomType = AdvancedType::Sliced;
    AdvancedType topType = AdvancedType::Sliced;

    WidgetType widgetType() const override { return WidgetType::Sprite; }
    virtual Type type() const { return mType; }
    virtual void set_type(Type t);
    Flip flip() const { return mFlip; }
    void set_flip(Flip f);
    FillDirection fillDirection() const { return mFillDirection; }
    void set_fillDirection(FillDirection d);
    float fillAmount() const { return mFillAmount; }
    void set_fillAmount(float v);
    bool invert() const { return mInvert; }
    void set_invert(bool v);
    bool hasBorder() const;
    int minWidth() const override;
    int minHeight() const override;
    virtual bool premultipliedAlpha() const { return false; }
    virtual float pixelSize() const { return 1; }

    // Outer rectangle as (left, bottom, right, top) texture coordinates,
    // exchanged for flips.
    engine::Vector4 drawingUVs() const;
    // The widget colour with its final alpha, premultiplied when the
    // material is, as 8-bit channels (halves to even).
    engine::Color32 drawingColor() const;

    // Builds the quads of the current layout into the streams.
    void Fill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols, engine::Rect outer,
              engine::Rect inner);

    // Keeps the part of one quad swept by the ray from its pivot corner
    // (corner index into the quad's left-bottom, left-top, right-top,
    // right-bottom order); false when nothing is kept. The sweep leaves the
    // edge towards the corner before the pivot, or the one after it when
    // inverted.
    static bool RadialCut(engine::Vector2 xy[4], engine::Vector2 uv[4], float fill, bool invert, int corner);

protected:
    void CopyBasicSpriteFields(const UIBasicSprite& o);

private:
    void SimpleFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c);
    void SlicedFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c);
    void TiledFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c);
    void FilledFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c);
    void AdvancedFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c);
    void MirroredSimpleFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c);
    // The 4 x 4 grid of positions and texture coordinates of a nine-slice.
    void SliceGrid(engine::Vector2 pos[4], engine::Vector2 tex[4]) const;
    // Tile size in widget units from the inner rectangle; zero without texture.
    engine::Vector2 TileSize() const;
    // Repeats the texture rectangle (u0, v0)-(u1, v1) at tile size over the
    // area, cutting the last column and row; stops at the vertex limit.
    void TileArea(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c, engine::Vector4 area,
                  engine::Vector4 tex, engine::Vector2 tile, engine::Color32 col);
};

// Registers the template fields of atlases, sprites and texture widgets.
void RegisterImageWidgets();

}  // namespace wc
