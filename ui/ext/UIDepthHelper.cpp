#include "ui/ext/UIDepthHelper.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/UIDrawCall.h"
#include "ui/toolkit/UIPanel.h"

namespace wc {

namespace {

using engine::Color32;
using engine::MeshRenderer;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// A renderer's shared materials: its list when set, else its one material.
std::vector<std::shared_ptr<engine::Material>>& SharedMaterials(MeshRenderer& r) {
    if (r.materials.empty() && r.material) r.materials.push_back(r.material);
    return r.materials;
}

std::shared_ptr<engine::Material> FirstShared(MeshRenderer& r) {
    if (!r.materials.empty()) return r.materials.front();
    return r.material;
}

std::shared_ptr<engine::Shader> FindShader(const std::string& name) {
    ResCommon& hub = ResCommon::instance();
    return hub.findShader ? hub.findShader(name) : engine::Shader::Find(name);
}

bool EndsWithClipDigit(const std::string& name) { return name.size() >= 2 && name.ends_with(" 1"); }

float Sharpness(float half, float soft) { return soft > 0 ? half / soft : 1000.0f; }

}  // namespace

UIDepthHelper::~UIDepthHelper() = default;

std::shared_ptr<engine::Component> UIDepthHelper::Clone() const {
    auto c = std::make_shared<UIDepthHelper>();
    c->CopyWidgetFields(*this);
    c->isShareMaterial = isShareMaterial;
    c->isRefreshDrawCall = isRefreshDrawCall;
    c->effectNode = effectNode;
    return c;
}

void UIDepthHelper::RemapReferences(const engine::CopyMap& map) {
    UIWidget::RemapReferences(map);
    if (engine::GameObject* go = effectNode.get()) {
        auto it = map.find(go);
        if (it != map.end()) effectNode = dynamic_cast<engine::GameObject*>(it->second);
    }
}

UIDepthHelper* UIDepthHelper::Begin(engine::GameObject* object, bool share) {
    if (!object) return nullptr;
    auto* h = object->GetComponent<UIDepthHelper>();
    if (!h) h = object->AddComponent<UIDepthHelper>();
    else h->set_enabled(true);
    h->isShareMaterial = share;
    // Adding the helper collected at once, before the flag was known: a
    // shared helper puts the renderers' own materials back.
    if (share && !h->unsharedMaterials.empty()) h->RestoreShared();
    return h;
}

void UIDepthHelper::RestoreShared() {
    for (auto& ref : renderList) {
        MeshRenderer* r = ref.get();
        if (!r) continue;
        auto& mats = SharedMaterials(*r);
        for (auto& m : mats) {
            auto it = std::find(unsharedMaterials.begin(), unsharedMaterials.end(), m);
            if (it != unsharedMaterials.end()) m = originals_[static_cast<std::size_t>(it - unsharedMaterials.begin())];
        }
        r->material = mats.empty() ? nullptr : mats.front();
    }
    unsharedMaterials.clear();
    originals_.clear();
    renderQueue = -1;
    Init();
}

void UIDepthHelper::Awake() {
    UIWidget::Awake();
    canDynamicBatch = false;
    if (engine::GameObject* go = gameObject()) kovel = go->GetComponent<engine::skeletal::SkeletonAnimation>();
    if (isKovel()) {
        mWidth = 20000;
        mHeight = 20000;
    }
}

void UIDepthHelper::OnEnable() {
    UIWidget::OnEnable();
    mBDirty = true;
    renderQueue = -1;
    Init();
    if (auto* k = kovel.get()) k->set_KovelShader(mMaterial ? mMaterial->shader() : nullptr);
}

void UIDepthHelper::OnDisable() {
    UIWidget::OnDisable();
    if (auto* k = kovel.get()) k->set_KovelShader(nullptr);
}

void UIDepthHelper::OnDestroy() {
    UIWidget::OnDestroy();
    // The copies die with the helper; the renderers keep pointers only to
    // materials that still exist.
    unsharedMaterials.clear();
}

std::shared_ptr<engine::Material> UIDepthHelper::CurrentMaterial() const {
    // A skeleton draws through copies it remakes; its shared materials are
    // the ones that stay.
    if (auto* k = kovel.get(); k && !k->sharedMaterials().empty()) return k->sharedMaterials().front();
    for (const auto& ref : renderList)
        if (MeshRenderer* r = ref.get()) return FirstShared(*r);
    return nullptr;
}

engine::MeshRenderer* UIDepthHelper::KovelRenderer() const {
    auto* k = kovel.get();
    engine::GameObject* go = k ? k->gameObject() : nullptr;
    return go ? go->GetComponent<MeshRenderer>() : nullptr;
}

void UIDepthHelper::Init() {
    mBDirty = false;
    engine::GameObject* go = gameObject();
    if (!go) return;
    for (MeshRenderer* r : go->GetComponentsInChildren<MeshRenderer>(true)) {
        bool known = std::any_of(renderList.begin(), renderList.end(),
                                 [r](const engine::Ref<MeshRenderer>& k) { return k.get() == r; });
        if (!known) renderList.emplace_back(r);
    }
    if (!isShareMaterial && !isKovel()) {
        // Each distinct material once; a material that already is one of
        // this helper's copies stays, so enable rounds do not pile copies
        // of copies up.
        std::vector<std::pair<engine::Material*, std::shared_ptr<engine::Material>>> made;
        auto own = [this](const std::shared_ptr<engine::Material>& m) {
            return std::find(unsharedMaterials.begin(), unsharedMaterials.end(), m) != unsharedMaterials.end();
        };
        for (auto& ref : renderList) {
            MeshRenderer* r = ref.get();
            if (!r) continue;
            auto& mats = SharedMaterials(*r);
            for (auto& m : mats) {
                if (!m || own(m)) continue;
                auto it = std::find_if(made.begin(), made.end(), [&m](const auto& p) { return p.first == m.get(); });
                if (it == made.end()) {
                    auto copy = std::make_shared<engine::Material>(*m);
                    unsharedMaterials.push_back(copy);
                    originals_.push_back(m);
                    it = made.insert(made.end(), {m.get(), copy});
                }
                m = it->second;
            }
            r->material = mats.empty() ? nullptr : mats.front();
        }
    }
    if (auto first = CurrentMaterial(); first != mMaterial) {
        mMaterial = std::move(first);
        if (auto* k = kovel.get(); k && isActiveAndEnabled()) k->set_KovelShader(mMaterial ? mMaterial->shader() : nullptr);
        RebindPanel();
    }
    const int ui = engine::LayerMask::NameToLayer("UI");
    go->VisitTree(true, [ui](engine::GameObject* o) {
        o->set_layer(ui);
        return false;
    });
    onDrawCallChanged = [this](UIDrawCall* dc) { OnDrawCallChanged(dc); };
    MarkAsChanged();
}

void UIDepthHelper::OnFill(BetterListVector3& verts, BetterListVector2& uvs, BetterListColor32& cols) {
    const Color32 clear{255, 255, 255, 0};
    if (!isKovel()) {
        for (float v : {0.0001f, 0.0002f, 0.0003f, 0.0004f}) {
            verts.Add(Vector3{v, v, v});
            uvs.Add(Vector2{0, 0});
            cols.Add(clear);
        }
        return;
    }
    constexpr float d = 0.001f;
    for (const Vector3& p : points) {
        verts.Add(Vector3{p.x, p.y - d, p.z});
        verts.Add(Vector3{p.x - d, p.y, p.z});
        verts.Add(Vector3{p.x, p.y + d, p.z});
        verts.Add(Vector3{p.x + d, p.y, p.z});
        for (Vector2 uv : {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 1}}) uvs.Add(uv);
        for (int i = 0; i < 4; ++i) cols.Add(clear);
    }
}

