#pragma once
// The text input field: takes focus when pressed, opens the platform's
// touch-screen keyboard where there is one (else takes typed characters
// and the input-method composition directly and draws its own caret and
// selection), filters characters by a rule, a custom validator and a
// length limit, shows the value, a placeholder or a mask in its label, and
// reports changes and submissions. While a keyboard is up it can move a
// bound object so the field stays above it. A value can be kept under a key
// in the stored settings (never a password).
//
// Text is UTF-16 as the label shows it; positions and the limit count code
// units, and a cut never leaves half of a surrogate pair behind.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/helpers/ZAndroidKeyboard.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "script/LuaValue.h"
#include "ui/toolkit/EventDelegate.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class UICamera;
class UILabel;
class UITexture;

class UIInput : public engine::Cloneable<UIInput, engine::Behaviour> {
public:
    enum class InputType { Standard = 0, AutoCorrect = 1, Password = 2 };
    enum class OnReturnKey { Default = 0, Submit = 1, NewLine = 2 };
    enum class Validation { None = 0, Integer, Float, Alphanumeric, Username, Name, Filename };
    enum class EditboxAlign { TOP = 0, CENTER = 1, BOTTOM = 2 };
    using OnValidate = std::function<char16_t(const std::u16string& text, int charIndex, char16_t addedChar)>;

    // Keys that end editing without submitting (escape, a pad's second
    // button).
    static constexpr int kCancelKey0 = 27, kCancelKey1 = 331;
    static constexpr int kTab = 9, kBackspace = 8;

    // Settings.
    engine::Ref<engine::Component> label;  // a UILabel
    InputType inputType = InputType::Standard;
    OnReturnKey onReturnKey = OnReturnKey::Default;
    bool hideInput = false;
    bool selectAllTextOnFocus = true;
    Validation validation = Validation::None;
    int characterLimit = 0;
    std::string savedAs;
    engine::Color activeTextColor = engine::Color::white();
    engine::Color caretColor{1, 1, 1, 0.8f};
    engine::Color selectionColor{1, 0.8745098f, 0.5529412f, 0.5f};
    EventDelegate::List onSubmit;
    EventDelegate::List onChange;
    OnValidate onValidate;
    // The object Tab moves to: at start it becomes the down target of the
    // object's key navigation (added when missing), and is cleared.
    engine::Ref<engine::GameObject> selectOnTab;
    EditboxAlign editBoxAlign = EditboxAlign::CENTER;

    // Statics.
    static std::vector<UIInput*>& inputList();
    static inline UIInput* current = nullptr;
    static inline UIInput* selection = nullptr;
    static inline UIInput* lastSelected = nullptr;
    static inline int mDrawStart = 0;
    static inline std::u16string mLastIME;
    static inline int akeyboardtype = 1;
    static inline ZAndroidKeyboard* mKeyboard = nullptr;
    static inline bool mWaitForKeyboard = false;
    static inline std::int64_t mIgnoreKey = 0;
    // The input method's state as this field leaves it for the platform:
    // composition on while a field edits, and where its window goes.
    static inline bool imeCompositionMode = false;
    static inline engine::Vector2 compositionCursorPos{};
    // Clears the statics (tests, new sessions).
    static void ResetStatics();

    ~UIInput() override;

    UILabel* labelWidget() const;
    void set_label(UILabel* l);

    const std::u16string& value();
    void set_value(const std::u16string& v);
    std::string valueUtf8() { return ToUtf8(value()); }
    void set_valueUtf8(const std::string& v) { set_value(FromUtf8(v)); }
    const std::u16string& defaultText();
    void set_defaultText(const std::u16string& v);
    bool isSelected() const { return selection == this; }
    void set_isSelected(bool v);
    int cursorPosition() const;
    void set_cursorPosition(int v);
    int selectionStart() const;
    void set_selectionStart(int v);
    int selectionEnd() const;
    void set_selectionEnd(int v);
    UITexture* caret() const;
    bool inputShouldBeHidden() const;

    const LuaFunctionPtr& onChangeCallBack() const { return mOnChangeCallBack; }
    void set_onChangeCallBack(LuaFunctionPtr fn);

    std::u16string Validate(const std::u16string& text);
    char16_t Validate(const std::u16string& text, int pos, char16_t ch) const;
    virtual void Insert(const std::u16string& text);
    void Submit();
    void UpdateLabel();
    void RemoveFocus() { set_isSelected(false); }
    void SaveValue();
    void LoadValue();
    void BindInputMoveObj(engine::GameObject* obj) { mIOSMoveObj = obj; }
    static void UpdateAllInput();
    // The keyboard-height handler: the focused field moves its bound object.
    static void OnKeyboardChangeHeight(const std::string& height);

    // Events.
    virtual void OnSelect(bool isSelected);
    virtual void OnPress(bool isPressed);
    virtual void OnDrag();
    void OnKey(int key);
    virtual void Cleanup();

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void RegisterMessages();

    static std::u16string FromUtf8(const std::string& s);
    static std::string ToUtf8(const std::u16string& s);

    // State visible to tests and tools.
    int mSelectionStart = 0, mSelectionEnd = 0;
    int akeyboardheight = 0;
    bool keyBoardShow = false;
    engine::Vector3 cacheIOSMoveObjPos{};

private:
    void Init();
    void ExecuteOnChange();
    // Appends a character (a pair when b is set) as the rules let it.
    void Append(std::u16string& built, char16_t a, char16_t b);
    void Backspace();
    void DeselectStep();
    void KeyboardHide();
    void OnKeyboardHeight(int h);
    void StoreValue(const std::u16string& v);
    int GetCharUnderMouse();
    engine::Vector2 InputAnchorScreenPoint();
    char16_t MaskCharacter() const;
    void DrawCaret(int start, int end);
    void CleanupCaret();
    UITexture* OverlayWidget(engine::Ref<engine::Component>& slot, const char* name);

    std::u16string mValue;
    std::u16string mDefaultText;
    engine::Color mDefaultColor = engine::Color::white();
    bool mDoInit = true;
    UIWidget::Pivot mPivot = UIWidget::Pivot::Left;
    bool mLoadSavedValue = true;
    engine::Ref<engine::Component> mHighlight, mCaret;  // UITexture
    std::shared_ptr<engine::Texture2D> mBlankTex;
    float mNextBlink = 0;
    float mLastAlpha = 0;
    std::u16string mCached;
    std::int64_t mSelectMe = -1;
    std::int64_t mSelectTime = -1;
    engine::Ref<engine::Component> mCam;  // UICamera
    engine::Ref<engine::GameObject> mIOSMoveObj;
    std::int64_t emptyStringFrameCount = -1;
    LuaFunctionPtr mOnChangeCallBack;
    bool mWarnedPassword = false;
};

}  // namespace wc
