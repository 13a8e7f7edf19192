// The polygon widget (triangles, size, refusals, its place in the draw
// order), the texture scroller, the colour flash and the trigger forwarder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/core/Debug.h"
#include "engine/core/Physics.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/ext/DepthFixture.h"
#include "ui/ext/UIPolygon.h"
#include "ui/ext/UISmallHelpers.h"
#include "ui/toolkit/UIDrawCall.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"

namespace uitest {
namespace {

using engine::Vector2;
using wc::FlashColor;
using wc::UIPolygon;

// Drives small UI components through real frames and reads the results back from their public
// fields, materials, draw calls and log lines. The usual path is to build objects under a panel or
// scene from the inherited fixture, set inputs, step time with Frame or Frames, then compare.
// Effects of per-frame updates show up after those steps, so the order of setting, stepping and
// checking matters. Refused input is checked by its log line together with a null result or
// unchanged state. The last test takes another route, from JSON through an encoded bundle to an
// instantiated copy.
class SmallWidgetsTest : public DepthTest {};

// The expected sizes follow from the widget being centred on its origin: each side is twice the
// largest absolute coordinate. For x from -30 to 50 that is 2 * 50 = 100, and for y from -10 to 20
// it is 2 * 20 = 40. In the ties row 2 * 2.25 = 4.5 becomes 4 and 2 * 1.25 = 2.5 becomes 2.
TEST_F(SmallWidgetsTest, PolygonTrianglesSizeAndRefusals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        std::vector<Vector2> points;
        int indices;  // -1: refused
        int width, height;
        // Read only for the refused rows, so accepted ones can leave it null.
        const char* line;
    } cases[] = {
        {"two triangles", {{0, 0}, {10, 0}, {0, 10}, {20, 20}, {30, 20}, {20, 30}}, 6, 60, 60, nullptr},
        {"the fourth point belongs to none", {{-5, 0}, {5, 0}, {0, 8}, {40, 40}}, 3, 80, 80, nullptr},
        {"-30..50 x -10..20", {{-30, -10}, {50, -10}, {50, 20}}, 3, 100, 40, nullptr},
        {"ties to even", {{-2.25f, 0}, {0, 1.25f}, {1, 1}}, 3, 4, 2, nullptr},
        {"two points", {{0, 0}, {1, 1}}, -1, 0, 0, "Create UIPolygon vector is not valid"},
        {"a point that is not a number", {{0, 0}, {nan, 1}, {2, 2}}, -1, 0, 0, "Create UIPolygon point is not a number"},
    };
    UIPanel* panel = NewPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new capture for each row, so a line logged by an earlier refusal cannot satisfy a
        // later one.
        wctest::LogCapture log;
        UIPolygon* p = UIPolygon::Create(panel->gameObject(), c.points);
        if (c.indices < 0) {
            EXPECT_EQ(p, nullptr);
            EXPECT_TRUE(log.Has(c.line)) << log.Text();
            continue;
        }
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->mesh, nullptr);
        // Leftover points still become vertices and still count towards the size. With four points
        // the mesh has 4 vertices but 3 indices, and the unused point at 40 is what makes the
        // widget 80 wide.
        EXPECT_EQ(p->mesh->vertexCount(), static_cast<int>(c.points.size()));
        EXPECT_EQ(static_cast<int>(p->mesh->GetTriangles().size()), c.indices);
        EXPECT_EQ(p->width(), c.width);
        EXPECT_EQ(p->height(), c.height);
        ASSERT_NE(p->render, nullptr);
        EXPECT_EQ(p->render->material->shader()->name(), UIPolygon::kShaderName);
        EXPECT_EQ(p->gameObject()->layer(), panel->gameObject()->layer());
    }
}

