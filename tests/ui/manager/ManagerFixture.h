#pragma once
// The UI resource manager over a real batch service whose bundles come from
// memory: each address the test serves loads in the frame it is asked for,
// one it does not serve fails. Widgets and the manager's object live in a
// fresh scene; the hub and the manager's table start at their defaults.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/EngineComponents.h"
#include "engine/render/BuiltinShaders.h"
#include "tests/resource/bundle/BundleFixture.h"
#include "tests/support/LogCapture.h"
#include "ui/ext/DynamicAtlasController.h"
#include "ui/manager/UIResourceHooks.h"
#include "ui/manager/UIResourceManager.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILoader.h"

namespace uirestest {

// Bytes of a bundle of `count` square textures "i0", "i1", ... of `side`
// pixels.
inline std::vector<std::uint8_t> TextureBundle(const std::string& name, int count, int side = 8) {
    engine::BundleContents c;
    c.name = name;
    for (int i = 0; i < count; ++i) {
        engine::Texture2D t(side, side);
        std::vector<std::uint8_t> payload;
        std::string error;
        engine::TextureSettings settings;
        settings.readable = true;
        EXPECT_TRUE(engine::EncodeTexturePng(t.EncodeToPNG(), settings, payload, error)) << error;
        c.entries.push_back({"i" + std::to_string(i), engine::AssetType::Texture2D, payload});
    }
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, out, error)) << error;
    return out;
}

class ManagerTest : public bundletest::BundleTest {
protected:
    void SetUp() override {
        BundleTest::SetUp();
        wc::UIHelper::ResetForTests();
        wc::RegisterWidgetToolkit();
        engine::RegisterEngineComponents();
        wc::ResCommon::BindResDelegate();
        wc::ResCommon::GlobalNowTime = 0;
        wc::UIResourceManager::ResetSettings();
        wc::UIResourceHooks::Get() = wc::UIResourceHooks::Defaults();
        wc::DynamicAtlasController::InstallHooks();
        wc::WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            loads.started.push_back(s.url);
            if (auto it = served.find(s.url); it != served.end())
                p->bundle = engine::AssetBundle::LoadFromMemory(it->second, s.url);
            p->isDone = true;
            return p;
        };
        wc::UIResourceManager::CreateInstance();
        mgr = wc::UIResourceManager::existing();
        ASSERT_NE(mgr, nullptr);
    }
    void TearDown() override {
        engine::Scene::DestroyAll();
        wc::UIResourceHooks::Get() = wc::UIResourceHooks::Defaults();
        wc::UIResourceManager::ResetSettings();
        wc::ResCommon::GlobalNowTime = 0;
        wc::ResCommon::BindResDelegate();
        BundleTest::TearDown();
    }
    // Serves bytes at "/assetbundle/android" + address.
    void Serve(const std::string& address, std::vector<std::uint8_t> bytes) {
        const std::string url = "/assetbundle/android" + address;
        Writable(url, "x");
        served[url] = std::move(bytes);
    }
    // Frames with the global clock moved by dt each.
    void Run(int frames, float dt = 0.016f) {
        for (int i = 0; i < frames; ++i) {
            wc::ResCommon::GlobalNowTime += dt;
            Frame();
        }
    }
    void At(float now) { wc::ResCommon::GlobalNowTime = now; }
    wc::UITexture* Widget(const std::string& name = "icon") {
        return engine::GameObject::Create(name)->AddComponent<wc::UITexture>();
    }
    const wc::RemoveResInfo* Record(const std::string& name) {
        auto it = mgr->RemoveResInfoMap.find(name);
        return it == mgr->RemoveResInfoMap.end() ? nullptr : &it->second;
    }

    std::map<std::string, std::vector<std::uint8_t>> served;
    wc::UIResourceManager* mgr = nullptr;
};

}  // namespace uirestest
