/*
 * Runs an editable text field on top of a label, holding the value as UTF-16. Focus arrives
 * through OnSelect, and Update finishes the set-up on a later frame by opening the on-screen
 * keyboard or placing the composition cursor. From then on Update feeds typed or polled text to
 * Insert, Backspace or set_value, which filter it, refresh the label and run the change handlers.
 * The keyboard, the selection and the running handler's field are shared between fields, so one
 * field edits at a time. Init has to read the label before anything writes to it.
 */
#include "ui/toolkit/UIInput.h"

#include <algorithm>

#include "core/log/ZLog.h"
#include "engine/core/Messages.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/time/Time.h"
#include "platform/MiniGameHelper.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UIKeyNavigation.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UITexture.h"

namespace wc {

using engine::Vector2;
using engine::Vector3;

namespace {

std::int64_t FrameNow() { return engine::Time::frameCount(); }

// Halves of a UTF-16 surrogate pair: the high half comes first, the low half second.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Calls take(first, second) for each character of s: a surrogate pair as
// one (second non-zero), every other code unit alone; unpaired halves are
// dropped, so a value never holds half a character.
template <class F>
void ForEachCharacter(const std::u16string& s, F&& take) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (IsHigh(c)) {
            if (i + 1 < s.size() && IsLow(s[i + 1])) {
                if (!take(c, s[i + 1])) return;
                // The low half went out together with c, so the loop steps over it.
                ++i;
            }
        } else if (!IsLow(c)) {
            if (!take(c, char16_t{0})) return;
        }
    }
}

// Cuts to n code units without leaving a lone first half of a pair.
void CutTo(std::u16string& s, std::size_t n) {
    if (s.size() <= n) return;
    // With n = 3, two letters followed by a pair shrink to the letters and the high half, which is
    // then popped, leaving 2 units.
    s.resize(n);
    if (!s.empty() && IsHigh(s.back())) s.pop_back();
}

// The search goes on behind the inserted text, so a replacement is not searched again. The text
// searched for must not be empty, or find would match without end.
void Replace(std::u16string& s, const std::u16string& from, const std::u16string& to) {
    for (std::size_t p = 0; (p = s.find(from, p)) != std::u16string::npos; p += to.size()) s.replace(p, from.size(), to);
}

std::u16string WithLineBreaks(std::u16string s) {
    Replace(s, u"\\n", u"\n");
    return s;
}

float RealTimeNow() { return engine::Time::realtimeSinceStartup(); }

}  // namespace

std::u16string UIInput::FromUtf8(const std::string& s) { return BrimText::FromUtf8(s); }
std::string UIInput::ToUtf8(const std::u16string& s) { return BrimText::ToUtf8(s); }

// Fields join in Start and leave in OnDestroy or the destructor. The pointers own nothing.
std::vector<UIInput*>& UIInput::inputList() {
    static std::vector<UIInput*> l;
    return l;
}

// Resets what the fields share. Fields still alive keep their own state but are no longer reached
// by UpdateAllInput.
void UIInput::ResetStatics() {
    inputList().clear();
    current = selection = lastSelected = nullptr;
    mDrawStart = 0;
    mLastIME.clear();
    akeyboardtype = 1;
    mKeyboard = nullptr;
    mWaitForKeyboard = false;
    mIgnoreKey = 0;
    imeCompositionMode = false;
    compositionCursorPos = {};
}

// The strings are the names under which messages reach these handlers, so they must match what the
// senders use.
void UIInput::RegisterMessages() {
    using engine::Messages;
    Messages::Register<UIInput>("OnSelect", &UIInput::OnSelect);
    Messages::Register<UIInput>("OnPress", &UIInput::OnPress);
    Messages::Register<UIInput>("OnDrag", &UIInput::OnDrag);
    Messages::Register<UIInput>("OnKey", &UIInput::OnKey);
}

// Repeats the list removal of OnDestroy, so that a field deleted without it leaves no dangling
// pointer. A second removal finds no match and changes nothing.
UIInput::~UIInput() {
    auto& l = inputList();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    if (current == this) current = nullptr;
    if (selection == this) selection = nullptr;
    if (lastSelected == this) lastSelected = nullptr;
}

UILabel* UIInput::labelWidget() const { return static_cast<UILabel*>(label.get()); }

// The next Init takes placeholder, colour and pivot from the new label, so it should still show
// its placeholder when it is handed over.
void UIInput::set_label(UILabel* l) {
    label = l;
    mDoInit = true;
}

void UIInput::set_onChangeCallBack(LuaFunctionPtr fn) { ReplaceScriptFunction(mOnChangeCallBack, std::move(fn)); }

// ---- value and placeholder -------------------------------------------------------

void UIInput::Init() {
    UILabel* l = labelWidget();
    // Without a label mDoInit stays set, and a later call tries again.
    if (!mDoInit || !l) return;
    // Cleared before UpdateLabel, which calls Init itself; that inner call then returns at once.
    mDoInit = false;
    // Whatever the label shows at this moment becomes the placeholder. This is why the accessors
    // call Init before they read or change anything.
    mDefaultText = l->text();
    mDefaultColor = l->color();
    l->set_supportEncoding(false);
    if (l->alignment() == BrimText::Alignment::Justified) {
        l->set_alignment(BrimText::Alignment::Left);
        ZLog::Log("Input fields using labels with justified alignment are not supported at this time",
                  gameObject() ? gameObject()->name() : std::string());
    }
    mPivot = l->pivot();
    UpdateLabel();
}

const std::u16string& UIInput::value() {
    Init();
    return mValue;
}

