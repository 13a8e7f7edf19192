// Writes the sources of the demo's rain bundle into the folder given as
// argv[1]: the textures "rain", "splash", "light" and "water_normal" as PNG
// files, and the bundle tool's manifest with the meshes "rain_LQ0".."9"
// (thin streaks spread over a block of air as tall as two groups of the
// rain, so that falling groups always fill the weather camera's view) and
// "splash_LQ0".."9" (small rings on the ground), plus the demo's main camera
// template the rain follows. Every figure comes from a fixed seed, so a
// rebuild writes the same bytes.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Png.h"

namespace {

using nlohmann::json;

void WritePng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgba) {
    const std::vector<std::uint8_t> png = engine::EncodePng(w, h, rgba);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
}

// A streak: white, fading in from its top and out at its bottom.
std::vector<std::uint8_t> StreakTexture(int w, int h) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float along = static_cast<float>(y) / static_cast<float>(h - 1);
            const float across = 1.0f - std::fabs((static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2 - 1);
            const float a = std::sin(along * 3.14159265f) * across;
            std::uint8_t* px = &p[static_cast<std::size_t>((y * w + x) * 4)];
            px[0] = 225, px[1] = 235, px[2] = 255, px[3] = static_cast<std::uint8_t>(255 * a);
        }
    return p;
}

// A ring of water: bright at its rim, clear inside and out.
std::vector<std::uint8_t> RingTexture(int side) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(side * side * 4));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2 - 1;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::fmax(0.0f, 1.0f - std::fabs(r - 0.7f) * 5);
            std::uint8_t* px = &p[static_cast<std::size_t>((y * side + x) * 4)];
            px[0] = 230, px[1] = 240, px[2] = 255, px[3] = static_cast<std::uint8_t>(255 * a);
        }
    return p;
}

// Four frames side by side of a forked bolt on black (drawn additively).
std::vector<std::uint8_t> LightTexture(int frameSide, std::mt19937& rng) {
    const int w = frameSide * 4, h = frameSide;
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w * h * 4), 0);
    std::uniform_int_distribution<int> step(-2, 2);
    for (int f = 0; f < 4; ++f) {
        int x = frameSide / 2;
        for (int y = 0; y < h; ++y) {
            x = std::max(2, std::min(frameSide - 3, x + step(rng)));
            for (int dx = -1; dx <= 1; ++dx) {
                std::uint8_t* px = &p[static_cast<std::size_t>((y * w + f * frameSide + x + dx) * 4)];
                px[0] = px[1] = px[2] = dx == 0 ? 255 : 150;
                px[3] = 255;
            }
        }
    }
    return p;
}

// A gently rippled normal map.
std::vector<std::uint8_t> NormalTexture(int side) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(side * side * 4));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(side) * 6.2831853f;
            const float v = static_cast<float>(y) / static_cast<float>(side) * 6.2831853f;
            const float nx = 0.3f * std::cos(2 * u + v), ny = 0.3f * std::cos(u - 2 * v);
            const float nz = std::sqrt(std::fmax(0.0f, 1 - nx * nx - ny * ny));
            std::uint8_t* px = &p[static_cast<std::size_t>((y * side + x) * 4)];
            px[0] = static_cast<std::uint8_t>((nx * 0.5f + 0.5f) * 255);
            px[1] = static_cast<std::uint8_t>((ny * 0.5f + 0.5f) * 255);
            px[2] = static_cast<std::uint8_t>((nz * 0.5f + 0.5f) * 255);
            px[3] = 255;
        }
    return p;
}

struct MeshBuilder {
    json positions = json::array(), uvs = json::array(), colors = json::array(), indices = json::array();

