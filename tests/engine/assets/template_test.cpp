// Scene-object templates: made by the tool, read with their hierarchy and
// component fields, instantiated into the scene; unknown components and
// fields are refused when made and when read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/ByteIO.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderers.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

using namespace engine;
using Bytes = std::vector<std::uint8_t>;

// A component with one field of every kind; counts its live instances so a
// test can see that a refused bundle leaves none behind.
class Gadget : public Cloneable<Gadget, Behaviour> {
public:
    // The values have gaps, so a stored number cannot be mistaken for a position in the list: 3 is
    // Slow, while 4 lies between Slow and Fast and is not declared.
    enum class Mode { Off = 0, Slow = 3, Fast = 7 };
    Gadget() { ++live; }
    // Written out because a copy has to raise `live` as well; the generated one would not, and the
    // destructor would then bring the count too low. Every field must be listed here: one that is
    // added to the class but forgotten in this list would start from its initial value in every
    // instantiated copy.
    Gadget(const Gadget& o) : Cloneable(o), flag(o.flag), count(o.count), speed(o.speed), label(o.label), offset(o.offset),
        size(o.size), rect(o.rect), tint(o.tint), mode(o.mode), frames(o.frames), icon(o.icon), cells(o.cells) { ++live; }
    ~Gadget() override { --live; }
    // Several of these initial values differ from the defaults given in RegisterGadget, such as
    // false against true here and 0 against 5 for `count`. That lets a test tell whether the
    // described default was applied.
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Vector2 offset;
    Vector3 size;
    Vector4 rect;
    Color tint;
    Mode mode = Mode::Off;
    std::vector<std::string> frames;
    // Copies share the texture, since only the pointer is copied.
    std::shared_ptr<Texture2D> icon;
    RecordList cells;
    // Counts all Gadgets in the process, those inside templates as well as those in the scene, so
    // tests compare it with an earlier reading and not with zero.
    static inline int live = 0;
};

void RegisterGadget() {
    // The last argument of Field is the value used when a template does not list that field. The
    // two functions given to Records return their input unchanged, so `cells` holds the records as
    // they are. The column list {"w", "h"} fixes the position of each number in a record.
    ComponentRegistry::Register(Describe<Gadget>("Gadget")
                                    .Field("flag", &Gadget::flag, true)
                                    .Field("count", &Gadget::count, 5)
                                    .Field("speed", &Gadget::speed, 1.5f)
                                    .Field("label", &Gadget::label, std::string("none"))
                                    .Field("offset", &Gadget::offset, Vector2{1, 2})
                                    .Field("size", &Gadget::size, Vector3{1, 1, 1})
                                    .Field("rect", &Gadget::rect, Vector4{0, 0, 1, 1})
                                    .Field("tint", &Gadget::tint, Color::white())
                                    .Enum("mode", &Gadget::mode, Gadget::Mode::Slow,
                                          {{"Off", Gadget::Mode::Off}, {"Slow", Gadget::Mode::Slow}, {"Fast", Gadget::Mode::Fast}})
                                    .Field("frames", &Gadget::frames, std::vector<std::string>{})
                                    .AssetField("icon", &Gadget::icon)
                                    .Records("cells", &Gadget::cells, {"w", "h"},
                                             std::function<RecordList(const RecordList&)>([](const RecordList& r) { return r; }),
                                             std::function<RecordList(const RecordList&)>([](const RecordList& r) { return r; })));
}

class Templates : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::DestroyAll();
        // The demo bundle's templates use MeshFilter and MeshRenderer, so the engine's own
        // components must be known before it is loaded.
        RegisterEngineComponents();
        RegisterGadget();
    }
    void TearDown() override {
        // Unloading and clearing the scene come first; RunDestroys then finishes off what they
        // destroyed, so that no object lasts into the next test.
        AssetBundle::UnloadAllAssetBundles(true);
        Scene::DestroyAll();
        Scene::RunDestroys();
    }

    // A bundle with a 1x1 texture "icon" and a template from JSON.
    static Bytes BundleWithTemplate(const nlohmann::json& description) {
        BundleContents c;
        c.name = "templates";
        auto tex = std::make_shared<Texture2D>(1, 1);
        tex->set_name("icon");
        // The PNG is produced on the spot, so the test needs no image file.
        Bytes png = tex->EncodeToPNG();
        Bytes payload;
        std::string error, field;
        EXPECT_TRUE(EncodeTexturePng(png, {}, payload, error)) << error;
        c.entries.push_back({"icon", AssetType::Texture2D, payload});
        // Accepts exactly the texture added above. A description that refers to any other asset
        // makes the encoding below fail.
        AssetLookup lookup = [](AssetType t, const std::string& n) { return t == AssetType::Texture2D && n == "icon"; };
        Bytes tpl;
        EXPECT_TRUE(EncodeTemplateJson(description, lookup, tpl, field, error)) << field << ": " << error;
        // The template is stored as "T" whatever its root object is called, so tests load it by
        // that name.
        c.entries.push_back({"T", AssetType::GameObject, tpl});
        Bytes out;
        EXPECT_TRUE(WriteBundle(c, out, error)) << error;
        return out;
    }
};

