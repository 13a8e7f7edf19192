#pragma once
// Cuts the two marked parts out of a configuration-service reply: the text
// right after the first opening marker up to the first closing marker after
// it. A reply without either marker gives nothing (a bad reply).
#include <optional>
#include <string>
#include <string_view>

namespace wc {

class HTTPParser {
public:
    static std::optional<std::string> ParseZerlithLua(std::string_view reply);
    static std::optional<std::string> ParseZerlithJson(std::string_view reply);
    static std::optional<std::string> ParsePart(std::string_view reply, std::string_view startMarker,
                                                std::string_view endMarker);
};

}  // namespace wc
