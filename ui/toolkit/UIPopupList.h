#pragma once
// A drop-down list of text items that opens below or above the object that
// was clicked, highlights the item under the pointer and sets its value
// from the item pressed. Only one list is open at a time.
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/GameObject.h"
#include "script/LuaValue.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/EventDelegate.h"
#include "ui/toolkit/UIWidgetContainer.h"

namespace wc {

class UIAtlas;
class UIFont;
class UILabel;
class UIPanel;
class UISprite;

class UIPopupList : public engine::Cloneable<UIPopupList, UIWidgetContainer> {
public:
    enum class Position { Auto = 0, Above = 1, Below = 2 };
    enum class OpenOn { ClickOrTap = 0, RightClick = 1, DoubleClick = 2, Manual = 3 };

    static inline UIPopupList* current = nullptr;
    static inline engine::Ref<engine::GameObject> mChild;
    static inline float mFadeOutComplete = 0;
    // Localised texts of isLocalized lists: the key itself until a table
    // exists.
    static inline std::function<std::string(const std::string& key)> localize;

    engine::Ref<engine::Component> atlas;  // UIAtlas
    engine::Ref<engine::Component> bitmapFont;  // UIFont
    std::string trueTypeFont;  // the name of a dynamic font
    int fontSize = 16;
    std::string backgroundSprite, highlightSprite;
    Position position = Position::Auto;
    BrimText::Alignment alignment = BrimText::Alignment::Left;
    std::vector<std::string> items;
    std::vector<engine::Ref<engine::Object>> itemData;
    engine::Vector2 padding{4, 4};
    engine::Color textColor = engine::Color::white();
    engine::Color backgroundColor = engine::Color::white();
    engine::Color highlightColor{0.88235295f, 0.78431374f, 0.5882353f, 1};
    bool isAnimated = true;
    bool isLocalized = false;
    OpenOn openOn = OpenOn::ClickOrTap;
    EventDelegate::List onChange;
    engine::Ref<engine::GameObject> eventReceiver;
    std::string functionName = "OnSelectionChange";

    const std::string& value() const { return mSelectedItem; }
    void set_value(const std::string& v);
    engine::Object* data() const;
    static bool isOpen();
    bool isValid() const { return bitmapFont || !trueTypeFont.empty(); }
    int activeFontSize() const;
    float activeFontScale() const;
    // The list's font of either kind: the dynamic font's name when one is
    // set, else the bitmap font (empty when neither). Setting one kind
    // clears the other; writing no font changes nothing.
    using AmbiguousFont = std::variant<std::monostate, std::string, UIFont*>;
    AmbiguousFont ambigiousFont() const;
    void set_ambigiousFont(UIFont* font);
    void set_ambigiousFont(const std::string& dynamicFontName);

    void Clear();
    void AddItem(const std::string& text) { AddItem(text, nullptr); }
    void AddItem(const std::string& text, engine::Object* data);
    void RemoveItem(const std::string& text);
    void RemoveItemByData(engine::Object* data);
    void Show();
    void CloseSelf();
    static void Close();

    const LuaFunctionPtr& onChangeCallBack() const { return mOnChangeCallBack; }
    void set_onChangeCallBack(LuaFunctionPtr fn);

    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool isSelected);
    void OnKey(int key);
    void OnLocalize();

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void RegisterMessages();
    static void ResetStatics();
    // The open list's parts, for tests and tools.
    const std::vector<UILabel*>& labels() const { return mLabelList; }
    UILabel* highlightedLabel() const { return mHighlightedLabel; }
    bool opensUpwards() const { return mUp; }

private:
    void TriggerCallbacks();
    void Highlight(UILabel* lbl, bool instant);
    void OnItemHover(engine::GameObject* go, bool isOver);
    void OnItemPress(engine::GameObject* go, bool isPressed);
    void Select(UILabel* lbl);
    engine::Vector3 GetHighlightPosition() const;
    void Navigate(int step);

    std::string mSelectedItem;
    engine::Ref<engine::Component> mPanel, mBackground, mHighlight;
    UILabel* mHighlightedLabel = nullptr;
    std::vector<UILabel*> mLabelList;
    float mBgBorder = 0;
    engine::Ref<engine::GameObject> mSelection, source;
    std::int64_t mOpenFrame = -1;
    bool mExecuting = false, mTweening = false, mUp = false;
    LuaFunctionPtr mOnChangeCallBack;
};

}  // namespace wc
