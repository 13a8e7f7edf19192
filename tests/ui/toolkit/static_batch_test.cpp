// Static batching of quiet panels: which runs of draw calls are captured,
// when, what the capture does to the draw calls, the batch objects' reuse,
// the cell grid, and the set-up rebuilt for a new screen or a lost camera.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderers.h"
#include "engine/render/recording/RecordingDevice.h"
#include "tests/ui/toolkit/StaticBatchFixture.h"

namespace uitest {
namespace {

class StaticBatchTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        auto dev = std::make_unique<engine::RecordingDevice>();
        device = dev.get();
        engine::RenderDevice::SetCurrent(std::move(dev));
        loop.SetRenderStep([this] { engine::Graphics::Render(loop.framesRun()); });
        UIPanel::EnableStaticBatch = true;
        UIPanel::commonMeshInited = false;
        wc::ResCommon::GlobalNowTime = 0;
    }
    void TearDown() override {
        UIPanel::EnableStaticBatch = false;
        engine::RenderDevice::SetCurrent(nullptr);
        ToolkitTest::TearDown();
        UIPanel::staticParent = nullptr;
        UIPanel::drawCamera = nullptr;
        UIPanel::commonMeshInited = false;
    }
    // One frame `dt` seconds later on both clocks.
    void Step(float dt) {
        wc::ResCommon::GlobalNowTime += dt;
        Frame(dt);
    }
    // The scene, drawn once, and the clock at 0 after its last change.
    UIPanel* Quiet(int count, const std::vector<int>& unbatchable = {}) {
        scene = MakeUiScene(count);
        for (int i : unbatchable) scene.quads[static_cast<std::size_t>(i)]->canDynamicBatch = false;
        Frame();
        wc::ResCommon::GlobalNowTime = 0;
        scene.quads[0]->MarkAsChanged();
        Frame();
        return scene.panel;
    }
    std::vector<bool> Hidden() const {
        std::vector<bool> out;
        for (int i = 0; i < scene.panel->drawCalls.size; ++i) out.push_back(!scene.panel->drawCalls.buffer[i]->RendererEnable());
        return out;
    }
    int FirstOf(const UIPanel::DrawStat& s) const {
        for (int i = 0; i < scene.panel->drawCalls.size; ++i)
            if (scene.panel->drawCalls.buffer[i] == s.drawCall.get()) return i;
        return -1;
    }
    engine::RecordingDevice* device = nullptr;
    UiScene scene;
};

