/*
 * Turns the widgets of each panel into an ordered list of draw calls and gives those their render
 * queues. The static UpdatePanel runs the pass: it places waiting widgets, updates the panels one
 * by one, then hands out queues in panel order. Inside a panel, widget state is refreshed first,
 * then widgets are matched to draw calls, then dirty draw calls are refilled. Drawing neighbours
 * that match share a draw call, so the widget list has to stay sorted and its index fields
 * current. Version counters and quiet flags let an untouched panel skip its walks.
 */
#include "ui/toolkit/UIPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UITweener.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {
// Scratch list of FillAllDrawCalls: it holds the old draw calls until they are reused or
// destroyed, and is empty again when that method ends.
BetterList<UIDrawCall*>& DeleteDrawCalls() {
    static BetterList<UIDrawCall*> l;
    return l;
}
int Frame() { return static_cast<int>(engine::Time::frameCount()); }

// Batching goes by identity: two materials with equal settings are still different batches.
bool SameBatch(UIWidget* a, UIWidget* b) {
    return a->material() == b->material() && a->mainTexture() == b->mainTexture() && a->shader() == b->shader();
}
// Counts a widget only once it has a draw call, so the neighbour searches pass over widgets that
// are hidden, empty or still waiting for one.
bool Drawn(UIWidget* w) { return w && w->hasVertices() && w->isVisible() && w->drawCall(); }

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool IsSdfShader(const std::shared_ptr<engine::Shader>& s) {
    return s && Lower(s->name()).find("sdf") != std::string::npos;
}
float Sane(float v) { return std::isfinite(v) ? v : 0.0f; }

// Copies k entries (a quad without a library call).
template <class T>
void CopyInto(T* d, const T* s, int k) {
    if (k == 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = s[3];
    } else {
        std::copy(s, s + k, d);
    }
}

// The bounds of vertices given in runs, the same as the mesh's own measure
// over them in that order (so with the same answer for NaN coordinates).
struct VertexBox {
    engine::Vector3 lo, hi;
    bool any = false;
    // Needs k of at least 1, as v[0] is read to seed the box. Seeding from a real vertex keeps the
    // origin out of bounds that do not contain it.
    void Add(const engine::Vector3* v, int k) {
        if (!any) {
            lo = hi = v[0];
            any = true;
        }
        for (int i = 0; i < k; ++i) {
            lo = {std::min(lo.x, v[i].x), std::min(lo.y, v[i].y), std::min(lo.z, v[i].z)};
            hi = {std::max(hi.x, v[i].x), std::max(hi.y, v[i].y), std::max(hi.z, v[i].z)};
        }
    }
    // Gives centre and half size: corners (0,0,0) and (4,2,0) become centre (2,1,0) and half size
    // (2,1,0). Without vertices the result is a default box.
    engine::Bounds Bounds() const {
        if (!any) return {};
        return engine::Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
};

// Appends the first k entries of `from` to `to`, which has room for them.
template <class L>
void CopyStream(L& to, const L& from, int k) {
    // Writes behind the current end without growing the buffer, so the caller has to check the
    // capacity first.
    CopyInto(to.buffer + to.size, from.buffer, k);
    to.size += k;
}

// Labels drawing with one distance-field font share a draw call when they
// name the same font in the same mode: their effects are per vertex.
bool CanMergeFontDc(UIWidget* a, UIWidget* b) {
    auto* la = dynamic_cast<UILabel*>(a);
    auto* lb = dynamic_cast<UILabel*>(b);
    return la && lb && la->FontName() == lb->FontName() && la->useBitmapFont() == lb->useBitmapFont();
}
}  // namespace

// Sorted by CompareFunc: OnInit and set_depth both sort it again. The pass hands out render queues
// in this order.
BetterList<UIPanel*>& UIPanel::list() {
    static BetterList<UIPanel*> l;
    return l;
}
BetterList<UIWidget*>& UIPanel::creatingPanelList() {
    static BetterList<UIWidget*> l;
    return l;
}
int UIPanel::SrcAlphaBendModeID() {
    static int id = engine::Shader::PropertyToID("_AlphaSrcMode");
    return id;
}
int UIPanel::DstAlphaBendModeID() {
    static int id = engine::Shader::PropertyToID("_AlphaDstMode");
    return id;
}

UIPanel::~UIPanel() { drawCalls.Destroy(); }

// Copies settings, not state: widgets, draw calls, cached matrices and the parent panel stay as in
// a new panel and are built when the copy is initialised and enabled. A new setting has to be
// added here by hand.
std::shared_ptr<engine::Component> UIPanel::Clone() const {
    auto c = std::make_shared<UIPanel>();
    c->CopyRectFields(*this);
    c->mAlpha = mAlpha;
    c->mDepth = mDepth;
    c->mSortingOrder = mSortingOrder;
    c->renderQueue = renderQueue;
    c->startingRenderQueue = startingRenderQueue;
    c->mClipping = mClipping;
    c->mClipRange = mClipRange;
    c->mClipSoftness = mClipSoftness;
    c->mClipOffset = mClipOffset;
    c->widgetsAreStatic = widgetsAreStatic;
    c->cullWhileDragging = cullWhileDragging;
    c->alwaysOnScreen = alwaysOnScreen;
    c->IsScrollView = IsScrollView;
    c->calculateAlphaType = calculateAlphaType;
    c->mClipTexture = mClipTexture;
    return c;
}

UIPanel* UIPanel::Create(engine::GameObject* parent) { return BrimTools::AddChild<UIPanel>(parent); }

UIPanel* UIPanel::Find(engine::Transform* trans, bool createIfMissing, int layer) {
    // Starts at trans itself and passes over disabled panels to reach an enabled one further up. A
    // caller looking for the panel above its own has to start at the parent transform.
    for (engine::Transform* t = trans; t; t = t->parent()) {
        if (auto* p = t->gameObject()->GetComponent<UIPanel>(); p && p->enabled()) return p;
    }
    return createIfMissing ? BrimTools::CreateUI(trans, false, layer) : nullptr;
}

// Panels of equal depth are ordered by instance id, so their order, and with it their render
// queues, does not depend on the order in which they were added.
int UIPanel::CompareFunc(UIPanel* a, UIPanel* b) {
    if (a == b || !a || !b) return 0;
    if (a->mDepth < b->mDepth) return -1;
    if (a->mDepth > b->mDepth) return 1;
    return a->GetInstanceID() < b->GetInstanceID() ? -1 : 1;
}

// ---------------------------------------------------------------- the pass

