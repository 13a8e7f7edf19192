#pragma once
// The registration tables of the scene classes: the object-template map
// loader, the map instance, path points and movement records.
#include "bindings/Binding.h"

namespace wc::bind {

// Global module.
ClassReg PrefabSceneLoadManagerWrap();
ClassReg MapInstanceWrap();
ClassReg ShaderManagerWrap();
ClassReg AStarPointWrap();
ClassReg FWMovementWrap();
ClassReg TerrainHelperWrap();
ClassReg SceneLoadHelperWrap();

}  // namespace wc::bind
