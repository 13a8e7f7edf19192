// The input field: character rules and the limit, what the label shows,
// change and submit callbacks, the stored value, the touch-screen keyboard
// (a scripted one), typed text on the desktop, submit keys and keyboard
// avoidance.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/helpers/ZAndroidKeyboard.h"
#include "engine/input/Input.h"
#include "platform/MiniGameHelper.h"
#include "script/LuaState.h"
#include "tests/ui/toolkit/LabelFixture.h"
#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIInput.h"
#include "ui/toolkit/UIKeyNavigation.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UITexture.h"
#include "ui/toolkit/UITweener.h"

namespace uitest {
namespace {

using wc::UIInput;
using V = UIInput::Validation;

// A keyboard driven by the test.
class FakeKeyboard : public wc::TouchScreenKeyboard {
public:
    // The test sets these by hand to play the user's part, and the field sees them through the
    // overrides below during the next frame.
    bool isActive = false, isDone = false, canceled = false;
    std::string txt;
    std::vector<std::string> textWrites;
    bool active() const override { return isActive; }
    void set_active(bool on) override { isActive = on; }
    std::string text() const override { return txt; }
    void set_text(const std::string& t) override {
        // Replaces the text the test put there, so a test can read txt after a frame to see what
        // the field wrote back.
        txt = t;
        textWrites.push_back(t);
    }
    bool done() const override { return isDone; }
    bool wasCanceled() const override { return canceled; }
};

class StoreBridge : public wc::MiniGameHelper {
public:
    std::map<std::string, std::string> texts;
    std::vector<std::string> writes;
    void SetString(const std::string& k, const std::string& v) override {
        texts[k] = v;
        writes.push_back(k + "=" + v);
    }
    std::string GetString(const std::string& k, const std::string& d) override {
        auto it = texts.find(k);
        // An absent key gives back the caller's default, so it cannot be told from a stored text
        // equal to that default. HasKey makes that distinction.
        return it == texts.end() ? d : it->second;
    }
    bool HasKey(const std::string& k) override { return texts.count(k) != 0; }
    void DeleteKey(const std::string& k) override {
        texts.erase(k);
        // Logged even when the key did not exist, so repeated deletions show up as separate
        // entries.
        writes.push_back("delete " + k);
    }
};

class InputTest : public LabelTest {
protected:
    // The input, camera, field, tween and keyboard classes keep static state that outlives a test,
    // so each is reset after the base set-up and before the first field exists.
    void SetUp() override {
        LabelTest::SetUp();
        engine::Input::Reset();
        wc::UICamera::ResetStatics();
        UIInput::ResetStatics();
        wc::UITweener::ResetStatics();
        wc::ZAndroidKeyboard::Reset();
        wc::ZAndroidKeyboard::opener = nullptr;
        // Each frame of the loop begins with the input step, so events posted by Key or Type take
        // effect in the Frame call that follows them.
        loop.SetInputStep([] { engine::Input::BeginFrame(); });
        bridge = std::make_shared<StoreBridge>();
        wc::MiniGameHelperInst::SetInstance(bridge);
        TouchTest::NewCamera("UICam", 0);
    }
    // The base tears down first, while the bridge and the static state are still in place. The
    // opener is cleared because the one from UseKeyboard captures this fixture and would point at
    // a dead object in the next test.
    void TearDown() override {
        LabelTest::TearDown();
        wc::MiniGameHelperInst::SetInstance(nullptr);
        wc::ZAndroidKeyboard::opener = nullptr;
        wc::ZAndroidKeyboard::Reset();
        UIInput::ResetStatics();
        wc::UICamera::ResetStatics();
        engine::Input::Reset();
    }
    // Builds a field with a collider and its label as a child, under the panel. The label's
    // initial text is the placeholder. With started false no frame is run, so a test can still set
    // what the field reads at its start, such as savedAs or selectOnTab.
    UIInput* Field(const std::u16string& placeholder = u"name", bool started = true) {
        wc::UILabel* l = NewLabel(placeholder);
        // A grey that differs from the colours the tests give to active text, so a check can tell
        // which of the two the label is using.
        l->set_color({0.5f, 0.5f, 0.5f, 1});
        auto* go = engine::GameObject::Create("Field");
        go->transform()->SetParent(panel->transform(), false);
        go->AddComponent<engine::BoxCollider>()->size = {200, 40, 0};
        l->transform()->SetParent(go->transform(), false);
        auto* f = go->AddComponent<UIInput>();
        f->set_label(l);
        if (started) Frame();
        return f;
    }
    // The scripted keyboard: every open makes a fresh one.
    void UseKeyboard() {
        wc::ZAndroidKeyboard::opener = [this](const std::string& text, bool secure) {
            // kb follows the latest keyboard, and a test holding on to an earlier one would be
            // scripting one the field has let go.
            kb = std::make_shared<FakeKeyboard>();
            kb->txt = text;
            kb->isActive = false;  // shows up a frame later
            // The log holds the starting text and the secure flag together, so an empty password
            // field is recorded as " secure" with a leading space.
            opened.push_back(text + (secure ? " secure" : ""));
            return kb;
        };
    }
    static void Key(engine::InputEventKind kind, int code) {
        engine::InputEvent e;
        e.kind = kind;
        e.id = code;
        engine::Input::Post(e);
    }
    // The whole string travels in one event, unlike Insert in the rule test, which is given one
    // unit at a time.
    static void Type(const std::string& text) {
        engine::InputEvent e;
        e.kind = engine::InputEventKind::Text;
        e.text = text;
        engine::Input::Post(e);
    }
    static std::string Utf8(const std::u16string& s) { return UIInput::ToUtf8(s); }
    // Reads what the label displays, which differs from the value while a placeholder or a
    // password mask is shown.
    std::string Shown(UIInput* f) { return Utf8(f->labelWidget()->text()); }

