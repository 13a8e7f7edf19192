// The Lua state: module searcher, replaced globals, lookups by dotted name,
// running files and chunks, registration errors.
#include <filesystem>
#include <fstream>

#include "script/LuaException.h"
#include "script/LuaFunction.h"
#include "script/LuaTable.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/support/FrameClock.h"

namespace wc::test {
namespace {

using StateTest = LuaFixture;

TEST_F(StateTest, SearcherSitsSecondAndLoadsThroughTheLoader) {
    // The key is a path while the script asks for a dotted name: require("ui.main") has to arrive
    // at the entry ui/main.lua.
    files["ui/main.lua"] = "return { answer = 42 }";
    // Lua 5.1 comes with four entries in package.loaders, so five with the host's searcher among
    // them means it was inserted and replaced none of the standard ones.
    Run(R"(
        assert(package.loaders[2] ~= nil and #package.loaders == 5)
        local m = require("ui.main")
        result = m.answer
    )");
    EXPECT_EQ((*state)["result"].Number(), 42);

    // A module the loader does not know falls through to the standard
    // searchers, whose failure is an ordinary script error.
    std::string err;
    std::string code = "require('no.such.module')";
    // LuaLoadBuffer runs the chunk as well as compiling it, since the text of a failing require
    // can only come from execution. The failure is handed back in err.
    state->LuaLoadBuffer(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(code.data()), code.size()),
                         "t", err);
    EXPECT_NE(err.find("no.such.module"), std::string::npos);
}

TEST_F(StateTest, SearcherLogsABrokenModuleAndTimesSlowLoads) {
    files["bad.lua"] = "this is not lua";
    files["slow.lua"] = "return 1";
    files["quick.lua"] = "return 2";
    // Each load takes the real time the loader spends on it.
    wctest::FrameClock clock;
    double loadSeconds = 0;
    // The fixture's loader is copied before it is replaced. Calling state->loader inside the
    // lambda would call the lambda itself without end.
    auto serve = state->loader;
    // The lambda captures locals by reference, so changing loadSeconds between two Run calls
    // changes the cost of the next load, and no module may be loaded through it after this body
    // ends.
    state->loader = [&](const std::string& name) {
        clock.Advance(loadSeconds);
        return serve(name);
    };
    // 0.150 s gets a log line and 0.080 s does not, so the limit for a slow load lies between the
    // two. Each module is required once, because require caches its result and would not ask the
    // loader again.
    loadSeconds = 0.150;
    Run("require('slow')");
    loadSeconds = 0.080;
    Run("require('quick')");
    EXPECT_EQ(Count(4, "[timeLog] Load lua slow.lua"), 1);
    EXPECT_EQ(Count(4, "[timeLog] Load lua quick.lua"), 0);

    std::string err;
    std::string code = "require('bad')";
    state->LuaLoadBuffer(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(code.data()), code.size()),
                         "t", err);
    EXPECT_EQ(Count(1, "file bad.lua failed"), 1);
}

TEST_F(StateTest, DoFileAcceptsEveryNameForm) {
    // The chunk counts its own runs. Three calls ending at 3 show that all three spellings reach
    // this one entry and that DoFile runs the file each time, unlike require, which would answer
    // from its cache.
    files["a/b.lua"] = "runs = (runs or 0) + 1 return runs";
    for (const char* name : {"a.b", "a/b", "a/b.lua"}) {
        auto r = state->DoFile(name);
        ASSERT_TRUE(r.has_value()) << name;
    }
    EXPECT_EQ((*state)["runs"].Number(), 3);
    // A file that cannot be loaded gives an empty result and no exception. The log names it with
    // the ending already added: "missing" is reported as missing.lua.
    EXPECT_FALSE(state->DoFile("missing").has_value());
    EXPECT_EQ(Count(1, "Load lua file failed: missing.lua"), 1);
}

TEST_F(StateTest, ScriptErrorsAreLoggedWithTracebackAndStackIsRestored) {
    // The height is taken before the failing calls. A leftover error message or traceback handler
    // would show as a higher top, and would pile up over many failures.
    int top = lua_gettop(L);
    auto r = state->DoString("local function f() error('boom') end f()", "chunk");
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(Count(1, "boom"), 1);
    EXPECT_EQ(Count(1, "stack traceback"), 1);
    std::string err;
    // This text fails in the compiler, before anything runs. That is another way out than the run
    // error above, and it too must fill err and leave the stack level.
    std::string code = "x = = 1";
    state->LuaLoadBuffer(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(code.data()), code.size()),
                         "syntax", err);
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(lua_gettop(L), top);
}

