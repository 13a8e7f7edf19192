// The lightmaps of placed template objects: each object that wakes appends
// its own lightmaps to the scene's list and points its renderers past the
// ones already there; the bake step gathers what the renderers use.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "apps/wbundle/BundleMaker.h"
#include "core/helpers/PrefabLightmapData.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/ByteIO.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Lightmaps.h"
#include "engine/render/Renderers.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::GameObject;
using engine::LightmapSettings;
using engine::MeshRenderer;
using engine::Vector4;
using wc::PrefabLightmapData;

class PrefabLightmapTest : public testing::Test {
protected:
    // The lightmap list is static and outlives a test, so it is emptied here; entries left over
    // would shift the indices the next test expects.
    void TearDown() override {
        LightmapSettings::lightmaps.clear();
        engine::Scene::DestroyAll();
        engine::Scene::RunDestroys();
    }
    // Tests compare textures by pointer, so each call must make a new one; the size does not
    // matter.
    static std::shared_ptr<engine::Texture2D> Texture() { return std::make_shared<engine::Texture2D>(4, 4); }
    // An inactive object with two renderers, baked into two lightmaps;
    // activate it to wake it.
    struct Placed {
        GameObject* root;
        MeshRenderer* a;
        MeshRenderer* b;
    };
    // The root is switched off before the component is added, so that waking, which reads both
    // lists, waits for the caller's SetActive(true). The local indices are crossed, 1 for a and 0
    // for b, so a mix-up of renderer order and lightmap index shows.
    Placed MakePlaced(const std::vector<std::shared_ptr<engine::Texture2D>>& lightmaps) {
        GameObject* root = GameObject::Create("placed");
        root->SetActive(false);
        auto renderer = [&](const char* name) {
            GameObject* go = GameObject::Create(name);
            go->transform()->SetParent(root->transform(), false);
            return go->AddComponent<MeshRenderer>();
        };
        Placed p{root, renderer("a"), renderer("b")};
        auto* data = root->AddComponent<PrefabLightmapData>();
        data->m_Lightmaps = lightmaps;
        data->m_RendererInfo = {{engine::Ref<MeshRenderer>(p.a), 1, {0.5f, 0.5f, 0, 0}},
                                {engine::Ref<MeshRenderer>(p.b), 0, {0.25f, 0.25f, 0.5f, 0.5f}}};
        return p;
    }
};

