// The job world, sprite groups and floating text, each beside its baseline
// in the same run:
//  - the job world's main-thread cost for 5,000 bodies (Update, which only
//    schedules the step, plus the readers that wait for it), against the
//    main-thread world's full step on the same bodies;
//  - 10,000 sprites in 10 groups (frame step, render data, draws), against
//    one thread doing the same per-sprite work in a plain loop;
//  - 500 floating texts of 6 glyphs (Update), against a plain loop of the
//    same curve evaluations and matrix products.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "bench/support/Paired.h"
#include "core/helpers/RenderUtil.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/GameObject.h"
#include "engine/jobs/JobSystem.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "world2d/FlashText.h"
#include "world2d/PhysicWorldFloat.h"
#include "world2d/PhysicWorldFloatNoTorv.h"
#include "world2d/RenderObj.h"

namespace {

using namespace wc::GameClient;
using Clock = std::chrono::steady_clock;

struct LuaHost {
    lua_State* L = luaL_newstate();
    PhysicWorld::CallState call{L};
    LuaHost() {
        luaL_openlibs(L);
        lua_newtable(L);
        lua_setglobal(L, "PhysicPosition");
    }
    ~LuaHost() { lua_close(L); }
};

template <class World> void FillWorld(World& w) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(0, 300), v(-2, 2);
    w.Start();
    w.AddFilter(PhysicWorld::GetFilter(1, 2));
    for (int i = 0; i < 5000; ++i) {
        w.AddBody(i, {at(rng), at(rng)}, PhysicWorld::Shape::Circle, 0.5f, 0, 0, 1 + (i % 2), 1);
        auto* b = w.Find(i);
        b->SetSpeed(v(rng), v(rng));
        b->velocity = {b->speed.x, b->speed.y};
    }
}

// Main-thread time only: Update (commands, then the step scheduled) and the
// readers that wait for the step (Finish, GetCallback), against the
// main-thread world's full step. The untimed wait between them stands for
// the rest of the frame's main-thread work, during which the step runs.
// (Publishing positions writes the same Lua table in both worlds.)
void JobWorld_MainThreadCost(benchmark::State& st) {
    LuaHost host;
    PhysicWorldFloat job;
    PhysicWorldFloatNoTorv main;
    FillWorld(job);
    FillWorld(main);
    double measured = 0, baseline = 0;
    long runs = 0;
    for (auto _ : st) {
        auto t0 = Clock::now();
        job.Update(0.016f);
        auto t1 = Clock::now();
        job.CompleteStep();
        auto t2 = Clock::now();
        job.Finish();
        job.GetCallback();
        auto t3 = Clock::now();
        main.Update(0.016f);
        auto t4 = Clock::now();
        lua_settop(host.L, 0);
        job.collisionResultChecking.clear();
        main.collisionResultChecking.clear();
        measured += std::chrono::duration<double, std::nano>((t1 - t0) + (t3 - t2)).count();
        baseline += std::chrono::duration<double, std::nano>(t4 - t3).count();
        ++runs;
    }
    st.counters["ns"] = measured / static_cast<double>(runs);
    st.counters["base_ns"] = baseline / static_cast<double>(runs);
    st.counters["ratio"] = measured / baseline;
}
BENCHMARK(JobWorld_MainThreadCost)->UseRealTime();

std::shared_ptr<engine::FrameInfo> Atlas() {
    auto f = std::make_shared<engine::FrameInfo>("atlas");
    for (int i = 0; i < 16; ++i) {
        f->frames.push_back({i / 16.0f, 0, 1 / 16.0f, 1});
        f->padding.push_back({1, 1, 0, 0});
    }
    f->names = {"walk"};
    f->animationList = {{0, 15, {1, 1}}};
    return f;
}

// 10 groups of 1,000 walking sprites drawn instanced, and the same sprite
// records copied into one plain list for the baselines.
struct SpriteScene {
    engine::GameObject* cameraObject = engine::GameObject::Create("Camera");
    std::vector<std::shared_ptr<RenderObjGroup>> groups;
    std::vector<SpriteRenderObj> plain;
    std::vector<engine::Matrix4x4> matx;
    std::vector<engine::Vector4> uvs;
    const std::vector<engine::Vector4> frames = Atlas()->frames;
    SpriteScene() {
        // The instanced path, as on a device that draws instances.
        engine::SystemInfo::Get().supportsInstancing = [] { return true; };
        wc::RenderUtil::ResetInstancingCache();
        RenderObj::frameTimeOverride = 0.016f;
        auto* camera = cameraObject->AddComponent<engine::CameraComponent>();
        RenderObj::instance()->SetRenderCamera(camera);
        SpriteRenderInfo::Animation walk{};
        walk.start = 0;
        walk.end = 15;
        for (int g = 0; g < 10; ++g) {
            auto group = RenderObjGroup::New(MakeQuadMesh(), std::make_shared<engine::Material>(nullptr));
            group->ParseSequenceInfo({}, {Atlas()}, "atlas");
            for (int i = 0; i < 1000; ++i) {
                group->AddObj(g * 1000 + i, 1, static_cast<float>(i % 100), static_cast<float>(i / 100), nullptr);
                group->Find(g * 1000 + i)->PlayAnimation(walk, true, 1 + (i % 3), -1);
            }
            groups.push_back(group);
        }
        for (const auto& g : groups) plain.insert(plain.end(), g->Sprites().begin(), g->Sprites().end());
        matx.resize(plain.size());
        uvs.resize(plain.size());
    }
    ~SpriteScene() {
        RenderObj::instance()->Stop();
        RenderObj::renderCamera = nullptr;
        engine::Object::DestroyImmediate(cameraObject);
        RenderObj::frameTimeOverride = -1;
    }
    engine::CameraComponent* camera() const { return cameraObject->GetComponent<engine::CameraComponent>(); }
    void GroupFrame() {
        for (auto& g : groups) g->UpdateFrame(0.016f);
        RenderObj::instance()->Update(camera());
        RenderObj::instance()->Draw(nullptr);
    }
    // The per-sprite work of the groups in a plain loop on one thread: the
    // frame step, the effects, the matrix and the frame's uv.
    void PlainStep(std::size_t i) {
        SpriteRenderObj& s = plain[i];
        s.UpdateFrame(0.016f);
        s.Update(nullptr, 0.016f);
        const engine::Vector3 p{s.pos.x, s.pos.y, s.pos.y / 1000 - 10};
        matx[i] = engine::Matrix4x4::TRS(p, engine::Quaternion::AngleAxis(s.angle, {0, 0, 1}),
                                         {s.face * s.renderSize.x, s.renderSize.y, s.renderSize.z});
        uvs[i] = frames[static_cast<std::size_t>(s.animation.currentFrame)];
    }
};