void UIPanel::UpdatePanel() {
    // Tweens move before the panels read their widgets; this walk runs at
    // most once a frame, so a window manager calling it first is not
    // doubled.
    UITweener::UpdateTweener();
    int frame = Frame();
    // Recorded before the work starts, so that LateUpdate of the remaining panels sees the frame
    // as done and does not run the whole pass again.
    mUpdateFrame = currentFrame = frame;
    // Each panel stores this value while it updates and compares its transform's change stamp with
    // it in the next pass, to tell whether anything moved.
    passChangeEpoch = engine::Transform::AdvanceChangeEpoch();
    // Widgets waiting for a panel; the walk re-reads the size, so an entry
    // removed on the way is never skipped or read past.
    auto& waiting = creatingPanelList();
    for (int i = waiting.size - 1; i >= 0; --i) {
        if (i >= waiting.size) continue;
        UIWidget* w = waiting.buffer[i];
        // A widget that still finds no panel stays in the list and is tried again in the next
        // pass; null entries are dropped.
        if (w && !w->FindPanel()) continue;
        if (w) w->waitingForPanel = false;
        waiting.RemoveAt(i);
    }
    auto& panels = list();
    // All panels run their resource hooks before processResRequest, so requests raised there can
    // be handled in this pass. The loop also resets the counter that limits UpdateSelf to one run
    // per pass.
    for (int i = 0; i < panels.size; ++i) {
        UIPanel* p = panels.buffer[i];
        p->UpdaetWidgetsRes();
        p->currentFrameUpdateSelfCount = 0;
    }
    if (processResRequest) processResRequest();
    currentPanelListCount = panels.size;
    currentUpdatePanelIndex = 0;
    listChanged = false;
    while (currentUpdatePanelIndex < std::min(currentPanelListCount, panels.size)) {
        // Adding, removing or re-sorting panels during an update shifts the positions, so the walk
        // starts again from the front. Panels already updated return at once because their counter
        // is above 0.
        if (listChanged) {
            listChanged = false;
            currentPanelListCount = panels.size;
            currentUpdatePanelIndex = 0;
            continue;
        }
        panels.buffer[currentUpdatePanelIndex]->UpdateSelf();
        ++currentUpdatePanelIndex;
    }
    // Later panels get higher queues. With a step of 1, an automatic panel with 3 draw calls takes
    // 3000 to 3002 and the next starts at 3003. A StartAt panel at 3010 with 2 draw calls raises
    // the next start to 3012. In the last mode all draw calls share one queue, so 3010 raises it
    // only to 3011.
    int rq = 3000;
    for (int i = 0; i < panels.size; ++i) {
        UIPanel* p = panels.buffer[i];
        int n = p->drawCalls.size;
        if (p->renderQueue == RenderQueue::Automatic) {
            p->startingRenderQueue = rq;
            p->UpdateDrawCalls();
            rq += mPerDrawcallRQStep * n;
        } else if (p->renderQueue == RenderQueue::StartAt) {
            p->UpdateDrawCalls();
            rq = std::max(rq, p->startingRenderQueue + mPerDrawcallRQStep * n);
        } else {
            p->UpdateDrawCalls();
            if (n > 0) rq = std::max(rq, p->startingRenderQueue + mPerDrawcallRQStep);
        }
    }
    // Comes after the loop above because the queues, positions and sorting orders of the draw
    // calls are settled there.
    UIDrawCall::PrepareAllForRender();
    if (profilerUpdate) profilerUpdate();
}

// UpdatePanel does not test the frame itself, so this runs a full pass even if one has run
// already. Clip bounds computed earlier in the frame are reused unless a setter reset
// mMatrixFrame.
void UIPanel::Refresh() {
    mUpdateFrame = -1;
    UpdatePanel();
}

void UIPanel::LateUpdate() {
    // The first panel to get here runs the pass for all panels; the others find the frame number
    // set and do nothing.
    if (selfLateUpdate && mUpdateFrame != Frame()) UpdatePanel();
}

// Sets i back to 0 after an erase, so a caller has to continue its loop without advancing. The
// raised list version also keeps the quiet shortcuts from skipping the changed list.
bool UIPanel::DropIfDead(std::size_t& i) {
    const UIWidget* w = widgets[i];
    if (w && !w->hasBeenDestroyed && w->gameObject()) return false;
    widgets.erase(widgets.begin() + static_cast<std::ptrdiff_t>(i));
    ++mListVersion;
    RenumberWidgets();
    i = 0;
    return true;
}

