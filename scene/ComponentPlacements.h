#pragma once
// The component placement list of a 2D map ("component_info"): an array of
// placement records in the published binary object-graph format, read by a
// strict reader that knows one shape only:
//
//   header (root id = the array's id, version 1.0)
//   library (one; every class record names it)
//   a one-dimensional array of class PrefabTransformInfoProto
//   elements: a record inline (the first with its member list and types,
//   later ones by the id of that list), a reference to a record given later
//   at top level, or nulls (single or in runs)
//   members, by position: name (a string, a reference to an earlier
//   string, or null) and ten single-precision floats
//   end
//
// Nothing is resolved by name: a record of any other class, member count or
// member type, any other record kind, an unknown or repeated id, a count or
// length above its bound, a truncated or trailing byte refuses the whole
// list (one reason, nothing kept). The writer makes the same shape (our map
// tools, the bundle tool and the tests).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wc {

// One component placement: bundle and object name, world position, world
// rotation (a quaternion stored w first) and scale.
struct PrefabTransformInfoProto {
    std::string name;
    float px = 0, py = 0, pz = 0;
    float rw = 1, rx = 0, ry = 0, rz = 0;
    float sx = 1, sy = 1, sz = 1;
    bool operator==(const PrefabTransformInfoProto&) const = default;
};

class ComponentPlacements {
public:
    static constexpr const char* kClassName = "PrefabTransformInfoProto";
    static constexpr std::size_t kMaxPlacements = 65536;
    static constexpr std::size_t kMaxStringBytes = 1024;

    // The placements in array order (null elements skipped); nullopt with
    // `error` set for anything else than the shape above.
    static std::optional<std::vector<PrefabTransformInfoProto>> Read(std::span<const std::uint8_t> bytes,
                                                                     std::string& error);
    // The stream of a list; repeated names are written as references.
    static std::vector<std::uint8_t> Write(const std::vector<PrefabTransformInfoProto>& list,
                                           const std::string& library = "MapTools");
    // A placement name that is safe as part of a bundle path and an object
    // name: not empty, no "..", no slash or backslash, no control character.
    static bool IsSafeName(const std::string& name);
};

}  // namespace wc
