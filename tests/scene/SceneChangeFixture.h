/*
 * Isolates scene-change tests that share process-wide state: scenes, loader singletons, hooks and
 * the engine clock are reset before a test and again after it. A test offers bundles, starts a
 * change through the helper or a loader, then steps single frames to see what happens between
 * loads, or pumps until the batch service is idle. Callbacks made by Rec append to a Lua table,
 * which TakeLog reads and empties, so one string shows the order of events.
 */
#pragma once
// The fixture of the scene-change tests: a fresh terrain helper, 2D and 3D
// loaders, bundles served by hand, a test clock, and script callbacks that
// write what they hear into one log.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/EngineComponents.h"
#include "engine/core/Scene.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/loop/FrameLoop.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "scene/Scene2DLoadManager.h"
#include "scene/SceneHooks.h"
#include "scene/SceneLoadManager.h"
#include "scene/TerrainHelper.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "tests/scene/SceneBundles.h"

namespace scenetest {

class SceneChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static initializer runs the registrations once per process, although SetUp runs for
        // each test.
        static const bool registered = (engine::RegisterEngineComponents(), engine::RegisterBuiltinShaders(), true);
        (void)registered;
        engine::Scene::DestroyAll();
        engine::Time::SetClock(&clock);
        clock.Advance(1);
        server.Start();
        ResetHooks();
        wc::Scene2DLoadManager::ResetInstance();
        wc::SceneLoadManager::ResetInstance();
        wc::ResCommon::GlobalNowTime = 0;
        wc::TerrainHelper::changingScenetimeDelayFlag = false;
        lua = std::make_unique<wc::LuaState>();
        // select('#', ...) counts nil arguments too, so rec('a', nil, 2) logs "a nil 2" and a
        // trailing nil still shows.
        lua->DoString(
            "log = {} "
            "function rec(tag, ...) "
            "  local parts = {tag} "
            "  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end "
            "  log[#log + 1] = table.concat(parts, ' ') "
            "end",
            "test");
    }
    void TearDown() override {
        engine::Scene::DestroyAll();
        wc::Scene2DLoadManager::ResetInstance();
        wc::SceneLoadManager::ResetInstance();
        lua.reset();
        ResetHooks();
        server.Stop();
        // The engine holds a pointer to the clock member, so it must let go before the fixture is
        // destroyed.
        engine::Time::SetClock(nullptr);
    }
    static void ResetHooks() {
        using H = wc::SceneHooks;
        H::sceneTileResCacheTime = {};
        H::clearSoundCache = {};
        H::clearPoolCache = {};
        H::subFactoryCacheTimeAfterChangeScene = {};
        H::subModelResCacheTimeAfterChangeScene = {};
        H::releaseAllIdleMeshHolder = {};
        H::releaseAllCacheEffectTexture = {};
        H::printFactoryWarningInfo = {};
        H::resetBattleSceneTileMaterial = {};
        H::sceneResDownload = {};
        H::constants = {};
    }
    // A script function that records its arguments under `tag`.
    wc::LuaFunctionPtr Rec(const std::string& tag) {
        // The tag is pasted into a single-quoted Lua string, so it must not contain an apostrophe
        // or a backslash.
        auto r = lua->DoString("return function(...) rec('" + tag + "', ...) end", "test");
        if (!r || r->empty()) return nullptr;
        const auto* f = std::get_if<wc::LuaFunctionPtr>(&(*r)[0].var());
        return f ? *f : nullptr;
    }
    // The log, comma-separated, then emptied.
    std::string TakeLog() {
        // Reading and emptying share one chunk. Entries "a 1" and "b" come back as "a 1,b"; an
        // empty log and a failed chunk both give "".
        auto r = lua->DoString("local s = table.concat(log, ',') log = {} return s", "test");
        if (!r || r->empty()) return {};
        const auto* s = std::get_if<std::string>(&(*r)[0].var());
        return s ? *s : std::string();
    }
    // Runs one frame without finishing any pending load, unlike Pump.
    void Frame() {
        clock.Advance(0.001);
        loop.RunFrame();
        wc::BatchManager::instance().OnLateUpdate();
    }
    void Pump() { EXPECT_TRUE(server.Pump(loop, clock)) << "bundle loads still running"; }
    // Serves the three bundles of a 2D map named `map` with map data `data`.
    void Offer2D(const std::string& map, const std::string& data, const std::vector<std::pair<int, int>>& tiles = {{0, 0}},
                 std::vector<wc::PrefabTransformInfoProto> placements = {}) {
        // The makers capture by value because they run later, when a load is finished, after these
        // parameters are gone.
        server.Offer(Address("2dmap/" + map + ".mirel3d"), [map, tiles] { return SceneBundle(map, tiles); });
        server.Offer(Address("2dmap/" + data + "Data.mirel3d"),
                     [data] { return MapDataBundle(data, MapFile(4, 3, 1, 2)); });
        server.Offer(Address("2dmap/" + map + "Component.mirel3d"),
                     [placements] { return PlacementBundle(placements); });
    }
    wc::TerrainHelper& Helper() { return wc::TerrainHelper::Instance(); }
    wc::Scene2DLoadManager& Loader2D() { return wc::Scene2DLoadManager::GetInstance(); }

    engine::TestClock clock;
    engine::FrameLoop loop;
    // A fixture class itself, used here as a plain member: its Start and Stop call its own SetUp
    // and TearDown.
    BundleServer server;
    std::unique_ptr<wc::LuaState> lua;
};

}  // namespace scenetest
