#pragma once
// Models on the global clock, built by a test spawner: every kind of
// description gets one; a build that is not in dummy mode waits until the
// test finishes the load of its key (the template object is set and the
// factory turns ready), a dummy build stands at once. Script callbacks are
// Lua functions that append to the global `log`.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "model/ModelData.h"
#include "model/ModelDataManager.h"
#include "model/ModelHierarchyManager.h"
#include "model/ModelHooks.h"
#include "model/ObjectSpawn.h"
#include "model/TemplateFactoryManager.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "tests/support/LogCapture.h"

namespace modeltest {

// Who loaded which key, in order.
struct LoadRecord {
    std::vector<std::pair<std::string, int>> loads;  // template key, model id
};

class TestSpawner : public wc::ObjectSpawn {
public:
    TestSpawner(LoadRecord& record, int id, int sceneKey, wc::EntityType e, bool dummy, bool rapid)
        : ObjectSpawn(id, sceneKey, e, dummy, rapid), record_(record) {}
    void CreateWithConfig(wc::VisualPropertyInfo&) override {
        if (IsUsingDummy()) {
            if (!mGameObject) mGameObject = engine::GameObject::Create("EmptyDummyGameObject");
            CallLoadCompleteEvent();
            return;
        }
        record_.loads.emplace_back(mTemplateKey, mId);
    }
    engine::GameObject* Generate(bool) override {
        if (IsUsingDummy()) return mGameObject;
        return GetObjectFromTemplateFactory();
    }

private:
    LoadRecord& record_;
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Scene::DestroyAll();
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelHooks::ResetHooks();
        wc::ModelHooks::tuning = [this] { return tuning; };
        wc::ResCommon::GlobalNowTime = 0;
        auto make = [this](int id, int sceneKey, wc::EntityType e, bool dummy, bool rapid) -> std::unique_ptr<wc::ObjectSpawn> {
            return std::make_unique<TestSpawner>(record, id, sceneKey, e, dummy, rapid);
        };
        wc::ModelData::spawners = {make, make, make, make};
        lua = std::make_unique<wc::LuaState>();
        lua->DoString("log = {}", "test");
    }
    void TearDown() override {
        wc::ModelDataManager::ResetInstance();
        wc::TemplateFactoryManager::DestroyInstance();
        wc::ModelData::spawners = {};
        wc::ModelHooks::ResetHooks();
        engine::Scene::DestroyAll();
        lua.reset();
        wc::ResCommon::GlobalNowTime = 0;
    }

    static wc::ModelDataManager& Models() { return wc::ModelDataManager::GetInstance(); }
    static wc::TemplateFactoryManager& Factories() { return wc::TemplateFactoryManager::GetInstance(); }

    // A static-mesh description; its template key is mesh + "_" + material.
    static std::shared_ptr<wc::VisualPropertyInfo> Mesh(const std::string& mesh, const std::string& material = "m") {
        auto v = wc::VisualPropertyInfo::New();
        v->addPartElement("body", mesh, material);
        return v;
    }

    // A function that appends `text` to the script log; a text starting
    // with "!" raises that error instead.
    wc::LuaFunctionPtr Note(const std::string& text) {
        const std::string body = text.starts_with("!") ? "error('" + text.substr(1) + "')"
                                                       : "log[#log + 1] = '" + text + "'";
        auto r = lua->DoString("return function() " + body + " end", "test");
        if (!r || r->empty()) return nullptr;
        const auto* f = std::get_if<wc::LuaFunctionPtr>(&(*r)[0].var());
        return f ? *f : nullptr;
    }
    std::string TakeLog() {
        auto r = lua->DoString("local s = table.concat(log, ',') log = {} return s", "test");
        return r && !r->empty() ? (*r)[0].String() : std::string();
    }

    wc::ModelData* Create(int sceneKey, const std::string& mesh, const std::string& note = "",
                          wc::EntityType kind = wc::EntityType::Monster) {
        return Models().CreateModelData(sceneKey, kind, note.empty() ? nullptr : Note(note), Mesh(mesh));
    }

    // The load of a key finishes: the factory takes a template object and
    // turns ready.
    engine::GameObject* FinishLoad(const std::string& key, const std::string& name = "tpl") {
        wc::TemplateFactory* f = Factories().GetTemplateFactory(key);
        EXPECT_NE(f, nullptr) << key;
        if (!f) return nullptr;
        engine::GameObject* tpl = engine::GameObject::Create(name);
        f->SetTemplateGameObject(tpl);
        f->SetFinishedLoadAsset(true);
        f->TrySetFactoryReady();
        return tpl;
    }

    // One frame as the client runs it: the factory pass (engine), the
    // registry's update and late update (driver).
    void Frame() {
        Factories().Update();
        Models().OnUpdate();
        Models().OnLateUpdate();
    }
    void At(float now) { wc::ResCommon::GlobalNowTime = now; }

    wc::ModelHooks::Tuning tuning{};
    LoadRecord record;
    std::unique_ptr<wc::LuaState> lua;
    wctest::LogCapture logs;
};

}  // namespace modeltest
