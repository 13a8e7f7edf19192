#pragma once
// Runs a chunk of script text in the script manager's state; true when it
// loaded and ran without an error (the error is logged by the state).
#include <string_view>

namespace wc {

bool RunChunk(std::string_view text, std::string_view chunkName);

}  // namespace wc
