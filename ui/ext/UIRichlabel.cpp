/*
 * Turns marked-up text into a list of measured nodes and keeps the script callbacks that clicks on
 * them run. The setters only record what changed, and OnUpdate later rebuilds the nodes through
 * Init or just lays them out again. Init makes nodes from the parser's segments and asks for the
 * atlases they name; OnAtlasesReady then fills in missing image sizes and requests a layout. Text
 * is measured with a bitmap font where it has the glyphs, and the pieces it lacks are split off
 * for a dynamic font. The parser and the BrimText settings are shared by all labels, so each use
 * sets them up anew.
 */
#include "ui/ext/UIRichlabel.h"

#include <cmath>

#include "core/log/ZLog.h"
#include "resource/bundle/ResCommon.h"
#include "script/HostObject.h"
#include "ui/ext/UIExFrameASprite.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/UIAtlas.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIRoot.h"

namespace wc {

namespace {

bool Callable(const LuaFunctionPtr& f) { return f && f->IsAlive(); }

void Dispose(LuaFunctionPtr& f) { ReplaceScriptFunction(f, nullptr); }

// Nearest integer, ties to even.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// A sprite's size from its atlas: rounded half to even, then made even.
int EvenSize(float pixelSize, int size) {
    // With a pixel size of 1, a width of 31 becomes 32; with 0.5, a width of 25 gives 12.5, which
    // rounds to the even 12 and stays.
    int v = RoundEven(static_cast<double>(pixelSize) * size);
    return v % 2 != 0 ? v + 1 : v;
}

// Finds a real newline as well as a backslash followed by the letter n, as typed in the markup.
bool HasLineBreak(const std::u16string& s) {
    return s.find(u'\n') != std::u16string::npos || s.find(u"\\n") != std::u16string::npos;
}

// Built by appending into a new string: in-place replaces of a shorter
// text trip a false overlap warning of the optimiser.
void ReplaceAll(std::u16string& s, std::u16string_view what, std::u16string_view with) {
    std::size_t pos = s.find(what);
    if (pos == std::u16string::npos) return;
    std::u16string out;
    out.reserve(s.size());
    std::size_t from = 0;
    // The search goes on in the old text behind the last match, so inserted text is never searched
    // again. The searched text must not be empty, or the position would stop advancing.
    for (; pos != std::u16string::npos; pos = s.find(what, from)) {
        out.append(s, from, pos - from);
        out.append(with);
        from = pos + what.size();
    }
    out.append(s, from, std::u16string::npos);
    s = std::move(out);
}

}  // namespace

MiniHtmlParser& UIRichlabel::mRichParser() {
    // Init must finish with the segments before it clears the parser, since Parse returns a
    // reference and the next label uses the same object.
    static MiniHtmlParser parser;
    return parser;
}

UIRichlabel::~UIRichlabel() = default;

std::shared_ptr<engine::Component> UIRichlabel::Clone() const {
    auto c = std::make_shared<UIRichlabel>();
    c->CopyWidgetFields(*this);
    c->mLineInterval = mLineInterval;
    c->mText = mText;
    c->mAlign = mAlign;
    // Nodes and callbacks are not copied. The flag makes the copy parse the text itself on its
    // next update, so its nodes point to the copy and not to this label.
    c->mDirty = true;
    return c;
}

UIRichlabel* UIRichlabel::Create(engine::GameObject* parent, const std::u16string& text, int width, int height) {
    engine::GameObject* go = engine::GameObject::Create("Richlabel");
    if (parent) {
        engine::Transform* t = go->transform();
        t->SetParent(parent->transform(), false);
        t->set_localPosition(engine::Vector3::zero());
        t->set_localRotation(engine::Quaternion::identity());
        t->set_localScale(engine::Vector3::one());
        go->set_layer(parent->layer());
    }
    auto* l = go->AddComponent<UIRichlabel>();
    l->set_depth(BrimTools::CalculateNextDepth(parent));
    l->set_width(width);
    l->set_height(height);
    // This only marks the label; its nodes are not built until a later OnUpdate.
    l->set_text(text);
    return l;
}

void UIRichlabel::set_text(const std::u16string& value) {
    std::u16string t = value;
    // Done before the comparison, so "a<br>b" and the same text with a real newline count as equal
    // and cause no rebuild.
    ReplaceAll(t, u"<br>", u"\n");
    if (t == mText) return;
    mText = std::move(t);
    mDirty = true;
}

void UIRichlabel::set_lineInterval(int value) {
    if (value == mLineInterval) return;
    mLineInterval = value;
    // The nodes and their measured widths stay valid, so a new layout is enough and the text is
    // not parsed again.
    mNeedReLayout = true;
}

void UIRichlabel::set_align(UIHAlign value) {
    if (value == mAlign) return;
    mAlign = value;
    mNeedReLayout = true;
}

void UIRichlabel::set_depth(int value) {
    // Each widget in use keeps its own offset from the label: with an offset of 1, moving the
    // label from 10 to 20 puts the widget at 21. The comparison needs the old mDepth, so it comes
    // before the base setter.
    if (value != mDepth)
        for (const RichWidgetPtr& w : mWidgetList)
            if (w->used)
                if (UIWidget* wd = w->widget.get()) wd->set_depth(value + w->depth);
    UIWidget::set_depth(value);
}

void UIRichlabel::set_layoutCallback(LuaFunctionPtr f) { ReplaceScriptFunction(layoutCallback, std::move(f)); }

void UIRichlabel::AddCallback(int id, LuaFunctionPtr func) {
    auto it = mCallbackList.find(id);
    // The function held under the same id is released before the new one takes its place.
    if (it != mCallbackList.end()) Dispose(it->second);
    mCallbackList[id] = std::move(func);
}

void UIRichlabel::RemoveCallback(int id) {
    auto it = mCallbackList.find(id);
    if (it == mCallbackList.end()) return;
    Dispose(it->second);
    mCallbackList.erase(it);
}

void UIRichlabel::NodeClickCallback(int id, engine::GameObject* node, const std::string& param) {
    auto it = mCallbackList.find(id);
    // An id without a callback, or one whose function is empty or no longer alive, makes the click
    // do nothing.
    if (it == mCallbackList.end() || !Callable(it->second)) return;
    LuaFunctionPtr f = it->second;  // the callback may replace itself
    f->Call(LuaValues{LuaValue(HostObject::Engine(node)), LuaValue(param)});
}

void UIRichlabel::OnUpdate() {
    UIWidget::OnUpdate();
    // Init goes first: when the atlases are ready at once it sets mNeedReLayout before returning,
    // and the layout follows in the same update.
    if (mDirty) Init();
    if (mNeedReLayout) ReLayout();
}

void UIRichlabel::OnDestroy() {
    mText.clear();
    GiveBackWidgets();
    // The functions are released here explicitly, as the destructor does nothing of its own.
    for (auto& [id, f] : mCallbackList) Dispose(f);
    mCallbackList.clear();
    Dispose(layoutCallback);
    UIWidget::OnDestroy();
}

void UIRichlabel::AddAtlas(const std::string& name) {
    for (const std::string& a : mAtlasList)
        if (a == name) return;
    mAtlasList.push_back(name);
}

void UIRichlabel::Init() {
    mRichNodeList.clear();
    // Cleared before the work, so a text set while the nodes are being built marks the label again
    // and is picked up by the next update.
    mDirty = false;
    // A label reused for another text breaks lines again unless this text
    // itself places nodes.
    mRelayoutByUser = false;
    if (mText.empty()) {
        ClearWidget();
        return;
    }
    MiniHtmlParser& parser = mRichParser();
    const std::vector<MiniHtmlParser::Data>& segs = parser.Parse(mText);
    for (const MiniHtmlParser::Data& seg : segs) {
        // A segment without text holds only tags and can at most be an image; TypeSetImage drops
        // it if no sprite is named.
        if (seg.data.empty())
            TypeSetImage(seg);
        else
            TypeSetText(seg);
    }
    parser.Clear();
    ResCommon& hub = ResCommon::instance();
    // The atlases may arrive after the label is gone, so the callback holds a Ref and does nothing
    // when that yields null.
    engine::Ref<UIRichlabel> self(this);
    voidDelegate ready = [self] {
        if (UIRichlabel* l = self.get()) l->OnAtlasesReady();
    };
    if (hub.getAtlases)
        hub.getAtlases(mAtlasList, ready);
    else
        ready();
}

void UIRichlabel::OnAtlasesReady() {
    ResCommon& hub = ResCommon::instance();
    for (const auto& n : mRichNodeList) {
        // An image keeps its size only if both numbers are given; with either at 0, both are taken
        // from the atlas.
        if (n->richType != UIRichNode::UIRichType::RichTypeImage || (n->width != 0 && n->height != 0)) continue;
        auto* img = static_cast<UIRichImage*>(n.get());
        if (img->spriteList.empty() || !hub.getAtlas) continue;
        UIAtlas* atlas = hub.getAtlas(nullptr, img->atlasName, nullptr, false);
        if (!atlas) continue;
        // The first sprite decides the size for all frames of an animation.
        std::shared_ptr<UISpriteData> sp = atlas->GetSprite(img->spriteList.front());
        if (!sp) continue;
        const float ps = atlas->pixelSize();
        // The padding counts as part of the sprite: 30 wide with paddings 1 and 2 is 33, which
        // becomes 34 at a pixel size of 1.
        img->width = EvenSize(ps, sp->width + sp->paddingLeft + sp->paddingRight);
        img->height = EvenSize(ps, sp->height + sp->paddingTop + sp->paddingBottom);
    }
    mNeedReLayout = true;
}

void UIRichlabel::TypeSetImage(const MiniHtmlParser::Data& seg) {
    auto img = std::make_shared<UIRichImage>();
    img->richLabel = this;
    for (const MiniHtmlParser::AtomPtr& a : seg.atom_list) img->ApplyTag(*a);
    if (img->spriteList.empty()) return;
    mRichNodeList.push_back(img);
    AddAtlas(img->atlasName);
    if (img->hasPosition) mRelayoutByUser = true;
}

void UIRichlabel::TypeSetText(const MiniHtmlParser::Data& seg) {
    if (!HasLineBreak(seg.data)) {
        AddTextNode(seg.data, seg);
        return;
    }
    std::u16string t = seg.data;
    // Turns the typed form into real newlines, so the loop has one character to look for.
    ReplaceAll(t, u"\\n", u"\n");
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = t.find(u'\n', start);
        const std::u16string piece = t.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
        // Empty pieces make no text node but their breaks stay: "a", two newlines and "b" give
        // text, break, break, text.
        if (!piece.empty()) AddTextNode(piece, seg);
        if (nl == std::u16string::npos) break;
        mRichNodeList.push_back(std::make_shared<UIRichNewLine>());
        mRichNodeList.back()->richLabel = this;
        start = nl + 1;
    }
}