// Replaces the whole value after filtering it. A field with focus gets its caret at the end and is
// stored later by Submit; one without focus is stored right away. An unchanged value ends early,
// with no label refresh and no handlers.
void UIInput::set_value(const std::u16string& v) {
    Init();
    mDrawStart = 0;
    const std::u16string validated = Validate(v);
    // mCached is the keyboard text last dealt with, so it changes together with the keyboard;
    // otherwise Update would take this write for typing. In an Integer field the keyboard text 12a
    // is filtered to 12 and written back here.
    if (isSelected() && mKeyboard && mCached != validated) {
        mKeyboard->set_text(ToUtf8(validated));
        mCached = validated;
    }
    if (mValue == validated) return;
    mValue = validated;
    // A value changed before Start wins over the stored one, because Start loads only while this
    // flag is set.
    mLoadSavedValue = false;
    if (isSelected()) {
        mSelectionStart = mSelectionEnd = static_cast<int>(mValue.size());
    } else {
        // Unseen until the next focus, but never past the value.
        const int n = static_cast<int>(mValue.size());
        mSelectionStart = std::min(mSelectionStart, n);
        mSelectionEnd = std::min(mSelectionEnd, n);
        StoreValue(mValue);
    }
    UpdateLabel();
    ExecuteOnChange();
}

const std::u16string& UIInput::defaultText() {
    Init();
    return mDefaultText;
}

void UIInput::set_defaultText(const std::u16string& v) {
    Init();
    mDefaultText = v;
    UpdateLabel();
}

// True for a single-line, non-password field that asks for it. It decides who owns the caret while
// a keyboard is open: this field when true, the keyboard's own edit box when false.
bool UIInput::inputShouldBeHidden() const {
    UILabel* l = labelWidget();
    return hideInput && l && l->maxLineCount() == 1 && inputType != InputType::Password;
}

void UIInput::set_isSelected(bool v) {
    engine::GameObject* go = gameObject();
    if (v) {
        if (go) UICamera::set_selectedObject(go);
    } else if (selection == this && go && UICamera::selectedObject() == go) {
        // Only while this field holds the selection: the deselect step that
        // follows loses focus again and must not start over.
        UICamera::set_selectedObject(nullptr);
    }
}

// With the keyboard's edit box in charge, or without focus, the caret is not tracked here and the
// end of the value is reported.
int UIInput::cursorPosition() const {
    if (mKeyboard && !inputShouldBeHidden()) return static_cast<int>(mValue.size());
    return isSelected() ? mSelectionEnd : static_cast<int>(mValue.size());
}

// Ignored without focus or while the keyboard's edit box owns the caret. Position 10 in a value of
// 4 units is clamped to 4.
void UIInput::set_cursorPosition(int v) {
    if (!isSelected() || (mKeyboard && !inputShouldBeHidden())) return;
    mSelectionStart = mSelectionEnd = std::clamp(v, 0, static_cast<int>(mValue.size()));
    UpdateLabel();
}

// With the keyboard's edit box in charge the whole value counts as selected: 0 here, the length in
// selectionEnd.
int UIInput::selectionStart() const {
    if (mKeyboard && !inputShouldBeHidden()) return 0;
    return isSelected() ? mSelectionStart : static_cast<int>(mValue.size());
}

void UIInput::set_selectionStart(int v) {
    if (!isSelected() || (mKeyboard && !inputShouldBeHidden())) return;
    mSelectionStart = std::clamp(v, 0, static_cast<int>(mValue.size()));
    UpdateLabel();
}

int UIInput::selectionEnd() const {
    if (mKeyboard && !inputShouldBeHidden()) return static_cast<int>(mValue.size());
    return isSelected() ? mSelectionEnd : static_cast<int>(mValue.size());
}

void UIInput::set_selectionEnd(int v) {
    if (!isSelected() || (mKeyboard && !inputShouldBeHidden())) return;
    mSelectionEnd = std::clamp(v, 0, static_cast<int>(mValue.size()));
    UpdateLabel();
}

UITexture* UIInput::caret() const { return static_cast<UITexture*>(mCaret.get()); }

// ---- validation -----------------------------------------------------------------

void UIInput::Append(std::u16string& built, char16_t a, char16_t b) {
    // A custom onValidate takes the place of the built-in rule. Text is checked as it grows, so
    // the position passed is the length accepted so far.
    auto check = [&](const std::u16string& t, char16_t c) -> char16_t {
        if (onValidate) return onValidate(t, static_cast<int>(t.size()), c);
        if (validation != Validation::None) return Validate(t, static_cast<int>(t.size()), c);
        return c;
    };
    const char16_t ra = check(built, a);
    if (!b) {
        // The validator may hand back another character, as Username does for capitals. Zero or a
        // lone surrogate half is dropped.
        if (ra != 0 && !IsHigh(ra) && !IsLow(ra)) built.push_back(ra);
        return;
    }
    // Both halves of a pair pass, or neither goes in.
    std::u16string with = built;
    // The second half is checked against text that already holds the first. A validator that
    // alters either half rejects the character.
    with.push_back(a);
    if (ra != a || check(with, b) != b) return;
    built.push_back(a);
    built.push_back(b);
}

// Filters first and cuts afterwards, so rejected characters do not use up the limit: an Integer
// field limited to 3 turns 1a2b3c4 into 1234 and then 123. The limit counts code units, so a
// surrogate pair takes two.
std::u16string UIInput::Validate(const std::u16string& text) {
    std::u16string result;
    if (text.empty()) return result;
    result.reserve(text.size());
    ForEachCharacter(text, [&](char16_t a, char16_t b) {
        Append(result, a, b);
        return true;
    });
    if (characterLimit > 0) CutTo(result, static_cast<std::size_t>(characterLimit));
    return result;
}

