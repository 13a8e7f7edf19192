#pragma once
// The base of everything placed in the UI: it caches its object and
// transform, finds its parent rect and root, keeps its child rects,
// computes its final alpha through the parent chain and anchors its four
// sides to other objects. Panels drive rects once per frame; the engine's
// per-frame callbacks are not used for them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "ui/toolkit/BetterList.h"

namespace wc {

class UIRoot;

// Changes of the widget state that panels read each frame (dirty flags,
// anchor modes and targets), counted for all rects together: a panel whose
// last update left every widget quiet passes over all of them while the
// count stands still.
inline std::uint64_t uiStateChanges = 0;

// A field that counts its changes in uiStateChanges; reads and writes like
// the plain value.
template <class T>
class Watched {
public:
    Watched(T v = T{}) : v_(v) {}  // NOLINT: implicit by design
    Watched(const Watched& o) : v_(o.v_) {}
    Watched& operator=(const Watched& o) { return *this = o.v_; }
    Watched& operator=(T v) {
        if (!(v == v_)) {
            v_ = v;
            ++uiStateChanges;
        }
        return *this;
    }
    operator T() const { return v_; }  // NOLINT
    T get() const { return v_; }

private:
    T v_;
};

using Corners = std::array<engine::Vector3, 4>;

class UIRect : public engine::Behaviour {
public:
    enum class AnchorType { None = 0, Unified = 1, Advanced = 2 };
    enum class AnchorUpdate { OnEnable = 0, OnUpdate = 1, OnStart = 2 };

    // An anchor's target transform. Every assignment is counted, so that
    // rects can tell cheaply whether any anchor was (re)aimed since they
    // last looked (the panels' quiet-frame check).
    class AnchorTarget : public engine::Ref<engine::Transform> {
    public:
        AnchorTarget() = default;
        AnchorTarget(const AnchorTarget& o) : Ref(o) { Count(); }
        AnchorTarget(engine::Ref<engine::Transform> t) : Ref(std::move(t)) { Count(); }  // NOLINT: implicit by design
        AnchorTarget(engine::Transform* t) : Ref(t) { Count(); }                         // NOLINT
        AnchorTarget& operator=(const AnchorTarget& o) {
            Ref::operator=(o);
            Count();
            return *this;
        }
        AnchorTarget& operator=(engine::Ref<engine::Transform> t) {
            Ref::operator=(std::move(t));
            Count();
            return *this;
        }
        AnchorTarget& operator=(engine::Transform* t) { return *this = engine::Ref<engine::Transform>(t); }
        AnchorTarget& operator=(std::nullptr_t) { return *this = engine::Ref<engine::Transform>(); }
        // Assignments of any anchor target so far.
        static inline std::uint64_t edits = 0;

    private:
        static void Count() {
            ++edits;
            ++uiStateChanges;
        }
    };

    // One side's anchor: the interpolation (relative: 0 the target's
    // left/bottom side, 1 its right/top) plus a pixel offset.
    class AnchorPoint {
    public:
        AnchorPoint() = default;
        explicit AnchorPoint(float rel) : relative(rel) {}
        AnchorTarget target;
        float relative = 0;
        int absolute = 0;
        // The target's rect (a UIRect), resolved when anchors are reset.
        engine::Ref<engine::Component> rect;
        UIRect* targetRect() const;
        engine::Ref<engine::CameraComponent> targetCam;

        void Set(engine::Transform* t, float rel, float abs);
        void Set(float rel, float abs);
    };

    static inline bool autoClearAnchor = false;

    AnchorType anchorType = AnchorType::None;
    std::shared_ptr<AnchorPoint> leftAnchor = std::make_shared<AnchorPoint>(0.0f);
    std::shared_ptr<AnchorPoint> rightAnchor = std::make_shared<AnchorPoint>(1.0f);
    std::shared_ptr<AnchorPoint> bottomAnchor = std::make_shared<AnchorPoint>(0.0f);
    std::shared_ptr<AnchorPoint> topAnchor = std::make_shared<AnchorPoint>(1.0f);
    Watched<AnchorUpdate> updateAnchors = AnchorUpdate::OnUpdate;

