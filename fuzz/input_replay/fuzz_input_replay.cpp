/*
 * Parses arbitrary bytes as an input replay script and aborts if the result breaks the parser's
 * contract. A refusal must carry a located message and no lines; accepted lines must be in time
 * order.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<engine::ReplayLine> lines;
    std::string error;
    const bool ok = engine::InputReplay::Parse(text, "fuzz", lines, error);
    // Refused: a message naming the file and line, and nothing kept.
    if (!ok && (error.rfind("input replay: fuzz:", 0) != 0 || !lines.empty())) std::abort();
    // Starting at 0 also rules out negative times. Equal times are allowed, and 86400 itself still
    // passes.
    double last = 0;
    for (const auto& l : lines) {
        if (l.time < last || l.time > 86400) std::abort();
        last = l.time;
    }
    return 0;
}
