#pragma once
// Layer names and ids (0 to 31). The built-in names are always there; the
// project's own names come with the scenes and may be set at start-up.
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
public:
    static constexpr int kCount = 32;

    // The id of a layer name; -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // The name of a layer id; empty for an unnamed or invalid id.
    static std::string LayerToName(int layer);
    // Names (or with an empty name, clears) a layer; ids outside 0..31 are
    // ignored.
    static void SetLayerName(int layer, std::string name);
    // The bit mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    // Back to the built-in table.
    static void ResetNames();
};

}  // namespace engine
