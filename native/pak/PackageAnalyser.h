#pragma once
// The script package reader the script loader drives: a set of opened ".pak"
// packages and the files they hold. Main thread only, like its caller.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace native {

class PackageAnalyser;

struct PackageAnalyserDelete {
    void operator()(PackageAnalyser* p) const;
};
using PackageAnalyserPtr = std::unique_ptr<PackageAnalyser, PackageAnalyserDelete>;

// A new reader: no package open, the empty seed.
PackageAnalyserPtr PackageAnalyserNew();

// The seed used to decode the packages opened afterwards. Never logged.
void SetEncryptSeed(PackageAnalyser* handle, std::string_view seed);

// Opens the package whose full file name is `fileName`. True when the
// package passed every check and its files are now known; a file already
// known from an earlier package is then served from this one. A refused
// package adds nothing (see LastPackageError). An empty name, or one with a
// zero byte inside, is refused.
bool ParsePackageFile(PackageAnalyser* handle, std::string_view fileName);

// Forgets every opened package.
void ClearLuaPak(PackageAnalyser* handle);

// True when an opened package holds `path` (exactly, e.g. "lua_source/main.lua").
bool IsFileExist(PackageAnalyser* handle, std::string_view path);

// True with a new buffer of the file's decoded bytes, which the caller frees
// with FreeHGlobal, and its length. False with a null buffer and length 0.
bool GetFileBuff(PackageAnalyser* handle, std::string_view path, std::uint8_t*& buffer, int& length);

// Frees a buffer from GetFileBuff; a null pointer is harmless.
void FreeHGlobal(std::uint8_t* buffer);

// Why the last ParsePackageFile or GetFileBuff failed; empty after success.
std::string LastPackageError(const PackageAnalyser* handle);

// Frees the buffer at the end of a scope.
struct FileBuffFree {
    void operator()(std::uint8_t* p) const { FreeHGlobal(p); }
};
using FileBuffPtr = std::unique_ptr<std::uint8_t, FileBuffFree>;

}  // namespace native