void UIRichlabel::AddTextNode(const std::u16string& text, const MiniHtmlParser::Data& seg) {
    auto node = std::make_shared<UIRichText>();
    node->text = text;
    node->richLabel = this;
    // Set before the tags are applied, so that a font tag can override the default names.
    node->dynamicFontName = UILabel::DefaultFontName();
    node->bitmapFontName = node->dynamicFontName;
    bool shadowBefore = false;
    for (const MiniHtmlParser::AtomPtr& a : seg.atom_list) {
        node->ApplyTag(*a, shadowBefore);
        // Set after the tag is applied, so a shadow affects only the tags inside it.
        if (a->atom_name == u"shadow") shadowBefore = true;
    }
    // Waits until all tags are applied, as any of them may change the font size.
    node->height = node->fontSize;
    CheckTxtNodeAtlas(*node);
    if (node->hasPosition) mRelayoutByUser = true;
    CalculateTextWidth(node);
}

void UIRichlabel::CheckTxtNodeAtlas(const UIRichText& node) {
    if (!node.bgAtlas.empty() && !node.bgSprite.empty()) AddAtlas(node.bgAtlas);
}

void UIRichlabel::CalculateTextWidth(const std::shared_ptr<UIRichText>& node) {
    if (UIHelper::OnlyUseDynamicFont || node->bitmapFontName.empty())
        MeasureDynamic(node);
    else
        MeasureBitmap(node);
}

