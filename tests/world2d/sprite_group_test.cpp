// Sprite groups: the sprite batch, frame animation and its reports, the
// per-frame effects, the fill job's matrices and the instanced draws, the
// circle-shadow group and the mends of the group's faults.
#include <cmath>

#include "tests/world2d/SpriteFixture.h"
#include "ui/toolkit/UITexture.h"

namespace w2dtest {
namespace {

using wc::GameClient::SpriteRenderObj;

TEST_F(SpriteTest, DrawsSplitIntoBatchesOf128) {
    struct Case {
        int sprites;
        std::vector<int> draws;
    };
    for (const Case& c : {Case{300, {128, 128, 44}}, Case{256, {128, 128}}, Case{1, {1}}, Case{0, {}}}) {
        auto g = Group("g" + std::to_string(c.sprites));
        if (c.sprites > 0) Batch(*g, Adds(1, c.sprites));
        Frame(0.1f);
        EXPECT_EQ(DrawSizes(*g->Buffer()), c.draws) << c.sprites;
        g->Destroy();
    }
}

TEST_F(SpriteTest, GroupCountAboveTheStagingSizeIsHeldWithOneWarning) {
    auto g = Group("g");
    Batch(*g, Adds(1, 200));
    RenderObjGroup::GroupCount = 500;
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(DrawSizes(*g->Buffer()), (std::vector<int>{128, 72}));
    EXPECT_EQ(Count("GroupCount 500"), 1);
}

TEST_F(SpriteTest, InstanceMatrixDepthFaceAndAngle) {
    auto g = Group("g");
    g->offsetZ = 0;
    // Sprite 1 at y 5; sprite 2 mirrored and turned a quarter.
    Batch(*g, "{4, 3, 1, 2, 0, 5,  3, 2, 1, 3, 0,  8, 1, 2, -1,  6, 2, 90}");
    Frame(0.1f);
    const auto& m = g->Matrices();
    ASSERT_GE(m.size(), 2u);
    EXPECT_NEAR(m[0].At(2, 3), 0 + 5 / 1000.0f - 10, 1e-6f);  // z = -9.995
    EXPECT_FLOAT_EQ(m[0].At(1, 3), 5);
    EXPECT_FLOAT_EQ(m[0].At(0, 0), 2);  // scale 2, frame 0 padding factor 1
    // Mirrored and turned: x axis (-cos 90, -sin 90) = (0, -1).
    EXPECT_NEAR(m[1].At(0, 0), 0, 1e-5f);
    EXPECT_NEAR(m[1].At(1, 0), -1, 1e-5f);
    EXPECT_FLOAT_EQ(m[1].At(0, 3), 3);
}

TEST_F(SpriteTest, AFinishedAnimationReportsItsCallbackOnce) {
    auto g = Group("g");
    Batch(*g, "{2, 3, 1, 1, 0, 0,  0, 1, 'walk', false, 1, 7}");
    const SpriteRenderObj* s = g->Find(1);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->animation.frameTime, 0.1f);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        Frame(0.1f);
        shown.push_back(g->Find(1)->animation.currentFrame);
    }
    EXPECT_EQ(shown, (std::vector<int>{11, 12, 12, 12}));
    EXPECT_TRUE(g->Find(1)->animation.done);
    EXPECT_EQ(Callbacks(*g), "7,0");
    Frame(0.1f);
    EXPECT_EQ(Callbacks(*g), "");
    // Looping never ends; ids below 1 never report.
    Batch(*g, "{2, 0, 1, 'walk', true, 1, 8,  3, 2, 1, 0, 0}");
    Batch(*g, "{1, 0, 2, 'walk', false, 1, 0}");
    for (int i = 0; i < 6; ++i) Frame(0.1f);
    EXPECT_EQ(Callbacks(*g), "");
    EXPECT_FALSE(g->Find(1)->animation.done);
}

