/*
 * Builds the template of a skinned model from separately loaded parts. BeginCreate and AddPart set
 * up the empty parts, LoadMesh and LoadMaterial fill them as assets arrive, and AddAnimClip
 * attaches the controller. Generate then calls the subclass's CombineGameObject on a ready
 * template, which puts the parts' meshes on its root renderer, and takes the model from the
 * factory. Parts are rented from a pool shared by all spawners and go back through
 * ClearConfiguration, so pointers to them must not be kept past it.
 */
#include "model/SkinObjectSpawn.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/log/ZLog.h"
#include "engine/anim/Animation.h"
#include "model/TemplateFactoryManager.h"

namespace wc {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Runs `f` with the root switched active, putting an inactive root back.
template <class F>
engine::GameObject* WithRootActive(engine::GameObject* root, F&& f) {
    // Both combines run inside this because CollectBones visits only the active hierarchy: under
    // an inactive root it would miss the bones.
    const bool wasActive = root->activeSelf();
    root->SetActive(true);
    engine::GameObject* out = f();
    if (!wasActive && !root->IsDestroyed()) root->SetActive(false);
    return out;
}

}  // namespace

// ---- PartElement ----------------------------------------------------------------

ObjectPool<PartElement>& PartElement::ElementPool() {
    static ObjectPool<PartElement> pool;
    static const bool init = pool.Initialize({}, 5, 30);
    (void)init;
    return pool;
}

PartElement* PartElement::Create() {
    return ElementPool().RentObject();
}

void PartElement::InPool(PartElement* element) {
    if (!element) return;
    ObjectPool<PartElement>& pool = ElementPool();
    if (const int key = pool.KeyOf(element)) pool.GiveBackObject(key);
}

// Drops the shared pointers so that a pooled part does not keep assets alive, and clears the
// shared flag so that it does not carry over to the next user.
void PartElement::Reset() {
    material.reset();
    meshHolder.reset();
    sharedHolder = false;
}

void PartElement::SetMeshAsset(const std::shared_ptr<engine::Object>& mesh) {
    meshHolder = std::dynamic_pointer_cast<MeshHolder>(mesh);
}

void PartElement::SetMaterial(std::shared_ptr<engine::Material> mat) {
    if (mat) material = std::move(mat);
}

// The copy is handed out even when null is returned for a missing renderer, so a caller has to
// destroy it on both paths.
engine::SkinnedMeshRenderer* PartElement::GetSkinnedMeshRenderer(engine::GameObject*& copy) const {
    copy = nullptr;
    engine::GameObject* content = meshHolder ? meshHolder->MeshContent.get() : nullptr;
    if (!content) {
        ZLog::LogWarning("GetSkinnedMeshRenderer null");
        return nullptr;
    }
    copy = engine::GameObject::Instantiate(content);
    auto* r = copy ? copy->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
    if (!r) {
        ZLog::LogWarning("GetSkinnedMeshRenderer null");
        return nullptr;
    }
    r->set_sharedMaterial(material);
    return r;
}

// ---- SkinObjectSpawn ------------------------------------------------------------

void SkinObjectSpawn::Reset() {
    ObjectSpawn::Reset();
    ClearConfiguration();
    mAllBones.clear();
    mBoneName.clear();
    mAlreadyAddAnimDependList.clear();
}

void SkinObjectSpawn::Destroy() {
    ObjectSpawn::Destroy();
    ClearConfiguration();
}

void SkinObjectSpawn::ClearConfiguration() {
    for (auto& [name, e] : mCurrentConfiguration) PartElement::InPool(e);
    mCurrentConfiguration.clear();
}

PartElement* SkinObjectSpawn::FindPart(const std::string& partName) const {
    // AddPart stores keys in lower case, so the name asked for is folded the same way: "Body"
    // finds "body".
    const std::string key = Lower(partName);
    for (const auto& [name, e] : mCurrentConfiguration)
        if (name == key) return e;
    return nullptr;
}