// Returns the character to add, possibly changed, or 0 to reject it. A disabled field lets
// everything through.
char16_t UIInput::Validate(const std::u16string& text, int pos, char16_t ch) const {
    if (validation == Validation::None || !enabled()) return ch;
    auto has = [&](char16_t c) { return text.find(c) != std::u16string::npos; };
    const bool digit = ch >= u'0' && ch <= u'9';
    const bool lower = ch >= u'a' && ch <= u'z', upper = ch >= u'A' && ch <= u'Z';
    switch (validation) {
        case Validation::Integer:
            if (digit) return ch;
            // A minus passes only in front. Append passes the accepted length as pos, so pos is 0
            // only while nothing has been accepted.
            if (ch == u'-' && pos == 0 && !has(u'-')) return ch;
            return 0;
        case Validation::Float:
            if (digit) return ch;
            if (ch == u'-' && pos == 0 && !has(u'-')) return ch;
            // One point per number: -1.5.2 comes out as -1.52.
            if (ch == u'.' && !has(u'.')) return ch;
            return 0;
        case Validation::Alphanumeric: return digit || lower || upper ? ch : 0;
        case Validation::Username:
            if (upper) return static_cast<char16_t>(ch - u'A' + u'a');
            return digit || lower ? ch : 0;
        case Validation::Filename:
            switch (ch) {
                case u'\t': case u'\n': case u'"': case u'*': case u'/': case u':': case u';': case u'<':
                case u'>': case u'\\': case u'^': case u'`': case u'|': return 0;
                default: return ch;
            }
        case Validation::Name: {
            // An empty text counts as ending in a space, so a first letter becomes a capital. When
            // appending, pos equals the length and both indices clamp to the last character.
            char16_t last = u' ', next = u'\n';
            if (!text.empty()) {
                const int n = static_cast<int>(text.size());
                last = text[static_cast<std::size_t>(std::clamp(pos, 0, n - 1))];
                next = text[static_cast<std::size_t>(std::clamp(pos + 1, 0, n - 1))];
            }
            // Letters are capitals after a space and small otherwise: jOHN sMITH becomes John
            // Smith. After an apostrophe the case is kept, so O'Brien passes unchanged.
            if (lower) return last == u' ' ? static_cast<char16_t>(ch - u'a' + u'A') : ch;
            if (upper) return last != u' ' && last != u'\'' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
            // One apostrophe per value, and not at the start of a word.
            if (ch == u'\'')
                return last != u' ' && last != u'\'' && next != u'\'' && !has(u'\'') ? ch : 0;
            if (ch == u' ')
                return last != u' ' && last != u'\'' && next != u' ' && next != u'\'' ? ch : 0;
            return 0;
        }
        default: return ch;
    }
}

// Replaces the selection with text and puts the caret behind it; an empty text just deletes. With
// abcd and selection 1 to 3, inserting X keeps a and d, gives aXd and leaves the caret at 2. The
// label refresh and the handlers run even if nothing was accepted.
void UIInput::Insert(const std::u16string& text) {
    const int len = static_cast<int>(mValue.size());
    int lo = std::min(mSelectionStart, mSelectionEnd), hi = std::max(mSelectionStart, mSelectionEnd);
    // A selection edge set between the halves of a pair takes the whole
    // character, so no half is left behind in the value.
    auto splitsPair = [&](int at) {
        return at > 0 && at < len && IsLow(mValue[static_cast<std::size_t>(at)]) &&
               IsHigh(mValue[static_cast<std::size_t>(at - 1)]);
    };
    if (splitsPair(lo)) --lo;
    if (splitsPair(hi)) ++hi;
    std::u16string built = (len > 0 && lo >= 0 && lo <= len) ? mValue.substr(0, static_cast<std::size_t>(lo)) : u"";
    const std::u16string right =
        (len > 0 && hi >= 0 && hi < len) ? mValue.substr(static_cast<std::size_t>(hi)) : std::u16string();
    const std::u16string cleaned = [&] {
        std::u16string t;
        for (char16_t c : text)
            if (c != u'\b') t.push_back(c);
        return t;
    }();
    // The part right of the selection counts towards the limit, so new text cannot push the tail
    // out. Input stops at the first character that does not fit.
    ForEachCharacter(cleaned, [&](char16_t x, char16_t y) {
        const std::size_t units = y ? 2 : 1;
        if (characterLimit > 0 && static_cast<int>(built.size() + right.size() + units) > characterLimit) return false;
        Append(built, x, y);
        return true;
    });
    // Taken before the tail is added, which puts the caret right behind the new text.
    mSelectionStart = mSelectionEnd = static_cast<int>(built.size());
    // The tail is checked again because the text before it has changed. In a Float field, a point
    // inserted before 1.5 gives .15, as the second point is now rejected.
    ForEachCharacter(right, [&](char16_t x, char16_t y) {
        Append(built, x, y);
        return true;
    });
    if (characterLimit > 0) CutTo(built, static_cast<std::size_t>(characterLimit));
    mValue = built;
    // The cut may have shortened the value to less than the caret position.
    mSelectionStart = mSelectionEnd = std::min(mSelectionEnd, static_cast<int>(mValue.size()));
    UpdateLabel();
    ExecuteOnChange();
}

// Deletes by widening an empty selection one character to the left and letting Insert replace it
// with nothing. An existing selection goes as it is; a caret at 0 does nothing.
void UIInput::Backspace() {
    if (mValue.empty()) return;
    if (mSelectionStart == mSelectionEnd) {
        if (mSelectionStart < 1) return;
        --mSelectionEnd;
        // A pair goes as one character.
        if (mSelectionEnd > 0 && mValue[static_cast<std::size_t>(mSelectionEnd)] >= 0xDC00 &&
            mValue[static_cast<std::size_t>(mSelectionEnd)] <= 0xDFFF && IsHigh(mValue[static_cast<std::size_t>(mSelectionEnd - 1)]))
            --mSelectionEnd;
    }
    Insert(u"");
}

// current marks the field whose handlers run. While it is set, a change made by a handler, even to
// another field, skips the onChange list and so cannot recurse through it. The script callback has
// no such guard.
void UIInput::ExecuteOnChange() {
    if (!current && EventDelegate::IsValid(&onChange)) {
        current = this;
        EventDelegate::Execute(onChange);
        current = nullptr;
    }
    if (mOnChangeCallBack && mOnChangeCallBack->IsAlive()) mOnChangeCallBack->Call();
}