void UIPanel::UpdaetWidgetsRes() {
    // The last update left no widget with per-frame hooks and the list is
    // the same: nothing here would load anything.
    if (mQuietWalk && mSeenListVersion == mListVersion) return;
    for (std::size_t i = 0; i < widgets.size();) {
        if (DropIfDead(i)) continue;
        UIWidget* w = widgets[i];
        // Widgets without per-frame hooks have nothing to load here.
        if (!w->mFrameHooks) {
            ++i;
            continue;
        }
        w->UpdateRes();
        // A hook may have added or removed widgets, which shifts positions, so the walk starts
        // over. UpdateRes can therefore run more than once for a widget in one pass.
        if (widgetListChanged) {
            widgetListChanged = false;
            i = 0;
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------- one panel

void UIPanel::UpdateSelf() {
    // UpdatePanel may reach a panel again after a restart; the counter turns that second visit
    // into a no-op.
    if (currentFrameUpdateSelfCount > 0) return;
    ++currentFrameUpdateSelfCount;
    UpdateRectAnchors(currentFrame);
    UpdateTransformMatrix();
    UpdateLayers();
    UpdateWidgets();
    // Runs after UpdateWidgets, since it reads visibility and vertices, and before the fill loop,
    // since it marks draw calls dirty. While mRebuild is set FindDrawCall does nothing, so new
    // widgets get their draw calls here.
    if (mRebuild) {
        mRebuild = false;
        FillAllDrawCalls();
        dirtyTime = ResCommon::GlobalNowTime;
    }
    bFoundDCDirtyInPanelUpdate = false;
    bool changed = false;
    int count = drawCalls.size;
    for (int i = 0; i < drawCalls.size;) {
        UIDrawCall* dc = drawCalls.buffer[i];
        if (dc->isDirty) {
            changed = true;
            dirtyTime = ResCommon::GlobalNowTime;
            if (dc->BatchHide) {
                dc->BatchHide = false;
                dc->EnableMeshRenderer();
            }
            // False means no vertices are left, so the draw call is destroyed. The index stays put
            // because the next entry has moved into its place.
            if (!FillDrawCall(dc)) {
                UIDrawCall::Destroy(dc);
                drawCalls.RemoveAt(i);
                continue;
            }
        }
        if (is3DHudFollow) dc->AddThisToCommandBuffer();
        ++i;
    }
    // Any change shows the draw calls marked BatchHide again before UpdateStaticBatch runs. The
    // comparison with the last count also catches draw calls added or removed outside the fill
    // loop.
    if (changed || count != drawCalls.size || count != lastDrawCallNum) {
        bFoundDCDirtyInPanelUpdate = true;
        for (int i = 0; i < drawCalls.size; ++i)
            if (drawCalls.buffer[i]->BatchHide) {
                drawCalls.buffer[i]->BatchHide = false;
                drawCalls.buffer[i]->EnableMeshRenderer();
            }
    }
    lastDrawCallNum = count;
    UpdateStaticBatch();
}

void UIPanel::UpdateTransformMatrix() {
    // Computed once a frame; setters that change the clip region store -1 in mMatrixFrame to force
    // a new computation.
    if (mMatrixFrame == currentFrame) return;
    mMatrixFrame = currentFrame;
    // Local bounds from centre and half size: range (10, 20, 100, 50) with offset (5, 0) has its
    // centre at (15, 20), so mMin is (-35, -5) and mMax is (65, 45). Both IsVisible methods read
    // these.
    Vector2 size = GetViewSize() * 0.5f;
    Vector2 c{mClipRange.x + mClipOffset.x, mClipRange.y + mClipOffset.y};
    mMin = {c.x - size.x, c.y - size.y};
    mMax = {c.x + size.x, c.y + size.y};
}

void UIPanel::UpdateLayers() {
    engine::GameObject* go = gameObject();
    if (!go || mLayer == go->layer()) return;
    mLayer = go->layer();
    // Only widgets directly under this panel in the rect hierarchy take the layer; widgets with
    // another parent rect keep theirs.
    for (UIWidget* w : widgets)
        if (w && w->parent() == this && w->gameObject()) w->gameObject()->set_layer(mLayer);
    ResetAnchors();
    for (int i = 0; i < drawCalls.size; ++i)
        if (auto* g = drawCalls.buffer[i]->gameObject()) g->set_layer(mLayer);
}

void UIPanel::UpdateWidgets() {
    int clips = clipCount();
    // While the view is dragged and cullWhileDragging is off, widgets count as visible without a
    // test. Both the start and the end of the drag set mResized, so visibility is worked out again
    // in either case.
    bool forced = false;
    if (!cullWhileDragging && isDraggingScrollView) forced = isDraggingScrollView(this);
    if (forced != mForced) {
        mForced = forced;
        mResized = true;
    }
    // Nothing below the panel moved since its last update (and the static
    // flag is the same): no widget's transform needs reading.
    engine::Transform* own = cachedTransform();
    // An epoch of 0 is not accepted as quiet, so a panel with no recorded pass reads its
    // transforms.
    bool transformsQuiet = mLastChangeEpoch != 0 && own && own->changeStamp() <= mLastChangeEpoch &&
                           mLastWidgetsStatic == widgetsAreStatic;
    mLastChangeEpoch = passChangeEpoch;
    mLastWidgetsStatic = widgetsAreStatic;
    // Every widget was quiet after the last update, and since then no
    // widget state changed anywhere, the list is the same and nothing below
    // moved: every step below would pass over every widget.
    if (transformsQuiet && !mResized && mQuietWalk && mSeenListVersion == mListVersion &&
        mSeenStateChanges == uiStateChanges)
        return;
    mIsWidgetRemoved = false;
    // What this update starts from: a change made while it runs (by a
    // widget's hooks or callbacks, or by its own clearing of flags) is
    // looked at again by the next update.
    const std::uint64_t seenList = mListVersion, seenState = uiStateChanges;
    // Widgets that were stepped (or could not be seen) in this update; any
    // of them keeps the next update from passing over the panel.
    int busy = 0;
    // First walk: lets widgets step themselves before any visibility or geometry is read below. A
    // step may remove widgets, which restarts the walk; those that are quiet by then are skipped.
    for (std::size_t i = 0; i < widgets.size();) {
        if (DropIfDead(i)) continue;
        UIWidget* w = widgets[i];
        if (w->SelfStepQuiet()) {
            ++i;
            continue;
        }
        ++busy;
        w->UpdateSelf(currentFrame);
        if (mIsWidgetRemoved) {
            mIsWidgetRemoved = false;
            i = 0;
            continue;
        }
        ++i;
    }
    bool changed = false;
    // The count is fixed here, so widgets added during the walk wait for the next update; the
    // second loop condition covers a list that has become shorter.
    std::size_t n = widgets.size();
    for (std::size_t i = 0; i < n && i < widgets.size(); ++i) {
        UIWidget* w = widgets[i];
        // Counted as busy so that the panel keeps walking its list until the entry is gone, active
        // or back on this panel.
        if (!w || w->panel != this || !w->WidgetActived) {
            ++busy;
            continue;
        }
        // An untouched widget whose transform did not move: its transform,
        // visibility and geometry steps would all do nothing.
        if (!mResized && w->GeometryQuiet() &&
            (transformsQuiet || widgetsAreStatic || !w->cachedTransform() || !w->cachedTransform()->hasChanged))
            continue;
        // UpdateTransform stands before mResized because || stops at the first true operand; the
        // other way round a resized panel would skip the transform step.
        if ((w->UpdateTransform(currentFrame) || mResized) && calculateAlphaType != CalculateAlphaType::AllIsVisible) {
            bool byAlpha = forced || w->CalculateCumulativeAlpha(currentFrame) > 0.001f;
            // clips includes the clipping panels above this one, so a parent's clip region is
            // enough to need the corner test. Without clipping, only widgets with hideIfOffScreen
            // pay for it.
            bool byPanel = forced || ((clips > 0 || w->hideIfOffScreen) ? IsVisible(w) : true);
            w->UpdateVisibility(byAlpha, byPanel);
        }
        // Comes after the visibility step so that it works with the current state. A widget with a
        // draw call only marks it for the refill in UpdateSelf; one without looks for a neighbour
        // to join or gets its own.
        if (w->UpdateGeometry(currentFrame)) {
            changed = true;
            if (w->drawCall()) w->drawCall()->isDirty = true;
            else FindDrawCall(w);
        }
        if (!w->GeometryQuiet()) ++busy;
    }
    if (n < widgets.size()) ++busy;  // widgets added meanwhile were not seen
    if (changed && onGeometryUpdated) onGeometryUpdated();
    mResized = false;
    mQuietWalk = busy == 0;
    mSeenListVersion = seenList;
    mSeenStateChanges = seenState;
}

// ---------------------------------------------------------------- ordering

void UIPanel::RenumberWidgets() {
    for (std::size_t i = 0; i < widgets.size(); ++i)
        if (widgets[i]) widgets[i]->index = static_cast<int>(i);
}

void UIPanel::SortWidgets() {
    mSortWidgets = false;
    // Stable, so widgets that compare equal keep their order. The index fields are out of date
    // afterwards until the caller renumbers.
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](UIWidget* a, UIWidget* b) { return UIWidget::PanelCompareFunc(a, b) < 0; });
}

void UIPanel::AddWidget(UIWidget* w) {
    if (!w) return;
    widgetListChanged = true;
    ++mListVersion;
    w->panel = this;
    w->MarkAsChanged();
    mUpdateScroll = true;
    w->mFrameHooks = w->hasFrameHooks();
    // Adding a widget again refreshes its panel link and marks it changed, but leaves its position
    // alone.
    if (std::find(widgets.begin(), widgets.end(), w) != widgets.end()) return;
    // A pending rebuild sorts the whole list anyway, so the widget is just appended.
    if (mRebuild) {
        widgets.push_back(w);
        RenumberWidgets();
        if (w->isAnchored()) w->UpdateAnchors();
        return;
    }
    if (widgets.empty()) {
        widgets.push_back(w);
    } else if (mSortWidgets) {
        widgets.push_back(w);
        SortWidgets();
    } else if (UIWidget::PanelCompareFunc(w, widgets.front()) < 0) {
        widgets.insert(widgets.begin(), w);
    } else {
        // Scans back from the end and stops behind entries that compare equal: with keys 1, 3, 3,
        // 5 a new 3 goes to position 3, before the 5.
        std::size_t i = widgets.size();
        while (i > 0 && UIWidget::PanelCompareFunc(widgets[i - 1], w) > 0) --i;
        widgets.insert(widgets.begin() + static_cast<std::ptrdiff_t>(i), w);
    }
    RenumberWidgets();
    w->UpdateRectAnchors(currentFrame);
}

void UIPanel::RemoveWidget(UIWidget* w) {
    auto it = std::find(widgets.begin(), widgets.end(), w);
    if (it == widgets.end()) return;
    widgetListChanged = true;
    ++mListVersion;
    mIsWidgetRemoved = true;
    // Has to run while the widget is still listed with a valid index, because it finds the
    // neighbours from there.
    ReleaseDrawCall(w);
    // Searched again rather than reusing the iterator, which would be invalid if releasing the
    // draw call changed the list.
    it = std::find(widgets.begin(), widgets.end(), w);
    if (it != widgets.end()) widgets.erase(it);
    w->index = -1;
    RenumberWidgets();
}

int UIPanel::FindPrev(int idx) const {
    // The limit allows an index beyond the end, and an index of -1 finds nothing. FindNext with -1
    // starts at the front.
    for (int i = std::min(idx, static_cast<int>(widgets.size())) - 1; i >= 0; --i)
        if (Drawn(widgets[static_cast<std::size_t>(i)])) return i;
    return -1;
}

int UIPanel::FindNext(int idx) const {
    for (int i = idx + 1; i < static_cast<int>(widgets.size()); ++i)
        if (Drawn(widgets[static_cast<std::size_t>(i)])) return i;
    return -1;
}

// More than a test: on success right has joined left's draw call, which is marked for a refill.
// "Left" is simply the neighbour that has a draw call; FindDrawCall passes the next widget as well
// as the previous one.
bool UIPanel::CanMergeDc(UIWidget* left, UIWidget* right) {
    if (!left || !left->drawCall()) return false;
    bool merge;
    if (left->widgetType() == UIWidget::WidgetType::Label && right->widgetType() == UIWidget::WidgetType::Label &&
        IsSdfShader(left->shader())) {
        merge = CanMergeFontDc(left, right);
        // Labels with the same font can hold different material objects; right takes over left's
        // so that it matches the draw call it joins.
        if (merge && right->material() != left->material()) {
            right->set_material(nullptr);
            right->set_material(left->material());
        }
    } else {
        merge = SameBatch(left, right);
    }
    if (!merge) return false;
    right->set_drawCall(left->drawCall());
    left->drawCall()->isDirty = true;
    return true;
}

// The position in drawCalls decides the render queue, so a new draw call goes directly behind the
// one drawn before it; a null predecessor means the front.
void UIPanel::InsertDrawCall(UIDrawCall* after, UIDrawCall* dc) {
    if (!dc) return;
    if (!after) {
        drawCalls.Insert(0, dc);
        return;
    }
    int i = drawCalls.IndexOf(after);
    if (i >= 0) drawCalls.Insert(i + 1, dc);
}

void UIPanel::RemoveDrawCall(UIDrawCall* dc) {
    drawCalls.Remove(dc);
    UIDrawCall::Destroy(dc);
}

// The result is marked dirty for a first fill but is not in drawCalls yet; the caller inserts it
// at the right place.
UIDrawCall* UIPanel::NewDrawCall(UIWidget* w) {
    UIDrawCall* dc = UIDrawCall::Create(this, w->material(), w->mainTexture(), w->shader());
    dc->rebuildBoundingBox = rebuildBoundingBox;
    dc->isDirty = true;
    return dc;
}

void UIPanel::FindDrawCall(UIWidget* w) {
    if (hasBeenDestroyed || !w || w->hasBeenDestroyed || w->widgetType() == UIWidget::WidgetType::Widget || mRebuild ||
        !w->hasVertices() || (!w->material() && !w->mainTexture()))
        return;
    // Tries the previous drawing neighbour, then the next, before it creates a draw call. Both
    // searches rely on w->index being current.
    int pi = FindPrev(w->index);
    UIWidget* prev = pi >= 0 ? widgets[static_cast<std::size_t>(pi)] : nullptr;
    if (prev && CanMergeDc(prev, w)) return;
    int ni = FindNext(w->index);
    UIWidget* next = ni >= 0 ? widgets[static_cast<std::size_t>(ni)] : nullptr;
    if (next && CanMergeDc(next, w)) return;
    // The new widget falls inside a run that shares one draw call. With A and B in D1 and w
    // between them, B and the followers that match move to D2, giving D1, D2. The insert below
    // then puts w's D3 behind D1, so the order is D1, D3, D2.
    if (prev && next && prev->drawCall() == next->drawCall()) {
        UIDrawCall* old = next->drawCall();
        UIDrawCall* split = NewDrawCall(next);
        for (std::size_t i = static_cast<std::size_t>(ni); i < widgets.size(); ++i) {
            UIWidget* x = widgets[i];
            if (!Drawn(x)) continue;
            // Stops at the first drawn widget outside the old run; widgets that are not drawn were
            // passed over above.
            if (x->drawCall() != old || !SameBatch(x, next)) break;
            x->set_drawCall(split);
        }
        InsertDrawCall(prev->drawCall(), split);
    }
    UIDrawCall* dc = NewDrawCall(w);
    w->set_drawCall(dc);
    InsertDrawCall(prev ? prev->drawCall() : nullptr, dc);
}

void UIPanel::ReleaseDrawCall(UIWidget* w) {
    if (!w || w->hasBeenDestroyed || !w->drawCall() || hasBeenDestroyed) return;
    UIDrawCall* own = w->drawCall();
    // Undoes the split made by FindDrawCall: if the widget stood alone between two draw calls that
    // match, the second is folded into the first. For D1, D3, D2 with the widget in D3, the
    // widgets of D2 move to D1 and D2 is removed.
    int pi = FindPrev(w->index), ni = FindNext(w->index);
    if (pi >= 0 && ni >= 0) {
        UIDrawCall* a = widgets[static_cast<std::size_t>(pi)]->drawCall();
        UIDrawCall* b = widgets[static_cast<std::size_t>(ni)]->drawCall();
        if (a != b && a != own && b != own && a->baseMaterial() == b->baseMaterial() &&
            a->mainTexture() == b->mainTexture() && a->shader() == b->shader()) {
            while (b->widgets.size > 0) b->widgets.buffer[b->widgets.size - 1]->set_drawCall(a);
            RemoveDrawCall(b);
        }
    }
    // The draw call is destroyed only if this was its last widget; otherwise the others keep it.
    w->set_drawCall(nullptr);
    if (own->widgets.size == 0) RemoveDrawCall(own);
}

// Rebuilds the draw calls from the sorted widgets and reuses old ones where it can. All of them
// start on the delete list, commit takes off those still used, and what is left is destroyed at
// the end.
void UIPanel::FillAllDrawCalls() {
    auto& del = DeleteDrawCalls();
    for (int i = 0; i < drawCalls.size; ++i) del.Add(drawCalls.buffer[i]);
    drawCalls.Clear();
    SortWidgets();
    RenumberWidgets();
    UIDrawCall* dc = nullptr;
    std::shared_ptr<engine::Material> mat;
    std::shared_ptr<engine::Texture> tex;
    std::shared_ptr<engine::Shader> sdr;
    UIWidget* lastLabel = nullptr;
    // Closes the current batch: adds it to drawCalls once and saves it from deletion. Repeated
    // calls do no harm, and with no current draw call it does nothing.
    auto commit = [&] {
        if (!dc) return;
        if (!drawCalls.Contains(dc)) drawCalls.Add(dc);
        dc->panel = this;
        del.Remove(dc);
    };
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        UIWidget* w = widgets[i];
        if (!w) continue;
        if (w->drawCall()) {
            // A hidden widget loses its draw call but does not end the batch, so visible
            // neighbours on either side can still share one.
            if (!w->isVisible() || !w->hasVertices()) {
                w->set_drawCall(nullptr);
                continue;
            }
            bool merges = false;
            if (dc) {
                // Distance-field labels are matched by font with the last label, not by material;
                // a match takes over the batch's material.
                if (w->widgetType() == UIWidget::WidgetType::Label && lastLabel && IsSdfShader(sdr)) {
                    merges = CanMergeFontDc(lastLabel, w);
                    if (merges && w->material() != mat) {
                        w->set_material(nullptr);
                        w->set_material(mat);
                    }
                } else merges = w->material() == mat && w->shader() == sdr && w->mainTexture() == tex;
            }
            if (merges) {
                w->set_drawCall(dc);
                dc->isDirty = true;
                continue;
            }
            // Has to come before the Contains test, so that the batch just ended counts as used as
            // well.
            commit();
            UIDrawCall* own = w->drawCall();
            // An earlier run already holds this draw call. With A in D1, X in D2 and B in D1,
            // sharing D1 would draw B before X. B and later widgets give D1 up, and B gets a new
            // draw call below.
            if (drawCalls.Contains(own)) {
                for (std::size_t k = i; k < widgets.size(); ++k)
                    if (widgets[k] && widgets[k]->drawCall() == own) widgets[k]->set_drawCall(nullptr);
                dc = nullptr;
                mat.reset();
                tex.reset();
                sdr.reset();
                lastLabel = w->widgetType() == UIWidget::WidgetType::Label ? w : nullptr;
            } else {
                // The widget keeps its own draw call, which becomes the current batch. It is not
                // marked dirty, so an unchanged mesh is not refilled on account of the rebuild.
                dc = own;
                mat = w->material();
                tex = w->mainTexture();
                sdr = w->shader();
                continue;
            }
        }
        if (!w->isVisible() || !w->hasVertices()) {
            w->set_drawCall(nullptr);
            continue;
        }
        if (w->material() != mat || w->mainTexture() != tex || w->shader() != sdr) {
            commit();
            dc = nullptr;
            mat = w->material();
            tex = w->mainTexture();
            sdr = w->shader();
        }
        // A widget without material, texture and shader gets no draw call.
        if (mat || tex || sdr) {
            if (!dc) {
                dc = UIDrawCall::Create(this, mat, tex, sdr);
                dc->panel = this;
                dc->rebuildBoundingBox = rebuildBoundingBox;
                lastLabel = w->widgetType() == UIWidget::WidgetType::Label ? w : nullptr;
            }
            w->set_drawCall(dc);
            dc->isDirty = true;
        }
    }
    commit();
    for (int i = 0; i < del.size; ++i) UIDrawCall::Destroy(del.buffer[i]);
    del.Clear();
}

