// The checked-in manifest of script names against the live Lua tables: every
// name of a bound class is registered where the manifest puts it, nothing
// else is, and the names still waiting for their host member are exactly
// the ones the manifest lists as pending.
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "bindings/LuaBinder.h"
#include "script/LuaState.h"
#include "tests/bindings/BindingFixture.h"

namespace bindtest {
namespace {

using Names = std::set<std::string>;

// The path is built from WC_SOURCE_DIR, so the test reads the manifest in the source tree, not a
// copy beside the test binary. The stream check is an EXPECT because GoogleTest's ASSERT macros
// need a function returning void. When the file can't be opened, that check records the failure
// first and the parse then throws on the empty input, which ends the test.
nlohmann::json LoadManifest() {
    std::ifstream in(std::string(WC_SOURCE_DIR) + "/bindings/manifest/classes.json");
    EXPECT_TRUE(in.good());
    return nlohmann::json::parse(in);
}

// The helpers work directly on the fixture's Lua stack. PushClass leaves one value for the caller
// to drop, while Functions and Accessors leave the stack as they found it. Both of these take an
// absolute index, since a negative one would point at something else after their first push.
class ManifestTest : public BindingTest {
protected:
    // Pushes the class table of module.name (nil when absent).
    void PushClass(const std::string& module, const std::string& name) {
        if (module.empty()) {
            lua_getglobal(L, name.c_str());
            return;
        }
        lua_getglobal(L, module.c_str());
        // A missing module leaves its nil on the stack as the answer, so the caller finds one
        // pushed value whichever way this returns.
        if (!lua_istable(L, -1)) return;
        lua_getfield(L, -1, name.c_str());
        // Takes the module table out from under the class, so that the class is the single value
        // left.
        lua_remove(L, -2);
    }
    // Collects the names of the C functions stored in the table itself. lua_next walks the raw
    // table and ignores metatables, so an entry reached through inheritance is not counted for the
    // derived class.
    Names Functions(int table) {
        Names out;
        lua_pushnil(L);
        while (lua_next(L, table)) {
            // The key's type is tested before lua_tostring, because that call turns a number key
            // into a string in place and lua_next would then lose its position.
            if (lua_type(L, -2) == LUA_TSTRING) {
                std::string k = lua_tostring(L, -2);
                // Names with a leading dot, such as the ".get" and ".set" tables, and the three
                // listed metamethods are the binder's own plumbing. "__eq" and "__tostring" are
                // not filtered out, so the manifest has to list them among a class's marks.
                bool internal = k.empty() || k[0] == '.' || k == "__index" || k == "__newindex" || k == "__gc";
                if (!internal && lua_iscfunction(L, -1)) out.insert(k);
            }
            // Drops the value but keeps the key, from which lua_next continues.
            lua_pop(L, 1);
        }
        return out;
    }
    // Returns the keys of an accessor table, where field is ".get" or ".set". A class without that
    // table gives an empty set, which matches a manifest entry that expects no getters or setters.
    Names Accessors(int table, const char* field) {
        Names out;
        lua_getfield(L, table, field);
        if (lua_istable(L, -1)) {
            int t = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, t)) {
                out.insert(lua_tostring(L, -2));
                lua_pop(L, 1);
            }
        }
        // Removes the accessor table, or the nil pushed in its place, so the stack is level on
        // both paths.
        lua_pop(L, 1);
        return out;
    }
};

TEST_F(ManifestTest, BoundClassesFollowTheManifestOrder) {
    nlohmann::json m = LoadManifest();
    std::set<std::pair<std::string, std::string>> marked, registered;
    for (const auto& c : m["classes"])
        if (c["bound"].get<bool>()) marked.insert({c["module"].get<std::string>(), c["name"].get<std::string>()});
    // Modules in their order; global classes in theirs (a subsequence of the
    // full order, so a class joining later finds its place).
    const auto& modules = m["moduleOrder"];
    // A global class has an empty module name, and the module walk below looks that up as well, so
    // moduleOrder needs an entry for it besides the names in globalOrder.
    const auto& global = m["globalOrder"];
    // Both positions only move forward and stay on a match, so neighbouring classes of one module
    // share it. With the order A, B and classes from A, B, A, the third class starts at index 1,
    // runs to 2, the end of the list, and fails. Later classes then fail too, so the first message
    // is the one to look at.
    std::size_t mi = 0, gi = 0;
    for (const auto& b : wc::LuaBinder::BoundClasses()) {
        SCOPED_TRACE(b.module + "." + b.name);
        registered.insert({b.module, b.name});
        while (mi < modules.size() && modules[mi].get<std::string>() != b.module) ++mi;
        EXPECT_LT(mi, modules.size()) << "module out of order";
        if (b.module.empty()) {
            while (gi < global.size() && global[gi].get<std::string>() != b.name) ++gi;
            EXPECT_LT(gi, global.size()) << "global class out of order";
        }
    }
    // The walk above checks order alone. Comparing the sets finds a class marked as bound but not
    // registered, and the reverse.
    EXPECT_EQ(registered, marked);
}

