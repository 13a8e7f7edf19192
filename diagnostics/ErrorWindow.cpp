/*
 * Shows the error texts waiting in StatHelper one at a time in a scrollable window with an OK
 * button. Update asks StatHelper for a waiting text, builds the widgets under the first UI root
 * when they are missing, then shows the text and removes it from the queue. OnOK puts the next
 * waiting text into the same window or, when none is left, hides it by setting its alpha to 0. The
 * showing flag links the two: while it is set Update leaves the window alone, so further errors
 * wait for the button.
 */
#include "diagnostics/ErrorWindow.h"

#include "core/log/ZLog.h"
#include "diagnostics/StatHelper.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/EventDelegate.h"
#include "ui/toolkit/Tween.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UIDragScrollView.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIProgressBar.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/UITexture.h"

namespace wc {

namespace {

engine::GameObject* Child(engine::GameObject* parent, const char* name, engine::Vector3 position) {
    // The parent must not be null, since its layer is copied to the new object. Position and scale
    // are set after parenting and so are relative to the parent.
    engine::GameObject* go = BrimTools::AddChild(parent, false);
    go->set_name(name);
    go->set_layer(parent->layer());
    go->transform()->set_localPosition(position);
    go->transform()->set_localScale(engine::Vector3::one());
    return go;
}

// A texture widget of the toolkit's plain white sprite (or `texture`).
UITexture* TextureWidget(engine::GameObject* go, UIBasicSprite::Type type, int width, int height, engine::Color color,
                         int depth, std::shared_ptr<engine::Texture2D> texture = nullptr) {
    UITexture* w = go->AddComponent<UITexture>();
    w->set_mainTexture(texture ? texture : BrimTools::SpriteTexture());
    w->set_type(type);
    // Only the sliced type gets a border, 10 on each side, which keeps the corners from stretching
    // with the widget; the tiled stripes go without.
    if (type == UIBasicSprite::Type::Sliced) w->set_border({10, 10, 10, 10});
    w->set_width(width);
    w->set_height(height);
    w->set_color(color);
    w->set_depth(depth);
    return w;
}

}  // namespace

ErrorWindow* ErrorWindow::CreateInstance() {
    // Repeated calls return the one living window, so calling this more than once is harmless.
    if (mInst) return mInst;
    engine::GameObject* go = engine::GameObject::Create("ErrorWindow");
    // Keeps the host object across scene loads. The widgets don't share this: they hang under the
    // UI root and can be destroyed separately, which Update checks for.
    engine::Object::DontDestroyOnLoad(go);
    mInst = go->AddComponent<ErrorWindow>();
    return mInst;
}

void ErrorWindow::OnDestroy() {
    // Clears the pointer only for the registered instance, so destroying another component of this
    // type doesn't unregister it. CreateInstance can make a new window afterwards.
    if (mInst == this) mInst = nullptr;
}

bool ErrorWindow::Build() {
    // Fails before anything is created, so Update can simply try again once a root exists.
    if (UIRoot::list().empty()) return false;
    UIRoot* root = UIRoot::list().front();
    // Picks between two fixed layouts, 900 by 500 when horizontal and 500 by 900 otherwise. The
    // choice is made once per build and isn't revisited while the widgets live.
    const bool L = UIHelper::IsHorizontal;
    const engine::Color white{1, 1, 1, 1};

    errorWindow = BrimTools::AddChild(root->gameObject(), false);
    errorWindow->set_name("ErrorPanel");
    errorWindow->set_layer(engine::LayerMask::NameToLayer("UI"));
    errorWindow->transform()->set_localPosition({0, 0, 0});
    errorWindow->transform()->set_localScale(engine::Vector3::one());
    errorWindowPanel = errorWindow->AddComponent<UIPanel>();
    errorWindowPanel->set_depth(kPanelDepth);

    engine::GameObject* background = Child(errorWindow, "background", {0, 0, 0});
    TextureWidget(background, UIBasicSprite::Type::Sliced, L ? 900 : 500, L ? 500 : 900, {0.7f, 0.7f, 0.7f, 0.5f}, 1);
    BrimTools::AddWidgetCollider(background);

    engine::GameObject* stripes = Child(errorWindow, "stripes", {-1, -1, 0});
    TextureWidget(stripes, UIBasicSprite::Type::Tiled, L ? 894 : 550, L ? 494 : 894, {0.345f, 0.345f, 0.345f, 0.36f}, 2,
                  BrimTools::SpriteStripTexture());

    // Inside the background's lower right corner, 10 pixels in (the box's
    // own corner would leave the button hanging below the panel).
    engine::GameObject* ok = Child(errorWindow, "ok", L ? engine::Vector3{390, -220, 0} : engine::Vector3{190, -420, 0});
    // The horizontal background reaches to 450 and -250. A 100 by 40 button centred at (390, -220)
    // ends at 440 and -240, which leaves the 10 pixels on both sides.
    TextureWidget(ok, UIBasicSprite::Type::Sliced, 100, 40, white, 2);
    BrimTools::AddWidgetCollider(ok);
    UIButton* button = ok->AddComponent<UIButton>();
    // The callback holds a plain this, so the component has to outlive the button.
    EventDelegate::Add(&button->onClick, EventDelegate::MakeCallback([this] { OnOK(); }));
    engine::GameObject* okText = Child(ok, "label", {0, 0, 0});
    UILabel* okLabel = okText->AddComponent<UILabel>();
    okLabel->set_FontName(kFontName);
    okLabel->set_text(BrimText::FromUtf8("确定"));
    okLabel->set_color({0, 0, 0, 1});
    okLabel->set_depth(3);

    engine::GameObject* scroll = Child(errorWindow, "Scroll", {-284, 141, 0});
    scroll->set_layer(engine::LayerMask::NameToLayer("UI"));
    UIPanel* scrollPanel = scroll->AddComponent<UIPanel>();
    // One above the window's own panel, so the text is drawn over the background and the stripes.
    scrollPanel->set_depth(kPanelDepth + 1);
    scrollPanel->set_clipping(UIDrawCall::Clipping::SoftClip);
    // The region is a centre followed by a size, relative to the scroll object. At (-284, 141) the
    // offset (284, -138) puts the centre at (0, 3) in the window, so the horizontal layout shows x
    // from -440 to 440 and y from -237 to 243.
    scrollPanel->set_baseClipRegion(L ? engine::Vector4{284, -138, 880, 480} : engine::Vector4{284, -138, 530, 880});
    scrollView = scroll->AddComponent<UIScrollView>();
    scrollView->movement = UIScrollView::Movement::Vertical;
    scrollView->showScrollBars = UIScrollView::ShowCondition::Always;

    // Also relative to the scroll object: horizontally the text's corner lands at (-425, 231) in
    // the window, just inside the clipped area, and a width of 850 ends at 425.
    const engine::Vector3 textAt = L ? engine::Vector3{-141, 90, 0} : engine::Vector3{59, 286, 0};
    engine::GameObject* text = Child(scroll, "error", textAt);
    errText = text->AddComponent<UILabel>();
    errText->set_FontName(kFontName);
    errText->set_pivot(UIWidget::Pivot::TopLeft);
    errText->set_fontSize(26);
    // The width stays fixed and the height follows the text, so a long message wraps and grows
    // downwards, which the vertical scrolling relies on.
    errText->set_overflowMethod(UILabel::Overflow::ResizeHeight);
    errText->set_width(L ? 850 : 500);
    errText->set_text(u"");
    // The pivot keeps the widget where it was drawn: the top-left corner goes
    // to its place afterwards.
    text->transform()->set_localPosition(textAt);
    BrimTools::AddWidgetCollider(text);
    UIDragScrollView* drag = text->AddComponent<UIDragScrollView>();
    // Passes drags on the text to the scroll view, so the message itself can be pulled as well as
    // the bar.
    drag->scrollView = engine::Ref<engine::Component>(scrollView);

    engine::GameObject* barObject =
        Child(errorWindow, "scrollbar", L ? engine::Vector3{471, -1, 0} : engine::Vector3{285, -1, 0});
    TextureWidget(barObject, UIBasicSprite::Type::Sliced, 20, L ? 494 : 894, {0.8f, 0.985f, 0.776f, 1}, 2);
    BrimTools::AddWidgetCollider(barObject);
    engine::GameObject* thumb = Child(barObject, "thumb", {0, 0, 0});
    UITexture* thumbWidget = TextureWidget(thumb, UIBasicSprite::Type::Sliced, 36, L ? 494 : 894, white, 3);
    UIScrollBar* bar = barObject->AddComponent<UIScrollBar>();
    bar->set_foregroundWidget(thumbWidget);
    bar->set_fillDirection(UIProgressBar::FillDirection::TopToBottom);
    bar->set_barSize(0.1f);
    bar->set_value(0);
    // Linked last, when the bar already has its thumb, direction, size and value.
    scrollView->verticalScrollBar = engine::Ref<engine::Component>(bar);
    return true;
}

void ErrorWindow::Update() {
    if (!StatHelper::NeedShowErrorWindow() || showing) return;
    // The panel can disappear together with its UI root, so the pointer is tested before reuse and
    // the whole window is built again if needed.
    if (!errorWindow || errorWindow->IsDestroyed()) {
        errorWindow = nullptr;
        if (!Build()) return;
    }
    TweenScale* tween = TweenScale::Begin(errorWindow, 0.7f, engine::Vector3::one());
    if (tween) {
        // Begin may be working on a window that was shown before, so start, end and curve are set
        // again and the tween is rewound. Each showing grows from 0.7 to full size in 0.7 seconds.
        tween->from = {0.7f, 0.7f, 1};
        tween->to = engine::Vector3::one();
        tween->method = TweenType::Elastic_EaseOut;
        tween->ResetToBeginning();
        tween->PlayForward();
    }
    showing = true;
    // Undoes the alpha of 0 left by OnOK when the window was last closed.
    errorWindowPanel->set_alpha(1);
    // The text must be read before it is removed, because removal takes away the entry just shown.
    errText->set_text(BrimText::FromUtf8(StatHelper::GetFirstErrorInfo()));
    StatHelper::RemoveFirstErrorInfo();
}

void ErrorWindow::OnOK() {
    if (StatHelper::NeedShowErrorWindow()) {
        errText->set_text(BrimText::FromUtf8(StatHelper::GetFirstErrorInfo()));
        StatHelper::RemoveFirstErrorInfo();
        // The previous message may have been scrolled down; this starts the next one at its top.
        if (scrollView) scrollView->ResetPosition();
        // Leaves showing set, since the window stays open with the next text.
        return;
    }
    // Lets Update open the window again for a later error. The widgets are kept, so that showing
    // needs no new build.
    showing = false;
    if (errorWindowPanel) errorWindowPanel->set_alpha(0);
}

}  // namespace wc
