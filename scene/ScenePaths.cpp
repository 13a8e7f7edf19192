/*
 * Turns relative names into bundle addresses, and cleans the refused ones through Printable so
 * that they can't break up a log line.
 */
#include "scene/ScenePaths.h"

#include <cstdio>

#include "core/log/ZLog.h"
#include "core/util/Util.h"

namespace wc {

std::string ScenePaths::Asset(std::string_view relative) {
    if (relative.empty() || !Util::IsSafeRelativePath(relative)) {
        ZLog::LogError("[key-path] scene bundle path refused: '{0}'", Printable(relative));
        return {};
    }
    return Util::GetAssetPath(relative);
}

std::string ScenePaths::Printable(std::string_view text) {
    std::string out;
    // Read as unsigned, bytes from 0x80 up (UTF-8 text) pass through unchanged.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            // Four characters such as \x0A plus the terminating zero.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace wc