TEST_F(SpriteTest, FlashShakeAndRotation) {
    auto g = Group("g");
    RenderObj::instance()->SetScaleCurve(engine::AnimationCurve{{{0, 1}, {0.5f, 2}}},
                                         engine::AnimationCurve{{{0, 1}, {0.5f, 2}}});
    ASSERT_EQ(RenderObj::instance()->ScaleList()->size(), 32u);
    // The frame logic runs only for groups with a multi-frame animation: give the
    // sprite one so its count is captured.
    Batch(*g, "{5, 3, 1, 1, 0, 0,  2, 1, 1, 0, 0, 0.8, 1, 2,  1, 1,  5, 1, 90,  6, 1, 300}");
    Frame(0.5f);  // the render data steps by the engine frame time (0.1 s here)
    struct Step {
        float at;
        float strength;
    };
    const SpriteRenderObj* s = g->Find(1);
    EXPECT_NEAR(s->prop.w, 0.8f * (std::cos(0.1 * 2 * 3.1415927) + 1) / 2, 1e-5);
    EXPECT_NEAR(s->angle, 309, 1e-3);
    EXPECT_GT(s->renderSize.x, 1.0f);  // shaking
    EXPECT_EQ(g->Params()[2], 1.0f);
    for (int i = 0; i < 4; ++i) Frame(0.1f);
    EXPECT_NEAR(g->Find(1)->prop.w, 0, 1e-5);  // the middle of the flash
    for (int i = 0; i < 5; ++i) Frame(0.1f);
    s = g->Find(1);
    EXPECT_EQ(s->prop.w, 0);
    EXPECT_TRUE(s->flashColor.done);
    EXPECT_EQ(g->Params()[2], 0.0f);
    EXPECT_FLOAT_EQ(s->renderSize.x, 1);  // 32 entries of 0.0166 s have passed
    EXPECT_FALSE(s->tweenScale.isTweening);
    EXPECT_NEAR(s->angle, std::fmod(300 + 90 * 1.0f, 360.0f), 1e-3);  // 30
}

TEST_F(SpriteTest, AShakeWithoutATableEndsAtOnce) {
    auto g = Group("g");
    Batch(*g, "{2, 3, 1, 2, 0, 0,  1, 1}");
    Frame(0.1f);
    EXPECT_FALSE(g->Find(1)->tweenScale.isTweening);
    EXPECT_FLOAT_EQ(g->Find(1)->renderSize.x, 2);
}

TEST_F(SpriteTest, TheFillNeverReadsOutsideFramesOrPaddings) {
    // Paddings for 5 of 20 frames; a sprite that plays without an animation,
    // one on a frame without padding, one on an animation past the frames.
    auto atlas = Atlas(5);
    atlas->names.push_back("far");
    atlas->animationList.push_back({18, 40, {1, 1}});
    auto g = Group("g", atlas);
    EXPECT_EQ(Count("5 paddings"), 1);
    EXPECT_EQ(Count("past its 20 frames"), 1);
    Batch(*g, "{6, 3, 1, 1, 0, 0,  9, 1, true,  3, 2, 1, 0, 0,  0, 2, 'walk', true, 1, 0,  3, 3, 1, 0, 0,  0, 3, 'far', true, 1, 0}");
    for (int i = 0; i < 30; ++i) Frame(0.1f);
    EXPECT_EQ(g->Params()[0], 3.0f);
}

TEST_F(SpriteTest, BatchErrorsAndTheirTexts) {
    auto g = Group("g");
    Batch(*g, "{1, 3, 42, 1, 0, 0}");
    struct Case {
        const char* batch;
        const char* text;
    };
    for (const Case& c : {
             Case{"{1, 3, 42, 1, 0, 0}", "Try to Add exist ID 42"},
             Case{"{1, 4, 9}", "Try to Remove obj with a not exist ID = 9, rogName = g"},
             Case{"{1, 0, 9, 'walk', false, 1, 1}", "Try to Play animation with a not exist ID 9"},
             Case{"{1, 1, 9}", "Try to SpriteShake with a not exist ID 9"},
             Case{"{1, 2, 9, 1, 1, 1, 1, 1, 1}", "Try to SpriteFlash with a not exist ID 9"},
             Case{"{2, 12, 3, 43, 1, 0, 0}", "SpriteCommand:ExcuteCommand got invalid command type: 12"},
         }) {
        Recapture();
        Batch(*g, c.batch);
        EXPECT_EQ(Count(c.text), 1) << c.batch;
    }
    EXPECT_EQ(g->SpriteCount(), 1u);  // the add after opcode 12 was dropped
    // Opcode 7 reads nothing; opcode 8 sets the known face and its count
    // stops at the batch's end.
    Recapture();
    Batch(*g, "{3, 7, 8, 2, 42, -1, 5, 1, 8, 1000, 42}");
    EXPECT_EQ(Count("Try to SpriteSetFaceDir with a not exist ID 5"), 1);
    EXPECT_EQ(g->Find(42)->face, -1);
    // The one conversion rule: NaN reads 0, floats saturate.
    Batch(*g, "{2, 10, 42, 0/0, 1e300, 5, 0/0}");
    EXPECT_EQ(g->Find(42)->pos.x, 0);
    EXPECT_EQ(g->Find(42)->pos.y, std::numeric_limits<float>::max());
}

