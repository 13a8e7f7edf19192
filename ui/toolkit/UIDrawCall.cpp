/*
 * Turns the vertex streams of a panel into a mesh, a renderer and a material of its own, and keeps
 * idle draw calls in a list for reuse. Create takes a parked draw call or builds a new one, and
 * Destroy parks it again. Geometry arrives either through UpdateGeometry, which copies the
 * streams, or through BeginMeshFill and EndMeshFill, which let the caller write into the mesh;
 * both paths run PrepareMesh first and FinishGeometry last. A new base material or shader only
 * sets mRebuildMat, and UpdateMaterials acts on it later. OnWillRenderObject refreshes the
 * material before it writes clip values, because a rebuild throws away the instance that held the
 * earlier ones.
 */
#include "ui/toolkit/UIDrawCall.h"

#include <cmath>

#include "core/log/ZLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {
// The lists and roots are function-local statics, built on first use, so code that runs during
// static initialisation can reach them too.
BetterList<UIDrawCall*>& Active() {
    static BetterList<UIDrawCall*> l;
    return l;
}
BetterList<UIDrawCall*>& Inactive() {
    static BetterList<UIDrawCall*> l;
    return l;
}
engine::Ref<engine::GameObject>& Manager() {
    static engine::Ref<engine::GameObject> m;
    return m;
}
engine::Ref<engine::GameObject>& InactiveRoot() {
    static engine::Ref<engine::GameObject> m;
    return m;
}
// Quad indices shared by every draw call. The list only grows, and any prefix of whole quads is a
// valid index list for a smaller mesh.
BetterList<std::int32_t>& IndexCache() {
    static BetterList<std::int32_t> l;
    return l;
}

// When the resource hub supplies a lookup, its answer is final: a null from it is not retried with
// Shader::Find.
std::shared_ptr<engine::Shader> FindShaderByName(const std::string& name) {
    ResCommon& hub = ResCommon::instance();
    return hub.findShader ? hub.findShader(name) : engine::Shader::Find(name);
}

// Clip vectors for a rectangle of no area (or a broken one): every point
// lands outside, so everything is clipped.
constexpr Vector4 kClipAll{2, 2, 0, 0};

// z and w are half sizes and end up as divisors. The reciprocal test catches sizes that are
// positive but tiny: 1e-39 passes the test against 0, yet 1 / 1e-39 overflows a float to infinity.
bool UsableRange(const Vector4& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w) && r.z > 0 &&
           r.w > 0 && std::isfinite(1.0f / r.z) && std::isfinite(1.0f / r.w);
}
// Half size over softness: 200 with a soft edge of 20 gives 10. No softness gives 1000, a
// practically hard edge; the negated comparison sends NaN the same way.
float Sharpness(float half, float soft) {
    if (!(soft > 0) || !std::isfinite(soft)) return 1000.0f;
    float s = half / soft;
    return std::isfinite(s) ? s : 1000.0f;
}
}  // namespace

const std::array<int, 4>& UIDrawCall::ClipRange() {
    static const std::array<int, 4> ids{
        engine::Shader::PropertyToID("_ClipRange0"), engine::Shader::PropertyToID("_ClipRange1"),
        engine::Shader::PropertyToID("_ClipRange2"), engine::Shader::PropertyToID("_ClipRange4")};
    return ids;
}

const std::array<int, 4>& UIDrawCall::ClipArgs() {
    static const std::array<int, 4> ids{
        engine::Shader::PropertyToID("_ClipArgs0"), engine::Shader::PropertyToID("_ClipArgs1"),
        engine::Shader::PropertyToID("_ClipArgs2"), engine::Shader::PropertyToID("_ClipArgs3")};
    return ids;
}

BetterList<UIDrawCall*>& UIDrawCall::activeList() { return Active(); }
BetterList<UIDrawCall*>& UIDrawCall::inactiveList() { return Inactive(); }

UIDrawCall* UIDrawCall::Create(UIPanel* panel, std::shared_ptr<engine::Material> mat,
                               std::shared_ptr<engine::Texture> tex, std::shared_ptr<engine::Shader> shader,
                               bool createWithoutRoot) {
    (void)createWithoutRoot;  // the short form never passes it on
    return Create(std::string(), panel, std::move(mat), std::move(tex), std::move(shader), false);
}

