// Panels and draw calls with quad widgets on the recording side: render
// queues, incremental placement (split, merge) against a full rebuild,
// soft clipping vectors, vertex limits and shader variant look-up.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/LogCapture.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/UIDrawCall.h"

namespace uitest {
namespace {

using wc::UIDrawCall;
using wc::UIWidget;

class PanelTest : public ToolkitTest {
protected:
    // A panel holding `n` draw calls (one quad of its own material each).
    UIPanel* PanelWithDrawCalls(int n, int depth, const std::string& name) {
        UIPanel* p = NewPanel(name);
        p->set_depth(depth);
        // Each quad gets its own material and a depth one above the last, so neighbours can't
        // share a draw call. With n = 0 the panel stays empty, as the queue tests need.
        for (int i = 0; i < n; ++i) NewQuad(p, NewMaterial(), i);
        return p;
    }
    // Copies the widget pointers in draw call order, so one comparison checks both the grouping
    // and the order inside each batch. The pointers are borrowed and go stale when a widget is
    // destroyed.
    static std::vector<std::vector<UIWidget*>> Batches(UIPanel* p) {
        std::vector<std::vector<UIWidget*>> out;
        for (int i = 0; i < p->drawCalls.size; ++i) {
            std::vector<UIWidget*> ws;
            auto& l = p->drawCalls[i]->widgets;
            for (int k = 0; k < l.size; ++k) ws.push_back(l[k]);
            out.push_back(ws);
        }
        return out;
    }
};

TEST_F(PanelTest, AutomaticQueuesStepByFivePerDrawCall) {
    UIPanel* a = PanelWithDrawCalls(2, 0, "A");
    UIPanel* b = PanelWithDrawCalls(0, 1, "B");
    UIPanel* c = PanelWithDrawCalls(3, 2, "C");
    Frames(3);
    // A panel starts where the one before it ended: A has two draw calls, so the next start is
    // 3000 + 2 * 5 = 3010. B adds nothing, which leaves 3010 for C too, and C's third draw call
    // lands on 3010 + 2 * 5 = 3020.
    EXPECT_EQ(a->startingRenderQueue, 3000);
    EXPECT_EQ(b->startingRenderQueue, 3010);
    EXPECT_EQ(c->startingRenderQueue, 3010);
    ASSERT_EQ(a->drawCalls.size, 2);
    ASSERT_EQ(c->drawCalls.size, 3);
    EXPECT_EQ(a->drawCalls[0]->renderQueue(), 3000);
    EXPECT_EQ(a->drawCalls[1]->renderQueue(), 3005);
    EXPECT_EQ(c->drawCalls[0]->renderQueue(), 3010);
    EXPECT_EQ(c->drawCalls[2]->renderQueue(), 3020);
    EXPECT_EQ(c->drawCalls[2]->dynamicMaterial()->renderQueue(), 3020);
}

TEST_F(PanelTest, StartAtPanelWithoutDrawCallsStillLiftsTheNextPanel) {
    UIPanel* s = PanelWithDrawCalls(0, 0, "StartAt");
    s->renderQueue = UIPanel::RenderQueue::StartAt;
    // An explicit start with no draw calls adds 0 * 5, so the panel at the next depth goes on from
    // 4000.
    s->startingRenderQueue = 4000;
    UIPanel* next = PanelWithDrawCalls(1, 1, "Next");
    Frames(3);
    EXPECT_EQ(next->startingRenderQueue, 4000);
    EXPECT_EQ(next->drawCalls[0]->renderQueue(), 4000);
}

TEST_F(PanelTest, DifferentMaterialBetweenTwoSplitsAndRemovalMerges) {
    auto m1 = NewMaterial();
    auto m2 = NewMaterial();
    UIPanel* p = NewPanel();
    QuadWidget* a = NewQuad(p, m1, 0, "A");
    QuadWidget* b = NewQuad(p, m1, 2, "B");
    Frames(3);
    ASSERT_EQ(p->drawCalls.size, 1);
    QuadWidget* c = NewQuad(p, m2, 1, "C");
    Frames(2);
    // C at depth 1 uses another material, so a single batch of A and B would draw one of them on
    // the wrong side of it. The shared batch has to split into three, in depth order.
    auto expected = std::vector<std::vector<UIWidget*>>{{a}, {c}, {b}};
    EXPECT_EQ(Batches(p), expected);
    p->Rebuild();  // a full rebuild gives the same batches
    Frame();
    EXPECT_EQ(Batches(p), expected);

    // The object goes at once, so c must not be used after this line. With nothing between them, A
    // and B have to fall back into one draw call within a single frame.
    engine::Object::DestroyImmediate(c->gameObject());
    Frame();
    expected = {{a, b}};
    EXPECT_EQ(Batches(p), expected);
    p->Rebuild();
    Frame();
    EXPECT_EQ(Batches(p), expected);
    EXPECT_EQ(p->drawCalls[0]->mesh()->vertexCount(), 8);
}

// A quad that, when asked, also writes the extra streams of effect text.
class ExtraStreamQuad : public QuadWidget {
public:
    bool extra = true;
    bool requireUV2() const override { return extra; }
    bool requireUV3() const override { return extra; }
    bool requireNormal() const override { return extra; }
    using QuadWidget::OnFill;
    // The base class writes positions, uvs and colours; this adds one entry per new vertex to each
    // extra list. An extra list may be null, so each is tested on its own.
    void OnFill(wc::BetterListVector3& v, wc::BetterListVector2& u, wc::BetterListColor32& c,
                wc::BetterListVector2* u2, wc::BetterListVector4* u3, wc::BetterListVector3* n) override {
        // The lists may already hold vertices of other quads, so counting starts at the old size.
        // With 4 vertices before and 8 after, i runs from 4 to 7 and each extra list grows by
        // four.
        int before = v.size;
        QuadWidget::OnFill(v, u, c);
        for (int i = before; i < v.size; ++i) {
            if (u2) u2->Add(engine::Vector2{1, 1});
            if (u3) u3->Add(engine::Vector4{1, 1, 1, 1});
            if (n) n->Add(engine::Vector3{0, 0, 1});
        }
    }
};

// One draw call of three quads in depth order, some needing the extra
// streams: the mesh keeps every quad in order whichever way it is filled,
// and a fourth quad grows it (positions, streams and indices) next frame.
TEST_F(PanelTest, DrawCallMeshHoldsEveryQuadInOrderWhateverStreamsTheyNeed) {
    struct Case {
        const char* what;
        bool extra[3];
        std::size_t wantExtraStreams;  // uv2/uv3/normal entries in the mesh
    };
    // The mesh keeps the extra streams just when all quads of the draw call supply them. One
    // effect quad out of three therefore gives 0 entries, while three of them give 3 * 4 = 12.
    const Case cases[] = {
        {"plain quads", {false, false, false}, 0},
        {"an effect quad between plain ones", {false, true, false}, 0},
        {"effect quads only", {true, true, true}, 12},
    };
    for (const Case& c : cases) {
        engine::Scene::DestroyAll();
        auto m = NewMaterial();
        UIPanel* p = NewPanel();
        // The depth equals the index, so the order of adding is also the order expected in the
        // mesh.
        auto add = [&](int i, bool extra) {
            auto* go = engine::GameObject::Create("Q");
            go->transform()->SetParent(p->transform(), false);
            const float f = static_cast<float>(i);
            // Steps of 1000 make each quad recognisable by the x of its first corner: quads 0, 1
            // and 2 start at -50, 950 and 1950.
            go->transform()->set_localPosition({1000.0f * f, 200 + 300.0f * f, 0});
            auto* w = go->AddComponent<ExtraStreamQuad>();
            w->extra = extra;
            w->mat = m;
            w->set_depth(i);
        };
        for (int i = 0; i < 3; ++i) add(i, c.extra[i]);
        Frames(3);
        // A failing ASSERT in here leaves just the lambda, not the test, so the loop carries on
        // with its next step.
        auto check = [&](int quads, std::size_t extraStreams) {
            ASSERT_EQ(p->drawCalls.size, 1) << c.what;
            auto mesh = p->drawCalls[0]->mesh();
            ASSERT_TRUE(mesh) << c.what;
            ASSERT_EQ(mesh->vertexCount(), 4 * quads) << c.what;
            for (int q = 0; q < quads; ++q)
                EXPECT_FLOAT_EQ(mesh->vertices[static_cast<std::size_t>(4 * q)].x, -50 + 1000.0f * q) << c.what;
            EXPECT_EQ(mesh->uv.size(), static_cast<std::size_t>(4 * quads)) << c.what;
            EXPECT_EQ(mesh->colors32.size(), static_cast<std::size_t>(4 * quads)) << c.what;
            EXPECT_EQ(mesh->uv2.size(), extraStreams) << c.what;
            EXPECT_EQ(mesh->tangents.size(), extraStreams) << c.what;
            EXPECT_EQ(mesh->normals.size(), extraStreams) << c.what;
            EXPECT_EQ(mesh->GetTriangles(0).size(), static_cast<std::size_t>(6 * quads)) << c.what;
            EXPECT_TRUE(mesh->IsConsistent()) << c.what;
            EXPECT_EQ(p->drawCalls[0]->triangles(), 2 * quads) << c.what;
            // The bounds, however the fill took them, are the vertices' own.
            engine::Mesh measured = *mesh;
            // Measured on a copy, so the bounds stored by the fill stay untouched for the
            // comparison.
            measured.RecalculateBounds();
            EXPECT_EQ(mesh->bounds(), measured.bounds()) << c.what;
        };
        check(3, c.wantExtraStreams);
        // The newcomer takes the flag of the third quad, so a row keeps its kind: the effect row
        // grows from 12 to 16 extra entries and the other two stay at 0.
        add(3, c.extra[2]);
        Frames(2);
        check(4, c.wantExtraStreams ? c.wantExtraStreams + 4 : 0);
    }
}

TEST_F(PanelTest, MovingOneWidgetRefillsOnlyItsDrawCall) {
    UIPanel* p = NewPanel();
    QuadWidget* a = NewQuad(p, NewMaterial(), 0, "A");
    QuadWidget* b = NewQuad(p, NewMaterial(), 1, "B");
    Frames(3);
    // Taken once the panel has settled. The fill counters must not move afterwards, and auto
    // copies B's vertices, so a mesh rewritten with other values would show.
    int fa = a->fills, fb = b->fills;
    auto meshB = p->drawCalls[1]->mesh()->vertices;
    a->transform()->set_localPosition({50, 0, 0});
    Frame();
    EXPECT_EQ(a->fills, fa);  // moved, not refilled
    EXPECT_EQ(b->fills, fb);
    // The left edge of A goes from -50 to 0 without a new fill, so a move has to reach the mesh
    // with the geometry filled earlier.
    EXPECT_EQ(p->drawCalls[0]->mesh()->vertices[0].x, -50 + 50);
    EXPECT_EQ(p->drawCalls[1]->mesh()->vertices, meshB);
}

TEST_F(PanelTest, SoftClipPanelHandsItsRegionToTheShader) {
    UIPanel* p = NewPanel();
    p->set_clipping(UIDrawCall::Clipping::SoftClip);
    // The region is a centre and a size, and the offset shifts the centre: the clip area lies
    // around (10, -5) with half sizes 150 and 100.
    p->set_baseClipRegion({0, 0, 300, 200});
    p->set_clipOffset({10, -5});
    p->set_clipSoftness({4, 4});
    NewQuad(p, NewMaterial(), 0);
    Frames(3);
    ASSERT_EQ(p->drawCalls.size, 1);
    auto mat = p->drawCalls[0]->dynamicMaterial();
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->shader()->name(), "Hidden/Unlit/Transparent Colored 1");
    engine::Vector4 r = mat->GetVector("_ClipRange0");
    // x and y are the negated centre over the half size, -10 / 150 and 5 / 100; z and w are 1 /
    // 150 and 1 / 100. A position p maps to p * z + x, so the right edge at 160 comes out as 1.
    EXPECT_NEAR(r.x, -0.0666667f, 1e-6);
    EXPECT_NEAR(r.y, 0.05f, 1e-6);
    EXPECT_NEAR(r.z, 0.0066667f, 1e-6);
    EXPECT_NEAR(r.w, 0.01f, 1e-6);
    engine::Vector4 a = mat->GetVector("_ClipArgs0");
    // Half size over softness: 150 / 4 = 37.5 and 100 / 4 = 25.
    EXPECT_FLOAT_EQ(a.x, 37.5f);
    EXPECT_FLOAT_EQ(a.y, 25.0f);
    EXPECT_NEAR(a.z, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(a.w, 1.0f);
}

TEST_F(PanelTest, BoundingBoxIsTheClipRegionLessTheSoftEdgeContentKeepsClearOf) {
    engine::Graphics::SetScreenSize(1440, 720);
    struct Case {
        UIDrawCall::Clipping clipping;
        bool softBorderPadding;
        engine::Vector3 center, extents;
    };
    using C = UIDrawCall::Clipping;
    // Soft clipping with padding takes the softness off each side: 150 - 4 = 146 and 100 - 4 = 96.
    // Without padding, or when the panel merely constrains, the half sizes stay whole. With no
    // clipping the region and offset are ignored and the box is the screen, 1440 / 2 by 720 / 2.
    for (Case c : {Case{C::SoftClip, true, {10, -5, 0}, {146, 96, 0}},
                   Case{C::SoftClip, false, {10, -5, 0}, {150, 100, 0}},
                   Case{C::ConstrainButDontClip, true, {10, -5, 0}, {150, 100, 0}},
                   Case{C::None, true, {0, 0, 0}, {720, 360, 0}}}) {
        UIPanel* p = NewPanel();
        p->set_clipping(c.clipping);
        p->set_baseClipRegion({0, 0, 300, 200});
        p->set_clipOffset({10, -5});
        p->set_clipSoftness({4, 4});
        p->softBorderPadding = c.softBorderPadding;
        const engine::Bounds b = p->GetBoundingBox();
        EXPECT_EQ(b.center, c.center) << static_cast<int>(c.clipping) << c.softBorderPadding;
        EXPECT_EQ(b.extents, c.extents) << static_cast<int>(c.clipping) << c.softBorderPadding;
        // A rectangle inside the box needs no move to stay in view.
        const engine::Vector3 mn = b.min(), mx = b.max();
        // The rectangle is the box itself, the largest that still fits, so both methods must agree
        // on where the edges are, soft border included.
        EXPECT_EQ(p->CalculateConstrainOffset({mn.x, mn.y}, {mx.x, mx.y}), (engine::Vector3{0, 0, 0}));
    }
}

TEST_F(PanelTest, ZeroSizeOrBrokenClipRegionClipsEverythingWithFiniteVectors) {
    for (engine::Vector4 region : {engine::Vector4{0, 0, 0, 0}, engine::Vector4{0, 0, -10, 50},
                                   engine::Vector4{std::nanf(""), 0, std::numeric_limits<float>::infinity(), 1}}) {
        UIPanel* p = NewPanel();
        p->set_clipping(UIDrawCall::Clipping::SoftClip);
        p->set_baseClipRegion(region);
        // Softness is a divisor as well as the half size, so it gets a zero and a not-a-number of
        // its own.
        p->set_clipSoftness({0, std::nanf("")});
        NewQuad(p, NewMaterial(), 0);
        Frames(3);
        for (int i = 0; i < p->drawCalls.size; ++i) {
            auto mat = p->drawCalls[i]->dynamicMaterial();
            for (const char* name : {"_ClipRange0", "_ClipArgs0"}) {
                engine::Vector4 v = mat->GetVector(name);
                for (float f : {v.x, v.y, v.z, v.w}) EXPECT_TRUE(std::isfinite(f)) << name;
            }
            // With scales of 0 and offsets of 2, each position maps to 2 on both axes. The visible
            // area runs from -1 to 1, so nothing falls inside it.
            EXPECT_EQ(mat->GetVector("_ClipRange0"), (engine::Vector4{2, 2, 0, 0}));
        }
        engine::Scene::DestroyAll();
    }
}

TEST_F(PanelTest, DrawCallRefusesBadAndTooManyVertices) {
    struct Case {
        int vertices;
        bool uploaded;
        const char* log;
    };
    // 6 is no multiple of 4 and is refused as broken quads. 65000 is a multiple of 4 but too many,
    // and 64996, the next lower multiple, is accepted, so the last two rows pin the limit from
    // both sides.
    for (Case c : {Case{6, false, "UIWidgets must fill the buffer with 4 vertices per quad. Found 6"},
                   Case{65000, false, "Too many vertices on one panel: Panel,  dc: UIDrawCall greater than  6.5W"},
                   Case{64996, true, nullptr}}) {
        wctest::LogCapture log;
        UIPanel* p = NewPanel();
        QuadWidget* w = NewQuad(p, NewMaterial(), 0);
        w->vertexCount = c.vertices;
        Frames(3);
        ASSERT_EQ(p->drawCalls.size, 1) << c.vertices;
        auto mesh = p->drawCalls[0]->mesh();
        // A refused draw call still exists but may have no mesh, which counts as zero vertices.
        int count = mesh ? mesh->vertexCount() : 0;
        EXPECT_EQ(count, c.uploaded ? c.vertices : 0) << c.vertices;
        if (c.uploaded) {
            EXPECT_EQ(p->drawCalls[0]->triangles(), c.vertices / 2);
        }
        if (c.log) {
            EXPECT_TRUE(log.Has(c.log)) << log.Text();
        }
        if (c.vertices == 65000) {
            EXPECT_TRUE(log.Has("Too many vertices on one panel, verts count: 65000"));
        }
        engine::Scene::DestroyAll();
    }
}

TEST_F(PanelTest, ShaderNamesAreStrippedBeforeTheVariantLookUp) {
    std::vector<std::shared_ptr<engine::Shader>> held;
    for (const char* n : {"Custom/Thing 2", "Hidden/Custom/Thing 1", "Legacy/Soft", "Legacy/Soft (SoftClip)",
                          "Plain/NoVariant", "GUI/Text Shader"})
        held.push_back(engine::Shader::Create(n, 3000));
    struct Case {
        const char* shader;
        UIDrawCall::Clipping clip;
        const char* expected;
    };
    // The name first loses a leading Hidden/ and a trailing number, then takes the form for the
    // clipping: Custom/Thing 2 becomes Custom/Thing and then Hidden/Custom/Thing 1. Legacy/Soft
    // has no numbered variant here and falls to its (SoftClip) name. Plain/NoVariant has neither,
    // so the default shader takes over with a warning.
    for (Case c : {Case{"Custom/Thing 2", UIDrawCall::Clipping::SoftClip, "Hidden/Custom/Thing 1"},
                   Case{"Hidden/Unlit/Transparent Colored 3", UIDrawCall::Clipping::None, "Unlit/Transparent Colored"},
                   Case{"GUI/Text Shader", UIDrawCall::Clipping::None, "Unlit/Text"},
                   Case{"Unlit/Text", UIDrawCall::Clipping::TextureMask, "Hidden/Unlit/Text (TextureClip)"},
                   Case{"Legacy/Soft", UIDrawCall::Clipping::SoftClip, "Legacy/Soft (SoftClip)"},
                   Case{"Plain/NoVariant", UIDrawCall::Clipping::SoftClip, "Unlit/Transparent Colored"}}) {
        wctest::LogCapture log;
        UIPanel* p = NewPanel();
        p->set_clipping(c.clip);
        NewQuad(p, std::make_shared<engine::Material>(engine::Shader::Find(c.shader)), 0);
        Frames(3);
        ASSERT_EQ(p->drawCalls.size, 1) << c.shader;
        EXPECT_EQ(p->drawCalls[0]->dynamicMaterial()->shader()->name(), c.expected) << c.shader;
        if (std::string(c.shader) == "Plain/NoVariant") {
            EXPECT_TRUE(log.Has("Plain/NoVariant shader doesn't have a clipped shader version for 1 clip regions"));
        }
        engine::Scene::DestroyAll();
    }
}

TEST_F(PanelTest, DestroyedDrawCallsAreParkedAndReused) {
    UIPanel* p = NewPanel();
    QuadWidget* w = NewQuad(p, NewMaterial(), 0);
    Frames(3);
    // This pointer outlives the widget because the draw call is parked in the inactive list and
    // not deleted.
    UIDrawCall* dc = p->drawCalls[0];
    engine::Object::DestroyImmediate(w->gameObject());
    Frame();
    EXPECT_EQ(p->drawCalls.size, 0);
    EXPECT_TRUE(UIDrawCall::inactiveList().Contains(dc));
    UIPanel* q = NewPanel("Q");
    NewQuad(q, NewMaterial(), 0);
    Frames(2);
    ASSERT_EQ(q->drawCalls.size, 1);
    // The same address shows that the parked object itself was taken up again, now owned by the
    // new panel.
    EXPECT_EQ(q->drawCalls[0], dc);
    EXPECT_EQ(dc->panel, q);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {
// Quiet frames pass over untouched widgets; every kind of change that comes
// after them must still reach the draw calls.
TEST_F(ToolkitTest, ChangesAfterQuietFramesStillReachTheDrawCalls) {
    struct Case {
        const char* what;
        std::function<void(UIPanel*, QuadWidget*, engine::GameObject* holder)> change;
        float wantX;  // first vertex x of the changed widget's draw call
    };
    // The quad is 100 wide, so its first vertex lies 50 left of its centre. A move of 30 gives
    // -20, a holder moved by 7 gives -43, and a width of 40 gives -20.
    const Case cases[] = {
        {"own move", [](UIPanel*, QuadWidget* w, engine::GameObject*) { w->transform()->set_localPosition({30, 0, 0}); },
         -50 + 30},
        {"parent move",
         [](UIPanel*, QuadWidget*, engine::GameObject* h) { h->transform()->set_localPosition({7, 0, 0}); }, -50 + 7},
        {"resize", [](UIPanel*, QuadWidget* w, engine::GameObject*) { w->set_width(40); }, -20},
        {"anchored later",
         [](UIPanel* p, QuadWidget* w, engine::GameObject*) {
             // Mode OnUpdate and no anchor until now: the cached "not
             // anchored" must not hide the new target (resolved anchors are
             // not reset, so the side follows the target's position).
             w->updateAnchors = wc::UIRect::AnchorUpdate::OnUpdate;
             w->leftAnchor->target = p->transform();
             w->leftAnchor->relative = 0;
             w->leftAnchor->absolute = -10;
         },
         -10},
        {"moved out of its holder",
         [](UIPanel* p, QuadWidget* w, engine::GameObject*) {
             w->transform()->SetParent(p->transform(), false);
             w->transform()->set_localPosition({0, 0, 0});
         },
         -50},
    };
    for (const Case& c : cases) {
        // Each row sets up and clears the fixture itself, on top of the calls gtest makes around
        // the test, so SetUp and TearDown have to bear being run more than once.
        SetUp();
        UIPanel* p = NewPanel();
        auto* holder = engine::GameObject::Create("holder");
        holder->transform()->SetParent(p->transform(), false);
        auto* w = NewQuad(p, NewMaterial(), 0, "W");
        // Under the holder the widget has a parent of its own below the panel, which the parent
        // move and the change of parent both need.
        w->transform()->SetParent(holder->transform(), false);
        NewQuad(p, NewMaterial(), 1, "Other");
        Frames(4);
        ASSERT_EQ(p->drawCalls.size, 2) << c.what;
        c.change(p, w, holder);
        Frames(2);
        ASSERT_TRUE(w->drawCall()) << c.what;
        EXPECT_FLOAT_EQ(w->drawCall()->mesh()->vertices[0].x, c.wantX) << c.what;
        TearDown();
    }
}
// Quiet panels still call the per-frame hooks of widgets that have them,
// and see flags that widget code sets directly.
TEST_F(ToolkitTest, QuietPanelsKeepHooksAndSeeDirectFlagWrites) {
    UIPanel* p = NewPanel();
    QuadWidget* plain = NewQuad(p, NewMaterial(), 0, "Plain");
    Frames(4);
    const int updatesBefore = plain->updates, fills = plain->fills;
    Frames(3);
    EXPECT_EQ(plain->updates, updatesBefore);  // no hooks declared: not stepped while quiet
    plain->mChanged = true;                     // as derived widgets do
    Frame();
    EXPECT_EQ(plain->fills, fills + 1);

    // A change made while the panel updates, to a widget it has passed
    // already (a callback of a later widget resizing an earlier one).
    QuadWidget* later = NewQuad(p, NewMaterial(), 5, "Later");
    Frames(3);
    // Moving Later triggers this while the panel updates, after Plain at the lower depth has been
    // passed. The new width of 60 must still reach the mesh, with a first vertex at -60 / 2 = -30.
    later->onChange = [plain] { plain->set_width(60); };
    later->transform()->set_localPosition({5, 0, 0});
    Frames(3);
    ASSERT_TRUE(plain->drawCall());
    EXPECT_FLOAT_EQ(plain->drawCall()->mesh()->vertices[0].x, -30);

    QuadWidget* hooked = NewQuad(p, NewMaterial(), 1, "Hooked");
    hooked->frameHooks = true;
    hooked->RebindPanel();  // the panel reads the declaration when the widget joins
    Frames(2);
    const int u = hooked->updates, r = hooked->resSteps;
    Frames(3);
    // Nothing changes in these three frames, yet both counters go up once per frame because the
    // widget declared its hooks.
    EXPECT_EQ(hooked->updates, u + 3);
    EXPECT_EQ(hooked->resSteps, r + 3);
}
}  // namespace
}  // namespace uitest
