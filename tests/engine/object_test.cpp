// Scene objects: destroy semantics, handles, copies, scene changes, finding,
// messages, activation and layers.
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Messages.h"
#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using engine::GameObject;
using engine::Object;
using engine::Ref;
using engine::Vector3;

using ObjectTest = EngineTest;

// Destroy only marks the object. The teardown runs at the end of the next frame, takes the
// children along, and leaves the handles reading as null. The test checks the state before that
// frame, the journal of the frame itself, and then calls made through the dead handle.
TEST_F(ObjectTest, DestroyTakesEffectAtEndOfFrameAndThenEverythingIsANoOp) {

    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    parent->AddComponent<Recorder>(&j, "p");
    child->AddComponent<Recorder>(&j, "c");
    Ref<GameObject> pref(parent), cref(child);
    // This frame uses up the Start calls and the first frame's zero elapsed time, so after the
    // clear the journal holds only what the destroying frame does.
    Frame(0.01);
    j.clear();

    // Only the parent is passed. The child gets no destroy call of its own, so its OnDisable and
    // OnDestroy entries show that the teardown walks down the hierarchy.
    Object::Destroy(parent);
    // Still there for the rest of the frame.
    EXPECT_TRUE(pref);
    EXPECT_EQ(GameObject::Find("child"), child);
    // The first frame added no time, so the total here is 0.01 s against a fixed step of 0.02 s. A
    // longer frame would put FixedUpdate entries into the journal and break the exact comparison
    // below.
    Frame(0.01);  // short of a fixed step
    EXPECT_FALSE(pref);
    EXPECT_FALSE(cref);
    EXPECT_TRUE(pref == nullptr);
    EXPECT_EQ(GameObject::Find("child"), nullptr);
    // The frame's update ran before the destroy; then disable before destroy,
    // the parent before the child.
    std::vector<std::string> want = {"p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate",
                                     "p.OnDisable", "p.OnDestroy", "c.OnDisable", "c.OnDestroy"};
    EXPECT_EQ(j, want);

    // Calls through the handle do nothing and read as empty.
    pref->SetActive(false);
    pref->set_name("again");
    EXPECT_EQ(pref->AddComponent<Recorder>(&j, "late"), nullptr);
    EXPECT_EQ(pref->transform(), nullptr);
    EXPECT_EQ(pref->GetComponent<Recorder>(), nullptr);
    EXPECT_FALSE(pref->activeInHierarchy());
    EXPECT_FALSE(pref->SendMessage("Anything"));
    // Both ways of getting a pointer out of the dead handle go to the destroy calls, which must
    // accept them without effect.
    Object::Destroy(pref.get());
    Object::DestroyImmediate(pref.operator->());
    EXPECT_EQ(engine::Scene::objectCount(), 0u);
}

// DestroyImmediate runs OnDisable and OnDestroy inside the call, but the memory of the object and
// its components stays until the frame ends. The plain pointers are therefore used only before
// Frame; after it the test reads nothing but the journal.
TEST_F(ObjectTest, DestroyImmediateKeepsPlainPointersSafeUntilTheFrameEnds) {

    GameObject* go = GameObject::Create("gone");
    Recorder* r = go->AddComponent<Recorder>(&j, "r");
    engine::Transform* t = go->transform();
    Object::DestroyImmediate(go);
    EXPECT_TRUE(go->IsDestroyed());
    EXPECT_TRUE(r->IsDestroyed());
    // The way back from a component to its object is cut at once, so code that still holds the
    // component must expect null here.
    EXPECT_EQ(r->gameObject(), nullptr);
    // Harmless calls on the dead object and its parts.
    t->set_localPosition({1, 2, 3});
    // The position reads zero even though (1, 2, 3) was just set: a dead transform shows no trace
    // of the write.
    EXPECT_EQ(t->position(), Vector3::zero());
    r->set_enabled(false);
    EXPECT_FALSE(r->StartTask(engine::Task{}).IsRunning());
    std::vector<std::string> want = {"r.Awake", "r.OnEnable", "r.OnDisable", "r.OnDestroy"};
    EXPECT_EQ(j, want);
    Frame();
    // An unchanged length shows that the frame neither starts nor updates the dead component and
    // does not report its destruction a second time.
    EXPECT_EQ(j.size(), want.size());
}