UIDrawCall* UIDrawCall::Create(const std::string& name, UIPanel* panel, std::shared_ptr<engine::Material> mat,
                               std::shared_ptr<engine::Texture> tex, std::shared_ptr<engine::Shader> shader,
                               bool createWithoutRoot) {
    UIDrawCall* dc = nullptr;
    auto& inactive = Inactive();
    // Each Pop shortens the list, so the loop ends with a live draw call or an empty pool. A
    // caller that asks for no root never takes from the pool.
    while (!dc && inactive.size > 0 && !createWithoutRoot) {
        UIDrawCall* c = inactive.Pop();
        if (!c || !c->gameObject()) continue;  // destroyed while parked
        dc = c;
        Active().Add(dc);
        if (!name.empty()) dc->gameObject()->set_name(name);
        // Destroy leaves these flags alone, so a draw call parked with its renderer off would
        // otherwise come back invisible and UpdateGeometry would drop its streams.
        if (dc->mRenderer && !dc->mRenderer->enabled) dc->mRenderer->enabled = true;
        dc->mRendererEnable = true;
        dc->mIsFXDC = false;
    }
    if (!dc) {
        if (!createWithoutRoot && !Manager()) {
            // The static reference is empty here, so an object found under this name belongs to no
            // live pool and is removed before a new root takes the name.
            if (engine::GameObject* old = engine::GameObject::Find("DC Manager")) engine::Object::DestroyImmediate(old);
            engine::GameObject* m = engine::GameObject::Create("DC Manager");
            engine::Object::DontDestroyOnLoad(m);
            engine::GameObject* in = engine::GameObject::Create("Inactive");
            in->transform()->SetParent(m->transform(), false);
            // Draw calls parked under this child are inactive in the hierarchy through their
            // parent, without a change to their own active flag.
            in->SetActive(false);
            Manager() = m;
            InactiveRoot() = in;
        }
        engine::GameObject* go = engine::GameObject::Create(name.empty() ? std::string("UIDrawCall") : name);
        dc = go->AddComponent<UIDrawCall>();
        Active().Add(dc);
    }
    // For a reused draw call this is also the step that moves it out of the inactive branch.
    if (!createWithoutRoot && Manager()) dc->transform()->SetParent(Manager()->transform(), false);
    if (panel && panel->gameObject()) dc->gameObject()->set_layer(panel->gameObject()->layer());
    dc->set_baseMaterial(std::move(mat));
    dc->set_mainTexture(std::move(tex));
    dc->set_shader(std::move(shader));
    if (panel) {
        dc->set_renderQueue(panel->startingRenderQueue);
        dc->set_sortingOrder(panel->mSortingOrder);
    }
    dc->manager = panel;
    dc->panel = panel;
    dc->hasSetTrans = false;
    // With constant bounds switched on, FinishGeometry gives the mesh a fixed box instead of
    // measuring it. The choice is taken at creation, so a later change of the switch does not
    // reach existing draw calls.
    dc->rebuildBoundingBox = !useConstBounds;
    return dc;
}

void UIDrawCall::Clear() {
    // Only widgets that still point here are unlinked; one that has already moved to another draw
    // call keeps its new link.
    for (int i = 0; i < widgets.size; ++i)
        if (UIWidget* w = widgets.buffer[i]; w && w->mDrawCall == this) w->mDrawCall = nullptr;
    widgets.Clear();
    verts.Destroy();
    norms.Destroy();
    tans.Destroy();
    uvs.Destroy();
    cols.Destroy();
    uv2s.Destroy();
    uv3s.Destroy();
}

void UIDrawCall::Destroy(UIDrawCall* dc) {
    if (!dc) return;
    // The hooks belong to the former owner. They go first, so that neither the steps below nor the
    // next user of the pooled object can call them.
    dc->onRender = nullptr;
    dc->onRenderQueueChanged = nullptr;
    dc->onClipChanged = nullptr;
    dc->mClipCount = 0;
    dc->panel = nullptr;
    dc->hasSetTrans = false;
    dc->Clear();
    // Remove runs first, so the draw call leaves the active list whichever branch follows. One
    // that was not in that list, or has no inactive root to go to, is destroyed instead of parked.
    if (Active().Remove(dc) && InactiveRoot() && dc->gameObject()) {
        Inactive().Add(dc);
        dc->transform()->SetParent(InactiveRoot()->transform(), false);
    } else if (dc->gameObject()) {
        engine::Object::DestroyImmediate(dc->gameObject());
    }
}

