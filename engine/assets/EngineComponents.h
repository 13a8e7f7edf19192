#pragma once
// Registers the field descriptions of the engine's own components (mesh
// filter, mesh and skinned mesh renderers, camera, animator, particle
// system, trail renderer). Each subsystem registers its components the same
// way from its own set-up function; the bundle tool calls every one.
namespace engine {

void RegisterEngineComponents();

}  // namespace engine