bool UIPanel::FillDrawCall(UIDrawCall* dc) {
    if (!dc) return false;
    // Cleared before the fill, so a mark set while it runs is kept for a later pass.
    dc->isDirty = false;
    dc->verts.Clear();
    dc->uvs.Clear();
    dc->cols.Clear();
    dc->uv2s.Clear();
    dc->uv3s.Clear();
    dc->norms.Clear();
    dc->tans.Clear();
    int total = 0;
    // First pass: drops dead and hidden widgets and adds up the vertices, as the mesh is sized
    // before anything is written. The index stays put after a removal because the next widget
    // moves up.
    for (int i = 0; i < dc->widgets.size;) {
        UIWidget* w = dc->widgets.buffer[i];
        if (!w || w->hasBeenDestroyed || !w->gameObject()) {
            dc->widgets.RemoveAt(i);
            continue;
        }
        if (!w->isVisible() || !w->hasVertices()) {
            w->set_drawCall(nullptr);  // removes it from the list
            continue;
        }
        total += w->geometry.mRtpVerts.size;
        ++i;
    }
    if (total <= 0) return false;
    // The usual case: every widget has exactly positions, uvs and colours of
    // one length, written once straight into the mesh. The first widget that
    // needs more sends the whole fill down the general path below, which
    // overwrites what was written here.
    UIDrawCall::MeshStreams out;
    if (dc->BeginMeshFill(total, out)) {
        std::vector<std::function<void(engine::Material*)>> hooks;
        // Running vertex offset: widgets with 4, 4 and 8 vertices are written at 0, 4 and 8, for a
        // total of 16.
        int at = 0;
        bool plain = true;
        // The bounds taken while the vertices pass by, rather than in a
        // second walk over the mesh afterwards.
        VertexBox box;
        for (int i = 0; i < dc->widgets.size; ++i) {
            UIWidget* w = dc->widgets.buffer[i];
            const UIGeometry& g = w->geometry;
            const int k = g.mRtpVerts.size;
            // The optional streams are not written on this path, and uneven lengths would shift
            // the uvs or colours of the widgets that follow. A widget with no vertices is accepted
            // and writes nothing.
            if (w->requireUV2() || w->requireUV3() || w->requireNormal() ||
                (k > 0 && (g.uvs.size != k || g.cols.size != k))) {
                plain = false;
                break;
            }
            if (k > 0) {
                CopyInto(out.verts + at, g.mRtpVerts.buffer, k);
                CopyInto(out.uvs + at, g.uvs.buffer, k);
                CopyInto(out.cols + at, g.cols.buffer, k);
                box.Add(g.mRtpVerts.buffer, k);
                at += k;
            }
            if (w->mOnRender) hooks.push_back(w->mOnRender);
        }
        if (plain) {
            mOnRender = nullptr;
            dc->requireUV2 = dc->requireUV3 = dc->requireNormal = false;
            const engine::Bounds measured = box.Bounds();
            dc->EndMeshFill(total, &measured);
            FinishFill(dc, std::move(hooks));
            return true;
        }
    }
    dc->verts.AllocateMoreWithSize(total);
    dc->uvs.AllocateMoreWithSize(total);
    dc->cols.AllocateMoreWithSize(total);
    if (dc->requireUV2) dc->uv2s.AllocateMoreWithSize(total);
    if (dc->requireUV3) dc->uv3s.AllocateMoreWithSize(total);
    if (dc->requireNormal) dc->norms.AllocateMoreWithSize(total);
    mOnRender = nullptr;
    std::vector<std::function<void(engine::Material*)>> hooks;
    for (int i = 0; i < dc->widgets.size; ++i) {
        UIWidget* w = dc->widgets.buffer[i];
        bool u2 = w->requireUV2(), u3 = w->requireUV3(), n = w->requireNormal();
        if (u2 || u3 || n) {
            dc->requireUV2 = dc->requireUV2 || u2;
            dc->requireUV3 = dc->requireUV3 || u3;
            dc->requireNormal = dc->requireNormal || n;
            w->WriteToBuffers(dc->verts, dc->uvs, dc->cols, &dc->uv2s, &dc->uv3s, &dc->norms);
        } else {
            dc->requireUV2 = dc->requireUV3 = dc->requireNormal = false;
            const UIGeometry& g = w->geometry;
            const int k = g.mRtpVerts.size;
            // The usual widget: as many uvs and colours as vertices, with
            // room in the streams (sized above); copied in place (a quad
            // without a library call). Anything else takes the general path.
            if (k > 0 && g.uvs.size == k && g.cols.size == k && dc->verts.size + k <= dc->verts.capacity() &&
                dc->uvs.size + k <= dc->uvs.capacity() && dc->cols.size + k <= dc->cols.capacity()) {
                CopyStream(dc->verts, g.mRtpVerts, k);
                CopyStream(dc->uvs, g.uvs, k);
                CopyStream(dc->cols, g.cols, k);
            } else {
                w->WriteToBuffers(dc->verts, dc->uvs, dc->cols, nullptr, nullptr, nullptr);
            }
        }
        if (w->mOnRender) hooks.push_back(w->mOnRender);
    }
    if (dc->verts.size == 0) return false;
    dc->UpdateGeometry();
    FinishFill(dc, std::move(hooks));
    return true;
}

