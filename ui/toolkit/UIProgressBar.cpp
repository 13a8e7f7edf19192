/*
 * Holds a value from 0 to 1, shows it through a foreground widget and a thumb, and turns pointer
 * positions back into values. Output runs from set_value through ForceUpdate to UpdateThumb. Input
 * runs from the slider's listeners through ScreenToValue, CastOntoPlane and LocalToValue back to
 * set_value. mValue keeps the exact number while value() rounds it to the steps, and the scroll
 * bar has its own drawing and its own LocalToValue because its bar has a length. Changing a widget
 * only sets mIsDirty, which the next Update acts on.
 */
#include "ui/toolkit/UIProgressBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/core/Physics.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Screen.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIBasicSprite.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIEventListener.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Solves for the distance t along the ray at which it meets the plane. From the origin along z,
// with a plane at z 5 and normal 0, 0, -1, denom is -1 and the dot product -5, so t is 5. The sign
// of the normal makes no difference, and a negative t is accepted. On failure hit is left
// untouched: no camera, a ray parallel to the plane, or a result that is not finite.
bool CastOntoPlane(const engine::CameraComponent* cam, Vector2 screen, Vector3 point, Vector3 normal, Vector3& hit) {
    if (!cam) return false;
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const engine::Transform* ct = cam->transform();
    if (!ct) return false;
    // From the camera plane along the view for an orthographic camera, from
    // the eye through the point otherwise: no far-plane round-off.
    Vector3 a, dir;
    if (cam->orthographic) {
        a = cam->ScreenToWorldPoint({screen.x, screen.y, 0}, w, h);
        dir = ct->rotation() * Vector3{0, 0, 1};
    } else {
        a = ct->position();
        dir = cam->ScreenToWorldPoint({screen.x, screen.y, 1}, w, h) - a;
    }
    float denom = Vector3::Dot(dir, normal);
    if (std::abs(denom) < 1e-9f) return false;
    float t = Vector3::Dot(point - a, normal) / denom;
    if (!std::isfinite(t)) return false;
    hit = a + dir * t;
    return true;
}

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

bool Callable(const LuaFunctionPtr& f) { return f && f->IsAlive(); }

}  // namespace

// The script callback is not copied, so a clone needs its own. A new field that clones should keep
// has to be added to this list by hand.
UIProgressBar::UIProgressBar(const UIProgressBar& o)
    : engine::Cloneable<UIProgressBar, UIWidgetContainer>(o),
      thumb(o.thumb),
      numberOfSteps(o.numberOfSteps),
      onChange(o.onChange),
      onDragFinished(o.onDragFinished),
      mBG(o.mBG),
      mFG(o.mFG),
      mValue(o.mValue),
      mFill(o.mFill) {}

UIWidget* UIProgressBar::foregroundWidget() const { return static_cast<UIWidget*>(mFG.get()); }
UIWidget* UIProgressBar::backgroundWidget() const { return static_cast<UIWidget*>(mBG.get()); }

void UIProgressBar::set_foregroundWidget(UIWidget* w) {
    if (mFG.get() == w) return;
    mFG = w;
    mIsDirty = true;
}

void UIProgressBar::set_backgroundWidget(UIWidget* w) {
    if (mBG.get() == w) return;
    mBG = w;
    mIsDirty = true;
}

void UIProgressBar::set_fillDirection(FillDirection f) {
    if (mFill == f) return;
    mFill = f;
    mIsDirty = true;
    // Unlike the widget setters, this redraws at once and does not wait for Update.
    ForceUpdate();
}

// With 5 steps there are 4 intervals: 0.6 becomes 2.4, rounds to 2 and gives 0.5. Ties go to the
// even step, so 0.625 also gives 0.5 while 0.875 gives 1. A step count of 1 or less leaves the
// value continuous.
float UIProgressBar::value() const {
    if (numberOfSteps > 1) {
        const int steps = std::min(numberOfSteps, kMaxSteps) - 1;
        return static_cast<float>(ui::RoundHalfEven(static_cast<double>(mValue) * steps) / steps);
    }
    return mValue;
}