// An object cannot lose its transform: both the deferred and the immediate destroy of it are
// ignored, while any other component can go without harming its holder.
TEST_F(ObjectTest, DestroyingAComponentLeavesItsObjectAndTransformsAreRefused) {

    GameObject* go = GameObject::Create("holder");
    Recorder* r = go->AddComponent<Recorder>(&j, "r");
    Object::Destroy(go->transform());
    Object::Destroy(r);
    Frame();
    EXPECT_FALSE(go->IsDestroyed());
    EXPECT_NE(go->transform(), nullptr);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    // The transform counts as a component, so the count falls from two to one, not to zero.
    EXPECT_EQ(go->componentCount(), 1u);
    Object::DestroyImmediate(go->transform());
    EXPECT_NE(go->transform(), nullptr);
}

TEST_F(ObjectTest, DelayedDestroyWaitsForScaledTime) {
    // The first frame has no elapsed time. Running it before the object exists makes each later
    // 0.2 s count in full towards the delay.
    Frame();
    GameObject* go = GameObject::Create("timed");
    Ref<GameObject> ref(go);
    Object::Destroy(go, 0.5f);
    // The clock reaches 0.2, 0.4 and then 0.6 s, so the 0.5 s delay has run out only in the third
    // frame. Each step stays below the limit of 1/3 s that one frame may advance; a single long
    // frame would be cut short.
    Frame(0.2);
    EXPECT_TRUE(ref);
    Frame(0.2);
    EXPECT_TRUE(ref);
    Frame(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(ObjectTest, InstanceIdsAreUniqueAndHandlesCompareByObject) {
    // Objects and transforms go into the same set, so the 100 ids must differ across both kinds,
    // not just within one. A duplicate makes insert return false in second.
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 50; ++i) {
        GameObject* go = GameObject::Create("n");
        EXPECT_TRUE(seen.insert(go->GetInstanceID()).second);
        EXPECT_TRUE(seen.insert(go->transform()->GetInstanceID()).second);
        Object::DestroyImmediate(go);
    }
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    EXPECT_FALSE(seen.contains(a->GetInstanceID()));  // never reused
    Ref<GameObject> ra(a), rb(b), ra2(a);
    EXPECT_TRUE(ra == ra2);
    EXPECT_FALSE(ra == rb);
    // The id is read while the object lives, to show below that the handle keeps it after the
    // destroy, although looking it up then finds nothing.
    std::uint64_t id = ra.id();
    Object::DestroyImmediate(a);
    Object::DestroyImmediate(b);
    // Comparison goes by the live object, not by the stored id: these two handles hold different
    // ids and still compare equal, because both now stand for null.
    EXPECT_TRUE(ra == rb);  // both destroyed: both null
    EXPECT_EQ(ra.id(), id);
    EXPECT_EQ(GameObject::FindByInstanceID(id), nullptr);
}

// Keeps a reference to a child object, which a copy must point at its own.
class Pointer : public engine::Cloneable<Pointer, engine::Behaviour> {
public:
    GameObject* target = nullptr;
    int value = 0;
    // The map leads from each source object to its copy. A target inside the copied hierarchy is
    // swapped for its copy; one that is not in the map stays as it is, so the copy then shares
    // that object with the source.
    void RemapReferences(const engine::CopyMap& map) override {
        auto it = map.find(target);
        if (it != map.end()) target = static_cast<GameObject*>(it->second);
    }
};

// A component that does not copy itself.
class Fixed : public engine::Behaviour {};

// Builds a template hierarchy with an active child, an inactive child, a component that cannot be
// copied and one that points into the hierarchy, then checks what the copy takes over, what it
// drops and what it redirects.
TEST_F(ObjectTest, InstantiateMakesAnIndependentDeepCopy) {

    GameObject* root = GameObject::CreateTemplate("hero");
    GameObject* arm = GameObject::CreateTemplate("arm");
    GameObject* hidden = GameObject::CreateTemplate("hidden");
    arm->transform()->SetParent(root->transform(), false);
    hidden->transform()->SetParent(root->transform(), false);
    // Switched off so that the copy has a part that must not wake; its Recorder would otherwise
    // add entries to the journal.
    hidden->SetActive(false);
    arm->transform()->set_localPosition({1, 0, 0});
    root->transform()->set_localPosition({5, 0, 0});
    root->set_tag("Player");
    root->set_layer(3);
    root->AddComponent<Recorder>(&j, "root");
    hidden->AddComponent<Recorder>(&j, "hidden");
    root->AddComponent<Fixed>();
    Pointer* p = root->AddComponent<Pointer>();
    // The target lies inside the hierarchy being copied, which is the case RemapReferences has to
    // redirect.
    p->target = arm;
    p->value = 7;
    // Templates stay out of the scene.
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(GameObject::Find("hero"), nullptr);

    GameObject* copy = GameObject::Instantiate(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isTemplate());
    // Only the root of the copy gets the suffix. The children keep their names, which is why the
    // path lookup further down is "hero(Clone)/arm".
    EXPECT_EQ(copy->name(), "hero(Clone)");
    EXPECT_EQ(copy->tag(), "Player");
    EXPECT_EQ(copy->layer(), 3);
    EXPECT_EQ(copy->transform()->position(), Vector3(5, 0, 0));
    // Children are copied in their order, inactive ones included, so index 0 is the arm and index
    // 1 the hidden object.
    ASSERT_EQ(copy->transform()->childCount(), 2);
    GameObject* copyArm = copy->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(copyArm->name(), "arm");
    // The copied arm keeps its local (1, 0, 0) under a root at (5, 0, 0), which gives (6, 0, 0) in
    // the world.
    EXPECT_EQ(copyArm->transform()->position(), Vector3(6, 0, 0));
    EXPECT_FALSE(copy->transform()->GetChild(1)->gameObject()->activeSelf());
    // Fixed does not derive from Cloneable, so it is left out and the rest of the copy still
    // succeeds.
    EXPECT_EQ(copy->GetComponent<Fixed>(), nullptr);
    Pointer* cp = copy->GetComponent<Pointer>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->value, 7);
    EXPECT_EQ(cp->target, copyArm);
    // Redirecting the copy's target must not write back into the template, or the next copy would
    // start from a wrong reference.
    EXPECT_EQ(p->target, arm);
    // Only the active part of the copy wakes.
    std::vector<std::string> want = {"root.Awake", "root.OnEnable"};
    EXPECT_EQ(j, want);
    EXPECT_EQ(GameObject::Find("hero(Clone)/arm"), copyArm);

    copyArm->transform()->set_localPosition({9, 9, 9});
    EXPECT_EQ(arm->transform()->localPosition(), Vector3(1, 0, 0));

    // A child of a template can be copied by itself, straight under a given parent. Its local
    // position carries over unchanged and is not adjusted to keep the world position.
    GameObject* under = GameObject::Instantiate(arm, copy->transform());
    EXPECT_EQ(under->transform()->parent(), copy->transform());
    EXPECT_EQ(under->transform()->localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(GameObject::Instantiate(nullptr), nullptr);
}

TEST_F(ObjectTest, SceneChangeKeepsOnlyPersistentHierarchies) {

    GameObject* kept = GameObject::Create("GameMain");
    GameObject* keptChild = GameObject::Create("child");
    keptChild->transform()->SetParent(kept->transform());
    // The call is made on the child, yet the root is the one checked for isPersistent below.
    // Marking the child alone would lose it together with its parent at the load.
    Object::DontDestroyOnLoad(keptChild);  // marks its whole hierarchy
    GameObject* lost = GameObject::Create("map");
    lost->AddComponent<Recorder>(&j, "map");
    GameObject* tmpl = GameObject::CreateTemplate("template");
    Ref<GameObject> lostRef(lost);

    engine::Scene::Load("city");
    EXPECT_EQ(engine::Scene::name(), "city");
    // No frame runs between the load and this check, so a scene change destroys its objects within
    // the call. That is also why the journal holds no Start.
    EXPECT_FALSE(lostRef);
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_FALSE(keptChild->IsDestroyed());
    EXPECT_FALSE(tmpl->IsDestroyed());
    EXPECT_TRUE(kept->isPersistent());
    std::vector<std::string> want = {"map.Awake", "map.OnEnable", "map.OnDisable", "map.OnDestroy"};
    EXPECT_EQ(j, want);
    // Neither the child, which is not a root, nor the surviving template may appear in this list.
    EXPECT_EQ(engine::Scene::GetRootGameObjects(), std::vector<GameObject*>{kept});
}

TEST_F(ObjectTest, FindByNamePathAndTagSeesActiveSceneObjectsOnly) {
    GameObject* main = GameObject::Create("GameMain");
    GameObject* cam = GameObject::Create("Camera");
    cam->set_tag("MainCamera");
    cam->transform()->SetParent(main->transform());
    GameObject* off = GameObject::Create("Sleeper");
    off->SetActive(false);
    GameObject* tmpl = GameObject::CreateTemplate("Camera2");
    // It shares the camera's tag, so the tag search would have a second match if it did not leave
    // templates out.
    tmpl->set_tag("MainCamera");

    struct Case {
        const char* query;
        GameObject* want;
    };
    // A bare name matches at any depth, so "Camera" finds the child. A leading slash ties the
    // first part to a root: "/GameMain/Camera" resolves, while "/Camera" does not because Camera
    // has a parent. Sleeper is inactive, Camera2 is a template, and the empty query matches
    // nothing.
    const Case byName[] = {{"GameMain", main}, {"Camera", cam},        {"GameMain/Camera", cam},
                           {"/GameMain/Camera", cam}, {"/Camera", nullptr}, {"Sleeper", nullptr},
                           {"Camera2", nullptr},  {"", nullptr},        {"GameMain/Nope", nullptr}};
    for (const Case& c : byName) EXPECT_EQ(GameObject::Find(c.query), c.want) << c.query;
    EXPECT_EQ(GameObject::FindWithTag("MainCamera"), cam);
    engine::Transform* ts[] = {main->transform(), cam->transform()};
    // The exact list also shows that the transforms of the inactive object and the template are
    // missing, and that the parent comes before its child.
    EXPECT_EQ(engine::FindObjectsOfType<engine::Transform>(), std::vector<engine::Transform*>(ts, ts + 2));
    EXPECT_EQ(engine::FindObjectOfType<engine::Transform>(), main->transform());
    cam->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("MainCamera"), nullptr);
    EXPECT_EQ(main->transform()->Find("Camera"), cam->transform());  // inactive children included
}

