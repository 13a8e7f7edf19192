/*
 * Keeps a rectangle with size, pivot, colour and depth, ties it to a panel and a draw call, and
 * turns it into vertices in panel space. Setters mostly record what changed in mChanged, mMoved
 * and mAlphaChanged, and the frame steps use those flags up: UpdateSelf handles following, anchors
 * and alpha, UpdateTransform notes movement, and UpdateGeometry then refills, recolours or just
 * re-transforms the vertices. CreatePanel joins a panel at once or queues the widget until one is
 * there; disabling and destroying undo both, since the lists hold plain pointers to the widget.
 * Final alpha is multiplied down the parent chain and cached by frame number, with -1 meaning
 * stale.
 */
#include "ui/toolkit/UIWidget.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIDrawCall.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "engine/render/Screen.h"

namespace wc {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {
int Frame() { return static_cast<int>(engine::Time::frameCount()); }

// Colour channels of scripts: NaN counts as 0, everything into [0, 1].
float Channel(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// Run before any comparison in set_color: a NaN would make the squared difference NaN, pass the
// "too small" test and be stored.
Color SaneColor(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// Upper bound for width and height, applied by the setters, the anchors and the scale upgrade
// alike.
constexpr int kMaxSize = 100000;
}  // namespace

// Copies out the panel-space positions, so ApplyTransform must have run since the last fill; with
// none, nothing at all is appended and the buffers stay in step. The optional channels are skipped
// when the caller passes null or the widget filled none.
void UIGeometry::WriteToBuffers(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c,
                                BetterListVector2* u2, BetterListVector4* u3, BetterListVector3* n) const {
    if (mRtpVerts.size <= 0) return;
    AppendRange(v, mRtpVerts);
    AppendRange(u, uvs);
    if (u2 && uv2s.size > 0) AppendRange(*u2, uv2s);
    if (u3 && uv3s.size > 0) AppendRange(*u3, uv3s);
    if (n && norms.size > 0) AppendRange(*n, norms);
    AppendRange(c, cols);
}

UIWidget::~UIWidget() = default;

// Compares the dynamic type, so every derived class answers true, whether or not it overrides a
// hook.
bool UIWidget::hasFrameHooks() const { return typeid(*this) != typeid(UIWidget); }

// Copies settings only. Panel, draw call, geometry, callbacks and follow state stay with the
// source, so a copy has to join a panel by itself.
void UIWidget::CopyWidgetFields(const UIWidget& o) {
    CopyRectFields(o);
    mColor = o.mColor;
    mPivot = o.mPivot;
    mWidth = o.mWidth;
    mHeight = o.mHeight;
    mDepth = o.mDepth;
    autoResizeBoxCollider = o.autoResizeBoxCollider;
    hideIfOffScreen = o.hideIfOffScreen;
    keepAspectRatio = o.keepAspectRatio;
    aspectRatio = o.aspectRatio;
    fillGeometry = o.fillGeometry;
    mDrawRegion = o.mDrawRegion;
    canDynamicBatch = o.canDynamicBatch;
    LogicTag = o.LogicTag;
}

// Creates a plain UIWidget; a derived type needs its own Clone to keep its type and extra fields.
std::shared_ptr<engine::Component> UIWidget::Clone() const {
    auto c = std::make_shared<UIWidget>();
    c->CopyWidgetFields(*this);
    return c;
}

UIWidget* UIWidget::Create(engine::GameObject* parent) { return BrimTools::AddChild<UIWidget>(parent); }

// One axis of the width and height setters: an anchored axis moves its
// anchored sides (by the pivot's column or row), any other sets the size.
void UIWidget::ResizeAxis(bool horizontal, int value) {
    // The clamp comes first, so a request beyond the limits counts as no change once the limit is
    // reached. An axis that the aspect ratio derives from the other one ignores direct sizing.
    int current = horizontal ? mWidth : mHeight;
    int v = std::clamp(value, horizontal ? minWidth() : minHeight(), kMaxSize);
    AspectRatioSource drivenBy = horizontal ? AspectRatioSource::BasedOnHeight : AspectRatioSource::BasedOnWidth;
    if (v == current || keepAspectRatio == drivenBy) return;
    if (horizontal ? isAnchoredHorizontally() : isAnchoredVertically()) {
        float p = horizontal ? pivotOffset().x : pivotOffset().y;
        float lo = 0, hi = 0;
        // With the pivot on one edge only the opposite side moves, so the pivot edge stays where
        // it is.
        if (p == 0) {
            hi = static_cast<float>(v - current);
        } else if (p == 1) {
            lo = static_cast<float>(current - v);
        } else {
            // Otherwise both sides move by half, and the difference is made even so that each half
            // is a whole number. Growing by 5 gives 4, moved as -2 and +2; growing by 1 gives 0
            // and returns; shrinking by 5 gives -6, moved as +3 and -3.
            int diff = v - current;
            diff -= diff & 1;
            if (diff == 0) return;
            lo = -diff * 0.5f;
            hi = diff * 0.5f;
        }
        if (horizontal) BrimMath::AdjustWidget(this, lo, 0, hi, 0);
        else BrimMath::AdjustWidget(this, 0, lo, 0, hi);
        return;
    }
    if (horizontal) SetDimensions(v, mHeight);
    else SetDimensions(mWidth, v);
}

void UIWidget::set_width(int value) { ResizeAxis(true, value); }
void UIWidget::set_height(int value) { ResizeAxis(false, value); }

// Both sizes are stored first, then the driven one is recomputed from the other. With BasedOnWidth
// and a ratio of 2, asking for 300 x 100 ends as 300 x 150. In Free mode the ratio follows the
// size instead. An infinite, NaN or non-positive ratio leaves both sizes as asked.
void UIWidget::SetDimensions(int w, int h) {
    w = std::clamp(w, minWidth(), kMaxSize);
    h = std::clamp(h, minHeight(), kMaxSize);
    if (mWidth == w && mHeight == h) return;
    mWidth = w;
    mHeight = h;
    bool usableRatio = std::isfinite(aspectRatio) && aspectRatio > 0;
    if (keepAspectRatio == AspectRatioSource::Free) {
        aspectRatio = static_cast<float>(mWidth) / static_cast<float>(mHeight);
    } else if (keepAspectRatio == AspectRatioSource::BasedOnWidth && usableRatio) {
        mHeight = std::clamp(ui::RoundToInt(mWidth / aspectRatio), minHeight(), kMaxSize);
    } else if (keepAspectRatio == AspectRatioSource::BasedOnHeight && usableRatio) {
        mWidth = std::clamp(ui::RoundToInt(mHeight * aspectRatio), minWidth(), kMaxSize);
    }
    MarkAsChanged();
    // Called last, so a handler reads the final size, after the aspect ratio has been applied.
    if (onChange) onChange();
}

// Changes the depth only while the widget is out of the panel's list, because its place there
// depends on the depth. The panel is kept in a local and written back, so the widget ends on the
// same panel whatever the two calls do to the field.
void UIWidget::set_depth(int value) {
    int d = std::clamp(value, -999, std::max(-999, UIHelper::widgetMaxDepth));
    if (d == mDepth) return;
    UIPanel* p = panel;
    if (p) p->RemoveWidget(this);
    mDepth = d;
    if (p) {
        p->AddWidget(this);
        panel = p;
    }
}

void UIWidget::set_color(Color c) {
    c = SaneColor(c);
    Color d = c - mColor;
    float sq = d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a;
    // Squared distance, so changes below about 0.00001 are ignored; one step of an 8-bit channel
    // is about 0.004 and always passes.
    if (sq < 1e-10f) return;
    // Children depend on this widget's alpha but not on its colour, so they are invalidated only
    // when alpha differs.
    bool alphaChange = c.a != mColor.a;
    mColor = c;
    Invalidate(alphaChange);
}

void UIWidget::set_alpha(float a) {
    a = Channel(a);
    float d = a - mColor.a;
    if (d * d < 1e-10f) return;
    mColor.a = a;
    // A drawn widget only patches its vertex colours (and those of its
    // children); anything else refills.
    if (geometry.hasVertices() && mDrawCall) mAlphaChanged = true;
    else Invalidate(true);
}

// Changes the pivot without moving the rectangle on screen: the transform is shifted by however
// far the first corner jumped. For a width of 100, going from left to centre takes that corner
// from local x 0 to -50, so the position moves 50 to the right. The old corner must be read before
// mPivot is written.
void UIWidget::set_pivot(Pivot p) {
    if (p == mPivot) return;
    engine::Transform* t = transform();
    Vector3 before = worldCorners()[0];
    mPivot = p;
    if (t) {
        Vector3 after = worldCorners()[0];
        t->set_position(t->position() + (before - after));
    }
    MarkAsChanged();
}

Vector2 UIWidget::pivotOffset() const { return BrimMath::GetPivotOffset(mPivot); }

// The region is given as fractions of the widget (left, bottom, right, top), each held to 0..1.
void UIWidget::set_drawRegion(Vector4 r) {
    r = {Channel(r.x), Channel(r.y), Channel(r.z), Channel(r.w)};
    Vector4 d = r - mDrawRegion;
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w < 1e-10f) return;
    mDrawRegion = r;
    if (autoResizeBoxCollider) BrimTools::UpdateWidgetCollider(gameObject(), true);
    MarkAsChanged();
}

Vector2 UIWidget::localSize() const { return {static_cast<float>(mWidth), static_cast<float>(mHeight)}; }

// Returns left, bottom, right, top in local space. A 200 wide widget with a centred pivot spans
// -100 to 100; a region from 0.25 to 1 narrows that to -50 to 100.
Vector4 UIWidget::drawingDimensions() const {
    Vector2 po = pivotOffset();
    float x0 = -po.x * mWidth, y0 = -po.y * mHeight;
    float x1 = x0 + mWidth, y1 = y0 + mHeight;
    return {BrimMath::Lerp(x0, x1, mDrawRegion.x), BrimMath::Lerp(y0, y1, mDrawRegion.y),
            BrimMath::Lerp(x0, x1, mDrawRegion.z), BrimMath::Lerp(y0, y1, mDrawRegion.w)};
}

std::shared_ptr<engine::Texture> UIWidget::mainTexture() const {
    auto m = material();
    return m ? m->mainTexture() : nullptr;
}

std::shared_ptr<engine::Shader> UIWidget::shader() const {
    auto m = material();
    return m ? m->shader() : nullptr;
}

void UIWidget::OnFill(BetterListVector3&, BetterListVector2&, BetterListColor32&) {}
// Drops the optional buffers and uses the short form, so a widget without extra channels needs
// only that one.
void UIWidget::OnFill(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c, BetterListVector2*,
                      BetterListVector4*, BetterListVector3*) {
    OnFill(v, u, c);
}

// Does nothing on a disabled or inactive widget, unlike Invalidate, which sets the flag
// regardless.
void UIWidget::MarkAsChanged() {
    if (enabled() && gameObject() && gameObject()->activeInHierarchy()) mChanged = true;
}

void UIWidget::MakePixelPerfect() {
    engine::Transform* t = transform();
    if (!t) return;
    Vector3 p = t->localPosition();
    t->set_localPosition({ui::RoundHalfEven(p.x), ui::RoundHalfEven(p.y), ui::RoundHalfEven(p.z)});
    t->set_localScale(Vector3::one());
}

// Reads the size out of the local scale, so a scale of (320, 48, 1) gives 320 x 48. It leaves the
// scale itself alone; the caller must set it back to one afterwards or the size would count twice.
void UIWidget::UpgradeFrom265() {
    engine::Transform* t = transform();
    if (!t) return;
    Vector3 s = t->localScale();
    mWidth = std::clamp(ui::RoundToInt(std::fabs(s.x)), minWidth(), kMaxSize);
    mHeight = std::clamp(ui::RoundToInt(std::fabs(s.y)), minHeight(), kMaxSize);
}

// Without a draw call there is nothing to mark, so a visible widget that has vertices tries to get
// a panel instead.
void UIWidget::SetDirty() {
    if (mDrawCall) mDrawCall->isDirty = true;
    else if (isVisible() && hasVertices()) CreatePanel();
}

// Leaving and rejoining the same panel makes it place the widget anew, for when something that
// affects the order has changed.
void UIWidget::RebindPanel() {
    if (panel) {
        UIPanel* p = panel;
        p->RemoveWidget(this);
        p->AddWidget(this);
        panel = p;
    }
    MarkAsChanged();
    if (!panel) CreatePanel();
}

// Joins a panel now if the widget has started and one is found; otherwise it waits in the shared
// list. Repeated calls are harmless: a set panel returns early, and waitingForPanel keeps the
// widget from being queued twice.
void UIWidget::CreatePanel() {
    engine::GameObject* go = gameObject();
    if (panel || !enabled() || !go || !go->activeInHierarchy()) return;
    if (mStarted && FindPanel()) return;
    if (waitingForPanel) return;
    waitingForPanel = true;
    UIPanel::creatingPanelList().Add(this);
}

void UIWidget::LeavePanelWaitingList() {
    if (!waitingForPanel) return;
    waitingForPanel = false;
    UIPanel::creatingPanelList().Remove(this);
}

// Returns whether the widget has a panel afterwards. Before the widget has started it never
// searches, it only reports the current state.
bool UIWidget::FindPanel() {
    if (!mStarted || panel) return panel != nullptr;
    engine::GameObject* go = gameObject();
    if (!go) return false;
    UIPanel* p = UIPanel::Find(transform(), false, go->layer());
    if (!p) return false;
    // Set before Invalidate, which works out visibility and alpha only when there is a panel.
    panel = p;
    p->AddWidget(this);
    // The object takes on the panel's layer when the two differ.
    if (p->gameObject() && go->layer() != p->gameObject()->layer()) go->set_layer(p->gameObject()->layer());
    Invalidate(true);
    return true;
}

// The draw call is released even without a panel, so no draw call keeps a pointer to a widget that
// has left.
void UIWidget::RemoveFromPanel() {
    if (panel) {
        UIPanel* p = panel;
        p->RemoveWidget(this);
        panel = nullptr;
    }
    set_drawCall(nullptr);
}

// Moves the widget between draw calls and marks both dirty. The new list stays sorted by
// PanelCompareFunc, and the change callbacks also run when the draw call becomes null.
void UIWidget::set_drawCall(UIDrawCall* dc) {
    if (mDrawCall == dc) return;
    if (mDrawCall) {
        mDrawCall->widgets.Remove(this);
        mDrawCall->isDirty = true;
    }
    mDrawCall = dc;
    if (dc) {
        auto& l = dc->widgets;
        if (l.size == 0 || PanelCompareFunc(this, l.buffer[0]) < 0) {
            l.Insert(0, this);
        } else {
            // Scans from the back, since new widgets often belong there, and stops at the first
            // one that doesn't sort after this one. Equal widgets therefore keep their order of
            // arrival: a 3 added to depths 1, 3, 5 with equal materials lands after the existing
            // 3.
            int i = l.size - 1;
            while (i >= 0 && PanelCompareFunc(l.buffer[i], this) > 0) --i;
            l.Insert(i + 1, this);
        }
        dc->isDirty = true;
    }
    if (onDrawCallChanged) onDrawCallChanged(dc);
    if (OnDrawCallback && OnDrawCallback->IsAlive())
        OnDrawCallback->Call(LuaValues{LuaValue(HostObject::Engine(this))});
}

std::shared_ptr<engine::Material> UIWidget::dynamicMaterial() const {
    return mDrawCall ? mDrawCall->dynamicMaterial() : nullptr;
}

// A widget hidden by alpha or not in front gets 0; otherwise its own alpha is multiplied by the
// parent's final alpha, so 0.5 under 0.5 gives 0.25.
void UIWidget::UpdateFinalAlpha(int frameID) {
    if (!mIsVisibleByAlpha || !mIsInFront) {
        _finalAlpha = 0;
    } else {
        UIRect* p = parent();
        _finalAlpha = p ? p->CalculateFinalAlpha(frameID) * mColor.a : mColor.a;
    }
}

// Computes at most once per frame number; resetting mAlphaFrameID to -1 forces a new result within
// the same frame.
float UIWidget::CalculateFinalAlpha(int frameID) {
    if (mAlphaFrameID != frameID) {
        mAlphaFrameID = frameID;
        UpdateFinalAlpha(frameID);
    }
    return _finalAlpha;
}

// Leaves out the widget's own visibility flags on purpose. Its result decides mIsVisibleByAlpha,
// and with the final alpha a hidden widget would read 0 and could never become visible again.
float UIWidget::CalculateCumulativeAlpha(int frameID) {
    UIRect* p = parent();
    return p ? p->CalculateFinalAlpha(frameID) * mColor.a : mColor.a;
}

// A flip either way sets mChanged, so UpdateGeometry fills a widget that appears and clears one
// that vanishes.
bool UIWidget::UpdateVisibility(bool byAlpha, bool byPanel) {
    if (mIsVisibleByAlpha != byAlpha || mIsVisibleByPanel != byPanel) {
        mChanged = true;
        mIsVisibleByAlpha = byAlpha;
        mIsVisibleByPanel = byPanel;
        return true;
    }
    return false;
}

// Reads the stored final alpha without refreshing it, so the answer is only as recent as the last
// alpha update.
bool UIWidget::isVisible() const {
    engine::GameObject* go = gameObject();
    return mIsVisibleByPanel && mIsVisibleByAlpha && mIsInFront && _finalAlpha > 0.001f && enabled() && go &&
           go->activeInHierarchy();
}

// Without a panel this only marks the widget; FindPanel calls it again once there is one.
void UIWidget::Invalidate(bool includeChildren) {
    mChanged = true;
    mAlphaFrameID = -1;
    if (panel) {
        int frame = Frame();
        bool byPanel = (hideIfOffScreen || panel->hasCumulativeClipping()) ? panel->IsVisible(this) : true;
        // Visibility must be settled before the final alpha, which reads the flag set here. The
        // panel is asked about bounds only when clipping or hideIfOffScreen makes the answer
        // matter.
        UpdateVisibility(CalculateCumulativeAlpha(frame) > 0.001f, byPanel);
        UpdateFinalAlpha(frame);
        mAlphaFrameID = frame;
        if (includeChildren) UIRect::Invalidate(true);
    }
}

// Carries an alpha change through this widget and its children without refilling. A widget that
// has no vertices or draw call to patch takes the full Invalidate path instead. The flag left set
// here is what makes UpdateGeometry rewrite the vertex alpha.
void UIWidget::ReChangeAlpha(int frameID) {
    if (!geometry.hasVertices() || !mDrawCall) {
        mAlphaChanged = false;
        Invalidate(true);
        return;
    }
    mAlphaChanged = true;
    if (panel) {
        panel->mAlphaFrameID = -1;
        panel->CalculateFinalAlpha(frameID);
        bool byPanel = (hideIfOffScreen || panel->hasCumulativeClipping()) ? panel->IsVisible(this) : true;
        UpdateVisibility(CalculateCumulativeAlpha(frameID) > 0.001f, byPanel);
        UpdateFinalAlpha(frameID);
        mAlphaFrameID = frameID;
        for (int i = 0; i < mChildren.size; ++i)
            if (mChildren.buffer[i]) mChildren.buffer[i]->ReChangeAlpha(frameID);
    }
}

// Order is bottom left, top left, top right, bottom right, relative to the pivot; set_pivot relies
// on the first one.
Corners UIWidget::localCorners() const {
    Vector2 po = pivotOffset();
    float x0 = -po.x * mWidth, y0 = -po.y * mHeight;
    float x1 = x0 + mWidth, y1 = y0 + mHeight;
    return {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}};
}

Corners UIWidget::worldCorners() const { return ToWorld(localCorners()); }

Corners UIWidget::GetSides(engine::Transform* relativeTo) const { return SidesOf(worldCorners(), relativeTo); }

// x and y name the bottom left corner, while the transform sits at the pivot, so the pivot's share
// of the size is added: x 10 and width 100 with a centred pivot put the local x at 60. Halves
// round up, and non-finite input goes through Finite first.
void UIWidget::SetRect(float x, float y, float w, float h) {
    Vector2 po = pivotOffset();
    float fx = std::floor(ui::Finite(x) + 0.5f), fy = std::floor(ui::Finite(y) + 0.5f);
    int fw = ui::FloorHalfUp(ui::Finite(w)), fh = ui::FloorHalfUp(ui::Finite(h));
    if (engine::Transform* t = transform()) {
        Vector3 p = t->localPosition();
        t->set_localPosition({fx + po.x * static_cast<float>(fw), fy + po.y * static_cast<float>(fh), p.z});
    }
    SetDimensions(fw, fh);
    if (isAnchored()) ResetAndUpdateAnchors();
}

void UIWidget::ParentHasChanged() {
    UIRect::ParentHasChanged();
    if (panel) {
        UIPanel* p = UIPanel::Find(transform(), false, gameObject() ? gameObject()->layer() : -1);
        if (p != panel) {
            // The old panel has to be left first, because CreatePanel returns at once while one is
            // set.
            RemoveFromPanel();
            CreatePanel();
        }
    }
}

// Works out the four edges in the parent's space, then derives position and size from them. An
// edge without a target keeps its present place, so a widget anchored on the left alone stretches
// when its target moves.
void UIWidget::OnAnchor() {
    engine::Transform* t = transform();
    if (!t) return;
    engine::Transform* parentT = t->parent();
    Vector2 po = pivotOffset();
    Vector3 pos = t->localPosition();
    float lt = pos.x - po.x * mWidth, bt = pos.y - po.y * mHeight;
    float rt = lt + mWidth, tt = bt + mHeight;

    // The edge lies at a fraction of the target's span plus a fixed offset: a span of 0 to 200
    // with relative 0.5 and absolute 10 gives 110.
    auto side = [&](const AnchorPoint& ap, int a, int b, bool horizontal, float keep) {
        if (!ap.target) return keep;
        Corners s = TargetSides(ap, parentT);
        float from = horizontal ? s[a].x : s[a].y, to = horizontal ? s[b].x : s[b].y;
        return BrimMath::Lerp(from, to, ap.relative) + static_cast<float>(ap.absolute);
    };
    const AnchorPoint &L = *leftAnchor, &R = *rightAnchor, &B = *bottomAnchor, &T = *topAnchor;
    // With one target for all four sides its sides are fetched once. Indices 0 and 2 give left and
    // right, 3 and 1 give bottom and top.
    if (L.target && L.target == R.target && L.target == B.target && L.target == T.target) {
        Corners s = TargetSides(L, parentT);
        lt = BrimMath::Lerp(s[0].x, s[2].x, L.relative) + L.absolute;
        rt = BrimMath::Lerp(s[0].x, s[2].x, R.relative) + R.absolute;
        bt = BrimMath::Lerp(s[3].y, s[1].y, B.relative) + B.absolute;
        tt = BrimMath::Lerp(s[3].y, s[1].y, T.relative) + T.absolute;
    } else {
        lt = side(L, 0, 2, true, lt);
        rt = side(R, 0, 2, true, rt);
        bt = side(B, 3, 1, false, bt);
        tt = side(T, 3, 1, false, tt);
    }
    lt = ui::Finite(lt), rt = ui::Finite(rt), bt = ui::Finite(bt), tt = ui::Finite(tt);
    // The pivot point is placed within the anchored box before the aspect ratio alters the size,
    // so the adjusted rectangle sits around that point.
    Vector3 newPos{ui::RoundHalfEven(BrimMath::Lerp(lt, rt, po.x)), ui::RoundHalfEven(BrimMath::Lerp(bt, tt, po.y)),
                   pos.z};
    int w = ui::FloorHalfUp(rt - lt), h = ui::FloorHalfUp(tt - bt);
    bool usableRatio = std::isfinite(aspectRatio) && aspectRatio > 0;
    if (keepAspectRatio == AspectRatioSource::BasedOnHeight && usableRatio) w = ui::RoundToInt(h * aspectRatio);
    else if (keepAspectRatio == AspectRatioSource::BasedOnWidth && usableRatio) h = ui::RoundToInt(w / aspectRatio);
    w = std::clamp(w, minWidth(), kMaxSize);
    h = std::clamp(h, minHeight(), kMaxSize);
    if (!(newPos == pos)) t->set_localPosition(newPos);
    if (w != mWidth || h != mHeight) {
        // Written directly instead of through SetDimensions, as the ratio and limits have already
        // been applied above.
        mWidth = w;
        mHeight = h;
        if (keepAspectRatio == AspectRatioSource::Free) aspectRatio = static_cast<float>(w) / static_cast<float>(h);
        MarkAsChanged();
        if (onChange) onChange();
    }
}

void UIWidget::SetFollowTarget(engine::Transform* target, bool threeMode) {
    if (!target || target->IsDestroyed()) return;
    enableFollow = true;
    mFollowTarget = target;
    threeDMode = threeMode;
    // Forces the next update to place the widget even if the target stands where the last one did.
    mFollowPlaced = false;
    if (!mGameCamera) mGameCamera = engine::CameraComponent::main();
    if (!mUICamera)
        if (UIRoot* r = root()) mUICamera = r->camera();
    mGameCameraTrans = mGameCamera ? mGameCamera->transform() : nullptr;
}

void UIWidget::UpdateFollowTarget() {
    engine::Transform* target = mFollowTarget.get();
    // A target that has gone away switches following off, so later frames skip this work.
    if (!target) {
        enableFollow = false;
        return;
    }
    engine::Transform* t = cachedTransform();
    if (!mGameCamera) mGameCamera = engine::CameraComponent::main();
    if (!mUICamera)
        if (UIRoot* r = root()) mUICamera = r->camera();
    engine::CameraComponent* game = mGameCamera.get();
    engine::CameraComponent* ui = mUICamera.get();
    if (!t || !game) return;
    mGameCameraTrans = game->transform();
    const int sw = engine::Screen::width(), sh = engine::Screen::height();
    Vector3 world;
    if (!threeDMode) {
        if (!ui) return;
        // Projects the target with the game camera and turns the screen point back into a world
        // point with the UI camera. A point behind the game camera or a non-finite one is replaced
        // by vecMax.
        Vector3 sp = game->WorldToScreenPoint(target->position(), sw, sh);
        if (!std::isfinite(sp.x) || !std::isfinite(sp.y) || !std::isfinite(sp.z) || sp.z < 0) sp = vecMax;
        else sp.z = 0;
        world = ui->ScreenToWorldPoint(sp, sw, sh);
    } else {
        world = target->position();
        engine::Transform* ct = mGameCameraTrans.get();
        if (ct) t->LookAt(world + ct->forward(), ct->up());
        // The world length of half a screen's height at the target's depth.
        Vector3 sp = game->WorldToScreenPoint(world, sw, sh);
        Vector3 up = sp + Vector3{0, sizeofThreeDElement * static_cast<float>(sh), 0};
        float scale = (game->ScreenToWorldPoint(up, sw, sh) - game->ScreenToWorldPoint(sp, sw, sh)).magnitude();
        if (std::isfinite(scale) && !(t->localScale() == Vector3{scale, scale, scale}))
            t->set_localScale({scale, scale, scale});
        if (panel) panel->is3DHudFollow = true;
    }
    // Keeps a failed projection from ever reaching the transform.
    if (!std::isfinite(world.x) || !std::isfinite(world.y) || !std::isfinite(world.z)) return;
    // Only a new position moves the widget (an unmoved target keeps the
    // frame quiet).
    if (mFollowPlaced && world == mFollowLastPos && (t->position() - world).sqrMagnitude() < 1e-6f) return;
    // Reached on the first placement, when the target's point has changed, or when something else
    // has moved this transform by 0.001 or more.
    mFollowPlaced = true;
    mFollowLastPos = world;
    t->set_position(world);
}

// Following and anchoring come first because they can move or resize the widget, which the
// visibility test in the alpha step depends on.
void UIWidget::UpdateSelf(int frame) {
    if (enableFollow) UpdateFollowTarget();
    UpdateRectAnchors(frame);
    if (mAlphaChanged) ReChangeAlpha(frame);
    OnUpdate();
}

// Returns whether UpdateGeometry has a move or a refill to handle. It takes over the transform's
// change flag, and mMoved then holds the news until the geometry has been updated. On a panel with
// static widgets the transform isn't checked.
bool UIWidget::UpdateTransform(int frame) {
    (void)frame;
    engine::Transform* t = cachedTransform();
    mPlayMode = true;
    if (t && (mMoved || (panel && !panel->widgetsAreStatic && t->hasChanged))) {
        mMoved = true;
        // Makes UpdateGeometry rebuild the matrix even if one was already made this frame.
        mMatrixFrame = -1;
        t->hasChanged = false;
    }
    if (mMoved && onChange) onChange();
    return mMoved || mChanged;
}

namespace {
// Applied right to left: widget space to world, then world to panel. A non-finite result becomes a
// zero scale, which collapses the vertices to a point instead of passing bad numbers on.
engine::Matrix4x4 PanelMatrix(const UIWidget& w, const UIPanel* p) {
    engine::Matrix4x4 m = ui::WorldToLocal(p ? p->cachedTransform() : nullptr) * ui::LocalToWorld(w.cachedTransform());
    if (!ui::IsFinite(m)) m = engine::Matrix4x4::Scale({0, 0, 0});
    return m;
}
}  // namespace

// Returns whether the geometry differs from what was last drawn. A refill covers a move as well;
// otherwise an alpha change rewrites colours only and a move re-transforms the vertices already
// there, both without calling OnFill.
bool UIWidget::UpdateGeometry(int frame) {
    float fa = CalculateFinalAlpha(frame);
    mLastAlpha = fa;
    bool changed = false;
    if (mChanged) {
        mChanged = false;
        if (mIsVisibleByAlpha && fa > 0.001f && shader() && mIsVisibleByPanel && widgetType() != WidgetType::Widget) {
            // If the fill yields nothing, the result is true only when there were vertices before,
            // since their removal still has to be drawn.
            bool had = geometry.hasVertices();
            if (fillGeometry) {
                geometry.Clear();
                if (requireUV2() || requireUV3() || requireNormal()) {
                    OnFill(geometry.verts, geometry.uvs, geometry.cols, requireUV2() ? &geometry.uv2s : nullptr,
                           requireUV3() ? &geometry.uv3s : nullptr, requireNormal() ? &geometry.norms : nullptr);
                } else {
                    OnFill(geometry.verts, geometry.uvs, geometry.cols);
                }
            }
            if (geometry.hasVertices() && CalculateFinalAlpha(frame) > 0.001f) {
                if (mMatrixFrame != frame) {
                    mLocalToPanel = PanelMatrix(*this, panel);
                    mMatrixFrame = frame;
                }
                geometry.ApplyTransform(mLocalToPanel);
                mMoved = false;
                return true;
            }
            return had;
        }
        // The widget can no longer be drawn, so old vertices are dropped and the change is
        // reported once; with none left there is nothing to tell.
        if (geometry.hasVertices()) {
            if (fillGeometry) geometry.Clear();
            mMoved = false;
            return true;
        }
    } else if (mAlphaChanged && geometry.hasVertices()) {
        mAlphaChanged = false;
        auto a = static_cast<std::uint8_t>(ui::SatInt(std::clamp(fa, 0.0f, 1.0f) * 255.0f));
        // Only the alpha byte is replaced; the colour channels from the last fill stay as they
        // are.
        for (int i = 0; i < geometry.cols.size; ++i) geometry.cols.buffer[i].a = a;
        changed = true;
    }
    if (mMoved && geometry.hasVertices()) {
        // The matrix is built at most once per frame and shared by both paths that apply it.
        if (mMatrixFrame != frame) {
            mLocalToPanel = PanelMatrix(*this, panel);
            mMatrixFrame = frame;
        }
        geometry.ApplyTransform(mLocalToPanel);
        changed = true;
    }
    mMoved = false;
    return changed;
}

// Sorts by depth, then by material, so that widgets of equal depth sharing a material end up side
// by side. Those without a material come first, and the instance ID gives different materials a
// steady order.
int UIWidget::PanelCompareFunc(UIWidget* left, UIWidget* right) {
    if (left->mDepth < right->mDepth) return -1;
    if (left->mDepth > right->mDepth) return 1;
    auto ml = left->material(), mr = right->material();
    if (ml == mr) return 0;
    if (!ml) return -1;
    if (!mr) return 1;
    return ml->GetInstanceID() < mr->GetInstanceID() ? -1 : 1;
}

void UIWidget::Awake() {
    UIRect::Awake();
    mPlayMode = true;
}

// The base is enabled first; then the widget joins a panel or queues for one.
void UIWidget::OnEnable() {
    UIRect::OnEnable();
    CreatePanel();
}

void UIWidget::OnInit() {
    UIRect::OnInit();
    RemoveFromPanel();
    mMoved = true;
    // Recognises widgets whose size was kept in the scale: 100 x 100 with a large scale. A scale
    // of one has a magnitude of about 1.7, well below 8, so ordinary widgets pass untouched.
    if (engine::Transform* t = transform(); t && mWidth == 100 && mHeight == 100 && t->localScale().magnitude() > 8) {
        UpgradeFrom265();
        t->set_localScale(Vector3::one());
    }
}

// Both the panel and the waiting list are left, because the widget may be in either when it is
// disabled.
void UIWidget::OnDisable() {
    RemoveFromPanel();
    LeavePanelWaitingList();
    UIRect::OnDisable();
}

void UIWidget::OnDestroy() {
    // Leave the panel while still a live widget, so its draw call lets go.
    RemoveFromPanel();
    // The list holds a plain pointer, which would dangle if the widget were destroyed while still
    // waiting.
    LeavePanelWaitingList();
    UIRect::OnDestroy();
    geometry.Destroy();
    // Cleared only after RemoveFromPanel, so onDrawCallChanged and the script callback can still
    // hear that the draw call is gone.
    onChange = nullptr;
    onPostFill = nullptr;
    onVisibleChange = nullptr;
    onDrawCallChanged = nullptr;
    hitCheck = nullptr;
    mOnRender = nullptr;
    ReplaceScriptFunction(OnDrawCallback, nullptr);
    // Runs last, when the widget has no panel, geometry or callbacks any more.
    OnRelease();
}

}  // namespace wc
