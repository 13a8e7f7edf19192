#pragma once
// One batched mesh of a panel: a component on its own scene object with a
// mesh, a mesh renderer and a private material instance. The panel fills
// its streams; the draw call uploads them with a shared quad index buffer,
// picks the shader variant that matches the panel's clipping, and pushes
// the clip rectangles of the panel chain into its material before drawing.
// Draw calls are pooled under the object "DC Manager".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "ui/toolkit/BetterList.h"

namespace wc {

class UIPanel;
class UIWidget;

class UIDrawCall : public engine::Behaviour {
public:
    enum class Clipping { None = 0, TextureMask = 1, SoftClip = 3, ConstrainButDontClip = 4 };
    using OnRenderQueueChanged = std::function<void(int rq)>;
    using OnClipChanged = std::function<void()>;
    using OnRenderCallback = std::function<void(engine::Material*)>;

    BetterList<UIWidget*> widgets;
    UIPanel* manager = nullptr;
    UIPanel* panel = nullptr;
    std::shared_ptr<engine::Texture> clipTexture;
    bool alwaysOnScreen = false;
    BetterListVector3 verts;
    BetterListVector3 norms;
    BetterList<engine::Vector4> tans;
    BetterListVector2 uvs;
    BetterListColor32 cols;
    BetterListVector2 uv2s;
    BetterListVector4 uv3s;
    bool requireUV2 = false, requireUV3 = false, requireNormal = false;
    OnRenderQueueChanged onRenderQueueChanged;
    OnClipChanged onClipChanged;
    OnRenderCallback onRender;
    bool hasSetTrans = false;
    bool rebuildBoundingBox = true;
    bool HideKovelExtraQuad = false;
    bool isDirty = false;
    bool BatchHide = false;
    int SrcAlphaBlendMode = 5;
    int DstAlphaBlendMode = 10;

    static inline bool useConstBounds = false;
    // Shader property ids: "_ClipRange0".."_ClipRange2", "_ClipRange4"
    // (there is no 3) and "_ClipArgs0".."_ClipArgs3".
    static const std::array<int, 4>& ClipRange();
    static const std::array<int, 4>& ClipArgs();

    static UIDrawCall* Create(UIPanel* panel, std::shared_ptr<engine::Material> mat,
                              std::shared_ptr<engine::Texture> tex, std::shared_ptr<engine::Shader> shader,
                              bool createWithoutRoot = false);
    static UIDrawCall* Create(const std::string& name, UIPanel* panel, std::shared_ptr<engine::Material> mat,
                              std::shared_ptr<engine::Texture> tex, std::shared_ptr<engine::Shader> shader,
                              bool createWithoutRoot = false);
    static void Destroy(UIDrawCall* dc);
    static void ClearAll();
    static void ReleaseAll();
    static void ReleaseInactive();
    static int Count(UIPanel* panel);
    static BetterList<UIDrawCall*>& activeList();
    static BetterList<UIDrawCall*>& inactiveList();

    int renderQueue() const { return mRenderQueue; }
    void set_renderQueue(int rq);
    int finalRenderQueue() const;
    int sortingOrder() const;
    void set_sortingOrder(int order);
    bool isActive() const { return mActive; }
    void set_isActive(bool on);
    const std::shared_ptr<engine::Material>& baseMaterial() const { return mMaterial; }
    void set_baseMaterial(std::shared_ptr<engine::Material> m);
    const std::shared_ptr<engine::Texture>& mainTexture() const { return mTexture; }
    void set_mainTexture(std::shared_ptr<engine::Texture> t);
    const std::shared_ptr<engine::Shader>& shader() const { return mShader; }
    void set_shader(std::shared_ptr<engine::Shader> s);
    const std::shared_ptr<engine::Material>& dynamicMaterial() const { return mDynamicMat; }
    bool isClipped() const { return mClipCount != 0; }
    int triangles() const { return mMesh ? mTriangles : 0; }
    const std::shared_ptr<engine::Mesh>& mesh() const { return mMesh; }
    engine::MeshRenderer* meshRenderer() const { return mRenderer; }

    void DisableMeshRenderer();
    void EnableMeshRenderer();
    bool RendererEnable() const { return mRendererEnable; }
    bool IsFXDC() const { return mIsFXDC; }
    void SetAsFXDC(bool on) { mIsFXDC = on; }
    void SetHudFollow(bool on) { mIsHudFollow = on; }
    void AddThisToCommandBuffer() {}

    // Uploads the filled streams (called by the panel after filling).
    void UpdateGeometry();
    // The fast upload: room for `count` positions, uvs and colours straight
    // in the mesh, so the panel writes them once. False (nothing changed)
    // when the mesh cannot take them so (renderer off, no object, a count
    // UpdateGeometry would refuse); the caller then fills the streams.
    struct MeshStreams {
        engine::Vector3* verts = nullptr;
        engine::Vector2* uvs = nullptr;
        engine::Color32* cols = nullptr;
    };
    bool BeginMeshFill(int count, MeshStreams& out);
    // Completes a BeginMeshFill of `count` vertices; `measured`, when
    // given, is their bounds as the mesh would compute them.
    void EndMeshFill(int count, const engine::Bounds* measured = nullptr);
    void UpdateMaterials();
    void RebuildMaterial();
    // Before drawing: materials up to date, clip vectors of the panel chain.
    void OnWillRenderObject();
    // Every active draw call's OnWillRenderObject (the render step).
    static void PrepareAllForRender();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Clear();
    void CreateMaterial();
    void SetClipping(int index, engine::Vector4 range, engine::Vector2 soft, float angle);
    static std::vector<std::int32_t> GenerateCachedIndexBuffer(int vertexCount, int indexCount);
    // Mesh and filter ready for `count` vertices; true when the index list
    // must be rebuilt.
    bool PrepareMesh(int count);
    void FinishGeometry(int count, bool newIndices, const engine::Bounds* measured);
    void EmptyStreams();
    bool mMeshFillNewIndices = false;

    std::shared_ptr<engine::Material> mMaterial;
    std::shared_ptr<engine::Texture> mTexture;
    std::shared_ptr<engine::Shader> mShader;
    int mClipCount = 0;
    std::shared_ptr<engine::Mesh> mMesh;
    engine::MeshFilter* mFilter = nullptr;
    engine::MeshRenderer* mRenderer = nullptr;
    std::shared_ptr<engine::Material> mDynamicMat;
    bool mRebuildMat = true;
    bool mLegacyShader = false;
    int mRenderQueue = 3000;
    int mTriangles = 0;
    bool mTextureClip = false;
    bool mActive = true;
    bool mRendererEnable = true;
    bool mIsFXDC = false;
    bool mIsHudFollow = false;
    int mSortingOrder = 0;
};

}  // namespace wc
