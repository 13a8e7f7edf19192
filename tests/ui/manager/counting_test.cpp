// Use counting, cache times and the release pass of the UI resource
// manager.
#include <cmath>
#include <limits>

#include "script/LuaScriptMgr.h"
#include "tests/ui/manager/ManagerFixture.h"

namespace uirestest {
namespace {

using wc::ResourceType;
using wc::UIResourceManager;

// Walks one resource through its whole life: two users, each leaving in turn, one leaving twice,
// and at last registrations that have no user at all.
TEST_F(ManagerTest, AnObjectHoldsOneRegistrationAndTheCountFollowsItsObjects) {
    auto* a = engine::GameObject::Create("a");
    auto* b = engine::GameObject::Create("b");
    At(3);
    mgr->AddResRefMap(a, "atlas1", ResourceType::Type_Atlas);
    // The object is already registered for atlas1, so this call makes no record for atlas2. The
    // first registration stands until it is released.
    mgr->AddResRefMap(a, "atlas2", ResourceType::Type_Atlas);  // a second resource for the same object
    EXPECT_EQ(Record("atlas2"), nullptr);
    mgr->AddResRefMap(b, "atlas1", ResourceType::Type_Atlas);
    ASSERT_NE(Record("atlas1"), nullptr);
    EXPECT_EQ(Record("atlas1")->count, 2);
    // While anyone uses the resource its time holds a marker, not a clock value. A real time is
    // written only when the count reaches 0, as at 7 below.
    EXPECT_EQ(Record("atlas1")->time, wc::RemoveResInfo::kInUse);

    At(7);
    // The release looks up what the object was registered for and ignores the name passed in. That
    // is why a wrong name, and the empty one below, still lower atlas1.
    mgr->ReduceResRefCount(a, "ignored: the registered name counts");
    EXPECT_EQ(Record("atlas1")->count, 1);
    mgr->ReduceResRefCount(b, "");
    EXPECT_EQ(Record("atlas1")->count, 0);
    EXPECT_EQ(Record("atlas1")->time, 7) << "idle from the moment the last user went";
    // Releasing an object twice must not push the count below zero, or the next user would not
    // bring it back to one and the resource would look idle while in use.
    mgr->ReduceResRefCount(b, "atlas1");  // not registered any more
    EXPECT_EQ(Record("atlas1")->count, 0);

    // Without an object: an idle record, once.
    At(9);
    // With no object there is nothing to wait for, so the record starts at count 0 and ages from
    // the current time, 9.
    mgr->AddResRefMap(nullptr, "icons", ResourceType::Type_Icon);
    // atlas1 already has a record, so this registration does not change its type from atlas to
    // icon.
    mgr->AddResRefMap(nullptr, "atlas1", ResourceType::Type_Icon);
    EXPECT_EQ(Record("icons")->count, 0);
    EXPECT_EQ(Record("icons")->time, 9);
    EXPECT_EQ(Record("atlas1")->resourceType, ResourceType::Type_Atlas);
}

TEST_F(ManagerTest, ResCacheTimeIsClampedAndNonTimesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        // The order of the cases matters. 10 is raised to 60 and 500 is cut to 180, then 100 is
        // stored, so that the three refused values after it can be seen to leave 100 alone. The
        // last case shows that the lower bound itself is accepted.
        float set, want;
    } cases[] = {{10, 60}, {500, 180}, {100, 100}, {nan, 100}, {inf, 100}, {-1, 100}, {60, 60}};
    wctest::LogCapture log;
    for (const Case& c : cases) {
        UIResourceManager::set_ResCacheTime(c.set);
        EXPECT_EQ(UIResourceManager::ResCacheTime(), c.want) << c.set;
    }
    // Of the seven values four are accepted, clamped or not, and log the new time. The NaN, the
    // infinity and the negative one log a refusal instead.
    EXPECT_EQ(log.Count("Set Atlas Cache Time="), 4u) << log.Text();
    EXPECT_EQ(log.Count("UIResourceManager.ResCacheTime refused"), 3u) << log.Text();
}

// The time for a resource is the larger of its type's time and the one set for its name, so a name
// can lengthen a stay but not shorten it.
TEST_F(ManagerTest, CacheTimeByTypeAndOnlyLargerOverrides) {
    mgr->SetResCacheTime("short", 30);
    mgr->SetResCacheTime("long", 90);
    mgr->SetResCacheTime("bad", std::numeric_limits<float>::quiet_NaN());
    mgr->SetResCacheTime("bad", -5);
    // Neither refused value leaves an entry behind, so a bad call does not count as a setting for
    // that name.
    EXPECT_EQ(mgr->ResCacheTimeDic.count("bad"), 0u);
    struct Case {
        ResourceType type;
        const char* name;
        float want;
    } cases[] = {
        {ResourceType::Type_Atlas, "x", 60},       {ResourceType::Type_Frame, "x", 60},
        {ResourceType::Type_Texture, "x", 60},     {ResourceType::Type_Icon, "x", 5},
        {ResourceType::Type_DynamicAtlas, "x", 5}, {ResourceType::Type_Atlas, "short", 60},
        {ResourceType::Type_Atlas, "long", 90},    {ResourceType::Type_Icon, "short", 30},
    };
    // "short" is set to 30. For an atlas the type's 60 wins, for an icon 30 beats the type's 5.
    // "long" at 90 beats the atlas's 60.
    for (const Case& c : cases)
        EXPECT_EQ(mgr->GetResCacheTime(c.type, c.name), c.want) << c.name << " " << static_cast<int>(c.type);
}

// Steps the clock by hand past two separate limits, the second between passes and the 60 seconds
// of idling, so that each one holds something back on its own.
TEST_F(ManagerTest, TheReleasePassRunsOnceASecondAndTakesWhatIsIdleLongEnough) {
    auto tex = std::make_shared<engine::Texture2D>(2, 2);
    auto* user = engine::GameObject::Create("user");
    // One texture under three keys is enough, because the test watches which entries leave the map
    // and not the texture itself.
    for (const char* key : {"Icons/a", "Icons/b", "Icons/held"}) mgr->TextureCacheMap[key] = tex;
    At(0);
    mgr->AddResRefMap(nullptr, "Icons/a", ResourceType::Type_Texture);
    At(30);
    mgr->AddResRefMap(nullptr, "Icons/b", ResourceType::Type_Texture);
    mgr->AddResRefMap(user, "Icons/held", ResourceType::Type_Texture);

    // Icons/a has been idle for 59.5 of its 60 seconds, so this pass removes nothing. It still
    // counts as a pass, and the next one has to wait until 60.5.
    At(59.5f);
    mgr->TryUnloadUIResouce(false);
    EXPECT_EQ(mgr->TextureCacheMap.size(), 3u);
    At(60.2f);  // idle long enough, but within a second of the last pass
    mgr->TryUnloadUIResouce(false);
    EXPECT_EQ(mgr->TextureCacheMap.count("Icons/a"), 1u);
    // Now 1.1 seconds after the last pass. Icons/a is 60.6 seconds idle and goes together with its
    // record, while Icons/b has only reached 30.6 and stays.
    At(60.6f);
    mgr->TryUnloadUIResouce(false);
    EXPECT_EQ(mgr->TextureCacheMap.count("Icons/a"), 0u);
    EXPECT_EQ(Record("Icons/a"), nullptr);
    EXPECT_EQ(mgr->TextureCacheMap.count("Icons/b"), 1u);

    // Forced: everything idle at once, nothing in use.
    mgr->TryUnloadUIResouce(true);
    // The clock has not moved since the last pass and Icons/b is far from its 60 seconds, so
    // forcing skips both limits. It does not skip the use count, which is what keeps Icons/held.
    EXPECT_EQ(mgr->TextureCacheMap.count("Icons/b"), 0u);
    EXPECT_EQ(mgr->TextureCacheMap.count("Icons/held"), 1u);
    EXPECT_EQ(Record("Icons/held")->count, 1);
}

TEST_F(ManagerTest, CreationMakesOnePersistentObjectAndInstallsTheHubHooks) {
    engine::GameObject* go = engine::GameObject::Find("UI_Resource");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->transform()->position().x, -10000);
    EXPECT_EQ(go->GetComponent<UIResourceManager>(), mgr);
    UIResourceManager::CreateInstance();  // a second call changes nothing
    EXPECT_EQ(UIResourceManager::existing(), mgr);
    EXPECT_EQ(go->GetComponents<UIResourceManager>().size(), 1u);
    // Goes through the hub's own list, so a hook that is added there and not installed by the
    // manager fails this test until it is installed or named in the exceptions below.
    for (const wc::RequiredHook& hook : wc::ResCommon::RequiredHooks()) {
        const std::string name(hook.name);
        // The driver's own (the coroutine host, the low-memory purge, the
        // delayed unload) and the later windows' hooks are not the manager's.
        if (name.find("startCoroutineFunc") != std::string::npos || name.find("onLowMemory") != std::string::npos ||
            name.find("delayToUnload") != std::string::npos || name.find("loadTextureFromB") != std::string::npos)
            continue;
        EXPECT_FALSE(hook.atDefault()) << name;
    }
}

}  // namespace
}  // namespace uirestest