TEST_F(SpriteTest, RemovalKeepsTheIdMapAndClearingEmptiesTheList) {
    auto g = Group("g");
    Batch(*g, Adds(1, 4));
    Batch(*g, "{2, 4, 2, 4, 4}");  // a middle sprite, then the last one
    ASSERT_EQ(g->SpriteCount(), 2u);
    for (int id : {1, 3}) EXPECT_EQ(g->Find(id)->id, id);
    EXPECT_EQ(g->Find(2), nullptr);
    EXPECT_EQ(RenderObjGroup::objPool.size(), 2u);
    g->ClearAllObj();
    Frame(0.1f);
    EXPECT_EQ(g->SpriteCount(), 0u);
    EXPECT_TRUE(g->Buffer()->draws().empty());
    EXPECT_EQ(RenderObjGroup::objPool.size(), 4u);
    // A rented record starts over whatever it held.
    Batch(*g, "{1, 3, 9, 3, 0, 0}");
    EXPECT_EQ(g->Find(9)->face, 1);
    EXPECT_EQ(g->Find(9)->animation.start, -1);
    EXPECT_EQ(RenderObjGroup::objPool.size(), 3u);
}

TEST_F(SpriteTest, CircleShadowsFollowTheirSpritesAndRefuseTakenIds) {
    auto shadows = Group("shadows");
    RenderObj::instance()->SetCircleShadowRog(shadows.get());
    RenderObj::instance()->SetCircleShadowRog(Group("second").get());
    EXPECT_EQ(Count("CircleShaodwROG already setted, not need set again."), 1);
    EXPECT_EQ(RenderObj::CircleShadowROG, shadows.get());
    EXPECT_EQ(shadows->BufferEvent(), engine::CameraEvent::BeforeForwardAlpha);
    auto a = Group("a"), b = Group("b");
    a->needCircleShadow = b->needCircleShadow = true;
    a->CircleShadowScale = 0.5f;
    Batch(*a, "{1, 3, 42, 2, 1, 1}");
    ASSERT_NE(shadows->Find(42), nullptr);
    EXPECT_FLOAT_EQ(shadows->Find(42)->renderSize.x, 2 * 2 * 0.5f);  // size 2 x scale 2 x 0.5
    // Another group's sprite of the same id would orphan the shadow's record.
    Batch(*b, "{1, 3, 42, 1, 0, 0}");
    EXPECT_EQ(Count("Try to Add exist ID 42"), 1);
    EXPECT_FALSE(b->Contains(42));
    // A job world moves the sprites with bodies, and their shadows with them.
    auto world = std::make_shared<wc::GameClient::PhysicWorldFloat>();
    wc::GameClient::PhysicWorld::Instance = world;
    world->Start();
    world->AddBody(42, {3, 4}, wc::GameClient::Shape::Circle, 1, 1, 1, 1, 1);
    a->havePhysics = true;
    a->CircleShadowYOffset = -0.5f;
    world->Update(0);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(a->Find(42)->pos.x, 3);
    EXPECT_FLOAT_EQ(shadows->Find(42)->pos.y, 4 + 2 * -0.5f);
    Batch(*a, "{1, 4, 42}");
    EXPECT_EQ(shadows->Find(42), nullptr);
    // Disposing the shadow group: new sprites get no shadows.
    shadows->Destroy();
    EXPECT_EQ(RenderObj::CircleShadowROG, nullptr);
    Batch(*a, "{1, 3, 43, 1, 0, 0}");
    EXPECT_TRUE(a->Contains(43));
}