// Switches the objects off and forgets them; they are neither parked nor destroyed here.
void UIDrawCall::ClearAll() {
    auto& a = Active();
    for (int i = a.size; i > 0;) {
        UIDrawCall* dc = a.buffer[--i];
        if (dc && dc->gameObject()) dc->gameObject()->SetActive(false);
    }
    a.Clear();
}

void UIDrawCall::ReleaseInactive() {
    auto& in = Inactive();
    // Destroying an object can run OnDestroy, which removes the entry from this same list. Going
    // from the end keeps such a removal from shifting the entries still to be visited.
    for (int i = in.size; i > 0;) {
        UIDrawCall* dc = in.buffer[--i];
        if (dc && dc->gameObject()) engine::Object::DestroyImmediate(dc->gameObject());
    }
    in.Clear();
}

void UIDrawCall::ReleaseAll() {
    ClearAll();
    ReleaseInactive();
}

// Matches on manager, not on panel. A null argument counts the active draw calls that have no
// manager.
int UIDrawCall::Count(UIPanel* p) {
    int n = 0;
    auto& a = Active();
    for (int i = 0; i < a.size; ++i)
        if (a.buffer[i] && a.buffer[i]->manager == p) ++n;
    return n;
}

void UIDrawCall::set_renderQueue(int rq) {
    // The hook runs before the comparison, so it hears repeated values too. During the call
    // renderQueue() still returns the old number; the new one is the argument.
    if (onRenderQueueChanged) onRenderQueueChanged(rq);
    if (rq == mRenderQueue) return;
    mRenderQueue = rq;
    if (mDynamicMat) mDynamicMat->set_renderQueue(rq);
    if (mRenderer) mRenderer->enabled = mActive && mRendererEnable;
}

// Prefers the queue of the material instance, so a value set directly on that material shows up
// here.
int UIDrawCall::finalRenderQueue() const { return mDynamicMat ? mDynamicMat->renderQueue() : mRenderQueue; }

int UIDrawCall::sortingOrder() const { return mRenderer ? mRenderer->sortingOrder : mSortingOrder; }

void UIDrawCall::set_sortingOrder(int order) {
    // Stored as well as passed on, because the renderer may not exist until FinishGeometry, which
    // copies this value into it.
    mSortingOrder = order;
    if (mRenderer && mRenderer->sortingOrder != order) mRenderer->sortingOrder = order;
}

void UIDrawCall::set_isActive(bool on) {
    if (mActive == on) return;
    mActive = on;
    // The renderer shows only while both switches are on, so activating a draw call does not undo
    // DisableMeshRenderer.
    if (mRenderer) mRenderer->enabled = on && mRendererEnable;
}

void UIDrawCall::set_baseMaterial(std::shared_ptr<engine::Material> m) {
    if (mMaterial == m) return;
    mMaterial = std::move(m);
    // Several changes before the next UpdateMaterials cost a single rebuild.
    mRebuildMat = true;
}

void UIDrawCall::set_mainTexture(std::shared_ptr<engine::Texture> t) {
    mTexture = std::move(t);
    // A texture fits into the existing instance, so no rebuild is needed. Null is written through
    // here, whereas RebuildMaterial skips a null texture and leaves the one copied from the base
    // material.
    if (mDynamicMat) mDynamicMat->set_mainTexture(mTexture);
}

void UIDrawCall::set_shader(std::shared_ptr<engine::Shader> s) {
    if (mShader == s) return;
    mShader = std::move(s);
    mRebuildMat = true;
}

void UIDrawCall::DisableMeshRenderer() {
    if (mRenderer) mRenderer->enabled = false;
    // Remembered even without a renderer, so one created later by FinishGeometry starts disabled.
    mRendererEnable = false;
}

void UIDrawCall::EnableMeshRenderer() {
    if (mRenderer && !mRenderer->enabled) mRenderer->enabled = true;
    mRendererEnable = true;
}

std::vector<std::int32_t> UIDrawCall::GenerateCachedIndexBuffer(int vertexCount, int indexCount) {
    auto& cache = IndexCache();
    if (cache.size < indexCount) {
        cache.MakeLargerThan(indexCount);
        // Continues after the last cached quad. With 12 indices cached, v starts at 12 / 6 * 4 =
        // 8; for 16 vertices the loop adds 8, 9, 10, 10, 11, 8 and then 12, 13, 14, 14, 15, 12,
        // which makes 24.
        for (int v = cache.size / 6 * 4; v < vertexCount; v += 4) {
            for (int k : {0, 1, 2, 2, 3, 0}) cache.Add(v + k);
        }
    }
    // The copy relies on vertexCount being a multiple of 4 and indexCount being vertexCount / 2 *
    // 3; otherwise the cache might hold fewer entries than are read.
    return std::vector<std::int32_t>(cache.buffer, cache.buffer + indexCount);
}