namespace uirestest {
namespace {

// The settings script arrives by download: it runs as source text from the
// packaged copy or a recorded update, never as a precompiled chunk, and a
// writable copy the update did not record is passed over.
TEST_F(ManagerTest, TheSettingsScriptRunsOnlyAsRecordedSourceText) {
    const std::string path = "/misc/android/panel_setting.lua";
    struct Case {
        const char* what;
        // The precompiled case gives its length of 5 because its last byte is zero, which would
        // end a plain C string one byte early. An empty writable text means that no such file is
        // written.
        std::string packaged, writable;
        // Shows which copy ran, if any. 2 in the last case means the packaged text ran and not the
        // writable one beside it, while 0 means that nothing did.
        double ran;  // the value of panel_ran afterwards
        const char* line;
    } cases[] = {
        {"packaged source runs", "panel_ran = 1", "", 1, nullptr},
        {"a precompiled chunk is refused", std::string("\x1bLJ\x02\x00", 5) + "junk", "", 0,
         "a precompiled chunk is not run"},
        {"an unrecorded writable copy is passed over", "panel_ran = 2", "panel_ran = 3", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the result of the case before, so a script that does not run leaves 0 and not an
        // old value.
        wc::LuaScriptMgr::GetInstance().DoString("panel_ran = 0");
        Packaged(path, c.packaged);
        if (!c.writable.empty()) Writable(path, c.writable);
        wctest::LogCapture log;
        mgr->ReloadSetting();
        auto ran = wc::LuaScriptMgr::GetInstance().DoString("return panel_ran");
        ASSERT_TRUE(ran && !ran->empty());
        EXPECT_EQ(ran->at(0).Number(), c.ran);
        // The reload logs this line even when the chunk is refused, so it proves only that a
        // reload was tried. The value read back is what tells whether the script ran.
        EXPECT_TRUE(log.Has("UIResourceManager Reload Setting")) << log.Text();
        if (c.line) {
            EXPECT_TRUE(log.Has(c.line)) << log.Text();
        }
    }
    // Drops the script state, so panel_ran and whatever else the scripts set do not reach later
    // tests.
    wc::LuaScriptMgr::DestroyInstance();
}

}  // namespace
}  // namespace uirestest