// Runs the submit handlers unless another field's or this field's handlers are already running,
// then stores the value. Storing last means that a value altered by a handler is the one saved. An
// inactive object does neither.
void UIInput::Submit() {
    if (!BrimTools::GetActive(this)) return;
    Init();
    if (!current) {
        current = this;
        EventDelegate::Execute(onSubmit);
        current = nullptr;
    }
    StoreValue(mValue);
}

// ---- persistence ----------------------------------------------------------------

void UIInput::StoreValue(const std::u16string& v) {
    // An empty key name turns saving off.
    if (savedAs.empty()) return;
    if (inputType == InputType::Password) {
        // A secret is never written to the stored settings in the clear; it
        // stays in memory only.
        if (!mWarnedPassword) {
            mWarnedPassword = true;
            ZLog::LogWarning("UIInput {0}: a password field is not saved", savedAs);
        }
        return;
    }
    MiniGameHelper& store = MiniGameHelperInst::Inst();
    // An empty value removes the key, so the next LoadValue falls back to the value the field
    // already holds.
    if (v.empty()) store.DeleteKey(savedAs);
    else store.SetString(savedAs, ToUtf8(v));
}

void UIInput::SaveValue() { StoreValue(mValue); }

void UIInput::LoadValue() {
    if (savedAs.empty()) return;
    const std::u16string fallback = WithLineBreaks(mValue);
    // Emptied so that set_value sees a difference and runs its full path even when the stored text
    // equals the present one.
    mValue.clear();
    MiniGameHelper& store = MiniGameHelperInst::Inst();
    set_value(store.HasKey(savedAs) ? FromUtf8(store.GetString(savedAs, std::string())) : fallback);
}

// ---- life cycle -----------------------------------------------------------------

void UIInput::Start() {
    inputList().push_back(this);
    // The older selectOnTab link is moved to a key navigation component, added if needed, and then
    // cleared so that the move happens once.
    if (engine::GameObject* next = selectOnTab.get()) {
        auto* nav = GetComponent<UIKeyNavigation>();
        if (nav == nullptr) nav = gameObject()->AddComponent<UIKeyNavigation>();
        nav->onDown = next;
        selectOnTab.reset();
        BrimTools::SetDirty(this);
    }
    // Both ways go through set_value, so the initial text is filtered like later input.
    if (mLoadSavedValue && !savedAs.empty()) LoadValue();
    else set_value(WithLineBreaks(mValue));
}

void UIInput::OnDisable() { Cleanup(); }

void UIInput::OnDestroy() {
    auto& l = inputList();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    set_onChangeCallBack(nullptr);
}

void UIInput::Cleanup() {
    if (selection == this) {
        // A field that goes away while it edits lets go of the keyboard and
        // the selection.
        DeselectStep();
    }
    CleanupCaret();
}

// Works on a copy, so a field joining or leaving the list meanwhile does not upset the loop.
void UIInput::UpdateAllInput() {
    const auto copy = inputList();
    for (UIInput* f : copy) f->UpdateLabel();
}

// ---- focus ------------------------------------------------------------------------

void UIInput::OnSelect(bool isSel) {
    if (isSel) {
        mSelectTime = FrameNow();
        selection = this;
        Init();
        // Arms the set-up in Update, which waits for a later frame. Without a label or on an
        // inactive object the set-up is not armed.
        if (labelWidget() && BrimTools::GetActive(this)) mSelectMe = FrameNow();
    } else {
        DeselectStep();
        // OnKeyboardHeight looks here for a resting position when focus passes to another field.
        lastSelected = this;
    }
}

// Ends editing. It is reached from OnSelect, from Cleanup when the field goes away, and from
// Update when the keyboard closes. An inactive object skips the label and keyboard part but still
// gives up the selection.
void UIInput::DeselectStep() {
    Init();
    UILabel* l = labelWidget();
    if (l && BrimTools::GetActive(this)) {
        if (ResCommon::instance().isMiniGame) MiniGameHelperInst::Inst().HideKeyboard();
        if (mKeyboard) {
            mWaitForKeyboard = false;
            mKeyboard->set_active(false);
            mKeyboard = nullptr;
        }
        if (mValue.empty()) {
            l->set_text(mDefaultText);
            l->set_color(mDefaultColor);
        } else {
            l->set_text(mValue);
        }
        imeCompositionMode = false;
        l->set_pivot(mPivot);
    }
    // Has to come before KeyboardHide, which drops focus: with the selection gone,
    // set_isSelected(false) does nothing for this field. UpdateLabel then draws the state without
    // focus.
    if (selection == this) selection = nullptr;
    ZLog::Log("android keyboard Hide by OnDeselectEvent");
    KeyboardHide();
    UpdateLabel();
}

// ---- per frame ----------------------------------------------------------------------

