// References between the objects and components of one template: written
// as paths from the template's root, refused when malformed (by the tool
// and by the reader), resolved once the whole template exists, and pointed
// at the copies when the template is instantiated.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/ByteIO.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

using namespace engine;
using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

class Peer : public Cloneable<Peer, Behaviour> {
public:
    int id = 0;
};
// Registered as a kind of its own, yet still a Peer by inheritance, so it can stand wherever a
// Peer is asked for.
class SubPeer : public Cloneable<SubPeer, Peer> {};

// Holds one reference of each kind: an object, a transform and a component
// kept in a base-typed handle.
class Holder : public Cloneable<Holder, Behaviour> {
public:
    Ref<GameObject> other;
    Ref<Transform> place;
    Ref<Component> peer;  // a Peer
    int count = 0;
};

// The names given here are the ones that templates store. The handle "peer" could hold any
// Component; ObjectField<Peer> with the name "Peer" is what narrows it, and the same name turns up
// in the messages the tests look for.
void RegisterKinds() {
    ComponentRegistry::Register(Describe<Peer>("Peer").Field("id", &Peer::id, 0));
    ComponentRegistry::Register(Describe<SubPeer>("SubPeer").Field("id", &SubPeer::id, 0));
    ComponentRegistry::Register(Describe<Holder>("Holder")
                                    .ObjectField("other", &Holder::other)
                                    .ObjectField("place", &Holder::place)
                                    .ObjectField<Peer>("peer", &Holder::peer, "Peer")
                                    .Field("count", &Holder::count, 0));
}

// Describes one object in the form EncodeTemplateJson takes. Components and children default to
// empty arrays, so a leaf needs only its name.
json Node(const std::string& name, json components = json::array(), json children = json::array()) {
    return {{"name", name}, {"components", std::move(components)}, {"children", std::move(children)}};
}
json HolderWith(json fields) { return {{"type", "Holder"}, {"fields", std::move(fields)}}; }

class ObjectRefs : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::DestroyAll();
        RegisterKinds();
    }
    void TearDown() override {
        // Bundles and their templates go first, then the scene's objects; RunDestroys comes last
        // so that it covers what both calls before it gave up.
        AssetBundle::UnloadAllAssetBundles(true);
        Scene::DestroyAll();
        Scene::RunDestroys();
    }

    // Runs the tool's encoder on a tree that is expected to be valid. The lookup is left empty
    // because these templates refer to objects only, not to assets.
    static Bytes Encode(const json& root) {
        Bytes out;
        std::string field, error;
        EXPECT_TRUE(EncodeTemplateJson(json{{"root", root}}, {}, out, field, error)) << field << ": " << error;
        return out;
    }
    // Wraps one template payload in a bundle and loads it. The payload is not checked here, so
    // damaged bytes reach the reader, and a null result is left for the caller to judge. `name` is
    // the asset's name, which may differ from the name of the root object.
    static std::shared_ptr<AssetBundle> Load(const Bytes& payload, const char* name = "Window") {
        BundleContents c;
        c.name = "refs";
        c.entries.push_back({name, AssetType::GameObject, payload});
        Bytes bytes;
        std::string error;
        EXPECT_TRUE(WriteBundle(c, bytes, error)) << error;
        return AssetBundle::LoadFromMemory(bytes, "refs");
    }

    // Window { Holder -> Body, Body/Bar, Body/Bar (SubPeer) }, Body { Bar { Thumb }, Side (Holder -> ../Body/Bar) }.
    static json WindowTemplate() {
        // The root's Holder refers to objects described further down, so its paths can be followed
        // only once the whole tree exists. Side's paths also start at Window, not at Side:
        // "Body/Bar" means the same object in both Holders. Side has a Peer of its own, so a
        // reference resolved against the wrong object could still find a Peer, and only comparing
        // pointers tells the two apart.
        return Node("Window",
                    json::array({HolderWith({{"other", "Body"}, {"place", "Body/Bar/Thumb"}, {"peer", "Body/Bar"}, {"count", 2}})}),
                    json::array({Node("Body", json::array(),
                          {Node("Bar", json::array({json{{"type", "SubPeer"}, {"fields", {{"id", 7}}}}}), json::array({Node("Thumb")})),
                           Node("Side", {HolderWith({{"other", "Body/Bar"}, {"peer", "Body/Bar"}}), json{{"type", "Peer"}}})})}));
    }
};

// Checks every reference of the window template against the tree `root`.
void ExpectWiredTo(GameObject* root) {
    // An ASSERT here leaves only this helper; the calling test records the failure and carries on.
    ASSERT_TRUE(root);
    Transform* body = root->transform()->Find("Body");
    Transform* bar = root->transform()->Find("Body/Bar");
    Transform* thumb = root->transform()->Find("Body/Bar/Thumb");
    Transform* side = root->transform()->Find("Body/Side");
    ASSERT_TRUE(body && bar && thumb && side);
    auto* h = root->GetComponent<Holder>();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->other.get(), body->gameObject());
    EXPECT_EQ(h->place.get(), thumb);
    // GetComponent<SubPeer> gives the exact component; the field asked for a Peer and must accept
    // the derived one.
    EXPECT_EQ(h->peer.get(), bar->gameObject()->GetComponent<SubPeer>());  // a derived kind fits
    EXPECT_EQ(h->count, 2);
    auto* s = side->gameObject()->GetComponent<Holder>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->other.get(), bar->gameObject());
    EXPECT_FALSE(s->place);  // not given: none
    // Bar carries only a SubPeer, so the search by base type has to end at that same component and
    // not at Side's own Peer.
    EXPECT_EQ(s->peer.get(), bar->gameObject()->GetComponent<Peer>());
}