void UIProgressBar::set_value(float v) {
    // NaN would pass through the clamp unchanged and then differ from every later value.
    if (std::isnan(v)) return;
    const float c = Clamp01(v);
    if (c == mValue) return;
    const float before = value();
    mValue = c;
    // The redraw and onChange follow the rounded value, the script callback the exact one. With 5
    // steps, going from 0.5 to 0.55 still rounds to 0.5, so only the script callback runs, with
    // 0.55. An inactive object skips onChange but is still redrawn.
    if (before != value()) {
        ForceUpdate();
        GameObject* go = gameObject();
        if (go && go->activeInHierarchy() && EventDelegate::IsValid(&onChange)) RunChangeList();
    }
    if (Callable(mValueChangeCallBack)) mValueChangeCallBack->Call(mValue);
}

// The previous sender is restored afterwards, so one bar may change another from within its
// callback.
void UIProgressBar::RunChangeList() {
    UIProgressBar* before = current;
    current = this;
    EventDelegate::Execute(onChange);
    current = before;
}

float UIProgressBar::alpha() const {
    if (UIWidget* fg = foregroundWidget()) return fg->alpha();
    if (UIWidget* bg = backgroundWidget()) return bg->alpha();
    return 1;
}

void UIProgressBar::set_alpha(float a) {
    if (UIWidget* fg = foregroundWidget()) fg->set_alpha(a);
    if (UIWidget* bg = backgroundWidget()) bg->set_alpha(a);
    if (engine::Transform* t = thumb.get())
        if (auto* w = t->GetComponent<UIWidget>()) w->set_alpha(a);
}

void UIProgressBar::OnValueChange(LuaFunctionPtr fn) { ReplaceScriptFunction(mValueChangeCallBack, std::move(fn)); }

// The foreground is preferred; both the thumb placement and the reading of pointer positions go by
// this widget.
UIWidget* UIProgressBar::trackWidget() const {
    if (UIWidget* fg = foregroundWidget()) return fg;
    return backgroundWidget();
}

void UIProgressBar::ForceUpdate() {
    mIsDirty = false;
    const float v = value();
    if (UIWidget* fg = foregroundWidget()) {
        auto* sp = dynamic_cast<UIBasicSprite*>(fg);
        using FD = UIBasicSprite::FillDirection;
        // Only horizontal and vertical fills are driven by the fill amount. Other sprites and
        // widgets are cut by their draw region instead: at 0.25 an inverted horizontal bar shows
        // 0.75 to 1.
        if (sp && sp->type() == UIBasicSprite::Type::Filled &&
            (sp->fillDirection() == FD::Horizontal || sp->fillDirection() == FD::Vertical)) {
            sp->set_fillDirection(isHorizontal() ? FD::Horizontal : FD::Vertical);
            sp->set_invert(isInverted());
            sp->set_fillAmount(v);
        } else {
            if (isHorizontal())
                fg->set_drawRegion(isInverted() ? Vector4{1 - v, 0, 1, 1} : Vector4{0, 0, v, 1});
            else
                fg->set_drawRegion(isInverted() ? Vector4{0, 1 - v, 1, 1} : Vector4{0, 0, 1, v});
            // The thumb is placed while the foreground is enabled; hiding a nearly empty bar comes
            // after that.
            fg->set_enabled(true);
            UpdateThumb(isInverted() ? 1 - v : v);
            fg->set_enabled(v > 0.001f);
            return;
        }
    }
    UpdateThumb(isInverted() ? 1 - v : v);
}

// The corners run from bottom left through top left and top right to bottom right. They are pulled
// in by the border so that the thumb travels inside it, then taken to world space, where a and z
// are the midpoints of the two ends. With ends at x 10 and 110, a position of 0.25 gives 35.
void UIProgressBar::UpdateThumb(float position) {
    engine::Transform* th = thumb.get();
    UIWidget* w = trackWidget();
    if (!th || !w) return;
    Corners c = w->localCorners();
    Vector4 b = w->border();
    c[0].x += b.x, c[1].x += b.x, c[2].x -= b.z, c[3].x -= b.z;
    c[0].y += b.y, c[1].y -= b.w, c[2].y -= b.w, c[3].y += b.y;
    engine::Transform* wt = w->transform();
    for (Vector3& p : c) p = wt->TransformPoint(p);
    Vector3 a, z;
    if (isHorizontal()) {
        a = (c[0] + c[1]) * 0.5f;
        z = (c[2] + c[3]) * 0.5f;
    } else {
        a = (c[0] + c[3]) * 0.5f;
        z = (c[1] + c[2]) * 0.5f;
    }
    th->set_position(a + (z - a) * position);
}