    std::shared_ptr<StoreBridge> bridge;
    std::shared_ptr<FakeKeyboard> kb;
    std::vector<std::string> opened;
};

// A limit of 0 means no limit, and limits count UTF-16 units, not characters.
struct RuleCase {
    V validation;
    int limit;
    std::string typed, expected;
};

TEST_F(InputTest, RulesAndTheLimitHoldForSetAndTypedText) {
    // Integer lets a minus in at the front, so "-12-3" loses the second one and keeps the 3. With
    // limit 3, "ab" leaves room for one unit while the smiley needs two, so it is left out whole.
    const std::vector<RuleCase> cases = {
        {V::Integer, 0, "-12-3", "-123"},
        {V::Float, 0, "-1.2.3", "-1.23"},
        {V::Name, 0, "john o'neil", "John O'neil"},
        {V::Name, 0, "ann  lee", "Ann Lee"},         // two spaces in a row
        {V::Name, 0, "o'ne'il", "O'neil"},           // a second apostrophe
        {V::Filename, 0, "a/b:c*d|e", "abcde"},
        {V::Alphanumeric, 0, "a-b_c9", "abc9"},
        {V::Username, 0, "AbC_1", "abc1"},
        {V::None, 5, "abcdefg", "abcde"},
        {V::None, 3, "ab\xF0\x9F\x98\x80", "ab"},   // a pair is not cut in half
        {V::None, 0, "tab\tand\x01", "tab\tand\x01"},
    };
    for (const RuleCase& c : cases) {
        UIInput* f = Field();
        f->validation = c.validation;
        f->characterLimit = c.limit;
        // Set as a whole first. The rule and the limit are already in place, since they are
        // applied while the value is being set.
        f->set_valueUtf8(c.typed);
        EXPECT_EQ(f->valueUtf8(), c.expected) << "set: " << c.typed;
        // The same text typed one character at a time.
        f->set_valueUtf8("");
        // The caret is put back to the start so that Insert builds the text from its first
        // position.
        f->mSelectionStart = f->mSelectionEnd = 0;
        // Steps through UTF-16 units, so the smiley arrives as two separate halves. The result
        // must still match the one above, which means a first half may not stay behind alone.
        for (char16_t ch : UIInput::FromUtf8(c.typed)) f->Insert(std::u16string(1, ch));
        EXPECT_EQ(f->valueUtf8(), c.expected) << "typed: " << c.typed;
        engine::Object::DestroyImmediate(f->gameObject());
    }
}

// Scripts and clicks can put a selection edge between the halves of a
// pair; typing over it replaces the whole character.
TEST_F(InputTest, TypingOverASelectionEdgeInsideAPairTakesTheWholeCharacter) {
    // With "b" after it the text is three units long: the halves of the pair are units 0 and 1,
    // and "b" is unit 2.
    const std::string smile = "\xF0\x9F\x98\x80";  // one pair of UTF-16 units
    struct Case {
        int start, end;  // in UTF-16 units of smile + "b"
        std::string expected;
    };
    // An edge at 1 lies between the halves and moves outwards. For 1..1 the range grows to 0..2,
    // the smiley goes and "xb" is left. For 0..1 the end moves to 2, with the same result.
    const std::vector<Case> cases = {
        {1, 1, "xb"},           // the caret inside the pair
        {1, 3, "x"},            // the start inside, the end after "b"
        {0, 1, "xb"},           // the end inside
        {2, 2, smile + "xb"},   // between whole characters nothing else goes
    };
    for (const Case& c : cases) {
        UIInput* f = Field();
        f->set_valueUtf8(smile + "b");
        // Written straight to the members, so no setter can move the edge before Insert meets it.
        f->mSelectionStart = c.start;
        f->mSelectionEnd = c.end;
        f->Insert(u"x");
        EXPECT_EQ(f->valueUtf8(), c.expected) << c.start << ".." << c.end;
        engine::Object::DestroyImmediate(f->gameObject());
    }
}

TEST_F(InputTest, ACustomValidatorReplacesTheRule) {
    UIInput* f = Field();
    f->validation = V::Integer;
    // Returning 0 drops the character and any other result goes into the text. The "y" that stays
    // in "12y" shows that the Integer rule, which is still set, is no longer consulted.
    f->onValidate = [](const std::u16string&, int, char16_t c) -> char16_t { return c == u'x' ? 0 : c; };
    f->set_valueUtf8("1x2y");
    EXPECT_EQ(f->valueUtf8(), "12y");
}

TEST_F(InputTest, TheLabelShowsPlaceholderValueOrMask) {
    UIInput* f = Field(u"Your name");
    wc::UILabel* l = f->labelWidget();
    EXPECT_FALSE(l->supportEncoding()) << "typed brackets show as typed";
    EXPECT_EQ(Shown(f), "Your name");
    EXPECT_EQ(l->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1})) << "the placeholder keeps the label's colour";
    f->activeTextColor = {1, 0, 0, 1};
    // Focus alone is not enough for the check: the label is looked at after a frame has passed.
    f->set_isSelected(true);
    Frame();
    EXPECT_EQ(Shown(f), "");
    EXPECT_EQ(l->color(), f->activeTextColor) << "focused and empty: nothing, in the active colour";
    // The value is set without focus, to show that the active colour depends on there being a
    // value and not on focus alone.
    f->RemoveFocus();
    f->set_valueUtf8("[b]Bob");
    EXPECT_EQ(Shown(f), "[b]Bob");
    EXPECT_EQ(l->color(), f->activeTextColor);
    f->inputType = UIInput::InputType::Password;
    f->set_valueUtf8("abc");
    EXPECT_EQ(Shown(f), "xxx") << "this bitmap font has no '*'";
    UIInput* g = Field(u"pw");
    // The mask character depends on the label's font, so this second field switches fonts before
    // its value is set.
    g->labelWidget()->set_FontName("plain");
    g->inputType = UIInput::InputType::Password;
    g->set_valueUtf8("abc");
    EXPECT_EQ(Shown(g), "***") << "a dynamic font draws '*'";
}

