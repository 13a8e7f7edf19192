/*
 * Checks a text formatter with numbered items such as {0,5:N2}, made of an argument index, an
 * optional width and an optional format. Tables of format, arguments and expected text run through
 * one helper. They cover item syntax, integers, floating point and malformed input, and a last
 * test covers appending to existing text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/text/Format.h"

namespace {

using wc::FormatArg;

// The arguments are converted to FormatArg from their C++ types, and the type matters: the same -1
// prints differently as int and as int64_t.
struct Case {
    const char* format;
    std::vector<FormatArg> args;
    std::string expected;
};

void RunCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(wc::Format(c.format, c.args), c.expected) << "format: " << c.format;
    }
}

// Doubled braces are literal, so "{{{0}}}" reads as an open brace, the item and a close brace:
// {5}. The format applies before the width: 5 becomes "05" and then " 05". A positive width aligns
// right, a negative one left, and text longer than the width is never cut. Null prints nothing,
// and bool and text ignore a number format.
TEST(Format, ItemsEscapesAndAlignment) {
    RunCases({
        {"plain text", {}, "plain text"},
        {"{0}", {1}, "1"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{0} and {1}", {"x", 2}, "x and 2"},
        {"{{0}}", {5}, "{0}"},
        {"{{{0}}}", {5}, "{5}"},
        {"}}{{", {}, "}{"},
        {"{0,5}|", {12}, "   12|"},
        {"{0,-5}|", {12}, "12   |"},
        {"{0, 20}", {"x"}, std::string(19, ' ') + "x"},
        {"{0 , -3 }|", {1}, "1  |"},
        {"{0,3:D2}", {5}, " 05"},
        {"{0,2}", {"long"}, "long"},
        {"{0,4}", {"\xC3\xA9"}, "   \xC3\xA9"},  // one code point, three blanks
        {"[{0}]", {nullptr}, "[]"},
        {"{0}", {true}, "True"},
        {"{0:N2}", {false}, "False"},
        {"{0:X}", {"text"}, "text"},
        {"{0}", {'c'}, "c"},
    });
}

// Hex digits of a negative number follow the argument's own width: -1 gives 8 digits as int, 16 as
// int64_t and 2 as int8_t. D5 pads the digits without counting the sign, hence -00042. A custom
// format may have sections for positive, negative and zero, so -5 with "0;(0)" prints (5) with no
// minus.
TEST(Format, IntegersStandardFormats) {
    RunCases({
        {"{0}", {-42}, "-42"},
        {"{0}", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        {"{0}", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
        {"{0:D5}", {-42}, "-00042"},
        {"{0:D}", {7}, "7"},
        {"{0:X}", {255}, "FF"},
        {"{0:x4}", {255}, "00ff"},
        {"{0:X}", {-1}, "FFFFFFFF"},
        {"{0:X}", {std::int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        {"{0:X}", {std::int16_t{-2}}, "FFFE"},
        {"{0:X2}", {std::int8_t{-1}}, "FF"},
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:N}", {-1234}, "-1,234.00"},
        {"{0:F3}", {1}, "1.000"},
        {"{0:E2}", {12345}, "1.23E+004"},
        {"{0:G}", {-7}, "-7"},
        {"{0:G3}", {12345}, "1.23E+04"},
        {"{0:P0}", {1}, "100 %"},
        {"{0:000}", {7}, "007"},
        {"{0:000}", {1234}, "1234"},
        {"{0:#,##0}", {1234567}, "1,234,567"},
        {"{0:0;(0)}", {-5}, "(5)"},
        {"{0:0;(0);zero}", {0}, "zero"},
    });
}

TEST(Format, FloatingPointStandardFormats) {
    RunCases({
        {"{0}", {3.0}, "3"},
        {"{0}", {0.1}, "0.1"},
        {"{0}", {-0.5}, "-0.5"},
        {"{0}", {123456789.125}, "123456789.125"},
        {"{0}", {1e14}, "100000000000000"},
        {"{0}", {1e15}, "1E+15"},
        {"{0}", {1.2345678901234567e16}, "12345678901234568"},
        {"{0}", {0.0001}, "0.0001"},
        {"{0}", {0.00001}, "1E-05"},
        {"{0}", {0.1f}, "0.1"},
        {"{0}", {1.5f}, "1.5"},
        {"{0}", {std::numeric_limits<double>::quiet_NaN()}, "NaN"},
        {"{0:F2}", {-std::numeric_limits<double>::infinity()}, "-Infinity"},
        {"{0:N2}", {1234.5678}, "1,234.57"},
        {"{0:N2}", {0.0}, "0.00"},
        {"{0:N2}", {-0.004}, "0.00"},
        {"{0:N2}", {2.675}, "2.67"},     // the double lies just below the tie
        {"{0:N2}", {999.995}, "1,000.00"},  // and this one just above it
        {"{0:F2}", {0.125}, "0.13"},     // an exact tie goes away from zero
        {"{0:N1}", {-999999.96}, "-1,000,000.0"},
        {"{0:F2}", {2.5}, "2.50"},
        {"{0:F0}", {2.5}, "3"},
        {"{0:F0}", {-2.5}, "-3"},
        {"{0:F1}", {0.25}, "0.3"},
        {"{0:F}", {1.0 / 3}, "0.33"},
        {"{0:E}", {12345.6789}, "1.234568E+004"},
        {"{0:e2}", {0.000123}, "1.23e-004"},
        {"{0:E0}", {0.0}, "0E+000"},
        {"{0:G3}", {1.23456}, "1.23"},
        {"{0:G2}", {0.000012}, "1.2E-05"},
        {"{0:g}", {1e20}, "1e+20"},
        {"{0:R}", {0.3}, "0.3"},
        {"{0:P}", {0.1234}, "12.34 %"},
        {"{0:P1}", {-0.5}, "-50.0 %"},
        {"{0:0.00}", {3.14159}, "3.14"},
        {"{0:0.##}", {2.5}, "2.5"},
        {"{0:0.##}", {2.0}, "2"},
        {"{0:#.00}", {0.5}, ".50"},
        {"{0:0%}", {0.25}, "25%"},
        {"{0:'x'0.0}", {1.25}, "x1.3"},
        {"{0:#}", {0.0}, ""},
        {"{0:00.0}", {-1.25}, "-01.3"},
        {"{0:0,0.0}", {1234.5}, "1,234.5"},
        {"{0:0,.0}", {1234567.0}, "1234.6"},  // a comma before the point scales by 1000
    });
}

// One bad item makes the whole text come back unchanged, valid items included: "ok {0} then {"
// keeps its {0}. Bad means broken braces, an index without an argument, a format the type does not
// accept, such as D2 for 1.5 or R for an integer, or an index, width or precision that is too
// large.
TEST(Format, MalformedFormatsLeaveTheTextAsItIs) {
    RunCases({
        {"{0", {1}, "{0"},
        {"{0}}", {1}, "{0}}"},
        {"a } b {0}", {1}, "a } b {0}"},
        {"{1}", {1}, "{1}"},
        {"{0}", {}, "{0}"},
        {"{x}", {1}, "{x}"},
        {"{}", {1}, "{}"},
        {"{ 0}", {1}, "{ 0}"},
        {"{0,}", {1}, "{0,}"},
        {"{0,-}", {1}, "{0,-}"},
        {"{0:{1}}", {1, 2}, "{0:{1}}"},
        {"{0:D2}", {1.5}, "{0:D2}"},
        {"{0:X}", {1.5}, "{0:X}"},
        {"{0:Q}", {1}, "{0:Q}"},
        {"{0:R}", {1}, "{0:R}"},
        {"{0:F100}", {1.0}, "{0:F100}"},
        {"{9999999}", {1}, "{9999999}"},
        {"{0,9999999}", {1}, "{0,9999999}"},
        {"ok {0} then {", {1}, "ok {0} then {"},
    });
}

TEST(Format, FormatToAppendsAndReportsMalformedText) {
    std::string out = "head:";
    std::vector<FormatArg> args{3};
    EXPECT_TRUE(wc::FormatTo(out, "{0:D2}", args));
    EXPECT_EQ(out, "head:03");
    // Index 1 has no argument. Only what this call appended is replaced, so the earlier "head:03"
    // must survive the failure.
    EXPECT_FALSE(wc::FormatTo(out, "|{1}", args));
    EXPECT_EQ(out, "head:03|{1}") << "the partial result is replaced by the format text";
    // 2.25 is stored exactly and so is a true tie, which rounds away from zero to 2.3.
    EXPECT_EQ(wc::FormatText("{0}-{1:N1}", "a", 2.25), "a-2.3");
    EXPECT_EQ(FormatArg(true).ToString(), "True");
    EXPECT_EQ(FormatArg(2.5).ToString(), "2.5");
}

}  // namespace
