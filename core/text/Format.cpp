/*
 * Expands format text such as "{0,6:X4}". FormatItems copies the literal parts and hands each
 * argument to AppendArg, which picks the integer or the floating path. Apart from short paths such
 * as plain integers and hex, a number becomes a Decimal, is rounded there digit by digit, and is
 * then written by one of the Append functions. Rounding has to come before the sign and digits are
 * written, since it can make a value zero or add a digit. Failing helpers may leave partial text
 * in out, which FormatTo cuts off.
 */
#include "core/text/Format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace wc {
namespace {

// Largest index and alignment a format item may carry, and the largest
// precision of a standard format string; anything beyond is malformed, so a
// hostile format text cannot make the formatter allocate without bound.
constexpr int kMaxIndex = 1000000;
constexpr int kMaxWidth = 1000000;
constexpr int kMaxPrecision = 99;
// Significant digits a double (a float) keeps before a custom pattern and the
// point where the general format switches to scientific notation.
constexpr int kDoubleDigits = 15;
constexpr int kSingleDigits = 7;

// A decimal number: 0.d1d2d3... x 10^scale. No leading or trailing zeros in
// `digits`; zero has no digits.
struct Decimal {
    bool negative = false;
    std::string digits;
    // Where the point sits, counted from the first digit: 500 is "5" with scale 3, 5 has scale 1
    // and 0.05 has scale -1.
    int scale = 0;

    bool IsZero() const { return digits.empty(); }
    // Positions outside the stored digits read as zero on either side, so writers can run past
    // trimmed zeros or start at a negative scale.
    char DigitAt(int i) const {
        return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
    }
    // Dropping trailing zeros leaves the value alone because scale counts from the front.
    void Trim() {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.empty()) scale = 0;
    }
};

Decimal FromUnsigned(std::uint64_t magnitude, bool negative) {
    Decimal d;
    d.negative = negative;
    if (magnitude == 0) return d;
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
    d.digits.assign(buf, r.ptr);
    // Taken before Trim, as the zeros about to go still count: 1200 becomes "12" with scale 4.
    d.scale = static_cast<int>(d.digits.size());
    d.Trim();
    return d;
}

// Reads the "d.dddde+xx" text of std::to_chars in scientific form.
Decimal FromScientificText(const char* b, const char* e) {
    Decimal d;
    if (b < e && *b == '-') {
        d.negative = true;
        ++b;
    }
    const char* exp = static_cast<const char*>(std::memchr(b, 'e', static_cast<size_t>(e - b)));
    if (!exp) exp = e;
    for (const char* p = b; p < exp; ++p)
        if (*p != '.') d.digits.push_back(*p);
    int exponent = 0;
    if (exp < e) {
        const char* p = exp + 1;
        // std::from_chars accepts a minus sign but not a plus.
        if (p < e && *p == '+') ++p;
        std::from_chars(p, e, exponent);
    }
    size_t lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        d.digits.clear();
        return d;
    }
    d.digits.erase(0, lead);
    // The text has one digit before its point and a Decimal has none, hence the extra 1:
    // "1.25e+02" gives "125" with scale 3.
    d.scale = exponent + 1 - static_cast<int>(lead);
    d.Trim();
    return d;
}

void RoundDigits(Decimal& d, int count);

// Reads the "ddd.ddd" text of std::to_chars in fixed form.
Decimal FromFixedText(const char* b, const char* e) {
    Decimal d;
    if (b < e && *b == '-') {
        d.negative = true;
        ++b;
    }
    int scale = 0;
    bool point = false;
    for (const char* p = b; p < e; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        // Leading zeros are not stored; those after the point lower the scale instead, so "0.05"
        // becomes "5" with scale -1.
        if (d.digits.empty() && *p == '0') {
            if (point) --scale;
            continue;
        }
        d.digits.push_back(*p);
        if (!point) ++scale;
    }
    d.scale = scale;
    d.Trim();
    return d;
}

// True when |v| lies exactly halfway between two numbers of `fraction`
// decimals, that is when 2 * |v| * 10^fraction is an odd integer. With
// |v| = odd * 2^k that holds exactly when k + 1 + fraction == 0.
bool IsTieAt(double v, int fraction) {
    if (v == 0 || !std::isfinite(v)) return false;
    int exponent = 0;
    double mantissa = std::frexp(std::fabs(v), &exponent);
    // Scaling by 2^53 makes the mantissa a whole number without loss. For 0.125 it is 2^52, so k
    // is -2 - 53 + 52 = -3, and the value is a tie at 2 decimals because -3 + 1 + 2 is 0.
    auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    int k = exponent - 53 + std::countr_zero(bits);
    return k + 1 + fraction == 0;
}

