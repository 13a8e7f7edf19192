/*
 * Puts the effect managers, their hooks and the bundle loader under the control of the test, with
 * all replaced parts reading the fixture's own fields at the moment they are called. A test offers
 * bundles, creates instances through the manager, calls Run to let time and frames pass, and reads
 * the script callbacks' log. Offers must come before the load that needs them, since the loader
 * looks a bundle up once, when the load starts. The managers are process-wide singletons, so they
 * are destroyed both before and after each test to keep state from leaking between tests.
 */
#pragma once
// Effects on a hand-moved clock with bundles served from memory: a test
// offers the bundles it wants found (everything else fails to load), can
// hold loads until it finishes them, and makes host templates with a given
// number of particle systems. Script callbacks are Lua functions that
// append to the global `log`.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/TemplateCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/particles/ParticleSystem.h"
#include "fx/FxHooks.h"
#include "fx/FxManager.h"
#include "fx/SceneFx.h"
#include "model/ModelHooks.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "tests/resource/bundle/BundleFixture.h"
#include "tests/support/LogCapture.h"

namespace fxtest {

// Begins with a slash, unlike DepUrl. The loader matches addresses as exact strings, so the two
// forms must not be mixed.
inline std::string EffectUrl(const std::string& name) {
    return "/assetbundle/android/effect/" + name + "_prefab.mirel3d";
}
inline std::string DepUrl(const std::string& name) { return "assetbundle/android/effect/" + name + ".mirel3d"; }

// A bundle whose asset "{name}_prefab" is an object with the given
// children (and "extra" assets when asked, so dependency bundles load too).
inline std::vector<std::uint8_t> EffectBundle(const std::string& url, const std::string& object,
                                              const std::vector<std::string>& children = {}) {
    nlohmann::json kids = nlohmann::json::array();
    for (const std::string& c : children) kids.push_back({{"name", c}});
    nlohmann::json tpl = {{"root", {{"name", object}, {"children", kids}}}};
    std::vector<std::uint8_t> bytes;
    std::string field, error;
    // Accepts each asset reference, so that encoding does not depend on assets being loaded.
    engine::AssetLookup lookup = [](engine::AssetType, const std::string&) { return true; };
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(engine::EncodeTemplateJson(tpl, lookup, bytes, field, error)) << field << ": " << error;
    engine::BundleContents c;
    c.name = url;
    c.entries.push_back({object, engine::AssetType::GameObject, bytes});
    // An index into entries, which holds just the one object.
    c.mainAsset = 0;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(engine::WriteBundle(c, out, error)) << error;
    return out;
}

class FxTest : public bundletest::BundleTest {
protected:
    void SetUp() override {
        bundletest::BundleTest::SetUp();
        wc::FxManager::DestroyInstance();
        wc::CSceneFxManager::DestroyInstance();
        wc::FxHooks::Reset();
        // The hooks capture the fixture and read its fields on each call, so a test can change
        // fxTuning or firstScreen halfway. TearDown has to reset them before the fixture is gone.
        wc::FxHooks::Get().tuning = [this] { return fxTuning; };
        wc::FxHooks::Get().firstScreenShowing = [this] { return firstScreen; };
        wc::ModelHooks::ResetHooks();
        wc::ResCommon::GlobalNowTime = 0;
        // Restarts the counter so that its values don't depend on which tests ran earlier.
        wc::ParticleInstance::hashIndex = 0;
        wc::WWWLoader::Backend().loadAsync = [this](wc::BundleSource s) {
            auto p = std::make_shared<wc::PendingBundleLoad>();
            // Recorded before anything is decided, so loads that are held or find nothing appear
            // here as well.
            loads.started.push_back(s.url);
            if (held) {
                // The load stays unfinished until the test takes it from here, sets its bundle and
                // marks it done. A second held load of the same address replaces the first entry.
                loads.pending[s.url] = p;
                return p;
            }
            if (auto it = bundles.find(s.url); it != bundles.end())
                p->bundle = engine::AssetBundle::LoadFromMemory(it->second, s.url);
            // Done without a bundle is how a load fails, which is what happens to an address that
            // was not offered.
            p->isDone = true;
            return p;
        };
        lua = std::make_unique<wc::LuaState>();
        // The table must exist before a function made by Note runs, as those append to it.
        lua->DoString("log = {}", "test");
    }
    void TearDown() override {
        // The managers go first because they may still hold Lua callbacks, and the Lua state is
        // released only after them.
        wc::CSceneFxManager::DestroyInstance();
        wc::FxManager::DestroyInstance();
        wc::FxHooks::Reset();
        wc::ModelHooks::ResetHooks();
        lua.reset();
        bundletest::BundleTest::TearDown();
    }

