#pragma once
// Runs one Lua file in a host with every binding registered: no start-up
// sequence, no hot update. For tests and for game developers.
#include <string>

namespace wc {

// Runs the file at `path`. `writableDir`, when not empty, becomes the
// writable data folder. Modules the file requires are read from the file's
// own folder (and never from outside it). Returns 0 when the file ran
// without a script error and 1 otherwise (missing or unreadable file, a
// syntax or run-time error, or a call of the scripts' `error`).
int RunScriptFile(const std::string& path, const std::string& writableDir = std::string());

}  // namespace wc
