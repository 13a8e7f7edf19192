// Writes the sources of the demo's 2D tile map "demo2d" into the folder given
// as argv[1]: the map data description for `wmap` (8 x 4 zone cells, a wall
// in row 2), the scene object (3 x 2 ground tiles under "res", an empty
// "mask", the "component" slot, and the ground picture facing the map
// camera behind everything), its tile and ground pictures, two placements of
// the lamp component, and the bundle tool's manifest for the scene, map
// data, placement and component bundles.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Png.h"

namespace {

using json = nlohmann::json;

void WritePng(const std::string& path, int side, std::uint8_t r, std::uint8_t g, std::uint8_t b, int stripe) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side * side * 4));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::size_t i = static_cast<std::size_t>((y * side + x) * 4);
            // Soft diagonal furrows, so the ground reads as ground.
            const int shade = ((x + y) / stripe) % 2 ? 18 : 0;
            rgba[i + 0] = static_cast<std::uint8_t>(std::min(255, r + shade));
            rgba[i + 1] = static_cast<std::uint8_t>(std::min(255, g + shade));
            rgba[i + 2] = static_cast<std::uint8_t>(std::min(255, b + shade));
            rgba[i + 3] = 255;
        }
    const std::vector<std::uint8_t> png = engine::EncodePng(side, side, rgba);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// A w x h quad in the XZ plane around the origin (the loader's tile quad).
json Quad(const std::string& name, float w, float h) {
    return {{"name", name},
            {"type", "mesh"},
            {"positions", {{-w / 2, 0.01, -h / 2}, {w / 2, 0.01, -h / 2}, {w / 2, 0.01, h / 2}, {-w / 2, 0.01, h / 2}}},
            {"uvs", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
            {"submeshes", {{0, 2, 1, 0, 3, 2}}}};
}

json Material(const std::string& name, const std::string& shader, const std::string& texture) {
    return {{"name", name}, {"type", "material"}, {"shader", shader}, {"properties", {{"_MainTex", texture}}}};
}

json Shown(const std::string& name, const std::string& mesh, const std::string& material) {
    return {{"name", name},
            {"components",
             {{{"type", "MeshFilter"}, {"fields", {{"mesh", mesh}}}},
              {{"type", "MeshRenderer"}, {"fields", {{"material", material}}}}}}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    constexpr int kTilesX = 3, kTilesY = 2, kTile = 16;

    std::ofstream(dir + "/demo2d_map.json") << json{{"zone", {"........", "........", "###.####", "........"}}}.dump();

    json sceneAssets = json::array();
    sceneAssets.push_back(Quad("tile", kTile, kTile));
    sceneAssets.push_back(Quad("ground", 20, 10));
    json res = {{"name", "res"}, {"children", json::array()}};
    for (int i = 0; i < kTilesX; ++i)
        for (int j = 0; j < kTilesY; ++j) {
            const std::string name = std::to_string(i) + "_" + std::to_string(j);
            const std::string key = "demo2d_" + name;
            WritePng(dir + "/" + key + ".png", 32, static_cast<std::uint8_t>(70 + 20 * i), 110,
                     static_cast<std::uint8_t>(60 + 30 * j), 4);
            sceneAssets.push_back({{"name", key}, {"type", "texture"}, {"file", key + ".png"}});
            sceneAssets.push_back(Material(key, "Z/Scene/SpriteAlphaOrder5", key));
            json tile = Shown(name, "tile", key);
            tile["position"] = {(i - 1) * kTile, 0, (0.5 - j) * kTile};
            res["children"].push_back(tile);
        }
    WritePng(dir + "/demo2d_ground.png", 64, 64, 92, 52, 8);
    sceneAssets.push_back({{"name", "demo2d_ground"}, {"type", "texture"}, {"file", "demo2d_ground.png"}, {"wrap", "repeat"}});
    sceneAssets.push_back(Material("demo2d_ground", "Z/Scene/SpriteOrder3", "demo2d_ground"));
    // The ground picture stands upright behind everything the map camera sees.
    json ground = Shown("background", "ground", "demo2d_ground");
    ground["position"] = {0, 0, 5};
    ground["euler"] = {-90, 0, 0};
    const json root = {{"name", "demo2d"},
                       {"children", {res, {{"name", "mask"}}, {{"name", "component"}}, ground}}};
    sceneAssets.push_back({{"name", "demo2d"}, {"type", "template"}, {"root", root}});

    json bundles = json::array();
    bundles.push_back({{"name", "2dmap/demo2d.mirel3d"}, {"assets", sceneAssets}});
    bundles.push_back({{"name", "2dmap/demo2dData.mirel3d"},
                       {"assets", {{{"name", "demo2d"}, {"type", "bytes"}, {"file", "demo2d.map"}}}}});
    bundles.push_back({{"name", "2dmap/demo2dComponent.mirel3d"},
                       {"assets",
                        {{{"name", "component_info"},
                          {"type", "placements"},
                          {"placements",
                           {{{"name", "lamp"}, {"position", {-6, 0, 2}}},
                            {{"name", "lamp"}, {"position", {6, 0, -2}}, {"scale", {2, 2, 2}}}}}}}}});
    bundles.push_back({{"name", "2dmap/Component/lamp.mirel3d"},
                       {"main", "lamp"},
                       {"assets", {{{"name", "lamp"}, {"type", "template"}, {"root", {{"name", "lamp"}}}}}}});
    std::ofstream(dir + "/scene2d_bundles.json") << json{{"manifest", "scene2d.manifest"}, {"bundles", bundles}}.dump(1);
    return 0;
}