    BetterList<UIRect*> mChildren;
    Watched<bool> mChanged = true;
    bool mStarted = false;
    bool mParentFound = false;
    bool hasBeenDestroyed = false;
    Watched<bool> mUpdateAnchors = true;
    int mUpdateFrame = -1;
    Watched<bool> mAnchorsCached = false;
    bool mRootSet = false;
    bool WidgetActived = false;
    float _finalAlpha = 1;
    std::string transformPath;
    std::function<void()> OnDestroyCallback;

    UIRect();
    ~UIRect() override;

    engine::GameObject* cachedGameObject() const { return gameObject(); }
    // The object's transform, taken when the component wakes (the hot
    // per-frame paths read it without a look-up).
    engine::Transform* cachedTransform() const { return mTrans ? mTrans : transform(); }
    // The nearest rect above the object (looked up once, until disabled).
    UIRect* parent();
    // The root above the topmost rect of the chain (cached).
    UIRoot* root();
    // The camera that draws this object's layer (resolved with the anchors).
    engine::CameraComponent* anchorCamera() const { return mCam.get(); }

    virtual float finalAlpha() const { return _finalAlpha; }
    virtual void set_finalAlpha(float a) { _finalAlpha = a; }
    bool isAnchoredHorizontally() const { return leftAnchor->target || rightAnchor->target; }
    bool isAnchoredVertically() const { return bottomAnchor->target || topAnchor->target; }
    bool isAnchored() const { return isAnchoredHorizontally() || isAnchoredVertically(); }
    virtual bool canBeAnchored() const { return true; }
    virtual float alpha() const = 0;
    virtual void set_alpha(float a) = 0;
    virtual float CalculateFinalAlpha(int frameID) = 0;
    virtual Corners localCorners() const = 0;
    virtual Corners worldCorners() const = 0;
    virtual void ReChangeAlpha(int /*frameID*/) {}
    virtual void Invalidate(bool includeChildren);
    // Left, top, right, bottom side midpoints, in relativeTo's space (world
    // without it).
    virtual Corners GetSides(engine::Transform* relativeTo) const;
    virtual void SetRect(float x, float y, float width, float height) = 0;
    virtual void ParentHasChanged();
    virtual void OnUpdate() {}

    // Solves the anchors now, for the current frame.
    void UpdateAnchors();
    void ResetAnchors();
    void ResetAndUpdateAnchors();
    void ClearAnchor();
    // Resolve when needed, then solve at most once per frame.
    void UpdateRectAnchors(int frame);
    // True when UpdateRectAnchors would do nothing in any frame from now on
    // until a flag or an anchor changes: resolved, and either solved on
    // enable only with no solve pending, or not anchored at all (known from
    // a cache that any anchor edit or side replacement invalidates).
    bool AnchorsQuiet();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    // A new child object under parent with identity local transform and the
    // parent's layer.
    static engine::GameObject* AddChild(engine::GameObject* parent);
    // Names from the object up its parents joined with "->" (six levels
    // unless allPrint); also kept in transformPath.
    std::string PrintTransformPath(bool allPrint);

    // Anchor targets inside a copied hierarchy point at their copies.
    void RemapReferences(const engine::CopyMap& map) override;

protected:
    // The stored fields of a rect (anchors), for copies.
    void CopyRectFields(const UIRect& o);
    virtual void OnInit();
    virtual void OnAnchor() = 0;
    virtual void OnStart() = 0;
    void UpdateAnchorsInternal(int frame);
    // Local corners carried into world space by this rect's transform.
    Corners ToWorld(Corners local) const;
    // Left, top, right and bottom midpoints of world corners, in
    // relativeTo's space (world without it).
    static Corners SidesOf(const Corners& world, engine::Transform* relativeTo);
    // The sides of an anchor's target in relativeTo's space.
    Corners TargetSides(const AnchorPoint& ap, engine::Transform* relativeTo) const;

    // A UIRect and a UIRoot (the handles need complete types).
    engine::Ref<engine::Component> mParent;
    engine::Ref<engine::Component> mRoot;
    engine::Ref<engine::CameraComponent> mCam;
    engine::Transform* mTrans = nullptr;

private:
    struct AnchorSeen {
        std::uint64_t edits = ~std::uint64_t{0};
        const AnchorPoint* sides[4] = {};
        bool anchored = true;
    } mAnchorSeen;
};

}  // namespace wc
