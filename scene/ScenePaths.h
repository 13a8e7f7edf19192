#pragma once
// Bundle addresses of the scene side. Names from scripts and downloads are
// joined into bundle paths only here: a relative name that would leave the
// bundle root is refused with one line and gives the empty address (which
// loads nothing).
#include <string>
#include <string_view>

namespace wc {

class ScenePaths {
public:
    // "/assetbundle/<platform>/" + relative, or "" (logged) for an unsafe one.
    static std::string Asset(std::string_view relative);
    // The text with control characters shown as \xNN, for log lines.
    static std::string Printable(std::string_view text);
};

}  // namespace wc