void UIPanel::FinishFill(UIDrawCall* dc, std::vector<std::function<void(engine::Material*)>> hooks) {
    if (!hooks.empty())
        dc->onRender = [hooks = std::move(hooks)](engine::Material* m) {
            for (auto& h : hooks) h(m);
        };
    else dc->onRender = nullptr;
    if (IsScrollView && dc->dynamicMaterial()) {
        dc->dynamicMaterial()->SetInt(SrcAlphaBendModeID(), 1);
        dc->dynamicMaterial()->SetInt(DstAlphaBendModeID(), 1);
    }
}

void UIPanel::UpdateDrawCalls() {
    Vector4 range{};
    // The region has full sizes, the range half sizes: (0, 0, 200, 100) becomes (0, 0, 100, 50).
    if (hasClipping()) {
        Vector4 r = finalClipRegion();
        range = {r.x, r.y, r.z * 0.5f, r.w * 0.5f};
    } else {
        // Without clipping the range spans the screen.
        range.z = engine::Screen::width() * 0.5f;
        range.w = engine::Screen::height() * 0.5f;
    }
    if (mHalfPixelOffset) {
        range.x -= 0.5f;
        range.y += 0.5f;
    }
    drawCallClipRange = range;
    engine::Transform* t = transform();
    bool took = false;
    // The flag is cleared here, so an unmoved panel skips the work next time. A clipped panel
    // takes its transform on each call. The cached values stay for draw calls created later, which
    // have hasSetTrans unset.
    if (t && (t->hasChanged || !updateDrawCallInit || hasClipping())) {
        t->hasChanged = false;
        updateDrawCallInit = true;
        took = true;
        if (usedForUI()) {
            Vector3 lp = t->localPosition();
            // Rounds a copy of the position in the parent's space and then converts it to world
            // space; the panel's own transform keeps its exact value.
            if (hasClipping()) lp = {ui::RoundHalfEven(lp.x), ui::RoundHalfEven(lp.y), lp.z};
            engine::Transform* p = t->parent();
            __pos = (p ? p->TransformPoint(lp) : lp) + drawCallOffset();
        } else {
            __pos = t->position();
        }
        __rot = t->rotation();
        __scale = t->lossyScale();
    }
    for (int i = 0; i < drawCalls.size; ++i) {
        UIDrawCall* dc = drawCalls.buffer[i];
        if (took || !dc->hasSetTrans) {
            dc->hasSetTrans = true;
            if (engine::Transform* dt = dc->transform()) {
                dt->set_position(__pos);
                dt->set_rotation(__rot);
                dt->set_localScale(__scale);
            }
        }
        // With a start of 3003 and a step of 1 the third draw call gets 3005; in Explicit mode all
        // of them get the start value.
        dc->set_renderQueue(renderQueue == RenderQueue::Explicit ? startingRenderQueue
                                                                 : startingRenderQueue + mPerDrawcallRQStep * i);
        dc->alwaysOnScreen = alwaysOnScreen && (mClipping == UIDrawCall::Clipping::None ||
                                                mClipping == UIDrawCall::Clipping::ConstrainButDontClip);
        dc->set_sortingOrder(mSortingOrder);
        dc->clipTexture = mClipTexture;
    }
    if (showStatic) UpdateStaticQueues();
}

