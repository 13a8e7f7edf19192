// A frame bundle's FrameInfo as the bundle reader decodes it, fed to a
// sprite group (and the circle-shadow group) with sprites, then arbitrary
// arrays as sprite batches, each followed by a frame: the frame jobs, the
// fill job and the instanced draws. No crash, no read out of bounds (the
// sanitizers watch), and no more instances drawn than sprites.
#include <cstdlib>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "core/helpers/RenderUtil.h"
#include "core/log/ZLog.h"
#include "engine/app/SystemInfo.h"
#include "engine/assets/AssetCodec.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/CameraComponent.h"
#include "fuzz/world2d/BatchBytes.h"
#include "world2d/FlashText.h"
#include "world2d/PhysicWorld.h"
#include "world2d/RenderObj.h"

using wc::GameClient::PhysicWorld;
using wc::GameClient::RenderObj;
using wc::GameClient::RenderObjGroup;

namespace {

// Returns null both when decoding fails and when the decoded asset is not a FrameInfo, because the
// dynamic cast of a null or differently typed pointer yields null. The caller puts an empty
// FrameInfo in its place.
std::shared_ptr<engine::FrameInfo> Frames(const std::uint8_t* data, std::size_t size) {
    engine::DecodeContext context;
    std::string error;
    auto asset = engine::DecodeAsset({"frames", engine::AssetType::FrameInfo, {data, size}}, context, error);
    return std::dynamic_pointer_cast<engine::FrameInfo>(asset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static initialiser runs once per process, on the first input long enough to reach the
    // size test, and its settings stay in force for later inputs.
    static const bool quiet = [] {
        wc::ZLog::m_out_to_console = false;
        engine::Debug::SetConsoleEcho(false);
        engine::SystemInfo::Get().supportsInstancing = [] { return true; };
        return true;
    }();
    (void)quiet;
    if (size < 3) return 0;
    const std::uint8_t flags = data[0];
    // The length is cut to what follows the three header bytes: bytes 0x10, 0x01 ask for 272, but
    // a 100-byte input gives 97. The size test above keeps size - 3 from wrapping around.
    const std::size_t length = std::min<std::size_t>(data[1] | (std::size_t{data[2]} << 8), size - 3);
    auto frames = Frames(data + 3, length);
    if (!frames) frames = std::make_shared<engine::FrameInfo>("frames");
    wc::RenderUtil::forcePlainDraws = (flags & 1) != 0;
    wc::RenderUtil::ResetInstancingCache();
    // The 40 sprites added below exceed 7 but not 128, so this flag puts the sprite count on
    // either side of the value.
    RenderObjGroup::GroupCount = (flags & 2) ? 7 : 128;
    lua_State* L = luaL_newstate();
    {
        // The call state and the groups live in this inner block so that they are gone before
        // lua_close destroys L.
        PhysicWorld::CallState call(L);
        auto* cameraObject = engine::GameObject::Create("camera");
        auto* camera = cameraObject->AddComponent<engine::CameraComponent>();
        RenderObj::instance()->SetRenderCamera(camera);
        RenderObj::frameTimeOverride = 0.05f;
        auto material = std::make_shared<engine::Material>(nullptr);
        auto shadows = RenderObjGroup::New(wc::GameClient::MakeQuadMesh(), material);
        shadows->Name = "shadows";
        shadows->ParseSequenceInfo({}, {frames}, "shadows");
        // Bit 4 registers the shadow group and bit 8 makes the sprite group ask for shadows. The
        // two are independent, so a group can want shadows while none are registered here.
        if (flags & 4) RenderObj::instance()->SetCircleShadowRog(shadows.get());
        auto group = RenderObjGroup::New(wc::GameClient::MakeQuadMesh(), material);
        group->Name = "sprites";
        group->needCircleShadow = (flags & 8) != 0;
        group->ParseSequenceInfo({}, {frames}, "sprites");
        for (std::int32_t id = 1; id <= 40; ++id) group->AddObj(id, 1, static_cast<float>(id), 0, nullptr);
        std::size_t p = 3 + length;
        for (int round = 0; round < 16 && p < size; ++round) {
            lua_settop(L, 0);
            // The nil fills stack slot 1, so the array's table lands in slot 2. PushArray uses at
            // least one byte when any are left, so p moves forward in each round.
            lua_pushnil(L);
            p += w2dfuzz::PushArray(L, data + p, size - p, 4096);
            group->CommitBatch(nullptr);
            lua_settop(L, 0);
            // Iterates over a copy of the list, which keeps each group alive and the loop valid
            // even if an update changes the registered groups.
            for (const auto& g : std::vector<std::shared_ptr<RenderObjGroup>>(RenderObj::instance()->groups()))
                g->UpdateFrame(round % 3 == 0 ? 0.016f : 1.0f);
            RenderObj::instance()->Update(camera);
            RenderObj::instance()->Draw(camera);
            std::size_t drawn = 0;
            // A draw without an instance list counts as one sprite, so plain and instanced draws
            // are held to the same limit.
            for (const auto& d : group->Buffer()->draws()) drawn += d.instances ? d.instances->size() : 1;
            if (drawn > group->SpriteCount()) std::abort();
            group->GetCallback();
            lua_settop(L, 0);
        }
        // These statics outlive the call, so they are put back before the next input. The camera
        // and shadow pointers are cleared before DestroyAll and before the local groups are
        // released.
        RenderObj::instance()->Stop();
        RenderObj::CircleShadowROG = nullptr;
        RenderObj::renderCamera = nullptr;
        RenderObj::frameTimeOverride = -1;
        RenderObjGroup::objPool.clear();
        engine::Scene::DestroyAll();
    }
    lua_close(L);
    return 0;
}