TEST_F(SpriteTest, SpritesStopTakingBodyPositionsAtTheFirstSpriteWithoutABody) {
    auto world = std::make_shared<wc::GameClient::PhysicWorldFloat>();
    wc::GameClient::PhysicWorld::Instance = world;
    world->Start();
    for (int id : {1, 3}) world->AddBody(id, {10.0f * id, 1}, wc::GameClient::Shape::Circle, 1, 1, 1, 1, 1);
    world->Update(0);
    auto g = Group("g");
    g->havePhysics = true;
    Batch(*g, Adds(1, 3));  // 2 has no body
    Frame(0.1f);
    EXPECT_EQ(g->Find(1)->pos.x, 10);
    EXPECT_EQ(g->Find(2)->pos.x, 2);
    EXPECT_EQ(g->Find(3)->pos.x, 3);  // stopped before it
    // Without a world the pull is skipped.
    wc::GameClient::PhysicWorld::Instance = nullptr;
    Frame(0.1f);
    g->ClearAllObj();
}

TEST_F(SpriteTest, AGroupWithoutMeshOrMaterialStillAnimatesAndReports) {
    auto g = RenderObjGroup::New(nullptr, nullptr);
    EXPECT_EQ(Count("RenderObjGroup without mesh"), 1);
    g->ParseSequenceInfo({}, {Atlas()}, "atlas");
    Batch(*g, "{2, 3, 1, 1, 0, 0,  0, 1, 'walk', false, 1, 5}");
    for (int i = 0; i < 3; ++i) Frame(0.1f);
    EXPECT_EQ(Callbacks(*g), "5,0");
    EXPECT_TRUE(g->Buffer()->draws().empty());
    Recapture();
    g->AddUIObj(3, nullptr);
    EXPECT_EQ(Count("RenderObjGroup AddUIObj error, renderMaterial or uiTexture is null"), 1);
}

TEST_F(SpriteTest, HiddenGroupsNeitherPullNorDrawAndKeepTheirPlace) {
    auto g = Group("g");
    Batch(*g, Adds(1, 3));
    Lua("pulls = 0");
    // The hook counts its calls; a hidden group skips its frame step.
    g->Show(false);
    Frame(0.1f);
    EXPECT_TRUE(g->Buffer()->draws().empty());
    g->SetTransparentMode(true);
    g->Show(true);
    Frame(0.1f);
    EXPECT_EQ(DrawSizes(*g->Buffer()), std::vector<int>{3});
    EXPECT_EQ(g->BufferEvent(), engine::CameraEvent::BeforeForwardAlpha);
    // The frame's draws carry the group's name, at the camera's point.
    camera->Sync();
    engine::Graphics::Render(1);
    int seen = 0;
    for (const auto& d : device->lastFrame().draws)
        if (d.object == "g") {
            ++seen;
            EXPECT_EQ(d.renderQueue, engine::CommandBuffer::QueueOf(engine::CameraEvent::BeforeForwardAlpha));
        }
    EXPECT_EQ(seen, 1);
}

TEST_F(SpriteTest, PlainDrawsWithoutInstancing) {
    wc::RenderUtil::forcePlainDraws = true;
    auto g = Group("g");
    Batch(*g, Adds(1, 130));
    Frame(0.1f);
    EXPECT_EQ(g->Buffer()->draws().size(), 130u);
    EXPECT_EQ(DrawSizes(*g->Buffer())[0], 1);
}

TEST_F(SpriteTest, UISpritesAnimateInTheirWidgetAndAreNeverDrawn) {
    auto g = Group("g");
    auto atlasTexture = std::make_shared<engine::Texture2D>(4, 4);
    atlasTexture->set_name("hero_model");
    g->ParseSequenceInfo({atlasTexture}, {}, "g");
    auto* root = engine::GameObject::Create("ui");
    wc::UITexture* widget = wc::UITexture::Create(root);
    g->AddUIObj(5, widget);
    EXPECT_EQ(widget->mainTexture(), atlasTexture);
    Batch(*g, "{2, 3, 1, 1, 0, 0,  0, 5, 'walk', true, 1, 0}");
    std::vector<float> xs;
    for (int i = 0; i < 3; ++i) {
        Frame(0.1f);
        xs.push_back(widget->uvRect().x);
    }
    EXPECT_EQ(xs, (std::vector<float>{0.11f, 0.12f, 0.10f}));  // frames 11, 12, then 10 again
    EXPECT_EQ(DrawSizes(*g->Buffer()), std::vector<int>{1});    // only sprite 1
    Batch(*g, "{1, 4, 5}");
    EXPECT_EQ(widget->mainTexture(), nullptr);
    engine::Object::DestroyImmediate(root);
}

