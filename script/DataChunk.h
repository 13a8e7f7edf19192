#pragma once
// Outside text run as data (saved tables, a server's script part): it must be
// source text (a precompiled chunk skips the parser's checks), it sees only
// the environment it is given, and it is bounded in instructions and in the
// memory it may take. The string methods are closed off while it runs, so no
// C function can call back into it: a callback recursion (string.gsub) would
// otherwise overflow the C stack instead of ending as an error.
#include <cstddef>
#include <string>
#include <string_view>

struct lua_State;

namespace wc {

struct DataChunkLimits {
    int instructions = 50'000'000;      // counted every 1,000
    // Bytes the run may add, above 8 times the text; it may allocate 16 times
    // that in all, so a value rebuilt in a loop cannot run for minutes.
    std::size_t memory = 16u << 20;
};

// Loads `text` as chunk `name`, runs it with the table at stack index `env`
// as its globals. True when it ran to its end; else false with the reason
// in `error`. The stack is left as it was.
bool RunDataChunk(lua_State* L, std::string_view text, const char* name, int env, std::string& error,
                  const DataChunkLimits& limits = {});

}  // namespace wc