TEST_F(InputTest, AJustifiedLabelTurnsLeft) {
    // Left unstarted so that the justified alignment is in place when the first frame starts the
    // field, which is when it gets changed.
    UIInput* f = Field(u"x", false);
    f->labelWidget()->set_alignment(wc::BrimText::Alignment::Justified);
    Frame();
    EXPECT_EQ(f->labelWidget()->alignment(), wc::BrimText::Alignment::Left);
}

TEST_F(InputTest, ChangesRaiseTheirCallbacksOncePerChange) {
    // The Lua side counts in a global, so both kinds of callback can be compared after the same
    // three assignments.
    wc::LuaState state;
    state.DoString("n = 0 function changed() n = n + 1 end", "t");
    UIInput* f = Field();
    int host = 0;
    wc::EventDelegate::Add(&f->onChange, wc::EventDelegate::MakeCallback([&] {
                               ++host;
                               // The static current names the reporting field during the callback,
                               // which is how a shared handler can tell fields apart.
                               EXPECT_EQ(UIInput::current, f);
                           }));
    f->set_onChangeCallBack(state.GetFunction("changed"));
    f->characterLimit = 5;
    // Cut to "abcde" and counted as the first change. The next line sets that same text and is not
    // counted, and "x" is the second change.
    f->set_valueUtf8("abcdefg");
    f->set_valueUtf8("abcde");  // the same value after the cut: nothing
    f->set_valueUtf8("x");
    EXPECT_EQ(host, 2);
    EXPECT_EQ(state["n"].Number(), 2.0);
    // The Lua state is destroyed when this test body ends, but the field lives until TearDown.
    // Letting go of the function here keeps the field from holding one whose state is gone.
    f->set_onChangeCallBack(nullptr);
}

