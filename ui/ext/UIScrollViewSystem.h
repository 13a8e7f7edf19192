#pragma once
// The scripts' list view for long lists: one row or column of logical
// cells, of which only those near the visible window own a scene object.
// The objects are clones of one template, kept in a free pool and handed
// from cell to cell while the list scrolls; the script's fill function is
// called whenever a cell receives an object or is marked for refill.
//
// The cells live far off-screen: a camera of the view's own renders the
// window over them into a render texture that a texture widget shows where
// the list belongs, and a second, never-rendering camera maps touches on
// that place back to the cells. The camera renders only while something
// changes (and one frame more), so a resting list costs no drawing.
//
// Every view is stepped by one static pass, UpdateAllScrollView, which the
// window manager calls once per frame.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Texture.h"
#include "script/LuaValue.h"
#include "ui/toolkit/Tween.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UITexture.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class UIScrollViewSystem : public engine::Cloneable<UIScrollViewSystem, engine::Behaviour> {
public:
    enum class Movement { Horizontal = 0, Vertical = 1 };
    enum class CheckType { ByVisible = 0, ByPage = 1 };
    enum class MovemenType { Elastic = 0, Clamped = 1 };

    // One pooled cell object.
    struct ChildNode {
        engine::Ref<UIWidget> widget;
        engine::Ref<engine::Transform> trans;
        engine::Ref<engine::GameObject> obj;
        // The components of the view's component spec, in spec order (a
        // pair whose child is missing adds nothing); empty for no spec.
        std::vector<engine::Ref<engine::Component>> table;
        UIScrollViewSystem* parent = nullptr;
        int cellIndex = -1;  // the cell shown, -1 while parked
    };

    // One logical cell.
    struct Cell {
        float height = 0;
        float width = 0;
        ChildNode* node = nullptr;
        int index = 0;
        engine::Vector2 position{};
        int page = 0;
        bool forceUpdate = true;
        std::uint8_t queued = 0;  // which work lists hold the cell (one bit each)
    };

    struct kvPaire {
        std::string key;    // descendant object name
        std::string value;  // script-visible component type name
    };

    static constexpr int kDepthSlots = 30;

    // Configuration.
    Movement mMovement = Movement::Vertical;
    MovemenType movementType = MovemenType::Elastic;
    CheckType checkType = CheckType::ByPage;
    int pageInRange = 2;
    int pageOutRange = 4;
    int updateCellCountPerFrame = 1;
    int releaseCellCountPerFrame = 10;
    bool forceShowVisibleCell = false;
    bool autoDock = true;
    float ReduceAcce = 0.3f;
    TweenType scrollTweenType = TweenType::Expo_EaseOut;
    int justFrameCount = 30;
    engine::Vector2 cellDefaultSize{};

    // Cells and their work.
    std::vector<Cell> mCellList;
    int mCellCountToSet = 0;
    std::vector<ChildNode*> mFreeCellItemList;
    std::vector<int> readyToHide, readyToShow, forceShow, forceUpdate;
    std::vector<kvPaire> Dic;
    engine::Ref<engine::GameObject> mTemplateObj;
    engine::Ref<UIWidget> templateWidget;
    engine::Ref<UIWidget> mClipWidget;
    engine::Ref<engine::Transform> mClipTrans;
    engine::Vector3 mOriClipStartPos{};
    engine::Vector2 minBounds{}, maxBounds{};
    float maxPage = 0;
    float NowPage = 0;
    engine::Vector3 maxMovePos{};

    // Motion and touch.
    double moveStart = 0;
    engine::Vector3 moveStartPos{};
    float moveDistance = 0;
    float tweenDuration = 0;
    TweenType tweenType = TweenType::Expo_EaseOut;
    bool mShouldMove = false;
    bool mDragging = false;
    float mMoveSpeed = 0;
    engine::Vector3 mLastClipPos{};
    engine::Vector3 mLastTouchPos{};
    bool dirty = true;
    bool needRecalCell = false;
    bool needDock = false;
    bool firstWrap = true;
    bool jumpFirstFrame = false;
    bool mBInit = false;
    std::int64_t initFrameCount = 0;

    // Script callbacks.
    LuaFunctionPtr onUPdateItem, mOnCellInvisible, mClipMoveCallBack, mMoveStopCallBack, mOnRelease, mOnScroll;

    // The render cache.
    engine::Ref<UITexture> targetTexture;
    std::shared_ptr<engine::RenderTexture> mRenderTexture;
    int rtWidth = 0, rtHeight = 0;
    engine::FilterMode rtFilter = engine::FilterMode::Bilinear;
    engine::Ref<engine::CameraComponent> mCamera;
    engine::Ref<engine::Transform> mCameraTrans;
    engine::Ref<UICamera> uiCamera;
    engine::Ref<engine::CameraComponent> touchRaycastCam;
    engine::Ref<engine::Transform> touchRaycastCamTrans;
    float cameraOrthographicSize = 1;
    int scrollIndex = -1;
    float zDepth = 0;
    std::array<engine::Vector3, 4> mScreenPanelCorners{}, mClipWidgetCorners{};
    engine::Vector3 oriPanelWorldPos{}, lastWorldPos{};
    engine::Ref<UIPanel> refPanel;
    bool mOpenBorderTransparent = false;
    float mBorderTop = 0, mBorderDown = 0, mBorderLeft = 0, mBorderRigth = 0;
    bool rtCacheEnabled = true;
    bool bDelayOneFrame2TurnOff = false;
    bool bForceWakeUpCamera = false;

    static inline bool ScreenSizeDirty = false;

    UIScrollViewSystem() = default;
    UIScrollViewSystem(const UIScrollViewSystem& o);
    ~UIScrollViewSystem() override;

    // Builds a view under `parent`; null without a parent.
    static UIScrollViewSystem* Create(engine::GameObject* parent, engine::Vector2 viewSize, engine::Vector2 cellSize,
                                      int cellCount, int movement, engine::GameObject* templateObj,
                                      LuaFunctionPtr fill, const std::string& spec, float cameraSize);
    // The per-frame update of every registered, enabled view.
    static void UpdateAllScrollView();
    static std::vector<UIScrollViewSystem*>& scrollViewList();
    // The free depth slots (tests read them).
    static std::vector<int>& freeIndex();
    // Forgets the class state (tests).
    static void ResetStatics();
    // Installs the drag forwarder's relay onto this component kind.
    static void RegisterRelay();

    // Cells.
    void ResetCellNum(int count);
    int CellCount() const { return static_cast<int>(mCellList.size()); }
    void set_CellCount(int count) { mCellCountToSet = count; }
    void UpdateAll();
    void Refresh() { UpdateAll(); }
    void UpdateCellIndex(int index);
    void SetCellWidth(int index, int width);
    void SetCellHeight(int index, int height);
    void PreloadFreeNodes(int count);
    engine::GameObject* templateObj() const { return mTemplateObj.get(); }
    void set_templateObj(engine::GameObject* go);
    Movement movement() const { return mMovement; }
    void set_movement(Movement m) { mMovement = m; }
    int depth() const;
    void set_depth(int d);

    // Moves.
    void MoveTo(int index, bool force = false);
    void MoveToMin(bool force = false);
    void MoveToMax(bool force = false);
    void ScrollNext();
    void ScrollPrevious();
    void ScrollDistance(float distance);
    void AutoDockWithCell();
    void ForceToStop(bool stillCallBack);
    int GetFirstCellIndex() const;
    bool JustOpend() const;
    // The window's rectangle in world space: first and third world corners.
    std::array<engine::Vector3, 2> ClipRange() const;

    // Callbacks; a replaced one is released.
    void SetClipMoveCallBack(LuaFunctionPtr f);
    void SetMoveStopCallBack(LuaFunctionPtr f);
    void SetOnReleaseCallBack(LuaFunctionPtr f);
    void SetCellInvisibleCallBack(LuaFunctionPtr f);
    void SetOnScrollCallBack(LuaFunctionPtr f);

    // Touch, forwarded by the cells' UIDragScrollView.
    void Press(bool pressed);
    void OnDragStart();
    void Drag();
    void OnDragEnd();

    // The render cache.
    engine::CameraComponent* GetCamera() const { return mCamera.get(); }
    void OpenBorderTransparent(float top, float down, float left, float right);
    int rtCacheBackoffSectionNum() const { return mBackoffSectionNum; }
    void set_rtCacheBackoffSectionNum(int v) { mBackoffSectionNum = v < 2 ? 1 : v; }
    float rtCacheBackoffTime() const { return mBackoffTime; }
    void set_rtCacheBackoffTime(float v) { mBackoffTime = v > 0 ? v : 0.033f; }
    float rtCacheFirstDelay() const { return mFirstDelay; }
    void set_rtCacheFirstDelay(float v) { mFirstDelay = v < 0 ? 0 : v; }
    void set_bForceWakeUpCamera(bool on) { bForceWakeUpCamera = on; }
    void OnChildrenChanged() { bForceWakeUpCamera = true; }
    void Try2EnableCamera(bool on);
    void UpdatePos();

    // One step of the view (the static pass calls it).
    void UpdateSelf();
    void Init();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override;