void UIDrawCall::EmptyStreams() {
    verts.Clear();
    norms.Clear();
    tans.Clear();
    uvs.Clear();
    cols.Clear();
    uv2s.Clear();
    uv3s.Clear();
}

bool UIDrawCall::PrepareMesh(int count) {
    if (!mFilter) mFilter = gameObject()->GetComponent<engine::MeshFilter>();
    if (!mFilter) mFilter = gameObject()->AddComponent<engine::MeshFilter>();
    // Four vertices make one quad of two triangles: 4 / 2 * 3 = 6 indices.
    int indexCount = count / 2 * 3;
    if (!mMesh) {
        mMesh = std::make_shared<engine::Mesh>();
        mMesh->set_name("[Brim] " + (mMaterial ? mMaterial->name() : std::string("Mesh")));
        mMesh->MarkDynamic();
    }
    // The index pattern depends on nothing but the vertex count, so a list of the right length can
    // stay as it is.
    bool newIndices = static_cast<int>(mMesh->GetTriangles(0).size()) != indexCount;
    if (mMesh->vertexCount() != count) {
        // Old indices must not outlive their vertices: after a shrink from 8 to 4 they would still
        // refer to vertex 7. Clearing drops them, so they have to be rebuilt.
        mMesh->Clear();
        newIndices = true;
    }
    return newIndices;
}

void UIDrawCall::FinishGeometry(int count, bool newIndices, const engine::Bounds* measured) {
    // A count of 0 skips the mesh work but still sets up the renderer and material and empties the
    // streams; the branch for too many vertices uses this.
    if (mMesh && count > 0) {
        mTriangles = count / 2;
        if (newIndices) mMesh->SetTriangles(GenerateCachedIndexBuffer(count, count / 2 * 3), 0);
        // Vertices must already be in the mesh, since the last of the three choices computes the
        // bounds from them.
        if (!rebuildBoundingBox) mMesh->set_bounds(engine::Bounds{{0, 0, 0}, {320, 155, 0.5f}});
        else if (measured) mMesh->set_bounds(*measured);
        else mMesh->RecalculateBounds();
        mFilter->mesh = mMesh;
    }
    engine::GameObject* go = gameObject();
    // The renderer is made ready before UpdateMaterials, which can then assign the material to it
    // in the same pass.
    if (!mRenderer) mRenderer = go->GetComponent<engine::MeshRenderer>();
    if (!mRenderer) mRenderer = go->AddComponent<engine::MeshRenderer>();
    mRenderer->enabled = mActive && mRendererEnable;
    mRenderer->sortingOrder = mSortingOrder;
    UpdateMaterials();
    EmptyStreams();
}

