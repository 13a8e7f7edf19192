#pragma once
// Reading the platform's answers. Answers are texts: numbers in decimal,
// booleans as "true" or "false" in any letter case with blanks around them.
// A text of any other form is refused with an error line naming the key, and
// the caller gets nothing (and then gives its own failure value).
#include <cstdint>
#include <optional>
#include <string>

namespace wc {

std::optional<bool> ParseBoolAnswer(const std::string& key, const std::optional<std::string>& answer);
std::optional<std::int64_t> ParseInt64Answer(const std::string& key, const std::optional<std::string>& answer);
std::optional<double> ParseNumberAnswer(const std::string& key, const std::optional<std::string>& answer);

}  // namespace wc
