#pragma once
// What a game's packaged folder must hold for the client to start it
// (docs/scripting/README.md lists the same files): a folder that lacks one
// gets one error line per missing file naming it and what it is for, so a
// new game fails loudly at start-up instead of quietly later.
#include <string>
#include <vector>

namespace wc {

// One line per required entry missing from `folder` ("" when complete).
// `platform` names the platform's subfolders ("android").
std::vector<std::string> MissingPackagedFiles(const std::string& folder, const std::string& platform);

}  // namespace wc
