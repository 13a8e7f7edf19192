#pragma once
// A data asset of a static mesh bundle: the bone names the mesh is skinned
// to, in the mesh's own order, and the template of the same bundle whose
// root carries the mesh and its renderer. A spawner binds the bones by name
// on the target skeleton and takes the renderer from a copy of the content.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Asset.h"

namespace engine {

class MeshHolder : public Asset {
public:
    explicit MeshHolder(std::string name = "MeshHolder") : Asset(AssetType::MeshHolder, std::move(name)) {}

    std::vector<std::string> BoneContent;
    Ref<GameObject> MeshContent;
};

}  // namespace engine