// The value rounded to `fraction` decimals, half away from zero. The
// library's rounding is exact but sends ties to even; a tie is therefore
// taken with one more digit and rounded here.
Decimal FixedDigits(double v, int fraction) {
    int digits = IsTieAt(v, fraction) ? fraction + 1 : fraction;
    char buf[512];  // 309 integer digits, at most 100 decimals
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    Decimal d = FromFixedText(buf, r.ptr);
    // A tie arrives with its final 5 intact: 0.125 at 2 decimals is "125" with scale 0 and becomes
    // "13". Any other value has no digit beyond the count, and this changes nothing.
    RoundDigits(d, d.scale + fraction);
    return d;
}

// Every decimal digit of the binary value (a double needs at most 767).
Decimal ExactDigits(double v) {
    char buf[800];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 767);
    return FromScientificText(buf, r.ptr);
}

// The fewest digits that read back as the same value.
Decimal ShortestDigits(double v, bool single) {
    char buf[64];
    // A float has to be narrowed back first, or 0.1f would print as the double
    // 0.10000000149011612.
    auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                    : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return FromScientificText(buf, r.ptr);
}

// Keeps the first `count` digits, rounding half away from zero.
void RoundDigits(Decimal& d, int count) {
    if (d.IsZero() || count >= static_cast<int>(d.digits.size())) return;
    // The value is below a tenth of the last place kept, so it becomes zero.
    if (count < 0) {
        d.digits.clear();
        d.scale = 0;
        return;
    }
    // The first dropped digit decides alone, since halves go away from zero. A count of 0 can
    // still round up: 0.5 at no decimals becomes 1.
    bool up = d.digits[static_cast<size_t>(count)] >= '5';
    d.digits.resize(static_cast<size_t>(count));
    if (up) {
        int i = count - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            // Nothing but nines was kept, or no digit at all, so the carry makes a new first digit
            // and moves the point: 9.96 at one decimal goes from "996" with scale 1 to "1" with
            // scale 2, shown as 10.0.
            d.digits.insert(d.digits.begin(), '1');
            ++d.scale;
        }
    }
    d.Trim();
}

// Zero gets no sign, so callers round first: -0.001 at 2 decimals prints as 0.00.
void AppendSign(std::string& out, const Decimal& d) {
    if (d.negative && !d.IsZero()) out.push_back('-');
}

void AppendIntegerPart(std::string& out, const Decimal& d, bool groups) {
    if (d.scale <= 0) {
        out.push_back('0');
        return;
    }
    for (int i = 0; i < d.scale; ++i) {
        // At this point d.scale - i digits are still to come, so 1234 gets its comma at i = 1,
        // with 3 left.
        if (groups && i > 0 && (d.scale - i) % 3 == 0) out.push_back(',');
        out.push_back(d.DigitAt(i));
    }
}

void AppendFixed(std::string& out, Decimal d, int precision, bool groups) {
    RoundDigits(d, d.scale + precision);
    AppendSign(out, d);
    AppendIntegerPart(out, d, groups);
    if (precision > 0) {
        out.push_back('.');
        for (int j = 0; j < precision; ++j) out.push_back(d.DigitAt(d.scale + j));
    }
}

void AppendExponent(std::string& out, int exponent, char expChar, int minDigits) {
    out.push_back(expChar);
    out.push_back(exponent < 0 ? '-' : '+');
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    for (int i = static_cast<int>(digits.size()); i < minDigits; ++i) out.push_back('0');
    out += digits;
}

void AppendScientific(std::string& out, Decimal d, int precision, char expChar) {
    // The digit before the point counts too: 1234 at precision 2 keeps "123" and prints as
    // 1.23E+003.
    RoundDigits(d, precision + 1);
    AppendSign(out, d);
    out.push_back(d.DigitAt(0));
    if (precision > 0) {
        out.push_back('.');
        for (int j = 1; j <= precision; ++j) out.push_back(d.DigitAt(j));
    }
    // Read after rounding, which may have raised the scale. Zero has scale 0 and would otherwise
    // show an exponent of -1.
    AppendExponent(out, d.IsZero() ? 0 : d.scale - 1, expChar, 3);
}

