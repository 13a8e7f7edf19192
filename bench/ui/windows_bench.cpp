// The window manager's hot paths, each against a plain baseline in the same
// run: opening a window of 500 sprites whose atlas is loaded, from OpenWindow
// to "OnWindowDisplay", against instantiating the template and starting the
// same sprites in a loop; serving widgets queued in one frame (100 and 400,
// per widget) against the same starts in a loop; 200 followers in a frame
// against 200 point transforms through one matrix.
#include <benchmark/benchmark.h>

#include "bench/support/Paired.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaScriptMgr.h"
#include "ui/ext/UIFollowTarget.h"
#include "ui/manager/GameUIManager.h"
#include "ui/manager/UIResourceManager.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UISprite.h"

namespace {

// Both pointers only borrow: Fresh creates the managers and hands back what their accessors
// return, so nothing is deleted through this struct.
struct Managers {
    wc::UIResourceManager* res = nullptr;
    wc::GameUIManager* ui = nullptr;
};

// Both managers in a fresh scene, with the loaded atlas "A".
Managers Fresh() {
    // The old scene goes first, so objects of an earlier benchmark are gone before the managers
    // and the atlas are made again.
    engine::Scene::DestroyAll();
    wc::RegisterWidgetToolkit();
    wc::ResCommon::BindResDelegate();
    wc::UIResourceManager::CreateInstance();
    wc::GameUIManager::CreateInstance();
    Managers m{wc::UIResourceManager::existing(), wc::GameUIManager::instance()};
    auto* atlasGo = engine::GameObject::Create("A");
    // The atlas is entered twice under the name "A": here as a component for look-up by name, and
    // below as a loaded resource with its bundle path. Together they let the sprites start without
    // a load.
    m.res->AtlasDic["A"] = engine::Ref<wc::UIAtlas>(atlasGo->AddComponent<wc::UIAtlas>());
    m.res->mLoadedResources.AddResourceInfo("/assetbundle/android/gui/Atlas/A.mirel3d", "A");
    // Both callbacks get empty bodies, so the script side of opening a window adds no work of its
    // own to the timing.
    wc::LuaScriptMgr::GetInstance().DoString(
        "function OnWindowLoadCallback(i, o) end function OnWindowDisplay(i) end");
    return m;
}

// A dormant template of `n` sprites of the atlas "A" under a panel.
engine::GameObject* Template(wc::GameUIManager* ui, const std::string& name, int n) {
    auto* root = engine::GameObject::Create(name);
    root->transform()->SetParent(ui->uiTemplate.get(), false);
    root->AddComponent<wc::UIPanel>();
    // Each sprite is a direct child of the root, so a template of n = 500 has 501 objects: the
    // root with its panel and 500 sprites.
    for (int i = 0; i < n; ++i) {
        auto* child = engine::GameObject::Create("s" + std::to_string(i));
        child->transform()->SetParent(root->transform(), false);
        child->AddComponent<wc::UISprite>()->set_AtlasName("A");
    }
    return root;
}

void BM_OpenAWindowOf500Sprites(benchmark::State& state) {
    Managers m = Fresh();
    engine::GameObject* tpl = Template(m.ui, "Big", 500);
    m.res->WindowTemplate["Big"] = {"Big", engine::Ref<engine::GameObject>(tpl), 1e9f, 0};
    wcbench::Paired(
        state, 1,
        [&] {
            m.ui->OpenWindow("Big", 1, 1e9f, {}, {});
            // The object is fetched while window 1 is still listed, because the pointer is needed
            // after CloseWindow to destroy it.
            engine::GameObject* win = m.ui->mUIStaticWindows[1]->OBJ.get();
            engine::Time::BeginFrame();  // the late frame after the reveal
            // No frame loop runs here, so the late update that follows the reveal is called by
            // hand.
            win->GetComponent<wc::GameUIPanelBase>()->LateUpdate();
            benchmark::DoNotOptimize(win->GetComponent<wc::GameUIPanelBase>()->mDisplayed);
            m.ui->CloseWindow(1);
            // Destroying the window at once makes the next turn open a new one instead of meeting
            // a leftover. The baseline destroys its copy too, so teardown is counted on both
            // sides.
            engine::Object::DestroyImmediate(win);
        },
        [&] {
            // The baseline copies the same template and parents the copy under the UI root, but
            // goes past the window manager altogether.
            engine::GameObject* win = engine::GameObject::Instantiate(tpl);
            win->transform()->SetParent(m.ui->uiRoot->transform(), false);
            // These are the sprites of the copy, not of the template, which stays unstarted for
            // the next turn.
            for (wc::UISprite* s : win->GetComponentsInChildren<wc::UISprite>()) {
                s->dirty = false;
                s->InitAtlas();
                s->CreatePanel();
            }
            engine::Object::DestroyImmediate(win);
        });
    engine::Scene::DestroyAll();
}
BENCHMARK(BM_OpenAWindowOf500Sprites)->Unit(benchmark::kMicrosecond);

void BM_ServeWidgetsQueuedInOneFrame(benchmark::State& state) {
    Managers m = Fresh();
    // The range is 100 or 400, from the Arg calls below, and is passed on to Paired as the number
    // of widgets in a turn.
    const int n = static_cast<int>(state.range(0));
    auto* parent = engine::GameObject::Create("parent");
    parent->AddComponent<wc::UIPanel>();
    std::vector<wc::UISprite*> sprites;
    // The sprites are made once, outside the timed lambdas, so both sides start the same objects
    // again on every turn and creation is not measured.
    for (int i = 0; i < n; ++i) {
        wc::UISprite* s = wc::UISprite::Create(parent);
        s->set_AtlasName("A");
        sprites.push_back(s);
    }
    wcbench::Paired(
        state, n,
        [&] {
            // The whole list is queued before the single ProcessResRequest call, so one turn
            // serves n requests together and not one at a time.
            for (wc::UISprite* s : sprites) m.res->PushSpriteIntoResInitList(s);
            m.res->ProcessResRequest();
        },
        [&] {
            for (wc::UISprite* s : sprites) {
                s->InitAtlas();
                s->CreatePanel();
            }
        });
    engine::Scene::DestroyAll();
}
BENCHMARK(BM_ServeWidgetsQueuedInOneFrame)->Arg(100)->Arg(400);

void BM_200FollowersInAFrame(benchmark::State& state) {
    Managers m = Fresh();
    auto* camGo = engine::GameObject::Create("Main");
    camGo->set_tag("MainCamera");
    auto* game = camGo->AddComponent<engine::CameraComponent>();
    engine::CameraComponent* uiCam = m.ui->camera.get();
    std::vector<engine::Transform*> targets;
    std::vector<wc::UIFollowTarget*> followers;
    std::vector<engine::Transform*> plain;
    for (int i = 0; i < 200; ++i) {
        auto* t = engine::GameObject::Create("t");
        // The targets form a grid of 20 columns by 10 rows at z = 20, with x from -10 to 9 and y
        // from -5 to 4. For i = 45, x is 45 % 20 - 10 = -5 and y is 45 / 20 - 5 = -3, since the
        // division is on integers.
        t->transform()->set_position({static_cast<float>(i % 20) - 10, static_cast<float>(i / 20) - 5, 20});
        targets.push_back(t->transform());
        auto* f = engine::GameObject::Create("f")->AddComponent<wc::UIFollowTarget>();
        f->target = t->transform();
        f->gameCamera = game;
        f->uiCamera = uiCam;
        followers.push_back(f);
        plain.push_back(engine::GameObject::Create("p")->transform());
    }
    float step = 0;
    // Both sides call this with the same `step` and the same targets, so its cost falls on each of
    // them and every frame has new positions to follow.
    auto moveTargets = [&] {
        step += 0.01f;
        for (engine::Transform* t : targets) {
            engine::Vector3 p = t->position();
            // The targets go right by 0.01 a call until `step` passes 0.5, then left by the same
            // amount. The reset below starts the cycle again after about 100 calls, so they stay
            // near their grid places however long the run is.
            p.x += step > 0.5f ? -0.01f : 0.01f;
            t->set_position(p);
        }
        if (step > 1) step = 0;
    };
    wcbench::Paired(
        state, 200,
        [&] {
            engine::Time::BeginFrame();
            moveTargets();
            for (wc::UIFollowTarget* f : followers) f->Update();
        },
        [&] {
            engine::Time::BeginFrame();
            moveTargets();
            const engine::Camera g = game->ToCamera(), u = uiCam->ToCamera();
            // The product is built once a frame for all 200 points. Read from the right, it takes
            // a world point through the game camera's view and projection, then back through the
            // inverse of the UI camera's into UI world space.
            const engine::Matrix4x4 mx = (u.ProjectionMatrix(2) * u.worldToCameraMatrix).inverse() *
                                         (g.ProjectionMatrix(2) * g.worldToCameraMatrix);
            for (std::size_t i = 0; i < plain.size(); ++i) {
                engine::Vector3 p = mx.MultiplyPoint(targets[i]->position());
                // The depth left by the projection is dropped, so the points lie in the plane z =
                // 0.
                p.z = 0;
                plain[i]->set_position(p);
            }
        });
    engine::Scene::DestroyAll();
}
BENCHMARK(BM_200FollowersInAFrame);

}  // namespace
