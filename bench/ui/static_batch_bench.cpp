// Static panel batching on the offscreen OpenGL device: a quiet panel of 40
// overlapping translucent texture widgets (40 draw calls) drawn through its
// static batch, against the same panel drawn by its own draw calls, frame by
// frame in turns (the batch's picture is captured once, before timing).
// Each frame ends with glFinish so the software rasterizer's work counts; the
// CPU column is the process's CPU time, the rasterizer's threads included.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlDevice.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UITexture.h"

namespace {

constexpr int kWidgets = 40;

struct QuietPanel {
    engine::TestClock clock;
    engine::FrameLoop loop;
    engine::RenderDevice* device = nullptr;
    wc::UIPanel* panel = nullptr;
    bool ok = false;

    QuietPanel() {
        engine::gl::GlDeviceOptions o;
        o.width = 1440;
        o.height = 720;
        std::string error;
        auto dev = engine::gl::CreateGlDevice(o, error);
        if (!dev) return;
        device = dev.get();
        engine::RenderDevice::SetCurrent(std::move(dev));
        engine::Time::SetClock(&clock);
        loop.SetRenderStep([this] {
            engine::Graphics::Render(loop.framesRun());
            glFinish();
        });
        wc::RegisterWidgetToolkit();
        wc::ResCommon::BindResDelegate();
        const int ui = engine::LayerMask::NameToLayer("UI");
        auto* root = engine::GameObject::Create("UI Root");
        root->set_layer(ui);
        root->AddComponent<wc::UIRoot>();
        panel = root->AddComponent<wc::UIPanel>();
        auto* camObj = engine::GameObject::Create("Camera");
        camObj->set_layer(ui);
        camObj->transform()->SetParent(root->transform(), false);
        auto* cam = camObj->AddComponent<engine::CameraComponent>();
        cam->orthographic = true;
        cam->orthographicSize = 1;
        cam->nearClipPlane = -10;
        cam->farClipPlane = 10;
        cam->cullingMask = 1 << ui;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        for (int i = 0; i < kWidgets; ++i) {
            auto tex = std::make_shared<engine::Texture2D>(64, 64);
            for (int p = 0; p < 64 * 64; ++p)
                tex->SetPixel32(p % 64, p / 64,
                                {static_cast<std::uint8_t>(p * 7 + i * 31), static_cast<std::uint8_t>(p / 64 * 4), 160, 200});
            tex->Apply();
            auto* w = wc::UITexture::Create(root);
            w->gameObject()->set_layer(ui);
            w->SetTexture(tex);
            w->mWidth = 240;
            w->mHeight = 200;
            w->set_depth(i);
            w->transform()->set_localPosition({-600.0f + static_cast<float>(i % 8) * 170, 250.0f - static_cast<float>(i / 8) * 125, 0});
        }
        for (int i = 0; i < 3; ++i) Step(0.02f);
        ok = panel->drawCalls.size == kWidgets;
    }
    ~QuietPanel() {
        engine::Scene::DestroyAll();
        engine::RenderDevice::SetCurrent(nullptr);
        engine::Time::SetClock(nullptr);
    }
    void Step(float dt) {
        wc::ResCommon::GlobalNowTime += dt;
        clock.Advance(dt);
        loop.RunFrame();
    }
    // Shows the captured batch or the draw calls without a change of the
    // panel (which would drop the batch).
    void Show(bool batched) {
        for (auto& s : panel->staticDrawStat)
            if (s.drawObj) s.drawObj->SetActive(batched);
        for (int i = 0; i < panel->drawCalls.size; ++i) {
            auto* dc = panel->drawCalls.buffer[i];
            if (batched) dc->DisableMeshRenderer();
            else dc->EnableMeshRenderer();
        }
    }
};

void BM_QuietPanelBatchedVsDrawCalls(benchmark::State& state) {
    QuietPanel scene;
    if (!scene.device) return state.SkipWithError("no offscreen OpenGL device");
    if (!scene.ok) return state.SkipWithError("the panel did not make its draw calls");
    wc::UIPanel::EnableStaticBatch = true;
    scene.Step(6);
    if (scene.panel->staticDrawStat.size() != 1) return state.SkipWithError("the panel was not batched");
    wcbench::Paired(
        state, 1,
        [&] {
            scene.Show(true);
            scene.Step(0.02f);
        },
        [&] {
            scene.Show(false);
            scene.Step(0.02f);
        });
    wc::UIPanel::EnableStaticBatch = false;
}
BENCHMARK(BM_QuietPanelBatchedVsDrawCalls)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
