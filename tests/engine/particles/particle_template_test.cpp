// Particle systems and trails in templates: the bundle tool stores their
// fields and the reader applies them; negative times and rates, and values
// that are not numbers, are refused by the tool and by the reader, naming
// the field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "apps/wbundle/BundleMaker.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/EngineComponents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using wctest::TempDir;
using wctest::WriteText;

// Runs templates through the whole path: Make writes a manifest and calls the bundle tool, and the
// tests load the result through AssetBundle. The component types are registered first, since
// templates refer to them by name.
class ParticleTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::DestroyAll();
        RegisterEngineComponents();
    }
    void TearDown() override {
        AssetBundle::UnloadAllAssetBundles(true);
        Scene::DestroyAll();
        Scene::RunDestroys();
    }
    // A bundle "fx.b" of a spark texture, its additive material and the
    // template "T" whose root holds `components` (JSON); false with the
    // tool's error when it refuses.
    bool Make(const std::string& components, std::string& error) {
        // The picture file has to exist before the tool runs, as the manifest names it.
        // `components` is pasted into the JSON unchecked, so it must be a complete array; that is
        // also how a test gets bad fields in front of the tool. The child "tail" with its trail is
        // added to every template.
        Texture2D t(2, 2);
        wctest::WriteFile(dir.path() / "spark.png", t.EncodeToPNG());
        WriteText(dir.path() / "m.json", R"({"bundles": [{"name": "fx.b", "main": "T", "assets": [
            {"name": "spark", "type": "texture", "file": "spark.png"},
            {"name": "sparkMat", "type": "material", "shader": "Z/Particles/Additive",
             "properties": {"_MainTex": "spark"}},
            {"name": "T", "type": "template", "root": {"name": "fire", "components": )" +
                                                 components + R"(, "children": [{"name": "tail", "components": [
              {"type": "TrailRenderer", "fields": {"time": 0.75, "startWidth": 0.5, "material": "sparkMat"}}]}]}}]}]})");
        wc::MakeReport report;
        return wc::MakeBundles((dir.path() / "m.json").string(), (dir.path() / "out").string(), report, error);
    }
    // All calls of Make within one test share this directory, so a bundle written by an earlier
    // call would still be there for a later one.
    TempDir dir;
};

TEST_F(ParticleTemplates, FieldsRoundTripAndUnlistedOnesTakeTheDefaults) {
    std::string error;
    ASSERT_TRUE(Make(R"([{"type": "ParticleSystem", "fields": {"startDelay": 0.5, "startLifetime": 1,
        "duration": 2, "loop": false, "emissionRate": 0, "emissionTimes": [0.2, 0.4], "hierarchyScaling": false,
        "playbackSpeed": 2, "trailRatio": 0.25, "startColor": [1, 0.5, 0, 1], "material": "sparkMat"}},
        {"type": "ParticleSystem"}])",
                     error))
        << error;
    auto bundle = AssetBundle::LoadFromFile((dir.path() / "out" / "fx.b").string());
    ASSERT_TRUE(bundle);
    auto root = bundle->LoadAsset<GameObject>("T");
    ASSERT_TRUE(root);
    // The root carries two systems in manifest order: the first with fields set, the second with
    // none, which shows the defaults.
    auto systems = root->GetComponents<ParticleSystem>();
    ASSERT_EQ(systems.size(), 2u);
    const ParticleSystem& a = *systems[0];
    EXPECT_EQ(a.startDelay, 0.5f);
    EXPECT_EQ(a.startLifetime, 1);
    EXPECT_EQ(a.duration, 2);
    EXPECT_FALSE(a.loop);
    EXPECT_EQ(a.emissionRate, 0);
    EXPECT_EQ(a.emissionTimes, (std::vector<float>{0.2f, 0.4f}));
    EXPECT_FALSE(a.hierarchyScaling);
    EXPECT_EQ(a.playbackSpeed, 2);
    EXPECT_EQ(a.trailRatio, 0.25f);
    EXPECT_EQ(a.startColor, (Color{1, 0.5f, 0, 1}));
    ASSERT_TRUE(a.material);
    // Compares pointers: the material must refer to the very texture the bundle hands out, not to
    // a second copy of it.
    EXPECT_EQ(a.material->mainTexture(), bundle->LoadAsset<Texture2D>("spark"));
    const ParticleSystem& b = *systems[1];
    EXPECT_EQ(b.startDelay, 0);
    EXPECT_EQ(b.startLifetime, 5);
    EXPECT_EQ(b.startSize, 1);
    EXPECT_EQ(b.duration, 5);
    EXPECT_TRUE(b.loop);
    // The particle system tests count on this default when they expect 10 particles per second
    // without setting a rate.
    EXPECT_EQ(b.emissionRate, 10);
    EXPECT_TRUE(b.emissionTimes.empty());
    EXPECT_TRUE(b.hierarchyScaling);
    EXPECT_EQ(b.playbackSpeed, 1);
    EXPECT_EQ(b.trailRatio, 1);
    EXPECT_FALSE(b.material);
    // The trail sits on the child "tail", so it has to be searched for below the root.
    auto* trail = root->GetComponentInChildren<TrailRenderer>(true);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->time, 0.75f);
    EXPECT_EQ(trail->startWidth, 0.5f);
    EXPECT_TRUE(trail->material);

    // A copy in the scene plays its set emissions.
    GameObject* copy = GameObject::Instantiate(root.get());
    auto* played = copy->GetComponent<ParticleSystem>();
    played->Play();
    // Half a second at speed 2: past the delay and both set times.
    for (int i = 0; i < 4; ++i) played->Simulate(0.125f);
    // Four steps of 0.125 s at speed 2 make 1 s. Less the delay of 0.5 s, the cycle stands at 0.5
    // s, past 0.2 and 0.4. The rate is 0, so just those two particles exist, and with a lifetime
    // of 1 s both are still alive.
    EXPECT_EQ(played->ParticleCount(), 2);
}

