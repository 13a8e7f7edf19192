/*
 * Adds the stored fields of widgets to a component description, in three layers. SpriteFields
 * calls BasicSpriteFields, which calls WidgetFields, so a kind calls just the one that fits it and
 * gets the layers below too. Each layer adds to the description it is given and returns that same
 * object, so the caller can chain further fields or pass it straight to the registry. The quoted
 * names are the keys a template uses, so renaming one breaks templates that contain it.
 */
#pragma once
// Template fields every widget kind shares, so a sprite, a texture or a
// label in a bundle template describes its size, colour and depth the same
// way a plain widget does.
#include "engine/assets/ComponentRegistry.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

// T is the kind being described, while the members named here belong to UIWidget, so T has to
// derive from it.
template <class T>
engine::Describe<T>& WidgetFields(engine::Describe<T>& d) {
    using P = UIWidget::Pivot;
    using A = UIWidget::AspectRatioSource;
    // Each Range belongs to the field just before it, so a field inserted between the two would
    // take over the bounds. Width and height start at 2, so 0 and 1 lie outside the range. The
    // last argument of a Field is its default: a plain widget is 100 by 100, white and at depth 0.
    d.Field("mColor", &UIWidget::mColor, engine::Color::white())
        .Range(0, 1)
        .Enum("mPivot", &UIWidget::mPivot, P::Center,
              {{"TopLeft", P::TopLeft}, {"Top", P::Top}, {"TopRight", P::TopRight}, {"Left", P::Left},
               {"Center", P::Center}, {"Right", P::Right}, {"BottomLeft", P::BottomLeft}, {"Bottom", P::Bottom},
               {"BottomRight", P::BottomRight}})
        .Field("mWidth", &UIWidget::mWidth, 100)
        .Range(2, 100000)
        .Field("mHeight", &UIWidget::mHeight, 100)
        .Range(2, 100000)
        .Field("mDepth", &UIWidget::mDepth, 0)
        .Range(-999, 100000)
        .Field("autoResizeBoxCollider", &UIWidget::autoResizeBoxCollider, false)
        .Field("hideIfOffScreen", &UIWidget::hideIfOffScreen, false)
        .Enum("keepAspectRatio", &UIWidget::keepAspectRatio, A::Free,
              {{"Free", A::Free}, {"BasedOnWidth", A::BasedOnWidth}, {"BasedOnHeight", A::BasedOnHeight}})
        .Field("aspectRatio", &UIWidget::aspectRatio, 1.0f)
        .Range(0, 100000);
    return d;
}

// The fields of every image widget kind.
template <class T>
engine::Describe<T>& BasicSpriteFields(engine::Describe<T>& d) {
    using Ty = UIBasicSprite::Type;
    using FD = UIBasicSprite::FillDirection;
    using AT = UIBasicSprite::AdvancedType;
    using F = UIBasicSprite::Flip;
    // One name table serves the centre and the four edges, so a new name added here becomes
    // available to all five.
    const std::vector<std::pair<std::string, AT>> advanced = {
        {"Invisible", AT::Invisible}, {"Sliced", AT::Sliced}, {"Tiled", AT::Tiled}};
    // The widget fields go in first. The defaults describe a Simple image that is fully filled and
    // not flipped; the fill direction is stored even when the type is not Filled.
    WidgetFields(d)
        .Enum("mType", &UIBasicSprite::mType, Ty::Simple,
              {{"Simple", Ty::Simple}, {"Sliced", Ty::Sliced}, {"Tiled", Ty::Tiled}, {"Filled", Ty::Filled},
               {"Advanced", Ty::Advanced}, {"MirroredSimple", Ty::MirroredSimple}})
        .Enum("mFillDirection", &UIBasicSprite::mFillDirection, FD::Radial360,
              {{"Horizontal", FD::Horizontal}, {"Vertical", FD::Vertical}, {"Radial90", FD::Radial90},
               {"Radial180", FD::Radial180}, {"Radial360", FD::Radial360}})
        .Field("mFillAmount", &UIBasicSprite::mFillAmount, 1.0f)
        .Range(0, 1)
        .Field("mInvert", &UIBasicSprite::mInvert, false)
        .Enum("mFlip", &UIBasicSprite::mFlip, F::Nothing,
              {{"Nothing", F::Nothing}, {"Horizontally", F::Horizontally}, {"Vertically", F::Vertically},
               {"Both", F::Both}})
        .Enum("centerType", &UIBasicSprite::centerType, AT::Sliced, advanced)
        .Enum("leftType", &UIBasicSprite::leftType, AT::Sliced, advanced)
        .Enum("rightType", &UIBasicSprite::rightType, AT::Sliced, advanced)
        .Enum("bottomType", &UIBasicSprite::bottomType, AT::Sliced, advanced)
        .Enum("topType", &UIBasicSprite::topType, AT::Sliced, advanced);
    return d;
}

// The fields of every atlas sprite kind (sprites and the kinds derived
// from them).
template <class T>
engine::Describe<T>& SpriteFields(engine::Describe<T>& d) {
    // The atlas is a component and goes through TemplateComponent, while its name is stored beside
    // it as a plain string. Both names default to empty.
    BasicSpriteFields(d)
        .TemplateComponent("mAtlas", &UISprite::mAtlas)
        .Field("mAtlasName", &UISprite::mAtlasName, std::string())
        .Field("mSpriteName", &UISprite::mSpriteName, std::string())
        .Field("mFillCenter", &UISprite::mFillCenter, true)
        .Field("PerfectAfterLoad", &UISprite::PerfectAfterLoad, false)
        .Field("mGray", &UISprite::mGray, false)
        .Field("blink", &UISprite::blink, false)
        .Field("ignoreBatch", &UISprite::ignoreBatch, false);
    return d;
}

}  // namespace wc