PartElement* SkinObjectSpawn::AddPart(const std::string& partName) {
    PartElement* e = PartElement::Create();
    if (!e) return nullptr;
    const std::string key = Lower(partName);
    for (auto& [name, old] : mCurrentConfiguration)
        if (name == key) {
            // The old part goes back to the pool and the new one takes its slot, so the order of
            // the parts, which decides the order of the material groups, stays as it was.
            PartElement::InPool(old);
            old = e;
            return e;
        }
    mCurrentConfiguration.emplace_back(key, e);
    return e;
}

bool SkinObjectSpawn::LoadMesh(const std::string& partName, const std::shared_ptr<engine::Object>& meshAsset,
                               const std::string& meshName, bool fromCache) {
    // Each early return comes before AddDependResKey, so a destroyed spawner, a missing asset or
    // an unknown part adds no dependency. True means that the part was found, not that the asset
    // proved to be a mesh holder.
    if (mAlreadyDestroyed || !meshAsset) return false;
    PartElement* e = FindPart(partName);
    if (!e) return false;
    e->SetMeshAsset(meshAsset);
    e->sharedHolder = fromCache;
    AddDependResKey(ModelResourceManager::ResCacheType::ObjectType, meshName, true);
    return true;
}

bool SkinObjectSpawn::LoadMaterial(const std::string& partName, std::shared_ptr<engine::Material> mat,
                                   const std::string& matName) {
    if (mAlreadyDestroyed) return false;
    PartElement* e = FindPart(partName);
    if (!e) return false;
    e->SetMaterial(std::move(mat));
    AddDependResKey(ModelResourceManager::ResCacheType::MaterialType, matName, true);
    return true;
}

void SkinObjectSpawn::AddAnimDependResKey(const std::string& animName) {
    if (std::find(mAlreadyAddAnimDependList.begin(), mAlreadyAddAnimDependList.end(), animName) !=
        mAlreadyAddAnimDependList.end())
        return;
    mAlreadyAddAnimDependList.push_back(animName);
    AddDependResKey(ModelResourceManager::ResCacheType::AnimationType, animName, true);
}

void SkinObjectSpawn::AddAnimClip(engine::GameObject* go, const std::vector<engine::Ref<engine::Object>>* animList,
                                  const std::string& animName) {
    if (!animList || mAlreadyDestroyed || !go) {
        if (!mAlreadyDestroyed)
            ZLog::Log("AddAnimClip failed, this.mAlreadyDestroyed={0}, animList={1}, animName={2}, gameobjet={3}",
                      mAlreadyDestroyed, animList ? "list" : "null", animName, go ? go->name() : std::string("null"));
        return;
    }
    ModelResourceManager::ResValue* entry =
        ModelResourceManager::GetInstance().GetResCache(ModelResourceManager::ResCacheType::AnimationType, mAnimName);
    if (entry) entry->AddReferenceFac(mTemplateFactory);
    AddAnimDependResKey(animName);
    auto* animator = go->GetComponent<engine::Animator>();
    if (!animator) animator = go->AddComponent<engine::Animator>();
    if (animator->runtimeAnimatorController()) return;
    if (entry) {
        // The cache entry may hold the override controller made for an earlier template; reusing
        // it lets templates of one clip set share a single controller. Otherwise the list is
        // searched and the result stored in the entry for the next one.
        if (auto kept = std::dynamic_pointer_cast<engine::AnimatorOverrideController>(entry->obj.shared())) {
            animator->set_runtimeAnimatorController(std::move(kept));
        } else {
            // Last to first, so the first controller of the list is the one
            // in use and kept.
            for (auto it = animList->rbegin(); it != animList->rend(); ++it) {
                auto base = std::dynamic_pointer_cast<engine::RuntimeAnimatorController>(it->shared());
                // Override controllers are passed over, so that no override is built on another;
                // other asset types fail the cast and are skipped as well. For a list of A, a clip
                // and B, B is set first and then replaced by A.
                if (!base || dynamic_cast<engine::AnimatorOverrideController*>(base.get())) continue;
                auto over = std::make_shared<engine::AnimatorOverrideController>(base);
                animator->set_runtimeAnimatorController(over);
                entry->obj = engine::Ref<engine::Object>(std::static_pointer_cast<engine::Object>(over));
            }
        }
    }
    if (!animator->runtimeAnimatorController())
        ZLog::LogWarning("[KeyPath] Load animatiorController failed, AnimName:{0}, trace:{1}", animName, mTemplateKey);
}

