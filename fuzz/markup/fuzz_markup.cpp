// Any markup gives well-formed segments in bounded work: the pieces of text
// never add up to more than the input, no stack is deeper than the bound,
// tag attempts stay linear in length times depth, and reading every tag
// into text and image nodes (and every value through each value form)
// never fails.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/ext/MiniHtmlParser.h"
#include "ui/ext/UIRichNode.h"
#include "ui/toolkit/BrimText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static wc::MiniHtmlParser parser;
    const std::u16string text =
        wc::BrimText::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto& segs = parser.Parse(text);
    std::size_t total = 0;
    for (const auto& s : segs) {
        total += s.data.size();
        if (s.atom_list.size() > static_cast<std::size_t>(wc::MiniHtmlParser::kMaxDepth)) std::abort();
        if (s.data.empty() && s.atom_list.empty()) std::abort();
        wc::UIRichText t;
        wc::UIRichImage img;
        bool shadow = false;
        for (const auto& a : s.atom_list) {
            if (!a || a->atom_name.empty()) std::abort();
            t.ApplyTag(*a, shadow);
            shadow = shadow || a->atom_name == u"shadow";
            img.ApplyTag(*a);
            for (const auto& attr : a->attr_list) {
                (void)wc::UIRichNode::GetColorFromString(attr.value);
                (void)wc::UIRichNode::ParseInt(attr.value);
                (void)wc::UIRichNode::ParseFloat(attr.value);
                (void)wc::UIRichNode::ParseBool(attr.value);
            }
        }
        if (t.fontSize < 1 || t.fontSize > wc::UIRichText::kMaxFontSize) std::abort();
    }
    if (total > text.size()) std::abort();
    const long long bound = static_cast<long long>(text.size()) * wc::MiniHtmlParser::kMaxDepth + 1;
    if (parser.tagAttempts() > bound) {
        std::fprintf(stderr, "%lld tag attempts for %zu units\n", parser.tagAttempts(), text.size());
        std::abort();
    }
    parser.Clear();
    return 0;
}
