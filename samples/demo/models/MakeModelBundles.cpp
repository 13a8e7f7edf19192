// Writes the sources of the demo's two map models into the folder given as
// argv[1]: their pictures as PNG files and the bundle tool's manifest.
// - "model/prefab/demo_tree.mirel3d": a ready-made template object "demo_tree"
//   (its main asset) drawing the texture "demo_tree".
// - "model/item/demo_crate.mirel3d": a static model's mesh bundle and
//   material bundle in one (its mesh and material are both named
//   "demo_crate"): the mesh holder "meshHolder" over the template
//   "demo_crate_mesh", and the material "demo_crate" with the texture
//   "demo_crate".
// Both stand upright facing the map camera.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Png.h"

namespace {

using json = nlohmann::json;

// A w x h picture: fill inside a border of `edge`, clear outside `shape`.
template <class Shape>
void WritePng(const std::string& path, int w, int h, std::uint32_t fill, std::uint32_t edge, Shape shape) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int inside = shape(x, y);  // 0 clear, 1 edge, 2 fill
            const std::uint32_t c = inside == 2 ? fill : edge;
            std::uint8_t* px = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
            px[0] = static_cast<std::uint8_t>(c >> 16), px[1] = static_cast<std::uint8_t>(c >> 8);
            px[2] = static_cast<std::uint8_t>(c), px[3] = inside ? 255 : 0;
        }
    const std::vector<std::uint8_t> png = engine::EncodePng(w, h, rgba);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
}

// A w x h quad in the XZ plane standing on its lower edge; the template
// turns it upright.
json Quad(const std::string& name, float w, float h) {
    return {{"name", name},
            {"type", "mesh"},
            {"positions", {{-w / 2, 0, 0}, {w / 2, 0, 0}, {w / 2, 0, h}, {-w / 2, 0, h}}},
            {"uvs", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
            {"submeshes", {{0, 2, 1, 0, 3, 2}}}};
}

json Texture(const std::string& name) { return {{"name", name}, {"type", "texture"}, {"file", name + ".png"}}; }

json Material(const std::string& name) {
    return {{"name", name}, {"type", "material"}, {"shader", "Z/Scene/SpriteAlphaOrder5"}, {"properties", {{"_MainTex", name}}}};
}

json Shown(const std::string& name, const std::string& mesh, const std::string& material) {
    json renderer = {{"type", "MeshRenderer"}};
    if (!material.empty()) renderer["fields"] = {{"material", material}};
    return {{"name", name},
            {"euler", {-90, 0, 0}},
            {"components", {{{"type", "MeshFilter"}, {"fields", {{"mesh", mesh}}}}, renderer}}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    // A round green crown on a brown trunk.
    WritePng(dir + "/demo_tree.png", 48, 64, 0x3f9a3a, 0x6b4a2a, [](int x, int y) {
        const int dx = x - 24, dy = y - 22;
        if (dx * dx + dy * dy < 20 * 20) return 2;
        return (y >= 38 && x >= 20 && x < 28) ? 1 : 0;
    });
    // A wooden crate: planks inside a dark frame.
    WritePng(dir + "/demo_crate.png", 32, 32, 0xc08a4a, 0x5a3a1e, [](int x, int y) {
        const bool frame = x < 3 || y < 3 || x > 28 || y > 28 || x == y || x == 31 - y;
        return frame ? 1 : 2;
    });

    json tree = json::array({Texture("demo_tree"), Quad("demo_tree_quad", 0.8f, 1.1f), Material("demo_tree")});
    tree.push_back({{"name", "demo_tree"}, {"type", "template"}, {"root", Shown("demo_tree", "demo_tree_quad", "demo_tree")}});
    json crate = json::array({Texture("demo_crate"), Quad("demo_crate_quad", 0.7f, 0.7f), Material("demo_crate")});
    // The spawner puts the model's material on the renderer itself.
    crate.push_back(
        {{"name", "demo_crate_mesh"}, {"type", "template"}, {"root", Shown("demo_crate_mesh", "demo_crate_quad", "")}});
    crate.push_back({{"name", "meshHolder"}, {"type", "meshholder"}, {"bones", json::array()}, {"content", "demo_crate_mesh"}});

    json bundles = json::array();
    bundles.push_back({{"name", "model/prefab/demo_tree.mirel3d"}, {"main", "demo_tree"}, {"assets", tree}});
    bundles.push_back({{"name", "model/item/demo_crate.mirel3d"}, {"assets", crate}});
    std::ofstream(dir + "/model_bundles.json") << json{{"manifest", "models.manifest"}, {"bundles", bundles}}.dump(1);
    return 0;
}
