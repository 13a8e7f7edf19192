// Particle systems and trails: emission over cycles, lifetimes, the play
// controls of one system, scaling, the frame loop's simulation and the
// camera-facing instanced draws.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"

namespace {

using namespace engine;

// Scene, Graphics, Time and the shader registry outlive a test, so the fixture puts them back
// around each one. Particles move only when a test steps them through Run, Simulate,
// SimulateActive or a FrameLoop.
class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::DestroyAll();
        Graphics::Reset();
        Time::SetClock(&clock);
    }
    void TearDown() override {
        Scene::DestroyAll();
        Scene::RunDestroys();
        Graphics::Reset();
        // The clock is a member of the fixture, so Time must let go of its address before the
        // fixture is destroyed.
        Time::SetClock(nullptr);
        // One test halves the time scale; without this the next tests would run at half speed.
        Time::setTimeScale(1);
        Shader::ClearRegistry();
    }
    // Each call makes a new object with its own system. With a lifetime of 100 s, far beyond the
    // few seconds a test runs, ParticleCount() equals the number emitted so far.
    ParticleSystem* System(const char* name = "fx") {
        auto* ps = GameObject::Create(name)->AddComponent<ParticleSystem>();
        ps->randomSeed = 7;
        ps->startLifetime = 100;  // nothing dies unless a test says so
        return ps;
    }
    // Frames of 1/16 s: sums of them are exact, so cycle ends fall where
    // the cases say.
    static void Run(ParticleSystem& ps, float seconds) {
        // The step count is rounded to whole frames: 2.125 s gives 34 steps and 0.0625 s gives
        // one. A step of 1/16 is a power of two, so the float additions carry no rounding error.
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 16)); i < n; ++i) ps.Simulate(0.0625f);
    }
    // The texture's name is what a draw test reads back to tell that the draw item carries this
    // material.
    std::shared_ptr<Material> Textured(const char* texture) {
        auto mat = std::make_shared<Material>(Shader::Create("Z/Particles/Additive", 3000));
        auto tex = std::make_shared<Texture2D>(2, 2);
        tex->set_name(texture);
        mat->set_mainTexture(tex);
        return mat;
    }
    TestClock clock;
};

