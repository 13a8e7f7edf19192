#pragma once
// What a static mesh bundle holds for the spawners (the bundle reader makes
// it): the bone names the mesh is skinned to, in the mesh's own order, and
// the object carrying the renderer.
#include "engine/assets/MeshHolder.h"

namespace wc {

using MeshHolder = engine::MeshHolder;

}  // namespace wc