void SpriteGroups_Frame(benchmark::State& st) {
    SpriteScene scene;
    // The baseline: the same records stepped, their effects run and their
    // matrices built by one thread.
    wcbench::Paired(
        st, 1, [&] { scene.GroupFrame(); },
        [&] {
            for (std::size_t i = 0; i < scene.plain.size(); ++i) scene.PlainStep(i);
            benchmark::DoNotOptimize(scene.matx.data());
        });
}
BENCHMARK(SpriteGroups_Frame)->UseRealTime();

// The groups against what they replace: the same plain loop drawing each
// sprite on its own (one draw with its uv and colour per sprite, recorded
// into one command buffer), as a device without instancing would.
void SpriteGroups_FrameAgainstDrawPerSprite(benchmark::State& st) {
    SpriteScene scene;
    auto buffer = std::make_shared<engine::CommandBuffer>();
    std::vector<engine::MaterialPropertyBlock> blocks(scene.plain.size());
    const std::shared_ptr<engine::Mesh> quad = MakeQuadMesh();
    const auto material = std::make_shared<engine::Material>(nullptr);
    wcbench::Paired(
        st, 1, [&] { scene.GroupFrame(); },
        [&] {
            buffer->Clear();
            for (std::size_t i = 0; i < scene.plain.size(); ++i) {
                scene.PlainStep(i);
                blocks[i].SetVector(RenderObj::uvsID, scene.uvs[i]);
                blocks[i].SetVector(RenderObj::propID, scene.plain[i].prop);
                buffer->DrawMesh(quad, scene.matx[i], material, 0, 0, &blocks[i]);
            }
            benchmark::DoNotOptimize(buffer->draws().data());
        });
}
BENCHMARK(SpriteGroups_FrameAgainstDrawPerSprite)->UseRealTime();

void FlashText_Update(benchmark::State& st) {
    RenderObj::frameTimeOverride = 0.0001f;
    auto text = FlashText::New();
    auto atlas = std::make_shared<engine::FrameInfo>("glyphs");
    for (int g = 0; g < 10; ++g) {
        atlas->names.push_back("n0" + std::to_string(g));
        atlas->frames.push_back({g / 10.0f, 0, 0.1f, 1});
        atlas->padding.push_back({1, 1, 0, 0});
        atlas->animationList.push_back({g, g, {10, 12}});
    }
    text->ParseSequenceInfo({}, {atlas}, "glyphs");
    engine::AnimationCurve x{{{0, 0}, {1, 5}}}, y{{{0, 0}, {1, 20}}}, s{{{0, 1}, {0.2f, 1.5f}, {1, 1}}}, a{{{0, 1}, {1, 0}}};
    for (int i = 0; i < 500; ++i)
        text->AddText("n01n02n03n04n05n06", {1, 1, 1, 1}, {static_cast<float>(i), 0}, 1e9f, &x, &y, &s, &a);
    // The baseline: four curves per text and one product per glyph.
    struct PlainText {
        float time = 0;
        engine::Matrix4x4 m;
        engine::Vector4 color{1, 1, 1, 1};
    };
    std::vector<PlainText> texts(500);
    std::vector<engine::Matrix4x4> glyphs(3000), out(3000);
    wcbench::Paired(
        st, 1, [&] { text->Update(); },
        [&] {
            for (std::size_t t = 0; t < texts.size(); ++t) {
                PlainText& p = texts[t];
                p.time += 0.0001f;
                const float sc = s.Evaluate(p.time);
                p.color.w = a.Evaluate(p.time);
                p.m = engine::Matrix4x4::Translate({static_cast<float>(t) + x.Evaluate(p.time), y.Evaluate(p.time), -5}) *
                      engine::Matrix4x4::Scale({sc, sc, 1});
                for (std::size_t g = t * 6; g < t * 6 + 6; ++g) out[g] = p.m * glyphs[g];
            }
            benchmark::DoNotOptimize(out.data());
        });
    text->Dispose(false);
    RenderObj::frameTimeOverride = -1;
}
BENCHMARK(FlashText_Update)->UseRealTime();

}  // namespace