// General form: fixed-point unless the exponent is below -5 or the point
// would fall beyond `maxDigits`; trailing zeros never shown.
void AppendGeneral(std::string& out, const Decimal& d, int maxDigits, char expChar) {
    AppendSign(out, d);
    if (d.IsZero()) {
        out.push_back('0');
        return;
    }
    const int count = static_cast<int>(d.digits.size());
    // 0.0001 has scale -3 and prints in fixed form; 0.00001 has scale -4 and prints as 1E-05.
    if (d.scale > maxDigits || d.scale < -3) {
        out.push_back(d.digits[0]);
        if (count > 1) {
            out.push_back('.');
            out.append(d.digits, 1, std::string::npos);
        }
        AppendExponent(out, d.scale - 1, expChar, 2);
        return;
    }
    AppendIntegerPart(out, d, false);
    if (count > d.scale) {
        out.push_back('.');
        // For 0.0001 this runs from -3, and DigitAt supplies the three zeros after the point.
        for (int j = d.scale; j < count; ++j) out.push_back(d.DigitAt(j));
    }
}

// ---- custom patterns ("000", "#,##0.00", "0.#%", "0;(0);zero") ----

struct Pattern {
    std::string_view text;
    int intPlaces = 0;     // digit placeholders before the decimal point
    int minInt = 0;        // integer digits always shown
    int fracPlaces = 0;    // digit placeholders after the decimal point
    int minFrac = 0;       // fraction digits always shown
    bool groups = false;   // ',' between integer placeholders
    int thousands = 0;     // ',' right after the last integer placeholder: / 1000 each
    int percents = 0;      // '%': x 100 each
    bool scientific = false;  // an exponent part "E+0", "e-00", "E0" follows the digits
};

// Length of the exponent part starting at `i` ("E" or "e", an optional '+'
// or '-', one or more '0'), or 0 when there is none; `sign` gets the sign
// character given (0 when none) and `zeros` the exponent's least digits.
size_t ExponentPart(std::string_view t, size_t i, char& sign, int& zeros) {
    if (i >= t.size() || (t[i] != 'E' && t[i] != 'e')) return 0;
    size_t j = i + 1;
    sign = 0;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) sign = t[j++];
    zeros = 0;
    while (j < t.size() && t[j] == '0') {
        ++zeros;
        ++j;
    }
    // Without a '0' there is no exponent part, and the letter stays ordinary text, as in "0 EUR".
    return zeros > 0 ? j - i : 0;
}

// Splits at unquoted ';' into at most three sections.
int SplitSections(std::string_view f, std::string_view (&sections)[3]) {
    int n = 0;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\\') {
            // The escaped character is stepped over, so it neither splits nor opens a quote.
            ++i;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';' && n < 2) {
            // After two splits, a further ';' stays in the third section as plain text.
            sections[n++] = f.substr(start, i - start);
            start = i + 1;
        }
    }
    sections[n++] = f.substr(start);
    return n;
}

Pattern Analyse(std::string_view text) {
    Pattern p;
    p.text = text;
    bool inFraction = false;
    int firstZero = -1;
    int pendingCommas = 0;  // commas seen since the last integer placeholder
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        switch (c) {
        case '\\': ++i; break;
        case '\'':
        case '"': quote = c; break;
        case '0':
        case '#':
            if (inFraction) {
                ++p.fracPlaces;
                // The last '0' fixes how many decimals stay, counting any '#' before it: "0.#0#"
                // keeps at least 2.
                if (c == '0') p.minFrac = p.fracPlaces;
            } else {
                // A comma means grouping only once another integer placeholder follows it. Commas
                // still pending at the point or at the end scale the value instead.
                if (pendingCommas > 0 && p.intPlaces > 0) p.groups = true;
                pendingCommas = 0;
                if (c == '0' && firstZero < 0) firstZero = p.intPlaces;
                ++p.intPlaces;
            }
            break;
        case '.':
            if (!inFraction) {
                inFraction = true;
                if (p.intPlaces > 0) p.thousands = pendingCommas;
                pendingCommas = 0;
            }
            break;
        case ',':
            if (!inFraction) ++pendingCommas;
            break;
        case '%': ++p.percents; break;
        case 'E':
        case 'e': {
            char sign = 0;
            int zeros = 0;
            size_t n = ExponentPart(text, i, sign, zeros);
            if (n > 0) {
                p.scientific = true;
                // Steps over the exponent's zeros, which would otherwise count as digit
                // placeholders.
                i += n - 1;
            }
            break;
        }
        default: break;
        }
    }
    if (!inFraction && p.intPlaces > 0) p.thousands = pendingCommas;
    // "#,##0" has 4 placeholders with the first '0' at index 3, so at least 1 digit shows; "0##"
    // gives 3.
    p.minInt = firstZero < 0 ? 0 : p.intPlaces - firstZero;
    return p;
}