// Writes each handler call, with its argument, into got. Restart and Restart2 have the same
// signature but different entries, so a test can tell which of the two a registration leads to.
class Driver : public engine::Behaviour {
public:
    std::vector<std::string> got;
    void Restart() { got.push_back("Restart"); }
    void Restart2() { got.push_back("Restart2"); }
    void OnQuitGame(std::string s) { got.push_back("Quit:" + s); }
    void SetLevel(int v) { got.push_back("Level:" + std::to_string(v)); }
};
// Has no registration of its own; messages can reach it only through the handlers registered for
// Driver.
class SubDriver : public Driver {};

TEST_F(ObjectTest, MessagesGoThroughTheRegistryAndUnknownNamesAreIgnored) {
    engine::Messages::Register<Driver>("Restart", &Driver::Restart);
    engine::Messages::Register<Driver>("OnQuitGame", &Driver::OnQuitGame);
    engine::Messages::Register<Driver>("SetLevel", &Driver::SetLevel);
    GameObject* go = GameObject::Create("Main Camera");
    Driver* d = go->AddComponent<Driver>();
    GameObject* child = GameObject::Create("sub");
    child->transform()->SetParent(go->transform());
    SubDriver* sub = child->AddComponent<SubDriver>();

    struct Case {
        const char* name;
        engine::MessageArg arg;
        bool delivered;
        const char* entry;
    };
    // Numbers are converted to the handler's parameter type, so 4.0 arrives as the int 4. A string
    // is not parsed into a number: "5" leaves the handler uncalled and the send reports false.
    const Case cases[] = {
        {"Restart", {}, true, "Restart"},
        {"OnQuitGame", std::string("x"), true, "Quit:x"},
        {"SetLevel", std::int64_t{3}, true, "Level:3"},
        {"SetLevel", 4.0, true, "Level:4"},
        {"SetLevel", std::string("5"), false, nullptr},  // wrong argument type
        {"NoSuchMethod", {}, false, nullptr},
    };
    for (const Case& c : cases) {
        d->got.clear();
        EXPECT_EQ(go->SendMessage(c.name, c.arg), c.delivered) << c.name;
        if (c.entry) {
            ASSERT_EQ(d->got.size(), 1u) << c.name;
            EXPECT_EQ(d->got[0], c.entry);
        } else {
            EXPECT_TRUE(d->got.empty()) << c.name;
        }
    }
    d->got.clear();
    go->BroadcastMessage("Restart");
    EXPECT_EQ(d->got.size(), 1u);
    // This list is never cleared, so exactly one entry also shows that the earlier
    // SendMessage("Restart") stayed on the parent; only the broadcast goes down to children.
    EXPECT_EQ(sub->got.size(), 1u);  // the base type's handler serves the derived type
    child->SetActive(false);
    go->BroadcastMessage("Restart");
    EXPECT_EQ(sub->got.size(), 1u);
}