TEST_F(ObjectRefs, ReferencesResolveInTheTemplateAndFollowEachCopy) {
    wctest::LogCapture log;
    auto bundle = Load(Encode(WindowTemplate()));
    ASSERT_TRUE(bundle);
    auto tpl = bundle->LoadAsset<GameObject>("Window");
    ASSERT_TRUE(tpl);
    // The template itself must already be wired before it is copied. The same check then serves
    // the copies, because paths leave out the root and so do not depend on its name.
    ExpectWiredTo(tpl.get());

    GameObject* a = GameObject::Instantiate(tpl.get());
    GameObject* b = GameObject::Instantiate(tpl.get());
    ExpectWiredTo(a);
    ExpectWiredTo(b);
    // Each copy points into itself, never into the template or the other copy.
    auto* ha = a->GetComponent<Holder>();
    EXPECT_FALSE(ha->other.get()->isTemplate());
    // Two copies of one template must not share a target. Together with the wiring checks above
    // this shows that references were moved over to each copy separately.
    EXPECT_NE(ha->peer.get(), b->GetComponent<Holder>()->peer.get());
    // A copy of a part keeps references that lead outside that part.
    GameObject* side = GameObject::Instantiate(a->transform()->Find("Body/Side")->gameObject());
    EXPECT_EQ(side->GetComponent<Holder>()->other.get(), a->transform()->Find("Body/Bar")->gameObject());
    EXPECT_TRUE(log.errors.empty());
}

