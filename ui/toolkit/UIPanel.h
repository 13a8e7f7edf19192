#pragma once
// A panel owns the widgets below it (up to the next panel) and turns them
// into as few draw calls as possible: widgets sorted by depth and material,
// consecutive widgets sharing material, texture and shader in one draw
// call, only changed draw calls refilled, render queues and clip regions
// handed out. One static pass per frame updates every panel.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/MathQuaternion.h"
#include "engine/render/CameraComponent.h"
#include "ui/toolkit/UIDrawCall.h"
#include "ui/toolkit/UIRect.h"

namespace wc {

class UIWidget;

class UIPanel : public UIRect {
public:
    enum class RenderQueue { Automatic = 0, StartAt = 1, Explicit = 2 };
    enum class CalculateAlphaType { Normal = 0, AllIsVisible = 1, SpecialVisible = 2 };
    using OnGeometryUpdated = std::function<void()>;
    using OnClippingMoved = std::function<void(UIPanel*)>;

    OnGeometryUpdated onGeometryUpdated;
    CalculateAlphaType calculateAlphaType = CalculateAlphaType::Normal;
    bool showInPanelTool = true;
    bool generateNormals = false;
    bool widgetsAreStatic = false;
    bool cullWhileDragging = true;
    bool IsScrollView = false;
    bool alwaysOnScreen = false;
    bool anchorOffset = false;
    bool softBorderPadding = true;
    RenderQueue renderQueue = RenderQueue::Automatic;
    bool is3DHudFollow = false;
    int startingRenderQueue = 3000;
    std::vector<UIWidget*> widgets;
    BetterList<UIDrawCall*> drawCalls;
    engine::Vector4 drawCallClipRange{0, 0, 1, 1};
    bool rebuildBoundingBox = true;
    OnClippingMoved onClipMove;
    std::shared_ptr<engine::Texture> mClipTexture;
    float mAlpha = 1;
    UIDrawCall::Clipping mClipping = UIDrawCall::Clipping::None;
    engine::Vector4 mClipRange{0, 0, 300, 200};
    engine::Vector2 mClipSoftness{4, 4};
    int mDepth = 0;
    int mSortingOrder = 0;
    bool CanStaticBatch = true;
    bool mRebuild = true;
    bool mResized = false;
    engine::Vector2 mClipOffset{};
    float dirtyTime = 0;
    int mMatrixFrame = -1;
    int mAlphaFrameID = -1;
    int mLayer = -1;
    engine::Vector2 mMin{}, mMax{};
    bool mHalfPixelOffset = false;
    bool mSortWidgets = false;
    bool mUpdateScroll = false;
    bool IsRemoveWidgetHitRebuild = true;
    UIPanel* mParentPanel = nullptr;
    bool updateDrawCallInit = false;
    bool widgetListChanged = false;
    bool showStatic = false;
    int currentFrameUpdateSelfCount = 0;
    std::function<void(engine::Material*)> mOnRender;
    engine::Quaternion __rot{};
    engine::Vector3 __pos{};
    engine::Vector3 __scale{1, 1, 1};
    bool mForced = false;
    bool mIsWidgetRemoved = false;
    int lastDrawCallNum = 0;
    bool bFoundDCDirtyInPanelUpdate = false;
    bool _drawBB = false;
    bool bMustTrimBuffer = false;
    // The transform change epoch of the panel's last update and the static
    // flag it ran with: an update whose subtree carries no newer change
    // stamp leaves the widgets' transforms unread.
    std::uint64_t mLastChangeEpoch = 0;
    bool mLastWidgetsStatic = false;
    // The widget list's edits, and what the last update saw: the list, the
    // widget state count (uiStateChanges) and whether it left every widget
    // quiet. While all three stand, an update passes over the widgets.
    std::uint64_t mListVersion = 0;
    std::uint64_t mSeenListVersion = ~std::uint64_t{0};
    std::uint64_t mSeenStateChanges = ~std::uint64_t{0};
    bool mQuietWalk = false;

    static inline bool listChanged = false;
    static inline bool EnableStaticBatch = false;
    static inline std::function<void()> profilerUpdate;
    static inline std::function<void()> processResRequest;
    // Dragging state of the scroll views of a panel (their issue fills it).
    static inline std::function<bool(UIPanel*)> isDraggingScrollView;
    static inline int mPerDrawcallRQStep = 5;
    static inline int mUpdateFrame = -1;
    static inline int currentFrame = -1;
    static inline bool selfLateUpdate = true;
    static inline int currentPanelListCount = 0;
    static inline int currentUpdatePanelIndex = 0;
    // The transform change epoch the running pass reads under.
    static inline std::uint64_t passChangeEpoch = 0;
    static BetterList<UIPanel*>& list();
    static BetterList<UIWidget*>& creatingPanelList();
    static int SrcAlphaBendModeID();
    static int DstAlphaBendModeID();

    // Static batching of a quiet panel (UIPanelStaticBatch.cpp): long runs
    // of unchanged draw calls captured once into a screen-sized picture that
    // one mesh shows over the screen cells they cover.
    struct MeshRect {
        engine::Vector3 max;
        engine::Vector3 min;
        int trangles[6] = {};
        int index = 0;
        // Strict overlap in x and y with the rectangle oMin..oMax.
        bool IntersectOther(engine::Vector3 oMax, engine::Vector3 oMin) const;
    };
    struct DrawStat {
        engine::Ref<engine::GameObject> drawObj;
        std::shared_ptr<engine::RenderTexture> drawTex;
        std::shared_ptr<engine::Material> drawMat;
        std::shared_ptr<engine::Mesh> drawMesh;
        engine::Ref<UIDrawCall> drawCall;
        void DestroyThis();
    };
    static constexpr int splitSize = 10;
    static constexpr int batchSize = 3;
    static constexpr float batchTime = 5;
    static inline engine::Ref<engine::Transform> staticParent;
    static inline engine::Ref<engine::CameraComponent> drawCamera;
    static inline std::vector<MeshRect> MeshRects;
    static inline bool commonMeshInited = false;
    static inline std::vector<engine::Vector3> commonVerts;
    static inline std::vector<engine::Vector2> commonUVs;
    std::vector<DrawStat> staticDrawStat;

