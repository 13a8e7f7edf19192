#pragma once
// In-memory bundles of object-template maps for tests: a record bundle
// holding the record's text, a tile bundle holding one texture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/render/Texture.h"

namespace scenetest {

using Bundle = std::shared_ptr<engine::AssetBundle>;

inline Bundle MakeBundle(const std::string& name, std::vector<engine::BundleEntry> entries) {
    engine::BundleContents c;
    c.name = name;
    c.entries = std::move(entries);
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
    return engine::AssetBundle::LoadFromMemory(bytes, name);
}

inline Bundle RecordBundle(const std::string& asset, const std::string& json) {
    return MakeBundle(asset, {{asset, engine::AssetType::Text, std::vector<std::uint8_t>(json.begin(), json.end())}});
}

inline Bundle TileBundle(const std::string& key, int w = 512, int h = 512) {
    engine::Texture2D tex(w, h);
    const std::vector<std::uint8_t> png = tex.EncodeToPNG();
    std::vector<std::uint8_t> payload;
    std::string error;
    EXPECT_TRUE(engine::EncodeTexturePng(png, {}, payload, error)) << error;
    return MakeBundle(key, {{key, engine::AssetType::Texture2D, payload}});
}

// A record of rows x cols zone cells (free unless walls are given as
// (row, col)) and tileRows x tileCols tiles; `extra` is more JSON members.
inline std::string Record(int id, int rows, int cols, int tileRows, int tileCols,
                          std::vector<std::pair<int, int>> walls = {}, std::string extra = "") {
    std::vector<int> path(static_cast<std::size_t>(rows * cols), 0);
    for (auto [r, c] : walls) path[static_cast<std::size_t>(r * cols + c)] = 1;
    nlohmann::json j = {{"mapID", id},          {"mapGridRow", rows},     {"mapGridCol", cols},
                        {"tileGridRow", tileRows}, {"tileGridCol", tileCols}, {"pathInfo", path}};
    std::string text = j.dump();
    if (!extra.empty()) text.insert(text.size() - 1, "," + extra);
    return text;
}

}  // namespace scenetest
