#pragma once
// What a static mesh bundle holds for the spawners: the bone names the
// mesh is skinned to, in the mesh's own order, and the object carrying the
// renderer. The spawner binds the bones by name on the target skeleton and
// takes the renderer from the content object.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace wc {

class MeshHolder : public engine::Object {
public:
    MeshHolder() : engine::Object("MeshHolder") {}
    explicit MeshHolder(std::string name) : engine::Object(std::move(name)) {}

    std::vector<std::string> BoneContent;
    engine::Ref<engine::GameObject> MeshContent;
};

}  // namespace wc