// The expected numbers are those of "Panel" in the demo bundle. Changing that template means
// changing this test and the two after it, which rely on its tree and values too.
TEST_F(Templates, ToolMadeTemplateKeepsHierarchyPlacementAndFields) {
    auto bundle = AssetBundle::LoadFromFile(wctest::FixtureBundle("ui/demo.mirel3d").string());
    ASSERT_TRUE(bundle);
    auto root = bundle->LoadAsset<GameObject>("Panel");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isTemplate());
    EXPECT_EQ(root->name(), "Panel");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_TRUE(Vector3::Approximately(root->transform()->localPosition(), {1, 2, 3}));
    EXPECT_TRUE(Vector3::Approximately(root->transform()->localScale(), {2, 2, 2}));
    EXPECT_NEAR(root->transform()->localEulerAngles().z, 90.0f, 1e-3f);
    ASSERT_EQ(root->transform()->childCount(), 2);
    // GetChild goes by position, so this also pins the order of children: Icon comes before Label.
    Transform* icon = root->transform()->GetChild(0);
    EXPECT_EQ(icon->gameObject()->name(), "Icon");
    EXPECT_EQ(icon->gameObject()->tag(), "Finish");
    ASSERT_EQ(icon->childCount(), 1);
    EXPECT_FALSE(icon->GetChild(0)->gameObject()->activeSelf());
    EXPECT_EQ(root->transform()->Find("Label")->localPosition(), (Vector3{0, -1, 0}));

    auto* filter = root->GetComponent<MeshFilter>();
    auto* renderer = root->GetComponent<MeshRenderer>();
    ASSERT_TRUE(filter && renderer);
    // The component must hold the same mesh the bundle returns by name, not a second one decoded
    // for the template.
    EXPECT_EQ(filter->mesh, bundle->LoadAsset<Mesh>("quad"));
    EXPECT_EQ(renderer->material, bundle->LoadAsset<Material>("logo_mat"));
    EXPECT_EQ(renderer->sortingOrder, 4);
    EXPECT_EQ(renderer->renderQueue, -1);  // the described default
    auto* iconRenderer = icon->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_TRUE(iconRenderer);
    // This switches off the component only. The object switched off in this tree is Icon's child,
    // checked above.
    EXPECT_FALSE(iconRenderer->enabled);
    EXPECT_EQ(iconRenderer->renderQueue, 3500);
    EXPECT_FALSE(iconRenderer->material);
}

TEST_F(Templates, InstantiateCopiesNestedChildrenAndFieldsIntoTheScene) {
    auto bundle = AssetBundle::LoadFromFile(wctest::FixtureBundle("ui/demo.mirel3d").string());
    ASSERT_TRUE(bundle);
    auto tpl = bundle->LoadAsset<GameObject>("Panel");
    ASSERT_TRUE(tpl);
    // Read after the template has been loaded, so that the difference below comes from the copy
    // alone.
    std::size_t before = Scene::objectCount();
    GameObject* copy = GameObject::Instantiate(tpl.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_EQ(copy->name(), "Panel(Clone)");
    // Panel has the children Icon and Label, and Icon has Glow: 1 + 2 + 1 = 4 new objects.
    EXPECT_EQ(Scene::objectCount(), before + 4);
    Transform* glow = copy->transform()->Find("Icon/Glow");
    ASSERT_NE(glow, nullptr);
    // The inactive state is copied along with the object; instantiating does not switch it on.
    EXPECT_FALSE(glow->gameObject()->activeSelf());
    auto* renderer = copy->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sortingOrder, 4);
    EXPECT_EQ(renderer->material, tpl->GetComponent<MeshRenderer>()->material);  // shared asset
    // Plain fields belong to each copy. Writing 9 here must leave the template's 4 alone, or later
    // copies would start from the changed value.
    renderer->sortingOrder = 9;
    EXPECT_EQ(tpl->GetComponent<MeshRenderer>()->sortingOrder, 4);
    // The copy outlives the bundle and the template.
    bundle->Unload(true);
    // Unload(true) destroys the template even though `tpl` still refers to it, so the handle has
    // to be tested with IsNull before further use.
    EXPECT_TRUE(IsNull(tpl.get()));
    EXPECT_FALSE(IsNull(copy));
    // The mesh must still be usable after the bundle is gone, so the copied component has to keep
    // its asset alive without the bundle's help.
    EXPECT_EQ(copy->GetComponent<MeshFilter>()->mesh->vertexCount(), 5);
}

