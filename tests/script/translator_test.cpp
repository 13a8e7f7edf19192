// The object table: ids, identity of host objects in the scripts, collection
// of userdata, delayed destroys, destroyed engine objects.
#include <filesystem>
#include <fstream>

#include "engine/app/Application.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "native/kuvra/kuvra.h"
#include "script/LuaStack.h"
#include "script/ObjectTranslator.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/support/FrameClock.h"

namespace wc::test {
namespace {

struct Thing {
    int value = 0;
};

// Kill destroys the engine object while the test's shared_ptr keeps the C++ memory, so a dead
// object can still be handed to the translator.
class TestEngineObject : public engine::Object {
public:
    TestEngineObject() : engine::Object("probe") {}
    void Kill() { DestroyNow(); }
};

class TranslatorTest : public LuaFixture {
protected:
    // The base SetUp has to come first, since it provides the state in which these classes are
    // registered.
    void SetUp() override {
        LuaFixture::SetUp();
        state->BeginModule(nullptr);
        state->BeginClass<Thing>("Thing");
        state->EndClass();
        state->BeginClass<TestEngineObject, engine::Object>("TestEngineObject");
        state->EndClass();
        state->EndModule();
    }
    // Reads the id stored in the userdata on top and leaves the stack as it was.
    int IdOfTop() { return native::kuvra_rawnetobj(L, -1); }
};

TEST(ObjectPool, IdsReusedLastFreedFirstAndOneNeverGiven) {
    LuaObjectPool pool;
    auto o = [] { return HostObject::Shared(std::make_shared<Thing>()); };
    int a = pool.Add(o()), b = pool.Add(o()), c = pool.Add(o());
    // Ids 0 and 1 are not handed out, so the first object gets 2.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 4);
    // 3 is freed first and 2 second, so the next Add calls return 2 and then 3.
    pool.Remove(b);
    pool.Remove(a);
    EXPECT_EQ(pool.Add(o()), a);
    EXPECT_EQ(pool.Add(o()), b);
    pool.Remove(1);  // the null id stays out of the free list
    for (int i = 0; i < 5; ++i) EXPECT_NE(pool.Add(o()), 1);
    HostObject out;
    // 0 and Count() lie outside the valid ids and fail. Id 1 succeeds with an empty object, which
    // tells null apart from a bad id.
    EXPECT_FALSE(pool.TryGetValue(0, out));
    EXPECT_FALSE(pool.TryGetValue(pool.Count(), out));
    EXPECT_TRUE(pool.TryGetValue(1, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(TranslatorTest, OneObjectOneUserdataUntilCollected) {
    auto thing = std::make_shared<Thing>();
    LuaStack::Push(L, thing);
    int first = IdOfTop();
    LuaStack::Push(L, thing);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // The stack slots are references too, so the userdata can be collected only once they are
    // cleared.
    lua_settop(L, 0);
    FullGC();
    EXPECT_EQ(state->translator->GetObjCnt(), 0);
    EXPECT_EQ(thing.use_count(), 1);  // the table let go of it
    LuaStack::Push(L, thing);
    EXPECT_EQ(IdOfTop(), first);  // the freed id comes back first
    lua_settop(L, 0);
}

// The virtual destructor lets the real class be found at run time from a Base2 pointer.
struct Base2 {
    virtual ~Base2() = default;
    int b = 0;
};
struct Multi : Thing, Base2 {};

TEST_F(TranslatorTest, ObjectsAreFoundThroughAnyBasePointer) {
    state->BeginModule(nullptr);
    state->BeginClass<Multi, Base2>("Multi");
    state->EndClass();
    state->EndModule();
    auto m = std::make_shared<Multi>();
    // The object goes in under its base type. Lookups by the base pointer and by the full object
    // must both answer the one id given here.
    std::shared_ptr<Base2> asBase = m;
    LuaStack::Push(L, asBase);
    int pushed = IdOfTop();
    // -1 is no valid id, so a lookup that leaves it unwritten cannot pass.
    int id = -1;
    ASSERT_TRUE(state->translator->Getudata(static_cast<Base2*>(m.get()), id));
    EXPECT_EQ(id, pushed);
    ASSERT_TRUE(state->translator->Getudata(m.get(), id));
    EXPECT_EQ(id, pushed);
    // Read back as its base class through the recorded conversion.
    EXPECT_EQ(LuaStack::CheckObjectAs<Base2>(L, -1).get(), asBase.get());
    lua_settop(L, 0);
}

TEST_F(TranslatorTest, StaleCollectorKeepsTheNewerUserdata) {
    // The object got a second userdata before the first one's collector ran;
    // that collector must not cut the object from its newer userdata.
    auto thing = HostObject::Shared(std::make_shared<Thing>());
    ObjectTranslator& t = *state->translator;
    int oldId = t.AddObject(thing);
    int newId = t.AddObject(thing);
    // RemoveObject is called directly in place of the collector. The object now maps to newId, so
    // removing oldId may free that slot but must leave the mapping alone.
    t.RemoveObject(oldId);
    int id = -1;
    ASSERT_TRUE(t.Getudata(thing.get(), id));
    EXPECT_EQ(id, newId);
}

TEST_F(TranslatorTest, DelayedDestroyCountsFramesDown) {
    std::vector<engine::Object*> destroyed;
    // The hook is static, so the old one is kept and put back. The replacement only records the
    // object and destroys nothing.
    auto oldHook = ObjectTranslator::destroyEngineObject;
    ObjectTranslator::destroyEngineObject = [&](const HostObject& o) { destroyed.push_back(o.engineObject()); };
    wctest::FrameClock clock;
    // Each Collect takes one frame of 0.125 s off the delay of 0.5 s: 0.125 is left after the
    // third call and nothing after the fourth. These values are exact in binary, so rounding
    // cannot shift the frame.
    clock.Frame(0.125);
    auto obj = std::make_shared<TestEngineObject>();
    LuaStack::Push(L, obj.get());
    int id = IdOfTop();
    // The global keeps the userdata from being collected, which would release its id before the
    // delay is over.
    lua_setglobal(L, "keep");
    state->translator->DelayDestroy(id, 0.5f);
    for (int frame = 1; frame <= 3; ++frame) {
        state->Collect();
        EXPECT_TRUE(destroyed.empty()) << frame;
    }
    state->Collect();
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0], obj.get());
    // The recording hook left the object alive, so the null seen here comes from the translator's
    // own entry being cleared.
    Run("gone = kuvra.isnull(keep)");
    EXPECT_TRUE((*state)["gone"].Bool());
    ObjectTranslator::destroyEngineObject = oldHook;
}

TEST_F(TranslatorTest, DestroyedEngineObjectsBecomeNil) {
    auto obj = std::make_shared<TestEngineObject>();
    LuaStack::Push(L, obj.get());
    lua_setglobal(L, "o");
    Run("before = kuvra.isnull(o)");
    EXPECT_FALSE((*state)["before"].Bool());
    obj->Kill();
    // A userdata handed out earlier does not turn into a Lua nil. Scripts notice the death through
    // kuvra.isnull or by comparing with null.
    Run("after = kuvra.isnull(o) eq = (o == null)");
    EXPECT_TRUE((*state)["after"].Bool());
    // A new push of the dead object gives a real nil, unlike the old userdata in o, which the
    // reads below still find and report as null.
    LuaStack::Push(L, obj.get());
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_getglobal(L, "o");
    EXPECT_TRUE(LuaStack::ToObject(L, -1).IsNull());
    EXPECT_TRUE(LuaStack::CheckObject(L, -1, LuaType::Of<TestEngineObject>()).empty());
    EXPECT_TRUE(LuaStack::ToVarObject(L, -1).Get<HostObject>()->IsNull());
    lua_settop(L, 0);
    // Only the entry behind o counts; pushing the dead object again added none.
    EXPECT_EQ(state->translator->GetNullObjCnt(), 1);
}

// The name getter and setter called raw with an instance of an unrelated
// class: a script error naming the class, never a null dereference.
TEST_F(TranslatorTest, EngineObjectNameChecksItsInstance) {
    LuaStack::Push(L, HostObject(std::make_shared<Thing>(), LuaType::Of<Thing>()));
    lua_setglobal(L, "thing");
    auto obj = std::make_shared<TestEngineObject>();
    LuaStack::Push(L, obj.get());
    lua_setglobal(L, "o");
    // The raw accessors are taken from the '.get' and '.set' tables, so any value can be passed as
    // the instance. The last two lines use a proper one and show that both still work.
    Run(R"(
        local O = MirelEngine.Object
        get_ok, get_err = pcall(O['.get'].name, thing)
        set_ok, set_err = pcall(O['.set'].name, thing, 'x')
        O['.set'].name(o, 'renamed')
        name = O['.get'].name(o)
    )");
    EXPECT_FALSE((*state)["get_ok"].Bool());
    EXPECT_FALSE((*state)["set_ok"].Bool());
    EXPECT_NE((*state)["get_err"].String().find("MirelEngine.Object expected, got test.Thing"), std::string::npos)
        << (*state)["get_err"].String();
    EXPECT_NE((*state)["set_err"].String().find("MirelEngine.Object expected"), std::string::npos);
    EXPECT_EQ((*state)["name"].String(), "renamed");
}

TEST_F(TranslatorTest, SnapshotWithStatisticsOffWritesNothing) {
    auto dir = std::filesystem::temp_directory_path() / ("wc_snap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Application::persistentDataPath = dir.string();
    // The counter gives the number in the file name, so 0 makes the next snapshot snap0.txt.
    ObjectTranslator::counter = 0;
    ObjectTranslator::openLuaNilDebug = false;
    // An old file is put in the way: with statistics off it must be gone afterwards, so nobody
    // takes it for a current snapshot. The object count is still logged.
    std::ofstream(dir / "snap0.txt") << "old";
    state->translator->PrintLuaObject();
    EXPECT_FALSE(std::filesystem::exists(dir / "snap0.txt"));
    EXPECT_EQ(Count(4, "ObjectTranslator.PrintLuaObject objects.count["), 1);
    std::filesystem::remove_all(dir);
}

TEST_F(TranslatorTest, SnapshotListsObjectsAddedWithStatisticsOn) {
    auto dir = std::filesystem::temp_directory_path() / ("wc_snap_on_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Application::persistentDataPath = dir.string();
    ObjectTranslator::counter = 0;
    // Statistics are switched on before the push, because the added names are recorded as objects
    // come in.
    state->translator->OpenLuaObjectStatistic();
    auto thing = std::make_shared<Thing>();
    LuaStack::Push(L, thing);
    lua_setglobal(L, "held");
    state->translator->PrintLuaObject();
    // The flag is static and would carry over into later tests. It is cleared before the ASSERT
    // below, which can leave the body early.
    ObjectTranslator::openLuaNilDebug = false;
    std::ifstream in(dir / "snap0.txt");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    SCOPED_TRACE(line);
    EXPECT_NE(line.find("\tcurrent_name[test.Thing]"), std::string::npos);
    EXPECT_NE(line.find("\tadd_name[test.Thing]"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wc::test

namespace wc::test {
namespace {

// A component class of this test alone, so a search by its type has one known answer.
class Marker : public engine::Cloneable<Marker, engine::Component> {};

TEST_F(TranslatorTest, EngineObjectClassFindsCopiesAndDestroys) {
    // Parents are registered along with Marker so that kuvra.typeof finds the class and go reaches
    // GetInstanceID through Object.
    state->BeginModule(nullptr);
    state->BeginModule("MirelEngine");
    state->BeginClass<engine::Component, engine::Object>("Component");
    state->EndClass();
    state->BeginClass<engine::GameObject, engine::Object>("GameObject");
    state->EndClass();
    state->BeginClass<Marker, engine::Component>("Marker");
    state->EndClass();
    state->EndModule();
    state->EndModule();
    engine::GameObject* go = engine::GameObject::Create("holder");
    go->AddComponent<Marker>();
    LuaStack::Push(L, go);
    lua_setglobal(L, "go");
    // The search comes before Instantiate, while the holder's Marker is the only one.
    // DestroyImmediate takes effect at once, so copy is null within the same chunk.
    Run(R"(
        local O = MirelEngine.Object
        found = O.FindObjectOfType(kuvra.typeof(MirelEngine.Marker))
        all = O.FindObjectsOfType(kuvra.typeof(MirelEngine.Marker)).Length
        copy = O.Instantiate(go)
        copy_name = copy.name
        O.DestroyImmediate(copy)
        copy_gone = kuvra.isnull(copy)
        id_ok = go:GetInstanceID() > 0
    )");
    EXPECT_TRUE((*state)["found"].Is<HostObject>());
    EXPECT_EQ((*state)["all"].Number(), 1);
    EXPECT_EQ((*state)["copy_name"].String(), "holder(Clone)");
    EXPECT_TRUE((*state)["copy_gone"].Bool());
    EXPECT_TRUE((*state)["id_ok"].Bool());
    // Destroying the scene's objects ends go as well, so the C++ pointer must not be used from
    // here on; the script's handle stays usable and reads as null.
    engine::Scene::DestroyAll();
    Run("after = kuvra.isnull(go)");
    EXPECT_TRUE((*state)["after"].Bool());
}

}  // namespace
}  // namespace wc::test