// Places the polygon at depth 1 between quads at 0 and 2, then moves the lower quad above it, so
// both the first ordering and a later reordering are covered.
TEST_F(SmallWidgetsTest, PolygonDrawsAtItsDepthInItsOwnColour) {
    UiScene scene = MakeUiScene(2);
    scene.quads[0]->set_depth(0);
    scene.quads[1]->set_depth(2);
    UIPolygon* p = UIPolygon::Create(scene.rootObj, {{-30, -10}, {50, -10}, {50, 20}});
    ASSERT_NE(p, nullptr);
    // The draw order is searched by material name, so the polygon's material needs a name that
    // differs from the quads' materials.
    p->render->material->set_name("radar");
    p->set_depth(1);
    p->set_color({0.5f, 1, 0, 1});
    Frames(3);
    auto order = DrawOrder();
    EXPECT_LT(IndexOf(order, "[Brim] m0"), IndexOf(order, "radar"));
    EXPECT_LT(IndexOf(order, "radar"), IndexOf(order, "[Brim] m1"));
    ASSERT_NE(p->drawCall(), nullptr);
    // The mesh is drawn by its own renderer, outside the widget's draw call. It keeps its place
    // among the widgets because its material carries the same render queue as that draw call.
    EXPECT_EQ(p->render->material->renderQueue(), p->drawCall()->renderQueue());
    EXPECT_NE(p->drawCall(), scene.quads[0]->drawCall()) << "its own texture gives it its own draw call";
    // The widget's own quad takes the material's colour, ties to even.
    ASSERT_GE(p->geometry.verts.size, 4);
    // 0.5 * 255 is 127.5, halfway between two bytes, and rounds to the even 128. The widget's own
    // colour stays the exact float 0.5, as checked below.
    EXPECT_EQ(p->geometry.cols[0].r, 128);
    EXPECT_EQ(p->geometry.cols[0].g, 255);
    EXPECT_EQ(p->color().r, 0.5f);

    // A sprite raised over the polygon draws over it.
    scene.quads[0]->set_depth(5);
    Frames(3);
    order = DrawOrder();
    EXPECT_LT(IndexOf(order, "radar"), IndexOf(order, "[Brim] m0"));
}