TEST_F(ParticleTemplates, TheToolRefusesNegativeTimesAndRatesNamingTheField) {
    // `field` is the end of the path the error must name, and `why` is a piece of the reason after
    // it.
    struct Case {
        const char* fields;
        const char* field;
        const char* why;
    };
    // A list element out of range is reported under the list's name with its index in the reason,
    // while an element of the wrong type has the index in the path. 1e300 is a valid JSON number
    // but too large for a float, so it becomes infinity and fails the range check.
    const Case cases[] = {
        {R"({"startLifetime": -1})", "startLifetime", "-1 is outside 0.."},
        {R"({"emissionRate": -0.5})", "emissionRate", "-0.5 is outside 0.."},
        {R"({"startDelay": -2})", "startDelay", "outside"},
        {R"({"duration": -1})", "duration", "outside"},
        {R"({"emissionTimes": [0.2, -1]})", "emissionTimes", "[1] -1 is outside"},
        {R"({"emissionTimes": [0.2, "soon"]})", "emissionTimes[1]", "must be a number"},
        {R"({"emissionTimes": 0.2})", "emissionTimes", "float list"},
        {R"({"startLifetime": 1e300})", "startLifetime", "inf is outside"},
        {R"({"trailRatio": 1.5})", "trailRatio", "outside 0..1"},
        {R"({"sparks": 1})", "sparks", "unknown field 'sparks' of component 'ParticleSystem'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        std::string error;
        EXPECT_FALSE(Make(std::string(R"([{"type": "ParticleSystem", "fields": )") + c.fields + "}]", error));
        EXPECT_NE(error.find(std::string("root.components[0].fields.") + c.field + ": "), std::string::npos)
            << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        // A refused manifest must leave no output directory. As the cases share one directory, a
        // single run that wrote something would make the later cases fail here too.
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
    }
}

// Payloads the tool would not write: what a forged bundle could say.
TEST_F(ParticleTemplates, TheReaderRefusesForgedFieldsNamingTheField) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // `field` writes one raw field: its name, a type byte and the value, where a list puts a count
    // before its floats.
    struct Case {
        const char* label;
        std::function<void(ByteWriter&)> field;
        const char* why;
    };
    // The two count cases differ in where they stop: 1 << 30 is refused for its size alone,
    // whereas 4 is an acceptable count with only one float written behind it.
    const Case cases[] = {
        {"lifetime not a number", [nan](ByteWriter& w) { w.Str16("startLifetime"); w.U8(2); w.F32(nan); },
         "field 'startLifetime' of component 'ParticleSystem': nan is outside"},
        {"negative rate", [](ByteWriter& w) { w.Str16("emissionRate"); w.U8(2); w.F32(-3); },
         "field 'emissionRate' of component 'ParticleSystem': -3 is outside"},
        {"emission time not a number",
         [nan](ByteWriter& w) { w.Str16("emissionTimes"); w.U8(16); w.U32(2); w.F32(0.5f); w.F32(nan); },
         "field 'emissionTimes' of component 'ParticleSystem': [1] nan is outside"},
        {"emission count forged", [](ByteWriter& w) { w.Str16("emissionTimes"); w.U8(16); w.U32(1u << 30); },
         "too many values"},
        {"emission times past the end", [](ByteWriter& w) { w.Str16("emissionTimes"); w.U8(16); w.U32(4); w.F32(1); },
         "past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BundleContents contents;
        contents.entries.push_back({"Bad", AssetType::GameObject, wctest::OneObjectTemplate([&](ByteWriter& w) {
                                        w.Str16("ParticleSystem");
                                        w.U16(1);
                                        c.field(w);
                                    }, 1)});
        std::vector<std::uint8_t> bytes;
        std::string error;
        // Writing has to succeed although the payload is bad; the refusal under test belongs to
        // the reader.
        ASSERT_TRUE(WriteBundle(contents, bytes, error)) << error;
        // The capture begins after the bundle is written and lasts for one case, so the single
        // error counted below comes from this load.
        wctest::LogCapture log;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, "forged"));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(c.why), std::string::npos) << log.errors[0];
    }
}

}  // namespace