void UIInput::Update() {
    const std::int64_t frame = FrameNow();
    // A keyboard that has not come up yet is not gone: the first height
    // (set when it opens) must not end the editing it was opened for.
    if (mKeyboard && !mWaitForKeyboard && !mKeyboard->active() && keyBoardShow) {
        ZLog::Log("android keyboard Hide by update::");
        KeyboardHide();
    }
    // The height is polled, and a change is reported once because the new one is remembered. This
    // corrects the estimate made when the keyboard opened.
    if (akeyboardtype == 1 && mKeyboard) {
        const int h = mKeyboard->akeyboardheight();
        if (h >= 1 && mKeyboard->active() && h != akeyboardheight) {
            akeyboardheight = h;
            ZLog::Log("android keyboard height={0}", h);
            OnKeyboardChangeHeight(std::to_string(h));
        }
    }
    if (!mCam) {
        if (engine::GameObject* go = gameObject()) mCam = UICamera::FindCameraForLayer(go->layer());
    }
    // The frame in which focus arrived is skipped, so input that belongs to the selecting action
    // is not typed into the field.
    if (!isSelected() || mSelectTime == frame) return;
    Init();
    UILabel* l = labelWidget();
    // Nothing is read until the opened keyboard reports itself active; otherwise its inactive
    // state would look like a finished edit below.
    if (mWaitForKeyboard) {
        if (mKeyboard && !mKeyboard->active()) return;
        mWaitForKeyboard = false;
    }
    const std::u16string typed = FromUtf8(engine::Input::inputString());
    // Runs once per focus, on the first frame after OnSelect that gets this far.
    if (mSelectMe != -1 && mSelectMe != frame) {
        mSelectMe = -1;
        mSelectionEnd = static_cast<int>(mValue.size());
        mDrawStart = 0;
        mSelectionStart = selectAllTextOnFocus ? 0 : mSelectionEnd;
        if (l) l->set_color(activeTextColor);
        if (ZAndroidKeyboard::supported()) {
            ZAndroidKeyboard::hideInput = inputShouldBeHidden();
            // The keyboard's edit box does its own selecting, so none is kept here.
            if (!inputShouldBeHidden()) mSelectionStart = mSelectionEnd;
            mWaitForKeyboard = true;
            ZLog::Log("open android keyboard type={0}", akeyboardtype);
            // A hidden edit box starts with a single bar as a marker. The polling below compares
            // against it to tell typing from deleting.
            const std::string initial = inputShouldBeHidden() ? std::string("|") : ToUtf8(mValue);
            mKeyboard = ZAndroidKeyboard::Open(initial, 0, false, false, inputType == InputType::Password, false,
                                               std::string(), akeyboardtype);
            if (akeyboardtype == 1) {
                // Half the screen stands in until a real height is polled: 640 on a screen 1280
                // high. The layout can start moving at once.
                akeyboardheight = engine::Screen::height() / 2;
                OnKeyboardChangeHeight(std::to_string(akeyboardheight));
            }
        } else if (l) {
            const Corners c = l->worldCorners();
            Vector3 p = c[0];
            UICamera* cur = UICamera::current;
            engine::CameraComponent* cam = cur ? cur->cachedCamera() : nullptr;
            if (cam) p = cam->WorldToScreenPoint(p, engine::Screen::width(), engine::Screen::height());
            // The vertical axis is turned over: on a screen 720 high, y = 100 becomes 620.
            compositionCursorPos = {p.x, static_cast<float>(engine::Screen::height()) - p.y};
            imeCompositionMode = true;
        }
        UpdateLabel();
        // Text typed in this very frame goes on to be handled below.
        if (typed.empty()) return;
    }
    if (mKeyboard) {
        std::u16string text = FromUtf8(mKeyboard->text());
        const bool live = mKeyboard->active() && !mKeyboard->done();
        if (live) {
            if (!text.empty()) {
                // An empty reading soon after a filled one is replaced by mCached. With text last
                // seen in frame 100, empty readings in 101 and 102 are passed over and the one in
                // 103 is accepted as a real deletion.
                emptyStringFrameCount = frame;
            } else if (emptyStringFrameCount >= 1 && frame - 2 <= emptyStringFrameCount) {
                text = mCached;
            } else {
                emptyStringFrameCount = frame;
            }
        } else {
            // A keyboard that is done or inactive may no longer supply text, so the last one dealt
            // with is used.
            text = mCached;
        }
        if (inputShouldBeHidden()) {
            // Anything other than the bar is an edit: the bar followed by a means a was typed, and
            // an empty text means the bar was deleted, which counts as a backspace. The marker is
            // then put back for the next poll.
            if (text != u"|") {
                if (!text.empty()) Insert(text.substr(1));
                else if (live) Backspace();
                mKeyboard->set_text("|");
            }
        } else if (text != mCached) {
            // Set before set_value, which compares the filtered text with it and corrects the
            // keyboard when they differ.
            mCached = text;
            if (live) set_value(text);
        }
        // Submits unless the user cancelled, then lets go of the keyboard. The pointer is cleared
        // before focus is dropped, so DeselectStep finds no keyboard to close. mCached goes last,
        // so the next edit starts without old text.
        if (mKeyboard->done() || !mKeyboard->active()) {
            if (!mKeyboard->wasCanceled()) Submit();
            ZAndroidKeyboard::mKeyboard.reset();
            mKeyboard = nullptr;
            RemoveFocus();
            if (selection == this) DeselectStep();
            mCached.clear();
        }
    } else {
        const std::u16string ime = FromUtf8(engine::Input::compositionString());
        // While a composition is running, typed characters belong to it. Codes below 0x20 and
        // 0xF700 to 0xF703 are left out, so backspace and return act only through the key tests
        // further down.
        if (ime.empty() && !typed.empty()) {
            ForEachCharacter(typed, [&](char16_t c, char16_t d) {
                if (d) Insert(std::u16string{c, d});
                else if (c >= 0x20 && !(c >= 0xF700 && c <= 0xF703)) Insert(std::u16string(1, c));
                return true;
            });
        }
        // During a composition, backspace edits the composed text and must not touch the value.
        if (engine::Input::GetKeyDown(kBackspace) && ime.empty()) Backspace();
        if (ime != mLastIME) {
            // While composing, the end lies past the value: 5 units plus 2 composed ones give 7.
            // Code that uses it as an index has to clamp it first.
            mSelectionEnd = ime.empty() ? mSelectionStart : static_cast<int>(mValue.size() + ime.size());
            mLastIME = ime;
            UpdateLabel();
            ExecuteOnChange();
        }
    }
    // Toggles the caret every half second.
    if (auto* c = caret(); c && mNextBlink < RealTimeNow()) {
        mNextBlink = RealTimeNow() + 0.5f;
        c->set_enabled(!c->enabled());
    }
    // The caret was drawn for the alpha in mLastAlpha, so a fading label needs a redraw.
    if (isSelected() && l && l->finalAlpha() != mLastAlpha) UpdateLabel();
    if (mCam && isSelected()) {
        auto* cam = static_cast<UICamera*>(mCam.get());
        for (int key : {cam->submitKey0, cam->submitKey1}) {
            if (!engine::Input::GetKeyDown(key)) continue;
            const bool ctrl = engine::Input::GetKey(engine::KeyCode::LeftControl) ||
                              engine::Input::GetKey(engine::KeyCode::RightControl);
            // NewLine breaks the line in any field. Default does so only in a multi-line label
            // that does not clamp its content, with no validation and Control not held; otherwise
            // the key submits.
            const bool newLine = onReturnKey == OnReturnKey::NewLine ||
                                 (onReturnKey == OnReturnKey::Default && l && l->maxLineCount() != 1 && !ctrl &&
                                  l->overflowMethod() != UILabel::Overflow::ClampContent &&
                                  validation == Validation::None);
            if (newLine) {
                Insert(u"\n");
            } else {
                if (UICamera::MouseOrTouch* ct = UICamera::GetTouch(-3, false); ct && ct->current)
                    ct->clickNotification = UICamera::ClickNotification::None;
                UICamera::set_currentKey(key);
                Submit();
            }
        }
        // Without keyboard handling in the camera, Tab is polled here on release.
        if (!cam->useKeyboard && engine::Input::GetKeyUp(kTab)) OnKey(kTab);
    }
}