// The shift is the length of the scene list at the moment of waking. One entry is there when the
// first object wakes, so its local indices 1 and 0 become 2 and 1. That leaves three entries, so
// the second object's become 4 and 3. The cases write this as base plus local index.
TEST_F(PrefabLightmapTest, EachWakingAppendsItsLightmapsAndShiftsItsRenderers) {
    auto existing = Texture();
    LightmapSettings::lightmaps = {{existing}};
    auto first0 = Texture(), first1 = Texture(), second0 = Texture(), second1 = Texture();
    Placed one = MakePlaced({first0, first1});
    Placed two = MakePlaced({second0, second1});

    wctest::LogCapture log;
    one.root->SetActive(true);
    two.root->SetActive(true);

    std::vector<std::shared_ptr<engine::Texture2D>> list;
    for (const auto& l : LightmapSettings::lightmaps) list.push_back(l.lightmapColor);
    EXPECT_EQ(list, (std::vector<std::shared_ptr<engine::Texture2D>>{existing, first0, first1, second0, second1}));
    struct Case {
        MeshRenderer* renderer;
        int index;
        Vector4 scaleOffset;
    } cases[] = {
        {one.a, 1 + 1, {0.5f, 0.5f, 0, 0}},
        {one.b, 1 + 0, {0.25f, 0.25f, 0.5f, 0.5f}},
        {two.a, 3 + 1, {0.5f, 0.5f, 0, 0}},
        {two.b, 3 + 0, {0.25f, 0.25f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.renderer->lightmapIndex, c.index);
        EXPECT_EQ(c.renderer->lightmapScaleOffset, c.scaleOffset);
    }
    // One matching line per waking; the trailing space keeps 2 from matching a longer number such
    // as 20.
    EXPECT_EQ(log.Count("PrefabLightmapData ApplyRendererInfo 2 "), 2u);
}

// The object does carry a lightmap, but without a row in m_RendererInfo no renderer would use it,
// so waking adds nothing and the size stays 1.
TEST_F(PrefabLightmapTest, AnObjectWithoutRendererInfoLeavesTheSceneListAlone) {
    LightmapSettings::lightmaps = {{Texture()}};
    GameObject* root = GameObject::Create("bare");
    root->SetActive(false);
    root->AddComponent<PrefabLightmapData>()->m_Lightmaps = {Texture()};
    root->SetActive(true);
    EXPECT_EQ(LightmapSettings::lightmaps.size(), 1u);
}

// GenerateLightmapInfo numbers a lightmap when it first meets a renderer that uses it. a uses
// scene index 2, so l2 becomes 0; c uses 0, so l0 becomes 1; d uses 2 again and gets 0 back. No
// renderer uses l1, so it is left out, and the renderer with index -1 gets no row.
TEST_F(PrefabLightmapTest, TheBakeStepGathersEachLightmapOnceAndSkipsUnlitRenderers) {
    auto l0 = Texture(), l1 = Texture(), l2 = Texture();
    LightmapSettings::lightmaps = {{l0}, {l1}, {l2}};
    GameObject* root = GameObject::Create("baked");
    auto* data = root->AddComponent<PrefabLightmapData>();
    // Children are attached in call order, and the expected rows a, c, d follow that order.
    auto renderer = [&](const char* name, int index, Vector4 so) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(root->transform(), false);
        auto* r = go->AddComponent<MeshRenderer>();
        r->lightmapIndex = index;
        r->lightmapScaleOffset = so;
        return r;
    };
    MeshRenderer* a = renderer("a", 2, {1, 1, 0, 0});
    renderer("unlit", -1, {1, 1, 0, 0});
    MeshRenderer* c = renderer("c", 0, {0.5f, 0.5f, 0.5f, 0});
    MeshRenderer* d = renderer("d", 2, {0.5f, 0.5f, 0, 0.5f});

    PrefabLightmapData::GenerateLightmapInfo();
    EXPECT_EQ(data->m_Lightmaps, (std::vector<std::shared_ptr<engine::Texture2D>>{l2, l0}));
    ASSERT_EQ(data->m_RendererInfo.size(), 3u);
    const MeshRenderer* renderers[] = {a, c, d};
    const int indices[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data->m_RendererInfo[static_cast<std::size_t>(i)].renderer.get(), renderers[i]);
        EXPECT_EQ(data->m_RendererInfo[static_cast<std::size_t>(i)].lightmapIndex, indices[i]);
        EXPECT_EQ(data->m_RendererInfo[static_cast<std::size_t>(i)].lightmapOffsetScale, renderers[i]->lightmapScaleOffset);
    }
}