// Recursions through the C functions that call back into scripts would run
// the thread's C stack out (a crash); they end as script errors, and the
// state goes on working, ordinary nesting included.
TEST_F(StateTest, CallbackRecursionsThroughCFunctionsEndAsScriptErrors) {
    // The name labels a failed check and also serves as the chunk name.
    struct Case {
        const char* name;
        const char* chunk;
    };
    // Each chunk calls f without end, passing through a C function at every level.
    // coroutine.resume and xpcall return a failure instead of raising it, so those chunks raise it
    // again; otherwise the error would be swallowed and DoString would succeed. Level 0 in
    // error(e, 0) keeps a position from being put before the message at each level.
    const Case cases[] = {
        {"gsub_function", "local function f() return (string.gsub('a', 'a', f)) end f()"},
        {"gsub_method", "local function f(s) return (('a'):gsub('a', f)) end f()"},
        {"gsub_table_index",
         "local function f() return (string.gsub('a', 'a', setmetatable({}, {__index = function() return f() end}))) end f()"},
        {"wrap", "local function f() return coroutine.wrap(f)() end f()"},
        {"resume_rethrown",
         "local function f() local ok, e = coroutine.resume(coroutine.create(f)) if not ok then error(e, 0) end end f()"},
        {"gsub_inside_wrap", "local function f() return (string.gsub('a', 'a', function() return coroutine.wrap(f)() end)) end f()"},
        {"gsub_under_xpcall",
         "local function f() local ok, e = xpcall(function() return string.gsub('a', 'a', f) end, debug.traceback) "
         "if not ok then error(e, 0) end end f()"},
    };
    for (const Case& c : cases) {
        // Lines of the previous case are dropped, or its overflow message would satisfy the count
        // for this one.
        lines.clear();
        const int top = lua_gettop(L);
        EXPECT_FALSE(state->DoString(c.chunk, c.name).has_value()) << c.name;
        EXPECT_GE(Count(1, "C stack overflow"), 1) << c.name;
        EXPECT_EQ(lua_gettop(L), top) << c.name;
    }
    // One hundred levels must still work after the overflows above. Each gsub replaces its single
    // 'a' by the inner result, so 'x' comes out unchanged, and the parentheses around gsub drop
    // its second result, the number of replacements. The coroutine yields 1 + 1 = 2, then returns
    // 5 * 2 = 10, which gives 12 in resumed.
    Run(R"(
        local function nest(n) if n == 0 then return 'x' end return (string.gsub('a', 'a', function() return nest(n - 1) end)) end
        nested = nest(100)
        local function wrapped(n) if n == 0 then return 7 end return coroutine.wrap(function() return wrapped(n - 1) end)() end
        deep = wrapped(100)
        local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
        local _, first = coroutine.resume(co, 1)
        local _, second = coroutine.resume(co, 5)
        resumed = first + second
        replaced = (string.gsub('abc', '%w', function(ch) return ch:upper() end))
    )");
    EXPECT_EQ((*state)["nested"].String(), "x");
    EXPECT_EQ((*state)["deep"].Number(), 7);
    EXPECT_EQ((*state)["resumed"].Number(), 12);
    EXPECT_EQ((*state)["replaced"].String(), "ABC");
}

TEST_F(StateTest, PrecompiledChunksAreRefused) {
    // The dumped function does nothing but set ran_binary, so that global staying nil proves that
    // none of the three routes below executed the bytecode.
    Run("dumped = string.dump(function() ran_binary = true end)");
    std::string binary = (*state)["dumped"].String();
    ASSERT_FALSE(binary.empty());
    files["bin.lua"] = binary;
    EXPECT_FALSE(state->DoFile("bin").has_value());
    // pcall keeps the refusal inside the chunk, so Run itself does not end in an error.
    Run("pcall(require, 'bin')");
    std::string err;
    // Pointer and size are passed because bytecode may hold zero bytes; a length taken from a C
    // string would stop at the first one.
    state->LuaLoadBuffer(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(binary.data()),
                                                        binary.size()),
                         "bin", err);
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE((*state)["ran_binary"].IsNil());
    // One line for all three attempts: it has the wording the searcher uses for a broken module,
    // so a bytecode file under require is reported like a syntax error.
    EXPECT_EQ(Count(1, "file bin.lua failed"), 1);
}

