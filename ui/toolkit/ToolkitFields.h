#pragma once
// Template fields every widget kind shares, so a sprite, a texture or a
// label in a bundle template describes its size, colour and depth the same
// way a plain widget does.
#include "engine/assets/ComponentRegistry.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

template <class T>
engine::Describe<T>& WidgetFields(engine::Describe<T>& d) {
    using P = UIWidget::Pivot;
    using A = UIWidget::AspectRatioSource;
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

}  // namespace wc