// The camera of the current event is preferred, then the one for the widget's layer. If the
// widget, the camera or the plane hit is lacking, the present value comes back, so the bar does
// not jump.
float UIProgressBar::ScreenToValue(Vector2 screenPos) {
    UIWidget* w = trackWidget();
    if (!w) return value();
    engine::Transform* t = w->transform();
    engine::CameraComponent* cam = UICamera::currentCamera;
    if (!cam) {
        if (UICamera* uc = UICamera::FindCameraForLayer(w->gameObject()->layer())) cam = uc->cachedCamera();
    }
    Vector3 hit;
    if (!CastOntoPlane(cam, screenPos, t->position(), t->rotation() * Vector3{0, 0, -1}, hit)) return value();
    Vector3 local = t->InverseTransformPoint(hit);
    return LocalToValue({local.x, local.y});
}

// The result is not clamped, as set_value does that. With a left edge at -50 and a width of 200, x
// 0 gives 0.25, or 0.75 when inverted. A track without extent returns the present value.
float UIProgressBar::LocalToValue(Vector2 localPos) {
    UIWidget* w = trackWidget();
    if (!w) return value();
    Corners c = w->localCorners();
    Vector3 size = c[2] - c[0];
    if (isHorizontal()) {
        if (size.x == 0) return value();
        float d = (localPos.x - c[0].x) / size.x;
        return isInverted() ? 1 - d : d;
    }
    if (size.y == 0) return value();
    float d = (localPos.y - c[0].y) / size.y;
    return isInverted() ? 1 - d : d;
}

void UIProgressBar::Start() {
    if (UIWidget* bg = backgroundWidget()) {
        if (bg->gameObject()->GetComponent<engine::BoxCollider>()) BrimTools::UpdateWidgetCollider(bg->gameObject());
    }
    OnStart();
    // The first notification is skipped while another bar's callbacks are running. The redraw
    // follows it so that it shows whatever the callbacks have changed.
    if (current == nullptr && EventDelegate::IsValid(&onChange)) RunChangeList();
    ForceUpdate();
}

void UIProgressBar::Update() {
    if (mIsDirty) ForceUpdate();
}

void UIProgressBar::OnDestroy() { ReplaceScriptFunction(mValueChangeCallBack, nullptr); }

// ---- UISlider

bool UISlider::Listen(GameObject* go, bool thumbGrip) {
    // An object without a box collider gets no listener.
    if (!go || !go->GetComponent<engine::BoxCollider>()) return false;
    UIEventListener* l = UIEventListener::Get(go);
    // The handlers hold a reference and test it on each event, so they do nothing once the slider
    // is gone. Assigning them replaces the press and drag handlers already set on that object.
    engine::Ref<UISlider> self(this);
    l->onPress = [self, thumbGrip](GameObject* g, bool p) {
        if (UISlider* s = self.get()) thumbGrip ? s->OnPressForeground(g, p) : s->OnPressBackground(g, p);
    };
    l->onDrag = [self, thumbGrip](GameObject* g, Vector2 d) {
        if (UISlider* s = self.get()) thumbGrip ? s->OnDragForeground(g, d) : s->OnDragBackground(g, d);
    };
    return true;
}

void UISlider::OnStart() {
    if (UIWidget* bg = backgroundWidget()) Listen(bg->gameObject(), false);
    if (engine::Transform* th = thumb.get()) Listen(th->gameObject(), true);
}

void UISlider::OnPressBackground(GameObject*, bool pressed) {
    if (UICamera::currentScheme() == UICamera::ControlScheme::Controller) return;
    if (pressed) {
        // Pressing the track moves the value straight to the pointer; the release only reports the
        // end of the drag.
        set_value(ScreenToValue(UICamera::lastEventPosition()));
    } else if (onDragFinished) {
        onDragFinished();
    }
}

void UISlider::OnDragBackground(GameObject*, Vector2) {
    if (UICamera::currentScheme() == UICamera::ControlScheme::Controller) return;
    set_value(ScreenToValue(UICamera::lastEventPosition()));
}

void UISlider::OnPressForeground(GameObject*, bool pressed) {
    if (UICamera::currentScheme() == UICamera::ControlScheme::Controller) return;
    if (pressed) {
        // Remembers how far the value was from the pointer, so that the thumb does not jump when
        // gripped. With a value of 0.5 and a press at 0.47 the offset is 0.03, and dragging to 0.6
        // sets 0.63.
        mOffset = foregroundWidget() ? value() - ScreenToValue(UICamera::lastEventPosition()) : 0;
    } else if (onDragFinished) {
        onDragFinished();
    }
}

