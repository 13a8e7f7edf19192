#pragma once
// Sprite groups on the recording device: a render camera, instancing on, a
// fixed frame time, an atlas made here, batches handed to a group as the
// binding does (the table at stack slot 2), and every static put back.
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
}

#include "core/helpers/RenderUtil.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/GameObject.h"
#include "engine/jobs/JobSystem.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Graphics.h"
#include "engine/render/recording/RecordingDevice.h"
#include "tests/world2d/WorldFixture.h"
#include "world2d/FlashText.h"
#include "world2d/PhysicWorldFloat.h"
#include "world2d/RenderObj.h"

namespace w2dtest {

using wc::GameClient::FlashText;
using wc::GameClient::RenderObj;
using wc::GameClient::RenderObjGroup;

class SpriteTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        engine::SystemInfo::Get().supportsInstancing = [] { return true; };
        wc::RenderUtil::ResetInstancingCache();
        engine::RegisterBuiltinShaders();
        auto dev = std::make_unique<engine::RecordingDevice>();
        device = dev.get();
        engine::RenderDevice::SetCurrent(std::move(dev));
        cameraObject = engine::GameObject::Create("Main Camera");
        camera = cameraObject->AddComponent<engine::CameraComponent>();
        RenderObj::instance()->SetRenderCamera(camera);
        FlashText::SetRenderCamera(camera);
        RenderObj::frameTimeOverride = 0.1f;
    }
    void TearDown() override {
        RenderObj::instance()->Stop();
        RenderObj::CircleShadowROG = nullptr;
        RenderObj::renderCamera = nullptr;
        RenderObj::BatchObjectPosZFactorY = 10;
        RenderObj::frameTimeOverride = -1;
        RenderObjGroup::objPool.clear();
        RenderObjGroup::GroupCount = 128;
        FlashText::GroupCount = 128;
        FlashText::MaxTextCount = 500;
        FlashText::MapCharLen = 3;
        FlashText::renderCamera = nullptr;
        FlashText::haveTextDone = false;
        wc::GameClient::PhysicWorldFloat::commands.clear();
        engine::Object::DestroyImmediate(cameraObject);
        engine::RenderDevice::SetCurrent(nullptr);
        engine::Graphics::Reset();
        engine::SystemInfo::Reset();
        wc::RenderUtil::ResetInstancingCache();
        wc::RenderUtil::forcePlainDraws = false;
        WorldTest::TearDown();
    }

    // An atlas of 20 frames (frame i at x = i / 100), paddings for the first
    // `paddings`, and the animations "idle" (0), "walk" (10..12) and
    // "circleshadow" (frame 0, size 2 x 1).
    static std::shared_ptr<engine::FrameInfo> Atlas(std::size_t paddings = 20) {
        auto f = std::make_shared<engine::FrameInfo>("atlas");
        for (int i = 0; i < 20; ++i) f->frames.push_back({i / 100.0f, 0, 0.01f, 1});
        for (std::size_t i = 0; i < paddings; ++i) f->padding.push_back({1, 1, 0, 0});
        f->names = {"idle", "walk", "circleshadow"};
        f->animationList = {{0, 0, {1, 1}}, {10, 12, {1, 2}}, {0, 0, {2, 1}}};
        return f;
    }
    std::shared_ptr<RenderObjGroup> Group(const std::string& name, std::shared_ptr<engine::FrameInfo> atlas = Atlas()) {
        auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Z/Instancing/SpriteGroup"));
        auto g = RenderObjGroup::New(wc::GameClient::MakeQuadMesh(), mat);
        g->Name = name;
        g->ParseSequenceInfo({}, {atlas}, name);
        return g;
    }
    // Runs the batch `table` (Lua text) on the group, read from slot 2.
    void Batch(RenderObjGroup& g, const std::string& table) {
        lua_settop(L, 0);
        lua_pushnil(L);
        ASSERT_EQ(luaL_dostring(L, ("return " + table).c_str()), 0) << lua_tostring(L, -1);
        wc::GameClient::PhysicWorld::CallState call(L);
        g.CommitBatch(nullptr);
        lua_settop(L, 0);
    }
    // The group's pending reports, as "7,0,...".
    std::string Callbacks(RenderObjGroup& g) {
        lua_settop(L, 0);
        wc::GameClient::PhysicWorld::CallState call(L);
        g.GetCallback();
        std::string out;
        const auto n = static_cast<int>(lua_objlen(L, -1));
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, -1, k);
            out += (k > 1 ? "," : "") + std::to_string(lua_tointeger(L, -1));
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
        return out;
    }
    // One frame as the scripts run it: every group's frame step, then the
    // render data, then the draws.
    void Frame(float dt) {
        for (const auto& g : std::vector<std::shared_ptr<RenderObjGroup>>(RenderObj::instance()->groups()))
            g->UpdateFrame(dt);
        RenderObj::instance()->Update(camera);
        RenderObj::instance()->Draw(camera);
    }
    static std::vector<int> DrawSizes(const engine::CommandBuffer& b) {
        std::vector<int> out;
        for (const auto& d : b.draws()) out.push_back(d.instances ? static_cast<int>(d.instances->size()) : 1);
        return out;
    }
    // "3, id, scale, x, y" commands for ids first..last in a row at y = 0.
    static std::string Adds(int first, int last) {
        std::string t = "{" + std::to_string(last - first + 1);
        for (int id = first; id <= last; ++id) t += ", 3, " + std::to_string(id) + ", 1, " + std::to_string(id) + ", 0";
        return t + "}";
    }

    // Starts the captured log over (the old capture lets go first).
    void Recapture() {
        capture.reset();
        capture = std::make_unique<wctest::LogCapture>();
    }

    engine::RecordingDevice* device = nullptr;
    engine::GameObject* cameraObject = nullptr;
    engine::CameraComponent* camera = nullptr;
};

}  // namespace w2dtest
