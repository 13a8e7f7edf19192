// Bundle loading and template instantiation.
//   BM_PlainFileRead: one read of the same file's bytes, the floor.
//   BM_LoadBundle500: reading, checking and decoding a bundle of 500 small
//     assets (texts, bytes, 4x4 textures, small meshes).
//   BM_InstantiateTemplate200: copying a 200-object template into the scene.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace {

namespace fs = std::filesystem;

// Times the loading of a bundle against a plain read of the same bytes, and the copying of a
// template object tree into the scene. The bundle of 500 assets is built once, on the first
// request for its path, and written to the temp folder; the plain read and the bundle load both
// work from that one file, so their times compare directly. The template benchmark needs no file:
// it encodes a tree from JSON into a bundle in memory, loads the template once and times only the
// copies.
const fs::path& BundlePath() {
    static const fs::path path = [] {
        engine::BundleContents c;
        c.name = "bench";
        engine::Texture2D tex(4, 4);
        // i % 4 is the column and i / 4 the row: i = 6 sets pixel (2, 1) to red 96. The largest
        // red is 15 * 16 = 240, so the cast to a byte loses nothing.
        for (int i = 0; i < 16; ++i) tex.SetPixel32(i % 4, i / 4, {static_cast<std::uint8_t>(i * 16), 0, 0, 255});
        std::vector<std::uint8_t> texPayload;
        std::string error;
        engine::EncodeTexturePng(tex.EncodeToPNG(), {}, texPayload, error);
        engine::Mesh quad;
        quad.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        quad.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad.SetTriangles({0, 1, 2, 2, 3, 0});
        auto meshPayload = engine::EncodeMesh(quad);
        for (int i = 0; i < 500; ++i) {
            std::string name = "asset" + std::to_string(i);
            // The remainder deals the four kinds out evenly, 125 of each: asset0 is a text, asset3
            // a mesh, asset4 a text again.
            switch (i % 4) {
                case 0: c.entries.push_back({name, engine::AssetType::Text, std::vector<std::uint8_t>(200, 'a')}); break;
                case 1: c.entries.push_back({name, engine::AssetType::Bytes, std::vector<std::uint8_t>(300, 7)}); break;
                case 2: c.entries.push_back({name, engine::AssetType::Texture2D, texPayload}); break;
                case 3: c.entries.push_back({name, engine::AssetType::Mesh, meshPayload}); break;
            }
        }
        std::vector<std::uint8_t> bytes;
        engine::WriteBundle(c, bytes, error);
        fs::path p = fs::temp_directory_path() / "wc-bench-500.bundle";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before its path is handed out.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

void BM_PlainFileRead(benchmark::State& state) {
    const auto& path = BundlePath();
    for (auto _ : state) {
        // Opening at the end makes tellg return the file size, which sizes the buffer in one step;
        // without the seek back to 0 the read would start at the end and get nothing.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
        // SetBytesProcessed replaces the total, so the old value is added in: three passes over n
        // bytes give 3n.
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(bytes.size()));
    }
}
BENCHMARK(BM_PlainFileRead);

void BM_LoadBundle500(benchmark::State& state) {
    const auto& path = BundlePath();
    for (auto _ : state) {
        auto bundle = engine::AssetBundle::LoadFromFile(path.string());
        // SkipWithError does not leave the loop by itself, hence the break.
        if (!bundle) {
            state.SkipWithError("bundle refused");
            break;
        }
        benchmark::DoNotOptimize(bundle->items().size());
        // The unload is inside the timing, so one pass costs a load plus an unload.
        bundle->Unload(true);
    }
}
BENCHMARK(BM_LoadBundle500);

void BM_InstantiateTemplate200(benchmark::State& state) {
    engine::Debug::SetConsoleEcho(false);
    engine::RegisterEngineComponents();
    // A root, 19 branches of 9 leaves each and 9 more leaves: 200 objects,
    // each with a mesh renderer.
    nlohmann::json leaf = {{"name", "leaf"}, {"components", {{{"type", "MeshRenderer"}, {"fields", {{"sortingOrder", 1}}}}}}};
    nlohmann::json branch = {{"name", "branch"}, {"components", leaf["components"]}, {"children", nlohmann::json::array()}};
    for (int i = 0; i < 9; ++i) branch["children"].push_back(leaf);
    nlohmann::json root = {{"name", "root"}, {"components", leaf["components"]}, {"children", nlohmann::json::array()}};
    // push_back copies the JSON value, so a branch must have its nine leaves before it is added
    // here. The branches bring 19 * 10 = 190 objects.
    for (int i = 0; i < 19; ++i) root["children"].push_back(branch);
    for (int i = 0; i < 9; ++i) root["children"].push_back(leaf);
    std::vector<std::uint8_t> payload;
    std::string field, error;
    if (!engine::EncodeTemplateJson({{"root", root}}, {}, payload, field, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::BundleContents c;
    c.entries.push_back({"T", engine::AssetType::GameObject, payload});
    std::vector<std::uint8_t> bytes;
    engine::WriteBundle(c, bytes, error);
    auto bundle = engine::AssetBundle::LoadFromMemory(bytes);
    auto tpl = bundle->LoadAsset<engine::GameObject>("T");
    for (auto _ : state) {
        engine::GameObject* copy = engine::GameObject::Instantiate(tpl.get());
        benchmark::DoNotOptimize(copy);
        // Removing the copy is untimed but happens on each pass; otherwise the 100th pass would
        // run with 99 earlier trees, 19,800 objects, still in the scene.
        state.PauseTiming();
        engine::Object::DestroyImmediate(copy);
        engine::Scene::RunDestroys();
        state.ResumeTiming();
    }
    bundle->Unload(true);
}
BENCHMARK(BM_InstantiateTemplate200);

}  // namespace