// The table pins down what count does. With count 1 the factor goes from 1 through 0.5 at half
// time to 0 at the end. With count 2 it is already 0 at half time and back at 1 at the end, so
// count is the number of one-way swings. The last row has a total of 0 and must still give a
// finite factor, 1.
TEST_F(SmallWidgetsTest, FlashFactorsAndTheFlashOverTime) {
    struct Case {
        float time, total;
        int count;
        float factor;
    } cases[] = {{0, 2, 1, 1}, {1, 2, 1, 0.5f}, {2, 2, 1, 0}, {1, 2, 2, 0}, {2, 2, 2, 1}, {0.5f, 0, 1, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(FlashColor::Factor(c.time, c.total, c.count), c.factor, 1e-6)
            << c.time << " of " << c.total << " x" << c.count;

    UIPanel* panel = NewPanel();
    auto shared = CharacterMaterial("hero");
    engine::MeshRenderer* body = NewModel(panel->transform(), "Hero", shared);
    // This renderer sits below the flashing object but its shader has no _AddColor. It shows that
    // the search through the hierarchy leaves such materials out.
    engine::MeshRenderer* plain = NewModel(body->transform(), "Shadow",
                                           std::make_shared<engine::Material>(engine::Shader::Find("Z/Unlit/Texture")));
    auto* flash = body->gameObject()->AddComponent<FlashColor>();
    flash->Init({1, 0, 0, 1}, 1, 1);
    EXPECT_EQ(flash->renders.size(), 1u) << "only materials with _AddColor flash";
    Frame(0.2);
    Frame(0.2);
    ASSERT_NE(body->material, shared) << "the flash writes to the renderer's own instance";
    ASSERT_GT(flash->currentTime, 0);
    // Flash red is 1, so the red channel equals the factor itself. The expected value is worked
    // out from the flash's own clock, which keeps the check independent of how much time the two
    // frames counted.
    EXPECT_NEAR(body->material->GetColor("_AddColor").r, FlashColor::Factor(flash->currentTime, 1, 1), 1e-5);
    EXPECT_LT(body->material->GetColor("_AddColor").r, 1);
    EXPECT_FALSE(plain->material->HasProperty("_AddColor"));
    // Other renderers may use the same material, so the flash must leave it at its starting
    // colour.
    EXPECT_EQ(shared->GetColor("_AddColor").r, 0);
    float last = 0;
    // The limit of 20 frames keeps a flash that never ends from hanging the test. The colour is
    // read before each frame, so on leaving the loop it holds the value from before the ending
    // step, and the comparison below shows that this step left it alone.
    for (int i = 0; i < 20 && flash->isPlaying; ++i) {
        last = body->material->GetColor("_AddColor").r;
        Frame(0.2);
    }
    EXPECT_FALSE(flash->isPlaying);
    EXPECT_FALSE(flash->enabled());
    EXPECT_EQ(body->material->GetColor("_AddColor").r, last) << "the last colour stays";

    // No length (or a negative one): the first step ends it.
    for (float total : {0.0f, -1.0f}) {
        // Init on a finished flash must switch the component back on, since the first run disabled
        // it.
        flash->Init({0, 1, 0, 1}, total, 1);
        EXPECT_TRUE(flash->enabled());
        Frame(0.1);
        EXPECT_FALSE(flash->isPlaying);
        EXPECT_FALSE(flash->enabled());
        // Green was 0 throughout the red flash. A factor of 1 for a total of 0 would have turned
        // it to 1 had a colour been written, so a value near 0 shows that the flash ended without
        // applying its colour.
        EXPECT_NEAR(body->material->GetColor("_AddColor").g, 0, 1e-6);
    }
}

// The helper is given no texture here. It has to find the one on the child object by itself and
// take the rect's width and height from it, while the fill amount comes from the sprite on its own
// object.
TEST_F(SmallWidgetsTest, ScrollHelperMovesTheTextureRectAndMirrorsTheFill) {
    UIPanel* panel = NewPanel();
    auto* go = engine::GameObject::Create("Strip");
    go->transform()->SetParent(panel->transform(), false);
    auto* sprite = go->AddComponent<wc::UISprite>();
    sprite->set_fillAmount(0.25f);
    auto* texObj = engine::GameObject::Create("Tex");
    texObj->transform()->SetParent(go->transform(), false);
    auto* tex = texObj->AddComponent<wc::UITexture>();
    tex->set_uvRect({0, 0, 0.5f, 2});
    auto* s = go->AddComponent<wc::ScrollUVHelper>();
    s->speedX = 1;
    s->speedY = -0.5f;
    for (int i = 0; i < 12; ++i) Frame(0.25);
    EXPECT_EQ(s->uiTexture.get(), tex);
    EXPECT_FLOAT_EQ(s->uv_w, 0.5f);
    EXPECT_FLOAT_EQ(s->uv_h, 2);
    EXPECT_NEAR(tex->uvRect().x, s->offset_x, 1e-6);
    // Twelve frames of 0.25 s at speed 1 add up to about 3, and the bound of 2 leaves room for a
    // frame that counts less.
    EXPECT_GT(s->offset_x, 2) << "offsets keep growing past 1";
    // The speeds are 1 and -0.5, so x is always -2 times y whatever time has passed: an x of 3
    // goes with a y of -1.5.
    EXPECT_NEAR(s->offset_x, -2 * s->offset_y, 1e-4);
    EXPECT_FLOAT_EQ(tex->uvRect().width, 0.5f);
    EXPECT_FLOAT_EQ(tex->fillAmount(), 0.25f);

    // Missing parts are named in the engine log and nothing moves.
    std::vector<std::string> lines;
    auto id = engine::Debug::AddReceiver(
        [&lines](const std::string& text, const std::string&, engine::LogType) { lines.push_back(text); });
    auto* lone = engine::GameObject::Create("Lone")->AddComponent<wc::ScrollUVHelper>();
    Frames(2);
    // The receiver writes to a local vector by reference, so it has to be removed before this
    // function returns.
    engine::Debug::RemoveReceiver(id);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ScrollUVHelper's uiSprite Can't be null!"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ScrollUVHelper's UITexture Can't be null!"), lines.end());
    // The default speed is not zero, so an offset of 0 means the helper really stood still.
    EXPECT_EQ(lone->offset_x, 0);
}

