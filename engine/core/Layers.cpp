/*
 * Keeps one process-wide table of 32 layer names, indexed by layer id, and searches it in both
 * directions. The table is filled with the built-in names on first use, and a rename shows in
 * every later lookup and mask.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {

namespace {

std::array<std::string, LayerMask::kCount> DefaultNames() {
    std::array<std::string, LayerMask::kCount> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    // The project's layers, used by the scenes and the client's layer table.
    const char* project[] = {"UI_UP",  "UI_DOWN",      "UI_UP_2",     "UI_DOWN_2", "Terrain",
                             "Player", "Avatar",       "Effect",      "AttachEffect", "SceneEffect",
                             "AirWall", "UI_3D",       "Shadow_Only"};
    // Position in the list decides the id: UI_UP gets 8, Terrain 12, Shadow_Only 20. Inserting a
    // name midway shifts the ids after it.
    int id = 8;
    for (const char* p : project) n[id++] = p;
    return n;
}

std::array<std::string, LayerMask::kCount>& Names() {
    static std::array<std::string, LayerMask::kCount> names = DefaultNames();
    return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match slot 3.
    if (name.empty()) return -1;
    auto& n = Names();
    for (int i = 0; i < kCount; ++i) {
        if (n[i] == name) return i;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return Names()[layer];
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kCount) return;
    Names()[layer] = std::move(name);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names) {
        int id = NameToLayer(n);
        // The test keeps -1 out of the shift. "Default" and "UI" give 1 | 32 = 33.
        if (id >= 0) mask |= 1 << id;
    }
    return mask;
}

void LayerMask::ResetNames() { Names() = DefaultNames(); }

}  // namespace engine
