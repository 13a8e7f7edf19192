// The text engine on arbitrary UTF-16 text with markup: stripping, wrapping,
// measuring, fitting, printing into six streams and the position queries,
// under settings read from the first bytes. Every stream stays four entries
// per quad and every operation ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/text/TextFont.h"
#include "ui/toolkit/BrimText.h"

namespace {

using wc::BrimText;

// Aborts instead of using assert, so a broken rule still stops the run when NDEBUG is defined.
void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The font is built on the first call and kept for the whole process, while the text settings
    // are static state that has to be reset for each input.
    static wc::UIFont* font = textfuzz::MakeFont();
    if (size < 6) return 0;
    BrimText::ResetSettings();
    BrimText::bitmapFont = font;
    // Sizes run from 1 to 64 and scales from 0.25 to 4.0, so neither is ever zero.
    BrimText::fontSize = 1 + data[0] % 64;
    BrimText::fontScale = 0.25f + static_cast<float>(data[1] % 16) * 0.25f;
    // Byte values 0 to 3 give a negative region width (-16 to -4), and 4 gives zero, so degenerate
    // widths are covered as well.
    BrimText::regionWidth = data[2] * 4 - 16;
    BrimText::rectWidth = data[2] * 4;
    BrimText::regionHeight = data[3] % 2 ? 1000000 : data[3] * 2;
    BrimText::maxLines = data[4] % 5;
    // Remainder and quotient of one byte give independent settings: 13 means maxLines 3 and
    // alignment 2.
    BrimText::alignment = static_cast<BrimText::Alignment>(data[4] / 5 % 5);
    std::uint8_t flags = data[5];
    BrimText::encoding = flags & 1;
    // Two bits hold 0 to 3 and the remainder folds 3 back to 0, which keeps the cast within three
    // values. WrapText below reuses the same bits for its switches.
    BrimText::symbolStyle = static_cast<BrimText::SymbolStyle>((flags >> 1) % 3);
    BrimText::boldUseShader = flags & 8;
    BrimText::gradient = flags & 16;
    BrimText::premultiply = flags & 32;
    BrimText::spacingX = (flags & 64) ? -3.0f : 1.0f;
    BrimText::spacingY = (flags & 128) ? -2.0f : 2.0f;
    BrimText::Update();

    std::u16string text;
    // Units are read low byte first with no check on surrogates, so unpaired halves reach the
    // engine. An odd last byte is dropped.
    for (std::size_t i = 6; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

    std::u16string stripped = BrimText::StripSymbols(text);
    Check(stripped.size() <= text.size());
    std::u16string wrapped;
    BrimText::WrapText(text, wrapped, (flags & 4) != 0, (flags & 2) != 0);
    std::u16string kept;
    BrimText::WrapText(text, kept, true, false);
    BrimText::CalculatePrintedSize(wrapped);
    int fit = BrimText::CalculateOffsetToFit(text);
    Check(fit >= 0 && fit <= static_cast<int>(text.size()));

    wc::BetterListVector3 v, n;
    wc::BetterListVector2 u, u2;
    wc::BetterListColor32 c;
    wc::BetterListVector4 u3;
    BrimText::Print(wrapped, v, u, c, &u2, &u3, &n);
    // The six streams run in parallel with four vertices to a quad, so a single entry missing from
    // one of them would shift all later quads.
    Check(v.size % 4 == 0 && u.size == v.size && c.size == v.size && u2.size == v.size && u3.size == v.size &&
          n.size == v.size);

    wc::BetterListVector3 pv;
    wc::BetterList<int> pi;
    BrimText::PrintExactCharacterPositions(wrapped, pv, pi);
    BrimText::GetExactCharacterIndex(pv, pi, {5, -5});
    pv.Clear();
    pi.Clear();
    BrimText::PrintApproximateCharacterPositions(wrapped, pv, pi);
    BrimText::GetApproximateCharacterIndex(pv, pi, {5, -5});
    wc::BetterListVector3 caret, highlight;
    int len = static_cast<int>(wrapped.size());
    // The len + 1 allows a position just after the last character and avoids a remainder by zero
    // when the wrapped text is empty. The start may lie after the end.
    BrimText::PrintCaretAndSelection(wrapped, data[2] % (len + 1), data[3] % (len + 1), &caret, &highlight);
    Check(caret.size % 4 == 0 && highlight.size % 4 == 0);
    BrimText::ToUtf8(text);
    // FromUtf8 gets the raw input rather than the result of ToUtf8, so it also meets malformed
    // sequences.
    BrimText::FromUtf8(std::string(reinterpret_cast<const char*>(data + 6), size - 6));
    return 0;
}
