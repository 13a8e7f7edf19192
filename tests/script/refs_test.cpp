// Function and table handles: use counts, release, equality, protected calls,
// the release queue across collection cycles.
#include <set>
#include <thread>

#include "script/LuaException.h"
#include "script/LuaFunction.h"
#include "script/LuaTable.h"
#include "script/ObjectTranslator.h"
#include "tests/script/LuaTestSupport.h"

namespace wc::test {
namespace {

using RefsTest = LuaFixture;

TEST_F(RefsTest, ReleasedHandlesEqualNull) {
    Run("function f() end function g() end");
    auto f = state->GetFunction("f");
    auto g = state->GetFunction("g");
    EXPECT_FALSE(IsNull(f));
    // While both handles are live, Same compares what they refer to, so two different functions
    // are unequal. After release neither refers to anything, and Same then holds.
    EXPECT_FALSE(LuaBaseRef::Same(f.get(), g.get()));
    f->Dispose();
    g->Dispose();
    EXPECT_TRUE(IsNull(f));
    EXPECT_TRUE(LuaBaseRef::Same(f.get(), g.get()));  // two released handles
    EXPECT_FALSE(f->Equals(g.get()));                  // Equals needs a live reference
    LuaFunctionPtr none;
    EXPECT_TRUE(IsNull(none));
}

TEST_F(RefsTest, LastUseFreesTheSlot) {
    Run("function f() return 5 end");
    auto f = state->GetFunction("f");
    // A second lookup of the same function returns the existing handle with one more use, so two
    // Dispose calls are needed to let it go.
    auto again = state->GetFunction("f");
    ASSERT_EQ(f, again);
    int ref = f->GetReference();
    f->Dispose();
    // One use is left after the first Dispose, and the function can still be called.
    EXPECT_TRUE(f->IsAlive());
    auto r = f->Call(LuaValues{});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((*r)[0].Number(), 5);
    f->Dispose();
    EXPECT_FALSE(f->IsAlive());
    // Reference 0 marks a released handle. The map entry must go with it, or a later function
    // given the same number would be matched to this dead handle.
    EXPECT_EQ(f->GetReference(), 0);
    EXPECT_EQ(state->funcRefMap.count(ref), 0u);
    EXPECT_THROW(f->Call(), LuaException);
    EXPECT_EQ(Count(1, "LuaFunction has been disposed"), 1);
}

TEST_F(RefsTest, ScriptErrorGivesItsTextAndKeepsTheStack) {
    Run("function bad(x) error('no good ' .. x) end");
    auto f = state->GetFunction("bad");
    int top = lua_gettop(L);
    // The error does not reach the caller as an exception. The call returns a list whose single
    // entry is the error text, so a caller cannot tell failure from success by has_value alone.
    auto r = f->Call(LuaValues{LuaValue("arg")});
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 1u);
    EXPECT_NE((*r)[0].String().find("no good arg"), std::string::npos);
    EXPECT_EQ(Count(1, "no good arg"), 1);
    EXPECT_EQ(Count(1, "stack traceback"), 1);
    f->Call(std::string("typed"));  // typed call: logged, nothing raised
    EXPECT_EQ(Count(1, "no good typed"), 1);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(RefsTest, TypedCallsAndInvoke) {
    Run("function add(a, b) sum = a + b end function echo(s) return s .. '!' end function num() return {} end");
    state->GetFunction("add")->Call(2, 3.5);
    // The typed call passes 2 and 3.5, and the script leaves their sum 5.5 in a global that the
    // state's index operator reads.
    EXPECT_EQ((*state)["sum"].Number(), 5.5);
    EXPECT_EQ((state->GetFunction("echo")->Invoke<std::string>(std::string("hi"))), "hi!");
    // A result that is no string reads as the default, logged.
    EXPECT_EQ((state->GetFunction("num")->Invoke<std::string>(1)), "");
    EXPECT_EQ(Count(1, "string expected, got table"), 1);
    // add returns nothing, which comes back as an empty optional and not as an empty list.
    auto none = state->GetFunction("add")->Call(LuaValues{LuaValue(1), LuaValue(2)});
    EXPECT_FALSE(none.has_value());
}

// A plain C function cannot capture, so the handle is shared with it through this global.
LuaFunctionPtr g_self;
int DisposeSelf(lua_State*) {
    g_self->Dispose(true);
    return 0;
}

TEST_F(RefsTest, FunctionReleasingItsOwnHandleEndsCleanly) {
    lua_pushcfunction(L, DisposeSelf);
    lua_setglobal(L, "release");
    // release drops the handle while f is still on the call stack. The three results then have to
    // be cleared although the handle that started the call is already dead.
    Run("function f() release() return 1, 2, 3 end");
    g_self = state->GetFunction("f");
    int top = lua_gettop(L);
    g_self->Call(LuaValues{});
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_TRUE(IsNull(g_self));
    // Emptied here because the global would otherwise outlive the fixture's Lua state.
    g_self.reset();
}

LuaFunctionPtr g_reentrant;
int CallBack(lua_State* L) {
    double depth = lua_tonumber(L, 1);
    // Enters the same handle again while its outer call is still open; a call without a result is
    // passed on as -1.
    auto r = g_reentrant->Call(LuaValues{LuaValue(depth + 1)});
    lua_pushnumber(L, r ? (*r)[0].Number() : -1);
    return 1;
}

TEST_F(RefsTest, NestedCallsOfOneHandleKeepTheirFrames) {
    lua_pushcfunction(L, CallBack);
    lua_setglobal(L, "host");
    Run("function f(d) if d >= 3 then return d * 10 end return host(d) + 1 end");
    g_reentrant = state->GetFunction("f");
    // f(1) calls host, which calls f(2), which calls host, which calls f(3). That gives 30, and
    // each of the two outer levels adds 1, so the result is 32.
    auto r = g_reentrant->Call(LuaValues{LuaValue(1)});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ((*r)[0].Number(), 32);
    // The value -1 means that no call is open. A nested call that failed to restore the outer
    // frame would leave another number here.
    EXPECT_EQ(g_reentrant->oldTop, -1);
    g_reentrant.reset();
}

TEST_F(RefsTest, ReclaimedHandlesAreFreedByTheNextCollection) {
    Run("function f() return 1 end function g() end");
    {
        auto f = state->GetFunction("f");
        int ref = f->GetReference();
        f.reset();  // reclaimed without a release: queued
        ASSERT_EQ(state->gcList.size(), 1u);
        // Looked up again before the collection: the record is dropped and
        // the reference stays valid.
        auto back = state->GetFunction("f");
        EXPECT_EQ(back->GetReference(), ref);
        EXPECT_TRUE(state->gcList.empty());
        EXPECT_EQ(state->Collect(), 0);
        auto r = back->Call(LuaValues{});
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ((*r)[0].Number(), 1);
    }
    // Queued records are freed and counted; the deferred disposals run in
    // the same collection.
    auto g = state->GetFunction("g");
    // A second use of the same function, so g->count is 2 until the deferred disposal takes it
    // back to 1.
    auto deferred = state->GetFunction("g", false);
    state->DelayDispose(deferred);
    deferred.reset();
    // f already left a record when the block above ended. Looking it up removes that record and
    // the reset queues a new one, so Collect frees one and not two.
    state->GetFunction("f").reset();
    EXPECT_EQ(state->Collect(), 1);
    EXPECT_EQ(g->count, 1);
    // A second collection finds nothing, and the count staying at 1 shows that the deferred
    // disposal ran only once.
    EXPECT_EQ(state->Collect(), 0);
    EXPECT_EQ(g->count, 1);
}

TEST_F(RefsTest, NoReferenceIsReusedWhileItsHandleLives) {
    Run("fs = {} for i = 1, 50 do fs[i] = function() return i end end");
    std::vector<LuaFunctionPtr> kept;
    // Each round keeps the handles for 5, 10 and so on to 50 and drops the other forty. The next
    // round may be given the freed references, which is when a clash with a kept handle would
    // show.
    for (int round = 0; round < 4; ++round) {
        for (int i = 1; i <= 50; ++i) {
            lua_getglobal(L, "fs");
            lua_rawgeti(L, -1, i);
            auto h = LuaStack::ToLuaFunction(L, -1);
            // Removes the function and the table fs; the handle holds its own reference and does
            // not need the stack slot.
            lua_pop(L, 2);
            if (i % 5 == 0) kept.push_back(h);  // the others are dropped
        }
        state->Collect();
        FullGC();
    }
    // Every kept handle still calls its own function, and live handles of
    // different functions never share a reference.
    std::set<int> refs;
    for (auto& h : kept) {
        auto r = h->Call(LuaValues{});
        ASSERT_TRUE(r.has_value());
        refs.insert(h->GetReference());
    }
    // Forty handles are kept, but they cover only ten functions, each looked up in four rounds, so
    // ten distinct references remain.
    EXPECT_EQ(refs.size(), 10u);
    // The function with index i returns i, so a result that is not a multiple of 5 would mean a
    // kept reference had passed to a dropped function.
    for (auto& h : kept) EXPECT_EQ(static_cast<int>((*h->Call(LuaValues{}))[0].Number()) % 5, 0);
}

TEST_F(RefsTest, HandlesReclaimedOnAnotherThreadAreQueued) {
    Run("function f() end");
    auto f = state->GetFunction("f");
    // The handle is moved into the thread, so its last owner goes away there. A Lua state must not
    // be used from two threads at once, so the reference is only queued, and Collect frees it on
    // this thread.
    std::thread t([h = std::move(f)]() mutable { h.reset(); });
    t.join();
    EXPECT_EQ(state->Collect(), 1);
    EXPECT_TRUE(state->funcRefMap.empty());
}

TEST_F(RefsTest, TableAccess) {
    Run(R"(
        cfg = { name = 'x', n = 3 }
        trap = setmetatable({}, { __index = function() error('trap!') end })
    )");
    auto cfg = state->GetTable("cfg");
    EXPECT_EQ(cfg->Get("name").String(), "x");
    // A number field is converted, 3 to "3", while a missing field gives an empty optional, so
    // absence stays distinct from an empty string.
    EXPECT_EQ(cfg->GetStringField("n"), std::optional<std::string>("3"));
    EXPECT_EQ(cfg->GetStringField("missing"), std::nullopt);
    cfg->Set("added", LuaValue(7));
    EXPECT_EQ((*state)["cfg.added"].Number(), 7);

    // {10, nil, 30} with an array part of three slots: its length is 3.
    lua_getglobal(L, "cfg");
    lua_createtable(L, 3, 0);
    lua_pushnumber(L, 10);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, 30);
    lua_rawseti(L, -2, 3);
    // Lua may report either 1 or 3 as the length of a table with a hole. The check stops the test
    // here if the presized array did not give 3.
    ASSERT_EQ(lua_objlen(L, -1), 3u);
    lua_setfield(L, -2, "arr");
    lua_pop(L, 1);
    auto arr = state->GetTable("cfg.arr");
    auto items = arr->ToArray();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Number(), 10);
    // The hole is kept as nil, so the later item stays at its own position.
    EXPECT_TRUE(items[1].IsNil());
    EXPECT_EQ(items[2].Number(), 30);
    std::string text = arr->ToString();
    // The prefix "table:0x" takes 8 characters, and what follows may only be upper case hex
    // digits.
    ASSERT_GT(text.size(), 8u);
    EXPECT_EQ(text.substr(0, 8), "table:0x");
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", 8), std::string::npos) << text;

