#pragma once
// What the sound manager and the positional sounds share about a clip
// request: the bundle path of a sound name, the asset name inside it, and
// where a request's own entries sit in the loader's shared parameter list.
#include <any>
#include <string>
#include <string_view>

#include "resource/bundle/BatchManager.h"

namespace wc {

// The asset path of "{folder}/{name}.mirel3d" through the one path helper:
// empty, with one error line, for a name that would leave the folder.
std::string SoundBundlePath(std::string_view folder, std::string_view name);
// The name after its last "/" (the whole name without one).
std::string AssetNameOf(const std::string& name);
// The start index this request recorded in its batch, when the loader
// holds `count` entries from there; null otherwise.
const int* RequestStart(WWWLoaderBatch* batch, WWWLoader* loader, std::size_t count);

}  // namespace wc