TEST_F(ManifestTest, EveryNameIsRegisteredInItsPlace) {
    nlohmann::json m = LoadManifest();
    std::vector<std::string> modules;
    for (const auto& mod : m["moduleOrder"]) modules.push_back(mod);
    for (const auto& cls : m["classes"]) {
        const std::string module = cls["module"], name = cls["name"];
        SCOPED_TRACE(module + "." + name);
        // The stack height is saved so that each way out of the loop body can drop whatever
        // PushClass and the checks left behind.
        int top = lua_gettop(L);
        PushClass(module, name);
        // A class not marked as bound must be absent from Lua. Binding one therefore means setting
        // its flag in the manifest in the same change.
        if (!cls["bound"].get<bool>()) {
            EXPECT_TRUE(lua_isnil(L, -1)) << "registered but not marked as bound";
            lua_settop(L, top);
            continue;
        }
        ASSERT_TRUE(lua_istable(L, -1)) << "class table missing";
        int t = lua_gettop(L);

        // Pending names are left out of the expected sets, and those sets are compared for
        // equality below. A pending name that gets registered therefore fails the test until it is
        // taken off the list.
        Names pending(cls["pending"].begin(), cls["pending"].end());
        // The set "listed" gathers names whether pending or not, and serves to check the pending
        // list itself.
        Names listed, functions, getters, setters;
        for (const auto& f : cls["functions"]) {
            listed.insert(f);
            if (!pending.count(f)) functions.insert(f);
        }
        // Marks are registered as ordinary C functions, so they join the same expected set as the
        // functions.
        for (const auto& f : cls["marks"]) {
            listed.insert(f);
            if (!pending.count(f)) functions.insert(f);
        }
        // A variable can be pending as a whole or for its setter alone. Take "speed" with an
        // access that is neither "r" nor "w": pending "speed.set" leaves it a getter and no
        // setter, while pending "speed" removes both.
        for (const auto& v : cls["variables"]) {
            const std::string n = v["name"], access = v["access"];
            listed.insert(n);
            listed.insert(n + ".set");
            if (pending.count(n)) continue;
            if (access != "w") getters.insert(n);
            if (access != "r" && !pending.count(n + ".set")) setters.insert(n);
        }
        // Catches a misspelt or outdated pending entry, which would otherwise excuse nothing and
        // go unnoticed.
        for (const std::string& p : pending) EXPECT_TRUE(listed.count(p)) << "pending name not in the manifest: " << p;

        EXPECT_EQ(Functions(t), functions);
        EXPECT_EQ(Accessors(t, ".get"), getters);
        EXPECT_EQ(Accessors(t, ".set"), setters);
        lua_settop(L, top);

        // Nowhere else: no other module holds a table of that name.
        for (const std::string& other : modules) {
            if (other == module) continue;
            // This also gives nil when the other module has no table at all, so modules without
            // bound classes pass.
            PushClass(other, name);
            EXPECT_TRUE(lua_isnil(L, -1)) << "also registered in module '" << other << "'";
            lua_settop(L, top);
        }
    }
}

