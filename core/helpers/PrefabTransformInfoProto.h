#pragma once
// Placement of one component object of a 2D map, read from the map's JSON.
#include <nlohmann/json.hpp>

#include <string>

namespace wc {

struct PrefabTransformInfoProto {
    std::string name;
    float px = 0, py = 0, pz = 0;
    float rw = 0, rx = 0, ry = 0, rz = 0;
    float sx = 0, sy = 0, sz = 0;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PrefabTransformInfoProto, name, px, py, pz, rw, rx, ry, rz, sx, sy, sz)

}  // namespace wc