void UIInput::OnKey(int key) {
    const std::int64_t frame = FrameNow();
    // One key is handled per frame, so Tab arriving both as a message and from the poll in Update
    // acts once.
    if (mIgnoreKey == frame) return;
    if (key == kCancelKey0 || key == kCancelKey1) {
        mIgnoreKey = frame;
        RemoveFocus();
    } else if (key == kTab) {
        mIgnoreKey = frame;
        RemoveFocus();
        // Handed on to the key navigation, which moves to the next control.
        if (auto* nav = GetComponent<UIKeyNavigation>()) nav->OnKey(key);
    }
}

// ---- pointer caret --------------------------------------------------------------------

int UIInput::GetCharUnderMouse() {
    // Finds the character under the pointer by meeting the pointer's ray with the label's plane.
    // Without label, touch or camera, or when the ray misses, the answer is 0.
    UILabel* l = labelWidget();
    UICamera::MouseOrTouch* t = UICamera::currentTouch;
    engine::CameraComponent* cam = UICamera::currentCamera;
    if (!l || !t || !cam) return 0;
    const Corners c = l->worldCorners();
    // Three corners give the plane's normal; the points on the near and far clip planes give the
    // ray.
    const Vector3 n = Vector3::Cross(c[1] - c[0], c[2] - c[0]).normalized();
    const int sw = engine::Screen::width(), sh = engine::Screen::height();
    const Vector3 a = cam->ScreenToWorldPoint({t->pos.x, t->pos.y, cam->nearClipPlane}, sw, sh);
    const Vector3 b = cam->ScreenToWorldPoint({t->pos.x, t->pos.y, cam->farClipPlane}, sw, sh);
    const Vector3 dir = (b - a).normalized();
    const float denom = Vector3::Dot(dir, n);
    // A ray parallel to the plane has no meeting point, and dividing by this value would blow up.
    if (std::fabs(denom) < 1e-6f) return 0;
    // From a at z = -10 towards a plane at z = 0, with direction and normal both (0, 0, 1), the
    // distance is 10. A negative one lies behind the start.
    const float dist = Vector3::Dot(c[0] - a, n) / denom;
    if (dist < 0) return 0;
    const Vector3 hit = l->transform()->InverseTransformPoint(a + dir * dist);
    // The label holds the text from mDrawStart on, so its index is moved back into the whole
    // value.
    return mDrawStart + l->GetCharacterIndexAtPosition({hit.x, hit.y}, false);
}

void UIInput::OnPress(bool isPressed) {
    if (!isPressed || !isSelected() || !labelWidget()) return;
    const auto scheme = UICamera::currentScheme();
    if (scheme != UICamera::ControlScheme::Mouse && scheme != UICamera::ControlScheme::Touch) return;
    if (ResCommon::instance().isMiniGame) {
        // The callback can come after the field is gone, so it holds a weak reference and checks
        // it before using f.
        MiniGameHelperInst::Inst().ShowKeyboard(ToUtf8(mValue), [weak = weak_from_this(), f = this](const std::string& text) {
            if (auto alive = weak.lock(); alive && !alive->IsDestroyed()) {
                f->set_value(FromUtf8(text));
                f->Submit();
            }
        });
    }
    // The end moves first and the start is then set onto it, which collapses the selection. With
    // Shift held the start stays, so the press extends the selection.
    set_selectionEnd(GetCharUnderMouse());
    if (!engine::Input::GetKey(engine::KeyCode::LeftShift) && !engine::Input::GetKey(engine::KeyCode::RightShift))
        set_selectionStart(mSelectionEnd);
}

void UIInput::OnDrag() {
    if (!labelWidget()) return;
    const auto scheme = UICamera::currentScheme();
    if (scheme != UICamera::ControlScheme::Mouse && scheme != UICamera::ControlScheme::Touch) return;
    // Only the end follows the pointer; the start stays where the press put it.
    set_selectionEnd(GetCharUnderMouse());
}

// ---- label ------------------------------------------------------------------------------

char16_t UIInput::MaskCharacter() const {
    // A bitmap font without '*' would print nothing: it gets 'x'.
    UILabel* l = labelWidget();
    UIFont* font = l ? l->bitmapFont() : nullptr;
    if (font && !font->isDynamic() && !font->bmFont().ExistChar('*')) return u'x';
    return u'*';
}

