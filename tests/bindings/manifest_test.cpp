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

nlohmann::json LoadManifest() {
    std::ifstream in(std::string(WC_SOURCE_DIR) + "/bindings/manifest/classes.json");
    EXPECT_TRUE(in.good());
    return nlohmann::json::parse(in);
}

class ManifestTest : public BindingTest {
protected:
    // Pushes the class table of module.name (nil when absent).
    void PushClass(const std::string& module, const std::string& name) {
        if (module.empty()) {
            lua_getglobal(L, name.c_str());
            return;
        }
        lua_getglobal(L, module.c_str());
        if (!lua_istable(L, -1)) return;
        lua_getfield(L, -1, name.c_str());
        lua_remove(L, -2);
    }
    Names Functions(int table) {
        Names out;
        lua_pushnil(L);
        while (lua_next(L, table)) {
            if (lua_type(L, -2) == LUA_TSTRING) {
                std::string k = lua_tostring(L, -2);
                bool internal = k.empty() || k[0] == '.' || k == "__index" || k == "__newindex" || k == "__gc";
                if (!internal && lua_iscfunction(L, -1)) out.insert(k);
            }
            lua_pop(L, 1);
        }
        return out;
    }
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
        lua_pop(L, 1);
        return out;
    }
};

TEST_F(ManifestTest, BoundClassesFollowTheManifestOrder) {
    nlohmann::json m = LoadManifest();
    auto bound = wc::LuaBinder::BoundClasses();
    ASSERT_EQ(bound.size(), m["classes"].size());
    for (std::size_t i = 0; i < bound.size(); ++i) {
        EXPECT_EQ(bound[i].module, m["classes"][i]["module"].get<std::string>());
        EXPECT_EQ(bound[i].name, m["classes"][i]["name"].get<std::string>());
    }
}

TEST_F(ManifestTest, EveryNameIsRegisteredInItsPlace) {
    nlohmann::json m = LoadManifest();
    const std::vector<std::string> modules = {"", "MirelEngine", "Mirel", "GameClient", "CookieManagerSpace"};
    for (const auto& cls : m["classes"]) {
        const std::string module = cls["module"], name = cls["name"];
        SCOPED_TRACE(module + "." + name);
        int top = lua_gettop(L);
        PushClass(module, name);
        ASSERT_TRUE(lua_istable(L, -1)) << "class table missing";
        int t = lua_gettop(L);

        Names pending(cls["pending"].begin(), cls["pending"].end());
        Names listed, functions, getters, setters;
        for (const auto& f : cls["functions"]) {
            listed.insert(f);
            if (!pending.count(f)) functions.insert(f);
        }
        for (const auto& f : cls["marks"]) {
            listed.insert(f);
            if (!pending.count(f)) functions.insert(f);
        }
        for (const auto& v : cls["variables"]) {
            const std::string n = v["name"], access = v["access"];
            listed.insert(n);
            listed.insert(n + ".set");
            if (pending.count(n)) continue;
            if (access != "w") getters.insert(n);
            if (access != "r" && !pending.count(n + ".set")) setters.insert(n);
        }
        for (const std::string& p : pending) EXPECT_TRUE(listed.count(p)) << "pending name not in the manifest: " << p;

        EXPECT_EQ(Functions(t), functions);
        EXPECT_EQ(Accessors(t, ".get"), getters);
        EXPECT_EQ(Accessors(t, ".set"), setters);
        lua_settop(L, top);

        // Nowhere else: no other module holds a table of that name.
        for (const std::string& other : modules) {
            if (other == module) continue;
            PushClass(other, name);
            EXPECT_TRUE(lua_isnil(L, -1)) << "also registered in module '" << other << "'";
            lua_settop(L, top);
        }
    }
}

}  // namespace
}  // namespace bindtest