    static void InitCommon();
    void ShowStaticDraw();
    void BatchDrawCall(int nowIndex, int start, int end);
    static void CheckDrawcallIntersects(engine::Vector3 max, engine::Vector3 min, std::vector<int>& index);
    // Shows batches once the panel has been quiet, drops them otherwise.
    void UpdateStaticBatch();
    // Batches draw where their first draw call would.
    void UpdateStaticQueues();
    void DestroyStaticBatches();

    ~UIPanel() override;
    std::shared_ptr<engine::Component> Clone() const override;

    static void UpdatePanel();
    static void Refresh();
    static UIPanel* Create(engine::GameObject* parent);
    static UIPanel* Find(engine::Transform* trans, bool createIfMissing = false, int layer = -1);
    static int CompareFunc(UIPanel* a, UIPanel* b);

    void AddWidget(UIWidget* w);
    void RemoveWidget(UIWidget* w);
    void Rebuild() { mRebuild = true; }
    void RebuildAllDrawCalls() {}
    void SortWidgets();
    void SetDirty();

    float alpha() const override { return mAlpha; }
    void set_alpha(float a) override;
    int depth() const { return mDepth; }
    void set_depth(int d);
    int sortingOrder() const { return mSortingOrder; }
    void set_sortingOrder(int o);
    UIDrawCall::Clipping clipping() const { return mClipping; }
    void set_clipping(UIDrawCall::Clipping c);
    engine::Vector4 baseClipRegion() const { return mClipRange; }
    void set_baseClipRegion(engine::Vector4 r);
    engine::Vector2 clipOffset() const { return mClipOffset; }
    void set_clipOffset(engine::Vector2 o);
    engine::Vector2 clipSoftness() const { return mClipSoftness; }
    void set_clipSoftness(engine::Vector2 s);
    int clipCount() const;
    bool hasClipping() const {
        return mClipping == UIDrawCall::Clipping::SoftClip || mClipping == UIDrawCall::Clipping::TextureMask;
    }
    bool hasCumulativeClipping() const { return clipCount() != 0; }
    bool clipsChildren() const { return hasCumulativeClipping(); }
    engine::Vector4 finalClipRegion() const;
    engine::Vector2 GetViewSize() const;
    float width() const { return GetViewSize().x; }
    float height() const { return GetViewSize().y; }
    bool IsVisible(engine::Vector3 worldPos) const;
    bool IsVisible(UIWidget* w) const;
    int nextUnusedDepth() const;
    int GetAllChildrenDrawCallCount() const;
    bool usedForUI() const;
    engine::Vector3 drawCallOffset() const;

    float CalculateFinalAlpha(int frameID) override;
    Corners localCorners() const override;
    Corners worldCorners() const override;
    Corners GetSides(engine::Transform* relativeTo) const override;
    void Invalidate(bool includeChildren) override;
    void ReChangeAlpha(int frameID) override;
    void SetRect(float x, float y, float width, float height) override;
    void ParentHasChanged() override;
    virtual void FillAllDrawCalls();

    // The offset that moves the rectangle min..max (this panel's space) into
    // the clip region, the soft border kept clear; and the moves built on it
    // (at once, or through a panel spring). Defined with the springs.
    engine::Vector3 CalculateConstrainOffset(engine::Vector2 min, engine::Vector2 max) const;
    // The area content is kept in (the clip region, less the soft edge
    // with softBorderPadding), as bounds in the panel's space.
    engine::Bounds GetBoundingBox() const;
    bool ConstrainTargetToBounds(engine::Transform* target, const engine::Bounds& targetBounds, bool immediate);
    bool ConstrainTargetToBounds(engine::Transform* target, bool immediate);

    void UpdateSelf();
    void UpdateDrawCalls();
    bool FillDrawCall(UIDrawCall* dc);
    // After a fill: the render hooks and the scroll-view blend of `dc`.
    void FinishFill(UIDrawCall* dc, std::vector<std::function<void(engine::Material*)>> hooks);
    void FindDrawCall(UIWidget* w);
    void ReleaseDrawCall(UIWidget* w);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

protected:
    void OnInit() override;
    void OnAnchor() override;
    void OnStart() override;

private:
    void ConstrainArea(engine::Vector2& minArea, engine::Vector2& maxArea) const;
    void UpdaetWidgetsRes();
    void UpdateTransformMatrix();
    void UpdateLayers();
    void UpdateWidgets();
    bool CanMergeDc(UIWidget* left, UIWidget* right);
    void InsertDrawCall(UIDrawCall* after, UIDrawCall* dc);
    void RemoveDrawCall(UIDrawCall* dc);
    void RenumberWidgets();
    // A widget at `i` that is gone (destroyed, or its object is) leaves the
    // list, which is renumbered; the walk then starts again at 0 (`i`).
    bool DropIfDead(std::size_t& i);
    UIDrawCall* NewDrawCall(UIWidget* w);
    int FindPrev(int idx) const;
    int FindNext(int idx) const;
};

}  // namespace wc
