/*
 * Finds a marked part with two plain substring searches, the second starting right behind the
 * opening marker so that an earlier closing marker is not matched; the Lua and JSON functions only
 * supply their own pair of markers.
 */
#include "net/HTTPParser.h"

namespace wc {

std::optional<std::string> HTTPParser::ParsePart(std::string_view reply, std::string_view startMarker,
                                                 std::string_view endMarker) {
    const auto start = reply.find(startMarker);
    if (start == std::string_view::npos) return std::nullopt;
    const auto from = start + startMarker.size();
    const auto end = reply.find(endMarker, from);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(reply.substr(from, end - from));
}

std::optional<std::string> HTTPParser::ParseZerlithLua(std::string_view reply) {
    return ParsePart(reply, "zerlith_lua_start:", "zerlith_lua_end");
}

std::optional<std::string> HTTPParser::ParseZerlithJson(std::string_view reply) {
    return ParsePart(reply, "zerlith_json_start:", "zerlith_json_end");
}

}  // namespace wc
