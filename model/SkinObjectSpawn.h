#pragma once
// The spawners of animated skinned models. A model is made of parts (a mesh
// holder and a material each), a bone object that becomes the template's
// root, and a controller with its clips. SkinObjectSpawn keeps the parts of
// a build, attaches the controller (through an override controller shared by
// every template of the clip set), and puts the parts on the bone object:
// SingleSkinObjectSpawn takes its one part ("body") as it is,
// MultiSkinObjectSpawn merges parts of equal materials and combines the
// groups into one mesh of one sub-mesh per group.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/pool/IPooledObjSupporter.h"
#include "core/pool/ObjectPool.h"
#include "engine/render/Renderers.h"
#include "model/MeshHolder.h"
#include "model/ObjectSpawn.h"

namespace wc {

class PartElement : public IPooledObjSupporter {
public:
    static ObjectPool<PartElement>& ElementPool();
    static PartElement* Create();
    static void InPool(PartElement* element);
    void Release() { InPool(this); }
    void Reset() override;

    // Kept when the asset is a mesh holder (else none).
    void SetMeshAsset(const std::shared_ptr<engine::Object>& mesh);
    // A null material is ignored.
    void SetMaterial(std::shared_ptr<engine::Material> mat);
    const std::vector<std::string>* GetBoneNames() const { return meshHolder ? &meshHolder->BoneContent : nullptr; }
    // A copy of the holder's content whose root renderer draws with the
    // part's material; the caller destroys `copy`. Null (a warning) without
    // a mesh holder or a renderer on its content.
    engine::SkinnedMeshRenderer* GetSkinnedMeshRenderer(engine::GameObject*& copy) const;

    std::shared_ptr<engine::Material> material;
    std::shared_ptr<MeshHolder> meshHolder;
    // The holder is shared through the resource cache (other templates use
    // its mesh): a combine never unloads it.
    bool sharedHolder = false;
};

class SkinObjectSpawn : public ObjectSpawn {
public:
    static constexpr const char* MainPartName = "body";
    static constexpr int mMaxPartCount = 10;
    static constexpr int kMaxCombineEntries = 2 * mMaxPartCount;

    SkinObjectSpawn(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate)
        : ObjectSpawn(id, sceneKey, eType, useDummyRes, rapidCreate) {}
    ~SkinObjectSpawn() override { ClearConfiguration(); }

    void Reset() override;
    void Destroy() override;
    engine::GameObject* Generate(bool notFromTemplate) override;

    void ClearConfiguration();
    // A part by lower-case name, replacing one of the same name.
    PartElement* AddPart(const std::string& partName);
    PartElement* FindPart(const std::string& partName) const;
    bool LoadMesh(const std::string& partName, const std::shared_ptr<engine::Object>& meshAsset,
                  const std::string& meshName, bool fromCache);
    bool LoadMaterial(const std::string& partName, std::shared_ptr<engine::Material> mat, const std::string& matName);
    // Puts the first controller of the clip set on the object's animator,
    // through the override controller the cache entry of the set keeps.
    void AddAnimClip(engine::GameObject* go, const std::vector<engine::Ref<engine::Object>>* animList,
                     const std::string& animName);
    void AddAnimDependResKey(const std::string& animName);
    // The pre-load clips the clip set has not loaded yet.
    std::vector<std::string> GetPreLoadAnims(const ModelResourceManager::ResValue& value) const;
    // Binds the combined mesh to the template: null on failure.
    engine::GameObject* CombineGameObject(engine::GameObject* root, bool changeElement) override = 0;

    const std::vector<std::pair<std::string, PartElement*>>& Configuration() const { return mCurrentConfiguration; }

    std::string mBoneName;
    std::string mAnimName;
    std::vector<std::string> mPreLoadAnims;

protected:
    // The common start of a build: the factory looked up again, the dummy
    // taken when asked for, the description checked (the warning when it
    // is not valid) and its bone, animation and pre-load clips kept. False
    // when the build goes no further.
    bool BeginCreate(VisualPropertyInfo& vpi, bool valid, const char* warning);
    // The transforms of the root's active hierarchy, the root first.
    static void CollectBones(engine::GameObject* root, std::vector<engine::Transform*>& into);
    // For each name in order, the first transform of that name; names
    // without a match add nothing.
    static void MatchBones(const std::vector<engine::Transform*>& all, const std::vector<std::string>& names,
                           std::vector<engine::Ref<engine::Transform>>& into);

    // Parts in the order they were added.
    std::vector<std::pair<std::string, PartElement*>> mCurrentConfiguration;
    std::vector<engine::Transform*> mAllBones;
    std::vector<std::string> mAlreadyAddAnimDependList;
};

class SingleSkinObjectSpawn : public SkinObjectSpawn {
public:
    using SkinObjectSpawn::SkinObjectSpawn;
    void CreateWithConfig(VisualPropertyInfo& vpi) override;
    engine::GameObject* CombineGameObject(engine::GameObject* root, bool changeElement) override;
};

class MultiSkinObjectSpawn : public SkinObjectSpawn {
public:
    static constexpr const char* ChangeElemetMeshName = "_changeElement";
    static constexpr const char* NewMeshName = "_newMesh";
    static constexpr const char* TmpMeshName = "tmpMesh";

    using SkinObjectSpawn::SkinObjectSpawn;
    void CreateWithConfig(VisualPropertyInfo& vpi) override;
    engine::GameObject* CombineGameObject(engine::GameObject* root, bool changeElement) override;

private:
    // The combined mesh this spawner made: the only one a later combine may
    // write into (a mesh the bone object came with may be shared).
    std::weak_ptr<engine::Mesh> mMadeMesh;
};

}  // namespace wc
