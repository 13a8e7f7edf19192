#pragma once
// The base of every drawable element: size, pivot, depth and colour; it
// fills quads into its UIGeometry, belongs to one panel and is bound to one
// draw call of that panel. Its panel drives it once per frame; derived
// widgets override OnFill, OnUpdate, UpdateRes, OnRelease and the material
// accessors.
#include <array>
#include <functional>
#include <memory>

#include "engine/core/MathColor.h"
#include "engine/render/Material.h"
#include "engine/render/Math.h"
#include "ui/toolkit/UIGeometry.h"
#include "ui/toolkit/UIRect.h"

namespace wc {

class LuaFunction;
class UIDrawCall;
class UIPanel;

class UIWidget : public UIRect {
public:
    enum class Pivot { TopLeft = 0, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
    enum class AspectRatioSource { Free = 0, BasedOnWidth = 1, BasedOnHeight = 2 };
    enum class WidgetType { Widget = 0, Sprite, Label, Texture, Polygon, Particle, Glyfkit };

    using OnDimensionsChanged = std::function<void()>;
    using OnPostFillCallback = std::function<void(UIWidget* widget, int bufferOffset, BetterListVector3& verts,
                                                  BetterListVector2& uvs, BetterListColor32& cols)>;
    using HitCheck = std::function<bool(engine::Vector3 worldPos)>;
    using OnVisibleChange = std::function<void(bool)>;
    using OnDrawCallChanged = std::function<void(UIDrawCall*)>;
    using OnRenderCallback = std::function<void(engine::Material*)>;

    engine::Color mColor = engine::Color::white();
    Pivot mPivot = Pivot::Center;
    int mWidth = 100;
    int mHeight = 100;
    int mDepth = 0;
    Watched<bool> mAlphaChanged = false;
    OnVisibleChange onVisibleChange;
    bool ignorCaculateVisible = false;
    bool visibleByPanel = false;
    int index = -1;
    bool canDynamicBatch = true;
    OnDimensionsChanged onChange;
    bool useSpecialMatrix = false;
    OnPostFillCallback onPostFill;
    OnRenderCallback mOnRender;
    int LogicTag = 0;
    bool threeDMode = false;
    bool autoResizeBoxCollider = false;
    bool hideIfOffScreen = false;
    AspectRatioSource keepAspectRatio = AspectRatioSource::Free;
    float aspectRatio = 1;
    HitCheck hitCheck;
    UIPanel* panel = nullptr;
    // Listed in UIPanel::creatingPanelList: asking costs no walk of a list
    // that holds every widget made since the last panel pass.
    bool waitingForPanel = false;
    UIGeometry geometry;
    bool fillGeometry = true;
    OnDrawCallChanged onDrawCallChanged;
    engine::Vector4 mDrawRegion{0, 0, 1, 1};
    engine::Matrix4x4 mLocalToPanel;
    bool mIsVisibleByAlpha = true;
    bool mIsVisibleByPanel = true;
    bool mIsInFront = true;
    float mLastAlpha = 0;
    Watched<bool> mMoved = false;
    std::shared_ptr<LuaFunction> OnDrawCallback;
    int mAlphaFrameID = -1;
    int mMatrixFrame = -1;
    int mTransformFrame = -1;
    float deleteTime = -1;
    Watched<bool> enableFollow = false;
    // Follow target state: the followed transform, the game camera's
    // transform and the last position the widget was given.
    engine::Ref<engine::Transform> mFollowTarget;
    engine::Ref<engine::Transform> mGameCameraTrans;
    engine::Vector3 mFollowLastPos;
    bool mFollowPlaced = false;

    static inline bool mPlayMode = true;
    // The cameras follow targets use: the game camera projects the target,
    // the UI camera turns the screen point back into the UI's world.
    static inline engine::Ref<engine::CameraComponent> mGameCamera, mUICamera;
    static inline engine::Vector3 vecMax{-10000, -10000, -10000};
    static inline float sizeofThreeDElement = 0.5f;

    ~UIWidget() override;

    std::shared_ptr<engine::Component> Clone() const override;

    // A child object of parent holding a new UIWidget.
    static UIWidget* Create(engine::GameObject* parent);