void UIDepthHelper::OnUpdate() {
    // A skeleton has its materials only once it has drawn: the helper's
    // material (and with it the skeleton's shader) follows when they come.
    if (mBDirty || CurrentMaterial() != mMaterial) Init();
    AdoptOrphanedHooks();
    if (engine::Transform* t = transform()) {
        Vector3 pos = t->position();
        if ((pos - oldPos).sqrMagnitude() >= 0.01f) {
            // Written back unchanged: marks the transform as moved, so the
            // renderers' objects below are placed again.
            t->set_position(pos);
            oldPos = pos;
        }
    }
}

void UIDepthHelper::OnDrawCallChanged(UIDrawCall* dc) {
    MeshRenderer* skin = KovelRenderer();
    if (!dc) {
        if (isKovel() && !kovelHide) {
            if (skin) skin->enabled = false;
            kovelHide = true;
        } else if (engine::GameObject* node = effectNode.get(); node && !effectHide) {
            node->SetActive(false);
            effectHide = true;
        }
        renderQueue = -1;
        return;
    }
    if (isKovel() && kovelHide) {
        if (skin) skin->enabled = true;
        kovelHide = false;
    } else if (engine::GameObject* node = effectNode.get(); node && effectHide) {
        node->SetActive(true);
        effectHide = false;
    }
    if (dc->RendererEnable() && !isKovel()) {
        // The placeholder is never drawn: its draw call only carries the
        // queue for the renderers.
        dc->DisableMeshRenderer();
        dc->SetAsFXDC(true);
    }
    InstallHooks(dc);
}

