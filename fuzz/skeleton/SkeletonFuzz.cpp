// Feeds arbitrary bytes to the skeleton-data reader: it must refuse or read
// without crashing, reading out of bounds or allocating by a forged count;
// what it reads poses, animates and meshes without fault.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/render/Mesh.h"
#include "engine/skeletal/AnimationState.h"
#include "engine/skeletal/MeshGenerator.h"
#include "engine/skeletal/SkeletonCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine::skeletal;
    std::string error;
    auto d = DecodeSkeletonData(std::span<const std::uint8_t>(data, size), error);
    if (!d) return 0;
    Skeleton sk(d);
    AnimationState state(std::make_shared<AnimationStateData>(d));
    for (const auto& a : d->animations) {
        state.SetAnimation(0, a.name, true);
        state.Update(0.37f);
        sk.SetBonesToSetupPose();
        state.Apply(sk);
        sk.UpdateWorldTransform();
        engine::Mesh mesh;
        std::vector<std::shared_ptr<engine::Material>> mats;
        MeshGenerator().Generate(sk, {}, mesh, mats);
    }
    return 0;
}
