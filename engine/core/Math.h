#pragma once
// All value types of the scene graph in one include.
#include "engine/core/MathColor.h"
#include "engine/core/MathQuaternion.h"
#include "engine/core/MathVector.h"