// Works in two walks over the chosen section: Analyse counts its placeholders, the value is scaled
// and rounded to fit them, and the loop below fills the digits in. Both walks must treat quotes,
// escapes and exponent parts alike, or digits land in the wrong places.
void AppendCustom(std::string& out, Decimal d, std::string_view format, int significant) {
    std::string_view sections[3];
    int count = SplitSections(format, sections);
    // Cuts binary noise first: the exact digits of the double 0.1 go on far beyond the 15th, and
    // rounding there leaves "1". Integers pass the largest int and keep all their digits.
    RoundDigits(d, significant);
    std::string_view chosen = sections[0];
    bool showSign = true;
    // The second section stands in for the sign, so -5 under "0;(0)" gives (5). When that section
    // is empty, the first one is used and the sign is shown.
    if (d.negative && !d.IsZero() && count > 1 && !sections[1].empty()) {
        chosen = sections[1];
        showSign = false;
    } else if (d.IsZero() && count > 2 && !sections[2].empty()) {
        chosen = sections[2];
    }
    Pattern p = Analyse(chosen);
    // Only the point moves: 0.256 under "0%" goes from scale 0 to 2 and shows 26%, while 1234567
    // under "0,," goes from 7 to 1 and shows 1.
    if (!d.IsZero()) d.scale += 2 * p.percents - 3 * p.thousands;
    int exponent = 0;
    if (p.scientific && !d.IsZero()) {
        // As many digits before the point as there are integer placeholders.
        exponent = d.scale - p.intPlaces;
        d.scale = p.intPlaces;
        RoundDigits(d, p.intPlaces + p.fracPlaces);
        if (d.scale > p.intPlaces) {  // rounded up to the next power of ten
            // 9.96 under "0.0E+0" rounds to "1" with scale 2; the extra place moves into the
            // exponent, giving 1.0E+1.
            exponent += d.scale - p.intPlaces;
            d.scale = p.intPlaces;
        }
    } else {
        RoundDigits(d, d.scale + p.fracPlaces);
    }

    std::string intDigits;
    // A value below 1 yields no digit here, so the 0 of 0.5 has to come from minInt; "#.##" shows
    // it as .5.
    for (int i = 0; i < d.scale; ++i) intDigits.push_back(d.DigitAt(i));
    if (static_cast<int>(intDigits.size()) < p.minInt)
        intDigits.insert(0, static_cast<size_t>(p.minInt) - intDigits.size(), '0');
    std::string fracDigits;
    for (int j = 0; j < p.fracPlaces; ++j) fracDigits.push_back(d.DigitAt(d.scale + j));
    while (static_cast<int>(fracDigits.size()) > p.minFrac && fracDigits.back() == '0') fracDigits.pop_back();

    if (showSign && d.negative && !d.IsZero()) out.push_back('-');
    const int nInt = static_cast<int>(intDigits.size());
    auto emitIntDigit = [&](int position) {  // position counted from the right, 0 = units
        out.push_back(intDigits[static_cast<size_t>(nInt - 1 - position)]);
        if (p.groups && position > 0 && position % 3 == 0) out.push_back(',');
    };
    int intSeen = 0;
    int fracSeen = 0;
    bool inFraction = false;
    char quote = 0;
    const std::string_view t = p.text;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (quote) {
            if (c == quote) quote = 0;
            else out.push_back(c);
            continue;
        }
        switch (c) {
        case '\\':
            if (i + 1 < t.size()) out.push_back(t[++i]);
            break;
        case '\'':
        case '"': quote = c; break;
        case '0':
        case '#':
            if (inFraction) {
                if (fracSeen < static_cast<int>(fracDigits.size())) out.push_back(fracDigits[static_cast<size_t>(fracSeen)]);
                ++fracSeen;
            } else {
                // Digits in excess of the placeholders are written at the first one: 12345 under
                // "0-00" gives 123-45.
                if (intSeen == 0)
                    for (int pos = nInt - 1; pos >= p.intPlaces; --pos) emitIntDigit(pos);
                int pos = p.intPlaces - 1 - intSeen;
                // A '#' with no digit left for it writes nothing; the '0' places were already
                // padded through minInt.
                if (pos < nInt) emitIntDigit(pos);
                ++intSeen;
            }
            break;
        case '.':
            if (!inFraction) {
                inFraction = true;
                // A pattern like ".00" has no integer placeholder to carry the whole part, so the
                // 12 of 12.5 is written here.
                if (p.intPlaces == 0)
                    for (int pos = nInt - 1; pos >= 0; --pos) emitIntDigit(pos);
                // With no decimals left the point goes too: 3 under "0.#" prints as 3.
                if (!fracDigits.empty()) out.push_back('.');
            }
            break;
        case ',': break;
        case 'E':
        case 'e': {
            char sign = 0;
            int zeros = 0;
            size_t n = ExponentPart(t, i, sign, zeros);
            if (n == 0) {
                out.push_back(c);
                break;
            }
            out.push_back(c);
            // A minus shows whatever the pattern says, a plus only when the pattern has one, so
            // "E-0" and "E0" print alike.
            if (exponent < 0) out.push_back('-');
            else if (sign == '+') out.push_back('+');
            std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
            for (int k = static_cast<int>(digits.size()); k < zeros; ++k) out.push_back('0');
            out += digits;
            i += n - 1;
            break;
        }
        default: out.push_back(c); break;
        }
    }
}