TEST_F(SpriteTest, DisposingAGroupLeavesTexturesOthersUse) {
    auto shared = std::make_shared<engine::Texture2D>(2, 2);
    shared->set_name("hero_model");
    auto a = Group("a"), b = Group("b");
    a->ParseSequenceInfo({shared}, {}, "a");
    b->ParseSequenceInfo({shared}, {}, "b");
    a->Destroy();
    EXPECT_FALSE(shared->IsDestroyed());
    b->Destroy();
    EXPECT_TRUE(shared->IsDestroyed());
}

// What a script needs to build a group: its own quad, a material on the
// group shader and a camera, all made from the script.
TEST_F(SpriteTest, AScriptBuildsAGroupFromItsOwnMeshMaterialAndCamera) {
    Lua(R"(
        mesh = MirelEngine.Mesh.New()
        mesh.vertices = {Vector3.New(-0.5, -0.5, 0), Vector3.New(0.5, -0.5, 0), Vector3.New(0.5, 0.5, 0),
                         Vector3.New(-0.5, 0.5, 0)}
        mesh.uv = {Vector2.New(0, 0), Vector2.New(1, 0), Vector2.New(1, 1), Vector2.New(0, 1)}
        mesh.triangles = {0, 2, 1, 0, 3, 2}
        mat = MirelEngine.Material.New(ShaderManager.GetInstance():FindShader('Z/Instancing/SpriteGroup'))
        mat:SetColor('_Color', Color.New(1, 0.5, 0.25, 1))
        mat.renderQueue = 3100
        copy = MirelEngine.Material.New(mat)
        cam = MirelEngine.Camera.New()
        cam.orthographic = true
        GameClient.RenderObj.instance:SetRenderCamera(cam)
        group = GameClient.RenderObjGroup.New(mesh, copy)
        group.Name = 'scripted'
        group.EnableProp = true
    )");
    EXPECT_EQ(Eval("mesh.vertices.Length .. ' ' .. mesh.uv.Length .. ' ' .. mesh.triangles.Length"), "4 4 6");
    EXPECT_EQ(Eval("mesh.vertices[2].y .. ' ' .. mesh.triangles[1]"), "0.5 2");
    EXPECT_EQ(Eval("copy.shader.name .. ' ' .. copy.renderQueue"), "Z/Instancing/SpriteGroup 3100");
    EXPECT_EQ(Eval("copy:GetColor('_Color').g .. ' ' .. tostring(copy:HasProperty('_MainTex'))"), "0.5 true");
    EXPECT_EQ(Eval("tostring(cam.orthographic) .. ' ' .. cam.gameObject.name"), "true Camera");
    ASSERT_EQ(RenderObj::instance()->groups().size(), 1u);
    auto g = RenderObj::instance()->groups().front();
    g->ParseSequenceInfo({}, {Atlas()}, "scripted");
    Batch(*g, Adds(1, 3));
    Frame(0.1f);
    ASSERT_EQ(DrawSizes(*g->Buffer()), (std::vector<int>{3}));
    const auto& d = g->Buffer()->draws().front();
    EXPECT_EQ(d.name, "scripted");
    EXPECT_EQ(d.mesh->GetTriangles(0), (std::vector<std::int32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(d.material->GetColor("_Color").g, 0.5f);
    EXPECT_EQ(Count("(Error)"), 0);
}

// Triangles never name a vertex the mesh lacks, whichever is set last.
TEST_F(SpriteTest, AScriptMeshRefusesTrianglesPastItsVertices) {
    Lua(R"(
        mesh = MirelEngine.Mesh.New()
        mesh.vertices = {Vector3.New(0, 0, 0), Vector3.New(1, 0, 0), Vector3.New(0, 1, 0)}
        mesh.triangles = {0, 1, 2}
        mesh.triangles = {0, 1, 3}
        mesh.triangles = {0, 1}
    )");
    EXPECT_EQ(Eval("table.concat(mesh.triangles:ToTable(), ',')"), "0,1,2");
    EXPECT_EQ(Count("Mesh.triangles"), 2);
    Lua("mesh.vertices = {Vector3.New(0, 0, 0), Vector3.New(1, 0, 0)}");
    EXPECT_EQ(Eval("mesh.triangles.Length .. ' ' .. mesh.vertices.Length"), "0 2");
    EXPECT_EQ(Count("too few for the triangles"), 1);
    Lua("mesh.uv = {Vector2.New(0, 0)}");
    EXPECT_EQ(Count("Mesh.uv: 1 pairs for 2 vertices"), 1);
}

}  // namespace
}  // namespace w2dtest
