#pragma once
// The "animinfo" text of an animation bundle that splits its clips over
// bundles: a JSON object mapping each clip name to the relative path of the
// bundle holding it (empty: the animation bundle itself).
#include <string>
#include <string_view>
#include <unordered_map>

namespace wc {

// Reads the text (deciphered first when the resource ciphers are on). A
// text that is not such an object, or a path that is absolute, holds a
// ".." step, a backslash or a NUL byte, refuses the whole map: false with
// one line naming the asset in `error`.
bool ReadAnimInfo(std::string_view text, std::string_view assetName,
                  std::unordered_map<std::string, std::string>& clipToBundle, std::string& error);

}  // namespace wc
