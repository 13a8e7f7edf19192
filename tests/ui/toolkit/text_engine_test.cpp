// The text engine on a fixed-advance test font (every glyph 10 x 10,
// advance 10, size 10): wrapping, markup, measuring, printing, alignment,
// positions and carets, and the UTF-16 conversions of the binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/toolkit/TextFixture.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/BMSymbol.h"
#include "ui/toolkit/BrimText.h"

namespace uitest {
namespace {

using wc::BrimText;

// Turns UTF-16 into text that a failure message can show. Lone surrogates come out as U+FFFD, so
// two different broken strings can compare equal here; the conversion test compares its UTF-16
// directly for that reason or any other mismatch to show.
std::string U8(const std::u16string& s) { return BrimText::ToUtf8(s); }

class TextEngineTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        font = NewFixedFont("TestFont", true);
        UseFixedFont(font);
    }
    void TearDown() override {
        // The settings are static and shared by all tests, so a width or alignment left behind
        // would change the layout in the next one.
        BrimText::ResetSettings();
        ToolkitTest::TearDown();
    }
    // The vertex streams of one print, four entries to a quad, so quad n starts at index 4 * n.
    // Within a quad, vertex 0 is at the bottom left, 1 is at the top, and 2 and 3 are on the
    // right. Y falls as the text goes down: the second line starts at -10.
    struct Streams {
        wc::BetterListVector3 v;
        wc::BetterListVector2 u;
        wc::BetterListColor32 c;
        wc::BetterListVector2 u2;
        wc::BetterListVector4 u3;
        wc::BetterListVector3 n;
    };
    Streams PrintAll(const std::u16string& text) {
        Streams s;
        BrimText::Print(text, s.v, s.u, s.c, &s.u2, &s.u3, &s.n);
        return s;
    }
    wc::UIFont* font = nullptr;
};

TEST_F(TextEngineTest, WrapTextBreaksWhereTheRegionEnds) {
    struct Case {
        std::u16string text;
        int width;
        int maxLines;
        bool keepCharCount;
        std::u16string wrapped;
        bool fits;
    };
    const std::u16string cjk5(kCjk);
    // With 10 per glyph, "hello" takes 50 and its space ends at 60, so 'w' does not fit in 60 and
    // the space turns into the line break. "aa bb" fills 50 exactly and still fits. "abcdefgh" at
    // 35 is cut after three glyphs, as a fourth would need 40, and cutting a word counts as not
    // fitting; CJK text may break between characters and does fit. A maxLines of 0 sets no limit,
    // and an empty text wraps to one space.
    const std::vector<Case> cases = {
        {u"hello world", 60, 0, false, u"hello\nworld", true},
        {u"hello world", 55, 0, false, u"hello\nworld", true},
        {u"aa bb cc dd", 50, 0, false, u"aa bb\ncc dd", true},
        {u"abcdefgh", 35, 0, false, u"abc\ndef\ngh", false},
        {cjk5, 35, 0, false, cjk5.substr(0, 3) + u"\n" + cjk5.substr(3), true},
        {u"hello world", 60, 1, false, u"hello", false},
        {u"hello world", 0, 0, false, u"", false},
        {u"a\nb", 100, 0, false, u"a\nb", true},
        {u"", 100, 0, false, u" ", true},
        // Markup takes no room.
        {u"[ff0000]hello[-] world", 60, 0, false, u"[ff0000]hello[-]\nworld", true},
    };
    for (const auto& c : cases) {
        BrimText::regionWidth = c.width;
        BrimText::maxLines = c.maxLines;
        // In these tests a change of regionWidth, maxLines or symbolStyle is followed by Update
        // before the text is used; alignment, rectWidth, tint and boldUseShader are set without
        // it.
        BrimText::Update();
        // Starts with old text to show that WrapText replaces its output even when the result is
        // empty, as at width 0.
        std::u16string out = u"stale";
        bool fits = BrimText::WrapText(c.text, out, c.keepCharCount, false);
        EXPECT_EQ(U8(out), U8(c.wrapped)) << U8(c.text) << " at " << c.width;
        EXPECT_EQ(fits, c.fits) << U8(c.text) << " at " << c.width;
    }
}

