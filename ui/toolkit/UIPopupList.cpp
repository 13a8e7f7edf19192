/*
 * Builds a drop-down list as a child of the owner's panel, lets the pointer or the arrow keys move
 * a highlight over its rows, and stores the text of the chosen row as the value. Show creates the
 * background, the highlight and one label per item, and hooks each label to OnItemHover and
 * OnItemPress, which lead to Highlight and Select. Select sets the value, which runs the
 * callbacks, and then calls CloseSelf. The static current and mChild are shared by the instances:
 * Show opens nothing while mChild is set, and CloseSelf acts only for the list that current points
 * to.
 */
#include "ui/toolkit/UIPopupList.h"

#include <algorithm>

#include "core/log/ZLog.h"
#include "engine/core/Messages.h"
#include "engine/core/Physics.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/time/Time.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIEventListener.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIPlaySound.h"
#include "ui/toolkit/UISprite.h"

namespace wc {

using engine::Vector2;
using engine::Vector3;

namespace {

// One constant serves the tweens, the delayed Destroy and the deadline read by isOpen, so that
// they stay in step.
constexpr float kAnimSpeed = 0.15f;
constexpr int kUpArrow = 273, kDownArrow = 274;

// Unscaled time lets the closing deadline pass even while the time scale is 0.
float Now() { return engine::Time::unscaledTime(); }

}  // namespace

void UIPopupList::RegisterMessages() {
    using engine::Messages;
    Messages::Register<UIPopupList>("OnClick", &UIPopupList::OnClick);
    Messages::Register<UIPopupList>("OnDoubleClick", &UIPopupList::OnDoubleClick);
    Messages::Register<UIPopupList>("OnSelect", &UIPopupList::OnSelect);
    Messages::Register<UIPopupList>("OnKey", &UIPopupList::OnKey);
    // Navigation messages share the key handler, so an arrow code moves the highlight whichever
    // message brings it.
    Messages::Register<UIPopupList>("OnNavigate", &UIPopupList::OnKey);
    Messages::Register<UIPopupList>("OnLocalize", &UIPopupList::OnLocalize);
}

// Only forgets the open list: its object is not destroyed here, and localize stays set.
void UIPopupList::ResetStatics() {
    current = nullptr;
    mChild = nullptr;
    mFadeOutComplete = 0;
}

void UIPopupList::set_onChangeCallBack(LuaFunctionPtr fn) { ReplaceScriptFunction(mOnChangeCallBack, std::move(fn)); }

// There is no test for an equal value, so setting the same text again notifies again. An empty
// text clears the selection silently. The text need not be in items; data() then returns null, and
// the next Show that builds the list clears it.
void UIPopupList::set_value(const std::string& v) {
    mSelectedItem = v;
    if (!mSelectedItem.empty()) TriggerCallbacks();
}

// Looks up the first match, so duplicate texts share the data of the first one. Both vectors are
// public and itemData may be shorter than items, hence the range test.
engine::Object* UIPopupList::data() const {
    auto it = std::find(items.begin(), items.end(), mSelectedItem);
    if (it == items.end()) return nullptr;
    const std::size_t i = static_cast<std::size_t>(it - items.begin());
    return i < itemData.size() ? itemData[i].get() : nullptr;
}

// Closing clears current at once, yet a closing list counts as open until
// its fade has ended.
bool UIPopupList::isOpen() { return (current && mChild) || mFadeOutComplete > Now(); }

// A bitmap font is used at its own default size and activeFontScale makes up the difference. With
// fontSize 24 and a default size of 16 the size is 16 and the scale 1.5, which gives Show a row
// height of 24. A dynamic font takes fontSize directly with a scale of 1.
int UIPopupList::activeFontSize() const {
    auto* bf = static_cast<UIFont*>(bitmapFont.get());
    return !trueTypeFont.empty() || !bf ? fontSize : bf->defaultSize();
}

float UIPopupList::activeFontScale() const {
    auto* bf = static_cast<UIFont*>(bitmapFont.get());
    if (!trueTypeFont.empty() || !bf || bf->defaultSize() <= 0) return 1;
    return static_cast<float>(fontSize) / static_cast<float>(bf->defaultSize());
}

UIPopupList::AmbiguousFont UIPopupList::ambigiousFont() const {
    if (!trueTypeFont.empty()) return trueTypeFont;
    if (auto* bf = static_cast<UIFont*>(bitmapFont.get())) return bf;
    return std::monostate{};
}

// A write of no font is of neither kind and changes nothing.
void UIPopupList::set_ambigiousFont(UIFont* font) {
    if (!font) return;
    bitmapFont = font;
    // The name has to go, because ambigiousFont prefers it to the bitmap font.
    trueTypeFont.clear();
}

void UIPopupList::set_ambigiousFont(const std::string& dynamicFontName) {
    if (dynamicFontName.empty()) return;
    trueTypeFont = dynamicFontName;
    bitmapFont.reset();
}

// The selected text and the labels of a list already open are left as they are.
void UIPopupList::Clear() {
    items.clear();
    itemData.clear();
}

// Null data is stored too, since an item and its data are matched by index alone.
void UIPopupList::AddItem(const std::string& text, engine::Object* d) {
    items.push_back(text);
    itemData.emplace_back(d);
}

// Removes the first match only, together with the data at the same index if there is any.
void UIPopupList::RemoveItem(const std::string& text) {
    auto it = std::find(items.begin(), items.end(), text);
    if (it == items.end()) return;
    const auto i = it - items.begin();
    items.erase(it);
    if (static_cast<std::size_t>(i) < itemData.size()) itemData.erase(itemData.begin() + i);
}

// A null argument matches the first entry that was added without data.
void UIPopupList::RemoveItemByData(engine::Object* d) {
    for (std::size_t i = 0; i < itemData.size(); ++i) {
        if (itemData[i].get() != d) continue;
        itemData.erase(itemData.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// The mExecuting guard means that a callback may set the value again: the new text is stored but
// no second round of callbacks starts. While they run, current names the sender; the earlier
// pointer is put back afterwards, which Select relies on, as CloseSelf needs current to be this
// list. A live script function takes the place of the message to eventReceiver, while onChange
// runs in either case.
void UIPopupList::TriggerCallbacks() {
    if (mExecuting) return;
    mExecuting = true;
    UIPopupList* old = current;
    current = this;
    if (EventDelegate::IsValid(&onChange)) EventDelegate::Execute(onChange);
    if (mOnChangeCallBack && mOnChangeCallBack->IsAlive()) mOnChangeCallBack->Call();
    else if (eventReceiver && !functionName.empty()) eventReceiver->SendMessage(functionName, mSelectedItem);
    current = old;
    mExecuting = false;
}

void UIPopupList::Start() {
    // The first item becomes the default through set_value, so the callbacks run for it as well.
    if (mSelectedItem.empty() && !items.empty()) set_value(items.front());
}

void UIPopupList::OnDisable() { CloseSelf(); }

void UIPopupList::OnDestroy() { set_onChangeCallBack(nullptr); }

void UIPopupList::OnLocalize() {
    if (isLocalized) TriggerCallbacks();
}

// ---- opening ------------------------------------------------------------------

void UIPopupList::Show() {
    engine::GameObject* go = gameObject();
    auto* at = static_cast<UIAtlas*>(atlas.get());
    // A list that is already open also ends up here, so a second Show closes it. If the open list
    // belongs to another instance, CloseSelf does nothing and that list stays.
    if (!enabled() || !go || !go->activeInHierarchy() || mChild || !at || !isValid() || items.empty()) {
        CloseSelf();
        return;
    }
    mLabelList.clear();
    engine::GameObject* sel = UICamera::hoveredObject() ? UICamera::hoveredObject() : go;
    UICamera::set_selectedObject(sel);
    // Update compares the selected object with this one and closes the list once they differ.
    mSelection = sel;
    source = sel;
    if (!sel) {
        ZLog::Log("Popup list needs a source object...");
        return;
    }
    // OnClick and Update skip this frame, so the click that opens the list cannot also choose an
    // item.
    mOpenFrame = engine::Time::frameCount();
    if (!mPanel) mPanel = UIPanel::Find(go->transform());
    auto* panel = static_cast<UIPanel*>(mPanel.get());
    if (!panel) return;

    engine::GameObject* child = engine::GameObject::Create("Drop-down List");
    child->set_layer(go->layer());
    child->transform()->SetParent(panel->transform(), false);
    // Both statics are set before the highlight sprite is looked up, because CloseSelf cleans up
    // only when mChild exists and current is this list.
    mChild = child;
    current = this;
    engine::Transform* pt = panel->transform();
    Vector3 mn, mx;
    // A manually opened list whose source is another object is placed at the pointer, with both
    // corners equal and so no width to match. Otherwise the corners are the bounds of this
    // object's widgets in panel space.
    if (openOn == OpenOn::Manual && sel != go) {
        const Vector2 pos = UICamera::lastEventPosition();
        engine::CameraComponent* cam = panel->anchorCamera();
        Vector3 w = cam ? cam->ScreenToWorldPoint({pos.x, pos.y, 0}, engine::Screen::width(), engine::Screen::height())
                        : Vector3{pos.x, pos.y, 0};
        mn = mx = pt->InverseTransformPoint(w);
    } else {
        const engine::Bounds b = BrimMath::CalculateRelativeWidgetBounds(pt, go->transform());
        mn = b.min();
        mx = b.max();
    }
    child->transform()->set_localPosition(mn);
    child->transform()->set_localRotation({});
    child->transform()->set_localScale(Vector3::one());

    UISprite* bg = BrimTools::AddSprite(child, at, backgroundSprite);
    bg->gameObject()->set_name("Background");
    bg->set_pivot(UIWidget::Pivot::TopLeft);
    bg->set_depth(BrimTools::CalculateNextDepth(panel->gameObject()));
    bg->set_color(backgroundColor);
    mBackground = bg;
    const engine::Vector4 border = bg->border();
    const float bx = border.x, by = border.w;
    mBgBorder = by;
    // Raising the background by its top border puts the inner area at y 0, where the rows begin.
    bg->transform()->set_localPosition({0, by, 0});

    auto* hl = engine::GameObject::Create("Highlight")->AddComponent<UISprite>();
    hl->transform()->SetParent(child->transform(), false);
    hl->gameObject()->set_layer(go->layer());
    hl->set_atlas(at);
    hl->set_spriteName(highlightSprite);
    hl->set_pivot(UIWidget::Pivot::TopLeft);
    hl->set_color(highlightColor);
    hl->set_depth(bg->depth() + 1);
    mHighlight = hl;
    auto hlData = at->GetSprite(highlightSprite);
    if (!hlData) {
        // Without the highlight sprite the list could not be navigated:
        // it closes instead of staying open without items.
        CloseSelf();
        return;
    }

    const float h = static_cast<float>(activeFontSize()) * activeFontScale();
    // y is the top of the next row. With h 16 and a vertical padding of 4 the labels sit at -4,
    // -24 and -44, and y ends at -64.
    float x = 0, y = -padding.y;
    // A value that is no longer offered is dropped without callbacks, and the first row is
    // highlighted instead.
    if (std::find(items.begin(), items.end(), mSelectedItem) == items.end()) mSelectedItem.clear();
    std::vector<UILabel*> labels;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string shownText = isLocalized && localize ? localize(items[i]) : items[i];
        UILabel* lbl = UILabel::Create(child, BrimText::FromUtf8(shownText), activeFontSize(),
                                       trueTypeFont.empty() ? UILabel::DefaultFontName() : trueTypeFont);
        lbl->gameObject()->set_name(std::to_string(i));
        lbl->set_pivot(UIWidget::Pivot::TopLeft);
        if (auto* bf = static_cast<UIFont*>(bitmapFont.get())) lbl->set_bitmapFont(bf);
        lbl->set_color(textColor);
        // The label first sizes itself to its text so that the widest one can be measured;
        // ProcessText has to run before printedSizeVector is read. The common width is set further
        // down.
        lbl->set_overflowMethod(UILabel::Overflow::ResizeFreely);
        lbl->set_alignment(alignment);
        lbl->set_depth(hl->depth() + 1);
        lbl->ProcessText();
        lbl->transform()->set_localPosition({bx + padding.x - lbl->pivotOffset().x, y, -1});
        y -= h + padding.y;
        x = std::max(x, lbl->printedSizeVector().x);
        UIEventListener* listener = UIEventListener::Get(lbl->gameObject());
        // The listener carries the untranslated item, so the value does not depend on the language
        // shown.
        listener->parameter = items[i];
        // The labels can outlive this component, for example during the closing fade, so self is
        // used only after the weak pointer has been locked and the destroyed state checked.
        auto weak = weak_from_this();
        listener->onHover = [weak, self = this](engine::GameObject* g, bool over) {
            if (auto alive = weak.lock(); alive && !alive->IsDestroyed()) self->OnItemHover(g, over);
        };
        listener->onPress = [weak, self = this](engine::GameObject* g, bool pressed) {
            if (auto alive = weak.lock(); alive && !alive->IsDestroyed()) self->OnItemPress(g, pressed);
        };
        if (items[i] == mSelectedItem || (i == 0 && mSelectedItem.empty())) Highlight(lbl, true);
        mLabelList.push_back(lbl);
        labels.push_back(lbl);
    }
    // The rows are widened to match the owner. An owner 200 wide with a side border of 8 and a
    // padding of 4 leaves 176 for the text, and adding both sides back later gives 200 again. At a
    // pointer position this term is not positive, so the text alone decides.
    x = std::max(x, (mx.x - mn.x) - 2 * (bx + padding.x));
    for (UILabel* lbl : labels) {
        BrimTools::AddWidgetCollider(lbl->gameObject());
        if (auto* box = lbl->GetComponent<engine::BoxCollider>()) {
            lbl->autoResizeBoxCollider = false;
            // The pivot is the top left, so the box centre lies half a row down. Its height
            // includes the padding, which equals the row spacing, so neighbouring boxes meet
            // without a gap.
            box->center = {x / 2, -h / 2, box->center.z};
            box->size = {x, h + padding.y, 1};
        }
    }
    // Taken before the borders and padding are added to x, as this is the width of the labels and
    // not of the background.
    const int w = ui::RoundToInt(x);
    x += 2 * (bx + padding.x);
    y -= by;
    bg->set_width(ui::RoundToInt(x));
    // Continuing with three rows and a border of 8, y is now -72 and the height 80: three times
    // 20, one more padding of 4 and two borders.
    bg->set_height(ui::RoundToInt(-y + by));
    for (UILabel* lbl : labels) {
        lbl->set_overflowMethod(UILabel::Overflow::ShrinkContent);
        lbl->set_width(w);
    }
    const float s = 2 * at->pixelSize();
    // The highlight is the text width plus a border on both sides, the left one counted twice.
    // GetHighlightPosition moves it out by one border, which centres it on the row.
    hl->set_width(ui::RoundToInt(x - 2 * (bx + padding.x) + static_cast<float>(hlData->borderLeft) * s));
    hl->set_height(ui::RoundToInt(h + static_cast<float>(hlData->borderTop) * s));

    // Auto falls back to opening downwards when no camera is found. Otherwise an owner whose lower
    // edge is in the lower half of the screen opens upwards: at y 400 of 1000 the ratio is 0.4, so
    // mUp is true.
    mUp = position == Position::Above;
    if (position == Position::Auto) {
        if (UICamera* cam = UICamera::FindCameraForLayer(sel->layer())) {
            if (engine::CameraComponent* cc = cam->cachedCamera()) {
                const Vector3 world = pt->TransformPoint(mn);
                const Vector3 sp = cc->WorldToScreenPoint(world, engine::Screen::width(), engine::Screen::height());
                mUp = engine::Screen::height() > 0 && sp.y / static_cast<float>(engine::Screen::height()) < 0.5f;
            }
        }
    }
    if (isAnimated) {
        const float bottom = y + h;
        auto fadeIn = [](UIWidget* wdg) {
            const engine::Color c = wdg->color();
            engine::Color c0 = c;
            c0.a = 0;
            wdg->set_color(c0);
            if (auto* t = TweenColor::Begin(wdg->gameObject(), kAnimSpeed, c)) t->method = TweenType::Sine_EaseOut;
        };
        // Rows start at the end nearest the owner and slide to the place they already have, which
        // is read before they are moved.
        auto slide = [&](UIWidget* wdg) {
            const Vector3 p = wdg->transform()->localPosition();
            wdg->transform()->set_localPosition({p.x, mUp ? bottom : 0, p.z});
            if (auto* t = TweenPosition::Begin(wdg->gameObject(), kAnimSpeed, p)) t->method = TweenType::Sine_EaseOut;
        };
        fadeIn(bg);
        const float ts = engine::Time::timeScale();
        // With a time scale above 0 but below 0.1 only the background fades in; the rows and the
        // highlight appear in place at once.
        if (ts == 0 || ts >= 0.1f) {
            fadeIn(hl);
            slide(hl);
            for (UILabel* lbl : labels) {
                fadeIn(lbl);
                slide(lbl);
            }
            // The background starts at the height of one row with its borders. With h 16, a border
            // of 8 and a full height of 80 that is 32, a scale of 0.4.
            const float g = h + 2 * mBgBorder;
            const float bgH = static_cast<float>(bg->height());
            if (bgH > 0) {
                bg->transform()->set_localScale({1, g / bgH, 1});
                if (auto* t = TweenScale::Begin(bg->gameObject(), kAnimSpeed, Vector3::one())) t->method = TweenType::Sine_EaseOut;
                if (mUp) {
                    const Vector3 p = bg->transform()->localPosition();
                    // Scaling works from the top left pivot, so a list that opens upwards must
                    // also move. Starting 48 lower, 80 less 32, keeps its lower edge still while
                    // it grows.
                    bg->transform()->set_localPosition({p.x, p.y - bgH + g, p.z});
                    if (auto* t = TweenPosition::Begin(bg->gameObject(), kAnimSpeed, p)) t->method = TweenType::Sine_EaseOut;
                }
            }
        }
    }
    // From here mn and mx are the corners of the list, no longer of the owner. The list overlaps
    // the owner by one border: with the owner's top at 100, a border of 8 and a height of 80, the
    // list spans 92 to 172 and the child sits at 164, one border below the top.
    if (mUp) {
        mn.y = mx.y - by;
        mx.y = mn.y + static_cast<float>(bg->height());
        mx.x = mn.x + static_cast<float>(bg->width());
        child->transform()->set_localPosition({mn.x, mx.y - by, mn.z});
    } else {
        mx.y = mn.y + by;
        mn.y = mx.y - static_cast<float>(bg->height());
        mx.x = mn.x + static_cast<float>(bg->width());
    }
    // The constraint is computed from corners in the space of the panel's parent; without a parent
    // they stay in panel space.
    if (engine::Transform* pp = pt->parent()) {
        mn = pt->TransformPoint(mn);
        mx = pt->TransformPoint(mx);
        mn = pp->InverseTransformPoint(mn);
        mx = pp->InverseTransformPoint(mx);
    }
    const Vector3 offset = panel->CalculateConstrainOffset({mn.x, mn.y}, {mx.x, mx.y});
    Vector3 lp = child->transform()->localPosition() + offset;
    lp.x = ui::RoundHalfEven(lp.x);
    lp.y = ui::RoundHalfEven(lp.y);
    child->transform()->set_localPosition(lp);
}

// ---- highlight and items -----------------------------------------------------------

Vector3 UIPopupList::GetHighlightPosition() const {
    auto* hl = static_cast<UISprite*>(mHighlight.get());
    if (!mHighlightedLabel || !hl) return {};
    auto* at = static_cast<UIAtlas*>(atlas.get());
    auto sp = at ? at->GetSprite(highlightSprite) : nullptr;
    const float px = at ? at->pixelSize() : 1;
    const Vector3 p = mHighlightedLabel->transform()->localPosition();
    const float l = sp ? static_cast<float>(sp->borderLeft) * px : 0, t = sp ? static_cast<float>(sp->borderTop) * px : 0;
    return {p.x - l, p.y + t, p.z};
}

void UIPopupList::Highlight(UILabel* lbl, bool instant) {
    auto* hl = static_cast<UISprite*>(mHighlight.get());
    if (!hl) return;
    // Must be stored before GetHighlightPosition is called, which reads it.
    mHighlightedLabel = lbl;
    if (instant || !isAnimated) {
        hl->transform()->set_localPosition(GetHighlightPosition());
        return;
    }
    if (auto* t = TweenPosition::Begin(hl->gameObject(), 0.1f, GetHighlightPosition())) {
        t->method = TweenType::Sine_EaseOut;
        mTweening = true;
    }
}

void UIPopupList::OnItemHover(engine::GameObject* go, bool isOver) {
    // The pointer leaving a row changes nothing, so the last row stays highlighted and OnClick can
    // still choose it.
    if (!isOver || !go) return;
    if (auto* lbl = go->GetComponent<UILabel>()) Highlight(lbl, false);
}

// The callbacks run while the list is still open; closing comes last because it drops the label
// pointers. A label without a text parameter leaves the value alone but still closes the list.
void UIPopupList::Select(UILabel* lbl) {
    if (!lbl) return;
    Highlight(lbl, true);
    auto* listener = lbl->GetComponent<UIEventListener>();
    const std::string* text = listener ? std::get_if<std::string>(&listener->parameter) : nullptr;
    if (text) set_value(*text);
    for (UIPlaySound* s : gameObject()->GetComponents<UIPlaySound>())
        if (s->trigger == UIPlaySound::Trigger::OnClick) BrimTools::PlaySound(s->audioClip, s->volume, 1);
    CloseSelf();
}

void UIPopupList::OnItemPress(engine::GameObject* go, bool isPressed) {
    if (isPressed && go) Select(go->GetComponent<UILabel>());
}

void UIPopupList::Navigate(int step) {
    if (mLabelList.empty()) return;
    auto it = std::find(mLabelList.begin(), mLabelList.end(), mHighlightedLabel);
    int i = it == mLabelList.end() ? 0 : static_cast<int>(it - mLabelList.begin());
    // Stops at both ends instead of wrapping: in a list of three, a step down from index 2 stays
    // at 2.
    i = std::clamp(i + step, 0, static_cast<int>(mLabelList.size()) - 1);
    Highlight(mLabelList[static_cast<std::size_t>(i)], false);
}

// ---- clicks, keys and closing -----------------------------------------------------

void UIPopupList::OnClick() {
    if (mOpenFrame == engine::Time::frameCount()) return;
    // mChild may belong to another list. This one then has no highlighted label, and the click
    // does nothing.
    if (!mChild) {
        if (openOn == OpenOn::DoubleClick || openOn == OpenOn::Manual) return;
        if (openOn == OpenOn::RightClick && UICamera::currentTouchID != -2) return;
        Show();
    } else if (mHighlightedLabel) {
        OnItemPress(mHighlightedLabel->gameObject(), true);
    }
}

void UIPopupList::OnDoubleClick() {
    if (openOn == OpenOn::DoubleClick) Show();
}

void UIPopupList::OnSelect(bool isSelected) {
    if (!isSelected) CloseSelf();
}

void UIPopupList::OnKey(int key) {
    if (current != this || !enabled()) return;
    if (key == kUpArrow) Navigate(-1);
    else if (key == kDownArrow) Navigate(1);
    else if (key == 27) CloseSelf();
}

void UIPopupList::Update() {
    // Catches a change of selection that did not arrive through OnSelect. After closing,
    // mHighlight is empty, which also ends the tween tracking below.
    if (mChild && current == this && engine::Time::frameCount() != mOpenFrame &&
        UICamera::selectedObject() != mSelection.get())
        CloseSelf();
    if (mTweening) {
        auto* hl = static_cast<UISprite*>(mHighlight.get());
        auto* t = hl ? hl->GetComponent<TweenPosition>() : nullptr;
        if (!t || !t->enabled()) mTweening = false;
        else t->to = GetHighlightPosition();
    }
}

void UIPopupList::CloseSelf() {
    engine::GameObject* child = mChild.get();
    if (!child || current != this) return;
    mSelection = nullptr;
    // These are raw pointers into the object that is about to be destroyed.
    mLabelList.clear();
    mHighlightedLabel = nullptr;
    if (isAnimated) {
        for (UIWidget* w : child->GetComponentsInChildren<UIWidget>(true)) {
            engine::Color c = w->color();
            c.a = 0;
            if (auto* t = TweenColor::Begin(w->gameObject(), kAnimSpeed, c)) t->method = TweenType::Sine_EaseOut;
        }
        // Rows that are fading out must not take another press.
        for (engine::BoxCollider* b : child->GetComponentsInChildren<engine::BoxCollider>(true)) b->set_enabled(false);
        engine::Object::Destroy(child, kAnimSpeed);
        mFadeOutComplete = Now() + kAnimSpeed;
    } else {
        engine::Object::Destroy(child);
        // Even without a fade, isOpen stays true for another 0.1 seconds.
        mFadeOutComplete = Now() + 0.1f;
    }
    mBackground = nullptr;
    mHighlight = nullptr;
    // Releasing the statics now lets another list open while the old object is still fading.
    mChild = nullptr;
    current = nullptr;
}

void UIPopupList::Close() {
    if (current) current->CloseSelf();
    // CloseSelf returns early if there is no child object, so current is cleared here as well.
    current = nullptr;
}

}  // namespace wc
