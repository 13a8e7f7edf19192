// Host callbacks made from script functions, and the boolean global setter.
#include "script/DelegateFactory.h"
#include "script/LuaException.h"
#include "script/LuaFunction.h"
#include "tests/script/LuaTestSupport.h"

namespace wc::test {
namespace {

using DelegateTest = LuaFixture;
// Has no registration in the factory, so asking for it takes the refusal path.
struct NotACallback {};

TEST_F(DelegateTest, RegisteredTypesCallTheScriptFunction) {
    Run(R"(
        function act() acted = (acted or 0) + 1 end
        function log(c, s, t) logged = c .. '|' .. s .. '|' .. t end
        function pos(p) position = p end
        function fill(arr) arr[0] = 0.5 end
    )");
    // Create returns a pointer to the callback, so each call dereferences it first. The script
    // functions leave their arguments in globals, which are read back below.
    DelegateFactory::Create<LuaAction>(state->GetFunction("act"))->operator()();
    (*DelegateFactory::Create<LogCallback>(state->GetFunction("log")))("cond", "trace", 2);
    (*DelegateFactory::Create<PCMSetPositionCallback>(state->GetFunction("pos")))(17);
    // The script writes into the caller's own vector: arr[0] = 0.5 shows up as samples[0], so
    // index 0 in the script is the first element here. 0.5 has an exact float form, which allows
    // the plain equality.
    std::vector<float> samples(2, 0.f);
    (*DelegateFactory::Create<PCMReaderCallback>(state->GetFunction("fill")))(samples);
    EXPECT_EQ((*state)["acted"].Number(), 1);
    EXPECT_EQ((*state)["logged"].String(), "cond|trace|2");
    EXPECT_EQ((*state)["position"].Number(), 17);
    EXPECT_EQ(samples[0], 0.5f);
}

TEST_F(DelegateTest, NullFunctionsDoNothingAndUnknownTypesAreRefused) {
    Run("function f() end");
    auto f = state->GetFunction("f");
    f->Dispose();
    auto idle = DelegateFactory::Create<LuaAction>(f);  // released: equals null
    ASSERT_NE(idle, nullptr);
    (*idle)();
    // A null function and a released one give the same idle callback.
    EXPECT_EQ(DelegateFactory::Create<LuaAction>(nullptr), idle);
    // An unregistered type throws even with a null function, and logs one line at level 1.
    EXPECT_THROW(DelegateFactory::CreateDelegate(LuaType::Of<NotACallback>(), nullptr), LuaException);
    EXPECT_EQ(Count(1, "Delegate test.NotACallback not register"), 1);
}

TEST_F(DelegateTest, BooleanGlobal) {
    EXPECT_TRUE(state->SetGlobalBool("OPEN_DEBUG_MODULE", true));
    EXPECT_TRUE((*state)["OPEN_DEBUG_MODULE"].Bool());
    // An empty name is refused with false.
    EXPECT_FALSE(state->SetGlobalBool("", true));
}

}  // namespace
}  // namespace wc::test