std::vector<std::string> SkinObjectSpawn::GetPreLoadAnims(const ModelResourceManager::ResValue& value) const {
    std::vector<std::string> out = mPreLoadAnims;
    // Goes from the end so that an erase moves only entries already checked: with a, b, c and b
    // loaded, b goes at index 1 and a is still at index 0.
    for (std::size_t i = out.size(); i-- > 0;)
        if (value.GetOneAnimationLoadCompleted(out[i])) out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
    return out;
}

void SkinObjectSpawn::CollectBones(engine::GameObject* root, std::vector<engine::Transform*>& into) {
    into.clear();
    root->VisitTree(false, [&into](engine::GameObject* g) {
        into.push_back(g->transform());
        return false;
    });
}

// The result follows the order of the names, not of the hierarchy, because a skinned mesh refers
// to its bones by index. The first match ends the inner search, so of two transforms with one name
// the one nearer the front of the list wins. A name listed twice adds its transform twice.
void SkinObjectSpawn::MatchBones(const std::vector<engine::Transform*>& all, const std::vector<std::string>& names,
                                 std::vector<engine::Ref<engine::Transform>>& into) {
    for (const std::string& n : names)
        for (engine::Transform* t : all)
            if (t->gameObject() && t->gameObject()->name() == n) {
                into.emplace_back(t);
                break;
            }
}

engine::GameObject* SkinObjectSpawn::Generate(bool) {
    if (IsUsingDummy()) return mGameObject;
    // The first model of a ready template puts the parts on it, once.
    TemplateFactory* f = mTemplateFactory;
    if (f && f->IsReady() && f->GetTemplateGameObject()) {
        if (!CombineGameObject(f->GetTemplateGameObject(), false)) {
            // A template without its parts must not be copied, so the factory goes back to EMPTY
            // and no model is returned.
            f->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
            return nullptr;
        }
    }
    return GetObjectFromTemplateFactory();
}

// ---- SingleSkinObjectSpawn ------------------------------------------------------

bool SkinObjectSpawn::BeginCreate(VisualPropertyInfo& vpi, bool valid, const char* warning) {
    // RunPass deletes expired factories, so a pointer kept from an earlier build may be stale; the
    // key is looked up afresh.
    mTemplateFactory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey);
    if (TryUseDummyRes(vpi)) return false;
    if (!valid) {
        ZLog::LogWarning(warning);
        return false;
    }
    mPreLoadAnims = vpi.getPreloadAnims();
    mBoneName = vpi.boneName();
    mAnimName = vpi.animName();
    return true;
}

void SingleSkinObjectSpawn::CreateWithConfig(VisualPropertyInfo& vpi) {
    // The description's own part name is not used: the one part is "body".
    if (BeginCreate(vpi, vpi.CheckIsValidSingleSkin(), "Create SingleSkinObjectSpawn failed:invalid VisualPropertyInfo"))
        AddPart(MainPartName);
}

