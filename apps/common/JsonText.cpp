#include "apps/common/JsonText.h"

namespace wc {

TextPlace PlaceOfByte(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    TextPlace place;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            // A UTF-8 continuation byte belongs to the character before it.
            ++place.column;
        }
    }
    return place;
}

bool ParseJsonText(std::string_view text, const std::string& file, nlohmann::json& out, std::string& error) {
    try {
        out = nlohmann::json::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // `byte` counts the bytes read up to and including the one at fault
        // (one past the end when the text stops early).
        const TextPlace at = PlaceOfByte(text, e.byte > 0 ? e.byte - 1 : 0);
        // The library's own text leads with its code and a place of its own
        // reckoning; the reason after them is what a person needs.
        std::string why = e.what();
        if (const auto p = why.find("parse error"); p != std::string::npos) {
            if (const auto colon = why.find(": ", p); colon != std::string::npos) why = why.substr(colon + 2);
        }
        error = file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": not valid JSON: " + why;
        out = nlohmann::json();
        return false;
    }
}

}  // namespace wc
