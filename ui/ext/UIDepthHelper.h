#pragma once
// A widget on the root of an object drawn by ordinary renderers (a model,
// an effect, a skeletal animation) that slots those renderers into the
// widgets' draw order: an invisible placeholder takes part in the panel's
// depth sorting, and the render queue the panel gives its draw call is
// copied to every renderer under the object. A skeletal animation also
// receives the panel's clip region, so it is clipped like a widget.
#include <array>
#include <memory>
#include <vector>

#include "engine/render/Renderers.h"
#include "engine/skeletal/SkeletonAnimation.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class UIDepthHelper : public UIWidget {
public:
    std::vector<engine::Ref<engine::MeshRenderer>> renderList;
    bool mBDirty = true;
    bool isShareMaterial = false;
    bool isRefreshDrawCall = true;  // scripts set it; nothing reads it
    std::vector<std::shared_ptr<engine::Material>> unsharedMaterials;
    engine::Vector3 oldPos;
    engine::Ref<engine::skeletal::SkeletonAnimation> kovel;
    engine::Ref<engine::GameObject> effectNode;
    bool effectHide = false;
    bool kovelHide = false;
    int renderQueue = -1;
    static constexpr std::array<engine::Vector3, 5> points{{
        {0, 0, 0}, {-20000, -20000, 0}, {-20000, 20000, 0}, {20000, -20000, 0}, {20000, 20000, 0}}};

    ~UIDepthHelper() override;
    std::shared_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::CopyMap& map) override;

    // The helper on the object (added, or enabled when present).
    static UIDepthHelper* Begin(engine::GameObject* object, bool isShareMaterial);
    void SetRefreshDrawCall(bool flag) { isRefreshDrawCall = flag; }

    bool isKovel() const { return static_cast<bool>(kovel); }
    WidgetType widgetType() const override { return WidgetType::Particle; }
    // The shared material of the first collected renderer.
    std::shared_ptr<engine::Material> material() const override { return mMaterial; }

    // Collects the renderers (inactive ones too), gives them private copies
    // unless shared or skeletal, moves the objects to the UI layer.
    void Init();

    void OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) override;
    void OnUpdate() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The draw call's hooks (installed on every draw call the helper gets).
    void OnRenderQueueChanged(int rq);
    void OnClipChanged();

private:
    void OnDrawCallChanged(UIDrawCall* dc);
    void InstallHooks(UIDrawCall* dc);
    void AdoptOrphanedHooks();
    engine::MeshRenderer* KovelRenderer() const;
    std::shared_ptr<engine::Material> CurrentMaterial() const;

    // Puts back the materials the copies were made from.
    void RestoreShared();

    std::shared_ptr<engine::Material> mMaterial;
    std::vector<std::shared_ptr<engine::Material>> originals_;  // what each copy was made from
};

}  // namespace wc