TEST_F(InputTest, TheValueIsStoredUnfocusedAndAPasswordNever) {
    // Not started yet, because savedAs and the stored text have to be there before the first
    // frame, which loads the value.
    UIInput* f = Field(u"name", false);
    f->savedAs = "Nick";
    bridge->texts["Nick"] = "Zed";
    Frame();
    EXPECT_EQ(f->valueUtf8(), "Zed") << "loaded at start";
    f->set_valueUtf8("Amy");
    // An empty value is stored by deleting the key, not by writing an empty text.
    f->set_valueUtf8("");
    f->Submit();
    // Loading writes the value back (it changed without focus).
    EXPECT_EQ(bridge->writes, (std::vector<std::string>{"Nick=Zed", "Nick=Amy", "delete Nick", "delete Nick"}));
    EXPECT_FALSE(bridge->HasKey("Nick"));

    UIInput* p = Field(u"pw", false);
    p->savedAs = "Secret";
    p->inputType = UIInput::InputType::Password;
    Frame();
    p->set_valueUtf8("hunter2");
    p->Submit();
    // Saving is also asked for directly, so the refusal to store a password does not hang on the
    // path through Submit.
    p->SaveValue();
    EXPECT_FALSE(bridge->HasKey("Secret"));
    EXPECT_EQ(p->valueUtf8(), "hunter2") << "it stays in memory";
}

TEST_F(InputTest, TheKeyboardOpensAFrameAfterFocusAndDoneSubmitsOnce) {
    UseKeyboard();
    UIInput* f = Field();
    f->set_valueUtf8("hi");
    int submits = 0;
    wc::EventDelegate::Add(&f->onSubmit, wc::EventDelegate::MakeCallback([&] { ++submits; }));
    f->set_isSelected(true);  // focus in this frame
    EXPECT_TRUE(opened.empty());
    Frame();
    ASSERT_EQ(opened, (std::vector<std::string>{"hi"})) << "opens in the next frame";
    // The keyboard object exists but still reports itself inactive. The field must take that as
    // not up yet and not as closed by the user.
    Frame();
    EXPECT_TRUE(UIInput::mWaitForKeyboard) << "waits while the keyboard is not up yet";
    kb->isActive = true;
    kb->txt = "hiya";
    Frame();
    Frame();
    EXPECT_EQ(f->valueUtf8(), "hiya");
    // Empty for two frames is no change; from the third it is.
    kb->txt = "";
    Frame();
    Frame();
    EXPECT_EQ(f->valueUtf8(), "hiya");
    Frame();
    EXPECT_EQ(f->valueUtf8(), "");
    kb->txt = "ok";
    Frame();
    // The flag stays set through both frames that follow, so a field that submitted on each frame
    // with done set would be counted twice.
    kb->isDone = true;
    Frame();
    Frame();
    EXPECT_EQ(submits, 1);
    EXPECT_FALSE(f->isSelected());
    EXPECT_EQ(f->valueUtf8(), "ok");
}

