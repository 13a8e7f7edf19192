/*
 * Exercises the script manager on a small package of Lua sources that is built and booted anew for
 * each fixture test. Tests act through the manager's calls, then look at what the scripts left
 * behind: Lua globals read back as text, and log lines matched by text and level. Script functions
 * run by name or as the chosen per-frame functions, and Update also drives the collection of
 * released references and the delayed destroys. The manager is a single shared instance with
 * static hooks, so the test that starts it by hand destroys it before and after.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

extern "C" {
#include <lua.h>
}

#include "engine/core/Object.h"
#include "script/LuaScriptMgr.h"
#include "script/LuaStack.h"
#include "script/ObjectTranslator.h"
#include "tests/script/ScriptMgrFixture.h"

namespace {

using mgrtest::kGlobal;
using wc::LuaScriptMgr;

class ScriptMgr : public mgrtest::ScriptHost {
protected:
    void SetUp() override {
        ScriptHost::SetUp();
        // The scripts keep their evidence in globals. main_runs and reloaded are counters, so a
        // second run shows as 2 and cannot be mistaken for the first, and frames starts at 0 when
        // funcs.lua runs.
        MakePak("game.pak", {
            {"lua_source/core/global.lua", kGlobal},
            {"lua_source/main.lua", "main_runs = (main_runs or 0) + 1\nlocal w = require('ui/window')\n"
                                    "window_text = w.text\n"},
            {"lua_source/ui/window.lua", "return { text = 'from the package' }"},
            {"lua_source/reload.lua", "reloaded = (reloaded or 0) + 1"},
            {"lua_source/funcs.lua",
             "a = { b = { c = function(x, y) called = tostring(x) .. ':' .. tostring(y) end } }\n"
             "frames = 0\n"
             "function update(dt) frames = frames + 1; last_dt = dt end\n"
             "function LateUpdate() late = (late or 0) + 1 end\n"
             "function FixedUpdate(dt) fixed_dt = dt end\n"
             "function echo(s) return 'echo ' .. s end\n"
             "notatable = 5\n"},
        });
        // A fatal failure in SetUp keeps gtest from running the test body, so no test reaches mgr_
        // while it is still null.
        ASSERT_TRUE(Boot({"game.pak"}));
        mgr_ = &LuaScriptMgr::GetInstance();
        // Drops what the boot logged, so that the counts and the checks for an empty log cover the
        // test's own calls.
        lines_.clear();
    }
    LuaScriptMgr* mgr_ = nullptr;
};

TEST_F(ScriptMgr, RunsFilesFromPackagesOnceUntilReload) {
    mgr_->DoFile("main.lua");
    EXPECT_EQ(Global("main_runs"), "1");
    EXPECT_EQ(Global("window_text"), "from the package") << "require reads lua_source/ui/window.lua";

    // DoFile gives a false result for a name that has already run, and the counter proves that the
    // chunk was not executed again.
    EXPECT_FALSE(mgr_->DoFile("main.lua")) << "a second run of the same name does nothing";
    EXPECT_EQ(Global("main_runs"), "1");

    // The Lua state and its globals survive the reload; only the record of loaded names is
    // dropped. That is why main_runs goes on from 1 to 2 below and does not start again at 1.
    mgr_->ReloadFile("");
    EXPECT_TRUE(Logged("Reload lua files over", 4));
    EXPECT_EQ(Global("reloaded"), "1") << "reload runs the script \"reload\"";
    mgr_->DoFile("main.lua");
    EXPECT_EQ(Global("main_runs"), "2");
    EXPECT_EQ(Global("window_text"), "from the package") << "modules are required afresh after a reload";
}

TEST_F(ScriptMgr, MissingScriptIsLoggedAndGivesNothing) {
    EXPECT_FALSE(mgr_->DoFile("nothere.lua"));
    EXPECT_TRUE(Logged("lua error\n loader nothere.lua lua file faild", 1));
    // Clearing here makes the next check see only the line from require, which turns the module
    // name ui/missing into the file name ui/missing.lua.
    lines_.clear();
    // pcall hands tostring two values, the status and the message; tostring uses the first, so ok
    // holds "false".
    mgr_->DoString("ok = tostring(pcall(require, 'ui/missing'))");
    EXPECT_TRUE(Logged("lua error\n loader ui/missing.lua lua file faild", 1));
    EXPECT_EQ(Global("ok"), "false");
}

TEST_F(ScriptMgr, PrintAndErrorReplacements) {
    mgr_->DoString("print(1, nil, 'x')");
    EXPECT_TRUE(Logged("1\tnil\tx", 4));
    EXPECT_TRUE(Logged("Lua table ConfigTable not exists", 3)) << "print looks for ConfigTable each time";

    lines_.clear();
    // The number 0 counts as true in Lua, so print cannot decide by the plain truth of the field.
    // The switch is tried as the number 0 here and as the string '1' below.
    mgr_->DoString("ConfigTable = { open_lua_print = 0 }\nprint('quiet')");
    EXPECT_FALSE(Logged("quiet"));
    mgr_->DoString("ConfigTable.open_lua_print = '1'\nprint('loud')");
    EXPECT_TRUE(Logged("loud", 4));

    lines_.clear();
    // The replaced error reports and returns instead of unwinding, so the assignment after it in
    // the same chunk still runs.
    mgr_->DoString("error('boom')\nafter_error = 'yes'");
    EXPECT_TRUE(Logged("boom<trace>", 1)) << "message, then the traceback text";
    EXPECT_EQ(Global("after_error"), "yes") << "the script goes on after error";
}

TEST_F(ScriptMgr, CallsByDottedNameAndMissingFunctions) {
    mgr_->DoFile("funcs.lua");
    // The dotted name is followed through the tables a and b to the function c. The arguments true
    // and 7 arrive as a Lua boolean and number, which the script joins to "true:7".
    mgr_->CallLuaFunction("a.b.c", true, 7);
    EXPECT_EQ(Global("called"), "true:7");

    lines_.clear();
    // Calling a missing function by name logs one line and returns. GetLuaFunction below raises
    // for the same name, so callers of the two need different handling.
    mgr_->CallLuaFunction("no.such.function");
    mgr_->CallLuaFunction("nosuch", 1);
    EXPECT_EQ(Count("Lua function no.such.function not exists"), 1);
    EXPECT_EQ(Count("Lua function nosuch not exists"), 1);
    EXPECT_EQ((mgr_->InvokeLuaFunction<std::string>("echo", std::string("hi"))), "echo hi");
    // With no function to run, the result is the default of the requested type, here an empty
    // string.
    EXPECT_EQ((mgr_->InvokeLuaFunction<std::string>("nosuch", std::string("hi"))), "");
    EXPECT_THROW(mgr_->GetLuaFunction("nosuch"), wc::LuaException);
    // With false as the second argument a table that is not found gives an empty handle and no
    // exception.
    EXPECT_TRUE(mgr_->GetLuaTable("a.b", false));
    EXPECT_FALSE(mgr_->GetLuaTable("a.x", false));
}

TEST_F(ScriptMgr, FunctionExistenceLeavesTheStackAlone) {
    mgr_->DoFile("funcs.lua");
    lua_State* L = mgr_->GetL();
    // A marker below everything the checks push. The depth alone would miss a pop too many
    // followed by a push; the value 42 read back at the end would not.
    lua_pushinteger(L, 42);
    const int top = lua_gettop(L);
    struct Case {
        const char* name;
        bool exists;
        const char* errorLine;  // expected "Push lua table" line, or null
    };
    // A missing last step is a plain no, without a log line. A parent that is not a table is
    // logged by the path up to that parent: notatable is the number 5, and a.c is nil.
    const Case cases[] = {
        {"update", true, nullptr},
        {"a.b.c", true, nullptr},
        {"a.b.x", false, nullptr},
        {"notatable.f", false, "Push lua table notatable failed"},
        {"a.c.d", false, "Push lua table a.c failed"},
        {"missing", false, nullptr},
    };
    for (const auto& c : cases) {
        lines_.clear();
        EXPECT_EQ(mgr_->IsFuncExists(c.name), c.exists) << c.name;
        EXPECT_EQ(lua_gettop(L), top) << c.name;
        if (c.errorLine) {
            EXPECT_EQ(Count(c.errorLine), 1) << c.name;
            EXPECT_TRUE(Logged(c.errorLine, 1)) << c.name;
        } else {
            EXPECT_TRUE(lines_.empty()) << c.name;
        }
    }
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_pop(L, 1);
}

TEST_F(ScriptMgr, PerFrameFunctions) {
    mgr_->DoFile("funcs.lua");
    mgr_->Update();
    // The 0 comes from funcs.lua itself, so it also shows that loading the file calls none of its
    // functions.
    EXPECT_EQ(Global("frames"), "0") << "nothing is called before a function is chosen";

    mgr_->SetLuaUpdateFun("update");
    mgr_->SetLuaLateUpdateFun("LateUpdate");
    mgr_->SetLuaFixedUpdateFun("FixedUpdate");
    mgr_->Update();
    mgr_->Update();
    mgr_->LateUpate();
    mgr_->FixedUpdate();
    EXPECT_EQ(Global("frames"), "2");
    // 0.25 and 0.125 are exact in binary, so comparing them as text is not upset by rounding.
    EXPECT_EQ(Global("last_dt"), "0.25");
    EXPECT_EQ(Global("late"), "1");
    EXPECT_EQ(Global("fixed_dt"), "0.125");

    // The new name is resolved before the old choice is given up, so the exception leaves update
    // in place and frames goes from 2 to 3.
    EXPECT_THROW(mgr_->SetLuaUpdateFun("nosuch"), wc::LuaException);
    mgr_->Update();
    EXPECT_EQ(Global("frames"), "3") << "a failed choice keeps the function chosen before";

    // Released references wait for the per-frame collection, which stops
    // with the update function.
    mgr_->SetLuaUpdateFun("");
    {
        // The queue is shared with threads that drop handles, hence the lock. The block ends
        // before Update runs, because std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> g(mgr_->lua->gcListLock);
        mgr_->lua->gcList.push_back({mgr_->lua->GetFuncRef("echo"), "echo"});
    }
    // The size is measured, not assumed to be 1, since giving up the earlier per-frame function
    // may have queued a record too.
    const std::size_t queued = mgr_->lua->gcList.size();
    ASSERT_GE(queued, 1u);
    mgr_->Update();
    EXPECT_EQ(Global("frames"), "3");
    EXPECT_EQ(mgr_->lua->gcList.size(), queued) << "no collection without an update function";
    // Choosing a function again starts the collection again, and one Update is enough to empty the
    // queue.
    mgr_->SetLuaUpdateFun("update");
    mgr_->Update();
    EXPECT_TRUE(mgr_->lua->gcList.empty());
}

TEST_F(ScriptMgr, HooksKeepTheFirstValueAndGlobalsSetter) {
    int second = 0;
    // The fixture's boot has already set a path hook. Were this one to replace it, second would
    // count up and funcs.lua would be looked for under an empty path.
    LuaScriptMgr::LuaPath([&](const std::string&) {
        ++second;
        return std::string();
    });
    mgr_->DoFile("funcs.lua");
    EXPECT_EQ(second, 0) << "a later path hook is ignored";
    EXPECT_EQ(Global("frames"), "0");

    EXPECT_TRUE(mgr_->SetLuaBool("OPEN_DEBUG_MODULE", true));
    mgr_->DoString("flag_seen = tostring(OPEN_DEBUG_MODULE)");
    EXPECT_EQ(Global("flag_seen"), "true");
    // An empty name is refused with false, while a usable name gives true and is visible to
    // scripts at once.
    EXPECT_FALSE(mgr_->SetLuaBool("", true));
}

TEST(ScriptMgrStart, NeedsATracebackFunction) {
    // A state whose scripts define no traceback: the start raises.
    wc::LuaScriptMgr::DestroyInstance();
    // A plain TEST is used because the fixture's SetUp demands a successful boot, and here the
    // start has to fail.
    LuaScriptMgr& mgr = LuaScriptMgr::GetInstance();
    std::string global = std::string(kGlobal);
    // Only the function's name changes, so its absence is the sole difference from a working
    // start. If the text were not found, replace would throw and the test would fail visibly.
    global.replace(global.find("function traceback"), std::string("function traceback").size(), "function other");
    LuaScriptMgr::LuaPath([](const std::string& name) { return name; });
    LuaScriptMgr::LuaGetBuf([global](const std::string& path)
                                -> std::optional<std::vector<std::uint8_t>> {
        // An empty optional tells the loader that there is no such file. The path hook returns
        // names unchanged, so the comparison is with the bare script name.
        if (path != "core/global.lua") return std::nullopt;
        return std::vector<std::uint8_t>(global.begin(), global.end());
    });
    EXPECT_THROW(mgr.Start(), wc::LuaException);
    wc::LuaScriptMgr::DestroyInstance();
}

}  // namespace

namespace {

// Called from Lua with one argument. It returns a marker text for a null result, which keeps null
// apart from an empty string, and pushes by length so that zero bytes survive.
int LuaStringProbe(lua_State* L) {
    auto text = wc::LuaScriptMgr::GetLuaString(L, 1);
    if (text)
        lua_pushlstring(L, text->data(), text->size());
    else
        lua_pushliteral(L, "<null>");
    return 1;
}

TEST_F(ScriptMgr, LuaStringOfEachKind) {
    lua_State* L = mgr_->GetL();
    lua_pushcfunction(L, wc::LuaStack::Guard<LuaStringProbe>);
    lua_setglobal(L, "probe");
    struct Case {
        const char* argument;
        const char* text;
    };
    // Booleans and large exponents follow the host's spelling, "True" and "1E+20", where Lua's own
    // tostring gives "true" and "1e+20". A table is converted through its __tostring.
    const Case cases[] = {
        {"nil", "<null>"},
        {"true", "True"},
        {"false", "False"},
        {"1.5", "1.5"},
        {"1e20", "1E+20"},
        {"-3", "-3"},
        {"'a\\0b'", "a\\0b"},
        {"setmetatable({}, { __tostring = function() return 'tbl' end })", "tbl"},
    };
    for (const auto& c : cases) {
        mgr_->DoString(std::string("probe_out = probe(") + c.argument + ")");
        std::string expected = c.text;
        // A C string in the table would end at the zero byte, so that case is written escaped and
        // swapped here for the real three bytes.
        if (expected == "a\\0b") expected = std::string("a\0b", 3);
        lua_getglobal(L, "probe_out");
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        EXPECT_EQ(std::string(s ? s : "", len), expected) << c.argument;
        lua_pop(L, 1);
    }
}

TEST_F(ScriptMgr, RunningGivenBytesSkipsNamesAlreadyLoaded) {
    // The bytes spell "given = 1" without a terminating zero, so the length has to come from the
    // vector.
    std::vector<std::uint8_t> text{'g', 'i', 'v', 'e', 'n', ' ', '=', ' ', '1'};
    EXPECT_FALSE(mgr_->DoFile(nullptr, "given.lua"));
    std::string err;
    mgr_->DoFile(&text, "given.lua", err);
    EXPECT_TRUE(err.empty()) << err;
    EXPECT_EQ(Global("given"), "1");
    std::vector<std::uint8_t> broken{'x', ' ', '='};
    mgr_->DoFile(&broken, "broken.lua", err);
    EXPECT_FALSE(err.empty()) << "a load error comes back in err";

    mgr_->DoFile("main.lua");  // the loader records main.lua
    // These bytes would set main_runs to 9; the value staying 1 shows that they were not executed.
    std::vector<std::uint8_t> again{'m', 'a', 'i', 'n', '_', 'r', 'u', 'n', 's', ' ', '=', ' ', '9'};
    EXPECT_FALSE(mgr_->DoFile(&again, "main.lua"));
    EXPECT_EQ(Global("main_runs"), "1") << "a name the loader delivered is not run again from bytes";
}

}  // namespace

namespace {

class Probe : public engine::Object {
public:
    Probe() : engine::Object("probe") {}
};

// Restores the object table's engine hook when a test ends.
struct TranslatorHooks {
    std::function<void(const wc::HostObject&)> destroy = wc::ObjectTranslator::destroyEngineObject;
    // The test's hook captures loop variables by reference, so leaving it installed would let a
    // later destroy write to dead variables.
    ~TranslatorHooks() { wc::ObjectTranslator::destroyEngineObject = destroy; }
};

// A 0.5 s delayed destroy at 0.125 s per frame is due in the 4th frame,
// whatever else the frames do: calls by name keep their handles (no release
// record per call), and a frame that does free released references still
// counts down.
TEST_F(ScriptMgr, DelayedDestroyIsDueOnTimeWhateverTheFramesRelease) {
    mgr_->DoFile("funcs.lua");
    mgr_->SetLuaUpdateFun("update");
    struct Case {
        const char* name;
        std::function<void()> work;  // the host's work in every frame
    };
    const Case cases[] = {
        {"nothing else", [] {}},
        {"calls by name",
         [this] {
             mgr_->CallLuaFunction("a.b.c", 1, 2);
             mgr_->CallLuaFunction("LateUpdate");
             (void)mgr_->InvokeLuaFunction<std::string>("echo", std::string("x"));
         }},
        {"a reclaimed handle", [this] { mgr_->lua->GetFunction("FixedUpdate", false).reset(); }},
    };
    TranslatorHooks saved;
    // Steps of 0.125 and a delay of 0.5 are exact in binary, so four steps reach the delay with no
    // rounding that could shift it by a frame.
    clock_.Frame(0.125);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames are numbered from 1, so 0 can stand for not destroyed yet.
        int destroyedAt = 0, frame = 0;
        wc::ObjectTranslator::destroyEngineObject = [&](const wc::HostObject&) { destroyedAt = frame; };
        auto probe = std::make_shared<Probe>();
        wc::ObjectTranslator& table = *mgr_->lua->translator;
        table.DelayDestroy(table.AddObject(wc::HostObject::Engine(probe.get())), 0.5f);
        // The limit of 40 ends the loop when the hook never fires, and destroyedAt then stays 0
        // and fails the check.
        for (frame = 1; frame <= 40 && destroyedAt == 0; ++frame) {
            c.work();
            mgr_->Update();
        }
        EXPECT_EQ(destroyedAt, 4);
    }
}

TEST_F(ScriptMgr, CallsByNameKeepTheirHandlesAndFollowTheName) {
    mgr_->DoFile("funcs.lua");
    for (int i = 0; i < 3; ++i) {
        mgr_->CallLuaFunction("a.b.c", i, 0);
        EXPECT_EQ((mgr_->InvokeLuaFunction<std::string>("echo", std::string("hi"))), "echo hi");
    }
    EXPECT_TRUE(mgr_->lua->gcList.empty()) << "a call by name queues no release";
    // The name is given another function: the next call reaches that one.
    mgr_->DoString("function echo(s) return 'new ' .. s end a.b = { c = function() called = 'new c' end }");
    EXPECT_EQ((mgr_->InvokeLuaFunction<std::string>("echo", std::string("hi"))), "new hi");
    mgr_->CallLuaFunction("a.b.c", 1, 2);
    EXPECT_EQ(Global("called"), "new c");
    // The handle kept from earlier calls must not answer for a name that is now nil: the call
    // gives the default and one log line.
    mgr_->DoString("echo = nil");
    lines_.clear();
    EXPECT_EQ((mgr_->InvokeLuaFunction<std::string>("echo", std::string("hi"))), "");
    EXPECT_EQ(Count("Lua function echo not exists"), 1);
}

// The scripts' traceback itself calls error: that error is reported once,
// plainly, and the first one once with what the traceback gave.
TEST_F(ScriptMgr, AnErrorWhileReportingAnErrorIsReportedOncePlainly) {
    // Since the replaced error returns, this traceback goes on after its own error call and still
    // delivers '<tb>'.
    mgr_->DoString("function traceback(msg) error('E_tb') return '<tb>' end");
    lines_.clear();
    mgr_->DoString("error('E2') after = 'yes'");
    EXPECT_EQ(Global("after"), "yes");
    std::vector<std::string> errors;
    for (const auto& l : Lines(1)) errors.push_back(l.text);
    // E_tb comes first because the traceback runs before the line for E2 can be put together.
    // Without the plain report for the inner error, each error would call the traceback again
    // without end.
    EXPECT_EQ(errors, (std::vector<std::string>{"E_tb", "E2<tb>"}));
}

}  // namespace
