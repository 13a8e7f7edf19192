// Host callbacks as script values: the delegate constructors, the callback
// fields of scroll views, progress bars, grids, toggles and input fields,
// the toolkit calling the script function, results coming back, a failing
// function, and a replaced function being released.
#include <functional>
#include <string>
#include <type_traits>

#include "engine/loop/FrameLoop.h"
#include "script/LuaStack.h"
#include "tests/bindings/BindingFixture.h"
#include "ui/toolkit/UIGrid.h"
#include "ui/toolkit/UIInput.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UIProgressBar.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/UIToggle.h"

namespace bindtest {
namespace {

class DelegateBindTest : public BindingTest {
protected:
    // Adds the widget classes to what the base fixture registers; without them the scripts here
    // could not name UIGrid, UIInput and the others.
    void RegisterMore(wc::LuaState&) override { wc::RegisterWidgetToolkit(); }
    void TearDown() override {
        wc::UIInput::ResetStatics();
        BindingTest::TearDown();
    }

public:
    // Fetches a script global as a host pointer. The pop balances the push, so repeated calls do
    // not grow the Lua stack. It is public because the callbacks stored in the case table call it
    // from outside the class.
    template <class T> T* Global(const char* name) {
        lua_getglobal(L, name);
        wc::HostObject o = wc::LuaStack::ToObject(L, -1);
        lua_pop(L, 1);
        return o.As<T>();
    }
};

// A parameterless notification a component raises, reached from the host.
struct NotificationCase {
    const char* kind;
    const char* field;
    const char* ctor;  // the delegate constructor scripts make it with
    std::function<void(DelegateBindTest&)> fire;
};

TEST_F(DelegateBindTest, ToolkitCallsTheScriptFunctionOfANotificationField) {
    // Makes a fire function for a callback field. The tag names the class to fetch, because a
    // pointer to a member inherited from a base class carries the base's type and would not tell.
    auto member = [](auto pm, auto tag) {
        using T = typename decltype(tag)::type;
        return [pm](DelegateBindTest& t) {
            T* c = t.template Global<T>("c");
            // A fatal check in here leaves only this lambda, not the test. Both checks come before
            // the call, since a missing component or an empty callback must not be invoked.
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(c->*pm);
            (c->*pm)();
        };
    };
    // The first three rows invoke the field directly from the host; the grid row goes through the
    // component's own code, so it also covers the place where the callback is raised.
    const NotificationCase cases[] = {
        {"UIScrollView", "onDragStarted", "UIScrollView.OnDragNotification",
         member(&wc::UIScrollView::onDragStarted, std::type_identity<wc::UIScrollView>{})},
        {"UIScrollView", "onStoppedMoving", "UIScrollView.OnDragCallback",
         member(&wc::UIScrollView::onStoppedMoving, std::type_identity<wc::UIScrollView>{})},
        {"UIProgressBar", "onDragFinished", "UIProgressBar.OnDragFinished",
         member(&wc::UIProgressBar::onDragFinished, std::type_identity<wc::UIProgressBar>{})},
        {"UIGrid", "onReposition", "UIGrid.OnReposition", [](DelegateBindTest& t) {
             auto* g = t.Global<wc::UIGrid>("c");
             ASSERT_NE(g, nullptr);
             g->Reposition();  // the grid itself raises it after laying out
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.kind) + "." + k.field);
        ClearLines();
        // n and c are globals, since the host and later chunks use them after this one has ended.
        ASSERT_EQ(Run(std::string(R"lua(
            n = 0
            c = BrimTools.AddChildComp(")lua") + k.kind + R"lua(", MirelEngine.GameObject.New("Root"))
            c.)lua" + k.field + " = " + k.ctor + R"lua((function() n = n + 1 end)
        )lua"),
                  "");
        k.fire(*this);
        EXPECT_EQ(Eval("n"), "1");
        // Reading the field gives a value scripts can call.
        EXPECT_EQ(Run(std::string("f = c.") + k.field + "; f()"), "");
        EXPECT_EQ(Eval("n"), "2");
        EXPECT_EQ(Eval("type(f)"), "userdata");
        // A plain function is taken as well; nil empties the field.
        EXPECT_EQ(Run(std::string("c.") + k.field + " = function() n = n + 10 end"), "");
        // The count goes from 2 to 12. The step of 10 tells the functions apart: if the replaced
        // one still ran as well, the result would be 13.
        k.fire(*this);
        EXPECT_EQ(Eval("n"), "12");
        EXPECT_EQ(Run(std::string("c.") + k.field + " = nil"), "");
        EXPECT_EQ(Eval(std::string("c.") + k.field + " == nil"), "true");
        // The message after << is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(Errors().empty()) << Errors().front();
    }
}

TEST_F(DelegateBindTest, ResultsComeBackFromValidators) {
    struct Case {
        const char* setup;
        const char* action;  // run once the components have started
        const char* check;
        const char* expected;
    };
    // Codes 98, 99 and 67 are b, c and C, so "abcab" loses both b's and becomes "aCa". In the
    // second row the position counts characters, not bytes: the accented letter takes two bytes,
    // yet the next position is 2. Its expected text is split in two literals because a hex escape
    // would otherwise swallow the digit that follows. For the callback called from Lua, v('ab', 3,
    // 60) is 60 + 2 + 3 = 65.
    const Case cases[] = {
        // The input field drops what its validator answers 0 for and takes a replacement character.
        {"c = BrimTools.AddChildComp('UIInput', MirelEngine.GameObject.New('R'))\n"
         "c.onValidate = UIInput.OnValidate(function(t, i, ch) if ch == 98 then return 0 end\n"
         "  if ch == 99 then return 67 end return ch end)\n"
         "", "c.value = 'abcab'", "c.value", "aCa"},
        // The validator sees the text built so far and the position.
        {"c = BrimTools.AddChildComp('UIInput', MirelEngine.GameObject.New('R'))\n"
         "seen = ''\n"
         "c.onValidate = function(t, i, ch) seen = seen .. t .. i .. ';' return ch end\n"
         "", "c.value = 'h\\u{e9}!'", "seen", "0;h1;h\xC3\xA9" "2;"},
        // The toggle asks its validator before changing (its start sets the first state).
        {"c = BrimTools.AddChildComp('UIToggle', MirelEngine.GameObject.New('R'))\n"
         "c.validator = UIToggle.Validate(function(v) asked = (asked or '') .. tostring(v) .. ';' return not v end)",
         "c.value = true",
         "tostring(c.value) .. ';' .. asked", "false;false;true;"},
        {"c = BrimTools.AddChildComp('UIToggle', MirelEngine.GameObject.New('R'))\n"
         "c.validator = UIToggle.Validate(function(v) return v end)",
         "c.value = true",
         "c.value", "true"},
        // A callback value called from the script returns the host result.
        {"v = UIInput.OnValidate(function(t, i, ch) return ch + #t + i end)", "", "v('ab', 3, 60)", "65"},
        {"v = UIToggle.Validate(function(b) return not b end)", "", "v(false)", "true"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.setup);
        ClearLines();
        ASSERT_EQ(Run(k.setup), "");
        // The frames let the components start before the action. The toggle's start asks its
        // validator with false, and the later write asks with true and is turned down. That gives
        // "false;" for the value, then "false;true;" for the questions.
        engine::FrameLoop loop;
        loop.RunFrame();
        loop.RunFrame();
        ASSERT_EQ(Run(k.action), "");
        EXPECT_EQ(Eval(k.check), k.expected);
        EXPECT_TRUE(Errors().empty()) << Errors().front();
    }
}

TEST_F(DelegateBindTest, AFailingScriptFunctionIsLoggedAndTheToolkitGoesOn) {
    // The validator fails inside this chunk, at the write to c.value. That after gets set shows
    // the error did not travel out of the assignment.
    ASSERT_EQ(Run(R"lua(
        c = BrimTools.AddChildComp('UIInput', MirelEngine.GameObject.New('R'))
        c.onValidate = function(t, i, ch) error('bad validator') end
        c.value = 'abc'
        g = BrimTools.AddChildComp('UIGrid', MirelEngine.GameObject.New('G'))
        g.onReposition = function() error('bad reposition') end
        after = 1
    )lua"),
              "");
    EXPECT_EQ(Eval("c.value"), "") << "a failed validator answers 0: every character is dropped";
    // Here the host makes the call, so no script is running that could catch the error; it must be
    // logged and not escape into the caller.
    Global<wc::UIGrid>("g")->Reposition();
    EXPECT_EQ(Eval("after"), "1");
    // The lines are joined and searched for a part, because Lua puts the source position in front
    // of an error message.
    std::string all;
    for (const auto& l : lines) all += l.text + "\n";
    EXPECT_NE(all.find("bad validator"), std::string::npos) << all;
    EXPECT_NE(all.find("bad reposition"), std::string::npos) << all;
}

TEST_F(DelegateBindTest, AReplacedFunctionIsReleasedWhenNothingElseHoldsIt) {
    // Values in a weak table do not keep their functions alive, so an entry turning nil is the
    // proof of collection. The locals sit in a do block, so that after it only the field and held
    // can keep a function.
    ASSERT_EQ(Run(R"lua(
        weak = setmetatable({}, {__mode = 'v'})
        c = BrimTools.AddChildComp('UIGrid', MirelEngine.GameObject.New('G'))
        do
            local first = function() end
            local kept = function() end
            weak.first, weak.kept = first, kept
            c.onReposition = UIGrid.OnReposition(first)
            held = UIGrid.OnReposition(kept)  -- the script keeps this value
            c.onReposition = held
            c.onReposition = function() end
        end
    )lua"),
              "");
    // Several cycles are needed, because what a finalizer lets go of can be collected only in a
    // later cycle.
    ASSERT_EQ(Run("for _ = 1, 4 do collectgarbage('collect') end"), "");
    EXPECT_EQ(Eval("weak.first == nil"), "true") << "the replaced function stayed referenced";
    EXPECT_EQ(Eval("weak.kept ~= nil"), "true") << "a function the script still holds was released";
    // The kept callback must still be callable after the field moved on to another function.
    EXPECT_EQ(Run("held()"), "");
    // Dropping held removes the last holder, so now the second function has to go as well.
    EXPECT_EQ(Run("held = nil; for _ = 1, 4 do collectgarbage('collect') end"), "");
    EXPECT_EQ(Eval("weak.kept == nil"), "true");
}

TEST_F(DelegateBindTest, AFieldRejectsAValueOfAnotherKind) {
    // The last value is callable but made by another delegate constructor, so it shows that the
    // field checks the delegate's type.
    const char* bad[] = {"42", "'text'", "UIScrollView.OnPressCallback(function() end)"};
    for (const char* v : bad) {
        SCOPED_TRACE(v);
        ClearLines();
        // The field first gets a valid function. Finding nil afterwards proves that a rejected
        // write empties the field and does not keep the old callback.
        ASSERT_EQ(Run(std::string("c = BrimTools.AddChildComp('UIGrid', MirelEngine.GameObject.New('G'))\n"
                                  "c.onReposition = function() end\nc.onReposition = ") +
                      v),
                  "");
        EXPECT_EQ(Eval("c.onReposition == nil"), "true");
        ASSERT_FALSE(Errors().empty());
        // Only the common word is looked for, because the rest of the message depends on the value
        // given.
        EXPECT_NE(Errors().front().find("expected"), std::string::npos) << Errors().front();
    }
}

}  // namespace
}  // namespace bindtest