TEST_F(TextEngineTest, KeepingTheCharacterCountBreaksWithoutAddingCharacters) {
    BrimText::regionWidth = 60;
    BrimText::Update();
    std::u16string out;
    BrimText::WrapText(u"hello world", out, true, false);
    // 11 characters in and 11 out: the line break takes the place of the space, so indices into
    // the original text still match.
    EXPECT_EQ(out.size(), 11u);
    EXPECT_EQ(U8(out), "hello\nworld");
    BrimText::regionWidth = 35;
    BrimText::Update();
    BrimText::WrapText(u"abcdefgh", out, true, false);
    // There is no space to replace here. Breaking the word as in the table above would add two
    // line breaks and give 10 characters.
    EXPECT_EQ(out.size(), 8u) << U8(out);
}

TEST_F(TextEngineTest, TagsAreRecognisedOnlyInTheirExactForms) {
    struct Case {
        std::u16string text;
        std::u16string stripped;
    };
    // Hex digits count in either case, but tag letters only in lower case, so "[B]" stays. Two hex
    // digits are an alpha tag and one is plain text. An unclosed "[url=" swallows everything after
    // it. In "[[ff0000]]" the first bracket opens no tag, so only the inner tag goes and "[]" is
    // left.
    const std::vector<Case> cases = {
        {u"[ff0000]ab", u"ab"},          {u"[FF0000]ab", u"ab"},         {u"[ff00g0]ab", u"[ff00g0]ab"},
        {u"[ff000080]ab", u"ab"},        {u"[ok]ab", u"[ok]ab"},         {u"[80]ab", u"ab"},
        {u"[8]ab", u"[8]ab"},            {u"[-]a[b]b[/b]", u"ab"},       {u"[i][u][s][c]x[/c][/s][/u][/i]", u"x"},
        {u"[sub]a[/sub][sup]b[/sup]", u"ab"}, {u"x[url=abc", u"x"},      {u"[url=t]link[/url]!", u"link!"},
        {u"[B]x", u"[B]x"},              {u"[", u"["},                   {u"[]", u"[]"},
        {u"[[ff0000]]", u"[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(BrimText::StripSymbols(c.text)), U8(c.stripped)) << U8(c.text);
}

TEST_F(TextEngineTest, MarkupColoursFollowTheStack) {
    // a red, then "[-]" back to white; "[-]" on the base colour changes nothing.
    Streams s = PrintAll(u"[-][ff0000]a[-]b[80]c");
    // Three visible glyphs make 12 vertices, so the colours of a, b and c start at 0, 4 and 8.
    // "[80]" changes only the alpha, to 0x80 = 128.
    ASSERT_EQ(s.v.size, 12);
    EXPECT_EQ(s.c.buffer[0], (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(s.c.buffer[4], (engine::Color32{255, 255, 255, 255}));
    EXPECT_EQ(s.c.buffer[8], (engine::Color32{255, 255, 255, 128}));
    // The tint multiplies markup colours; ignore-colour keeps the markup colour.
    BrimText::tint = {0.5f, 0.5f, 0.5f, 1};
    s = PrintAll(u"[ffffff]a[c]b");
    // Half of 255 is 127.5, which rounds to 128. The b comes after "[c]", so the tint skips it and
    // it stays 255.
    EXPECT_EQ(s.c.buffer[0], (engine::Color32{128, 128, 128, 255}));
    EXPECT_EQ(s.c.buffer[4], (engine::Color32{255, 255, 255, 255}));
}

TEST_F(TextEngineTest, ColourTagsTakeNoRoomAndBadOnesAreText) {
    Streams ok = PrintAll(u"[ff0000]ab");
    Streams bad = PrintAll(u"[ff00g0]ab");
    EXPECT_EQ(ok.v.size, 8);
    // The bad tag is printed as its 8 characters, and with "ab" that makes 10 quads, or 40
    // vertices.
    EXPECT_EQ(bad.v.size, 40);
    EXPECT_EQ(BrimText::CalculatePrintedSize(u"[ff0000]ab").x, BrimText::CalculatePrintedSize(u"ab").x);
    // An unclosed link hides the rest of the text.
    EXPECT_EQ(PrintAll(u"ab[url=xyz").v.size, 8);
}

TEST_F(TextEngineTest, PrintedSizeCountsLines) {
    struct Case {
        std::u16string text;
        int width;
        engine::Vector2 size;
    };
    // A line break counts the line it opens, so "\n" alone is two lines high and 0 wide. The width
    // is that of the longest line. At 35 "abcdef" wraps into two lines of three, giving 30 by 20.
    const std::vector<Case> cases = {
        {u"", 1000, {0, 0}},  {u"\n", 1000, {0, 20}},  {u"abc", 1000, {30, 10}},
        {u"ab\nc", 1000, {20, 20}}, {u"abcdef", 35, {30, 20}},
    };
    for (const auto& c : cases) {
        BrimText::regionWidth = c.width;
        BrimText::Update();
        engine::Vector2 v = BrimText::CalculatePrintedSize(c.text);
        EXPECT_FLOAT_EQ(v.x, c.size.x) << U8(c.text);
        EXPECT_FLOAT_EQ(v.y, c.size.y) << U8(c.text);
    }
}

TEST_F(TextEngineTest, AlignmentShiftsEachLine) {
    struct Case {
        BrimText::Alignment alignment;
        int rectWidth;
        float printedWidth;
        float shift;
    };
    // Right moves by the whole spare room, 100 - 60 = 40, and Center by half of it, 20. A spare 39
    // in an even width of 100 gives 20, not 19.5, while a spare 41 in an odd width of 101 keeps
    // 20.5. A line wider than the rectangle is not moved, so the shift never turns negative.
    const std::vector<Case> cases = {
        {BrimText::Alignment::Left, 100, 60, 0},      {BrimText::Alignment::Automatic, 100, 60, 0},
        {BrimText::Alignment::Right, 100, 60, 40},    {BrimText::Alignment::Center, 100, 60, 20},
        {BrimText::Alignment::Center, 100, 61, 20},   {BrimText::Alignment::Center, 101, 60, 20.5f},
        {BrimText::Alignment::Right, 50, 60, 0},      {BrimText::Alignment::Center, 50, 60, 0},
    };
    for (const auto& c : cases) {
        BrimText::alignment = c.alignment;
        BrimText::rectWidth = c.rectWidth;
        wc::BetterListVector3 v;
        // The first vertex starts at x = 0, so its x after Align is the shift itself.
        for (int i = 0; i < 4; ++i) v.Add(engine::Vector3{static_cast<float>(i), 0, 0});
        BrimText::Align(v, 0, c.printedWidth, 4);
        EXPECT_FLOAT_EQ(v.buffer[0].x, c.shift) << static_cast<int>(c.alignment) << " in " << c.rectWidth;
    }
    // Through printing: the second line is aligned on its own.
    BrimText::alignment = BrimText::Alignment::Right;
    BrimText::rectWidth = 100;
    Streams s = PrintAll(u"abcdef\nab");
    EXPECT_FLOAT_EQ(s.v.buffer[0].x, 40);
    // Six glyphs of four vertices come first, so the second line starts at vertex 24. It is 20
    // wide and moves by 100 - 20 = 80; the first line moved by 40.
    EXPECT_FLOAT_EQ(s.v.buffer[24].x, 80);
}

TEST_F(TextEngineTest, JustifiedLinesStretchOnlyWhenNearlyFull) {
    BrimText::alignment = BrimText::Alignment::Justified;
    BrimText::rectWidth = 100;
    Streams s = PrintAll(u"abcdefgh");  // 80 of 100: stretched, last glyph ends at the edge
    EXPECT_FLOAT_EQ(s.v.buffer[0].x, 0);
    EXPECT_FLOAT_EQ(s.v.buffer[s.v.size - 1].x, 100);
    s = PrintAll(u"abcd");  // 40 of 100: left as printed
    EXPECT_FLOAT_EQ(s.v.buffer[s.v.size - 1].x, 40);
    // 10 of 12 is fuller than the 80 of 100 stretched above, so only the rule for single
    // characters keeps this line as printed.
    BrimText::rectWidth = 12;
    s = PrintAll(u"a");  // one character is never justified
    EXPECT_FLOAT_EQ(s.v.buffer[3].x, 10);
}

TEST_F(TextEngineTest, BoldIsFourCopiesUnlessTheShaderDrawsIt) {
    BrimText::boldUseShader = true;
    EXPECT_EQ(PrintAll(u"[b]a").v.size, 4);
    BrimText::boldUseShader = false;
    Streams s = PrintAll(u"[b]a");
    // Four shifted copies of one quad make 16 vertices. The first two copies sit a quarter unit to
    // the left and right of the plain position.
    EXPECT_EQ(s.v.size, 16);
    EXPECT_FLOAT_EQ(s.v.buffer[0].x, -0.25f);
    EXPECT_FLOAT_EQ(s.v.buffer[4].x, 0.25f);
    // The shader's bold moves the glyph into the next integer of u.
    BrimText::boldUseShader = true;
    s = PrintAll(u"[b]a");
    EXPECT_GE(s.u.buffer[0].x, 5.0f);
}

TEST_F(TextEngineTest, ThinSpaceIsHalfASpaceAfterACharacter) {
    // The second argument is the previous character, with 0 for none. The width is then the full
    // 10, and 5 after an 'a'. GetGlyph gives an advance of 5 even with no previous character, so
    // the two calls are checked apart.
    EXPECT_FLOAT_EQ(BrimText::GetGlyphWidth(0x2009, 0), 10);
    EXPECT_FLOAT_EQ(BrimText::GetGlyphWidth(0x2009, 'a'), 5);
    ASSERT_NE(BrimText::GetGlyph(0x2009, 0), nullptr);
    EXPECT_FLOAT_EQ(BrimText::GetGlyph(0x2009, 0)->advance, 5);
    EXPECT_TRUE(font->mFont.ExistChar(0x2009));
}

TEST_F(TextEngineTest, SubscriptAndSuperscriptShrinkAndMove) {
    Streams s = PrintAll(u"[sup]a[/sup]b");
    ASSERT_EQ(s.v.size, 8);
    float supTop = s.v.buffer[1].y, supBottom = s.v.buffer[0].y;
    float top = s.v.buffer[5].y, bottom = s.v.buffer[4].y;
    // Both kinds of script are drawn at 0.75 of the size, so the 10-unit glyph is 7.5 high here.
    EXPECT_FLOAT_EQ(supTop - supBottom, 7.5f);
    EXPECT_FLOAT_EQ(top - bottom, 10);
    EXPECT_FLOAT_EQ(supTop, 0.5f);  // raised by 0.05 of the size
    EXPECT_FLOAT_EQ(s.v.buffer[4].x, 7.5f);  // the sup glyph advanced 0.75
    s = PrintAll(u"[sub]a");
    // Subscript lowers the top of the glyph from 0 to -4, which is 0.4 of the size.
    EXPECT_FLOAT_EQ(s.v.buffer[1].y, -4);
}

TEST_F(TextEngineTest, UnderlineRunsThroughSpaces) {
    // "a b" underlined: three glyph quads (the space drawn as '_' with no
    // texture) and three dash quads.
    Streams s = PrintAll(u"[u]a b");
    EXPECT_EQ(s.v.size, 24);
    // Each glyph is followed by its own dash, so vertex 8 opens the third quad, which is the
    // space.
    EXPECT_EQ(s.u.buffer[8].x, 0);
    EXPECT_EQ(s.u.buffer[8].y, 0);
}

TEST_F(TextEngineTest, SurrogatesHaveNoGlyph) {
    std::u16string t = u"a";
    t += static_cast<char16_t>(0xD800);
    t += u"b";
    EXPECT_FLOAT_EQ(BrimText::GetGlyphWidth(0xD800, 0), 0);
    EXPECT_EQ(BrimText::GetGlyph(0xDC00, 0), nullptr);
    // Only a and b are drawn, two quads, and the width of 20 leaves no gap for the surrogate
    // between them.
    EXPECT_EQ(PrintAll(t).v.size, 8);
    EXPECT_FLOAT_EQ(BrimText::CalculatePrintedSize(t).x, 20);
}

TEST_F(TextEngineTest, Utf8ConversionsKeepEveryCharacter) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
        std::string back;
    };
    // A character beyond the 16-bit range becomes a surrogate pair and comes back as the same four
    // bytes. Each byte that cannot be decoded becomes its own U+FFFD: two for the cut-off E4 B8,
    // three for ED A0 80, which would spell a surrogate and is not valid UTF-8. The literals split
    // before "b" keep it from being read as another hex digit of the escape.
    const std::vector<Case> cases = {
        {"abc", u"abc", "abc"},
        {"\xC3\xA9\xE4\xB8\x80", u"\u00e9\u4e00", "\xC3\xA9\xE4\xB8\x80"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"a\xFF" "b", u"a\uFFFDb", "a\xEF\xBF\xBD" "b"},
        {"\xE4\xB8", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrimText::FromUtf8(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(BrimText::ToUtf8(BrimText::FromUtf8(c.utf8)), c.back) << c.utf8;
    }
    std::u16string lone = u"x";
    lone += static_cast<char16_t>(0xDC00);
    EXPECT_EQ(BrimText::ToUtf8(lone), "x\xEF\xBF\xBD");
}

TEST_F(TextEngineTest, SymbolsAreOneQuadAndKeepTheStreamsEven) {
    Streams s = PrintAll(u"a:)b");
    // The a covers 0 to 10, the symbol 10 to 30 and the b starts at 30: three quads for four
    // characters.
    ASSERT_EQ(s.v.size, 12);
    EXPECT_FLOAT_EQ(s.v.buffer[4].x, 10);
    EXPECT_FLOAT_EQ(s.v.buffer[6].x, 30);  // the 20-wide sprite
    EXPECT_FLOAT_EQ(s.v.buffer[8].x, 30);
    // The optional streams need one entry per vertex as well, or the attributes of every glyph
    // after the symbol would be out of step.
    EXPECT_EQ(s.u2.size, s.v.size);
    EXPECT_EQ(s.u3.size, s.v.size);
    EXPECT_EQ(s.n.size, s.v.size);
    EXPECT_EQ(s.c.buffer[4], (engine::Color32{255, 255, 255, 255}));
    // Without symbols, the sequence is two characters.
    BrimText::symbolStyle = BrimText::SymbolStyle::None;
    BrimText::Update();
    EXPECT_EQ(PrintAll(u"a:)b").v.size, 16);
    // A symbol whose sprite is missing is plain text.
    BrimText::symbolStyle = BrimText::SymbolStyle::Normal;
    BrimText::Update();
    font->AddSymbol(u"<3", "nosuchsprite");
    EXPECT_EQ(PrintAll(u"<3").v.size, 8);
    EXPECT_FLOAT_EQ(BrimText::CalculatePrintedSize(u":):)").x, 40);
}

TEST_F(TextEngineTest, PrintStopsWhereAGlyphDoesNotFitAndStartsCleanAfter) {
    BrimText::regionWidth = 5;
    BrimText::Update();
    // A glyph needs 10 and the region has 5, so nothing is printed and the print ends with the red
    // tag still open. The print after it must start from white again, not from that leftover
    // colour.
    EXPECT_EQ(PrintAll(u"[ff0000]abc").v.size, 0);
    BrimText::regionWidth = 1000;
    BrimText::Update();
    Streams s = PrintAll(u"a");
    EXPECT_EQ(s.c.buffer[0], (engine::Color32{255, 255, 255, 255}));
}

TEST_F(TextEngineTest, OffsetToFitKeepsTheTailThatFits) {
    struct Case {
        std::u16string text;
        int width;
        int offset;
    };
    // The offset is the number of leading characters to drop. At 30 the last three glyphs fit, so
    // three go; at 35 a fourth would need 40, so it is still three. A width of 0 gives 0 and drops
    // nothing.
    const std::vector<Case> cases = {
        {u"abcdef", 30, 3}, {u"abcdef", 35, 3}, {u"abcdef", 100, 0}, {u"", 30, 0}, {u"abc", 0, 0},
    };
    for (const auto& c : cases) {
        BrimText::regionWidth = c.width;
        BrimText::Update();
        EXPECT_EQ(BrimText::CalculateOffsetToFit(c.text), c.offset) << U8(c.text) << " in " << c.width;
    }
}

TEST_F(TextEngineTest, PositionsFindCharacters) {
    wc::BetterListVector3 verts;
    wc::BetterList<int> indices;
    BrimText::PrintExactCharacterPositions(u"ab\ncd", verts, indices);
    // Four entries for five characters: the line break has none. The indices still count it, so c
    // is 3 and d is 4.
    ASSERT_EQ(indices.size, 4);
    struct Case {
        engine::Vector2 pos;
        int index;
    };
    // The point must lie inside a glyph: (5, -15) is in the first glyph of the second line, which
    // is c at 3. A point outside all of them gives 0, the same answer as a hit on the first
    // character.
    const std::vector<Case> exact = {{{5, -5}, 0}, {{15, -5}, 1}, {{5, -15}, 3}, {{15, -15}, 4}, {{50, -50}, 0}};
    for (const auto& c : exact) EXPECT_EQ(BrimText::GetExactCharacterIndex(verts, indices, c.pos), c.index);
    // The lists are reused for the second kind of positions, so the entries of the first must go.
    verts.Clear();
    indices.Clear();
    BrimText::PrintApproximateCharacterPositions(u"ab\ncd", verts, indices);
    // Here the nearest place between characters on the nearest line wins. On the first line x = 9
    // is closer to 10 than to 0, giving 1, and x = 100 gives the end of that line, 2. A point far
    // below and to the left gives the start of the last line, 3.
    const std::vector<Case> approx = {{{0, -5}, 0}, {{9, -5}, 1}, {{100, -5}, 2}, {{11, -16}, 4}, {{-50, -40}, 3}};
    for (const auto& c : approx)
        EXPECT_EQ(BrimText::GetApproximateCharacterIndex(verts, indices, c.pos), c.index) << c.pos.x << "," << c.pos.y;
}

TEST_F(TextEngineTest, CaretAndSelectionQuads) {
    wc::BetterListVector3 caret, highlight;
    // The selection is passed backwards, from 3 to 1. The highlight still runs left to right from
    // 10 to 30, while the caret sits at index 1, x = 10, reaching one unit to each side.
    BrimText::PrintCaretAndSelection(u"abc\nde", 3, 1, &caret, &highlight);
    ASSERT_EQ(caret.size, 4);
    // The caret stays at the end that was passed (1), two units wide.
    EXPECT_FLOAT_EQ(caret.buffer[0].x, 9);
    EXPECT_FLOAT_EQ(caret.buffer[2].x, 11);
    ASSERT_EQ(highlight.size, 4);  // "bc" on one line
    EXPECT_FLOAT_EQ(highlight.buffer[0].x, 10);
    EXPECT_FLOAT_EQ(highlight.buffer[2].x, 30);
    caret.Clear();
    highlight.Clear();
    // Index 5 is the e on the second line, counting the line break at 3. The caret is again around
    // x = 10, but its top is now at -10.
    BrimText::PrintCaretAndSelection(u"abc\nde", 1, 5, &caret, &highlight);
    EXPECT_EQ(highlight.size, 8);  // one quad per line
    EXPECT_FLOAT_EQ(caret.buffer[0].x, 9);
    EXPECT_FLOAT_EQ(caret.buffer[1].y, -10);
    caret.Clear();
    // A null highlight asks for the caret alone. Index 2 is the end of the text at x = 20, so the
    // caret starts at 19.
    BrimText::PrintCaretAndSelection(u"ab", 2, 2, &caret, nullptr);
    EXPECT_FLOAT_EQ(caret.buffer[0].x, 19);  // after the last character
}

TEST_F(TextEngineTest, HostileMarkupEnds) {
    std::u16string many;
    // Colours are pushed 2000 times and never popped; whatever the depth, only the x may be drawn.
    for (int i = 0; i < 2000; ++i) many += u"[ff0000]";
    many += u"x";
    EXPECT_EQ(PrintAll(many).v.size, 4);
    std::u16string pops;
    // The opposite case: 2000 pops with nothing pushed must leave the base colour in place and
    // still print the y.
    for (int i = 0; i < 2000; ++i) pops += u"[-]";
    EXPECT_EQ(PrintAll(pops + u"y").v.size, 4);
    BrimText::regionWidth = 100;
    BrimText::Update();
    std::u16string out;
    BrimText::WrapText(many + u" [url=abc", out);
    // The link tag never closes, so stripping removes it to the end and leaves the x and the
    // space. That takes 20 of the 100 units, so no line break is added.
    EXPECT_EQ(U8(BrimText::StripSymbols(out)), "x ");
}

}  // namespace
}  // namespace uitest