TEST_F(InputTest, ACancelledKeyboardDoesNotSubmitAndAPasswordOpensSecure) {
    UseKeyboard();
    UIInput* f = Field();
    f->inputType = UIInput::InputType::Password;
    int submits = 0;
    wc::EventDelegate::Add(&f->onSubmit, wc::EventDelegate::MakeCallback([&] { ++submits; }));
    f->set_isSelected(true);
    Frame();
    Frame();
    ASSERT_EQ(opened, (std::vector<std::string>{" secure"}));
    kb->isActive = true;
    kb->txt = "typed";
    Frame();
    // Cancelled and hidden together, the other way for a keyboard to end. The text was already
    // copied into the value in the frame before, so it survives although nothing is submitted.
    kb->canceled = true;
    kb->isActive = false;
    Frame();
    Frame();
    EXPECT_EQ(submits, 0);
    EXPECT_EQ(f->valueUtf8(), "typed") << "what was typed stays";
    EXPECT_FALSE(f->isSelected());
}

TEST_F(InputTest, AHiddenInputExchangesTextThroughABar) {
    UseKeyboard();
    UIInput* f = Field();
    f->hideInput = true;
    f->labelWidget()->set_maxLineCount(1);
    f->set_valueUtf8("x");
    f->set_isSelected(true);
    Frame();
    Frame();
    // The keyboard starts with a bar in place of the field's "x". The bar is a fixed mark: text
    // after it is newly typed, and its absence means a deletion.
    ASSERT_EQ(opened, (std::vector<std::string>{"|"}));
    kb->isActive = true;
    Frame();
    // The caret goes behind the "x", so the next text is inserted there.
    f->set_cursorPosition(1);
    // The part after the bar, "ab", is inserted at the caret, which turns "x" into "xab". The
    // keyboard is then set back to the bar alone, ready for the next exchange.
    kb->txt = "|ab";
    Frame();
    EXPECT_EQ(f->valueUtf8(), "xab");
    EXPECT_EQ(kb->txt, "|");
    // With the bar gone the field deletes before its caret, which stands after "ab", so the "b"
    // goes.
    kb->txt = "";
    Frame();
    EXPECT_EQ(f->valueUtf8(), "xa") << "an empty text deletes one character before the caret";
}

TEST_F(InputTest, DesktopTypingGoesInWithoutAKeyboard) {
    // UseKeyboard is not called, so there is no opener and the field takes text from input events.
    UIInput* f = Field();
    f->characterLimit = 5;
    f->set_isSelected(true);
    Frame();
    Type("abc");
    Frame();
    EXPECT_EQ(f->valueUtf8(), "abc");
    EXPECT_TRUE(UIInput::imeCompositionMode);
    // Two of the four letters fit in the remaining room. The control character is filtered on this
    // path, whereas the rule test shows that a value set by code keeps it.
    Type("defg\x01");
    Frame();
    EXPECT_EQ(f->valueUtf8(), "abcde") << "cut at the limit; control characters never go in";
    Key(engine::InputEventKind::KeyDown, UIInput::kBackspace);
    Frame();
    EXPECT_EQ(f->valueUtf8(), "abcd");
    ASSERT_NE(f->caret(), nullptr);
    EXPECT_EQ(f->caret()->gameObject()->name(), "Input Caret");
}

struct SubmitCase {
    UIInput::OnReturnKey onReturnKey;
    int maxLines;
    bool control;
    bool submits;
};