TEST_F(Templates, UnloadKeepsHeldTemplatesAndDropsUnheldOnes) {
    auto bundle = AssetBundle::LoadFromFile(wctest::FixtureBundle("ui/demo.mirel3d").string());
    ASSERT_TRUE(bundle);
    // Unload(false) spares a template for as long as a Ref like this one holds it.
    Ref<GameObject> held = bundle->LoadAsset<GameObject>("Panel");
    ASSERT_TRUE(held);
    bundle->Unload(false);
    EXPECT_TRUE(held);
    EXPECT_EQ(held->transform()->childCount(), 2);

    auto again = AssetBundle::LoadFromFile(wctest::FixtureBundle("ui/demo.mirel3d").string());
    ASSERT_TRUE(again);
    // The handle returned by LoadAsset is a temporary that ends with this statement. Only the
    // number is kept, so nothing holds the template when the bundle is unloaded.
    std::uint64_t id = again->LoadAsset<GameObject>("Panel")->GetInstanceID();
    again->Unload(false);
    // Looking up by id is how the test asks about the object without holding it, since a Ref would
    // change the outcome.
    EXPECT_EQ(GameObject::FindByInstanceID(id), nullptr);
}

TEST_F(Templates, EveryFieldKindRoundTripsAndUnlistedFieldsTakeTheirDefaults) {
    // The first Gadget sets each field to something other than its described default, so a value
    // lost on the way would show. The second sets only `mode`, and as the number 0, which differs
    // from the described Slow.
    nlohmann::json d = {{"root",
                         {{"name", "G"},
                          {"components",
                           {{{"type", "Gadget"},
                             {"fields",
                              {{"flag", false}, {"count", -3}, {"speed", 0.25}, {"label", "héllo"},
                               {"offset", {3, 4}}, {"size", {1, 2, 3}}, {"rect", {1, 2, 3, 4}},
                               {"tint", {0.5, 0.25, 1, 1}}, {"mode", "Fast"}, {"frames", {"a", "b"}},
                               {"icon", "icon"}, {"cells", {{{"name", "a"}, {"w", 3}}, {{"h", -2}}}}}}},
                            {{"type", "Gadget"}, {"fields", {{"mode", 0}}}}}}}}};
    auto bundle = AssetBundle::LoadFromMemory(BundleWithTemplate(d));
    ASSERT_TRUE(bundle);
    auto root = bundle->LoadAsset<GameObject>("T");
    ASSERT_TRUE(root);
    auto gadgets = root->GetComponents<Gadget>();
    // Two components of one kind on the same object are both kept, in the order of the
    // description.
    ASSERT_EQ(gadgets.size(), 2u);
    const Gadget& g = *gadgets[0];
    EXPECT_FALSE(g.flag);
    EXPECT_EQ(g.count, -3);
    EXPECT_FLOAT_EQ(g.speed, 0.25f);
    EXPECT_EQ(g.label, "héllo");
    EXPECT_EQ(g.offset, (Vector2{3, 4}));
    EXPECT_EQ(g.size, (Vector3{1, 2, 3}));
    EXPECT_EQ(g.rect, (Vector4{1, 2, 3, 4}));
    EXPECT_EQ(g.tint, (Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(g.mode, Gadget::Mode::Fast);
    EXPECT_EQ(g.frames, (std::vector<std::string>{"a", "b"}));
    // The name "icon" has been turned into the bundle's own texture object.
    EXPECT_EQ(g.icon, bundle->LoadAsset<Texture2D>("icon"));
    // Columns left out are 0, a record without a name has an empty one.
    EXPECT_EQ(g.cells, (RecordList{{"a", {3, 0}}, {"", {0, -2}}}));
    const Gadget& h = *gadgets[1];
    EXPECT_EQ(h.mode, Gadget::Mode::Off);  // by number
    // The class starts `flag` as false, so true can only have come from the description.
    EXPECT_TRUE(h.flag);                    // described defaults
    EXPECT_EQ(h.count, 5);
    EXPECT_EQ(h.label, "none");
    EXPECT_EQ(h.offset, (Vector2{1, 2}));
    EXPECT_FALSE(h.icon);
}

TEST_F(Templates, MakingATemplateRefusesWhatTheDescriptionsDoNotAllow) {
    struct Case {
        const char* label;
        nlohmann::json root;
        const char* field;
        const char* why;
    };
    using nlohmann::json;
    // Indexes in the expected field count from zero, so "cells[1].d" is the second record. Numbers
    // are not adjusted to fit: 1.5 is refused for an int instead of being rounded, and 0.5
    // likewise for a record column. The enum cases cover both spellings, by number and by name.
    const Case cases[] = {
        {"unknown component", {{"name", "A"}, {"components", {{{"type", "Nope"}}}}}, "root.components[0].type",
         "unknown component 'Nope'"},
        {"unknown field", {{"name", "A"}, {"components", {{{"type", "Gadget"}, {"fields", {{"colour", 1}}}}}}},
         "root.components[0].fields.colour", "unknown field 'colour' of component 'Gadget'"},
        {"wrong type", {{"name", "A"}, {"components", {{{"type", "Gadget"}, {"fields", {{"count", 1.5}}}}}}},
         "root.components[0].fields.count", "of type int"},
        {"undeclared enum number", {{"name", "A"}, {"components", {{{"type", "Gadget"}, {"fields", {{"mode", 4}}}}}}},
         "root.components[0].fields.mode", "declared value"},
        {"undeclared enum name", {{"name", "A"}, {"components", {{{"type", "Gadget"}, {"fields", {{"mode", "Warp"}}}}}}},
         "root.components[0].fields.mode", "'Warp' is not a value"},
        {"asset not in the bundle", {{"name", "A"}, {"components", {{{"type", "Gadget"}, {"fields", {{"icon", "ghost"}}}}}}},
         "root.components[0].fields.icon", "names no texture 'ghost'"},
        {"unknown object key", {{"name", "A"}, {"colour", 1}}, "root.colour", "unknown key"},
        {"layer out of range", {{"name", "A"}, {"children", {{{"name", "B"}, {"layer", 40}}}}}, "root.children[0].layer",
         "layer number"},
        {"child without name", {{"name", "A"}, {"children", {json::object()}}}, "root.children[0].name", "missing"},
        {"record with an unknown column",
         {{"name", "A"}, {"components", {{{"type", "Gadget"}, {"fields", {{"cells", {{{"w", 1}}, {{"d", 1}}}}}}}}}},
         "root.components[0].fields.cells[1].d", "unknown key of a record"},
        {"record value not an integer",
         {{"name", "A"}, {"components", {{{"type", "Gadget"}, {"fields", {{"cells", {{{"h", 0.5}}}}}}}}}},
         "root.components[0].fields.cells[0].h", "32-bit integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes out;
        std::string field, error;
        // Knows no asset at all, which is what makes "ghost" a fault. The other cases name no
        // asset and do not depend on it.
        AssetLookup lookup = [](AssetType, const std::string&) { return false; };
        EXPECT_FALSE(EncodeTemplateJson(json{{"root", c.root}}, lookup, out, field, error));
        // The field must match exactly, while the reason need only appear somewhere in the
        // message.
        EXPECT_EQ(field, c.field);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// Hand-written template payloads: what a forged bundle could say.
Bytes NodePayload(const std::function<void(ByteWriter&)>& components, std::uint16_t componentCount) {
    // The count is passed apart from the components that get written, so the two can disagree: a
    // case below announces 3 components and writes none.
    return wctest::OneObjectTemplate(components, componentCount);
}

TEST_F(Templates, ReadingRefusesForgedTemplatesAndLeavesNoObjects) {
    struct Case {
        const char* label;
        Bytes payload;
        const char* why;
    };
    // Each payload spells out component kind, number of fields, field name, type byte and value,
    // the order the reader takes them in. Since the tool refuses such input, writing the bytes by
    // hand is the way to reach the reader's own checks.
    const Case cases[] = {
        {"unknown component", NodePayload([](ByteWriter& w) { w.Str16("Nope"); w.U16(0); }, 1), "unknown component 'Nope'"},
        {"unknown field",
         NodePayload([](ByteWriter& w) { w.Str16("Gadget"); w.U16(1); w.Str16("colour"); w.U8(1); w.I32(0); }, 1),
         "unknown field 'colour' of component 'Gadget'"},
        {"field of the wrong type",
         NodePayload([](ByteWriter& w) { w.Str16("Gadget"); w.U16(1); w.Str16("count"); w.U8(2); w.F32(1); }, 1),
         "has the wrong type"},
        {"undeclared enum value",
         NodePayload([](ByteWriter& w) { w.Str16("Gadget"); w.U16(1); w.Str16("mode"); w.U8(8); w.I32(4); }, 1),
         "4 is not a value of its enumeration"},
        {"asset reference to nothing",
         NodePayload([](ByteWriter& w) {
             // The bundle built below contains two templates and no texture, so the name "ghost"
             // cannot be found in it.
             w.Str16("Gadget"); w.U16(1); w.Str16("icon"); w.U8(9); w.U16(2); w.Str16("ghost");
         }, 1),
         "names unknown texture 'ghost'"},
        {"component list past the end", NodePayload([](ByteWriter&) {}, 3), "past the end"},
        {"record column unknown",
         NodePayload([](ByteWriter& w) {
             // Records are stored as the number of records, the number of columns, the column
             // names, and then each record's name and values. Here that is one record "a" with one
             // column "d", which Gadget does not declare.
             w.Str16("Gadget"); w.U16(1); w.Str16("cells"); w.U8(11); w.U32(1); w.U16(1); w.Str16("d"); w.Str16("a"); w.I32(1);
         }, 1),
         "unknown record column 'd'"},
        {"record count forged",
         NodePayload([](ByteWriter& w) { w.Str16("Gadget"); w.U16(1); w.Str16("cells"); w.U8(11); w.U32(1u << 30); w.U16(0); }, 1),
         "too many records"},
        {"records past the end",
         NodePayload([](ByteWriter& w) {
             // A count of 60000 gets past the limit that stops 1 << 30 in the case before, but no
             // record follows the column list, so reading runs out of data instead.
             w.Str16("Gadget"); w.U16(1); w.Str16("cells"); w.U8(11); w.U32(60000); w.U16(1); w.Str16("w");
         }, 1),
         "past the end"},
        {"string list count forged",
         NodePayload([](ByteWriter& w) { w.Str16("Gadget"); w.U16(1); w.Str16("frames"); w.U8(10); w.U32(1u << 30); }, 1),
         "past the end"},
    };
    // The Gadget takes every default and names no texture, so an empty lookup is enough to encode
    // it.
    nlohmann::json good = {{"root", {{"name", "Good"}, {"components", {{{"type", "Gadget"}}}}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what earlier cases left waiting to be destroyed. If that happened after the count
        // below was read, the number would drop and the comparison at the end would be off.
        Scene::RunDestroys();
        int liveBefore = Gadget::live;
        // A valid template first, so the refusal must also take back what was made.
        BundleContents contents;
        Bytes goodPayload;
        std::string field, error;
        ASSERT_TRUE(EncodeTemplateJson(good, {}, goodPayload, field, error)) << error;
        // Entry order matters to the check: "Good" stands ahead of "Bad", so that a Gadget can
        // already exist when the fault is met.
        contents.entries.push_back({"Good", AssetType::GameObject, goodPayload});
        contents.entries.push_back({"Bad", AssetType::GameObject, c.payload});
        Bytes bytes;
        ASSERT_TRUE(WriteBundle(contents, bytes, error));
        // Capturing starts after the bundle has been written, so the log covers the load alone.
        wctest::LogCapture log;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, "forged"));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(c.why), std::string::npos) << log.errors[0];
        // Destroyed objects may still be waiting at this point; the count is meaningful only after
        // they have been released.
        Scene::RunDestroys();
        // Back to the earlier number means that the Gadget of the valid template is gone as well,
        // not just the refused one.
        EXPECT_EQ(Gadget::live, liveBefore);
    }
}

}  // namespace
