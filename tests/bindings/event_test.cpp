// Script events through tokens: "+" and "-" with a function and the
// assignment back add and remove handlers on the host event; anything else
// assigned is refused with the event text; an event whose callback type the
// delegate factory does not know keeps no handler.
#include <memory>
#include <string>
#include <vector>

#include "bindings/Event.h"
#include "engine/skeletal/SkeletonRenderer.h"
#include "script/LuaFunction.h"
#include "script/LuaState.h"
#include "tests/bindings/BindingFixture.h"

namespace bindtest {
namespace {

using namespace wc;
using namespace wc::bind;

struct Opened : std::function<void(int)> {
    using function::function;
};
struct Unknown : std::function<void(int)> {
    using function::function;
};

struct Door {
    engine::skeletal::Delegates<int> OnOpen;
    engine::skeletal::Delegates<int> OnLock;  // of a type the factory does not know
};

std::shared_ptr<Door> NewDoor() { return std::make_shared<Door>(); }

class EventTest : public BindingTest {
protected:
    void RegisterMore(LuaState& s) override {
        LuaType::Declare<Door>("Door");
        LuaType::Declare<Opened>("Door.Opened");
        LuaType::Declare<Unknown>("Door.Unknown");
        DelegateFactory::Register(LuaType::Of<Opened>(), [](LuaFunctionPtr f) {
            return HostObject::Shared(std::make_shared<Opened>([f](int n) { f->Call(n); }));
        });
        s.BeginModule(nullptr);
        Register(s, ClassReg{LuaType::Of<Door>(), LuaType::Root(), "Door", false,
                             {
                                 Ctor<Door, &NewDoor>(),
                                 Event<Door, "OnOpen", Opened, &Door::OnOpen>(),
                                 Event<Door, "OnLock", Unknown, &Door::OnLock>(),
                             }});
        s.EndModule();
    }
    Door& TheDoor() {
        lua_getglobal(L, "door");
        Door* d = LuaStack::ToObject(L, -1).As<Door>();
        lua_pop(L, 1);
        EXPECT_NE(d, nullptr);
        return *d;
    }
};

TEST_F(EventTest, PlusAddsMinusRemovesTheFirstHandlerOfThatFunction) {
    ASSERT_EQ(Run(R"(
        door = Door.New()
        got = {}
        function a(n) got[#got + 1] = 'a' .. n end
        function b(n) got[#got + 1] = 'b' .. n end
        door.OnOpen = door.OnOpen + a
        door.OnOpen = door.OnOpen + b
        door.OnOpen = a + door.OnOpen      -- the function on either side
    )"),
              "");
    EXPECT_EQ(TheDoor().OnOpen.size(), 3u);
    TheDoor().OnOpen.Invoke(1);
    EXPECT_EQ(Eval("table.concat(got, ' ')"), "a1 b1 a1");

    // "-" takes the first handler made from a, in invocation order; a
    // function never added removes nothing.
    ASSERT_EQ(Run("got = {} door.OnOpen = door.OnOpen - a door.OnOpen = door.OnOpen - function() end"), "");
    TheDoor().OnOpen.Invoke(2);
    EXPECT_EQ(Eval("table.concat(got, ' ')"), "b2 a2");
    ASSERT_EQ(Run("got = {} door.OnOpen = door.OnOpen - a door.OnOpen = door.OnOpen - b"), "");
    EXPECT_TRUE(TheDoor().OnOpen.empty());
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    // The removed handlers' functions are released at the next collection.
    EXPECT_EQ(state->subList.size(), 3u);
}

TEST_F(EventTest, ATokenAddsOnce) {
    ASSERT_EQ(Run("door = Door.New() local t = door.OnOpen + print door.OnOpen = t door.OnOpen = t"), "");
    EXPECT_EQ(TheDoor().OnOpen.size(), 1u);
    EXPECT_EQ(Errors(), std::vector<std::string>{"The event 'Door.OnOpen' can only appear on the left hand side of "
                                                 "+= or -= when used outside of the type 'Door'"});
}

TEST_F(EventTest, OnlyATokenWithAnOperationIsAssigned) {
    const std::string text =
        "The event 'Door.OnOpen' can only appear on the left hand side of += or -= when used outside of the type "
        "'Door'";
    struct Case {
        const char* code;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"door.OnOpen = print", {text}},
        {"door.OnOpen = door.OnOpen", {text}},
        {"door.OnOpen = nil", {text}},
        {"door.OnOpen = Door.New()", {text}},
        // "+" with anything but a function gives nothing, so the assignment is refused too.
        {"door.OnOpen = door.OnOpen + 5", {"function expected, got number", text}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ClearLines();
        ASSERT_EQ(Run(std::string("door = Door.New() ") + c.code), "");
        EXPECT_EQ(Errors(), c.errors);
        EXPECT_TRUE(TheDoor().OnOpen.empty());
    }
}

TEST_F(EventTest, AnEventOfAnUnknownCallbackTypeKeepsNoHandler) {
    ASSERT_EQ(Run("door = Door.New() door.OnLock = door.OnLock + print door.OnLock = door.OnLock - print"), "");
    EXPECT_TRUE(TheDoor().OnLock.empty());
    // Raised once, logged by the factory and by the frame; removing what is
    // not there is quiet.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Delegate Door.Unknown not register",
                                                  "Delegate Door.Unknown not register:\n"}));
}

}  // namespace
}  // namespace bindtest
