#pragma once
// Registers the template fields of the skeleton renderer and animation
// components (templates of skeleton bundles carry them).
namespace engine::skeletal {

void RegisterSkeletalComponents();

}  // namespace engine::skeletal
