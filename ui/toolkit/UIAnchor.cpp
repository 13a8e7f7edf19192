/*
 * Places an object at a side or corner of a reference rectangle and shares the single
 * screen-resize slot between components. Start resolves container, camera and root, then Place
 * asks ReferenceRect for the rectangle, picks a point on it, adds the offsets and converts the
 * result to world or parent space. With runOnlyOnce the component disables itself after a
 * successful placement, and from then on the handler registered in Awake calls Place on a resize.
 * Otherwise Update places it each time it runs.
 */
#include "ui/toolkit/UIAnchor.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/render/Screen.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using engine::Rect;
using engine::Transform;
using engine::Vector3;

namespace {

// The callable put into the resize slot. Its distinct type also serves as the mark by which
// Install recognises that the slot is already shared.
struct FanOut {
    std::function<void()> previous;
    void operator()() const;
};

// Handlers in the order they were added. Keys are only compared, never dereferenced.
std::vector<std::pair<const void*, ScreenResizeHandlers::Handler>>& Handlers() {
    static std::vector<std::pair<const void*, ScreenResizeHandlers::Handler>> h;
    return h;
}

void FanOut::operator()() const {
    if (previous) previous();
    // A handler may add or remove others: run over a copy.
    auto copy = Handlers();
    // A handler removed by an earlier one is still in the copy, so its key is looked up in the
    // live list before the call; otherwise it could run on a destroyed component. One added during
    // the run waits for the next resize.
    for (auto& [key, h] : copy) {
        auto& live = Handlers();
        if (std::any_of(live.begin(), live.end(), [k = key](auto& e) { return e.first == k; })) h();
    }
}

void Install() {
    // Without this test each Add would wrap the slot again, and one resize would run the handlers
    // several times.
    if (UICamera::onScreenResize.target<FanOut>()) return;
    UICamera::onScreenResize = FanOut{std::move(UICamera::onScreenResize)};
}

// Takes the extremes of all corners, so their order does not matter and a rotated shape yields its
// enclosing upright box.
Rect CornersToRect(const Corners& c) {
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const Vector3& v : c) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void ScreenResizeHandlers::Add(const void* key, Handler h) {
    Install();
    // Keeps one handler per key: adding again replaces the old one and moves it to the end.
    Remove(key);
    Handlers().emplace_back(key, std::move(h));
}

void ScreenResizeHandlers::Remove(const void* key) {
    auto& v = Handlers();
    v.erase(std::remove_if(v.begin(), v.end(), [key](auto& e) { return e.first == key; }), v.end());
}

bool UIAnchor::AnimationPlaying(engine::GameObject* go) {
    auto* anim = go ? go->GetComponent<engine::Animation>() : nullptr;
    return anim && anim->enabled() && anim->isPlaying();
}

// The first match wins: widget, panel without clipping, clipped panel, any other container, then
// camera. The camera counts only when there is no container.
bool UIAnchor::ReferenceRect(engine::GameObject* container, Transform* boundsSpace, engine::CameraComponent* cam,
                             UIRoot* root, UIReferenceRect& out) {
    out = UIReferenceRect{};
    UIWidget* wc = container ? container->GetComponent<UIWidget>() : nullptr;
    UIPanel* pc = container ? container->GetComponent<UIPanel>() : nullptr;
    out.panel = pc;
    if (wc) {
        Corners c = wc->worldCorners();
        if (boundsSpace) {
            for (Vector3& v : c) v = boundsSpace->InverseTransformPoint(v);
        } else {
            c = wc->localCorners();
        }
        out.rect = CornersToRect(c);
    } else if (pc && pc->clipping() == UIDrawCall::Clipping::None) {
        const float sw = static_cast<float>(engine::Screen::width()), sh = static_cast<float>(engine::Screen::height());
        // Half of the root units per pixel, giving a rectangle centred on the origin. With a 1920
        // x 1080 screen and an activeHeight of 720 the ratio is 1/3, so left is -640, bottom -360
        // and the size 1280 x 720. Without a root one unit equals one pixel.
        const float ratio = root && sh > 0 ? static_cast<float>(root->activeHeight()) / sh * 0.5f : 0.5f;
        const float left = -sw * ratio, bottom = -sh * ratio;
        out.rect = {left, bottom, -2 * left, -2 * bottom};
    } else if (pc) {
        const engine::Vector4 r = pc->finalClipRegion();
        // The clip region holds centre and size, the rect corner and size: (10, 0, 200, 100)
        // becomes (-90, -50, 200, 100).
        out.rect = {r.x - r.z * 0.5f, r.y - r.w * 0.5f, r.z, r.w};
    } else if (container) {
        const engine::Bounds b =
            BrimMath::CalculateRelativeWidgetBounds(boundsSpace ? boundsSpace : container->transform(), container->transform());
        out.rect = {b.min().x, b.min().y, b.size().x, b.size().y};
    } else if (cam) {
        const float sw = static_cast<float>(engine::Screen::width()), sh = static_cast<float>(engine::Screen::height());
        out.rect = {cam->rect.x * sw, cam->rect.y * sh, cam->rect.width * sw, cam->rect.height * sh};
        out.cameraMode = true;
    } else {
        return false;
    }
    return true;
}

UIRoot* UIAnchor::StartCommon(engine::Behaviour& self, engine::Ref<engine::GameObject>& container,
                              engine::Ref<engine::Component>& widgetContainer,
                              engine::Ref<engine::CameraComponent>& uiCamera) {
    // A container that is already set wins, and widgetContainer is then left alone.
    if (!container && widgetContainer) {
        container = widgetContainer->gameObject();
        widgetContainer.reset();
    }
    engine::GameObject* go = self.gameObject();
    if (!uiCamera && go) uiCamera = BrimTools::FindCameraForLayer(go->layer());
    return go ? go->GetComponentInParent<UIRoot>() : nullptr;
}

void UIAnchor::Awake() {
    ScreenResizeHandlers::Add(this, [this] {
        // Before Start the root and camera are not resolved yet, and without runOnlyOnce Update
        // already does the work.
        if (mStarted && runOnlyOnce) Place();
    });
}

// The handler captures this as a raw pointer, so it must not outlive the component.
void UIAnchor::OnDestroy() { ScreenResizeHandlers::Remove(this); }

void UIAnchor::Start() {
    mRoot = StartCommon(*this, container, widgetContainer, uiCamera);
    Place();
    mStarted = true;
}

void UIAnchor::Update() { Place(); }

void UIAnchor::Place() {
    engine::GameObject* go = gameObject();
    // Returning here or below skips the disabling at the end, so a runOnlyOnce anchor stays
    // enabled and tries again on the next Update.
    if (!go || AnimationPlaying(go)) return;
    Transform* mTrans = go->transform();
    engine::GameObject* cont = container.get();
    Transform* contParent = cont ? cont->transform()->parent() : nullptr;
    engine::CameraComponent* cam = uiCamera.get();
    UIReferenceRect ref;
    if (!ReferenceRect(cont, contParent, cam, static_cast<UIRoot*>(mRoot.get()), ref)) return;
    mRect = ref.rect;

    const float left = mRect.x, right = mRect.x + mRect.width, bottom = mRect.y, top = mRect.y + mRect.height;
    const float cx = (left + right) * 0.5f, cy = (bottom + top) * 0.5f;
    float x = left, y = bottom;
    // One switch per axis; sides not listed keep left or bottom. For a rect of (-640, -360, 1280,
    // 720), Right gives x = 640 and y = 0.
    switch (side) {
        case Side::Right: case Side::TopRight: case Side::BottomRight: x = right; break;
        case Side::Top: case Side::Bottom: case Side::Center: x = cx; break;
        default: break;
    }
    switch (side) {
        case Side::TopLeft: case Side::Top: case Side::TopRight: y = top; break;
        case Side::Left: case Side::Right: case Side::Center: y = cy; break;
        default: break;
    }
    // relativeOffset is a fraction of the rectangle: -0.1 on a width of 1280 moves x by -128.
    x += pixelOffset.x + relativeOffset.x * mRect.width;
    y += pixelOffset.y + relativeOffset.y * mRect.height;

    // Compares squared distance, so moves shorter than about 0.00001 units are not written to the
    // transform.
    auto differs = [](Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() >= 1e-10f; };
    if (ref.cameraMode) {
        const int sw = engine::Screen::width(), sh = engine::Screen::height();
        if (cam->orthographic) {
            x = ui::RoundHalfEven(x);
            y = ui::RoundHalfEven(y);
        }
        // The object's own screen depth is fed back in, so it keeps its distance from the camera.
        const float z = cam->WorldToScreenPoint(mTrans->position(), sw, sh).z;
        Vector3 v = cam->ScreenToWorldPoint({x, y, z}, sw, sh);
        Transform* parent = mTrans->parent();
        if (cam->orthographic && parent) {
            v = parent->InverseTransformPoint(v);
            v.x = ui::RoundHalfEven(v.x);
            v.y = ui::RoundHalfEven(v.y);
            if (differs(mTrans->localPosition(), v)) mTrans->set_localPosition(v);
        } else if (differs(mTrans->position(), v)) {
            mTrans->set_position(v);
        }
    } else {
        Vector3 v{ui::RoundHalfEven(x), ui::RoundHalfEven(y), 0};
        // Brings the point from the space the rectangle was measured in to world space; with
        // neither panel nor parent it is used as it stands.
        if (ref.panel) v = ref.panel->transform()->TransformPoint(v);
        else if (contParent) v = contParent->TransformPoint(v);
        // Only x and y are anchored; the object keeps its world depth.
        v.z = mTrans->position().z;
        if (differs(mTrans->position(), v)) mTrans->set_position(v);
    }
    if (runOnlyOnce) set_enabled(false);
}

}  // namespace wc