// ---------------------------------------------------------------- properties

void UIPanel::set_alpha(float a) {
    // NaN is tested first because clamp would return it unchanged.
    a = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
    // Changes of 0.001 or less are ignored. A larger one resets the cached alpha, has visibility
    // worked out again and marks the draw calls for a refill.
    if (std::fabs(mAlpha - a) > 0.001f) {
        mAlphaFrameID = -1;
        mResized = true;
        mAlpha = a;
        SetDirty();
    }
}

void UIPanel::set_depth(int d) {
    if (mDepth == d) return;
    mDepth = d;
    // Depth decides the order of the list, so it is sorted at once; listChanged makes a running
    // pass start over.
    list().Sort([](UIPanel* const& a, UIPanel* const& b) { return CompareFunc(a, b); });
    listChanged = true;
}

void UIPanel::set_sortingOrder(int o) {
    if (mSortingOrder == o) return;
    mSortingOrder = o;
    // Applied to the existing draw calls at once, not left to the next pass.
    UpdateDrawCalls();
}

void UIPanel::set_clipping(UIDrawCall::Clipping c) {
    if (mClipping == c) return;
    mClipping = c;
    mResized = true;
    mMatrixFrame = -1;
}

void UIPanel::set_baseClipRegion(Vector4 r) {
    // Script values: non-finite parts count as 0, sizes below 0 as 0 (a
    // region of no size clips everything).
    r = {Sane(r.x), Sane(r.y), std::max(0.0f, Sane(r.z)), std::max(0.0f, Sane(r.w))};
    if (std::fabs(r.x - mClipRange.x) > 0.001f || std::fabs(r.y - mClipRange.y) > 0.001f ||
        std::fabs(r.z - mClipRange.z) > 0.001f || std::fabs(r.w - mClipRange.w) > 0.001f) {
        mResized = true;
        mClipRange = r;
        mMatrixFrame = -1;
        // Called after the new region is stored, so a listener reads the new values.
        if (onClipMove) onClipMove(this);
    }
}