// The fixed entries each class of the core, driver, resource, network,
// platform and widget toolkit groups must have, written down from the class
// lists (not from the code or the manifest): "New" where scripts construct
// it, "__eq" where it has the equality entry, and "__tostring" and
// "GetClassType" on every class, a static library having "GetClassType"
// only.
struct Marked {
    const char* module;
    const char* name;
    // Selects the row of ExpectedMarks. New and Eq exclude each other: no class in this list has
    // both a constructor and an equality entry.
    enum Kind { Plain, New, Eq, Static } kind;
};
// An empty module means a global class. A nested class names its outer class as the module, as
// QualityInfo does with HardWareQuality, because it is stored as a field of the outer class's
// table and PushClass finds it there.
constexpr Marked kMarkedClasses[] = {
    {"", "ZLog", Marked::New},
    {"", "Util", Marked::New},
    {"CookieManagerSpace", "CookieManager", Marked::New},
    {"", "CommonConst", Marked::New},
    {"", "HardWareQuality", Marked::Plain},
    {"HardWareQuality", "QualityInfo", Marked::New},
    {"", "SyncResLoader", Marked::New},
    {"", "UpdateRes", Marked::New},
    {"", "UILoadPanel", Marked::Eq},
    {"", "AsyncResLoader", Marked::New},
    {"", "NetManager", Marked::New},
    {"", "UIResourceManager", Marked::Eq},
    {"", "HttpManager", Marked::New},
    {"", "HeartbeatThread", Marked::New},
    {"", "PlatformSDK", Marked::New},
    {"", "StatHelper", Marked::Eq},
    {"", "WDevice", Marked::New},
    {"", "UploadFile", Marked::New},
    {"", "ImagePicker", Marked::New},
    {"", "NoticePush", Marked::New},
    {"", "SoundRecorder", Marked::New},
    {"", "CSSleepManager", Marked::Plain},
    {"", "WXHelper", Marked::Static},
    {"", "UIRect", Marked::Eq},
    {"UIRect", "AnchorPoint", Marked::New},
    {"", "UIWidget", Marked::Eq},
    {"", "UIBasicSprite", Marked::Eq},
    {"", "UISprite", Marked::Eq},
    {"", "UITexture", Marked::Eq},
    {"", "UILabel", Marked::Eq},
    {"", "UIPanel", Marked::Eq},
    {"", "UIDrawCall", Marked::Eq},
    {"", "UIAtlas", Marked::Eq},
    {"", "UIRoot", Marked::Eq},
    {"", "UICamera", Marked::Eq},
    {"", "UIAnchor", Marked::Eq},
    {"", "UIWidgetContainer", Marked::Eq},
    {"", "UIButton", Marked::Eq},
    {"", "UIButtonScale", Marked::Eq},
    {"", "UIProgressBar", Marked::Eq},
    {"", "UISlider", Marked::Eq},
    {"", "UIScrollBar", Marked::Eq},
    {"", "UIToggle", Marked::Eq},
    {"", "UIInput", Marked::Eq},
    {"", "UIPopupList", Marked::Eq},
    {"", "UIScrollView", Marked::Eq},
    {"", "UIDragScrollView", Marked::Eq},
    {"", "UIDragObject", Marked::Eq},
    {"", "UIGrid", Marked::Eq},
    {"", "UIEventListener", Marked::Eq},
    {"", "UITweener", Marked::Eq},
    {"", "TweenAlpha", Marked::Eq},
    {"", "TweenColor", Marked::Eq},
    {"", "TweenFOV", Marked::Eq},
    {"", "TweenOrthoSize", Marked::Eq},
    {"", "TweenPosition", Marked::Eq},
    {"", "TweenRotation", Marked::Eq},
    {"", "TweenScale", Marked::Eq},
    {"", "TweenLetters", Marked::Eq},
    {"TweenLetters", "AnimationProperties", Marked::New},
    {"", "TweenBlink", Marked::Eq},
    {"", "UIHelper", Marked::New},
    {"", "BrimTools", Marked::Static},
    {"", "BrimMath", Marked::Static},
};

Names ExpectedMarks(Marked::Kind kind) {
    switch (kind) {
        case Marked::Static: return {"GetClassType"};
        case Marked::New: return {"New", "__tostring", "GetClassType"};
        case Marked::Eq: return {"__eq", "__tostring", "GetClassType"};
        case Marked::Plain: break;
    }
    return {"__tostring", "GetClassType"};
}

TEST_F(ManifestTest, EveryClassHasItsFixedEntries) {
    nlohmann::json m = LoadManifest();
    // Narrows the live functions to these four names, so a class's other methods play no part in
    // this comparison.
    const Names fixed{"New", "__eq", "__tostring", "GetClassType"};
    for (const Marked& c : kMarkedClasses) {
        SCOPED_TRACE(std::string(c.module) + "." + c.name);
        const Names expected = ExpectedMarks(c.kind);
        const nlohmann::json* entry = nullptr;
        for (const auto& cls : m["classes"])
            if (cls["module"] == c.module && cls["name"] == c.name) entry = &cls;
        // Has to be an ASSERT, since entry is dereferenced next. It ends the whole test, so the
        // classes after a missing one are not checked in that run.
        ASSERT_NE(entry, nullptr) << "class missing from the manifest";
        EXPECT_EQ(Names((*entry)["marks"].begin(), (*entry)["marks"].end()), expected) << "manifest marks";
        // The manifest's marks are compared even for an unbound class. The live table is looked at
        // only once the class is bound.
        if (!(*entry)["bound"].get<bool>()) continue;
        int top = lua_gettop(L);
        PushClass(c.module, c.name);
        ASSERT_TRUE(lua_istable(L, -1)) << "class table missing";
        Names registered;
        for (const std::string& f : Functions(lua_gettop(L)))
            if (fixed.count(f)) registered.insert(f);
        EXPECT_EQ(registered, expected) << "registered entries";
        lua_settop(L, top);
    }
}

}  // namespace
}  // namespace bindtest