void UIDrawCall::UpdateGeometry() {
    // While the renderer is off the new streams are thrown away and the mesh keeps its last
    // geometry. A draw call marked as HUD follow keeps updating even then.
    if (!mRendererEnable && !mIsHudFollow) {
        EmptyStreams();
        return;
    }
    engine::GameObject* go = gameObject();
    if (!go) return;
    int count = verts.size;
    // Every stream in use must match the vertex count, or the copies below would read past the end
    // of the shorter one. An empty fill is refused too, as is a count such as 10, which leaves
    // half a quad.
    bool valid = count > 0 && count % 4 == 0 && uvs.size == count && cols.size == count &&
                 (!requireUV2 || uv2s.size == count) && (!requireUV3 || uv3s.size == count) &&
                 (!requireNormal || norms.size == count);
    if (!valid) {
        if (mMesh) mMesh->Clear();
        mTriangles = 0;
        ZLog::LogError("UIWidgets must fill the buffer with 4 vertices per quad. Found " + std::to_string(count));
        EmptyStreams();
        return;
    }
    // The largest count that gets through is 64996, the last multiple of 4 below the limit.
    if (count >= 65000) {
        if (!mFilter) mFilter = go->GetComponent<engine::MeshFilter>();
        if (!mFilter) mFilter = go->AddComponent<engine::MeshFilter>();
        mTriangles = 0;
        if (mMesh) mMesh->Clear();
        ZLog::LogWarning("Too many vertices on one panel, verts count: " + std::to_string(count));
        std::string panelName = panel && panel->gameObject() ? panel->gameObject()->name() : std::string();
        ZLog::LogError("Too many vertices on one panel: {0},  dc: {1} greater than  6.5W", panelName, go->name());
        FinishGeometry(0, false, nullptr);
        return;
    }
    bool newIndices = PrepareMesh(count);
    mMesh->vertices.assign(verts.buffer, verts.buffer + count);
    mMesh->uv.assign(uvs.buffer, uvs.buffer + count);
    mMesh->colors32.assign(cols.buffer, cols.buffer + count);
    if (requireUV2) mMesh->uv2.assign(uv2s.buffer, uv2s.buffer + count);
    else mMesh->uv2.clear();
    // The third uv set travels in the tangent slot of the mesh, so a shader has to read it from
    // there.
    if (requireUV3) mMesh->tangents.assign(uv3s.buffer, uv3s.buffer + count);
    else mMesh->tangents.clear();
    if (requireNormal) mMesh->normals.assign(norms.buffer, norms.buffer + count);
    else mMesh->normals.clear();
    FinishGeometry(count, newIndices, nullptr);
}

// All refusals come before PrepareMesh, which is what keeps the mesh untouched on false. Extra
// streams are refused because the caller gets pointers for three arrays only.
bool UIDrawCall::BeginMeshFill(int count, MeshStreams& out) {
    if (!mRendererEnable && !mIsHudFollow) return false;
    if (!gameObject() || count <= 0 || count % 4 != 0 || count >= 65000) return false;
    if (requireUV2 || requireUV3 || requireNormal) return false;
    // Kept until EndMeshFill, because after this call the mesh no longer shows whether its index
    // list was outdated.
    mMeshFillNewIndices = PrepareMesh(count);
    const auto n = static_cast<std::size_t>(count);
    mMesh->vertices.resize(n);
    mMesh->uv.resize(n);
    mMesh->colors32.resize(n);
    mMesh->uv2.clear();
    mMesh->tangents.clear();
    mMesh->normals.clear();
    // The pointers lead into the mesh's own arrays and go stale when those are resized. All count
    // elements must be written, as resizing keeps old values, and EndMeshFill must follow with the
    // same count.
    out.verts = mMesh->vertices.data();
    out.uvs = mMesh->uv.data();
    out.cols = mMesh->colors32.data();
    return true;
}

void UIDrawCall::EndMeshFill(int count, const engine::Bounds* measured) {
    FinishGeometry(count, mMeshFillNewIndices, measured);
    mMeshFillNewIndices = false;
}

void UIDrawCall::CreateMaterial() {
    mTextureClip = false;
    mLegacyShader = false;
    mClipCount = panel ? panel->clipCount() : 0;
    std::string original = mShader ? mShader->name()
                           : (mMaterial && mMaterial->shader()) ? mMaterial->shader()->name()
                                                                : std::string("Unlit/Transparent Colored");
    std::string name = original;
    if (name == "GUI/Text Shader") name = "Unlit/Text";
    // Reduces a variant to its base name, so that the suffix for the current clip count can be
    // added: "Hidden/Unlit/Text 2" loses " 2" here and "Hidden/" below, leaving "Unlit/Text".
    if (name.size() > 2 && name[name.size() - 2] == ' ' && name.back() >= '1' && name.back() <= '9')
        name.resize(name.size() - 2);
    if (name.rfind("Hidden/", 0) == 0) name = name.substr(7);
    for (const char* suffix : {" (SoftClip)", " (TextureClip)"}) {
        std::size_t at = name.find(suffix);
        if (at != std::string::npos) name.erase(at, std::string(suffix).size());
    }
    std::shared_ptr<engine::Shader> found;
    bool clipPanel = false;
    // A texture mask wins over the number of clip regions.
    if (panel && panel->mClipping == Clipping::TextureMask) {
        mTextureClip = true;
        clipPanel = true;
        found = FindShaderByName("Hidden/" + name + " (TextureClip)");
    } else if (mClipCount > 0) {
        clipPanel = true;
        std::string n = std::to_string(mClipCount);
        found = FindShaderByName("Hidden/" + name + " " + n);
        if (!found) found = FindShaderByName(name + " " + n);
        // The SoftClip form is tried last and for one region only, since its path in
        // OnWillRenderObject writes just one rectangle.
        if (!found && mClipCount == 1) {
            mLegacyShader = true;
            found = FindShaderByName(name + " (SoftClip)");
        }
    } else {
        // The shader object that was set is used directly unless its name had to be reduced.
        found = (name != original || !mShader) ? FindShaderByName(name) : mShader;
    }
    if (!found) {
        if (clipPanel)
            ZLog::Log(name + " shader doesn't have a clipped shader version for " + std::to_string(mClipCount) +
                      " clip regions");
        // The fallback is not a SoftClip shader. mTextureClip and mClipCount stay as they are, or
        // UpdateMaterials would see a mismatch and rebuild on every call.
        mLegacyShader = false;
        found = FindShaderByName("Unlit/Transparent Colored");
    }
    if (mMaterial) {
        // Works on a copy, so queue, texture and clip values of this draw call do not reach others
        // that share the base material.
        mDynamicMat = std::make_shared<engine::Material>(*mMaterial);
        mDynamicMat->set_name("[Brim] " + mMaterial->name());
        mDynamicMat->set_shader(found);
    } else {
        mDynamicMat = std::make_shared<engine::Material>(found);
        mDynamicMat->set_name("[Brim] " + (found ? found->name() : std::string("Material")));
    }
}