    // A quad in the x-y plane at depth z, from (x0, y0) to (x1, y1).
    void Quad(float x0, float y0, float x1, float y1, float z, int alpha) {
        const int base = static_cast<int>(positions.size());
        positions.push_back({x0, y0, z});
        positions.push_back({x1, y0, z});
        positions.push_back({x1, y1, z});
        positions.push_back({x0, y1, z});
        for (auto uv : {json{0, 0}, json{1, 0}, json{1, 1}, json{0, 1}}) uvs.push_back(uv);
        for (int i = 0; i < 4; ++i) colors.push_back({255, 255, 255, alpha});
        for (int i : {0, 2, 1, 0, 3, 2}) indices.push_back(base + i);
    }
    // A flat quad on the ground (the x-z plane) around (x, z).
    void Flat(float x, float z, float half, int alpha) {
        const int base = static_cast<int>(positions.size());
        positions.push_back({x - half, 0, z - half});
        positions.push_back({x + half, 0, z - half});
        positions.push_back({x + half, 0, z + half});
        positions.push_back({x - half, 0, z + half});
        for (auto uv : {json{0, 0}, json{1, 0}, json{1, 1}, json{0, 1}}) uvs.push_back(uv);
        for (int i = 0; i < 4; ++i) colors.push_back({255, 255, 255, alpha});
        for (int i : {0, 2, 1, 0, 3, 2}) indices.push_back(base + i);
    }
    json Asset(const std::string& name) const {
        return {{"name", name}, {"type", "mesh"},      {"positions", positions},
                {"uvs", uvs},   {"colors", colors}, {"submeshes", json::array({indices})}};
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    std::mt19937 rng(1001);
    WritePng(dir + "/rain.png", 8, 64, StreakTexture(8, 64));
    WritePng(dir + "/splash.png", 32, 32, RingTexture(32));
    WritePng(dir + "/light.png", 64 * 4, 64, LightTexture(64, rng));
    WritePng(dir + "/water_normal.png", 64, 64, NormalTexture(64));

    json assets = json::array();
    for (const char* name : {"rain", "splash", "light", "water_normal"})
        assets.push_back({{"name", name}, {"type", "texture"}, {"file", std::string(name) + ".png"}, {"wrap", "repeat"}});
    std::uniform_real_distribution<float> across(-22, 22), height(-30, 0), depth(-8, 8), length(1.2f, 2.4f);
    std::uniform_int_distribution<int> alpha(110, 200);
    for (int m = 0; m < 10; ++m) {
        MeshBuilder b;
        for (int i = 0; i < 140; ++i) {
            const float x = across(rng), y = height(rng), z = depth(rng), len = length(rng);
            b.Quad(x - 0.035f, y, x + 0.035f, y + len, z, alpha(rng));
        }
        assets.push_back(b.Asset("rain_LQ" + std::to_string(m)));
    }
    std::uniform_real_distribution<float> spot(-12, 12), size(0.2f, 0.5f);
    for (int m = 0; m < 10; ++m) {
        MeshBuilder b;
        for (int i = 0; i < 24; ++i) b.Flat(spot(rng), spot(rng), size(rng), alpha(rng));
        assets.push_back(b.Asset("splash_LQ" + std::to_string(m)));
    }
    json bundles = json::array();
    bundles.push_back({{"name", "weather/rain.mirel3d"}, {"assets", assets}});
    // The camera the map is seen through, drawn first over a cleared screen
    // (under the update screen while that is up): the rain follows it.
    const json camera = {
        {"name", "Map Camera"},
        {"tag", "MainCamera"},
        {"position", {0, 0, -10}},
        {"components",
         {{{"type", "Camera"},
           {"fields", {{"orthographic", true}, {"orthographicSize", 5}, {"cullingMask", 1}, {"clearFlags", "SolidColor"},
                       {"backgroundColor", {0.16, 0.2, 0.26, 1}},
                       {"depth", -1}}}}}}};
    bundles.push_back({{"name", "demo/map_camera.mirel3d"},
                       {"main", "map_camera"},
                       {"assets", {{{"name", "map_camera"}, {"type", "template"}, {"root", camera}}}}});
    std::ofstream(dir + "/weather_bundles.json") << json{{"manifest", "weather.manifest"}, {"bundles", bundles}}.dump(1);
    return 0;
}