    wc::FxManager& Fx() { return wc::FxManager::GetInstance(); }

    // The effect's bundle is found (with these children under its object).
    void Offer(const std::string& name, const std::vector<std::string>& children = {}) {
        Writable(EffectUrl(name), "x");
        bundles[EffectUrl(name)] = EffectBundle(EffectUrl(name), name + "_prefab", children);
    }
    void OfferDep(const std::string& dep) {
        Writable("/" + DepUrl(dep), "x");
        // The key has no leading slash, while the path given to Writable has one added.
        bundles[DepUrl(dep)] = bundletest::TextBundle(DepUrl(dep), dep);
    }
    // A loaded template of `systems` particle systems (each on a child).
    engine::GameObject* Template(const std::string& name, int systems) {
        engine::GameObject* go = engine::GameObject::Create(name);
        for (int i = 0; i < systems; ++i) {
            engine::GameObject* child = engine::GameObject::Create("ps" + std::to_string(i));
            child->transform()->SetParent(go->transform(), false);
            child->AddComponent<engine::ParticleSystem>();
        }
        // The template is registered from memory, so instances can be made from it without a
        // bundle load.
        EXPECT_TRUE(Fx().AddTemplate(go, wc::FxManager::EffectDecodeLevel::end, "", nullptr));
        return go;
    }
    wc::ParticleInstance* Create(const std::string& name, wc::FxWeight weight = wc::FxWeight::DestroyOnLoad,
                                 bool force = false, wc::FxHideStrategy strategy = wc::FxHideStrategy::NotHide,
                                 wc::LuaFunctionPtr cb = nullptr) {
        return Fx().CreateParticleInstance(name, {1, 2, 3}, weight, std::move(cb), force, strategy, false);
    }
    // Told apart by the object's name. A null instance, or one without an object yet, is not a
    // placeholder.
    static bool IsPlaceholder(wc::ParticleInstance* p) {
        return p && p->InstanceObject() && p->InstanceObject()->name() == wc::FxManager::FakeGameObjectName;
    }
    // The text is pasted between single quotes in Lua source, so it must contain no quote,
    // backslash or line break.
    wc::LuaFunctionPtr Note(const std::string& text) {
        auto r = lua->DoString("return function() log[#log + 1] = '" + text + "' end", "test");
        const auto* f = std::get_if<wc::LuaFunctionPtr>(&(*r)[0].var());
        return f ? *f : nullptr;
    }
    // Joins the entries with commas and empties the table, so each call returns only what was
    // logged since the last one. With "a" and "b" logged it gives "a,b", and then an empty string.
    std::string TakeLog() {
        auto r = lua->DoString("local s = table.concat(log, ',') log = {} return s", "test");
        return r && !r->empty() ? (*r)[0].String() : std::string();
    }
    // Driver frames: inside the engine frame the effect manager and the
    // pools, as the driver's update calls them; then the batch manager's
    // late update.
    class Driver : public engine::Behaviour {
    public:
        void Update() override {
            // The time is set first, so that both updates below see this frame's value.
            wc::ResCommon::GlobalNowTime = engine::Time::unscaledTime();
            wc::FxManager::GetInstance().OnUpdate(engine::Time::deltaTime());
            wc::FxManager::GetInstance().PoolUpdate();
        }
    };
    void Run(int frames, double seconds = 0.016) {
        if (!driver) {
            engine::GameObject* go = engine::GameObject::Create("driver");
            // Keeps the driver alive through scene loads, so a test can change scenes between
            // calls to Run.
            engine::Object::DontDestroyOnLoad(go);
            driver = go->AddComponent<Driver>();
        }
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the frame runs, so the frame sees the new time. Run(10, 0.1)
            // passes one second in ten steps.
            clock.Advance(seconds);
            loop.RunFrame();
            wc::BatchManager::instance().OnLateUpdate();
        }
    }
    engine::Ref<Driver> driver;

    wc::FxHooks::Tuning fxTuning;
    bool firstScreen = false;
    std::map<std::string, std::vector<std::uint8_t>> bundles;
    // Must be set before the load starts: it is read once at that moment, and clearing it later
    // does not finish loads already held.
    bool held = false;
    std::unique_ptr<wc::LuaState> lua;
    wctest::LogCapture logs;
};

}  // namespace fxtest