// Rebuilds what the label shows from value, composition, mask and scroll position, then redraws or
// hides the caret. Code that changes the value or selection calls this afterwards. Colour and
// placeholder depend on focus: an empty field shows its placeholder only without it.
void UIInput::UpdateLabel() {
    UILabel* l = labelWidget();
    if (!l) return;
    Init();
    const bool selected = isSelected();
    const std::u16string ime = selected ? FromUtf8(engine::Input::compositionString()) : std::u16string();
    const bool empty = mValue.empty() && ime.empty();
    l->set_color(empty && !selected ? mDefaultColor : activeTextColor);
    std::u16string shown;
    if (empty) {
        shown = selected ? std::u16string() : mDefaultText;
        l->set_pivot(mPivot);
    } else {
        // One mask character per code unit keeps positions in the shown text equal to positions in
        // the value.
        shown = inputType == InputType::Password ? std::u16string(mValue.size(), MaskCharacter()) : mValue;
        // The caret may lie past the value while composing, hence the limit. The composed text is
        // shown at the caret without being part of the value.
        const int p = selected ? std::min(static_cast<int>(shown.size()), cursorPosition()) : 0;
        shown = shown.substr(0, static_cast<std::size_t>(p)) + ime + shown.substr(static_cast<std::size_t>(p));
        const Vector2 po = BrimMath::GetPivotOffset(mPivot);
        auto pivotTo = [&](float x) { l->set_pivot(BrimMath::GetPivot({x, po.y})); };
        if (selected && l->overflowMethod() == UILabel::Overflow::ClampContent && l->maxLineCount() == 1) {
            // A clamped single line scrolls: mDrawStart is the first unit shown. An offset of 0
            // means that no scrolling is needed.
            const int off = l->CalculateOffsetToFit(shown);
            if (off == 0) {
                mDrawStart = 0;
                l->set_pivot(mPivot);
            } else if (p < mDrawStart) {
                // The caret went left of the visible part, so the view starts at it. With
                // mDrawStart 5 and the caret at 3, the view moves to 3 and is aligned left.
                mDrawStart = p;
                pivotTo(0);
            } else if (off < mDrawStart) {
                // The text got shorter, so the view moves back instead of leaving unused room at
                // the end.
                mDrawStart = off;
                pivotTo(0);
            } else {
                // Measured up to the caret alone. A larger start means that the caret ran out on
                // the right, so the view moves on and is aligned right.
                const int off2 = l->CalculateOffsetToFit(shown.substr(0, static_cast<std::size_t>(p)));
                if (off2 > mDrawStart) {
                    mDrawStart = off2;
                    pivotTo(1);
                }
            }
            mDrawStart = std::clamp(mDrawStart, 0, static_cast<int>(shown.size()));
            shown = shown.substr(static_cast<std::size_t>(mDrawStart));
        } else {
            mDrawStart = 0;
            l->set_pivot(mPivot);
        }
    }
    l->set_text(shown);
    if (selected && (!mKeyboard || inputShouldBeHidden())) {
        // Positions are made relative to the first unit shown, since the label holds only the cut
        // text. Thus a start left of the view becomes negative.
        DrawCaret(mSelectionStart - mDrawStart, mSelectionEnd - mDrawStart);
    } else {
        CleanupCaret();
    }
}

// Returns the widget in slot, creating it on first use as a child of the label, one depth above it
// and anchored to its four edges. Needs a label.
UITexture* UIInput::OverlayWidget(engine::Ref<engine::Component>& slot, const char* name) {
    UILabel* l = labelWidget();
    auto* w = static_cast<UITexture*>(slot.get());
    if (!w) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->set_layer(l->gameObject()->layer());
        go->transform()->SetParent(l->transform(), false);
        w = go->AddComponent<UITexture>();
        // The vertices come from DrawCaret, so the widget must not fill its own.
        w->fillGeometry = false;
        w->set_depth(l->depth() + 1);
        w->anchorType = UIRect::AnchorType::Unified;
        w->leftAnchor->Set(l->transform(), 0, 0);
        w->rightAnchor->Set(l->transform(), 1, 0);
        w->bottomAnchor->Set(l->transform(), 0, 0);
        w->topAnchor->Set(l->transform(), 1, 0);
        w->ResetAnchors();
        slot = w;
    }
    w->set_pivot(l->pivot());
    // Set on each call because CleanupCaret drops the texture and DrawCaret then makes a new one.
    w->set_mainTexture(mBlankTex);
    w->MarkAsChanged();
    w->set_enabled(true);
    return w;
}

void UIInput::DrawCaret(int start, int end) {
    UILabel* l = labelWidget();
    if (!mBlankTex) {
        // Plain white, so the caret and selection colours come out unchanged.
        mBlankTex = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBA32, false);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) mBlankTex->SetPixel32(x, y, engine::Color32{255, 255, 255, 255});
        mBlankTex->Apply();
    }
    UITexture* highlight = start != end ? OverlayWidget(mHighlight, "Input Highlight") : nullptr;
    UITexture* car = OverlayWidget(mCaret, "Input Caret");
    // Both lists are emptied first, so no quads of the previous caret remain.
    car->geometry.Clear();
    if (highlight) highlight->geometry.Clear();
    l->PrintOverlay(start, end, &car->geometry, highlight ? &highlight->geometry : nullptr, caretColor, selectionColor);
    // A highlight without vertices is switched off, and so is one left over from an earlier
    // selection.
    if (highlight) highlight->set_enabled(highlight->geometry.hasVertices());
    else if (auto* h = static_cast<UITexture*>(mHighlight.get())) h->set_enabled(false);
    // The caret was just enabled, so each redraw keeps it visible for half a second and it does
    // not blink out while typing.
    mNextBlink = RealTimeNow() + 0.5f;
    mLastAlpha = l->finalAlpha();
}