// ---- standard format strings ----

struct Spec {
    char kind = 0;       // upper-case letter, or 0 for a custom pattern
    bool lower = false;  // lower-case letter given ("x", "e", "g")
    int precision = -1;  // -1 when absent
};

// A letter followed by digits only is a standard format string (its
// precision is checked by the caller); anything else is a custom pattern.
Spec ParseSpec(std::string_view f) {
    Spec s;
    if (f.empty()) return s;
    char c = f[0];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter) return s;
    int precision = -1;
    for (size_t i = 1; i < f.size(); ++i) {
        if (f[i] < '0' || f[i] > '9') return s;
        precision = (precision < 0 ? 0 : precision) * 10 + (f[i] - '0');
        // Held at 100, one past the limit, so a long run of digits cannot overflow and callers
        // still see it as too large.
        if (precision > kMaxPrecision) precision = kMaxPrecision + 1;
    }
    s.kind = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    s.lower = c >= 'a';
    s.precision = precision;
    return s;
}

bool AppendHex(std::string& out, std::uint64_t bits, int bytes, bool lower, int precision) {
    // A negative value arrives as 64 bits of two's complement and is cut to the argument's own
    // size: -1 in 4 bytes prints as FFFFFFFF. Eight bytes skip the mask because a shift by 64 is
    // undefined.
    if (bytes < 8) bits &= (std::uint64_t{1} << (8 * bytes)) - 1;
    char buf[20];
    auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
    int n = static_cast<int>(r.ptr - buf);
    for (int i = n; i < precision; ++i) out.push_back('0');
    for (char* p = buf; p < r.ptr; ++p) out.push_back(lower ? *p : static_cast<char>(*p >= 'a' ? *p - 'a' + 'A' : *p));
    return true;
}

// Floating values reach this only for kinds other than F, N and P, which AppendFloating rounds
// through FixedDigits. 'G' needs a precision above 0, which both callers ensure. A letter without
// a case is refused.
bool AppendNumber(std::string& out, const Decimal& exact, int precision, char kind, bool lower) {
    switch (kind) {
    case 'F': AppendFixed(out, exact, precision < 0 ? 2 : precision, false); return true;
    case 'N': AppendFixed(out, exact, precision < 0 ? 2 : precision, true); return true;
    case 'P': {
        Decimal d = exact;
        // Zero must keep scale 0, or its integer part would print as 00.
        if (!d.IsZero()) d.scale += 2;
        AppendFixed(out, d, precision < 0 ? 2 : precision, true);
        out += " %";
        return true;
    }
    case 'E': AppendScientific(out, exact, precision < 0 ? 6 : precision, lower ? 'e' : 'E'); return true;
    case 'G': {
        Decimal d = exact;
        RoundDigits(d, precision);
        AppendGeneral(out, d, precision, lower ? 'e' : 'E');
        return true;
    }
    default: return false;
    }
}