TEST_F(StaticBatchTest, RunsOfAtLeastFourBatchableDrawCallsAreCaptured) {
    struct Case {
        const char* label;
        int count;
        std::vector<int> unbatchable;
        std::vector<int> firsts;  // first draw call of each batch
        std::vector<int> shown;   // draw calls still drawing
    };
    const Case cases[] = {
        {"three never batch", 3, {}, {}, {0, 1, 2}},
        {"four make one batch", 4, {}, {0}, {}},
        {"a non-batchable widget in call 4 of 10", 10, {4}, {0, 5}, {4}},
        {"a non-batchable widget in call 2 of 10", 10, {2}, {3}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine::Scene::DestroyAll();
        UIPanel* panel = Quiet(c.count, c.unbatchable);
        ASSERT_EQ(panel->drawCalls.size, c.count);
        Step(5.5f);
        EXPECT_TRUE(panel->showStatic);
        ASSERT_EQ(panel->staticDrawStat.size(), c.firsts.size());
        for (std::size_t b = 0; b < c.firsts.size(); ++b) {
            EXPECT_EQ(FirstOf(panel->staticDrawStat[b]), c.firsts[b]);
            ASSERT_TRUE(panel->staticDrawStat[b].drawObj);
            EXPECT_TRUE(panel->staticDrawStat[b].drawObj->activeSelf());
            EXPECT_EQ(panel->staticDrawStat[b].drawObj->name(), "UI Root_static");
        }
        std::vector<bool> hidden = Hidden();
        for (int i = 0; i < c.count; ++i) {
            bool shown = std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end();
            EXPECT_EQ(hidden[static_cast<std::size_t>(i)], !shown) << "draw call " << i;
        }
        // What the frame draws: the batches instead of the hidden calls.
        Step(0.1f);
        int batchDraws = 0, callDraws = 0;
        for (const auto& d : device->lastFrame().draws) {
            batchDraws += d.object == "UI Root_static";
            callDraws += d.object == "UIDrawCall";
        }
        EXPECT_EQ(batchDraws, static_cast<int>(c.firsts.size()));
        EXPECT_EQ(callDraws, static_cast<int>(c.shown.size()));
    }
}

TEST_F(StaticBatchTest, FiveQuietSecondsAreNotEnoughTheNextUpdateBatches) {
    UIPanel* panel = Quiet(4);
    wc::ResCommon::GlobalNowTime = 5.0f;
    Frame();
    EXPECT_FALSE(panel->showStatic);
    EXPECT_TRUE(panel->staticDrawStat.empty());
    Step(0.05f);
    EXPECT_TRUE(panel->showStatic);
    EXPECT_EQ(panel->staticDrawStat.size(), 1u);
    // Switched off while shown: the draw calls draw again and the batch
    // object is put away.
    UIPanel::EnableStaticBatch = false;
    Step(0.1f);
    EXPECT_FALSE(panel->showStatic);
    for (bool h : Hidden()) EXPECT_FALSE(h);
    EXPECT_FALSE(panel->staticDrawStat[0].drawObj->activeSelf());
    // Switched off: nothing is batched.
    engine::Scene::DestroyAll();
    UIPanel::EnableStaticBatch = false;
    panel = Quiet(4);
    Step(30);
    EXPECT_FALSE(panel->showStatic);
    EXPECT_TRUE(panel->staticDrawStat.empty());
}

TEST_F(StaticBatchTest, AChangeBringsTheDrawCallsBackAndBatchesAreReusedByNumber) {
    UIPanel* panel = Quiet(10);
    Step(6);
    ASSERT_EQ(panel->staticDrawStat.size(), 1u);
    const std::uint64_t firstObj = panel->staticDrawStat[0].drawObj.id();
    // A change inside the run: the calls draw again in that same update and
    // the batch object is put away, not destroyed.
    scene.quads[6]->mColor = {1, 0, 0, 1};
    scene.quads[6]->MarkAsChanged();
    Step(0.1f);
    EXPECT_FALSE(panel->showStatic);
    for (bool h : Hidden()) EXPECT_FALSE(h);
    ASSERT_TRUE(panel->staticDrawStat[0].drawObj);
    EXPECT_FALSE(panel->staticDrawStat[0].drawObj->activeSelf());
    // Quiet again with a non-batchable widget in call 4: batch 0 is the old
    // object, batch 1 is new.
    scene.quads[4]->canDynamicBatch = false;
    Step(5.5f);
    ASSERT_EQ(panel->staticDrawStat.size(), 2u);
    EXPECT_EQ(panel->staticDrawStat[0].drawObj.id(), firstObj);
    EXPECT_EQ(FirstOf(panel->staticDrawStat[1]), 5);
    // Then one run of all ten: the batch above the counter goes.
    scene.quads[4]->canDynamicBatch = true;
    scene.quads[8]->MarkAsChanged();
    Step(0.1f);
    const auto second = panel->staticDrawStat[1].drawObj;
    Step(5.5f);
    ASSERT_EQ(panel->staticDrawStat.size(), 1u);
    EXPECT_EQ(FirstOf(panel->staticDrawStat[0]), 0);
    Frame();
    EXPECT_FALSE(second);  // destroyed
    // Disabling the panel destroys every batch.
    const auto kept = panel->staticDrawStat[0].drawObj;
    panel->set_enabled(false);
    EXPECT_TRUE(panel->staticDrawStat.empty());
    Frame();
    EXPECT_FALSE(kept);
}

TEST_F(StaticBatchTest, CellsOverlapOnlyStrictly) {
    UIPanel::MeshRect cell;
    cell.min = {0, 0, 0};
    cell.max = {10, 10, 0};
    struct Case {
        engine::Vector3 oMin, oMax;
        bool hit;
    } cases[] = {
        {{0, 0, 5}, {10, 10, -5}, true},     // coincides (z not compared)
        {{10, 0, 0}, {20, 10, 0}, false},    // touches the right edge
        {{-5, 10, 0}, {5, 20, 0}, false},    // touches the top edge
        {{9.9f, 9.9f, 0}, {20, 20, 0}, true},
        {{2, 2, 0}, {3, 3, 0}, true},        // inside
        {{-5, -5, 0}, {20, 20, 0}, true},    // around
    };
    for (const Case& c : cases) EXPECT_EQ(cell.IntersectOther(c.oMax, c.oMin), c.hit) << c.oMin.x << "," << c.oMin.y;

    scene = MakeUiScene(1);
    Frame();
    UIPanel::InitCommon();
    ASSERT_EQ(UIPanel::MeshRects.size(), 100u);
    ASSERT_EQ(UIPanel::commonVerts.size(), 121u);
    const UIPanel::MeshRect& c23 = UIPanel::MeshRects[23];  // row 2, column 3
    EXPECT_EQ(c23.index, 23);
    const int v = 2 * 11 + 3;
    EXPECT_EQ(std::vector<int>(c23.trangles, c23.trangles + 6), (std::vector<int>{v, v + 11, v + 12, v + 12, v + 1, v}));
    std::vector<int> hits{23};
    UIPanel::CheckDrawcallIntersects(c23.max, c23.min, hits);  // exactly the cell: already listed
    EXPECT_EQ(hits, (std::vector<int>{23}));
    hits.clear();
    UIPanel::CheckDrawcallIntersects(c23.max, c23.min, hits);
    EXPECT_EQ(hits, (std::vector<int>{23}));
    hits.clear();
    // A rectangle a little over the cell's right edge takes its neighbour too.
    UIPanel::CheckDrawcallIntersects(c23.max + engine::Vector3{1, 0, 0}, c23.min, hits);
    EXPECT_EQ(hits, (std::vector<int>{23, 24}));
}

TEST_F(StaticBatchTest, TheCaptureDrawsTheRunAloneAndPutsEverythingBack) {
    UIPanel* panel = Quiet(5);
    const int ui = UiLayer(), captureLayer = engine::LayerMask::NameToLayer("UI_UP_2");
    Step(6);
    ASSERT_EQ(device->captures.size(), 1u);
    const engine::RecordedCapture& cap = device->captures[0];
    EXPECT_EQ(cap.camera, "DrawCamera");
    EXPECT_EQ(cap.target, "TempBuffer");
    EXPECT_EQ(cap.width, engine::Graphics::screenWidth());
    EXPECT_EQ(cap.height, engine::Graphics::screenHeight());
    // The run's five draw calls, on the capture layer, alpha written as the
    // backdrop's share; nothing else.
    ASSERT_EQ(cap.draws.size(), 5u);
    for (const auto& d : cap.draws) {
        EXPECT_EQ(d.object, "UIDrawCall");
        EXPECT_EQ(d.layer, captureLayer);
        auto prop = [&](const char* name) {
            for (const auto& [n, v] : d.properties)
                if (n == name) return v.x;
            return -1.0f;
        };
        EXPECT_EQ(prop("_AlphaSrcMode"), 0);
        EXPECT_EQ(prop("_AlphaDstMode"), 10);
    }
    // Afterwards: layers and blend modes back, renderers off, the camera put
    // away without a target, the batch in its first call's queue.
    for (int i = 0; i < panel->drawCalls.size; ++i) {
        wc::UIDrawCall* dc = panel->drawCalls.buffer[i];
        EXPECT_EQ(dc->gameObject()->layer(), ui);
        EXPECT_TRUE(dc->BatchHide);
        EXPECT_FALSE(dc->RendererEnable());
        EXPECT_EQ(dc->dynamicMaterial()->GetInt("_AlphaSrcMode"), 5);
        EXPECT_EQ(dc->dynamicMaterial()->GetInt("_AlphaDstMode"), 10);
    }
    ASSERT_TRUE(UIPanel::drawCamera);
    EXPECT_FALSE(UIPanel::drawCamera->gameObject()->activeSelf());
    EXPECT_FALSE(UIPanel::drawCamera->targetTexture);
    const UIPanel::DrawStat& stat = panel->staticDrawStat[0];
    EXPECT_EQ(stat.drawObj->layer(), ui);
    EXPECT_EQ(stat.drawMat->mainTexture(), stat.drawTex);
    ASSERT_TRUE(stat.drawMat->shader());
    EXPECT_EQ(stat.drawMat->shader()->name(), "Hidden/Unlit/Transparent Colored Panel");
    EXPECT_EQ(stat.drawObj->transform()->parent(), UIPanel::staticParent.get());
    Step(0.1f);
    EXPECT_EQ(stat.drawMat->renderQueue(), panel->drawCalls.buffer[0]->renderQueue());
    // The mesh holds the cells under the five quads (each inside a cell or
    // two), never the whole grid.
    const auto& tris = stat.drawMesh->GetTriangles(0);
    EXPECT_GT(tris.size(), 0u);
    EXPECT_EQ(tris.size() % 6, 0u);
    EXPECT_LT(tris.size(), 600u);
    // Quiet frames capture nothing more.
    Step(3);
    EXPECT_EQ(device->captures.size(), 1u);
}

TEST_F(StaticBatchTest, TheSetUpIsRebuiltForANewScreenOrALostCamera) {
    UIPanel* panel = Quiet(4);
    Step(6);
    ASSERT_TRUE(UIPanel::drawCamera);
    const float cellWidth = UIPanel::MeshRects[0].max.x - UIPanel::MeshRects[0].min.x;
    // The root and its capture camera go; a new root comes.
    scene.quads[1]->MarkAsChanged();
    Step(0.1f);
    engine::Object::DestroyImmediate(scene.rootObj);
    engine::Scene::RunDestroys();
    EXPECT_FALSE(UIPanel::drawCamera);
    const std::size_t before = device->captures.size();
    engine::Graphics::SetScreenSize(720, 720);
    panel = Quiet(4);
    Step(6);
    ASSERT_TRUE(UIPanel::drawCamera);
    EXPECT_TRUE(UIPanel::drawCamera->gameObject()->transform()->IsChildOf(scene.rootObj->transform()));
    ASSERT_EQ(device->captures.size(), before + 1);
    EXPECT_EQ(device->captures.back().width, 720);
    EXPECT_EQ(panel->staticDrawStat[0].drawTex->width(), 720);
    EXPECT_NE(UIPanel::MeshRects[0].max.x - UIPanel::MeshRects[0].min.x, cellWidth);
}

}  // namespace
}  // namespace uitest