// Handlers are looked up once per component type and kept; a later
// registration must still be seen, by id and by name alike.
class Shout : public engine::Cloneable<Shout, engine::Behaviour> {
public:
    std::vector<std::string>* log = nullptr;
    engine::GameObject* victim = nullptr;
    // The log entry comes first, so the call is recorded whatever the destroy does. The Driver is
    // looked up at delivery time, and nothing happens if the victim has none.
    void Ping() {
        log->push_back("shout");
        // Destroying a later component of the same object while the message
        // is delivered: that component is skipped, nothing is read freed.
        if (victim)
            if (auto* d = victim->GetComponent<Driver>()) Object::DestroyImmediate(d);
    }
};

TEST_F(ObjectTest, MessageIdsUseCachedTablesThatFollowLaterRegistrations) {
    std::vector<std::string> log;
    GameObject* go = GameObject::Create("go");
    // Shout is added before Driver because delivery follows component order: in the last step it
    // must destroy the Driver before the Driver's turn comes.
    Shout* s = go->AddComponent<Shout>();
    s->log = &log;
    Driver* d = go->AddComponent<Driver>();
    // Id gives out an id for a name that has no handler yet, whereas Find reports kNoMessage for a
    // name it does not know.
    const engine::MessageId ping = engine::Messages::Id("Ping");
    EXPECT_FALSE(go->SendMessage(ping));  // nothing answers yet; the tables are cached now
    EXPECT_EQ(engine::Messages::Find("NeverRegisteredName"), engine::kNoMessage);
    EXPECT_FALSE(go->SendMessage("NeverRegisteredName"));

    engine::Messages::Register<Shout>("Ping", &Shout::Ping);
    // The failed send above cached the fact that Shout has no handler. This succeeds only if the
    // registration makes that cached table out of date.
    EXPECT_TRUE(go->SendMessage(ping));
    EXPECT_EQ(log, std::vector<std::string>{"shout"});
    EXPECT_TRUE(d->got.empty());

    // A second type registering the name later is seen by both paths.
    engine::Messages::Register<Driver>("Ping", &Driver::Restart);
    EXPECT_TRUE(go->SendMessage("Ping"));
    EXPECT_EQ(d->got, std::vector<std::string>{"Restart"});
    EXPECT_TRUE(engine::Messages::Answers(*d, ping));

    // Replacing a registration replaces the handler every cached table uses.
    engine::Messages::Register<Driver>("Ping", &Driver::Restart2);
    d->got.clear();
    EXPECT_TRUE(go->SendMessage(ping));
    EXPECT_EQ(d->got, std::vector<std::string>{"Restart2"});

    // A handler that destroys a later component: it is passed over.
    d->got.clear();
    s->victim = go;
    // The send still reports true, because Shout answered before the Driver was passed over.
    EXPECT_TRUE(go->SendMessage(ping));
    // Reading d after its destroy is allowed only because no frame has ended since; the Frame call
    // must stay after this line.
    EXPECT_TRUE(d->got.empty());
    Frame(0.01);
}