void UIDrawCall::RebuildMaterial() {
    mDynamicMat.reset();
    CreateMaterial();
    // The new instance starts without the values set on the old one, so queue and texture are
    // applied again.
    mDynamicMat->set_renderQueue(mRenderQueue);
    if (mTexture) mDynamicMat->set_mainTexture(mTexture);
    if (mRenderer) mRenderer->material = mDynamicMat;
}

void UIDrawCall::UpdateMaterials() {
    bool textureMask = panel && panel->mClipping == Clipping::TextureMask;
    if (mRebuildMat || !mDynamicMat || (panel && mClipCount != panel->clipCount()) || mTextureClip != textureMask) {
        // An FX draw call keeps the material it has, possibly none, yet the request still counts
        // as handled.
        if (!mIsFXDC) RebuildMaterial();
        mRebuildMat = false;
    } else if (mRenderer && mRenderer->material != mDynamicMat) {
        mRenderer->material = mDynamicMat;
    }
}

void UIDrawCall::SetClipping(int index, Vector4 cr, Vector2 soft, float angle) {
    // There are four slots; a fifth region is not written, though the hook below still runs.
    if (index < 4 && mDynamicMat) {
        if (UsableRange(cr)) {
            // Scale and offset map the rectangle to -1..1. Centre 100 and half width 200 give
            // offset -0.5 and scale 0.005, so the right edge at x = 300 becomes 300 * 0.005 - 0.5
            // = 1.
            mDynamicMat->SetVector(ClipRange()[static_cast<std::size_t>(index)],
                                   {-cr.x / cr.z, -cr.y / cr.w, 1.0f / cr.z, 1.0f / cr.w});
            float a = -(std::isfinite(angle) ? angle : 0.0f) * engine::Mathf::Deg2Rad;
            mDynamicMat->SetVector(ClipArgs()[static_cast<std::size_t>(index)],
                                   {Sharpness(cr.z, soft.x), Sharpness(cr.w, soft.y), std::sin(a), std::cos(a)});
        } else {
            mDynamicMat->SetVector(ClipRange()[static_cast<std::size_t>(index)], kClipAll);
            mDynamicMat->SetVector(ClipArgs()[static_cast<std::size_t>(index)], {1000, 1000, 0, 1});
        }
    }
    if (onClipChanged) onClipChanged();
}