// Puts the mesh, materials and bones of the one part on the root's own renderer, adding a renderer
// when there is none. Failures are thrown inside and turned into a warning and null here, on which
// Generate empties the factory.
engine::GameObject* SingleSkinObjectSpawn::CombineGameObject(engine::GameObject* root, bool) {
    if (!root) return nullptr;
    try {
        return WithRootActive(root, [&]() -> engine::GameObject* {
            PartElement* body = FindPart(MainPartName);
            if (!body) throw std::runtime_error("the part \"body\" is missing");
            engine::GameObject* copy = nullptr;
            engine::SkinnedMeshRenderer* part = body->GetSkinnedMeshRenderer(copy);
            if (!part) {
                // The copy exists even without a renderer; it has to go before the throw, or it
                // would stay in the scene.
                if (copy) engine::Object::DestroyImmediate(copy);
                throw std::runtime_error("the part \"body\" has no skinned renderer");
            }
            auto* target = root->GetComponent<engine::SkinnedMeshRenderer>();
            if (!target) target = root->AddComponent<engine::SkinnedMeshRenderer>();
            if (const auto* names = body->GetBoneNames(); names && !names->empty()) {
                if (mAllBones.empty()) CollectBones(root, mAllBones);
                std::vector<engine::Ref<engine::Transform>> bones;
                MatchBones(mAllBones, *names, bones);
                target->bones = std::move(bones);
            }
            target->sharedMesh = part->sharedMesh;
            target->set_sharedMaterials(part->sharedMaterials());
            engine::Object::DestroyImmediate(copy);
            if (target->sharedMesh) target->sharedMesh->UploadMeshData(true);
            return root;
        });
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}", e.what());
        return nullptr;
    }
}

// ---- MultiSkinObjectSpawn -------------------------------------------------------

void MultiSkinObjectSpawn::CreateWithConfig(VisualPropertyInfo& vpi) {
    if (BeginCreate(vpi, vpi.CheckIsValidMultiSkin(), "Create MultiSkinObjectSpawn failed :invalid VisualPropertyInfo"))
        for (const std::string& part : vpi.partName()) AddPart(part);
}