// A delivery reaches the components its object had when it began, in
// order, whatever its handlers add, destroy or send meanwhile.
class Step : public engine::Cloneable<Step, engine::Behaviour> {
public:
    std::string tag;
    std::vector<std::string>* log = nullptr;
    std::function<void()> act;  // runs once, on the first delivery
    // Logging before acting means that a component which destroys itself is still in the journal.
    void Hop() {
        log->push_back(tag);
        // The action is taken out before it runs. An action that sends "Hop" again comes back to
        // this same component, and with act still set it would call itself without end.
        if (auto a = std::exchange(act, nullptr)) a();
    }
};

// Each case arms some of three components with an action, sends one message and compares the
// journal. A component destroyed before its turn is missing from the log, one destroyed at or
// after its turn is not, and an added one waits for the next delivery.
TEST_F(ObjectTest, ADeliveryReachesTheComponentsPresentWhenItBegan) {
    engine::Messages::Register<Step>("Hop", &Step::Hop);
    struct Case {
        const char* what;
        // Sets the actions of a, b, c (on object go).
        std::function<void(GameObject* go, Step* a, Step* b, Step* c)> arm;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"nothing changes", [](GameObject*, Step*, Step*, Step*) {}, {"a", "b", "c"}},
        {"the first destroys itself",
         [](GameObject*, Step* a, Step*, Step*) { a->act = [a] { Object::DestroyImmediate(a); }; },
         {"a", "b", "c"}},
        {"the second destroys the first",
         [](GameObject*, Step* a, Step* b, Step*) { b->act = [a] { Object::DestroyImmediate(a); }; },
         {"a", "b", "c"}},
        {"the first destroys the last",
         [](GameObject*, Step* a, Step*, Step* c) { a->act = [c] { Object::DestroyImmediate(c); }; },
         {"a", "b"}},
        {"the first adds one",
         [this](GameObject* go, Step* a, Step*, Step*) {
             a->act = [this, go] {
                 Step* d = go->AddComponent<Step>();
                 // The new component writes to the same journal, so a delivery that wrongly
                 // reached it would show up as a "d".
                 d->tag = "d";
                 d->log = &j;
             };
         },
         {"a", "b", "c"}},
        {"the second destroys the object",
         [](GameObject* go, Step*, Step* b, Step*) { b->act = [go] { Object::DestroyImmediate(go); }; },
         {"a", "b"}},
        // The inner delivery changes the list: the outer one still goes on
        // with the list it began with.
        {"the first sends again and the inner second destroys the first",
         [](GameObject* go, Step* a, Step* b, Step*) {
             // The outer delivery logs a and starts the inner one, which logs a, b and c; a has no
             // action left by then, and b destroys it. The outer one then goes on with b and c,
             // giving a, a, b, c, b, c.
             a->act = [go] { go->SendMessage("Hop"); };
             b->act = [a] { Object::DestroyImmediate(a); };
         },
         {"a", "a", "b", "c", "b", "c"}},
    };
    for (const Case& c : cases) {
        j.clear();
        GameObject* go = GameObject::Create("go");
        Step* steps[3];
        for (int i = 0; i < 3; ++i) {
            steps[i] = go->AddComponent<Step>();
            steps[i]->tag = std::string(1, static_cast<char>('a' + i));
            steps[i]->log = &j;
        }
        c.arm(go, steps[0], steps[1], steps[2]);
        go->SendMessage("Hop");
        EXPECT_EQ(j, c.log) << c.what;
        // In the case that destroys the object this is a second destroy, which has no effect. The
        // pointer is still valid because no frame has ended; the Frame below closes the case
        // before the next one starts.
        Object::DestroyImmediate(go);
        Frame(0.01);
    }
    // A component added by a handler answers the next delivery.
    j.clear();
    GameObject* go = GameObject::Create("go");
    Step* a = go->AddComponent<Step>();
    a->tag = "a";
    a->log = &j;
    a->act = [this, go] {
        Step* d = go->AddComponent<Step>();
        d->tag = "d";
        d->log = &j;
    };
    // The first send logs a and adds d without reaching it; the second logs a and d. The action is
    // spent by then, so no second d is added and the journal is a, a, d.
    go->SendMessage("Hop");
    go->SendMessage("Hop");
    EXPECT_EQ(j, (std::vector<std::string>{"a", "a", "d"}));
}

