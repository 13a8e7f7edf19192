// The markup parser: segments and their tag stacks for each construct of
// the grammar, failed tags read again as text, and the two limits that keep
// hostile markup cheap.
#include <gtest/gtest.h>

#include <string>

#include "ui/ext/MiniHtmlParser.h"
#include "ui/toolkit/BrimText.h"

namespace {

using wc::BrimText;
using wc::MiniHtmlParser;

// "[text]{tag(k=v,k=v)/tag}" per segment, joined by spaces.
std::string Show(const std::vector<MiniHtmlParser::Data>& segs) {
    std::string out;
    for (const auto& s : segs) {
        if (!out.empty()) out += ' ';
        out += '[' + BrimText::ToUtf8(s.data) + ']';
        if (s.atom_list.empty()) continue;
        out += '{';
        for (std::size_t i = 0; i < s.atom_list.size(); ++i) {
            const auto& a = *s.atom_list[i];
            if (i) out += '/';
            out += BrimText::ToUtf8(a.atom_name);
            if (a.attr_list.empty()) continue;
            out += '(';
            for (std::size_t k = 0; k < a.attr_list.size(); ++k) {
                if (k) out += ',';
                out += BrimText::ToUtf8(a.attr_list[k].key) + '=' + BrimText::ToUtf8(a.attr_list[k].value);
            }
            out += ')';
        }
        out += '}';
    }
    return out;
}

std::string ParseShow(const std::string& utf8) {
    MiniHtmlParser p;
    return Show(p.Parse(BrimText::FromUtf8(utf8)));
}

struct Case {
    const char* markup;
    const char* segments;
};

TEST(MiniHtmlParser, SegmentsFollowTheGrammar) {
    const Case cases[] = {
        {"", ""},
        {"plain text", "[plain text]"},
        {"a<font color=\"#f00\">red <b>bold</b></font>!",
         "[a] [red ]{font(color=#f00)} [bold]{font(color=#f00)/b} [!]"},
        {"<sprite atlas=\"ui\" sprite=\"gem\"/>", "[]{sprite(atlas=ui,sprite=gem)}"},
        {"<br/>", "[]{br}"},
        {"x<br />y", "[x] []{br} [y]"},
        {"a<b>c", "[a<b>c]"},
        {"<b></b>", ""},
        {"<b>x</i>", "[x]{b}"},
        {"<b>x</>", "[x]{b}"},
        {"<b>x</b\t>y", "[x]{b} [y]"},
        {"<b>x</ b >y", "[<b>x</ b >y]"},
        {"a < b", "[a < b]"},
        {"<h1>title</h1>", "[<h1>title</h1>]"},
        {"<f c='v'>x</f>", "[x]{f(c=v)}"},
        {"<f c=\"v\">x</f>", "[x]{f(c=v)}"},
        {"<f c=v>x</f>", "[<f c=v>x</f>]"},
        {"<f c=\"a\\\"b\">x</f>", "[x]{f(c=a\\\"b)}"},
        {"<f c=\"\">x</f>", "[x]{f(c=)}"},
        {"<f c=\"<>\"d = 'e'\t>x</f>", "[x]{f(c=<>,d=e)}"},
        {"x<b", "[x<b]"},
        {"x<b ", "[x<b ]"},
        {"x<b>y", "[x<b>y]"},
        {"<a>1<b>2</b>3</a>", "[1]{a} [2]{a/b} [3]{a}"},
        // The failed outer tag is read again as text; the inner tag stays a tag.
        {"<a>1<b>2</b>", "[<a>1] [2]{b}"},
        // An escaped end marker does not end the body.
        {"<b>x\\</b>y</b>", "[x\\</b>y]{b}"},
        {"<b/x>", "[<b/x>]"},
        {"<1>", "[<1>]"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseShow(c.markup), c.segments) << c.markup;
}

TEST(MiniHtmlParser, AttributeListsAreSharedWithTheTagAndResultIsReused) {
    MiniHtmlParser p;
    const auto& segs = p.Parse(u"<f k=\"v\">a<b>b</b>c</f>");
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].atom_list[0], segs[2].atom_list[0]);
    EXPECT_EQ(segs[0].atom_list[0], segs[1].atom_list[0]);
    p.Parse(u"next");
    EXPECT_EQ(Show(p.result()), "[next]");
}

TEST(MiniHtmlParser, MalformedUtf8ReadsAsReplacementCharacters) {
    EXPECT_EQ(ParseShow("<b>\xff\xfe</b>"), "[\xEF\xBF\xBD\xEF\xBF\xBD]{b}");
}

// Nesting deeper than the bound is text, however deep the markup goes.
TEST(MiniHtmlParser, DeepNestingIsBounded) {
    std::u16string open, close;
    for (int i = 0; i < 10000; ++i) {
        open += u"<b>";
        close += u"</b>";
    }
    MiniHtmlParser p;
    const auto& segs = p.Parse(open + u"x" + close);
    std::size_t deepest = 0;
    for (const auto& s : segs) deepest = std::max(deepest, s.atom_list.size());
    EXPECT_EQ(deepest, static_cast<std::size_t>(MiniHtmlParser::kMaxDepth));
    EXPECT_LE(p.tagAttempts(), 10 * 20000);
}

// Each unclosed tag is tried once, not once per subset of the tags around it.
TEST(MiniHtmlParser, UnclosedTagsCostLinearWork) {
    struct Unclosed {
        int tags;
        const char16_t* tail;
    };
    for (const Unclosed& u : {Unclosed{30, u"x"}, Unclosed{30, u"x</"}, Unclosed{30, u"x</b"},
                              Unclosed{5000, u"x"}, Unclosed{5000, u"x</b>"}}) {
        std::u16string s;
        for (int i = 0; i < u.tags; ++i) s += u"<b>";
        s += u.tail;
        MiniHtmlParser p;
        const auto& segs = p.Parse(s);
        ASSERT_FALSE(segs.empty());
        EXPECT_LE(p.tagAttempts(), static_cast<long long>(u.tags) * MiniHtmlParser::kMaxDepth + 1) << u.tags;
    }
    // Only the innermost of the unclosed tags closes.
    MiniHtmlParser p;
    EXPECT_EQ(Show(p.Parse(u"<a><a><a>x</a>")), "[<a><a>] [x]{a}");
}

}  // namespace
