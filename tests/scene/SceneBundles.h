#pragma once
// In-memory bundles of 2D tile-map scenes for tests: the scene object (tiles
// under "res", mask pieces under "mask", the "component" slot), map data,
// component placements, one component and tile textures.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/SceneAsset.h"
#include "engine/assets/TemplateCodec.h"
#include "scene/ComponentPlacements.h"
#include "scene/Scene2DLoadManager.h"
#include "tests/scene/MapFixtures.h"
#include "tests/scene/TemplateBundles.h"

namespace scenetest {

inline std::vector<std::uint8_t> TemplatePayload(const nlohmann::json& root) {
    std::vector<std::uint8_t> out;
    std::string field, error;
    EXPECT_TRUE(engine::EncodeTemplateJson({{"root", root}}, [](engine::AssetType, const std::string&) { return false; },
                                           out, field, error))
        << field << ": " << error << " in " << root.dump();
    return out;
}

inline nlohmann::json Quad(const std::string& name) {
    return {{"name", name},
            {"components", {{{"type", "MeshFilter"}}, {{"type", "MeshRenderer"}, {"fields", {{"enabled", false}}}}}}};
}

// A scene object named `name` with tiles "i_j", mask pieces and a component
// slot (unless withSlot is false).
inline Bundle SceneBundle(const std::string& name, const std::vector<std::pair<int, int>>& tiles,
                          const std::vector<std::string>& maskPieces = {}, bool withSlot = true) {
    nlohmann::json res = {{"name", "res"}, {"children", nlohmann::json::array()}};
    for (auto [i, j] : tiles) res["children"].push_back(Quad(std::to_string(i) + "_" + std::to_string(j)));
    nlohmann::json mask = {{"name", "mask"}, {"children", nlohmann::json::array()}};
    for (const std::string& piece : maskPieces) mask["children"].push_back(Quad(piece));
    nlohmann::json root = {{"name", name}, {"children", {res, mask}}};
    if (withSlot) root["children"].push_back({{"name", "component"}});
    return MakeBundle(name, {{name, engine::AssetType::GameObject, TemplatePayload(root)}});
}

inline Bundle MapDataBundle(const std::string& dataName, const std::vector<std::uint8_t>& file) {
    return MakeBundle(dataName + "Data", {{dataName, engine::AssetType::Bytes, file}});
}

// Map data of a w x h open grid with one blocked cell at (bx, by).
inline std::vector<std::uint8_t> MapFile(int w, int h, int bx, int by) {
    wc::ZoneGrid g = Open(w, h);
    g.at(bx, by) = 1;
    return wc::MapFileWriter::File(Desc(w * 32, h * 32, g));
}

inline Bundle PlacementBundle(const std::vector<wc::PrefabTransformInfoProto>& list) {
    return MakeBundle("component", {{"component_info", engine::AssetType::Bytes, wc::ComponentPlacements::Write(list)}});
}

inline Bundle ComponentBundle(const std::string& name) {
    engine::BundleContents c;
    c.name = name;
    c.entries = {{name, engine::AssetType::GameObject, TemplatePayload({{"name", name}})}};
    c.mainAsset = 0;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
    return engine::AssetBundle::LoadFromMemory(bytes, name);
}

// A 3D scene `name` of one root "hill": a mesh collider on layer 9 over the
// quad "ground" (w x w in the XZ plane) lifted to height y.
inline Bundle HillSceneBundle(const std::string& name, float w, float y) {
    auto quad = wc::Scene2DLoadManager::CreateMesh("ground", w, w);
    const nlohmann::json roots = {{"roots",
                                   {{{"name", "hill"},
                                     {"layer", 9},
                                     {"position", {0, y, 0}},
                                     {"components", {{{"type", "MeshCollider"}, {"fields", {{"mesh", "ground"}}}}}}}}}};
    std::vector<std::uint8_t> payload;
    std::string field, error;
    EXPECT_TRUE(engine::EncodeSceneJson(
        roots, [](engine::AssetType t, const std::string& n) { return t == engine::AssetType::Mesh && n == "ground"; },
        payload, field, error))
        << field << ": " << error;
    return MakeBundle(name, {{"ground", engine::AssetType::Mesh, engine::EncodeMesh(*quad)},
                             {name, engine::AssetType::Scene, payload}});
}

inline std::string Address(const std::string& relative) { return "/assetbundle/android/" + relative; }

}  // namespace scenetest