    int top = lua_gettop(L);
    auto trap = state->GetTable("trap");
    // The error raised inside __index is caught by the read: the value is nil, the message is
    // logged once and the stack keeps its height.
    EXPECT_TRUE(trap->Get("k").IsNil());
    EXPECT_EQ(Count(1, "trap!"), 1);
    EXPECT_EQ(lua_gettop(L), top);

    std::map<std::string, double> seen;
    {
        // The view and its enumerator must be gone before the stack height is compared, hence the
        // inner block.
        LuaDictTable dict = cfg->ToDictTable();
        auto e = dict.GetEnumerator();
        while (e.MoveNext())
            if (e.Current().second.Is<double>()) seen[e.Current().first.String()] = e.Current().second.Number();
    }
    EXPECT_EQ(lua_gettop(L), top);
    // Only number values were collected, so name and arr are left out although the enumerator
    // passes over them.
    EXPECT_EQ(seen, (std::map<std::string, double>{{"n", 3}, {"added", 7}}));
    // The view gives back only its own use: the handle others hold lives on.
    EXPECT_TRUE(cfg->IsAlive());
    EXPECT_EQ(cfg->Get("n").Number(), 3);
    {
        LuaDictTable dict = cfg->ToDictTable();
        dict.Dispose();  // an explicit release of the view releases the table
    }
    EXPECT_TRUE(IsNull(cfg));
}

}  // namespace
}  // namespace wc::test