TEST_F(InputTest, TheSubmitKeySubmitsOrBreaksTheLine) {
    using R = UIInput::OnReturnKey;
    // With Default the label's line count decides: one line submits, while 0 breaks the line
    // unless Control is held. Submit and NewLine override that, so NewLine breaks the line even in
    // a one-line field.
    const std::vector<SubmitCase> cases = {
        {R::Default, 1, false, true},  {R::Default, 0, false, false}, {R::Default, 0, true, true},
        {R::Submit, 0, false, true},   {R::NewLine, 1, false, false},
    };
    for (const SubmitCase& c : cases) {
        UIInput* f = Field();
        f->onReturnKey = c.onReturnKey;
        f->labelWidget()->set_overflowMethod(wc::UILabel::Overflow::ResizeHeight);
        f->labelWidget()->set_maxLineCount(c.maxLines);
        int submits = 0;
        wc::EventDelegate::Add(&f->onSubmit, wc::EventDelegate::MakeCallback([&] { ++submits; }));
        f->set_isSelected(true);
        Frame();
        Frame();
        // Posted before the return key so that Control is already down when 13 is handled in the
        // same frame.
        if (c.control) Key(engine::InputEventKind::KeyDown, engine::KeyCode::LeftControl);
        Key(engine::InputEventKind::KeyDown, 13);
        Frame();
        // Both keys are released before the field goes away, so the next case does not begin with
        // a key still held.
        Key(engine::InputEventKind::KeyUp, 13);
        if (c.control) Key(engine::InputEventKind::KeyUp, engine::KeyCode::LeftControl);
        Frame();
        EXPECT_EQ(submits, c.submits ? 1 : 0) << static_cast<int>(c.onReturnKey) << " " << c.maxLines;
        // Nothing was typed, so a submit leaves the value empty, and a line break is the whole
        // value otherwise.
        EXPECT_EQ(f->valueUtf8(), c.submits ? "" : "\n");
        f->RemoveFocus();
        engine::Object::DestroyImmediate(f->gameObject());
    }
}

TEST_F(InputTest, CancelAndTabEndEditing) {
    UIInput* f = Field();
    // The same field is used for both keys, so the second round also shows that it can be focused
    // again after editing has ended.
    for (int key : {UIInput::kCancelKey0, UIInput::kTab}) {
        f->set_isSelected(true);
        Frame();
        ASSERT_TRUE(f->isSelected());
        // Called directly on the field, with no event posted, so the check does not depend on how
        // the camera passes keys on.
        f->OnKey(key);
        EXPECT_FALSE(f->isSelected()) << key;
        EXPECT_EQ(wc::UICamera::selectedObject(), nullptr);
        Frame();
    }
}