namespace {

// The draw call may outlive the helper that hooked it (parked in the pool,
// or still holding another helper of the same material): the hooks reach
// their helper only while it lives, and say whose they are.
struct QueueHook {
    engine::Ref<UIDepthHelper> self;
    void operator()(int rq) const {
        if (UIDepthHelper* h = self.get()) h->OnRenderQueueChanged(rq);
    }
};
struct ClipHook {
    engine::Ref<UIDepthHelper> self;
    void operator()() const {
        if (UIDepthHelper* h = self.get()) h->OnClipChanged();
    }
};

}  // namespace

void UIDepthHelper::InstallHooks(UIDrawCall* dc) {
    dc->onClipChanged = ClipHook{engine::Ref<UIDepthHelper>(this)};
    dc->onRenderQueueChanged = QueueHook{engine::Ref<UIDepthHelper>(this)};
}

void UIDepthHelper::AdoptOrphanedHooks() {
    // A helper sharing its draw call with one that is gone takes the hooks
    // over, so its renderers keep following the queue.
    if (!mDrawCall) return;
    const QueueHook* q = mDrawCall->onRenderQueueChanged.target<QueueHook>();
    if (q && !q->self) {
        InstallHooks(mDrawCall);
        renderQueue = -1;
        OnRenderQueueChanged(mDrawCall->renderQueue());
    }
}

void UIDepthHelper::OnRenderQueueChanged(int rq) {
    if (rq == renderQueue) return;
    renderQueue = rq;
    if (auto* k = kovel.get()) {
        k->set_renderQueue(rq);
        k->UpdateMaterialProp();
        return;
    }
    for (auto& ref : renderList) {
        MeshRenderer* r = ref.get();
        if (!r) continue;
        if (isShareMaterial) {
            if (auto m = FirstShared(*r)) m->set_renderQueue(rq);
        } else {
            for (auto& m : SharedMaterials(*r))
                if (m) m->set_renderQueue(rq);
        }
    }
}

void UIDepthHelper::OnClipChanged() {
    auto* k = kovel.get();
    if (!k || !panel) return;
    const std::string name = k->KovelShader() ? k->KovelShader()->name() : std::string();
    if (mDrawCall && mDrawCall->isClipped()) {
        const Vector4 cr = panel->drawCallClipRange;
        const Vector2 soft = panel->mClipSoftness;
        engine::Transform* t = transform();
        const Vector3 lp = t ? t->localPosition() : Vector3{};
        const Vector3 ls = t ? t->localScale() : Vector3::one();
        // A clip region of no area (or a broken one) clips everything, as
        // it does for the draw call, instead of handing the shader an
        // infinite or undefined mapping.
        if (cr.z > 0 && cr.w > 0 && std::isfinite(cr.x) && std::isfinite(cr.y) && std::isfinite(cr.z) &&
            std::isfinite(cr.w))
            k->ClipRange0 = {(lp.x - cr.x) / cr.z, (lp.y - cr.y) / cr.w, ls.x / cr.z, ls.y / cr.w};
        else
            k->ClipRange0 = {2, 2, 0, 0};
        k->ClipArgs0 = {Sharpness(cr.z, soft.x), Sharpness(cr.w, soft.y), 0, 1};
        k->cliped = true;
        if (!name.empty() && !EndsWithClipDigit(name)) k->set_KovelShader(FindShader("Hidden/" + name + " 1"));
    } else {
        k->cliped = false;
        if (EndsWithClipDigit(name)) {
            std::string plain = name.substr(0, name.size() - 2);
            if (plain.starts_with("Hidden/")) plain.erase(0, 7);
            k->set_KovelShader(FindShader(plain));
        }
    }
    // Clip vectors change without a shader change: the copies take them
    // all the same.
    k->MaterialsDirty = true;
    k->UpdateMaterialProp();
}

}  // namespace wc