TEST_F(ObjectTest, ActivationFollowsTheHierarchy) {

    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    b->transform()->SetParent(a->transform());
    b->AddComponent<Recorder>(&j, "b");
    j.clear();

    a->SetActive(false);
    // activeSelf is the object's own switch and ignores the parent; activeInHierarchy also needs
    // every ancestor to be active.
    EXPECT_TRUE(b->activeSelf());
    EXPECT_FALSE(b->activeInHierarchy());
    // The object is already inactive through its parent, so this only changes its own switch and
    // calls nothing. The one OnEnable comes when both switches are on again.
    b->SetActive(false);
    a->SetActive(true);  // b stays inactive: no calls
    b->SetActive(true);
    b->transform()->SetParent(nullptr);
    b->transform()->SetParent(a->transform());  // still active: no calls
    std::vector<std::string> want = {"b.OnDisable", "b.OnEnable"};
    EXPECT_EQ(j, want);

    // Added to an inactive object: wakes on first activation.
    j.clear();
    GameObject* c = GameObject::Create("c");
    c->SetActive(false);
    Recorder* r = c->AddComponent<Recorder>(&j, "c");
    // The behaviour is disabled while its object is inactive, so activating the object is not
    // enough for OnEnable; set_enabled(true) must follow. The journal must end with one Awake and
    // then one OnEnable.
    r->set_enabled(false);
    EXPECT_TRUE(j.empty());
    c->SetActive(true);
    r->set_enabled(true);
    want = {"c.Awake", "c.OnEnable"};
    EXPECT_EQ(j, want);
}

