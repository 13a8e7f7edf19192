#pragma once
// Ordinal (byte by byte, case-sensitive, culture-free) prefix and suffix tests.
#include <string_view>

namespace wc {

class StringUtil {
public:
    static bool CustomStartsWith(std::string_view value, std::string_view start) { return value.starts_with(start); }
    static bool CustomEndsWith(std::string_view value, std::string_view end) { return value.ends_with(end); }
};

}  // namespace wc