// The zone is 10 wide around 0 and reaches from -5 to 5; the mover is 2 wide. At x = 4 the mover
// covers 3 to 5 and overlaps, while at 100 and -100 it is far outside. The callbacks hang on the
// zone alone.
TEST_F(SmallWidgetsTest, TriggerEnterOnceThenStayWhileOverlappingThenEnterAgain) {
    auto* zone = engine::GameObject::Create("Zone");
    auto* trigger = zone->AddComponent<engine::BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {10, 10, 1};
    auto* helper = zone->AddComponent<wc::UIMonoHelper>();
    int enters = 0, stays = 0, starts = 0, updates = 0, destroys = 0;
    helper->onTriggerEnter = [&] { ++enters; };
    helper->onTriggerStay = [&] { ++stays; };
    helper->onStart = [&] { ++starts; };
    helper->onUpdate = [&] { ++updates; };
    helper->onDestroy = [&] { ++destroys; };
    auto* mover = engine::GameObject::Create("Mover");
    mover->AddComponent<engine::BoxCollider>()->size = {2, 2, 1};
    mover->transform()->set_position({100, 0, 0});
    engine::Physics::ResetTriggers();
    Frames(3);
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(updates, 3);
    // A frame of 0.1 s runs several fixed steps: the first hears the
    // entry, the later ones the stay.
    mover->transform()->set_position({4, 0, 0});
    Frame();
    EXPECT_EQ(enters, 1);
    EXPECT_GT(stays, 0);
    // Kept so that the next frame can show that leaving adds no stay; the exact number of stays
    // inside is not fixed by the test.
    const int staysInside = stays;
    mover->transform()->set_position({-100, 0, 0});
    Frame();
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(stays, staysInside) << "nothing while apart";
    mover->transform()->set_position({0, 0, 0});
    Frame();
    EXPECT_EQ(enters, 2);
    // The callbacks refer to local counters, so the zone is destroyed while those still exist. The
    // destroy callback has to run within this call, as no frame follows.
    engine::Object::DestroyImmediate(zone);
    EXPECT_EQ(destroys, 1);
}