// Hides the overlay widgets but keeps them for reuse; the texture is built again when needed.
void UIInput::CleanupCaret() {
    if (auto* c = static_cast<UITexture*>(mCaret.get())) c->set_enabled(false);
    if (auto* h = static_cast<UITexture*>(mHighlight.get())) h->set_enabled(false);
    mBlankTex.reset();
}

// ---- keyboard avoidance -------------------------------------------------------------------

void UIInput::OnKeyboardChangeHeight(const std::string& height) {
    // The height goes to the field that has the selection, whichever field reported it.
    UIInput* f = selection;
    if (!f) return;
    ZLog::Log("OnKeyboardChangeHeight  receiver:{0}", f->gameObject() ? f->gameObject()->name() : std::string());
    char* end = nullptr;
    // Text without a leading number counts as 0, and so does a negative height after the clamp.
    const long h = std::strtol(height.c_str(), &end, 10);
    f->OnKeyboardHeight(static_cast<int>(std::clamp<long>(h, 0, 1 << 20)));
}

// Moves mIOSMoveObj so that the label's lower edge ends up above the keyboard. Needs a root with a
// panel and an object with a parent; otherwise nothing moves.
void UIInput::OnKeyboardHeight(int h) {
    UILabel* l = labelWidget();
    if (!l) return;
    UIRoot* root = l->root();
    engine::GameObject* obj = mIOSMoveObj.get();
    if (!root || !obj || !obj->transform()->parent()) {
        ZLog::Log("lbRoot == null || mIOSMoveObj == null || mIOSMoveObj.transform.parent == null  return");
        return;
    }
    auto* panel = root->GetComponent<UIPanel>();
    if (!panel) {
        ZLog::Log("lbRoot.GetComponent<UIPanel> () == null  return");
        return;
    }
    const Corners pc = panel->localCorners();
    const float R = pc[2].y - pc[0].y;
    const int kbScreen = mKeyboard ? mKeyboard->ScreenHeight : 0;
    const float S = static_cast<float>(kbScreen >= 1 ? kbScreen : engine::Screen::height());
    // Converts screen height to panel units: a panel 1280 high on a screen of 1920 turns a
    // keyboard of 600 into 400.
    const float K = S > 0 ? R * static_cast<float>(h) / S : 0;
    ZLog::Log("keyboard move msg:h={0} rootHeight= {1}, Screen.height = {2}, Screen.width = {3}", K, R,
              engine::Screen::height(), engine::Screen::width());
    const float B = root->transform()->InverseTransformPoint(l->worldCorners()[0]).y;
    const Vector3 P = obj->transform()->localPosition();
    if (!keyBoardShow) {
        // The resting position is taken once per showing, as later heights find the object already
        // moved. If the last field moved the same object and has not put it back, its saved
        // position is taken over.
        cacheIOSMoveObjPos = (lastSelected && lastSelected != this && lastSelected->mIOSMoveObj.get() == obj &&
                              lastSelected->keyBoardShow)
                                 ? lastSelected->cacheIOSMoveObjPos
                                 : P;
        keyBoardShow = true;
    }
    // The keyboard's top edge, measured from the panel's middle: 400 - 640 = -240. A label whose
    // bottom is at -500 then moves its object by -240 + 500 + 20 = 280, leaving a gap of 20.
    const float T = K - R / 2;
    ZLog::Log("keyboard move msg:{0} {1} {2} {3} {4}", P.x, P.y, T, B, P.z);
    if (auto* tp = TweenPosition::Begin(obj, 0.2f, {P.x, P.y + T - B + 20, P.z})) {
        // The edit box is placed after the move, when the label is at its final position. By then
        // the field or the keyboard may be gone, so both are checked.
        tp->onfinishedDelegate = [weak = weak_from_this(), f = this] {
            auto alive = weak.lock();
            if (alive && !alive->IsDestroyed() && mKeyboard) {
                const Vector2 p = f->InputAnchorScreenPoint();
                mKeyboard->SetPosition(static_cast<int>(p.x), static_cast<int>(p.y));
            }
        };
    }
}

// Gives the middle of the label across and, by editBoxAlign, its centre or half a font size in
// from the lower or upper edge. Without a camera the world position is returned unprojected.
Vector2 UIInput::InputAnchorScreenPoint() {
    UILabel* l = labelWidget();
    if (!l) return {};
    const Corners c = l->localCorners();
    const float x = c[0].x + static_cast<float>(l->width() / 2);
    float y = (c[0].y + c[2].y) / 2;
    if (editBoxAlign == EditboxAlign::BOTTOM) y = c[0].y + static_cast<float>(l->fontSize() / 2);
    else if (editBoxAlign == EditboxAlign::TOP) y = c[2].y - static_cast<float>(l->fontSize() / 2);
    const Vector3 world = l->transform()->TransformPoint({x, y, 0});
    auto* cam = static_cast<UICamera*>(mCam.get());
    engine::CameraComponent* cc = cam ? cam->cachedCamera() : nullptr;
    if (!cc) return {world.x, world.y};
    const Vector3 s = cc->WorldToScreenPoint(world, engine::Screen::width(), engine::Screen::height());
    return {s.x, s.y};
}

// Sends the moved object back and drops focus; keyboard type 0 does neither.
void UIInput::KeyboardHide() {
    if (akeyboardtype == 0) return;
    if (engine::GameObject* obj = mIOSMoveObj.get()) {
        ZLog::Log("KeyboardWillHideFun  pos:{0}", std::to_string(cacheIOSMoveObjPos.x) + "," +
                                                       std::to_string(cacheIOSMoveObjPos.y) + "," +
                                                       std::to_string(cacheIOSMoveObjPos.z));
        // Without a showing keyboard the saved position may be unset or stale, so nothing is moved
        // back.
        if (keyBoardShow) TweenPosition::Begin(obj, 0.2f, cacheIOSMoveObjPos);
    }
    // Cleared before RemoveFocus, so if losing focus leads back here no second tween starts.
    keyBoardShow = false;
    RemoveFocus();
}

}  // namespace wc