// Adds up in double and rounds once: three advances of 5.4 give 16, where rounding each would give
// 15.
void UIRichlabel::AppendSized(const std::shared_ptr<UIRichText>& node) {
    double sum = 0;
    for (float w : node->textSizeList) sum += w;
    node->width = RoundEven(sum);
    node->measured = true;
    mRichNodeList.push_back(node);
}

void UIRichlabel::MeasureDynamic(const std::shared_ptr<UIRichText>& node) {
    node->useBitmap = false;
    std::shared_ptr<UILabel::FontInfo> info = UILabel::GetDynamicFont(node->dynamicFontName);
    if (!info || !info->font) {
        node->width = 0;
        // Without a font the node still goes into the list, but with width 0 and not marked as
        // measured.
        mRichNodeList.push_back(node);
        return;
    }
    const float adjust = UIRoot::GetPixelSizeAdjustment(gameObject());
    // The font is asked for the size in screen pixels: 18 with an adjustment of 1.5 requests 12,
    // and the advances are multiplied by 1.5 again below. The size is at least 1.
    const int size = std::max(1, RoundEven(node->fontSize / (adjust > 0 ? adjust : 1.0f)));
    const auto style = static_cast<engine::FontStyle>(node->fontStyle);
    // The characters must be requested with the same size and style before their metrics are read;
    // one the font can't supply keeps the 0 set below.
    info->font->RequestCharactersInTexture(BrimText::ToUtf8(node->text), size, style);
    node->textSizeList.assign(node->text.size(), 0.0f);
    for (std::size_t i = 0; i < node->text.size(); ++i) {
        // Joins a surrogate pair into one code point: D83D and DE00 give 10000 + F400 + 200 =
        // 1F600 in hexadecimal.
        char32_t ch = node->text[i];
        // A pair's width goes to its first unit; the second adds nothing.
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < node->text.size() && node->text[i + 1] >= 0xDC00 &&
            node->text[i + 1] <= 0xDFFF)
            ch = 0x10000 + ((ch - 0xD800) << 10) + (node->text[i + 1] - 0xDC00);
        else if (ch >= 0xDC00 && ch <= 0xDFFF)
            continue;
        engine::CharacterInfo ci;
        if (info->font->GetCharacterInfo(ch, ci, size, style)) node->textSizeList[i] = adjust * ci.advance;
    }
    AppendSized(node);
}