// A lightmapped template made by the bundle tool: the copy placed in the
// scene points its own renderers (not the template's) at the bundle's
// lightmaps, appended after the scene's.
TEST_F(PrefabLightmapTest, ATemplateFromTheBundleToolCarriesItsLightmapsIntoTheScene) {
    // Component types appear in the description by name, so they are registered before the tool
    // and the loader need them.
    engine::RegisterEngineComponents();
    PrefabLightmapData::Register();
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("lightmap_" + std::to_string(getpid()));
    // A failed ASSERT returns before the removal at the end of the test, so a folder left under
    // the same name is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* name : {"lm0.png", "lm1.png"}) {
        const auto png = engine::Texture2D(2, 2).EncodeToPNG();
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before MakeBundles reads it.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    using nlohmann::json;
    // Objects are named by their path below the root, hence B/C for the grandchild. Row A leaves
    // out the offsets, which the test later expects to be 0.
    json rows = json::array({{{"object", "A"}, {"lightmapIndex", 1}, {"scaleX", 0.5}, {"scaleY", 0.5}},
                             {{"object", "B/C"}, {"lightmapIndex", 0}, {"scaleX", 0.25}, {"scaleY", 0.25},
                              {"offsetX", 0.5}, {"offsetY", 0.75}}});
    // nlohmann turns a brace list into an object when every element is a pair that starts with a
    // string, and into an array otherwise. The depth of the braces therefore decides the shape,
    // and one level more or less changes it.
    json lit = {{"name", "Lit"},
                {"components", {{{"type", "PrefabLightmapData"},
                                 {"fields", {{"m_Lightmaps", {"lm0", "lm1"}}, {"m_RendererInfo", rows}}}}}},
                {"children", {{{"name", "A"}, {"components", {{{"type", "MeshRenderer"}}}}},
                              {{"name", "B"}, {"children", {{{"name", "C"}, {"components", {{{"type", "MeshRenderer"}}}}}}}}}}};
    json manifest = {{"bundles", {{{"name", "lit.mirel3d"}, {"main", "Lit"},
                                   {"assets", {{{"name", "lm0"}, {"type", "texture"}, {"file", "lm0.png"}},
                                               {{"name", "lm1"}, {"type", "texture"}, {"file", "lm1.png"}},
                                               {{"name", "Lit"}, {"type", "template"}, {"root", lit}}}}}}}};
    std::ofstream(dir / "m.json") << manifest.dump();
    wc::MakeReport report;
    std::string error;
    ASSERT_TRUE(wc::MakeBundles((dir / "m.json").string(), (dir / "out").string(), report, error)) << error;
    auto bundle = engine::AssetBundle::LoadFromFile((dir / "out" / "lit.mirel3d").string());
    ASSERT_TRUE(bundle);
    auto tpl = bundle->LoadAsset<GameObject>("Lit");
    ASSERT_TRUE(tpl);
    // The copy is expected to append these very textures, so they are fetched from the same bundle
    // and compared by pointer.
    auto lm0 = bundle->LoadAsset<engine::Texture2D>("lm0"), lm1 = bundle->LoadAsset<engine::Texture2D>("lm1");
    ASSERT_TRUE(lm0 && lm1);

    auto existing = Texture();
    LightmapSettings::lightmaps = {{existing}};
    // Instantiate wakes the copy, so the scene's own entry has to be in the list before this call.
    // With one entry there, local index 1 becomes 2 and local index 0 becomes 1.
    GameObject* copy = GameObject::Instantiate(tpl.get());
    ASSERT_TRUE(copy);
    std::vector<std::shared_ptr<engine::Texture2D>> list;
    for (const auto& l : LightmapSettings::lightmaps) list.push_back(l.lightmapColor);
    EXPECT_EQ(list, (std::vector<std::shared_ptr<engine::Texture2D>>{existing, lm0, lm1}));
    auto* a = copy->transform()->Find("A")->gameObject()->GetComponent<MeshRenderer>();
    auto* c = copy->transform()->Find("B/C")->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a->lightmapIndex, 1 + 1);
    EXPECT_EQ(a->lightmapScaleOffset, (Vector4{0.5f, 0.5f, 0, 0}));
    EXPECT_EQ(c->lightmapIndex, 1 + 0);
    EXPECT_EQ(c->lightmapScaleOffset, (Vector4{0.25f, 0.25f, 0.5f, 0.75f}));
    // -1 marks a renderer without a lightmap. The template must still have it, which shows that
    // the copy's rows refer to the copy's renderers; rows still tied to the template would have
    // put a scene index here.
    EXPECT_EQ(tpl->transform()->Find("A")->gameObject()->GetComponent<MeshRenderer>()->lightmapIndex, -1);

    bundle.reset();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    fs::remove_all(dir);
}

