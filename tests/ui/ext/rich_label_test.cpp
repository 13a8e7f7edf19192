// The rich-text label: attribute value forms, what each tag does to its
// node, image sizes, line breaks, the bitmap font's missing characters,
// and the layout (line breaking, placement, clicks, widget reuse).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "script/LuaState.h"
#include "tests/ui/ext/RichFixture.h"

namespace {

using uitest::RichTest;
using wc::LabelEffect;
using wc::UIRichImage;
using wc::UIRichNode;
using wc::UIRichText;

// The tolerance is well below one 8-bit colour step, 1 / 255 or about 0.0039, so it absorbs float
// rounding but still catches a channel that is off by one.
bool Near(engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

TEST(RichValueForms, ColoursNumbersAndBooleans) {
    const engine::Color white = engine::Color::white();
    struct C {
        const char16_t* in;
        std::optional<engine::Color> out;
    };
    // Three outcomes are kept apart: a readable colour, white for text too short to hold one, and
    // no value for wrong digits or trailing characters. Hex 80 is 128, hence the alpha of 128 /
    // 255.
    for (const C& c : {C{u"#FF000080", engine::Color{1, 0, 0, 128 / 255.0f}}, C{u"#00FF00", engine::Color{0, 1, 0, 1}},
                       C{u"x0000ff", engine::Color{0, 0, 1, 1}}, C{u"#FF00", white}, C{u"", white},
                       C{u"#GG0000", std::nullopt}, C{u"#00FF00zz", std::nullopt}}) {
        auto got = UIRichNode::GetColorFromString(c.in);
        // Stops before the optional is dereferenced if only one side has a value.
        ASSERT_EQ(got.has_value(), c.out.has_value()) << wc::BrimText::ToUtf8(c.in);
        if (got) {
            EXPECT_TRUE(Near(*got, *c.out)) << wc::BrimText::ToUtf8(c.in);
        }
    }
    EXPECT_EQ(UIRichNode::ParseInt(u"-12"), -12);
    EXPECT_EQ(UIRichNode::ParseInt(u" 7 "), 7);
    // The whole text must be one ASCII decimal integer within int range. 99999999999 does not fit
    // in 32 bits, and the last entry is a digit from another script.
    for (const char16_t* bad : {u"", u"1.5", u"12a", u"99999999999", u"--1", u"\u0661"})
        EXPECT_FALSE(UIRichNode::ParseInt(bad).has_value()) << wc::BrimText::ToUtf8(bad);
    EXPECT_EQ(UIRichNode::ParseFloat(u"0.25"), 0.25f);
    EXPECT_EQ(UIRichNode::ParseFloat(u"-.5"), -0.5f);
    // Forms that common float parsers accept, such as nan, inf and hex, are refused here, and 1e99
    // is beyond the range of float.
    for (const char16_t* bad : {u"", u"nan", u"inf", u"1e99", u"0x10", u"1,5", u"."})
        EXPECT_FALSE(UIRichNode::ParseFloat(bad).has_value()) << wc::BrimText::ToUtf8(bad);
    EXPECT_EQ(UIRichNode::ParseBool(u"TRUE"), true);
    EXPECT_EQ(UIRichNode::ParseBool(u"False"), false);
    // An unknown word gives no value, not false, so the caller can keep what it had.
    EXPECT_FALSE(UIRichNode::ParseBool(u"yes").has_value());
}

// Each case lays out a label and checks its first node, which carries the combined effect of all
// the tags around the text.
TEST_F(RichTest, TagsSetTheTextNode) {
    struct C {
        const char16_t* markup;
        std::function<bool(const UIRichText&)> check;
        const char* what;
    };
    // Several rows nest a bad value inside a good one: the unreadable inner colour leaves the
    // outer green, and unusable sizes leave the font size at 18. Repeated attributes differ by
    // tag: tweencolor collects its colours and needs two to cycle, while depth keeps the first
    // value. Attribute names must match the label's own spelling, druation included.
    const C cases[] = {
        {u"<font color=\"#FF000080\">x</font>", [](auto& n) { return Near(n.color, {1, 0, 0, 128 / 255.0f}); },
         "colour with alpha"},
        {u"<font color=\"#00FF00\"><font color=\"#GG0000\">x</font></font>",
         [](auto& n) { return Near(n.color, {0, 1, 0, 1}); }, "a bad colour is absent"},
        {u"<font size=\"24\" align=\"bottom\">x</font>",
         [](auto& n) { return n.fontSize == 24 && n.height == 24 && n.align == wc::UIVAlign::UIAlign_AtBottom; },
         "size and vertical alignment"},
        {u"<font size=\"big\"><font size=\"99999\">x</font></font>", [](auto& n) { return n.fontSize == 18; },
         "bad sizes are absent"},
        {u"<stroke>x</stroke>", [](auto& n) { return n.effectStyle == LabelEffect::Outline; }, "stroke"},
        {u"<stroke type=\"20\" size=\"3\">x</stroke>",
         [](auto& n) { return n.effectStyle == LabelEffect::Outline16 && n.effectSize == 3; }, "stroke type 20"},
        {u"<shadow><stroke>x</stroke></shadow>",
         [](auto& n) { return n.effectStyle == LabelEffect::OutlineAndShadow; }, "shadow around stroke"},
        {u"<stroke><shadow size=\"2\" offsetx=\"1\">x</shadow></stroke>",
         [](auto& n) {
             // The nesting order of stroke and shadow does not matter for the style; both orders
             // end in the combined one. The shadow's size goes to the underlay field, not to
             // effectSize.
             return n.effectStyle == LabelEffect::OutlineAndShadow && n.underlaySize == 2 && n.offsetX == 1;
         },
         "stroke around shadow"},
        {u"<tweencolor color=\"#FF0000\">x</tweencolor>", [](auto& n) { return !n.tweenColor; }, "one colour"},
        {u"<tweencolor druation=\"2\" color=\"#FF0000\" color=\"#00FF00\">x</tweencolor>",
         [](auto& n) { return n.tweenColor && n.tweenColorList.size() == 2 && n.tweenColorDuration == 2; },
         "two colours"},
        {u"<tweencolor color=\"#FF0000\" color=\"#00FF00\"><tweencolor color=\"#0000FF\">x</tweencolor></tweencolor>",
         [](auto& n) { return !n.tweenColor; }, "inner single colour turns cycling off"},
        {u"<tweenletter druation=\"0.5\" style=\"1\" posx=\"3\" randomness=\"1\">x</tweenletter>",
         [](auto& n) {
             // Style 1 in the markup corresponds to Loop, and the single posx sets the x part of
             // the position.
             return n.tweenLetters && n.tweenLettersDuration == 0.5f &&
                    n.tweenLettersSl == wc::UITweener::Style::Loop && n.tweenLettersPos.x == 3 &&
                    n.tweenLettersRandomDurations;
         },
         "letter tween"},
        {u"<b><i>x</i></b>", [](auto& n) { return n.fontStyle == 3; }, "bold italic"},
        {u"<i><s><u>x</u></s></i>", [](auto& n) { return n.fontStyle == 2 && n.stroke && n.underLine; },
         "italic, strike, underline"},
        {u"<gradient top=\"#FF0000\">x</gradient>",
         [](auto& n) { return n.useGradient && Near(n.topColor, {1, 0, 0, 1}) && Near(n.bottomColor, {1, 1, 1, 1}); },
         "gradient"},
        {u"<depth value=\"3\" value=\"5\"><font bitmap=\"\">x</font></depth>", [](auto& n) { return n.depth == 3; },
         "first depth value"},
        {u"<event id=\"7\" param=\"p q\" scroll=\"TRUE\" scale=\"yes\">x</event>",
         [](auto& n) { return n.eventID == 7 && n.param == "p q" && n.canScroll && !n.scale; }, "event"},
        {u"<position x=\"5\" y=\"-6\">x</position>",
         [](auto& n) { return n.hasPosition && n.position.x == 5 && n.position.y == -6; }, "position"},
        {u"<bg atlas=\"icons\" sprite=\"s1\" width=\"30\">x</bg>",
         [](auto& n) { return n.bgAtlas == "icons" && n.bgSprite == "s1" && n.bgWidth == 30 && n.bgHeight == -1; },
         "background"},
        {u"<unknown a=\"1\"><font nosuch=\"2\">x</font></unknown>",
         [](auto& n) { return n.text == u"x" && n.fontSize == 18; }, "unknown tags and attributes"},
    };
    for (const C& c : cases) {
        wc::UIRichlabel* l = NewRich(c.markup);
        // Node 0 is read next, so an empty list has to end the test here.
        ASSERT_FALSE(l->mRichNodeList.empty()) << c.what;
        EXPECT_TRUE(c.check(Node(*l, 0))) << c.what;
    }
}

// Several sprites in one tag are animation frames of one image, so there is one node and one
// widget, not two.
TEST_F(RichTest, ImageNodesTakeEvenSizesFromTheirFirstSprite) {
    wc::UIRichlabel* l = NewRich(u"<sprite atlas=\"icons\" sprite=\"s1\" sprite=\"s2\"/>", 200);
    ASSERT_EQ(l->mRichNodeList.size(), 1u);
    const auto& img = Node<UIRichImage>(*l, 0);
    EXPECT_EQ(img.spriteList, (std::vector<std::string>{"s1", "s2"}));
    // The frame time that applies when the markup gives none.
    EXPECT_FLOAT_EQ(img.interval, 0.333f);
    EXPECT_EQ(img.width, 26);
    EXPECT_EQ(img.height, 14);
    ASSERT_EQ(l->mWidgetList.size(), 1u);
    EXPECT_EQ(l->mWidgetList[0]->widgetType, wc::UIRichlabel::RichWidget::WidgetType::frameSprite);
    EXPECT_EQ(l->mWidgetList[0]->fsp.get()->mSprites, (std::vector<std::string>{"s1", "s2"}));

    // At pixel size 0.5: 25.5 and 24.5 round to even (26, 24), both even.
    atlas->set_pixelSize(0.5f);
    // Four tags but three nodes: the last names no sprite and yields no node. The second gives its
    // own width and height, which replace the sprite's size.
    l = NewRich(u"<sprite atlas=\"icons\" sprite=\"wide\"/><sprite atlas=\"icons\" sprite=\"s1\" width=\"40\" "
                u"height=\"30\"/><sprite atlas=\"none\" sprite=\"s1\"/><sprite atlas=\"icons\"/>",
                400);
    ASSERT_EQ(l->mRichNodeList.size(), 3u);
    EXPECT_EQ(Node<UIRichImage>(*l, 0).width, 26);
    EXPECT_EQ(Node<UIRichImage>(*l, 0).height, 24);
    EXPECT_EQ(Node<UIRichImage>(*l, 1).width, 40);
    EXPECT_EQ(Node<UIRichImage>(*l, 1).height, 30);
    EXPECT_EQ(Node<UIRichImage>(*l, 2).width, 0);  // atlas missing: markup size
    // Each atlas name is listed once, in order of first use, and a name that cannot be found is
    // listed too.
    EXPECT_EQ(l->mAtlasList, (std::vector<std::string>{"icons", "none"}));
}

TEST_F(RichTest, LineBreakFormsGiveTheSameLines) {
    // The third text holds a backslash and the letter n as two characters, not a line feed. The
    // fourth puts the break after a closed tag, so the lines come from different nodes.
    for (const char16_t* text : {u"a<br>b", u"a\nb", u"a\\nb", u"<b>a</b><br>b"}) {
        // The fixture collects layout reports across labels; clearing them lets the count below
        // belong to this text alone.
        layouts.clear();
        wc::UIRichlabel* l = NewRich(text);
        ASSERT_EQ(Lines(*l).size(), 2u) << wc::BrimText::ToUtf8(text);
        ASSERT_EQ(layouts.size(), 1u);
        EXPECT_EQ(layouts[0].lines, 2);
    }
    // A closing line feed ends with an empty line; two in a row make one.
    wc::UIRichlabel* l = NewRich(u"a\n");
    EXPECT_EQ(Lines(*l), (std::vector<std::string>{"a", ""}));
    l = NewRich(u"a\n\nb");
    ASSERT_EQ(Lines(*l), (std::vector<std::string>{"a", "", "b"}));
    // The empty line is 18 pixels high plus the interval.
    const float y1 = l->mLineList[0]->mLindeNode[0]->trans.get()->localPosition().y;
    const float y3 = l->mLineList[2]->mLindeNode[0]->trans.get()->localPosition().y;
    const int h = l->mLineList[0]->Height;
    EXPECT_FLOAT_EQ(y1 - y3, static_cast<float>(h + 2 + 18 + 2));
}

TEST_F(RichTest, CharactersTheBitmapFontLacksSplitIntoDynamicRuns) {
    // The bitmap font lacks the two ideographs in the middle, so one text becomes three nodes.
    // Neighbouring missing characters share a run instead of getting a node each.
    wc::UIRichlabel* l = NewRich(u"ab\u4e2d\u6587c");
    ASSERT_EQ(l->mRichNodeList.size(), 3u);
    const auto& a = Node(*l, 0);
    const auto& run = Node(*l, 1);
    const auto& c = Node(*l, 2);
    EXPECT_EQ(a.text, u"ab");
    EXPECT_TRUE(a.useBitmap);
    // Two characters at 10 pixels each.
    EXPECT_EQ(a.width, 20);
    EXPECT_EQ(run.text, u"\u4e2d\u6587");
    EXPECT_FALSE(run.useBitmap);
    EXPECT_EQ(run.dynamicFontName, "fixed");
    // The bitmap font name is cleared as well as the flag, so the run depends on the dynamic font
    // alone.
    EXPECT_EQ(run.bitmapFontName, "");
    EXPECT_EQ(c.text, u"c");
    EXPECT_TRUE(c.useBitmap);
    // The bitmap pieces sit one depth step above the dynamic run.
    ASSERT_EQ(l->mWidgetList.size(), 3u);
    EXPECT_EQ(l->mWidgetList[0]->depth, l->mWidgetList[1]->depth + 1);
    EXPECT_EQ(l->mWidgetList[2]->depth, l->mWidgetList[1]->depth + 1);
}

TEST_F(RichTest, LinesBreakAtWordsAndIdeographs) {
    struct C {
        const char16_t* text;
        std::vector<std::string> lines;
    };
    // Ten characters fill a line, as the fifteen-letter word shows by splitting into 10 and 5. A
    // word that fits on a line of its own moves down whole, even when it starts in another node,
    // and the space before it stays on the upper line. Ideographs may break between any two
    // characters.
    const C cases[] = {
        {u"hello world", {"hello ", "world"}},
        {u"\u4e00\u4e8c\u4e09\u56db\u4e94\u4e00\u4e8c\u4e09\u56db\u4e94\u4e00\u4e8c",
         {"\u4e00\u4e8c\u4e09\u56db\u4e94\u4e00\u4e8c\u4e09\u56db\u4e94", "\u4e00\u4e8c"}},
        {u"abcdefghijklmno", {"abcdefghij", "klmno"}},
        {u"ab <b>cdefghijkl</b>", {"ab ", "cdefghijkl"}},
        {u"short", {"short"}},
    };
    for (const C& c : cases) {
        wc::UIRichlabel* l = NewRich(c.text);
        std::vector<std::string> lines = Lines(*l);
        // Markup of the label widget is not part of the characters.
        for (auto& s : lines)
            for (const char* m : {"[b]", "[/b]"})
                for (std::size_t p; (p = s.find(m)) != std::string::npos;) s.erase(p, std::string(m).size());
        EXPECT_EQ(lines, c.lines) << wc::BrimText::ToUtf8(c.text);
    }
}

TEST_F(RichTest, AnImageWiderThanTheLabelIsLeftOutAndAWideCharacterStopsBuilding) {
    // The image is 300 wide in a label of 100 and fits on no line. It is dropped, but the text
    // after it still starts a new line.
    wc::UIRichlabel* l = NewRich(u"ab<sprite atlas=\"icons\" sprite=\"s1\" width=\"300\" height=\"20\"/>cd", 100);
    EXPECT_EQ(Lines(*l), (std::vector<std::string>{"ab", "cd"}));
    // At size 200 even one character is wider than the label. Breaking could never make it fit, so
    // building ends with one empty line, and the text after it is not shown either.
    l = NewRich(u"<font size=\"200\">ab</font>cd", 100);
    EXPECT_EQ(Lines(*l), (std::vector<std::string>{""}));
}

TEST_F(RichTest, FixedPositionsPlaceNodesAndStopLineBreaking) {
    // One positioned node switches the whole label to manual layout: the 24 letters after it stay
    // on the same line, though they would need three.
    wc::UIRichlabel* l = NewRich(u"<position x=\"5\" y=\"-7\">ab</position>cdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(l->mRelayoutByUser);
    ASSERT_EQ(l->mLineList.size(), 1u);
    const engine::Vector3 p = l->mLineList[0]->mLindeNode[0]->trans.get()->localPosition();
    // The markup position is used as the local position unchanged.
    EXPECT_EQ(p, (engine::Vector3{5, -7, 0}));
    // Reused for a text without positions, the label breaks lines again.
    l->set_text(u"cdefghijklmnopqrstuvwxyz");
    // A new text takes effect with the next frame, so the results cannot be read straight after
    // set_text.
    Frame();
    EXPECT_FALSE(l->mRelayoutByUser);
    // 24 letters at ten to a line give 10, 10 and 4.
    EXPECT_EQ(l->mLineList.size(), 3u);
}

TEST_F(RichTest, RelayoutsReuseTheNodeWidgets) {
    wc::UIRichlabel* l = NewRich(u"one <font color=\"#FF0000\">two</font> <sprite atlas=\"icons\" sprite=\"s1\"/> "
                                 u"three four five six");
    // Taken after the first layout as the number of widgets that the later rounds must not exceed.
    const std::size_t n = l->mWidgetList.size();
    ASSERT_GT(n, 3u);
    // Each round lays out three times: with a new interval, with a shorter text that needs fewer
    // widgets, and with the first text again. If surplus widgets were dropped or new ones always
    // made, the count would drift from n.
    for (int i = 0; i < 4; ++i) {
        l->set_lineInterval(3 + i);
        Frame();
        l->set_text(i % 2 ? u"x" : u"one two three");
        Frame();
        l->set_text(u"one <font color=\"#FF0000\">two</font> <sprite atlas=\"icons\" sprite=\"s1\"/> three four five six");
        Frame();
    }
    EXPECT_EQ(l->mWidgetList.size(), n);
    // The same text again, or the same alignment, does nothing.
    layouts.clear();
    // Setters compare with the current value first; an equal value must not schedule a layout.
    l->set_text(l->text());
    l->set_align(l->align());
    Frame();
    EXPECT_TRUE(layouts.empty());
    // A destroyed label gives its widgets to the pool; the next label takes them.
    engine::Object::DestroyImmediate(l->gameObject());
    std::size_t pooled = 0;
    for (const auto& [k, list] : wc::UIRichlabel::WidgetPool) pooled += list.size();
    // All n widgets come back, including any that were idle. The equality also relies on the pool
    // being empty before the label was destroyed.
    EXPECT_EQ(pooled, n);
    wc::UIRichlabel* m = NewRich(u"one two");
    EXPECT_EQ(m->mWidgetList.size(), 1u);
    pooled = 0;
    for (const auto& [k, list] : wc::UIRichlabel::WidgetPool) pooled += list.size();
    // A single plain run needs one widget, and it comes from the pool instead of being created.
    EXPECT_EQ(pooled, n - 1);
}

TEST_F(RichTest, ClickableRunsCallTheirCallback) {
    wc::LuaState state;
    // The callback appends the event's param and a semicolon, so the log shows which events fired
    // and in what order.
    state.DoString("log = '' function onclick(go, p) log = log .. p .. ';' end", "t");
    wc::UIRichlabel* l =
        NewRich(u"<event id=\"1\" param=\"plain\">tap</event> <event id=\"2\" param=\"pressed\" scale=\"true\">me</event>");
    // The number is the id attribute of the event tag; it links the markup to the script function.
    l->AddCallback(1, state.GetFunction("onclick"));
    l->AddCallback(2, state.GetFunction("onclick"));
    ASSERT_EQ(l->mLineList.size(), 1u);
    auto& nodes = l->mLineList[0]->mLindeNode;
    // The space between the two events is a node of its own, which is why the second event is at
    // index 2.
    ASSERT_EQ(nodes.size(), 3u);
    wc::UIEventListener* plain = nodes[0]->listener.get();
    // The listeners are kept as plain pointers because the nodes reference goes into the label's
    // records and must not be used once the label is destroyed.
    wc::UIEventListener* scaled = nodes[2]->listener.get();
    ASSERT_TRUE(plain && scaled && nodes[0]->collider.get());
    // Without scale the callback runs inside OnClick, with no frame in between.
    plain->OnClick();
    EXPECT_EQ(state["log"].String(), "plain;");

    // Press and release: the click waits for the release animation.
    scaled->OnPress(true);
    Frames(2);
    scaled->OnPress(false);
    EXPECT_EQ(state["log"].String(), "plain;");
    // Enough frames for the release animation to end; only then does the script run, and the node
    // is back at scale one.
    Frames(4);
    EXPECT_EQ(state["log"].String(), "plain;pressed;");
    EXPECT_EQ(nodes[2]->trans.get()->localScale(), engine::Vector3::one());
    scaled->OnClick();  // the plain click does not fire a scaled node
    // A press that turns into a drag never clicks.
    scaled->OnPress(true);
    // The drag has to come between press and release, since it is what cancels the pending click.
    scaled->OnDragStart();
    scaled->OnPress(false);
    Frames(4);
    EXPECT_EQ(state["log"].String(), "plain;pressed;");

    // With the id removed, the listener is still there and can be called, but it finds no function
    // to run.
    l->RemoveCallback(1);
    plain->OnClick();
    EXPECT_EQ(state["log"].String(), "plain;pressed;");

    // The label goes while its widgets stay (no pool to take them): their
    // press handlers outlive the label's records and do nothing.
    wc::UIRichlabel::ResetPool();
    // The game object is fetched first because the label pointer is invalid after the next line.
    // Only the component is destroyed there, so the widgets below the object live on until the
    // object itself goes at the end.
    engine::GameObject* go = l->gameObject();
    engine::Object::DestroyImmediate(l);
    scaled->OnPress(true);
    scaled->OnPress(false);
    Frames(4);
    EXPECT_EQ(state["log"].String(), "plain;pressed;");
    engine::Object::DestroyImmediate(go);
}

// The two texts stress different things: thirty tags that never close, and three thousand levels
// that all do.
TEST_F(RichTest, HostileMarkupStillLaysOut) {
    std::u16string unclosed, nested;
    for (int i = 0; i < 30; ++i) unclosed += u"<b>";
    unclosed += u"x";
    for (int i = 0; i < 3000; ++i) nested += u"<b>";
    nested += u"y";
    for (int i = 0; i < 3000; ++i) nested += u"</b>";
    for (const std::u16string& t : {unclosed, nested}) {
        layouts.clear();
        wc::UIRichlabel* l = NewRich(t, 400);
        // One layout report per text shows that the work finished and was not repeated. The number
        // of lines is left open, because tags that are not accepted appear as text and take up
        // room.
        EXPECT_EQ(layouts.size(), 1u);
        EXPECT_GE(l->mLineList.size(), 1u);
    }
}

}  // namespace