void UISlider::OnDragForeground(GameObject*, Vector2) {
    if (UICamera::currentScheme() == UICamera::ControlScheme::Controller) return;
    set_value(mOffset + ScreenToValue(UICamera::lastEventPosition()));
}

void UISlider::RegisterMessages() {
    // The static makes repeated calls register the handler only once.
    static const bool once = (engine::Messages::Register<UISlider>("OnPan", &UISlider::OnPan), true);
    (void)once;
}

void UISlider::OnPan(Vector2 delta) {
    if (!enabled() || !std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    switch (mFill) {
        // Adds to the exact mValue so that small moves build up. With 5 steps, three moves of 0.05
        // from 0.5 reach 0.65, which rounds to 0.75; starting from the rounded value each time
        // would stay at 0.5.
        case FillDirection::LeftToRight: set_value(mValue + delta.x); break;
        case FillDirection::RightToLeft: set_value(mValue - delta.x); break;
        case FillDirection::BottomToTop: set_value(mValue + delta.y); break;
        case FillDirection::TopToBottom: set_value(mValue - delta.y); break;
    }
}

// ---- UIScrollBar

void UIScrollBar::set_barSize(float v) {
    if (std::isnan(v)) return;
    const float c = Clamp01(v);
    if (c == mSize) return;
    mSize = c;
    // The redraw waits for Update, while onChange runs now, though only if no bar's callbacks are
    // in progress.
    mIsDirty = true;
    GameObject* go = gameObject();
    if (go && go->activeInHierarchy() && current == nullptr && EventDelegate::IsValid(&onChange)) RunChangeList();
}

void UIScrollBar::ForceUpdate() {
    UIWidget* fg = foregroundWidget();
    if (!fg) {
        UIProgressBar::ForceUpdate();
        return;
    }
    mIsDirty = false;
    // The centre of the bar can move only between half a length from either end. With a size of
    // 0.2 and a value of 0.5 the region is 0.4 to 0.6, and at a value of 1 it is 0.8 to 1. A size
    // of 1 fills the track whatever the value.
    const float half = Clamp01(mSize) * 0.5f;
    const float pos = half + (1 - 2 * half) * value();
    const float v0 = pos - half, v1 = pos + half;
    if (isHorizontal())
        fg->set_drawRegion(isInverted() ? Vector4{1 - v1, 0, 1 - v0, 1} : Vector4{v0, 0, v1, 1});
    else
        fg->set_drawRegion(isInverted() ? Vector4{0, 1 - v1, 1, 1 - v0} : Vector4{0, v0, 1, v1});
    fg->set_enabled(mSize > 0.001f);
    UpdateThumb(isInverted() ? 1 - pos : pos);
}

// The inverse of the mapping in ForceUpdate: a and b are the extreme positions of the bar's
// centre. On a track from 0 to 100 with a size of 0.2 they are 10 and 90, so x 30 gives 0.25.
// Swapping them handles inverted bars. The result is clamped, and a bar with no room to move gives
// 0.
float UIScrollBar::LocalToValue(Vector2 localPos) {
    UIWidget* w = trackWidget();
    if (!w) return UIProgressBar::LocalToValue(localPos);
    const float half = Clamp01(mSize) * 0.5f;
    Corners c = w->localCorners();
    auto inverseLerp = [](float a, float b, float x) { return a == b ? 0.0f : Clamp01((x - a) / (b - a)); };
    if (isHorizontal()) {
        float a = c[0].x + (c[2].x - c[0].x) * half, b = c[2].x + (c[0].x - c[2].x) * half;
        return isInverted() ? inverseLerp(b, a, localPos.x) : inverseLerp(a, b, localPos.x);
    }
    float a = c[0].y + (c[2].y - c[0].y) * half, b = c[2].y + (c[0].y - c[2].y) * half;
    return isInverted() ? inverseLerp(b, a, localPos.y) : inverseLerp(a, b, localPos.y);
}

void UIScrollBar::OnStart() {
    UISlider::OnStart();
    // The bar itself is a grip that keeps its offset while dragged. This comes after the base
    // call, so if background and foreground share an object the grip handlers win.
    if (UIWidget* fg = foregroundWidget()) Listen(fg->gameObject(), true);
}

}  // namespace wc