// Damaged or forged lists are refused whole, with the fault named.
TEST(PrefabLightmapTemplate, DamagedListsAreRefused) {
    engine::RegisterEngineComponents();
    PrefabLightmapData::Register();
    using engine::ByteWriter;
    // Root "Lit" holding PrefabLightmapData with the field `field` writes,
    // child "A" with a mesh renderer, child "Bare" without.
    auto payload = [](const std::function<void(ByteWriter&)>& field) {
        ByteWriter w;
        // The object count; it has to match the three object calls below.
        w.U32(3);
        // Writes the head of one object. parent is the position of the parent in the payload, -1
        // for the root, and components promises how many component blocks the caller writes next.
        auto object = [&](const char* name, std::int32_t parent, std::uint16_t components) {
            w.Str16(name);
            w.Str16("Untagged");
            w.I32(0);
            w.U8(1);
            w.I32(parent);
            for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f}) w.F32(f);
            w.U16(components);
        };
        object("Lit", -1, 1);
        w.Str16("PrefabLightmapData");
        w.U16(1);
        field(w);
        object("A", 0, 1);
        w.Str16("MeshRenderer");
        w.U16(0);
        object("Bare", 0, 0);
        return w.bytes();
    };
    auto rows = [](std::uint32_t count, const char* kind, const std::vector<std::string>& columns,
                   const std::function<void(ByteWriter&)>& body) {
        // The returned writer runs after rows has ended, so it captures by copy. count is written
        // as given and not taken from body, which lets a case promise more rows than it holds.
        return [=](ByteWriter& w) {
            w.Str16("m_RendererInfo");
            w.U8(15);
            w.Str16(kind);
            w.U32(count);
            w.U16(static_cast<std::uint16_t>(columns.size()));
            for (const auto& c : columns) w.Str16(c);
            body(w);
        };
    };
    auto row = [](const char* path, std::vector<float> values) {
        // The values follow the path without names, one per column in the order of the column
        // list.
        return [=](ByteWriter& w) {
            w.Str16(path);
            for (float v : values) w.F32(v);
        };
    };
    auto lightmaps = [](std::uint16_t type, std::uint32_t count, std::vector<std::string> names) {
        // Asset type and count are given apart from the names, so a case can make them disagree.
        return [=](ByteWriter& w) {
            w.Str16("m_Lightmaps");
            w.U8(14);
            w.U16(type);
            w.U32(count);
            for (const auto& n : names) w.Str16(n);
        };
    };
    const auto texture = static_cast<std::uint16_t>(engine::AssetType::Texture2D);
    // The two count faults of each list meet different checks. 60000 is accepted as a count but
    // the bytes run out, while 1 << 30, or 1073741824, is refused as too many. why is a part of
    // the expected message, so a case refused for some other reason fails.
    struct Case {
        const char* label;
        std::vector<std::uint8_t> payload;
        const char* why;
    } cases[] = {
        {"row count past the end", payload(rows(60000, "MeshRenderer", {"lightmapIndex"}, [](ByteWriter&) {})),
         "past the end"},
        {"row count forged", payload(rows(1u << 30, "MeshRenderer", {}, [](ByteWriter&) {})), "too many rows"},
        {"row naming no object", payload(rows(1, "MeshRenderer", {}, row("Ghost", {}))), "names no object"},
        {"row without an object", payload(rows(1, "MeshRenderer", {}, row("", {}))), "names no object"},
        {"row naming an object of another kind", payload(rows(1, "MeshRenderer", {}, row("Bare", {}))),
         "without a MeshRenderer"},
        {"rows of another declared kind", payload(rows(1, "Transform", {}, row("A", {}))),
         "refers to a Transform where a MeshRenderer is declared"},
        {"unknown column", payload(rows(1, "MeshRenderer", {"tint"}, row("A", {1}))), "unknown row column 'tint'"},
        {"column twice", payload(rows(1, "MeshRenderer", {"scaleX", "scaleX"}, row("A", {1, 1}))),
         "row column 'scaleX' twice"},
        {"value not finite", payload(rows(1, "MeshRenderer", {"scaleX"}, row("A", {NAN}))), "not a finite number"},
        {"lightmap index not whole", payload(rows(1, "MeshRenderer", {"lightmapIndex"}, row("A", {1.5f}))),
         "must be a whole number"},
        {"lightmap count past the end", payload(lightmaps(texture, 60000, {})), "past the end"},
        {"lightmap count forged", payload(lightmaps(texture, 1u << 30, {})), "too many assets"},
        {"lightmap of another kind", payload(lightmaps(static_cast<std::uint16_t>(engine::AssetType::Mesh), 1, {"lm0"})),
         "wrong kind of asset"},
        {"lightmap naming nothing", payload(lightmaps(texture, 2, {"lm0", "ghost"})), "names unknown texture 'ghost'"},
    };
    engine::DecodeContext context;
    // Only lm0 is known, so the list with lm0 and ghost fails at its second name.
    context.byName[{engine::AssetType::Texture2D, "lm0"}] = std::make_shared<engine::Texture2D>(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        EXPECT_FALSE(engine::DecodeTemplate({"Lit", engine::AssetType::GameObject, c.payload}, context, error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // The bundle tool refuses the same faults in a description.
    using nlohmann::json;
    // Each entry supplies the fields of the component in an otherwise valid description. The third
    // has no object key at all, and the fourth shows that a negative lightmap index is refused
    // with the same words as a fraction.
    const struct {
        json fields;
        const char* why;
    } described[] = {
        {{{"m_RendererInfo", {{{"object", "Ghost"}}}}}, "names no object"},
        {{{"m_RendererInfo", {{{"object", "Bare"}}}}}, "without a MeshRenderer"},
        {{{"m_RendererInfo", {{{"lightmapIndex", 1}}}}}, "missing"},
        {{{"m_RendererInfo", {{{"object", "A"}, {"lightmapIndex", -1}}}}}, "must be a whole number"},
        {{{"m_Lightmaps", {"ghost"}}}, "names no texture 'ghost'"},
    };
    for (const auto& c : described) {
        SCOPED_TRACE(c.fields.dump());
        // The same tree as in payload: Lit with a child A that has a renderer and a child Bare
        // that has none.
        json root = {{"name", "Lit"},
                     {"components", {{{"type", "PrefabLightmapData"}, {"fields", c.fields}}}},
                     {"children", {{{"name", "A"}, {"components", {{{"type", "MeshRenderer"}}}}}, {{"name", "Bare"}}}}};
        std::vector<std::uint8_t> out;
        std::string field, error;
        EXPECT_FALSE(engine::EncodeTemplateJson({{"root", root}}, {}, out, field, error));
        EXPECT_NE(error.find(c.why), std::string::npos) << field << ": " << error;
    }
    // The same writer with sound lists is read, so each refusal is its fault's.
    std::string error;
    // Only two columns are given, so the rest keep their defaults: scaleY 1 and both offsets 0,
    // which makes {0.5, 1, 0, 0}. Index 2 is read although this payload has no lightmap list, so
    // decoding does not hold the two against each other.
    auto sound = payload(rows(1, "MeshRenderer", {"lightmapIndex", "scaleX"}, row("A", {2, 0.5f})));
    auto made = engine::DecodeTemplate({"Lit", engine::AssetType::GameObject, sound}, context, error);
    ASSERT_TRUE(made) << error;
    const auto* data = std::dynamic_pointer_cast<GameObject>(made)->GetComponent<PrefabLightmapData>();
    ASSERT_EQ(data->m_RendererInfo.size(), 1u);
    EXPECT_EQ(data->m_RendererInfo[0].lightmapIndex, 2);
    EXPECT_EQ(data->m_RendererInfo[0].lightmapOffsetScale, (Vector4{0.5f, 1, 0, 0}));
    EXPECT_EQ(data->m_RendererInfo[0].renderer.get(),
              std::dynamic_pointer_cast<GameObject>(made)->transform()->Find("A")->gameObject()->GetComponent<MeshRenderer>());
}

}  // namespace
