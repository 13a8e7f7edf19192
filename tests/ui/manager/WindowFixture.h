#pragma once
// The window manager over the UI resource manager's fixture: window
// template bundles made by the bundle tool from a small JSON description,
// the scripts' two window functions recording their calls, and a frame that
// ends with the manager's late step as the driver runs it.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/wbundle/BundleMaker.h"
#include "script/LuaScriptMgr.h"
#include "tests/ui/manager/ManagerFixture.h"
#include "ui/manager/GameUIManager.h"

namespace uirestest {

// Bytes of the bundle "x.mirel3d" of a manifest's `assets` (files: 16x16
// PNGs named by `pngs`).
inline std::vector<std::uint8_t> MakeBundle(const nlohmann::json& assets, const std::vector<std::string>& pngs = {}) {
    namespace fs = std::filesystem;
    static int serial = 0;
    const fs::path dir = fs::path(testing::TempDir()) / ("uiwin_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string& png : pngs) {
        engine::Texture2D t(16, 16);
        auto bytes = t.EncodeToPNG();
        std::ofstream(dir / png, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    nlohmann::json manifest = {{"bundles", {{{"name", "x.mirel3d"}, {"assets", assets}}}}};
    std::ofstream(dir / "m.json") << manifest.dump();
    wc::MakeReport report;
    std::string error;
    EXPECT_TRUE(wc::MakeBundles((dir / "m.json").string(), (dir / "out").string(), report, error)) << error;
    std::ifstream in(dir / "out" / "x.mirel3d", std::ios::binary);
    std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return out;
}

// An atlas bundle of one atlas `name` with the sprite "dot".
inline std::vector<std::uint8_t> WindowAtlas(const std::string& name) {
    nlohmann::json sprites = nlohmann::json::array({{{"name", "dot"}, {"width", 8}, {"height", 8}}});
    return MakeBundle(nlohmann::json::array({{{"name", name}, {"type", "atlas"}, {"texture", "a.png"}, {"sprites", sprites}}}),
                      {"a.png"});
}

// A sprite child of a window template.
inline nlohmann::json SpriteNode(const std::string& name, const std::string& atlas, int w = 40, int h = 40) {
    return {{"name", name},
            {"components",
             {{{"type", "UISprite"},
               {"fields", {{"mAtlasName", atlas}, {"mSpriteName", "dot"}, {"mWidth", w}, {"mHeight", h}}}}}}};
}

// A window template `name`: a root with a UIPanel and the given children.
inline std::vector<std::uint8_t> WindowBundle(const std::string& name, nlohmann::json children = nlohmann::json::array()) {
    nlohmann::json root = {{"name", name},
                           {"components", {{{"type", "UIPanel"}, {"fields", {{"mDepth", 3}}}}}},
                           {"children", std::move(children)}};
    return MakeBundle(nlohmann::json::array({{{"name", name}, {"type", "template"}, {"root", root}}}));
}

class WindowTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // Window templates load within the call (layout priority).
        wc::WWWLoader::Backend().load = [this](wc::BundleSource s) -> std::shared_ptr<engine::AssetBundle> {
            loads.started.push_back(s.url);
            auto it = served.find(s.url);
            return it == served.end() ? nullptr : engine::AssetBundle::LoadFromMemory(it->second, s.url);
        };
        wc::LuaScriptMgr::GetInstance().DoString(
            "calls = {}\n"
            "function OnWindowLoadCallback(i, o) calls[#calls + 1] = 'load ' .. i end\n"
            "function OnWindowDisplay(i) calls[#calls + 1] = 'display ' .. i end\n");
        wc::GameUIManager::CreateInstance();
        ui = wc::GameUIManager::instance();
        ASSERT_NE(ui, nullptr);
    }
    void TearDown() override {
        wc::GameUIManager::UIPoolSize = 100;
        ManagerTest::TearDown();
    }
    // The calls the scripts heard, comma separated.
    std::string Calls() {
        auto r = wc::LuaScriptMgr::GetInstance().DoString("local s = table.concat(calls, ',') calls = {} return s");
        return r && !r->empty() ? (*r)[0].String() : std::string();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Run(1);
            ui->OnUpdate();
            ui->OnLateUpdate();
        }
    }
    // Batch completions wait while paused: what the scripts do before a
    // template arrives.
    void Pause(bool on) { wc::BatchManager::instance().OnApplicationPause(on); }
    // The window object of an open panel index, or null.
    engine::GameObject* Window(int panel) {
        auto it = ui->mUIStaticWindows.find(panel);
        return it == ui->mUIStaticWindows.end() ? nullptr : it->second->OBJ.get();
    }
    float Alpha(int panel) {
        auto it = ui->mUIStaticWindows.find(panel);
        wc::UIRect* r = it == ui->mUIStaticWindows.end() ? nullptr : it->second->panelRoot.get();
        return r ? r->alpha() : -1;
    }
    int Started(const std::string& address) {
        return static_cast<int>(std::count(loads.started.begin(), loads.started.end(), "/assetbundle/android" + address));
    }
    wc::GameUIManager* ui = nullptr;
};

}  // namespace uirestest
