#pragma once
// The rich-text label: shows markup as runs of text in several fonts,
// sizes, colours and effects, inline sprites and frame animations, text
// backgrounds, clickable runs and runs at fixed positions. It draws nothing
// itself: markup becomes segments (MiniHtmlParser), segments become nodes,
// nodes become lines of child widgets (labels and sprites) that the label
// parks between layouts and a process-wide pool keeps between labels.
//
// Each stage runs once per change: a new text marks the label dirty; the
// next update builds the nodes and asks for their atlases; once they are
// loaded the next update lays out and tells the script the layout's size.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AnimationClip.h"
#include "engine/core/Physics.h"
#include "script/LuaValue.h"
#include "ui/ext/MiniHtmlParser.h"
#include "ui/ext/UIExFrameASprite.h"
#include "ui/ext/UIRichNode.h"
#include "ui/toolkit/TweenLetters.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIDragScrollView.h"
#include "ui/toolkit/UIEventListener.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class UIRichLine;

// What a node widget keeps of its node.
struct UIRichNodeInfo {
    UIVAlign align = UIVAlign::UIAlign_AtTop;
    int eventId = -1;
    std::string param;
    bool scroll = false;
    bool canScale = false;
    bool layoutByUser = false;
    engine::Vector3 position{};
    int depth = -1;
    std::string bgAtlas, bgSprite;
    int bgWidth = -1, bgHeight = -1;
};

class UIRichlabel : public UIWidget {
public:
    // One child widget of a label: in use, parked in the label, or pooled.
    struct RichWidget {
        enum class WidgetType { label = 0, sprite = 1, bgSprite = 2, frameSprite = 3 };
        engine::Ref<UIWidget> widget;
        engine::Ref<UILabel> lb;
        engine::Ref<UISprite> sp;
        engine::Ref<UIExFrameASprite> fsp;
        WidgetType widgetType = WidgetType::label;
        bool used = false;
        int depth = 0;
        engine::Ref<engine::BoxCollider> collider;
        engine::Ref<UIDragScrollView> dragScrollView;
        engine::Ref<UIEventListener> listener;
        engine::Ref<TweenScale> scale;
        engine::Ref<engine::Transform> trans;
        engine::Ref<TweenColorLetters> tweenColors;
        engine::Ref<TweenLetters> tweenLetters;
        // The press of the press animation is still on (no drag since) and
        // whether its click fired.
        bool pressed = false;
        bool clickFired = false;
        // The record itself, for the press handlers: a label may let go of
        // a record while its widget (and the handlers) stay.
        std::weak_ptr<RichWidget> self;
    };
    using RichWidgetPtr = std::shared_ptr<RichWidget>;

    int mLineInterval = 2;
    bool mDirty = true;
    std::u16string mText;
    std::vector<std::shared_ptr<UIRichNode>> mRichNodeList;
    bool mNeedReLayout = false;
    std::vector<std::string> mAtlasList;
    UIHAlign mAlign = UIHAlign::UIAlign_AtCenter;
    std::vector<RichWidgetPtr> mWidgetList;
    std::vector<std::unique_ptr<UIRichLine>> mLineList;
    std::map<int, LuaFunctionPtr> mCallbackList;
    bool mRelayoutByUser = false;
    LuaFunctionPtr layoutCallback;
    // Told the size of every layout (tests and host code; the script's
    // layoutCallback is called as well).
    std::function<void(UIRichlabel*, int width, int height, int lineCount)> onLayout;

    static inline engine::Vector3 garbagePosition{-10000, -1000, 0};
    static inline std::map<RichWidget::WidgetType, std::vector<RichWidgetPtr>> WidgetPool;
    static inline engine::Ref<engine::Transform> widgetPoolTrans;
    static MiniHtmlParser& mRichParser();
    // The release curve of the press animation and its two scales.
    static const engine::AnimationCurve& animationCurve();
    static inline const engine::Vector3 from{1, 1, 1};
    static inline const engine::Vector3 to{0.9f, 0.9f, 1};

    ~UIRichlabel() override;
    std::shared_ptr<engine::Component> Clone() const override;

    static UIRichlabel* Create(engine::GameObject* parent, const std::u16string& text, int width, int height);

    const std::u16string& text() const { return mText; }
    void set_text(const std::u16string& value);
    int lineInterval() const { return mLineInterval; }
    void set_lineInterval(int value);
    UIHAlign align() const { return mAlign; }
    void set_align(UIHAlign value);
    void set_depth(int value) override;
    void set_layoutCallback(LuaFunctionPtr f);

    void AddCallback(int id, LuaFunctionPtr func);
    void RemoveCallback(int id);
    void NodeClickCallback(int id, engine::GameObject* node, const std::string& param);

    // Builds the nodes of the text (when dirty).
    void Init();
    // Lines and node widgets of the nodes, then the layout callback.
    void ReLayout();
    void OnAtlasesReady();

    // ---- layout steps
    void GenerateLine();
    int GetValidTextCount(const UIRichText& node, int start, int left) const;
    void CreateLabelNode(const UIRichText& node, const std::u16string& text);
    void CreateSpriteNode(const UIRichImage& node);
    UIRichLine* NewLine();
    UIRichLine* GetLastRichLine();
    RichWidget* getEmptyWidget(RichWidget::WidgetType kind);
    void ClearWidget();
    // Every node widget back to the pool (the label goes away).
    void GiveBackWidgets();

    void OnUpdate() override;
    void OnDestroy() override;

    // ---- node building
    void TypeSetImage(const MiniHtmlParser::Data& seg);
    void TypeSetText(const MiniHtmlParser::Data& seg);
    void CheckTxtNodeAtlas(const UIRichText& node);
    void CalculateTextWidth(const std::shared_ptr<UIRichText>& node);

    // Forgets the pool (tests; a new scene where the old pool is gone).
    static void ResetPool();

private:
    void AddAtlas(const std::string& name);
    void AddTextNode(const std::u16string& text, const MiniHtmlParser::Data& seg);
    void MeasureDynamic(const std::shared_ptr<UIRichText>& node);
    void MeasureBitmap(std::shared_ptr<UIRichText> node);
    void AppendSized(const std::shared_ptr<UIRichText>& node);
    void EnsurePool();
};

class UIRichLine {
public:
    int Width = 0;
    int Height = 0;
    UIHAlign algin = UIHAlign::UIAlign_AtCenter;
    std::vector<UIRichlabel::RichWidget*> mLindeNode;
    std::vector<UIRichNodeInfo> mNodeInfo;
    UIRichlabel* richLabel = nullptr;

    void AddNode(UIRichlabel::RichWidget* w, UIRichNodeInfo info);
    void CreateNodeWidget(float x, float y);
    float GetOffsetX() const;

private:
    void MakeClickable(UIRichlabel::RichWidget& w, const UIRichNodeInfo& info);
};

}  // namespace wc
