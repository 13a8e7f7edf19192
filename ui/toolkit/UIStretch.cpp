/*
 * Computes a target size from a reference rectangle and writes it to a widget's width and height,
 * a panel's clip region or the object's local scale. Start finds the root and stretches once;
 * Update repeats this while the component stays enabled. With runOnlyOnce set, a completed stretch
 * disables the component, and later screen resizes reach it through the handler added in Awake and
 * removed in OnDestroy.
 */
#include "ui/toolkit/UIStretch.h"

#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using engine::Vector3;

void UIStretch::Awake() {
    // mStarted holds resizes back until Start has set mRoot. Without runOnlyOnce, Update picks up
    // the new size instead.
    ScreenResizeHandlers::Add(this, [this] {
        if (mStarted && runOnlyOnce) Stretch();
    });
}

void UIStretch::OnDestroy() { ScreenResizeHandlers::Remove(this); }

void UIStretch::Start() {
    mRoot = UIAnchor::StartCommon(*this, container, widgetContainer, uiCamera);
    Stretch();
    mStarted = true;
}

void UIStretch::Update() { Stretch(); }

void UIStretch::Stretch() {
    engine::GameObject* go = gameObject();
    // An early return here or below skips the disabling at the end, so an enabled component tries
    // again on its next Update.
    if (!go || UIAnchor::AnimationPlaying(go) || style == Style::None) return;
    engine::Transform* mTrans = go->transform();
    auto* root = static_cast<UIRoot*>(mRoot.get());
    UIReferenceRect ref;
    engine::Transform* space = mTrans->parent();
    if (!UIAnchor::ReferenceRect(container.get(), space, uiCamera.get(), root, ref)) return;
    mRect = ref.rect;
    const float adjustment = ref.cameraMode && root ? root->pixelSizeAdjustment() : 1.0f;

    float w = mRect.width, h = mRect.height;
    // An adjustment other than 1 implies that root is set. With activeHeight 720 and a rectangle
    // 1440 high, both sides are halved.
    if (adjustment != 1 && h > 1) {
        const float scale = static_cast<float>(root->activeHeight()) / h;
        w *= scale;
        h *= scale;
    }
    auto* mWidget = go->GetComponent<UIWidget>();
    auto* mSprite = go->GetComponent<UISprite>();
    auto* mPanel = go->GetComponent<UIPanel>();
    Vector3 size = mWidget ? Vector3{static_cast<float>(mWidget->width()), static_cast<float>(mWidget->height()), 0}
                           : mTrans->localScale();
    const float screenRatio = h != 0 ? w / h : 0;
    const float imageRatio = initialSize.y != 0 ? initialSize.x / initialSize.y : 0;
    const Vector3 byWidth{w, initialSize.x != 0 ? initialSize.y * w / initialSize.x : 0, size.z};
    const Vector3 byHeight{initialSize.y != 0 ? initialSize.x * h / initialSize.y : 0, h, size.z};
    switch (style) {
        case Style::Horizontal: size.x = relativeSize.x * w; break;
        case Style::Vertical: size.y = relativeSize.y * h; break;
        case Style::Both:
            size.x = relativeSize.x * w;
            size.y = relativeSize.y * h;
            break;
        case Style::BasedOnHeight:
            size.x = relativeSize.x * h;
            size.y = relativeSize.y * h;
            break;
        // For initialSize 100x100 in a 200x100 rectangle the ratios are 1 and 2: filling takes
        // byWidth, 200x200, and overflows in height, while fitting takes byHeight, 100x100.
        case Style::FillKeepingRatio: size = imageRatio < screenRatio ? byWidth : byHeight; break;
        case Style::FitInternalKeepingRatio: size = imageRatio > screenRatio ? byWidth : byHeight; break;
        default: break;
    }
    const bool doX = style != Style::Vertical, doY = style != Style::Horizontal;
    if (mSprite || mWidget) {
        UIWidget* target = mSprite ? static_cast<UIWidget*>(mSprite) : mWidget;
        const float m = mSprite && mSprite->atlas() ? mSprite->atlas()->pixelSize() : 1.0f;
        if (doX) target->set_width(ui::RoundToInt(size.x - borderPadding.x * m));
        if (doY) target->set_height(ui::RoundToInt(size.y - borderPadding.y * m));
        // The size now lives in the widget, so the local scale goes back to one; otherwise it
        // would be applied on top.
        size = Vector3::one();
    } else if (mPanel) {
        engine::Vector4 cr = mPanel->baseClipRegion();
        if (doX) cr.z = size.x - borderPadding.x;
        if (doY) cr.w = size.y - borderPadding.y;
        mPanel->set_baseClipRegion(cr);
        size = Vector3::one();
    } else {
        if (doX) size.x -= borderPadding.x;
        if (doY) size.y -= borderPadding.y;
    }
    if ((mTrans->localScale() - size).sqrMagnitude() >= 1e-10f) mTrans->set_localScale(size);
    if (runOnlyOnce) set_enabled(false);
}

}  // namespace wc
