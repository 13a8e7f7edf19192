#pragma once
// JSON that our programs read from files: a fault says where it is, as
// editors and compilers do, "FILE:LINE:COLUMN: not valid JSON: reason".
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace wc {

struct TextPlace {
    std::size_t line = 1;    // from 1
    std::size_t column = 1;  // from 1, in characters of UTF-8 text
};

// The line and column of the byte at `offset` (from 0) of `text`. An offset
// at or past the end names the place just after the last character.
TextPlace PlaceOfByte(std::string_view text, std::size_t offset);

// Parses `text`, read from `file`. On a fault false, with `error` naming the
// file, the line and the column of the character the reader stopped at
// (the end of a bad word, the unexpected character, or just past the end
// of a text that stops early), and why.
bool ParseJsonText(std::string_view text, const std::string& file, nlohmann::json& out, std::string& error);

}  // namespace wc