// Works in two stages. Source meshes are first grouped by material and each group is merged into
// one mesh; the group meshes then become the sub-meshes of the final one. Groups and materials are
// kept in the same order, so material i draws sub-mesh i. With materials A, B, A the first and
// third part share group 0, the second is group 1, and the result has two sub-meshes.
engine::GameObject* MultiSkinObjectSpawn::CombineGameObject(engine::GameObject* root, bool changeElement) {
    if (!root) return nullptr;
    try {
        return WithRootActive(root, [&]() -> engine::GameObject* {
            // Every list starts empty at every combine: entries of an earlier
            // combine are never touched again.
            std::vector<std::shared_ptr<engine::Material>> materials;
            std::vector<std::vector<engine::CombineInstance>> groups;
            std::vector<std::vector<engine::Ref<engine::Transform>>> groupBones;
            std::vector<std::shared_ptr<engine::Mesh>> owned;  // source meshes this build may unload
            mAllBones.clear();
            int entries = 0;
            bool bodyWithoutBones = false;
            if (mCurrentConfiguration.empty()) throw std::runtime_error("the model has no parts");
            for (const auto& [name, element] : mCurrentConfiguration) {
                engine::GameObject* copy = nullptr;
                engine::SkinnedMeshRenderer* part = element->GetSkinnedMeshRenderer(copy);
                // The shared pointers keep mesh and material alive once the copy is destroyed;
                // afterwards part is tested for null but not dereferenced.
                const auto material = part ? part->sharedMaterial() : nullptr;
                const auto mesh = part ? part->sharedMesh : nullptr;
                if (copy) engine::Object::DestroyImmediate(copy);
                if (!part) throw std::runtime_error("the part \"" + name + "\" has no mesh holder");
                if (!mesh) throw std::runtime_error("the part \"" + name + "\" has no mesh");
                std::size_t g = 0;
                while (g < materials.size() && !IsMaterialEqual(materials[g].get(), material.get())) ++g;
                if (g == materials.size()) {
                    // The limit counts distinct materials, not parts: twelve parts using three
                    // materials pass, an eleventh material fails.
                    if (static_cast<int>(materials.size()) == mMaxPartCount)
                        throw std::runtime_error("more than " + std::to_string(mMaxPartCount) +
                                                 " materials in one model");
                    materials.push_back(material);
                    groups.emplace_back();
                    groupBones.emplace_back();
                }
                for (int s = 0; s < std::max(1, mesh->subMeshCount()); ++s) groups[g].push_back({mesh, s});
                entries += std::max(1, mesh->subMeshCount());
                if (!element->sharedHolder) owned.push_back(mesh);
                const auto* names = element->GetBoneNames();
                if (names && !names->empty()) {
                    if (mAllBones.empty()) CollectBones(root, mAllBones);
                    MatchBones(mAllBones, *names, groupBones[g]);
                } else if (name == MainPartName) {
                    // Only the main part decides this: a body without bone names leaves the bones
                    // of the root's renderer in place, even if other parts have matched some.
                    bodyWithoutBones = true;
                }
            }
            std::vector<engine::CombineInstance> finals;
            std::vector<engine::Ref<engine::Transform>> bones;
            std::vector<std::shared_ptr<engine::Mesh>> merged;
            for (std::size_t g = 0; g < groups.size(); ++g) {
                if (groups[g].size() < 2) {
                    finals.push_back({groups[g].front().mesh, groups[g].front().subMeshIndex});
                } else {
                    auto tmp = std::make_shared<engine::Mesh>();
                    tmp->set_name(TmpMeshName);
                    if (!tmp->CombineMeshes(groups[g], true))
                        throw std::runtime_error("a part's mesh is no longer readable");
                    merged.push_back(tmp);
                    finals.push_back({tmp, 0});
                    // The total is the source sub-meshes plus one for each merged group. For the
                    // A, B, A case with one sub-mesh each that is 3 + 1 = 4, against a limit of 2
                    // * 10 = 20.
                    ++entries;
                }
                if (entries > kMaxCombineEntries)
                    throw std::runtime_error("more than " + std::to_string(kMaxCombineEntries) +
                                             " mesh entries in one model");
                // Appended in the same group order as finals, so the bone list lines up with the
                // meshes being combined.
                bones.insert(bones.end(), groupBones[g].begin(), groupBones[g].end());
            }
            std::shared_ptr<engine::Mesh> kept;
            if (auto* target = root->GetComponent<engine::SkinnedMeshRenderer>()) {
                std::shared_ptr<engine::Mesh> mesh;
                bool isNew = false;
                if (finals.size() < 2) {
                    // With one group there is nothing left to combine. The mesh is either the
                    // merged one made just above, which counts as new, or the part's own source
                    // mesh, used directly and then neither renamed nor uploaded here.
                    for (const auto& m : merged)
                        if (m == finals.front().mesh) mesh = m;
                    isNew = static_cast<bool>(mesh);
                    if (!mesh)
                        for (const auto& m : owned)
                            if (m == finals.front().mesh) mesh = m;
                    if (!mesh) mesh = std::const_pointer_cast<engine::Mesh>(finals.front().mesh);
                } else {
                    // Only a mesh this spawner made may be written over: the
                    // bone object's own mesh may be shared by other objects.
                    mesh = target->sharedMesh;
                    if (!mesh || changeElement || mesh != mMadeMesh.lock()) {
                        mesh = std::make_shared<engine::Mesh>();
                        isNew = true;
                    }
                    if (!mesh->CombineMeshes(finals, false))
                        throw std::runtime_error("a part's mesh is no longer readable");
                }
                if (isNew) {
                    mesh->UploadMeshData(true);
                    mesh->set_name(root->name() + (changeElement ? ChangeElemetMeshName : NewMeshName));
                    // Held weakly, so this does not keep the mesh alive. Once it is gone, lock()
                    // gives null, which matches no mesh, and the next combine of several groups
                    // makes a new one.
                    mMadeMesh = mesh;
                }
                target->sharedMesh = mesh;
                // Remembered so that the unload below spares a source mesh that became the final
                // mesh itself.
                kept = mesh;
                if (!bodyWithoutBones) target->bones = std::move(bones);
                target->set_sharedMaterials(materials);
            }
            // The source meshes are in the combined one now; those of shared
            // mesh holders stay, as other templates still build from them.
            for (const auto& m : owned)
                if (m != kept) m->UnloadData();
            return root;
        });
    } catch (const std::exception& e) {
        ZLog::LogError("MultiSkinObjectSpawn combine failed: {0}", e.what());
        return nullptr;
    }
}

}  // namespace wc