TEST_F(InputTest, TabMovesTheSelectionToTheSelectOnTabTarget) {
    struct Case {
        const char* name;
        bool ownNavigation;  // the field already carries a key navigation
        bool targetActive;
        bool movesThere;
    } cases[] = {
        {"added navigation", false, true, true},
        {"own navigation", true, true, true},
        {"inactive target", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* next = engine::GameObject::Create("Next");
        next->transform()->SetParent(panel->transform(), false);
        next->transform()->set_localPosition({0, -300, 0});
        next->SetActive(c.targetActive);
        // Left unstarted because selectOnTab and any navigation of the field's own must be there
        // when the first frame hands the target over.
        UIInput* f = Field(u"name", false);
        if (c.ownNavigation) f->gameObject()->AddComponent<wc::UIKeyNavigation>();
        f->selectOnTab = next;
        Frame();
        auto* nav = f->GetComponent<wc::UIKeyNavigation>();
        ASSERT_NE(nav, nullptr);
        // The target moves into onDown whether the navigation was added by the field or was there
        // before, and even when the target is inactive.
        EXPECT_EQ(nav->onDown.get(), next);
        EXPECT_EQ(f->selectOnTab.get(), nullptr) << "the target is handed over once";
        f->set_isSelected(true);
        Frame();
        ASSERT_TRUE(f->isSelected());
        f->OnKey(UIInput::kTab);
        EXPECT_FALSE(f->isSelected());
        // Editing ends in each case. An inactive target cannot take the selection, so nothing is
        // selected then.
        EXPECT_EQ(wc::UICamera::selectedObject(), c.movesThere ? next : nullptr);
        // The selection is cleared while its object still exists, so the next case starts with
        // none.
        wc::UICamera::set_selectedObject(nullptr);
        engine::Object::DestroyImmediate(f->gameObject());
        engine::Object::DestroyImmediate(next);
        Frame();
    }
}

TEST_F(InputTest, TheKeyboardPushesTheBoundObjectUpAndLetsItBack) {
    UseKeyboard();
    auto* rootGo = engine::GameObject::Create("UI Root");
    auto* root = rootGo->AddComponent<wc::UIRoot>();
    root->scalingStyle = wc::UIRoot::Scaling::Constrained;
    root->manualHeight = 720;
    root->manualWidth = 1440;
    rootGo->AddComponent<wc::UIPanel>();
    auto* window = engine::GameObject::Create("Window");
    window->transform()->SetParent(rootGo->transform(), false);
    // The panel, and with it the field made below, becomes a child of the window, so moving the
    // window carries the field along.
    panel->transform()->SetParent(window->transform(), false);
    UIInput* f = Field();
    f->labelWidget()->set_pivot(wc::UIWidget::Pivot::Bottom);
    // The pivot is at the bottom, so -300 is the label's lower edge. With a height of 720 the
    // root's lower edge is at -360, 60 units further down.
    f->labelWidget()->transform()->set_localPosition({0, -300, 0});
    f->BindInputMoveObj(window);
    Frame();
    f->set_isSelected(true);
    Frame();
    Frame();
    ASSERT_FALSE(opened.empty());
    kb->isActive = true;
    // Given by hand because no window frame is set here. It is the scale for the height below: 600
    // of 1440 pixels are 300 of the root's 720 units.
    wc::ZAndroidKeyboard::instance()->ScreenHeight = 1440;
    UIInput::OnKeyboardChangeHeight("600");
    // Half a second in small steps, so the check sees the end position and not a point on the way.
    for (int i = 0; i < 5; ++i) Frame(0.1);
    const engine::Vector3 up = window->transform()->localPosition();
    EXPECT_NEAR(up.x, 0, 1e-3);
    // The label needs 300 - 60 = 240 units to reach the keyboard's edge, and the expected rise is
    // 20 more than that.
    EXPECT_NEAR(up.y, 260, 1e-3);
    kb->isActive = false;
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_NEAR(window->transform()->localPosition().y, 0, 1e-3) << "back where it was";
    EXPECT_FALSE(f->keyBoardShow);
}

TEST_F(InputTest, TheKeyboardWrapperMeasuresTheCoveredWindow) {
    UseKeyboard();
    wc::ZAndroidKeyboard* k = wc::ZAndroidKeyboard::Open("", 0, false, false, false, false, "", 1);
    EXPECT_EQ(k->akeyboardheight(), 0) << "no window frame: nothing covered";
    wc::ZAndroidKeyboard::windowFrame = [](wc::ZAndroidKeyboard::WindowFrame& w) {
        w = {2000, 1000, 1300, 60};  // height, width, visible bottom, visible top
        return true;
    };
    // The frame is known now, but the scripted keyboard still reports itself inactive, and that
    // alone makes the height 0.
    EXPECT_EQ(k->akeyboardheight(), 0) << "a keyboard not shown covers nothing";
    kb->isActive = true;
    // The 700 is the window height of 2000 minus the visible bottom at 1300, and the 60 is the
    // visible top.
    EXPECT_EQ(k->akeyboardheight(), 700 + 60 + 180);
    // Measuring also stores the window's height, the figure the keyboard avoidance test had to set
    // by hand.
    EXPECT_EQ(k->ScreenHeight, 2000);
    wc::ZAndroidKeyboard::windowFrame = nullptr;
}

}  // namespace
}  // namespace uitest