// The scripts' own loading functions take text only: bytecode through each
// of them is refused as a load error and never runs; text still loads.
TEST_F(StateTest, ScriptLoadFunctionsRefuseBytecode) {
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    auto dir = std::filesystem::temp_directory_path() / ("wc_loads_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Run("dumped = string.dump(function() ran_binary = true return 1 end)");
    std::string binary = (*state)["dumped"].String();
    // LuaJIT bytecode begins with these three bytes. The check makes sure the cases below really
    // feed bytecode; rfind with position 0 is a prefix test.
    ASSERT_EQ(binary.rfind("\x1bLJ", 0), 0u);
    std::ofstream(dir / "bin.lua", std::ios::binary) << binary;
    std::ofstream(dir / "text.lua") << "return 1";
    const std::string bin = (dir / "bin.lua").string();
    const std::string text = (dir / "text.lua").string();
    struct Case {
        const char* name;
        // The text refers to the globals src and file, which the loop sets before it runs the
        // call.
        std::string call;  // a function of the chunk source (dumped or text)
    };
    // Two cases ask for binary mode outright and must be refused all the same, while with text
    // these same calls must still load. The reader case hands over one byte per call and then nil,
    // so the leading bytes of the bytecode arrive in separate pieces.
    const Case cases[] = {
        {"load_string", "load(src)"},
        {"load_string_binary_mode_asked", "load(src, 'x', 'b')"},
        {"load_reader_in_pieces",
         "load((function() local i = 0 return function() i = i + 1 "
         "if i <= #src then return src:sub(i, i) end end end)())"},
        {"loadstring", "loadstring(src)"},
        {"loadfile", "loadfile(file)"},
        {"loadfile_binary_mode_asked", "loadfile(file, 'bt')"},
        {"dofile", "dofile(file)"},
    };
    for (const Case& c : cases) {
        for (bool isText : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (isText ? " text" : " bytecode"));
            // Bytecode is passed through the global dumped, as its raw bytes could not be written
            // into a quoted literal. ran_binary is reset so that every round starts from nil.
            Run("ran_binary = nil src = " + std::string(isText ? "'return 1'" : "dumped") + " file = '" +
                (isText ? text : bin) + "'");
            // pcall puts its own flag first, so f and msg are the first two results of the call.
            // For a refused load these are nil and the error text.
            Run("ok, f, msg = pcall(function() return " + c.call + " end)");
            // A refusal must be returned and not raised, so ok is true even for bytecode. If
            // something was raised, its text sits in f, which is why f is printed.
            ASSERT_TRUE((*state)["ok"].Bool()) << (*state)["f"].String();
            if (std::string_view(c.name) == "dofile") {
                // dofile runs the chunk and answers its results, or the load error text.
                if (isText) EXPECT_EQ((*state)["f"].Number(), 1);
                else EXPECT_NE((*state)["f"].String().find("wrong mode"), std::string::npos);
            } else if (isText) {
                // Loading only compiles, so the function is called to show that the text gives a
                // working chunk.
                Run("r = f()");
                EXPECT_EQ((*state)["r"].Number(), 1);
            } else {
                EXPECT_TRUE((*state)["f"].IsNil());
                EXPECT_NE((*state)["msg"].String().find("wrong mode"), std::string::npos) << (*state)["msg"].String();
            }
            EXPECT_TRUE((*state)["ran_binary"].IsNil());
        }
    }
    // The environment argument still applies to text.
    Run("local env = {} load('x = 5', 'e', 't', env)() loaded_env = env.x");
    // The chunk assigns x without local. With env as its environment the value lands in that
    // table, where 5 is read back.
    EXPECT_EQ((*state)["loaded_env"].Number(), 5);
    std::filesystem::remove_all(dir);
}