TEST_F(ObjectTest, LayerNamesAndIds) {
    struct Case {
        const char* name;
        int id;
    };
    const Case cases[] = {{"Default", 0}, {"UI", 5}, {"Water", 4}, {"Player", 13}, {"Shadow_Only", 20},
                          {"NoSuchLayer", -1}, {"", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine::LayerMask::NameToLayer(c.name), c.id) << c.name;
        // Unknown names give -1, which is not a layer, so the way back from id to name is checked
        // only for real ids.
        if (c.id >= 0) {
            EXPECT_EQ(engine::LayerMask::LayerToName(c.id), c.name);
        }
    }
    EXPECT_EQ(engine::LayerMask::LayerToName(40), "");
    // An unknown name must add no bit: "Default" is bit 0 and "UI" is bit 5, giving 1 + 32 = 33.
    EXPECT_EQ(engine::LayerMask::GetMask({"Default", "UI", "nope"}), 1 | (1 << 5));
    engine::LayerMask::SetLayerName(30, "Custom");
    EXPECT_EQ(engine::LayerMask::NameToLayer("Custom"), 30);
    // Layer names are shared by the whole process, not held by the fixture's objects, so the
    // custom name is removed here before it can reach another test.
    engine::LayerMask::ResetNames();
    EXPECT_EQ(engine::LayerMask::NameToLayer("Custom"), -1);
    GameObject* go = GameObject::Create("l");
    // A layer number out of range is not stored: the object still reads as layer 0.
    go->set_layer(99);
    EXPECT_EQ(go->layer(), 0);
}

}  // namespace
}  // namespace enginetest