void UIDrawCall::OnWillRenderObject() {
    UpdateMaterials();
    // The hook sees the refreshed material, but before this frame's clip vectors are written.
    if (onRender) onRender(mDynamicMat ? mDynamicMat.get() : mMaterial.get());
    if (mRenderer) mRenderer->clips.clear();
    // An unclipped draw call still tells its clip hook, so a renderer that
    // took an earlier clip region lets go of it when the panel stops
    // clipping.
    if (mClipCount == 0 && onClipChanged) onClipChanged();
    if (!mDynamicMat || mClipCount == 0 || !panel) return;
    if (mTextureClip) {
        Vector4 cr = panel->drawCallClipRange;
        mDynamicMat->SetVector(ClipRange()[0], UsableRange(cr)
                                                   ? Vector4{-cr.x / cr.z, -cr.y / cr.w, 1.0f / cr.z, 1.0f / cr.w}
                                                   : kClipAll);
        mDynamicMat->SetTexture("_ClipTex", clipTexture);
        // An unusable range is recorded as an all-zero rectangle, so the renderer's list also
        // describes an empty region.
        if (mRenderer) mRenderer->clips.push_back({UsableRange(cr) ? cr : Vector4{}, panel->mClipSoftness, 0});
        return;
    }
    if (mLegacyShader) {
        Vector4 cr = panel->drawCallClipRange;
        Vector2 soft = panel->mClipSoftness;
        if (UsableRange(cr)) {
            // This kind of shader takes its clip rectangle through the main texture's offset and
            // scale.
            mDynamicMat->set_mainTextureOffset({-cr.x / cr.z, -cr.y / cr.w});
            mDynamicMat->set_mainTextureScale({1.0f / cr.z, 1.0f / cr.w});
            mDynamicMat->SetVector("_ClipSharpness", {Sharpness(cr.z, soft.x), Sharpness(cr.w, soft.y), 0, 0});
        } else {
            mDynamicMat->set_mainTextureOffset({kClipAll.x, kClipAll.y});
            mDynamicMat->set_mainTextureScale({0, 0});
            mDynamicMat->SetVector("_ClipSharpness", {1000, 1000, 0, 0});
        }
        if (mRenderer) mRenderer->clips.push_back({UsableRange(cr) ? cr : Vector4{}, soft, 0});
        return;
    }
    // Counts clipping panels only, so the slots stay packed when a panel in between does not clip.
    int i = 0;
    engine::Transform* own = panel->transform();
    for (UIPanel* p = panel; p; p = p->mParentPanel) {
        if (p->hasClipping()) {
            float angle = 0;
            Vector4 cr = p->drawCallClipRange;
            if (p != panel && own && p->transform()) {
                // A parent's rectangle is in the parent's space, while the vertices are in this
                // panel's. With this panel at x = 30 inside the parent, a centre of 0 becomes -30.
                Vector3 pos = p->transform()->InverseTransformPoint(own->position());
                cr.x -= pos.x;
                cr.y -= pos.y;
                Vector3 v0 = own->rotation().eulerAngles();
                Vector3 v1 = p->transform()->rotation().eulerAngles();
                Vector3 diff{BrimMath::WrapAngle(v1.x - v0.x), BrimMath::WrapAngle(v1.y - v0.y),
                             BrimMath::WrapAngle(v1.z - v0.z)};
                if (std::fabs(diff.x) > 0.001f || std::fabs(diff.y) > 0.001f)
                    ZLog::LogWarning("Panel can only be clipped properly if X and Y rotation is left at 0");
                // Only the turn around z can be expressed in the clip values, hence the warning
                // above for the other two axes.
                angle = diff.z;
            }
            SetClipping(i++, cr, p->mClipSoftness, angle);
            if (mRenderer) mRenderer->clips.push_back({UsableRange(cr) ? cr : Vector4{}, p->mClipSoftness, angle});
        } else if (onClipChanged) {
            onClipChanged();
        }
    }
}

void UIDrawCall::PrepareAllForRender() {
    auto& a = Active();
    for (int i = 0; i < a.size; ++i)
        if (UIDrawCall* dc = a.buffer[i]; dc && dc->gameObject() && dc->gameObject()->activeInHierarchy())
            dc->OnWillRenderObject();
}

// OnDisable drops the material instance, so the next UpdateMaterials has to build one.
void UIDrawCall::OnEnable() { mRebuildMat = true; }

// Releases the shared materials and textures, so that an idle draw call does not keep them alive.
// Create supplies them again on reuse.
void UIDrawCall::OnDisable() {
    panel = nullptr;
    manager = nullptr;
    mMaterial.reset();
    mTexture.reset();
    clipTexture.reset();
    if (mRenderer) mRenderer->material.reset();
    mDynamicMat.reset();
}

void UIDrawCall::OnDestroy() {
    // Both lists hold raw pointers, so a destroyed draw call must leave whichever one it is in.
    Active().Remove(this);
    Inactive().Remove(this);
    mMesh.reset();
    if (mFilter) mFilter->mesh.reset();
}

}  // namespace wc
