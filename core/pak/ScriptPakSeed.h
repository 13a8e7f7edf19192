#pragma once
// The built-in seed of the script packages. The script loader gives it to
// the package reader when the seed file named by the client configuration
// cannot be read, and the package tool makes packages with it unless told
// otherwise, so both must see the same value. Never logged.
#include "core/settings/Settings.h"

namespace wc {

inline constexpr Setting kScriptPakSeed{"scriptpak.seed", "7C1E94B2"};

}  // namespace wc