// Modules come through the host's searcher: a file beside the current folder
// is not found through the standard searchers.
TEST_F(StateTest, SearchPathsHoldNoCurrentFolderEntries) {
    auto dir = std::filesystem::temp_directory_path() / ("wc_cwd_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "beside.lua") << "ran_beside = true return {}";
    // The current folder belongs to the whole process, so it is kept and put back right after the
    // call, before the folder is removed.
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Run("ok = pcall(require, 'beside')");
    std::filesystem::current_path(old);
    EXPECT_FALSE((*state)["ok"].Bool());
    EXPECT_TRUE((*state)["ran_beside"].IsNil());
    Run("p, cp = package.path, package.cpath");
    for (const char* field : {"p", "cp"}) {
        std::string value = (*state)[field].String();
        // The loop splits at semicolons and runs while start <= size, so that an empty last entry
        // is seen too. For "/a;" the size is 3: the first round takes "/a" and sets start to 3,
        // the second takes "" and fails the check.
        for (std::size_t start = 0; start <= value.size();) {
            std::size_t end = value.find(';', start);
            if (end == std::string::npos) end = value.size();
            std::string entry = value.substr(start, end - start);
            // An entry such as ./?.lua begins with a dot and would be caught here; on this
            // platform an absolute path begins with a slash.
            EXPECT_TRUE(!entry.empty() && entry[0] == '/') << field << ": " << value;
            start = end + 1;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST_F(StateTest, GlobalDofileReadsOnlyExistingAbsoluteFiles) {
    auto dir = std::filesystem::temp_directory_path() / ("wc_dofile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "lib.lua") << "return 7, 8";
    std::ofstream(dir / "broken.lua") << "error('inside')";
    std::string abs = (dir / "lib").string();  // ".lua" is added
    // Both results of the file must come through, not just the first.
    Run("a, b = dofile('" + abs + "')");
    EXPECT_EQ((*state)["a"].Number(), 7);
    EXPECT_EQ((*state)["b"].Number(), 8);
    // select('#', ...) counts values, so 0 means the call returned nothing at all. A single nil
    // would count as 1.
    Run("n = select('#', dofile('relative/lib.lua'))");
    EXPECT_EQ((*state)["n"].Number(), 0);
    // A run error is raised in the caller.
    Run("ok, msg = pcall(dofile, '" + (dir / "broken.lua").string() + "')");
    EXPECT_FALSE((*state)["ok"].Bool());
    EXPECT_NE((*state)["msg"].String().find("inside"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_F(StateTest, PrintAndErrorLogInsteadOfRaising) {
    Run(CoreGlobal());
    state->InstallPrintAndError();
    // Lines logged during the setup are dropped, so the counts below belong to print alone.
    lines.clear();
    // The arguments are joined with tabs and nil is written out. Without ConfigTable the missing
    // table is logged, and the text is printed nevertheless.
    Run("print(1, nil, 'x')");
    EXPECT_EQ(Count(4, "1\tnil\tx"), 1);
    EXPECT_EQ(Count(3, "Lua table ConfigTable not exists"), 1);

    // The number 0 switches printing off, and the string '1' switches it on again, so the setting
    // works as a number or as numeric text.
    Run("ConfigTable = { open_lua_print = 0 } print('hidden')");
    EXPECT_EQ(Count(4, "hidden"), 0);
    Run("ConfigTable.open_lua_print = '1' print('shown')");
    EXPECT_EQ(Count(4, "shown"), 1);

    // The standard error would end the chunk here. The replacement logs and returns, so the next
    // statement runs and sets after; scripts cannot use it to stop.
    Run("error('bad thing') after = true");
    EXPECT_TRUE((*state)["after"].Bool());
    ASSERT_EQ(Count(1, "bad thing"), 1);
    EXPECT_EQ(Count(1, "stack traceback"), 1);
}

TEST_F(StateTest, BaseGlobalsExist) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it is given as text. Through
    // doubles it would round to ...992 and still be ...992 after adding 1; exact integers give
    // ...994.
    Run(R"(
        ok_null = (null ~= nil) and (kuvra.null == null)
        ok_fns = type(kuvra.isnull) == 'function' and type(kuvra.tolstring) == 'function'
                 and type(kuvra.typeof) == 'function'
        ok_layer = type(Layer) == 'table'
        noise = Mathf.PerlinNoise(0.25, 0.75)
        noise2 = Mathf.PerlinNoise(0.25, 0.75)
        isnull = kuvra.isnull(nil) and kuvra.isnull(null) and not kuvra.isnull(0)
        ok_int64 = tostring(int64.new('9007199254740993') + 1) == '9007199254740994'
    )");
    EXPECT_TRUE((*state)["ok_null"].Bool());
    EXPECT_TRUE((*state)["ok_fns"].Bool());
    EXPECT_TRUE((*state)["ok_layer"].Bool());
    EXPECT_TRUE((*state)["isnull"].Bool());
    EXPECT_TRUE((*state)["ok_int64"].Bool());
    double n = (*state)["noise"].Number();
    EXPECT_GE(n, 0.0);
    EXPECT_LE(n, 1.0);
    // The same coordinates must give the same noise, so a plain random number would not pass.
    EXPECT_EQ(n, (*state)["noise2"].Number());
}

TEST(StateLayers, LayerTableHoldsNamedLayersOnly) {
    // An empty name marks a layer without a name. Only 0 and 5 have one here.
    LuaState::layerName = [](int layer) -> std::string {
        if (layer == 0) return "Default";
        if (layer == 5) return "UI";
        return "";
    };
    LuaState s;
    // The hook is static and shared by every state. Clearing it before the checks shows that the
    // constructor already filled the table, and keeps the hook out of later tests.
    LuaState::layerName = nullptr;
    EXPECT_EQ(s["Layer.Default"].Number(), 0);
    EXPECT_EQ(s["Layer.UI"].Number(), 5);
    lua_getglobal(s.L, "Layer");
    int n = 0;
    // lua_next takes a key and pushes the next key with its value. Only the value is popped, since
    // the key is needed for the next step; at the end nothing is left above the table.
    lua_pushnil(s.L);
    while (lua_next(s.L, -2)) {
        ++n;
        lua_pop(s.L, 1);
    }
    EXPECT_EQ(n, 2);
}

TEST_F(StateTest, StartBindsValueLibrariesAndCachesConstructors) {
    // Start loads this file through the loader, so it must be served first: the constructors that
    // Start caches are defined by scripts.
    files["core/global.lua"] = CoreGlobal();
    state->Start();
    EXPECT_GT(state->PackBounds, 0);
    EXPECT_GT(state->PackTouch, 0);
    Run("o = Vector3.out");
    EXPECT_TRUE((*state)["o"].Is<HostObject>());
    // A vector pushed from C++ must carry the same metatable as one made in a script, or its
    // methods and operators would be missing there.
    LuaStack::Push(L, LuaVector3{1, 2, 3});
    lua_setglobal(L, "v");
    Run("same_meta = getmetatable(v) == Vector3");
    EXPECT_TRUE((*state)["same_meta"].Bool());
}

TEST_F(StateTest, StartWithoutValueFunctionsRaises) {
    // Both failures below are logged by one Start call, so the first does not end it. Bounds is
    // not defined here, hence the failed reference to Bounds.New.
    files["core/global.lua"] = "Vector3 = {}";  // no libraries: binding fails, logged
    EXPECT_THROW(state->Start(), LuaException);
    EXPECT_GE(Count(1, "kuvra_openlualibs"), 1);
    EXPECT_EQ(Count(1, "get lua function reference failed: Bounds.New"), 1);
}

TEST_F(StateTest, FunctionLookupByDottedName) {
    Run("a = { b = { c = function() return 1 end }, s = 5 } function g() end");
    int top = lua_gettop(L);
    EXPECT_NE(state->GetFunction("a.b.c"), nullptr);
    // a.s is the number 5, so the path cannot go on to c. The answer is null with a log line, and
    // the stack is level again; passing false below leaves out the line.
    EXPECT_EQ(state->GetFunction("a.s.c"), nullptr);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Count(4, "Lua function a.s.c not exists"), 1);
    EXPECT_EQ(state->GetFunction("nope", false), nullptr);
    EXPECT_EQ(Count(4, "Lua function nope not exists"), 0);

    // While a handle is alive, asking for the same name gives that handle again and raises its
    // count to 2.
    auto g1 = state->GetFunction("g");
    auto g2 = state->GetFunction("g");
    EXPECT_EQ(g1, g2);
    EXPECT_EQ(g1->count, 2);
    // The alias is a new name for the same Lua function. It must lead to the handle already held,
    // so one function does not take a second reference.
    Run("alias = g");
    auto g3 = state->GetFunction("alias");
    EXPECT_EQ(g3, g1);
    EXPECT_EQ(g3->GetReference(), g1->GetReference());

    EXPECT_NE(state->GetTable("a.b"), nullptr);
    EXPECT_EQ(state->GetTable("a.s"), nullptr);
    EXPECT_EQ(Count(3, "Lua table a.s not exists"), 1);
    // The path exists but ends in a function, and GetTable accepts only a table.
    EXPECT_EQ(state->GetTable("a.b.c"), nullptr);
}

TEST_F(StateTest, IndexerReadsGlobalsAndDottedFields) {
    Run("x = 3 t = { u = { v = 'deep' } }");
    EXPECT_EQ((*state)["x"].Number(), 3);
    EXPECT_EQ((*state)["t.u.v"].String(), "deep");
    // A missing step in the middle gives nil, where the script expression t.missing.v would raise
    // an error.
    EXPECT_TRUE((*state)["t.missing.v"].IsNil());
    EXPECT_TRUE((*state)["t.u"].Is<LuaTablePtr>());
    // A name cached for a function handle is no table to read through.
    Run("fn = function() end");
    // The handle stays in a local so that it is still alive when the indexer looks up fn.x.
    auto fn = state->GetFunction("fn");
    EXPECT_TRUE((*state)["fn.x"].IsNil());
}

struct Base {
    virtual ~Base() = default;
    int BaseValue() const { return 7; }
};
struct Derived : Base {};

// The answer is 7 for an instance of Base or a class derived from it, and -1 if the check yields a
// null pointer, so a failed conversion shows up as a wrong number.
int BaseValueFn(lua_State* L) {
    auto b = LuaStack::CheckObjectAs<Base>(L, 1);
    lua_pushnumber(L, b ? b->BaseValue() : -1);
    return 1;
}

TEST_F(StateTest, RegistrationRulesAndInheritanceInAnyOrder) {
    LuaState& s = *state;
    // The extra parentheses are needed: without them the comma between the template arguments
    // would split the macro's argument in two.
    EXPECT_THROW((s.BeginClass<Derived, Base>("Derived")), LuaException);
    EXPECT_EQ(Count(1, "must call BeginModule first"), 1);
    EXPECT_THROW(s.BeginStaticLibs("S"), LuaException);

    s.BeginModule(nullptr);
    // Base has no metatable yet at this point, so the link has to be completed later. The script
    // call d:BaseValue() proves it, as that function is registered only under Base.
    s.BeginClass<Derived, Base>("Derived");  // before its base
    s.EndClass();
    s.BeginClass<Base>("Base");
    s.RegFunction("BaseValue", LuaStack::Guard<BaseValueFn>);
    s.EndClass();
    s.BeginModule("Outer");
    s.BeginStaticLibs("Tools");
    s.RegFunction("Id", [](lua_State* L) {
        // The function answers its argument count, read before the push. Id(1, 2) giving 2 shows
        // that a static function gets no hidden first argument.
        lua_pushnumber(L, lua_gettop(L));
        return 1;
    });
    s.EndStaticLibs();
    s.EndModule();
    s.EndModule();
    // Every Begin has had its End, so the tables they pushed must all be gone.
    EXPECT_EQ(lua_gettop(L), 0);

    LuaStack::Push(L, std::make_shared<Derived>());
    lua_setglobal(L, "d");
    Run("v = d:BaseValue() n = Outer.Tools.Id(1, 2)");
    EXPECT_EQ((*state)["v"].Number(), 7);
    EXPECT_EQ((*state)["n"].Number(), 2);
    // The type leads to its metatable reference and the reference back to the type. A type never
    // registered answers 0.
    EXPECT_EQ(s.GetClassType(s.GetMetaReference(LuaType::Of<Base>())), LuaType::Of<Base>());
    EXPECT_EQ(s.GetMetaReference(LuaType::Of<int>()), 0);

    // A module name taken by a non-table is refused and the stack emptied.
    Run("Taken = 5");
    s.BeginModule(nullptr);
    EXPECT_THROW(s.BeginModule("Taken"), LuaException);
    EXPECT_EQ(Count(1, "create table Taken fail"), 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
}  // namespace wc::test