void UIPanel::set_clipOffset(Vector2 o) {
    o = {Sane(o.x), Sane(o.y)};
    if (std::fabs(o.x - mClipOffset.x) > 0.001f || std::fabs(o.y - mClipOffset.y) > 0.001f) {
        mClipOffset = o;
        mResized = true;
        mMatrixFrame = -1;
        if (onClipMove) onClipMove(this);
    }
}

void UIPanel::set_clipSoftness(Vector2 s) {
    s = {std::max(0.0f, Sane(s.x)), std::max(0.0f, Sane(s.y))};
    Vector2 d = s - mClipSoftness;
    // Compares squared lengths: a change shorter than 0.00001 is ignored.
    if (d.x * d.x + d.y * d.y >= 1e-10f) mClipSoftness = s;
}

int UIPanel::clipCount() const {
    int n = 0;
    for (const UIPanel* p = this; p; p = p->mParentPanel)
        if (p->hasClipping()) ++n;
    return n;
}

Vector2 UIPanel::GetViewSize() const {
    // Tests the mode itself, so ConstrainButDontClip also takes its size from the clip range.
    if (mClipping != UIDrawCall::Clipping::None) return {mClipRange.z, mClipRange.w};
    return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

Vector4 UIPanel::finalClipRegion() const {
    Vector2 size = GetViewSize();
    if (mClipping != UIDrawCall::Clipping::None)
        return {mClipRange.x + mClipOffset.x, mClipRange.y + mClipOffset.y, size.x, size.y};
    return {0, 0, size.x, size.y};
}

// Tests a point against this panel alone, edges included, and ignores the panels above. The bounds
// are local, so the point is converted first.
bool UIPanel::IsVisible(Vector3 worldPos) const {
    if (mAlpha < 0.001f) return false;
    if (!hasClipping()) return true;
    const engine::Transform* t = transform();
    Vector3 p = t ? t->InverseTransformPoint(worldPos) : worldPos;
    return p.x >= mMin.x && p.y >= mMin.y && p.x <= mMax.x && p.y <= mMax.y;
}

bool UIPanel::IsVisible(UIWidget* w) const {
    if (!w) return false;
    if (w->ignorCaculateVisible) return w->visibleByPanel;
    bool visible = true;
    Corners wc = w->worldCorners();
    for (const UIPanel* p = this; p && visible; p = p->mParentPanel) {
        // A panel without clipping still counts for a widget with hideIfOffScreen; its bounds then
        // have the size of the screen.
        if (!p->hasClipping() && !w->hideIfOffScreen) continue;
        const engine::Transform* t = p->transform();
        Corners c = wc;
        if (t)
            for (auto& v : c) v = t->InverseTransformPoint(v);
        // A widget is hidden only when all four corners lie beyond the same side of one panel.
        // With bounds from -50 to 50 in x, corners from 60 to 80 hide it, while 40 to 80 still
        // overlaps. One lying diagonally off a corner can count as visible.
        auto all = [&](auto pred) { return pred(c[0]) && pred(c[1]) && pred(c[2]) && pred(c[3]); };
        Vector2 mn = p->mMin, mx = p->mMax;
        if (all([&](const Vector3& v) { return v.x < mn.x; }) || all([&](const Vector3& v) { return v.x > mx.x; }) ||
            all([&](const Vector3& v) { return v.y < mn.y; }) || all([&](const Vector3& v) { return v.y > mx.y; }))
            visible = false;
    }
    // Called after each completed test, not just when the answer changes.
    if (w->onVisibleChange) w->onVisibleChange(visible);
    return visible;
}

int UIPanel::nextUnusedDepth() const {
    int highest = std::numeric_limits<int>::min();
    auto& l = list();
    for (int i = 0; i < l.size; ++i) highest = std::max(highest, l.buffer[i]->mDepth);
    // The lowest int marks an empty list, which gives 0; a highest depth of -3 gives -2.
    return highest == std::numeric_limits<int>::min() ? 0 : highest + 1;
}

int UIPanel::GetAllChildrenDrawCallCount() const {
    int n = 0;
    if (engine::GameObject* go = gameObject())
        for (UIPanel* p : go->GetComponentsInChildren<UIPanel>(true)) n += p->drawCalls.size;
    return n;
}

bool UIPanel::usedForUI() const {
    engine::GameObject* go = gameObject();
    engine::CameraComponent* cam = go ? BrimTools::FindCameraForLayer(go->layer()) : nullptr;
    return cam && cam->orthographic;
}

Vector3 UIPanel::drawCallOffset() const { return {}; }

float UIPanel::CalculateFinalAlpha(int frameID) {
    // Worked out once per frame number; -1 in mAlphaFrameID forces it again. A panel at 0.5 under
    // a parent at 0.5 ends at 0.25.
    if (mAlphaFrameID != frameID) {
        mAlphaFrameID = frameID;
        UIRect* p = parent();
        _finalAlpha = p ? p->CalculateFinalAlpha(frameID) * mAlpha : mAlpha;
    }
    return _finalAlpha;
}

Corners UIPanel::localCorners() const {
    Vector4 r = finalClipRegion();
    float x0 = r.x - r.z * 0.5f, y0 = r.y - r.w * 0.5f, x1 = x0 + r.z, y1 = y0 + r.w;
    // Starts at (x0, y0) and goes by (x0, y1) and (x1, y1) to (x1, y0).
    return {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}};
}