// Taken by value because the loop moves on to the rest of the text by replacing node.
void UIRichlabel::MeasureBitmap(std::shared_ptr<UIRichText> node) {
    const std::string def = UILabel::DefaultFontName();
    // The default name stands for "not chosen": if only one of the two fonts was named, the other
    // takes its name.
    if (node->dynamicFontName == def) node->dynamicFontName = node->bitmapFontName;
    if (node->bitmapFontName == def) node->bitmapFontName = node->dynamicFontName;
    // Each pass takes a leading piece the bitmap font can show, then the run it lacks, and leaves
    // the rest for the next pass. That rest is at least one unit shorter, so the loop ends.
    while (node) {
        std::shared_ptr<UILabel::FontInfo> dyn = UILabel::GetDynamicFont(node->dynamicFontName);
        UIFont* sdf = UILabel::GetSDFFont(node->bitmapFontName, false);
        if (!dyn || !dyn->font || !sdf) {
            node->width = 0;
            return;  // dropped
        }
        // These settings are shared, so they are set for this node before any glyph is measured. A
        // size of 18 with a default size of 36 gives a scale of 0.5.
        BrimText::bitmapFont = sdf;
        BrimText::dynamicFont = nullptr;
        BrimText::currentLabelLossyScale = transform()->lossyScale().y;
        const int defSize = sdf->defaultSize();
        BrimText::fontScale = defSize > 0 ? static_cast<float>(node->fontSize) / defSize : 1.0f;
        BrimText::effectStyle = node->effectStyle;
        BrimText::isPrintingBoldChar = false;

        const std::u16string& t = node->text;
        std::vector<float> widths(t.size(), 0.0f);
        // Holds the index of the first glyph with width 0, which counts as lacking; t.size() means
        // that none is.
        std::size_t missing = t.size();
        for (std::size_t i = 0; i < t.size(); ++i) {
            widths[i] = BrimText::GetGlyphWidth(t[i], 0);
            if (widths[i] == 0 && missing == t.size()) missing = i;
            if (missing != t.size()) break;
        }
        if (missing == t.size()) {
            node->textSizeList = std::move(widths);
            node->useBitmap = true;
            // Bitmap text is placed one depth higher: an unset -1 becomes 1, and 3 becomes 4.
            node->depth = node->depth < 0 ? 1 : node->depth + 1;
            AppendSized(node);
            return;
        }
        // Neighbouring characters that are lacking are gathered into one node.
        std::size_t runEnd = missing + 1;
        while (runEnd < t.size() && BrimText::GetGlyphWidth(t[runEnd], 0) == 0) ++runEnd;
        const std::u16string run = t.substr(missing, runEnd - missing);
        if (UIHelper::openInterceptChar) ZLog::Log("[key path] InterceptChar {0}", BrimText::ToUtf8(run));
        std::shared_ptr<UIRichText> after;
        if (runEnd < t.size()) {
            // Copied before the depth is raised below; otherwise each further piece would start
            // one level higher.
            after = node->Clone();
            after->text = t.substr(runEnd);
        }
        std::shared_ptr<UIRichText> lacking = node->Clone();
        lacking->text = run;
        lacking->dynamicFontName = node->bitmapFontName;
        // The empty name marks the piece as having no bitmap font; it is measured with the dynamic
        // font of the same name.
        lacking->bitmapFontName.clear();
        // If the text starts with a lacking character there is no leading piece, and only the
        // copies go on.
        if (missing > 0) {
            node->text = t.substr(0, missing);
            widths.resize(missing);
            node->textSizeList = std::move(widths);
            node->useBitmap = true;
            node->depth = node->depth < 0 ? 1 : node->depth + 1;
            AppendSized(node);
        }
        // Appended after the leading piece and before the rest, so the list keeps the reading
        // order.
        MeasureDynamic(lacking);
        node = std::move(after);
    }
}

void UIRichlabel::ResetPool() {
    // The pooled entries and the transform pointer are dropped together, so neither is left
    // referring to the old pool.
    WidgetPool.clear();
    widgetPoolTrans = nullptr;
}

}  // namespace wc
