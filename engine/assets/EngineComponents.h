#pragma once
// Registers the field descriptions of the engine's own components (mesh
// filter, mesh renderer, camera, particle system, trail renderer). Each
// subsystem registers its components the same way from its own set-up
// function; the bundle tool calls every one.
namespace engine {

void RegisterEngineComponents();

}  // namespace engine