TEST_F(Particles, EmitsOverItsCyclesAfterTheStartDelay) {
    // The last two fields are expectations: the particle count after `seconds` of frames, and
    // whether the system still plays then.
    struct Case {
        const char* what;
        float delay, duration, rate, speed;
        bool loop;
        std::vector<float> times;
        int maxParticles;
        float seconds;
        int emitted;
        bool playing;
    };
    // The counts follow from the system's own time. Looping 0.5 s cycles at rate 10 give 5 each,
    // so 2 s give 20. With set times 0.2 and 0.4 in a 1 s cycle, 2.125 s cover two full cycles,
    // and the third has reached only 0.125, so 4 come out. A set time of 0 in a 0.5 s cycle fires
    // at 0, 0.5 and 1, and the extra 1/16 s lets the third start be stepped. Two equal times count
    // as two emissions.
    const Case cases[] = {
        {"rate over one second", 0, 5, 10, 1, true, {}, 1000, 1, 10, true},
        {"start delay holds it back", 0.5f, 5, 10, 1, true, {}, 1000, 1, 5, true},
        {"one cycle without loop, then it ends", 0, 0.5f, 10, 1, false, {}, 1000, 2, 5, false},
        {"looping cycles go on", 0, 0.5f, 10, 1, true, {}, 1000, 2, 20, true},
        {"set emissions in every cycle", 0, 1, 0, 1, true, {0.2f, 0.4f}, 1000, 2.125f, 4, true},
        {"set emissions once without loop", 0, 1, 0, 1, false, {0.2f, 0.4f}, 1000, 3, 2, false},
        {"a set emission past the duration still comes", 0, 1, 0, 1, false, {1.5f}, 1000, 3, 1, false},
        {"a set emission at the start comes on the first frame", 0, 1, 0, 1, false, {0, 0}, 1000, 0.0625f, 2, true},
        {"set emissions at the start of every cycle", 0, 0.5f, 0, 1, true, {0}, 1000, 1.0625f, 3, true},
        {"playback speed 2 runs twice as fast", 0, 5, 10, 2, true, {}, 1000, 1, 20, true},
        {"the cap holds", 0, 5, 10, 1, true, {}, 3, 1, 3, true},
        {"rate 0 emits nothing", 0, 5, 0, 1, true, {}, 1000, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem* ps = System();
        ps->startDelay = c.delay;
        ps->duration = c.duration;
        ps->emissionRate = c.rate;
        ps->playbackSpeed = c.speed;
        ps->loop = c.loop;
        ps->emissionTimes = c.times;
        ps->maxParticles = c.maxParticles;
        ps->Play();
        Run(*ps, c.seconds);
        EXPECT_EQ(ps->ParticleCount(), c.emitted);
        EXPECT_EQ(ps->IsPlaying(), c.playing);
        // A system is alive while it plays or still holds particles: the rate 0 case is alive with
        // none, and the ended single cycle is alive through its 5.
        EXPECT_EQ(ps->IsAlive(), c.playing || c.emitted > 0);
    }
}

TEST_F(Particles, ParticlesDieAfterTheirLifetimeAndAFinishedSystemEnds) {
    ParticleSystem* ps = System();
    ps->loop = false;
    ps->duration = 0.5f;
    ps->startLifetime = 1;
    ps->Play();
    // Eight steps add up to exactly the 0.5 s duration, so emission has ended here with 5
    // particles at the default rate of 10 per second.
    Run(*ps, 0.5f);
    EXPECT_EQ(ps->ParticleCount(), 5);
    EXPECT_FALSE(ps->IsPlaying());
    for (const auto& p : ps->particles()) EXPECT_LT(p.age, p.lifetime);
    // The total is now 1.25 s, so with a lifetime of 1 s whatever was born before 0.25 s is dead
    // and the later ones remain.
    Run(*ps, 0.75f);  // the first ones are gone, the last ones live
    EXPECT_GT(ps->ParticleCount(), 0);
    EXPECT_LT(ps->ParticleCount(), 5);
    // At 1.75 s even a particle born at the very end of emission, 0.5 s, has been dead for 0.25 s.
    Run(*ps, 0.5f);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(Particles, PlayPauseStopAndClearActOnOneSystem) {
    ParticleSystem* a = System("a");
    ParticleSystem* b = System("b");
    b->startSpeed = a->startSpeed = 2;
    a->Play();
    b->Play();
    Run(*a, 1);
    Run(*b, 1);

    a->Pause();
    EXPECT_TRUE(a->IsPaused());
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_TRUE(b->IsPlaying());
    // The position is copied by value; a reference would follow the particle and the comparison
    // below would prove nothing.
    const Vector3 frozen = a->particles().front().position;
    const float t = a->time();
    Run(*a, 1);
    EXPECT_EQ(a->ParticleCount(), 10);
    EXPECT_EQ(a->particles().front().position, frozen);
    EXPECT_EQ(a->time(), t);
    a->Play();  // resumes where it stood
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_EQ(a->time(), t);

    a->Clear();
    EXPECT_EQ(a->ParticleCount(), 0);
    EXPECT_EQ(b->ParticleCount(), 10);
    EXPECT_TRUE(a->IsPlaying());  // clearing does not stop emission
    Run(*a, 0.5f);
    EXPECT_EQ(a->ParticleCount(), 5);

    b->Stop();
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_TRUE(b->IsAlive());  // its particles live on
    // A stopped system can still be stepped: its particles age, but none are added to the 10.
    Run(*b, 1);
    EXPECT_EQ(b->ParticleCount(), 10);
    b->Play();  // from the start of its first cycle again
    EXPECT_EQ(b->time(), 0);
    // The delay is read while the system runs, not just at Play(), so these 0.5 s fall inside it.
    // The count stays at the 10 particles left from before Stop(), which Play() did not remove.
    b->startDelay = 1;
    Run(*b, 0.5f);
    EXPECT_EQ(b->ParticleCount(), 10);
}

TEST_F(Particles, ASeedRepeatsTheSameParticles) {
    // Every call builds a fresh system, so nothing but the seed can differ between runs. A radius
    // and a wide spread let random values reach both the start point and the direction.
    auto positions = [this](std::uint32_t seed) {
        ParticleSystem* ps = System();
        ps->randomSeed = seed;
        ps->shapeRadius = 1;
        ps->spreadAngle = 90;
        ps->Play();
        Run(*ps, 1);
        std::vector<float> out;
        for (const auto& p : ps->particles()) out.insert(out.end(), {p.position.x, p.position.y, p.position.z});
        return out;
    };
    EXPECT_EQ(positions(11), positions(11));
    EXPECT_NE(positions(11), positions(12));
}

TEST_F(Particles, StartsFromTheObjectAlongItsUpAxisScaledByItsHierarchy) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->set_localScale({2, 2, 2});
    parent->transform()->set_position({3, 0, 0});
    parent->transform()->set_eulerAngles({0, 0, -90});  // up turns to +x
    for (bool hierarchy : {true, false}) {
        SCOPED_TRACE(hierarchy ? "hierarchy scaling" : "local scaling");
        ParticleSystem* ps = System();
        ps->transform()->SetParent(parent->transform(), false);
        ps->hierarchyScaling = hierarchy;
        ps->spreadAngle = 0;
        ps->startSize = 0.5f;
        ps->startSpeed = 1;
        ps->Play();
        ps->Simulate(0.1f);  // one particle, emitted mid-step
        ASSERT_EQ(ps->ParticleCount(), 1);
        const auto& p = ps->particles().front();
        // The system's own scale is 1 and the parent's is 2, so only hierarchy scaling doubles
        // size and speed. The parent's position and rotation apply in both cases.
        const float k = hierarchy ? 2.0f : 1.0f;
        EXPECT_FLOAT_EQ(p.size, 0.5f * k);
        EXPECT_NEAR(p.velocity.x, k, 1e-4);
        EXPECT_NEAR(p.velocity.y, 0, 1e-4);
        // The particle has moved for half of the 0.1 s step: x is 3 + 2 * 0.05 = 3.1 with
        // hierarchy scaling and 3.05 without.
        EXPECT_NEAR(p.position.x, 3 + k * 0.05f, 1e-4);
    }
}

TEST_F(Particles, TheFrameLoopMovesSystemsOfActiveObjectsByScaledTime) {
    FrameLoop loop;
    ParticleSystem* on = System("on");
    ParticleSystem* off = System("off");
    GameObject* tmpl = GameObject::CreateTemplate("template");
    auto* kept = tmpl->AddComponent<ParticleSystem>();
    // All three are set playing, so a count of 0 below comes from the object being inactive or a
    // template and not from a system that never started.
    for (ParticleSystem* ps : {on, off, kept}) ps->Play();
    off->gameObject()->SetActive(false);
    Time::setTimeScale(0.5f);
    // Eleven frames make ten steps of 0.1 s. At time scale 0.5 that is 0.5 s of system time, or 5
    // particles at the default rate.
    for (int i = 0; i < 11; ++i) {  // the first frame starts the clock
        clock.Advance(0.1);
        loop.RunFrame();
    }
    EXPECT_NEAR(on->time(), 0.5f, 1e-4);
    EXPECT_EQ(on->ParticleCount(), 5);
    EXPECT_EQ(off->ParticleCount(), 0);
    EXPECT_EQ(kept->ParticleCount(), 0);
}

TEST_F(Particles, DrawsOneInstancedQuadPerParticleFacingTheCamera) {
    ParticleSystem* ps = System("sparks");
    ps->material = Textured("spark_tex");
    // No particle is stretched along its motion, so the matrices below hold just the camera's axes
    // times the size.
    ps->trailRatio = 0;
    ps->startSize = 0.25f;
    ps->gameObject()->set_layer(3);
    auto cam = std::make_shared<Camera>();
    // A camera turned 90 degrees about y: its right axis is world -z.
    Matrix4x4 view;
    // The values are listed column by column, so the first row of the matrix, the camera's right
    // axis, reads (0, 0, -1).
    view.m = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    cam->worldToCameraMatrix = view;
    Graphics::AddCamera(cam);

    RenderQueue queue;
    MeshRenderer::SubmitScene(queue);
    EXPECT_EQ(queue.size(), 0u);  // nothing to draw before it plays

    ps->Play();
    Run(*ps, 0.5f);
    MeshRenderer::SubmitScene(queue);
    // Five particles share a single draw item; the instance matrices and the instance vectors run
    // parallel to particles(), index by index.
    ASSERT_EQ(queue.size(), 1u);
    const DrawItem& d = queue.items().front();
    EXPECT_EQ(d.name, "sparks");
    EXPECT_EQ(d.object, ps->gameObject());
    EXPECT_EQ(d.layer, 3);
    EXPECT_EQ(d.material->mainTexture()->name(), "spark_tex");
    ASSERT_TRUE(d.instances);
    ASSERT_EQ(d.instances->size(), 5u);
    ASSERT_TRUE(d.instanceVectors);
    ASSERT_EQ(d.instanceVectors->front().second.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Column 0 of an instance matrix is the quad's sized x axis, column 1 its sized y axis and
        // column 3 its centre.
        const Matrix4x4& m = (*d.instances)[i];
        const auto& p = ps->particles()[i];
        EXPECT_NEAR(m.At(2, 0), -0.25f, 1e-5);  // x axis: the camera's right, sized
        EXPECT_NEAR(m.At(1, 1), 0.25f, 1e-5);   // y axis: its up
        EXPECT_EQ((Vector3{m.At(0, 3), m.At(1, 3), m.At(2, 3)}), p.position);
        // Fades out over its life.
        EXPECT_NEAR(d.instanceVectors->front().second[i].w, 1 - p.age / p.lifetime, 1e-5);
    }

    // A camera that does not see the layer does not turn them.
    cam->cullingMask = ~(1u << 3);
    // Submitting appends to the queue, so it is emptied first. The item is still submitted with
    // its layer masked out, but the quad's x axis falls back to world x.
    queue.Clear();
    MeshRenderer::SubmitScene(queue);
    EXPECT_NEAR((*queue.items().front().instances)[0].At(0, 0), 0.25f, 1e-5);

    // The system still holds its particles; the inactive object alone keeps them from being drawn.
    ps->gameObject()->SetActive(false);
    queue.Clear();
    MeshRenderer::SubmitScene(queue);
    EXPECT_EQ(queue.size(), 0u);
}

TEST_F(Particles, TrailParticlesStretchBackAlongTheirMotion) {
    ParticleSystem* ps = System();
    ps->material = Textured("t");
    ps->spreadAngle = 0;
    ps->startSpeed = 4;
    ps->startSize = 0.1f;
    ps->trailLength = 0.1f;
    ps->Play();
    Run(*ps, 0.5f);
    RenderQueue queue;
    MeshRenderer::SubmitScene(queue);
    ASSERT_EQ(queue.size(), 1u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Matrix4x4& m = (*queue.items().front().instances)[i];
        const auto& p = ps->particles()[i];
        // A streak covers the last 0.1 s of motion, or the particle's whole life if that is
        // shorter. At age 0.05 it is 4 * 0.05 = 0.2, so the quad is 0.3 long with its centre 0.1
        // behind the particle; from age 0.1 on it is 0.4, giving 0.5 and 0.2.
        const float streak = 4 * std::min(0.1f, p.age);
        EXPECT_NEAR(m.At(1, 1), 0.1f + streak, 1e-4);  // along y, the motion
        EXPECT_NEAR(m.At(1, 3), p.position.y - streak / 2, 1e-4);
        // The stretch leaves the width at the start size. Its axis may point either way, so the
        // sign is ignored.
        EXPECT_NEAR(std::fabs(m.At(0, 0)), 0.1f, 1e-5);
    }
}

TEST_F(Particles, ACopyKeepsItsSettingsAndMovesOnItsOwn) {
    ParticleSystem* ps = System();
    ps->emissionTimes = {0.25f};
    ps->startSize = 3;
    ps->Play();
    Run(*ps, 0.5f);
    GameObject* copy = GameObject::Instantiate(ps->gameObject());
    auto* c = copy->GetComponent<ParticleSystem>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->emissionTimes, ps->emissionTimes);
    EXPECT_EQ(c->startSize, 3);
    // Live particles are copied along with the settings, yet into separate storage: clearing the
    // copy leaves the original's particles alone.
    EXPECT_EQ(c->ParticleCount(), ps->ParticleCount());
    c->Clear();
    EXPECT_GT(ps->ParticleCount(), 0);
    Object::Destroy(copy);
    Scene::RunDestroys();
    // SimulateActive steps the systems in a shared list, so a destroyed one left in it would be
    // touched here. The original must still advance, past the 0.5 s it had reached.
    ParticleSystem::SimulateActive(0.1f);  // the destroyed copy has left the list
    EXPECT_GT(ps->time(), 0.5f);
}