bool AppendInteger(std::string& out, std::uint64_t magnitude, bool negative, std::uint64_t bits, int bytes,
                   std::string_view format) {
    if (format.empty()) {
        if (negative) out.push_back('-');
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
        out.append(buf, r.ptr);
        return true;
    }
    Decimal d = FromUnsigned(magnitude, negative);
    Spec s = ParseSpec(format);
    if (s.kind == 0) {
        AppendCustom(out, d, format, std::numeric_limits<int>::max());
        return true;
    }
    if (s.precision > kMaxPrecision) return false;
    switch (s.kind) {
    case 'D': {
        if (negative) out.push_back('-');
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
        // The precision is a least number of digits, not counting the sign: -5 under "D3" gives
        // -005.
        for (int i = static_cast<int>(r.ptr - buf); i < s.precision; ++i) out.push_back('0');
        out.append(buf, r.ptr);
        return true;
    }
    case 'X': return AppendHex(out, bits, bytes, s.lower, s.precision);
    case 'G': {
        if (s.precision <= 0) {
            // No scale exceeds this limit, so integers stay in fixed form. With a precision they
            // may not: 1234 under "G3" gives 1.23E+03.
            AppendGeneral(out, d, std::numeric_limits<int>::max(), s.lower ? 'e' : 'E');
            return true;
        }
        return AppendNumber(out, d, s.precision, 'G', s.lower);
    }
    default: return AppendNumber(out, d, s.precision, s.kind, s.lower);
    }
}

bool AppendFloating(std::string& out, double v, bool single, std::string_view format) {
    Spec s = ParseSpec(format);
    if (std::isnan(v)) {
        out += "NaN";
        // The name is already in out when the format is refused; FormatTo removes it.
        return s.kind != 'D' && s.kind != 'X' && s.precision <= kMaxPrecision;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Infinity" : "Infinity";
        return s.kind != 'D' && s.kind != 'X' && s.precision <= kMaxPrecision;
    }
    const int pretty = single ? kSingleDigits : kDoubleDigits;
    if (format.empty() || s.kind == 'R' || (s.kind == 'G' && s.precision <= 0)) {
        Decimal d = ShortestDigits(v, single);
        // As a double, 1e14 has scale 15 and prints in full, while 1e15 has scale 16 and prints as
        // 1E+15. A value needing 16 or 17 digits raises the limit to match.
        int maxDigits = std::max(static_cast<int>(d.digits.size()), pretty);
        AppendGeneral(out, d, maxDigits, s.lower ? 'e' : 'E');
        return true;
    }
    if (s.kind == 0) {
        AppendCustom(out, ExactDigits(v), format, pretty);
        return true;
    }
    if (s.precision > kMaxPrecision) return false;
    // Serves F, N and P; the default branch passes the raw precision on, so that 'E' can apply its
    // own 6.
    const int precision = s.precision < 0 ? 2 : s.precision;
    switch (s.kind) {
    case 'F':
    case 'N': AppendFixed(out, FixedDigits(v, precision), precision, s.kind == 'N'); return true;
    case 'P': {
        // Two more decimals are taken because the point then moves two places: 0.125 under "P0" is
        // rounded to 0.13 and shown as 13 %.
        Decimal d = FixedDigits(v, precision + 2);
        if (!d.IsZero()) d.scale += 2;
        AppendFixed(out, d, precision, true);
        out += " %";
        return true;
    }
    default: return AppendNumber(out, ExactDigits(v), s.precision, s.kind, s.lower);
    }
}