    virtual WidgetType widgetType() const { return WidgetType::Widget; }
    int width() const { return mWidth; }
    virtual void set_width(int value);
    int height() const { return mHeight; }
    virtual void set_height(int value);
    int depth() const { return mDepth; }
    virtual void set_depth(int value);
    engine::Color color() const { return mColor; }
    void set_color(engine::Color c);
    float alpha() const override { return mColor.a; }
    void set_alpha(float a) override;
    Pivot pivot() const { return mPivot; }
    void set_pivot(Pivot p);
    engine::Vector2 pivotOffset() const;
    engine::Vector4 drawRegion() const { return mDrawRegion; }
    void set_drawRegion(engine::Vector4 r);
    engine::Vector2 localSize() const;
    // (x0, y0, x1, y1) of the drawn part in widget space.
    virtual engine::Vector4 drawingDimensions() const;
    virtual std::shared_ptr<engine::Material> material() const { return nullptr; }
    virtual void set_material(std::shared_ptr<engine::Material>) {}
    virtual std::shared_ptr<engine::Texture> mainTexture() const;
    virtual void set_mainTexture(std::shared_ptr<engine::Texture>) {}
    virtual std::shared_ptr<engine::Shader> shader() const;
    virtual void set_shader(std::shared_ptr<engine::Shader>) {}
    virtual int minWidth() const { return 2; }
    virtual int minHeight() const { return 2; }
    virtual engine::Vector4 border() const { return {}; }
    virtual void set_border(engine::Vector4) {}
    virtual void OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols);
    virtual void OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols,
                        BetterListVector2* uv2s, BetterListVector4* uv3s, BetterListVector3* normals);
    virtual bool requireUV2() const { return false; }
    virtual bool requireUV3() const { return false; }
    virtual bool requireNormal() const { return false; }
    virtual void UpdateRes() {}
    virtual void OnRelease() {}
    // Whether the class has per-frame hooks (OnUpdate, UpdateRes) that must
    // run every frame. Every class derived from UIWidget is taken to have
    // them unless it answers false itself; the plain widget has none. Read
    // once when the widget joins its panel (mFrameHooks).
    virtual bool hasFrameHooks() const;
    bool mFrameHooks = true;
    // The widget's own per-frame step (UpdateSelf) would do nothing now.
    bool SelfStepQuiet() { return !mFrameHooks && !enableFollow && !mAlphaChanged && AnchorsQuiet(); }
    // The panel's geometry step would do nothing, the transform aside.
    bool GeometryQuiet() const { return !mChanged && !mMoved && !mAlphaChanged; }
    virtual void MarkAsChanged();
    virtual void MakePixelPerfect();
    virtual void UpgradeFrom265();

    // Keeps the widget over a scene transform: in 2D mode at the target's
    // screen point (far off screen while the target is behind the game
    // camera); in 3D mode at the target itself, facing along the game camera
    // and scaled to keep a constant screen size. A missing target is
    // ignored. The shared cameras are resolved when missing (the main
    // camera; the camera of the widget's root).
    void SetFollowTarget(engine::Transform* target, bool threeMode);
    void UpdateFollowTarget();

    void SetDimensions(int w, int h);
    void SetDirty();
    void RebindPanel();
    void CreatePanel();
    // Out of UIPanel::creatingPanelList, when listed.
    void LeavePanelWaitingList();
    bool FindPanel();
    void RemoveFromPanel();

    UIDrawCall* drawCall() const { return mDrawCall; }
    void set_drawCall(UIDrawCall* dc);
    // The material instance of the widget's draw call, or null.
    std::shared_ptr<engine::Material> dynamicMaterial() const;
    bool hasVertices() const { return geometry.hasVertices(); }

    // Own alpha times the parent chain's; 0 when hidden by alpha or behind.
    float CalculateFinalAlpha(int frameID) override;
    float CalculateCumulativeAlpha(int frameID);
    bool UpdateVisibility(bool visibleByAlpha, bool visibleByPanel);
    bool isVisible() const;
    void Invalidate(bool includeChildren) override;
    void ReChangeAlpha(int frameID) override;
    Corners localCorners() const override;
    Corners worldCorners() const override;
    Corners GetSides(engine::Transform* relativeTo) const override;
    void SetRect(float x, float y, float width, float height) override;
    void ParentHasChanged() override;

    // The panel's per-frame steps.
    void UpdateSelf(int frame);
    bool UpdateTransform(int frame);
    bool UpdateGeometry(int frame);
    void WriteToBuffers(BetterListVector3& v, BetterListVector2& u, BetterListColor32& c, BetterListVector2* u2,
                        BetterListVector4* u3, BetterListVector3* n) const {
        geometry.WriteToBuffers(v, u, c, u2, u3, n);
    }

    // The draw order of widgets: depth, then material (none first, then by
    // instance id).
    static int PanelCompareFunc(UIWidget* left, UIWidget* right);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    friend class UIDrawCall;
    friend class UIPanel;
    void OnInit() override;
    void OnAnchor() override;
    void OnStart() override {}
    void UpdateFinalAlpha(int frameID);
    void ResizeAxis(bool horizontal, int value);
    // The stored fields (size, pivot, depth, colour, flags), for copies.
    void CopyWidgetFields(const UIWidget& o);

    UIDrawCall* mDrawCall = nullptr;
};

}  // namespace wc