TEST_F(SmallWidgetsTest, ValuesThatAreNotNumbersAreRefusedWithALine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    UIPanel* panel = NewPanel();
    UIPolygon* poly = UIPolygon::Create(panel->gameObject(), {{0, 0}, {10, 0}, {0, 10}});
    auto* scroll = panel->gameObject()->AddComponent<wc::ScrollUVHelper>();
    auto* flash = NewModel(panel->transform(), "Hero", CharacterMaterial("hero"))->gameObject()->AddComponent<FlashColor>();
    // Init normally enables the component. Starting from disabled makes the later check
    // meaningful: the refusal must come before anything is switched on.
    flash->set_enabled(false);
    struct Case {
        const char* label;
        std::function<void()> act;
        // Compares with the value held before the bad call: the polygon's default red of 1, the
        // default speed of 0.1, and a flash that is neither playing nor enabled.
        std::function<bool()> unchanged;
        const char* line;
    } cases[] = {
        {"polygon colour", [&] { poly->set_color({nan, 0, 0, 1}); }, [&] { return poly->color().r == 1; },
         "UIPolygon color is not a number"},
        {"scroll speed", [&] { scroll->set_speedX(nan); }, [&] { return scroll->speedX == 0.1f; },
         "ScrollUVHelper speed is not a number"},
        {"flash time", [&] { flash->Init({1, 0, 0, 1}, nan, 1); }, [&] { return !flash->isPlaying && !flash->enabled(); },
         "FlashColor time or colour is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        wctest::LogCapture log;
        c.act();
        EXPECT_TRUE(c.unchanged());
        EXPECT_TRUE(log.Has(c.line)) << log.Text();
    }
}

TEST_F(SmallWidgetsTest, TemplatesKeepTheStoredFieldsAndThePolygonBuildsFromItsPoints) {
    using nlohmann::json;
    auto node = [](const char* name, json components, json children = json::array()) {
        return json{{"name", name}, {"components", std::move(components)}, {"children", std::move(children)}};
    };
    // References to other nodes are stored as paths that start below the root, so "Model/Glow" and
    // "Strip" leave out "Radar". A path used for a component field, such as uiTexture, must end up
    // as the component on that node.
    json root = node(
        "Radar",
        {{{"type", "UIPolygon"},
          {"fields", {{"mDepth", 2}, {"vertex", {{{"name", "a"}, {"x", -30}, {"y", -10}}, {{"name", "b"}, {"x", 50}, {"y", -10}},
                                                 {{"name", "c"}, {"x", 50}, {"y", 20}}}}}}},
         {{"type", "UIMonoHelper"}},
         {{"type", "ExUIButton"}, {"fields", {{"pixelSnap", true}}}}},
        {node("Model",
              {{{"type", "UIDepthHelper"}, {"fields", {{"isShareMaterial", true}, {"effectNode", "Model/Glow"}}}},
               {{"type", "FlashColor"}, {"fields", {{"flashColor", {1, 0, 0, 1}}, {"totalTime", 0.5}, {"count", 3}}}}},
              json::array({node("Glow", json::array())})),
         node("Strip", {{{"type", "UITexture"}},
                        {{"type", "ScrollUVHelper"}, {"fields", {{"uiTexture", "Strip"}, {"speedX", 0.25}, {"speedY", -1}}}}})});
    std::vector<std::uint8_t> payload;
    std::string field, error;
    ASSERT_TRUE(engine::EncodeTemplateJson(json{{"root", root}}, {}, payload, field, error)) << field << ": " << error;
    EXPECT_FALSE(engine::EncodeTemplateJson(
        json{{"root", node("R", json::array({{{"type", "ScrollUVHelper"}, {"fields", {{"speedX", 1e9}}}}}))}}, {},
        payload, field, error))
        << "speeds are held to a range";
    // A refused template must name the offending field, so that its author can find it.
    EXPECT_NE(field.find("speedX"), std::string::npos) << field << ": " << error;
    // Encoded again because the refused call above was given the same payload buffer, and the
    // bundle below needs the good template's bytes.
    ASSERT_TRUE(engine::EncodeTemplateJson(json{{"root", root}}, {}, payload, field, error));
    engine::BundleContents c;
    c.name = "radar";
    c.entries.push_back({"Radar", engine::AssetType::GameObject, payload});
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
    auto bundle = engine::AssetBundle::LoadFromMemory(bytes, "radar");
    ASSERT_NE(bundle, nullptr);
    auto tpl = bundle->LoadAsset<engine::GameObject>("Radar");
    ASSERT_NE(tpl, nullptr);
    UIPanel* panel = NewPanel();
    engine::GameObject* go = engine::GameObject::Instantiate(tpl.get(), panel->transform());
    Frames(2);
    auto* poly = go->GetComponent<UIPolygon>();
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->depth(), 2);
    ASSERT_NE(poly->mesh, nullptr);
    // UIPolygon::Create is not involved here: the mesh comes from the three stored points, which
    // make one triangle. The second vertex is checked next to show that their order is kept.
    EXPECT_EQ(poly->mesh->GetTriangles().size(), 3u);
    EXPECT_EQ(poly->mesh->vertices[1].x, 50);
    EXPECT_TRUE(go->GetComponent<wc::ExUIButton>()->pixelSnap);
    EXPECT_NE(go->GetComponent<wc::UIMonoHelper>(), nullptr);
    engine::GameObject* model = go->transform()->Find("Model")->gameObject();
    auto* helper = model->GetComponent<wc::UIDepthHelper>();
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->isShareMaterial);
    EXPECT_EQ(helper->effectNode.get(), model->transform()->Find("Glow")->gameObject()) << "the copy's own node";
    auto* flash = model->GetComponent<FlashColor>();
    EXPECT_EQ(flash->count, 3);
    EXPECT_FLOAT_EQ(flash->totalTime, 0.5f);
    auto* strip = go->transform()->Find("Strip")->gameObject();
    auto* scroll = strip->GetComponent<wc::ScrollUVHelper>();
    EXPECT_EQ(scroll->uiTexture.get(), strip->GetComponent<wc::UITexture>());
    EXPECT_FLOAT_EQ(scroll->speedY, -1);
    bundle->Unload(true);
}

}  // namespace
}  // namespace uitest