TEST_F(Particles, ATrailKeepsRecentPositionsAndClears) {
    GameObject* go = GameObject::Create("trail");
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->time = 0.25f;
    trail->material = Textured("t");
    // After the fourth call the recorded points are 0.3, 0.2, 0.1 and 0 s old, and only the first
    // is past the limit of 0.25.
    for (int i = 0; i < 4; ++i) {
        go->transform()->set_position({static_cast<float>(i), 0, 0});
        trail->Record(0.1f);
    }
    EXPECT_EQ(trail->positionCount(), 3);  // the first aged out
    go->transform()->set_position({3.01f, 0, 0});
    trail->Record(0);
    EXPECT_EQ(trail->positionCount(), 3);  // too close to the last to count
    RenderQueue queue;
    MeshRenderer::SubmitScene(queue);
    ASSERT_EQ(queue.size(), 1u);
    // Each of the 3 positions gives two vertices, and each of the 2 stretches between them two
    // triangles, hence 6 vertices and 12 indices.
    EXPECT_EQ(queue.items().front().mesh->vertexCount(), 6);
    EXPECT_EQ(queue.items().front().mesh->GetTriangles().size(), 12u);
    EXPECT_EQ(queue.items().front().name, "trail");
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
    queue.Clear();
    MeshRenderer::SubmitScene(queue);
    EXPECT_EQ(queue.size(), 0u);
}

}  // namespace
