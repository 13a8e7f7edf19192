#pragma once
// Makes ".pak" script packages (the package tool, tests and benchmarks).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/pak/PakFormat.h"

namespace native::pak {

struct PakInput {
    std::string path;  // entry path, "/"-separated, relative
    std::vector<std::uint8_t> bytes;
};

// Builds a package of `entries` (kept in the order given) under `seed`.
// Fails with `error` on an unsafe or repeated path, or a count or size past
// the format's bounds. The same entries and seed always give the same bytes.
bool BuildPackage(std::span<const PakInput> entries, std::string_view seed, std::vector<std::uint8_t>& out,
                  std::string& error);

// Seals a package from a ready index and the entries' stored bytes exactly
// as given, checking nothing: `plainIndex` becomes the index, part i of
// `stored` entry i. `entryCount` and `salt` go into the header unchanged.
// BuildPackage uses it; tests use it to make authentic packages whose
// contents are wrong.
std::vector<std::uint8_t> SealPackage(std::uint32_t entryCount, std::span<const std::uint8_t, kSaltSize> salt,
                                      std::span<const std::uint8_t> plainIndex,
                                      std::span<const std::vector<std::uint8_t>> stored, std::string_view seed);

// Writes `bytes` to `path` through a temporary file in the same folder and a
// rename, so `path` holds either its old content or all of the new.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace native::pak
