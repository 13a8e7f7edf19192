/*
 * Keeps a list of opened packages and one map from file path to the package and entry that hold
 * it. ParsePackageFile opens an archive under the current seed and merges its paths into the map;
 * IsFileExist and GetFileBuff then look paths up there. Archives stay enciphered-free but still
 * compressed in memory, so each GetFileBuff call decodes its entry afresh. The seed has to be set
 * before a package is parsed, because it is used only while opening.
 */
#include "native/pak/PackageAnalyser.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "native/pak/PakArchive.h"

namespace native {
namespace {

// is_transparent, together with std::equal_to<>, lets the map be searched with a string_view
// without building a std::string per lookup.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Positions rather than pointers: `archive` indexes PackageAnalyser::archives, and `entry` indexes
// that archive's Entries() and is the number ReadInto takes.
struct Location {
    std::uint32_t archive = 0;
    std::uint32_t entry = 0;
};

}  // namespace

class PackageAnalyser {
public:
    std::string seed;
    std::vector<std::unique_ptr<pak::PakArchive>> archives;
    std::unordered_map<std::string, Location, TextHash, std::equal_to<>> files;
    std::string lastError;
};

void PackageAnalyserDelete::operator()(PackageAnalyser* p) const { delete p; }

PackageAnalyserPtr PackageAnalyserNew() { return PackageAnalyserPtr(new PackageAnalyser()); }

void SetEncryptSeed(PackageAnalyser* handle, std::string_view seed) {
    if (handle) handle->seed.assign(seed.data(), seed.size());
}

bool ParsePackageFile(PackageAnalyser* handle, std::string_view name) {
    if (!handle) return false;
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        handle->lastError = "package name is empty or holds a zero byte";
        return false;
    }
    std::string error;
    auto archive = pak::PakArchive::OpenFile(std::string(name), handle->seed, error);
    if (!archive) {
        handle->lastError = std::move(error);
        return false;
    }
    // The position the archive takes when pushed below, so nothing may be added to `archives` in
    // between.
    const auto index = static_cast<std::uint32_t>(handle->archives.size());
    const auto& entries = archive->Entries();
    handle->files.reserve(handle->files.size() + entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        handle->files.insert_or_assign(entries[i].path, Location{index, static_cast<std::uint32_t>(i)});
    handle->archives.push_back(std::move(archive));
    handle->lastError.clear();
    return true;
}

void ClearLuaPak(PackageAnalyser* handle) {
    if (!handle) return;
    // Both are cleared together, since a Location left behind would index an empty vector. The
    // seed and lastError are kept.
    handle->files.clear();
    handle->archives.clear();
}

bool IsFileExist(PackageAnalyser* handle, std::string_view path) {
    return handle && handle->files.find(path) != handle->files.end();
}

bool GetFileBuff(PackageAnalyser* handle, std::string_view path, std::uint8_t*& buffer, int& length) {
    buffer = nullptr;
    length = 0;
    if (!handle) return false;
    auto it = handle->files.find(path);
    if (it == handle->files.end()) {
        handle->lastError = "no such file in the opened packages";
        return false;
    }
    const pak::PakArchive& archive = *handle->archives[it->second.archive];
    const pak::IndexEntry& entry = archive.Entries()[it->second.entry];
    // One byte more than needed, so an empty file still gets a buffer.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(entry.originalSize) + 1));
    if (!bytes) {
        handle->lastError = "out of memory";
        return false;
    }
    std::string error;
    if (!archive.ReadInto(it->second.entry, std::span<std::uint8_t>(bytes, entry.originalSize), error)) {
        std::free(bytes);
        handle->lastError = std::move(error);
        return false;
    }
    buffer = bytes;
    // The cast cannot overflow: DecodeIndex refuses entries above kMaxEntrySize, 268435456 bytes,
    // which is below INT_MAX.
    length = static_cast<int>(entry.originalSize);
    handle->lastError.clear();
    return true;
}

// Has to stay std::free, the partner of the malloc in GetFileBuff.
void FreeHGlobal(std::uint8_t* buffer) { std::free(buffer); }

std::string LastPackageError(const PackageAnalyser* handle) { return handle ? handle->lastError : std::string(); }

}  // namespace native
