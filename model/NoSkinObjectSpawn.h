#pragma once
// The spawner of a static model: one mesh with one material and, when
// named, a bone object whose bones drive the mesh, without animations. The
// mesh holder and the material are cached for the next model of any key;
// the bone object is not. The steps after the load are spread over frames
// (mesh, bone, material), so copying objects and reading the material do
// not fall into one frame.
#include <memory>
#include <string>

#include "engine/render/Material.h"
#include "model/MeshHolder.h"
#include "model/ObjectSpawn.h"

namespace engine {
class Task;
}

namespace wc {

class NoSkinObjectSpawn : public ObjectSpawn {
public:
    NoSkinObjectSpawn(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate);

    void Reset() override;
    void CreateWithConfig(VisualPropertyInfo& vpi) override;
    void LoadAsset(const std::string& meshName, const std::string& materialName, const std::string& boneName);
    void AssetLoadingComplete(WWWLoaderBatch* batch);
    engine::Task CoroutineHandleLoadingComplete(WWWLoaderBatch* batch);
    bool LoadMesh(MeshHolder* meshHolder, const std::string& meshName);
    // Puts the bone object under the mesh object; the renderer's bones are
    // the holder's names found in the bone hierarchy (first ordinal match).
    void AddBoneToGameObject(engine::GameObject* boneObj, const MeshHolder* mh);
    bool LoadMaterial();
    void SetTemplateGameObjectDirectly();

    std::string mMeshFileName;
    std::string mMaterialFileName;
    std::string mBoneFileName;
    engine::GameObject* mMeshObj = nullptr;
    std::shared_ptr<engine::Material> mMaterialObj;
    // The bones found for the renderer, in the holder's order.
    std::vector<engine::Transform*> mBones;
};

}  // namespace wc