// A well-formed path that leads nowhere is no reason to refuse the bundle: it loads, the reference
// stays empty and the log gets one warning. This differs from malformed paths, which the tests
// below expect to be refused.
TEST_F(ObjectRefs, ReferenceThatFindsNothingIsLeftEmptyWithOneWarning) {
    struct Case {
        const char* label;
        json holderFields;
        const char* field;
        const char* path;
        const char* what;
    };
    // The first two cases fail to find an object, one at a missing child and one by stepping below
    // the leaf Thumb. In the third the object Body exists but has no component of the wanted kind.
    const Case cases[] = {
        {"no such object", {{"other", "Body/Nope"}}, "Holder.other", "Body/Nope", "no object"},
        {"path past a leaf", {{"place", "Body/Bar/Thumb/Deeper"}}, "Holder.place", "Body/Bar/Thumb/Deeper", "no object"},
        {"object without the kind", {{"peer", "Body"}}, "Holder.peer", "Body", "without a Peer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The Holder sits on the child Broken, so the warning has to name the object with the
        // reference and not just the root.
        json root = Node("Window", json::array(),
                         {Node("Body", json::array(), json::array({Node("Bar", json::array(), json::array({Node("Thumb")}))})),
                          Node("Broken", json::array({HolderWith(c.holderFields)}))});
        wctest::LogCapture log;
        // The asset is called "Dialog" while its root object is "Window"; the warning is expected
        // to use the asset's name.
        auto bundle = Load(Encode(root), "Dialog");
        ASSERT_TRUE(bundle);
        auto tpl = bundle->LoadAsset<GameObject>("Dialog");
        ASSERT_TRUE(tpl);
        auto* h = tpl->transform()->Find("Broken")->gameObject()->GetComponent<Holder>();
        ASSERT_TRUE(h);
        // Two of the three references were not given and the third was not found; all of them must
        // read as empty.
        EXPECT_FALSE(h->other || h->place || h->peer);
        std::vector<std::string> warnings;
        for (const auto& line : log.all)
            if (line.find("left empty") != std::string::npos) warnings.push_back(line);
        // Only lines with "left empty" were collected, so other log output does not disturb the
        // count.
        ASSERT_EQ(warnings.size(), 1u);
        // The one warning must be enough to locate the fault: template, object, component field,
        // path and reason.
        for (const char* part : {"'Dialog'", "'Broken'", c.field, c.path, c.what})
            EXPECT_NE(warnings[0].find(part), std::string::npos) << part << " in " << warnings[0];
        // Copying happens after the warnings were counted, so this part checks only that an empty
        // reference stays empty in the copy.
        GameObject* copy = GameObject::Instantiate(tpl.get());
        auto* hc = copy->transform()->Find("Broken")->gameObject()->GetComponent<Holder>();
        EXPECT_FALSE(hc->other || hc->place || hc->peer);
        // Every case loads a bundle under the same name "refs", so the previous one is unloaded
        // before the next turn.
        AssetBundle::UnloadAllAssetBundles(true);
    }
}

TEST_F(ObjectRefs, TheToolRefusesMalformedPathsNamingTheField) {
    struct Case {
        const char* label;
        json value;
        const char* why;
    };
    // The NUL case passes its length of 8 because a string made from the literal alone would end
    // at "Body", which is a valid path. The overlong path is one step of kMaxObjectPathLength + 1
    // letters, faulty in nothing but its length. The last two values are not strings at all and
    // share one message.
    const Case cases[] = {
        {"parent step", "Body/../Body", "'..'"},
        {"leading parent step", "..", "'..'"},
        {"current step", "./Body", "'.'"},
        {"absolute", "/Window/Body", "relative"},
        {"empty step", "Body//Bar", "empty step"},
        {"trailing slash", "Body/", "empty step"},
        {"NUL byte", std::string("Body\0Bar", 8), "NUL"},
        {"too long", std::string(kMaxObjectPathLength + 1, 'a'), "longer than"},
        {"not a text", 5, "path of objects"},
        {"an object", {{"path", "Body"}}, "path of objects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        json root = Node("Window", json::array({HolderWith({{"other", c.value}})}));
        Bytes out;
        std::string field, error;
        EXPECT_FALSE(EncodeTemplateJson(json{{"root", root}}, {}, out, field, error));
        // The fault sits in the same place each time: first component of the root, field "other".
        EXPECT_EQ(field, "root.components[0].fields.other");
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // Names with dots or spaces are ordinary steps.
    Bytes out;
    std::string field, error;
    // Only a step that is exactly "." or ".." is refused. Here ".c" starts with a dot and "..."
    // has three, and both must pass as names.
    EXPECT_TRUE(EncodeTemplateJson(json{{"root", Node("W", json::array({HolderWith({{"other", "a.b/.c/d e/.../x"}})}))}}, {}, out,
                                   field, error))
        << error;
}

// One Holder whose field `name` carries the given kind and path bytes.
Bytes HolderPayload(const std::string& name, std::uint8_t type, const std::function<void(ByteWriter&)>& value) {
    // Writes a component by hand in the order the reader expects: kind, number of fields, then
    // name, type byte and value of the field. The value comes from the callback, so a case can
    // write bytes the tool would refuse to produce.
    return wctest::OneObjectTemplate(
        [&](ByteWriter& w) {
            w.Str16("Holder");
            w.U16(1);
            w.Str16(name);
            w.U8(type);
            value(w);
        },
        1);
}

TEST_F(ObjectRefs, TheReaderRefusesDamagedReferences) {
    struct Case {
        const char* label;
        Bytes payload;
        const char* why;  // empty: accepted
    };
    // Makes a writer for a reference, which is stored as the target's kind followed by its path.
    // The strings are captured by value because the writer runs after this call has returned.
    auto ref = [](const std::string& kind, const std::string& path) {
        return [kind, path](ByteWriter& w) { w.Str16(kind); w.Str16(path); };
    };
    // An empty path is well formed for the reader. The overlong path is reported as "past the end"
    // although its bytes are present, so the reader words this differently from the tool's "longer
    // than". The cut path announces 40 bytes and supplies none. The last case swaps the type byte,
    // and the field's registered type must win.
    const Case cases[] = {
        {"well formed", HolderPayload("peer", 13, ref("Peer", "")), ""},
        {"wrong kind", HolderPayload("peer", 13, ref("GameObject", "B")), "refers to a GameObject where a Peer"},
        {"kind of another field", HolderPayload("other", 13, ref("Transform", "B")), "where a GameObject"},
        {"parent step", HolderPayload("other", 13, ref("GameObject", "B/../C")), "'..'"},
        {"absolute", HolderPayload("place", 13, ref("Transform", "/B")), "relative"},
        {"NUL byte", HolderPayload("other", 13, ref("GameObject", std::string("B\0C", 3))), "NUL"},
        {"path over the limit", HolderPayload("other", 13, ref("GameObject", std::string(kMaxObjectPathLength + 1, 'a'))),
         "past the end"},
        {"path cut short", HolderPayload("other", 13, [](ByteWriter& w) { w.Str16("GameObject"); w.U16(40); }),
         "past the end"},
        {"stored as another type", HolderPayload("other", 3, [](ByteWriter& w) { w.Str32("B"); }), "wrong type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        wctest::LogCapture log;
        auto bundle = Load(c.payload, "Forged");
        if (!*c.why) {
            EXPECT_TRUE(bundle);
            // Only errors are ruled out here; the log may still hold warnings.
            EXPECT_TRUE(log.errors.empty());
        } else {
            EXPECT_FALSE(bundle);
            // A refusal is logged once, so the load must stop at the first fault and not report
            // follow-up ones.
            ASSERT_EQ(log.errors.size(), 1u);
            EXPECT_NE(log.errors[0].find(c.why), std::string::npos) << log.errors[0];
        }
        AssetBundle::UnloadAllAssetBundles(true);
        Scene::RunDestroys();
    }
}

}  // namespace
