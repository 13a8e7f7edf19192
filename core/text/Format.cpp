// Placeholder until the formatter lands: "{N}" only.
#include "core/text/Format.h"

namespace wc {

std::string FormatArg::ToString() const {
    struct V {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(std::uint64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return std::to_string(v); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(V{}, value_);
}

std::string Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '{') {
            auto close = format.find('}', i);
            if (close == std::string_view::npos) return std::string(format);
            auto idx = std::stoul(std::string(format.substr(i + 1, close - i - 1)));
            if (idx >= args.size()) return std::string(format);
            out += args[idx].ToString();
            i = close;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace wc
