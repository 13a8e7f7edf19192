#pragma once
// One opened ".pak" package. Opening checks the whole package: header,
// bounds, the index's and every entry's authentication tag. A package that
// fails any check is refused as a whole, so no byte of a damaged, truncated
// or forged package is ever served.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/pak/PakFormat.h"

namespace native::pak {

class PakArchive {
public:
    // Opens the package held in `bytes` (taken over) under `seed`; null and
    // `error` when it is refused.
    static std::unique_ptr<PakArchive> OpenMemory(std::vector<std::uint8_t> bytes, std::string_view seed,
                                                  std::string& error);
    // Opens the package file at `path` (a regular file only).
    static std::unique_ptr<PakArchive> OpenFile(const std::string& path, std::string_view seed, std::string& error);

    const std::vector<IndexEntry>& Entries() const { return entries_; }

    // Decodes entry `i` into `out`, which must hold Entries()[i].originalSize
    // bytes. False when the stored stream does not inflate to exactly that
    // many bytes with the recorded checksum.
    bool ReadInto(std::size_t i, std::span<std::uint8_t> out, std::string& error) const;
    bool Read(std::size_t i, std::vector<std::uint8_t>& out, std::string& error) const;

private:
    PakArchive() = default;

    std::vector<std::uint8_t> bytes_;  // the whole package, parts deciphered in place
    std::vector<IndexEntry> entries_;
    std::size_t dataStart_ = 0;
};

}  // namespace native::pak