private:
    static constexpr std::uint8_t kHide = 1, kShow = 2, kForceShow = 4, kForceUpdate = 8;

    bool Vertical() const { return mMovement == Movement::Vertical; }
    int HalfW() const;
    int HalfH() const;
    int WinW() const;
    int WinH() const;
    engine::Vector3 ClipPos() const;
    void SetClipPos(engine::Vector3 p);
    float Axis(engine::Vector3 p) const { return Vertical() ? p.y : p.x; }
    float ScrollOffset(engine::Vector3 clipPos) const;
    float ScrollRange() const;
    float ContentLength() const;
    bool ContentLongerThanWindow() const;
    // Window positions on the axis at the start and at the far end.
    float StartPos() const;
    float FarPos() const;
    float LeadingEdge(const Cell& c) const;
    float TrailingEdge(const Cell& c) const;
    float WindowLeading() const;
    float WindowTrailing() const;
    bool FirstCellInside() const;
    bool LastCellInside() const;
    void ApplyPending();
    void StartMove(float duration);
    void ReCalCellList();
    void WrapContent();
    void Queue(std::vector<int>& list, std::uint8_t bit, Cell& c);
    void ShowCell(Cell& c);
    void FillCell(Cell& c);
    void PlaceCell(Cell& c);
    void GiveBack(Cell& c);
    ChildNode* NewNode();
    void Park(ChildNode* node);
    void CallCell(const LuaFunctionPtr& f, const ChildNode& node, int index);
    static void CallPlain(const LuaFunctionPtr& f);
    void Release();
    void DockWithCell();
    void AutoDock();
    bool TouchPos(engine::Vector3& out) const;
    void ClampedDrag(float d);

    // Render objects.
    void TakeDepthSlot();
    void ReturnDepthSlot();
    void SetUpRender();
    void ComputeRaycastRect(engine::Vector2 shift);
    void CreateRenderTexture();
    // A texture still on screen this frame goes back a frame later (on the
    // UI root's task host, when there is a root).
    void DestroyRenderTexture(bool nextFrame = false);
    void RebuildForScreen();
    bool HasSelfChangingContent() const;

    std::vector<std::unique_ptr<ChildNode>> mNodes;  // every node made, for the view's life
    LuaValues mArgs;                                 // reused for every cell call
    int mBackoffSectionNum = 60;
    float mBackoffTime = 0.033f;
    float mFirstDelay = 0;
    bool mListed = false;
    engine::Transform* mTrans = nullptr;
    // The frame of the last move step or visibility pass: the render rule
    // counts it as a change whichever update of the frame runs first.
    std::int64_t mChangeFrame = -1;
};

}  // namespace wc