// Appends one argument under its format string; false when the argument's kind
// does not accept the format string.
bool AppendArg(std::string& out, const FormatArg& arg, std::string_view format) {
    const auto& v = arg.value();
    if (auto* i = std::get_if<std::int64_t>(&v)) {
        // Negating as unsigned also covers the smallest 64-bit value, whose magnitude does not fit
        // in an int64.
        std::uint64_t mag = *i < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(*i)
                                   : static_cast<std::uint64_t>(*i);
        return AppendInteger(out, mag, *i < 0, static_cast<std::uint64_t>(*i), arg.IntegerBytes(), format);
    }
    if (auto* u = std::get_if<std::uint64_t>(&v)) return AppendInteger(out, *u, false, *u, arg.IntegerBytes(), format);
    if (auto* d = std::get_if<double>(&v)) return AppendFloating(out, *d, arg.IsSingle(), format);
    // Bools and strings ignore the format string. An argument of no kind tested here adds nothing
    // and still succeeds.
    if (auto* b = std::get_if<bool>(&v)) {
        out += *b ? "True" : "False";
        return true;
    }
    if (auto* s = std::get_if<std::string>(&v)) out += *s;
    return true;
}

// Display width of UTF-8 text: one per code point.
size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool ParseNumber(std::string_view f, size_t& i, int limit, int& value) {
    if (i >= f.size() || f[i] < '0' || f[i] > '9') return false;
    value = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        value = value * 10 + (f[i] - '0');
        // Checked after each digit, so value cannot overflow however long the run is. The limit
        // itself is refused.
        if (value >= limit) return false;
        ++i;
    }
    return true;
}

void SkipBlanks(std::string_view f, size_t& i) {
    while (i < f.size() && f[i] == ' ') ++i;
}

// Copies text up to the next brace, then handles "{{", "}}" or an item made of an index, an
// optional width and an optional format string. Returns false at the first malformed item, leaving
// the earlier output in out.
bool FormatItems(std::string& out, std::string_view f, std::span<const FormatArg> args) {
    size_t i = 0;
    while (i < f.size()) {
        size_t special = f.find_first_of("{}", i);
        if (special == std::string_view::npos) {
            out.append(f.substr(i));
            return true;
        }
        out.append(f.substr(i, special - i));
        i = special;
        if (f[i] == '}') {
            if (i + 1 < f.size() && f[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            return false;
        }
        if (i + 1 < f.size() && f[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        ++i;
        int index = 0;
        if (!ParseNumber(f, i, kMaxIndex, index)) return false;
        SkipBlanks(f, i);
        int width = 0;
        bool left = false;
        if (i < f.size() && f[i] == ',') {
            ++i;
            SkipBlanks(f, i);
            if (i < f.size() && f[i] == '-') {
                left = true;
                ++i;
            }
            if (!ParseNumber(f, i, kMaxWidth, width)) return false;
            SkipBlanks(f, i);
        }
        std::string_view spec;
        if (i < f.size() && f[i] == ':') {
            size_t end = f.find_first_of("{}", i + 1);
            // A format string cannot hold braces, even quoted ones: the first '}' ends the item.
            if (end == std::string_view::npos || f[end] == '{') return false;
            spec = f.substr(i + 1, end - i - 1);
            i = end;
        }
        if (i >= f.size() || f[i] != '}') return false;
        ++i;
        if (static_cast<size_t>(index) >= args.size()) return false;

        // Marks where the argument's text begins, so that padding applies to it alone: 255 under
        // "{0,6:X4}" gives two blanks and 00FF. Text longer than the width is not cut.
        size_t start = out.size();
        if (!AppendArg(out, args[static_cast<size_t>(index)], spec)) return false;
        size_t shown = CodePoints(std::string_view(out).substr(start));
        if (shown < static_cast<size_t>(width)) {
            size_t pad = static_cast<size_t>(width) - shown;
            if (left) out.append(pad, ' ');
            else out.insert(start, pad, ' ');
        }
    }
    return true;
}

}  // namespace

std::string FormatArg::ToString() const {
    std::string out;
    // Each kind of argument accepts an empty format string, so the result needs no check.
    AppendArg(out, *this, {});
    return out;
}

// On failure, what out held before stays and the raw format follows it. The format must not view
// out's own buffer, which can move as out grows.
bool FormatTo(std::string& out, std::string_view format, std::span<const FormatArg> args) {
    size_t start = out.size();
    if (FormatItems(out, format, args)) return true;
    out.resize(start);
    out.append(format);
    return false;
}

// The result of FormatTo is dropped, so a malformed item or an index without an argument returns
// the format text unexpanded.
std::string Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    FormatTo(out, format, args);
    return out;
}

}  // namespace wc