Corners UIPanel::worldCorners() const { return ToWorld(localCorners()); }

Corners UIPanel::GetSides(engine::Transform* relativeTo) const { return SidesOf(worldCorners(), relativeTo); }

void UIPanel::Invalidate(bool includeChildren) {
    mAlphaFrameID = -1;
    UIRect::Invalidate(includeChildren);
}

void UIPanel::ReChangeAlpha(int frameID) {
    mAlphaFrameID = -1;
    // This panel comes first because the children multiply by its cached result.
    CalculateFinalAlpha(frameID);
    for (int i = 0; i < mChildren.size; ++i)
        if (mChildren.buffer[i]) mChildren.buffer[i]->ReChangeAlpha(frameID);
}

void UIPanel::SetDirty() {
    for (int i = 0; i < drawCalls.size; ++i) drawCalls.buffer[i]->isDirty = true;
    Invalidate(true);
}

void UIPanel::SetRect(float x, float y, float w, float h) {
    // Negative sizes become 0 before they are halved, so they cannot move the centre. The input is
    // a corner, the region a centre: (10, 20, 100, 50) becomes (60, 45, 100, 50).
    w = std::max(0.0f, Sane(w));
    h = std::max(0.0f, Sane(h));
    set_baseClipRegion({Sane(x) + w * 0.5f, Sane(y) + h * 0.5f, w, h});
}

void UIPanel::ParentHasChanged() {
    UIRect::ParentHasChanged();
    mParentPanel = nullptr;
    // The search starts at the parent, since Find would otherwise return this panel itself.
    if (engine::Transform* t = transform(); t && t->parent()) mParentPanel = Find(t->parent());
}

void UIPanel::OnAnchor() {
    if (mClipping == UIDrawCall::Clipping::None) return;
    engine::Transform* t = transform();
    engine::Transform* parentT = t ? t->parent() : nullptr;
    float lt = mClipRange.x - mClipRange.z * 0.5f, rt = lt + mClipRange.z;
    float bt = mClipRange.y - mClipRange.w * 0.5f, tt = bt + mClipRange.w;
    // Gives one edge in the panel's space: from -100 to 100, relative 0.5, absolute 10 and a local
    // position of 5 give -100 + 100 + 10 - 5 = 5. An edge without a target keeps its place.
    auto side = [&](const AnchorPoint& ap, int a, int b, bool horizontal, float keep) {
        if (!ap.target) return keep;
        Corners s = TargetSides(ap, parentT);
        float from = horizontal ? s[a].x : s[a].y, to = horizontal ? s[b].x : s[b].y;
        Vector3 lp = t ? t->localPosition() : Vector3{};
        return from + (to - from) * ap.relative + static_cast<float>(ap.absolute) - (horizontal ? lp.x : lp.y);
    };
    lt = side(*leftAnchor, 0, 2, true, lt);
    rt = side(*rightAnchor, 0, 2, true, rt);
    bt = side(*bottomAnchor, 3, 1, false, bt);
    tt = side(*topAnchor, 3, 1, false, tt);
    // Edges that have crossed give a negative size, which the setter turns into 0.
    set_baseClipRegion({(lt + rt) * 0.5f, (bt + tt) * 0.5f, rt - lt, tt - bt});
}

// ---------------------------------------------------------------- life cycle

void UIPanel::OnStart() { mLayer = gameObject() ? gameObject()->layer() : -1; }

// Drops what was cached before: draw calls are rebuilt, alpha and bounds computed again, and the
// transform is taken even if it has not changed.
void UIPanel::OnEnable() {
    mRebuild = true;
    mAlphaFrameID = -1;
    mMatrixFrame = -1;
    OnStart();
    UIRect::OnEnable();
    updateDrawCallInit = false;
}

void UIPanel::OnInit() {
    // Keeps a panel from being listed twice, which would give its draw calls two rounds of queues.
    if (list().Contains(this)) return;
    UIRect::OnInit();
    mParentPanel = nullptr;
    if (engine::Transform* t = transform(); t && t->parent()) mParentPanel = Find(t->parent());
    mMatrixFrame = -1;
    mAlphaFrameID = -1;
    list().Add(this);
    list().Sort([](UIPanel* const& a, UIPanel* const& b) { return CompareFunc(a, b); });
    listChanged = true;
}

void UIPanel::OnDisable() {
    DestroyStaticBatches();
    for (int i = 0; i < drawCalls.size; ++i) UIDrawCall::Destroy(drawCalls.buffer[i]);
    drawCalls.Clear();
    list().Remove(this);
    listChanged = true;
    // The last panel is gone, so the draw call pool is released; the reset frame number lets a
    // panel enabled later in this frame run a pass.
    if (list().size == 0) {
        UIDrawCall::ReleaseAll();
        mUpdateFrame = -1;
    }
    UIRect::OnDisable();
}

void UIPanel::OnDestroy() {
    DestroyStaticBatches();
    for (int i = 0; i < drawCalls.size; ++i) UIDrawCall::Destroy(drawCalls.buffer[i]);
    drawCalls.Destroy();
    // Widgets can outlive the panel, so their back pointers are cleared. One that has moved to
    // another panel keeps its new link.
    for (UIWidget* w : widgets)
        if (w && w->panel == this) w->panel = nullptr;
    widgets.clear();
    onGeometryUpdated = nullptr;
    onClipMove = nullptr;
    UIRect::OnDestroy();
}

}  // namespace wc
