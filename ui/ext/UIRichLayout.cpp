// Lines, node widgets, their pool and the click handling of the rich label.
#include <algorithm>
#include <cmath>

#include "ui/ext/UIExFrameASprite.h"
#include "ui/ext/UIRichlabel.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/TweenLetters.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIDragScrollView.h"
#include "ui/toolkit/UIEventListener.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UISprite.h"

namespace wc {

namespace {

using RichWidget = UIRichlabel::RichWidget;
using Kind = RichWidget::WidgetType;

// A line may break at a space or at a CJK ideograph, since those need no spaces between them.
// Latin letters, digits and punctuation stay with their word.
bool IsBreakChar(char16_t c) { return c == u' ' || (c >= 0x4E00 && c <= 0x9FBB); }

template <class T>
void Disable(const engine::Ref<T>& r) {
    if (T* c = r.get()) c->set_enabled(false);
}

// Background fields keep their defaults here; CreateLabelNode fills them in afterwards, so images
// get no background.
UIRichNodeInfo InfoOf(const UIRichNode& n) {
    UIRichNodeInfo i;
    i.align = n.align;
    i.eventId = n.eventID;
    i.param = n.param;
    i.scroll = n.canScroll;
    i.canScale = n.scale;
    i.layoutByUser = n.hasPosition;
    i.position = n.position;
    i.depth = n.depth;
    return i;
}

void SetDepthOffset(UIRichlabel& owner, RichWidget& w, int offset) {
    // w.depth holds the offset from the label, while the widget gets the sum. The widget is
    // written to only when its value differs.
    w.depth = offset;
    UIWidget* wd = w.widget.get();
    if (wd && wd->depth() != owner.depth() + offset) wd->set_depth(owner.depth() + offset);
}

}  // namespace

const engine::AnimationCurve& UIRichlabel::animationCurve() {
    // Built on the first call and shared from then on. The value leaves 0, dips to about -0.996
    // near the middle and climbs to 1; MakeClickable uses it for the springy return after a press.
    static const engine::AnimationCurve curve = [] {
        engine::AnimationCurve c;
        c.keys = {{0, 0, -1.606284f, -1.606284f},
                  {0.4998975f, -0.9955795f, -1.960803f, -1.960803f},
                  {0.5030023f, -0.9954962f, 3.801933f, 3.801933f},
                  {1, 1, 4.453877f, 4.453877f}};
        return c;
    }();
    return curve;
}

// ---- relayout

void UIRichlabel::ReLayout() {
    // Cleared before the work starts, so a relayout requested by one of the callbacks below is not
    // lost.
    mNeedReLayout = false;
    // Runs before the empty test so that a label whose nodes were removed still hides its old
    // widgets. The layout callbacks are not called in that case.
    ClearWidget();
    if (mRichNodeList.empty()) return;
    GenerateLine();
    float x = 0, y = 0;
    using P = Pivot;
    // Finds the left edge relative to the pivot: for a width of 200 it is 0 with a left pivot,
    // -100 with a centred one and -200 with a right one.
    switch (mPivot) {
        case P::Top: case P::Center: case P::Bottom: x = -mWidth * 0.5f; break;
        case P::TopRight: case P::Right: case P::BottomRight: x = static_cast<float>(-mWidth); break;
        default: break;
    }
    // Finds the top edge with y pointing up: for a height of 60 it is 0 with a top pivot, 30 in
    // the middle and 60 at the bottom.
    switch (mPivot) {
        case P::Left: case P::Center: case P::Right: y = mHeight * 0.5f; break;
        case P::BottomLeft: case P::Bottom: case P::BottomRight: y = static_cast<float>(mHeight); break;
        default: break;
    }
    int maxWidth = 0, sumHeight = 0;
    for (const auto& line : mLineList) {
        line->CreateNodeWidget(x, y);
        y -= static_cast<float>(mLineInterval + (line->Height != 0 ? line->Height : 18));
        maxWidth = std::max(maxWidth, line->Width);
        sumHeight += line->Height;
    }
    const int lines = static_cast<int>(mLineList.size());
    if (onLayout) onLayout(this, maxWidth, sumHeight, lines);
    if (layoutCallback && layoutCallback->IsAlive()) {
        // The local handle stays in use if the script replaces layoutCallback during the call.
        LuaFunctionPtr f = layoutCallback;
        f->Call(LuaValues{LuaValue(HostObject::Engine(this)), LuaValue(maxWidth), LuaValue(sumHeight), LuaValue(lines)});
    }
}

UIRichLine* UIRichlabel::NewLine() {
    auto line = std::make_unique<UIRichLine>();
    line->algin = mAlign;
    line->richLabel = this;
    // The list owns the line through a unique_ptr, so the returned pointer stays valid while the
    // list grows and ends when the list is cleared.
    mLineList.push_back(std::move(line));
    return mLineList.back().get();
}

UIRichLine* UIRichlabel::GetLastRichLine() { return mLineList.empty() ? NewLine() : mLineList.back().get(); }

void UIRichlabel::GenerateLine() {
    for (const auto& n : mRichNodeList) {
        UIRichLine* line = GetLastRichLine();
        switch (n->richType) {
            case UIRichNode::UIRichType::RichTypeNewLine:
                // GetLastRichLine has already made a first line if there was none, so a leading
                // line break leaves an empty line above the text.
                NewLine();
                break;
            case UIRichNode::UIRichType::RichTypeImage: {
                const auto& img = static_cast<const UIRichImage&>(*n);
                // In a label 100 wide with 80 used, an image of 30 does not fit and starts a new
                // line. With user layout the width does not matter.
                if (mWidth >= line->Width + img.width || mRelayoutByUser) {
                    CreateSpriteNode(img);
                } else {
                    NewLine();
                    // An image wider than the whole label is left out, but the new line stays.
                    if (img.width <= mWidth) CreateSpriteNode(img);
                }
                break;
            }
            case UIRichNode::UIRichType::RichTypeText: {
                const auto& t = static_cast<const UIRichText&>(*n);
                // Text without measured character sizes cannot be split, so it goes in whole even
                // if it is too wide.
                if (mWidth >= line->Width + t.width || mRelayoutByUser || t.textSizeList.empty()) {
                    CreateLabelNode(t, t.text);
                    break;
                }
                // The text and its size list may differ in length; splitting stops at the shorter
                // one.
                const int end = static_cast<int>(std::min(t.text.size(), t.textSizeList.size()));
                int start = 0;
                while (start < end) {
                    // The remaining width is read again on each pass, because CreateLabelNode
                    // widens the line and NewLine starts from zero. The loop ends because an empty
                    // line takes at least one character, unless that character is wider than the
                    // label.
                    const int count = GetValidTextCount(t, start, mWidth - GetLastRichLine()->Width);
                    if (count > 0) {
                        CreateLabelNode(t, t.text.substr(start, count));
                        start += count;
                        continue;
                    }
                    // A character wider than the whole label ends line
                    // building: nothing after it is shown.
                    if (t.textSizeList[start] > mWidth) return;
                    NewLine();
                }
                break;
            }
            default:
                break;
        }
    }
}

// Counts the characters from start that fit into left, then moves back to a place where the line
// may break. With "hello world" at 10 per character and 80 left, "hello wo" fits; the next
// character is a letter, so the count backs up from 8 to 6 and the line gets "hello " with its
// space.
int UIRichlabel::GetValidTextCount(const UIRichText& node, int start, int left) const {
    const std::vector<float>& sizes = node.textSizeList;
    const int n = static_cast<int>(sizes.size());
    if (start >= n) return 0;
    const std::u16string& text = node.text;
    const int len = static_cast<int>(text.size());
    float sum = 0;
    int count = 0, last = 0;
    for (int i = start; i < n; ++i) {
        if (sum + sizes[i] > left) break;
        sum += sizes[i];
        ++count;
        last = i;
    }
    const int fitted = count;
    // last is an index into the whole text. Below 1, either nothing fitted or just the very first
    // character did, and there is nothing to move back over.
    if (last < 1) return count;
    int pos = last;
    if (last + 1 < len && !IsBreakChar(text[last + 1]) && !IsBreakChar(text[last])) {
        // count is tested first, so pos is not used as an index once it has moved before start,
        // where it could be -1.
        while (count > 0 && !IsBreakChar(text[pos])) {
            --count;
            --pos;
        }
    }
    // A space right after the break joins this line even if it goes past the width, so the next
    // line does not begin with it. In "hello world" with 50 left, 5 characters fit and 6 are
    // returned.
    if (pos + 1 < len && text[pos + 1] == u' ' && pos + 1 < n) ++count;
    if (count > 0) return count;
    // No break was found. On a partly filled line, 0 tells the caller to start a new one; on an
    // empty line the word is cut. Ten letters of 10 in a label of 50 give 0 with 30 left, then 5
    // on the new line.
    return left == mWidth ? fitted : 0;
}

void UIRichlabel::CreateLabelNode(const UIRichText& node, const std::u16string& chars) {
    const bool bold = node.fontStyle == 1 || node.fontStyle == 3;
    const bool italic = node.fontStyle == 2 || node.fontStyle == 3;
    std::u16string shown;
    shown.reserve(chars.size() + 24);
    // The tags close in the reverse of their opening order, so they nest properly.
    if (node.stroke) shown += u"[s]";
    if (node.underLine) shown += u"[u]";
    if (bold) shown += u"[b]";
    if (italic) shown += u"[i]";
    shown += chars;
    if (italic) shown += u"[/i]";
    if (bold) shown += u"[/b]";
    if (node.underLine) shown += u"[/u]";
    if (node.stroke) shown += u"[/s]";

    RichWidget* w = getEmptyWidget(Kind::label);
    UILabel* lb = w ? w->lb.get() : nullptr;
    // Without a label widget this piece of text is skipped and the line does not grow.
    if (!lb) return;
    lb->set_fontSize(node.fontSize);
    lb->set_useBitmapFont(node.useBitmap && !UIHelper::OnlyUseDynamicFont);
    // Chosen by the label's own state after the line above, so the font name matches the kind of
    // font in use even when bitmap fonts are switched off globally.
    lb->set_FontName(lb->useBitmapFont() ? node.bitmapFontName : node.dynamicFontName);
    lb->SilenceSetText(shown);
    lb->set_color(node.color);
    lb->set_effectColor(node.effectColor);
    lb->set_effectStyle(node.effectStyle);
    lb->set_effectDistance({node.offsetX, node.offsetY});
    lb->set_effectOutlineDilate(node.effectSize);
    lb->set_effectUnderlayDilate(node.underlaySize);
    lb->set_fontSize(node.fontSize);
    lb->set_applyGradient(node.useGradient);
    if (node.useGradient) {
        lb->set_gradientTop(node.topColor);
        lb->set_gradientBottom(node.bottomColor);
    }
    engine::GameObject* go = lb->gameObject();
    if (node.tweenColor) {
        w->tweenColors = engine::Ref<TweenColorLetters>(TweenColorLetters::BeginColorTween(
            go, node.tweenColorDuration,
            static_cast<TweenColorLetters::AnimationLetterOrder>(std::clamp(node.tweenColorType, 0, 2)),
            node.tweenColorList));
    }
    if (node.tweenLetters) {
        w->tweenLetters = engine::Ref<TweenLetters>(TweenLetters::BeginTween(
            go, node.tweenLettersDuration, static_cast<TweenType>(node.tweenLettersType), node.tweenLettersSl,
            static_cast<TweenLetters::AnimationLetterOrder>(std::clamp(node.tweenLettersAlo, 0, 2)),
            node.tweenLettersOverlap, node.tweenLettersRandomDurations, node.tweenLettersRandomness,
            node.tweenLettersOffsetRange, node.tweenLettersPos, node.tweenLettersRot, node.tweenLettersScale,
            node.tweenLettersAlpha));
    }
    // A node depth of -1 means unset and counts as 0. Labels sit at offset 2, images at 1 and text
    // backgrounds two below their label, so at equal node depth the text is in front; a node depth
    // of 3 gives a label offset of 5.
    SetDepthOffset(*this, *w, node.depth == -1 ? 2 : node.depth + 2);
    if (lb->transform()->parent() != transform()) lb->transform()->SetParent(transform(), false);
    // The widget sizes itself to its text when the text is processed; do
    // it now, the line needs the width before the widget's own update.
    lb->processedText();
    lb->MakePixelPerfect();
    if (lb->width() == 0) lb->MakePixelPerfect();
    UIRichNodeInfo info = InfoOf(node);
    // The background itself is made later, in CreateNodeWidget, once the label has its place.
    info.bgAtlas = node.bgAtlas;
    info.bgSprite = node.bgSprite;
    info.bgWidth = node.bgWidth;
    info.bgHeight = node.bgHeight;
    GetLastRichLine()->AddNode(w, std::move(info));
}

void UIRichlabel::CreateSpriteNode(const UIRichImage& node) {
    // Animation needs two names or more; a single one uses a plain sprite. The list must hold at
    // least one, since front() is read below.
    const bool frames = node.spriteList.size() >= 2;
    RichWidget* w = getEmptyWidget(frames ? Kind::frameSprite : Kind::sprite);
    UISprite* sp = w ? w->sp.get() : nullptr;
    if (!sp) return;
    sp->set_AtlasName(node.atlasName);
    sp->set_spriteName(node.spriteList.front());
    if (UIExFrameASprite* f = w->fsp.get()) {
        f->mSprites.clear();
        // Starts at 1 because AddSprite puts the name set above first when the list is empty: {a,
        // b, c} becomes a and b on the first call, then c.
        for (std::size_t i = 1; i < node.spriteList.size(); ++i) f->AddSprite(node.spriteList[i]);
        f->currentFrame = 0;
        f->mSecTime = 0;
        // Also clears the stop flag a reused sprite may still carry.
        f->set_playStyle(UIExFrameASprite::PlayStyle::Loop);
        f->SetIntervalSec(node.interval);
    }
    // Turned off before the size is written, so the atlas arriving later does not resize the image
    // to its frame.
    sp->PerfectAfterLoad = false;
    sp->set_width(node.width);
    sp->set_height(node.height);
    sp->set_type(node.fillType);
    if (sp->transform()->parent() != transform()) sp->transform()->SetParent(transform(), false);
    sp->ignoreBatch = node.ignoreBatch;
    sp->set_Gray(node.isgray);
    SetDepthOffset(*this, *w, node.depth == -1 ? 1 : node.depth + 1);
    GetLastRichLine()->AddNode(w, InfoOf(node));
}

// ---- widgets

void UIRichlabel::EnsurePool() {
    if (widgetPoolTrans.get()) return;
    // The parked widgets were children of the pool object that is now gone, so their entries are
    // dropped too.
    WidgetPool.clear();
    engine::Transform* rootT = nullptr;
    if (!UIRoot::list().empty() && UIRoot::list().front()) rootT = UIRoot::list().front()->transform();
    // Removes a leftover pool object of the same name before a new one is made.
    if (rootT)
        if (engine::Transform* old = rootT->Find("RichWidgetPool")) engine::Object::DestroyImmediate(old->gameObject());
    // Indexing the map creates an empty list for each kind.
    for (Kind k : {Kind::label, Kind::sprite, Kind::bgSprite, Kind::frameSprite}) WidgetPool[k];
    engine::GameObject* go = engine::GameObject::Create("RichWidgetPool");
    // Being inactive, the pool object keeps the widgets parked under it from being drawn.
    go->SetActive(false);
    engine::Transform* t = go->transform();
    if (rootT) t->SetParent(rootT, false);
    t->set_localPosition(engine::Vector3::zero());
    t->set_localScale(engine::Vector3::one());
    t->set_localRotation(engine::Quaternion::identity());
    widgetPoolTrans = engine::Ref<engine::Transform>(t);
}

// Looks in three places in turn: idle widgets of this label, the pool, and last a newly created
// widget. The result is marked used and is held by mWidgetList, so callers keep a plain pointer
// and do not free it. Null means that no widget could be made.
RichWidget* UIRichlabel::getEmptyWidget(Kind kind) {
    for (const RichWidgetPtr& w : mWidgetList) {
        if (w->used || w->widgetType != kind || !w->widget.get()) continue;
        // A reused widget may still carry the handlers of its former node; without this, they
        // could fire for the new one.
        if (UIEventListener* l = w->listener.get()) l->Clear();
        if (TweenScale* s = w->scale.get()) s->onFinished.clear();
        w->used = true;
        w->widget.get()->set_enabled(true);
        return w.get();
    }
    EnsurePool();
    std::vector<RichWidgetPtr>& idle = WidgetPool[kind];
    while (!idle.empty()) {
        RichWidgetPtr w = idle.front();
        // Taken out of the pool before it is checked, so entries whose object has gone disappear
        // along the way.
        idle.erase(idle.begin());
        UIWidget* wd = w->widget.get();
        if (!wd) continue;  // its object went away with an old scene
        engine::Transform* t = wd->transform();
        t->SetParent(transform(), false);
        t->set_localScale(engine::Vector3::one());
        t->set_localRotation(engine::Quaternion::identity());
        w->used = true;
        wd->set_enabled(true);
        mWidgetList.push_back(w);
        return w.get();
    }
    auto w = std::make_shared<RichWidget>();
    // MakeClickable takes a weak handle from self for its callbacks.
    w->self = w;
    w->widgetType = kind;
    engine::GameObject* go = gameObject();
    switch (kind) {
        case Kind::label: {
            UILabel* lb = UILabel::CreateSilence(go, u"", 18, "");
            w->lb = engine::Ref<UILabel>(lb);
            w->widget = engine::Ref<UIWidget>(lb);
            break;
        }
        case Kind::sprite:
        case Kind::bgSprite: {
            UISprite* sp = UISprite::Create("img", go, "", "");
            w->sp = engine::Ref<UISprite>(sp);
            w->widget = engine::Ref<UIWidget>(sp);
            break;
        }
        case Kind::frameSprite: {
            UIExFrameASprite* f = UIExFrameASprite::Create("frameImg", go, "", "");
            // The same object is stored under three types, so code for plain sprites and for
            // widgets in general handles it as well.
            w->fsp = engine::Ref<UIExFrameASprite>(f);
            w->sp = engine::Ref<UISprite>(f);
            w->widget = engine::Ref<UIWidget>(f);
            break;
        }
    }
    UIWidget* wd = w->widget.get();
    if (!wd) return nullptr;
    w->trans = engine::Ref<engine::Transform>(wd->transform());
    w->used = true;
    wd->set_enabled(true);
    mWidgetList.push_back(w);
    return w.get();
}

void UIRichlabel::ClearWidget() {
    // Lines hold plain pointers to the widgets, so they go first. The widgets stay with this
    // label, moved away and switched off, for getEmptyWidget to use again; GiveBackWidgets is the
    // one that returns them to the pool.
    mLineList.clear();
    for (const RichWidgetPtr& w : mWidgetList) {
        w->used = false;
        w->pressed = false;
        if (engine::Transform* t = w->trans.get()) t->set_localPosition(garbagePosition);
        // Tested before sp, which is set for a frame sprite too; in the other order its frame list
        // would survive.
        if (UIExFrameASprite* f = w->fsp.get()) {
            f->Clear();
            f->set_AtlasName("");
        } else if (UISprite* sp = w->sp.get()) {
            sp->set_AtlasName("");
            sp->set_spriteName("");
        } else if (UILabel* lb = w->lb.get()) {
            lb->SilenceSetText(u"");
            lb->set_applyGradient(false);
        }
        if (UIEventListener* l = w->listener.get()) {
            l->Clear();
            l->set_enabled(false);
        }
        // The extra components are disabled and kept, since MakeClickable switches the ones it
        // needs back on. A letter tween left running would animate the widget's next text.
        Disable(w->dragScrollView);
        Disable(w->collider);
        Disable(w->tweenColors);
        Disable(w->tweenLetters);
        Disable(w->scale);
    }
}

void UIRichlabel::GiveBackWidgets() {
    mLineList.clear();
    const bool poolAlive = widgetPoolTrans.get() != nullptr;
    for (const RichWidgetPtr& w : mWidgetList) {
        w->used = false;
        w->pressed = false;
        if (UILabel* lb = w->lb.get()) {
            lb->SilenceSetText(u"");
            lb->set_applyGradient(false);
        }
        if (UISprite* sp = w->sp.get()) sp->set_AtlasName("");
        Disable(w->collider);
        engine::Transform* t = w->trans.get();
        // Nothing is parked when the pool or the widget is gone, or when this label is being
        // destroyed and its children go with it. Such widgets are simply dropped from the list.
        if (!poolAlive || !t || (gameObject() && gameObject()->IsDestroyed())) continue;
        t->SetParent(widgetPoolTrans.get(), false);
        WidgetPool[w->widgetType].push_back(w);
    }
    mWidgetList.clear();
}

// ---- lines

void UIRichLine::AddNode(UIRichlabel::RichWidget* w, UIRichNodeInfo info) {
    // The two lists run in parallel: entry i of one belongs to entry i of the other, so they must
    // grow together.
    mLindeNode.push_back(w);
    mNodeInfo.push_back(std::move(info));
    if (UIWidget* wd = w->widget.get()) {
        // Widths add up and the tallest widget sets the height: 30 by 20 and 50 by 26 make a line
        // of 80 by 26.
        Width += wd->width();
        Height = std::max(Height, wd->height());
    }
}

float UIRichLine::GetOffsetX() const {
    // For a label of 200 and a line of 120, 80 is free: right alignment shifts by 80, centred by
    // 40. With user layout a line may be wider than the label, which makes this negative.
    const float free = static_cast<float>(richLabel->width() - Width);
    switch (algin) {
        case UIHAlign::UIAlign_AtRight: return free;
        case UIHAlign::UIAlign_AtCenter: return free * 0.5f;
        default: return 0;
    }
}

// x is the label's left edge and y the top of this line, both as computed in ReLayout.
void UIRichLine::CreateNodeWidget(float x, float y) {
    float startX = GetOffsetX() + x;
    for (std::size_t i = 0; i < mLindeNode.size(); ++i) {
        RichWidget& w = *mLindeNode[i];
        const UIRichNodeInfo& info = mNodeInfo[i];
        UIWidget* wd = w.widget.get();
        if (!wd) continue;
        const float ww = static_cast<float>(wd->width()), wh = static_cast<float>(wd->height());
        engine::Transform* t = wd->transform();
        if (info.layoutByUser) {
            // A user position is taken as given, without line or alignment offsets. The widget's
            // width still moves startX for the nodes after it.
            t->set_localPosition(info.position);
        } else {
            float off = 0;
            // With a line height of 30 and a widget of 20, the offset is -10 at the bottom, -5 in
            // the centre and 0 otherwise. Half the widget's size is added below because the
            // position is that of its middle.
            if (info.align == UIVAlign::UIAlign_AtBottom) off = -(Height - wh);
            else if (info.align == UIVAlign::UIAlign_AtCenter) off = -(Height - wh) * 0.5f;
            t->set_localPosition({startX + ww * 0.5f, y + off - wh * 0.5f, 0});
        }
        if (!info.bgAtlas.empty() && !info.bgSprite.empty() && w.lb.get()) {
            // This may add to mWidgetList, but w stays valid: the list holds shared pointers, so
            // growth does not move the widget itself.
            if (RichWidget* bg = richLabel->getEmptyWidget(RichWidget::WidgetType::bgSprite)) {
                if (UISprite* sp = bg->sp.get()) {
                    sp->gameObject()->set_name("bg");
                    sp->set_AtlasName(info.bgAtlas);
                    sp->set_spriteName(info.bgSprite);
                    sp->set_type(UIBasicSprite::Type::Sliced);
                    // A background size of zero or less means the size of the text.
                    sp->set_width(info.bgWidth > 0 ? info.bgWidth : wd->width());
                    sp->set_height(info.bgHeight > 0 ? info.bgHeight : wd->height());
                    if (sp->depth() != wd->depth() - 2) sp->set_depth(wd->depth() - 2);
                    sp->transform()->SetParent(t, false);
                    const Corners c = wd->localCorners();
                    // Corners 0 and 2 lie opposite each other, so their midpoint is the label's
                    // centre whatever its pivot.
                    sp->transform()->set_localPosition((c[0] + c[2]) * 0.5f);
                    bg->depth = w.depth - 2;
                    sp->PerfectAfterLoad = false;
                }
            }
        }
        // Event ids start at 0; a negative one means the node takes no clicks.
        if (info.eventId >= 0) MakeClickable(w, info);
        startX += ww;
    }
}

void UIRichLine::MakeClickable(RichWidget& w, const UIRichNodeInfo& info) {
    UIWidget* wd = w.widget.get();
    engine::GameObject* go = wd->gameObject();
    // A reused widget still has the collider of its old content, so the box is measured again.
    if (engine::BoxCollider* box = w.collider.get()) {
        box->set_enabled(true);
        const engine::Bounds b = BrimMath::CalculateRelativeWidgetBounds(wd->transform(), false);
        box->center = b.center;
        box->size = {b.size().x, b.size().y, 0};
    } else {
        BrimTools::AddWidgetCollider(go);
        w.collider = engine::Ref<engine::BoxCollider>(go->GetComponent<engine::BoxCollider>());
    }
    if (info.scroll) {
        UIDragScrollView* d = w.dragScrollView.get();
        if (!d) w.dragScrollView = engine::Ref<UIDragScrollView>(d = go->AddComponent<UIDragScrollView>());
        d->set_enabled(true);
    }
    UIEventListener* l = UIEventListener::Get(go);
    w.listener = engine::Ref<UIEventListener>(l);
    l->set_enabled(true);
    engine::Ref<UIRichlabel> label(richLabel);
    // The id and parameter are copied because info belongs to the line, which the next relayout
    // destroys.
    const int id = info.eventId;
    const std::string param = info.param;
    if (!info.canScale) {
        l->onClick = [label, id, param](engine::GameObject* node) {
            if (UIRichlabel* rl = label.get()) rl->NodeClickCallback(id, node, param);
        };
        return;
    }
    TweenScale* s = w.scale.get();
    if (!s) w.scale = engine::Ref<TweenScale>(s = go->AddComponent<TweenScale>());
    // Kept off until a press starts it.
    s->set_enabled(false);
    // A strong pointer would let the widget's own listener keep it alive.
    std::weak_ptr<RichWidget> weak = w.self;
    l->onPress = [weak, label, id, param](engine::GameObject* node, bool down) {
        std::shared_ptr<RichWidget> rw = weak.lock();
        TweenScale* tw = rw ? rw->scale.get() : nullptr;
        if (!tw) return;
        if (down) {
            rw->pressed = true;
            rw->clickFired = false;
            // Drops a click still waiting from the previous release, so a quick second press does
            // not deliver it.
            tw->onFinished.clear();
            tw->from = UIRichlabel::from;
            tw->to = UIRichlabel::to;
            tw->duration = 0.1f;
            tw->method = TweenType::Linear;
            tw->animationCurve = UITweener::DefaultCurve();
            tw->ResetToBeginning();
            tw->PlayForward();
            return;
        }
        tw->onFinished.clear();
        // The click is reported when the 0.2 s return has finished, not at the release itself. A
        // drag begun in between has cleared pressed, so the widget then scales back without a
        // click.
        if (rw->pressed) {
            engine::Ref<engine::GameObject> obj(node);
            tw->SetOnFinished(EventDelegate::MakeCallback([weak, label, id, param, obj] {
                std::shared_ptr<RichWidget> rw = weak.lock();
                // The widget may have gone during the tween, and clickFired limits each press to
                // one click.
                if (!rw || rw->clickFired) return;
                rw->clickFired = true;
                if (UIRichlabel* rl = label.get()) rl->NodeClickCallback(id, obj.get(), param);
            }));
        }
        rw->pressed = false;
        tw->duration = 0.2f;
        tw->method = TweenType::Linear;
        tw->animationCurve = UIRichlabel::animationCurve();
        tw->PlayReverse();
    };
    l->onDragStart = [weak](engine::GameObject*) {
        // Turns the press into a drag, so scrolling a list by one of its links does not click it.
        if (std::shared_ptr<RichWidget> rw = weak.lock()) rw->pressed = false;
    };
}

}  // namespace wc
