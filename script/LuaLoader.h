#pragma once
// Finds the script packages (packaged, then downloaded), opens them in the
// package reader with the right seed, installs the script manager's path and
// buffer hooks, and starts the Lua state once the packages are open. Until
// ReloadPak has run no script can be found.
#include "core/util/RequiredHooks.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/pak/PackageAnalyser.h"

namespace wc {

class LuaLoader {
public:
    // Services of other subsystems, bound at start-up; each default works
    // on the desktop alone (and in tests).
    struct Hooks {
        // Names in a packaged folder (the platform's "GetPakFiles").
        std::function<std::vector<std::string>(const std::string& folder)> getPakFiles;  // [optional]
        // Text of a relative path, writable copy first; nullopt when unread.
        std::function<std::optional<std::string>(const std::string& path)> readAllText;  // [optional]
        // Full path of the copy of a relative path to open (downloaded or packaged).
        std::function<std::string(const std::string& relative)> getFilePathWithVersion;  // [optional]
        // The client configuration's login mode.
        std::function<int()> loginMode;  // [required]
        // Copies a packaged file to another packaged path (the platform's
        // "ExportResourceFile2OtherPath").
        std::function<bool(const std::string& source, const std::string& destination, bool overwrite)>
            exportResourceFile;  // [optional]
        // Bytes of a packaged file; nullopt when missing.
        std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path)> readPackaged;  // [optional]
        // Writes a plain file at a full path.
        std::function<bool(const std::vector<std::uint8_t>& bytes, const std::string& path)> writeFile;  // [optional]
    };
    static Hooks hooks;
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks();

    static LuaLoader& GetInstance();
    // Drops the instance (tests); the next GetInstance starts afresh.
    static void DestroyInstance();

    void Init();
    bool ReloadPak();
    void Start();
    bool IsFileExist(const std::string& path);
    // The decoded bytes of a script in the opened packages; nothing (logged)
    // when no package holds it or it cannot be read.
    std::optional<std::vector<std::uint8_t>> ReadScript(const std::string& path);
    void ExportLuaPak(const std::string& pak_path);
    // Opens every script package of the writable folder apart, under the
    // seed the loader uses, without touching the packages in use. The first
    // refused one: its path relative to the writable folder and the reason
    // in `error`; nothing when all open.
    std::optional<std::string> FirstRefusedWritablePackage(std::string& error);

    native::PackageAnalyserPtr mPackageAnalyserInstance;
    std::vector<std::string> pak_files;
    bool bInitFlag = false;

private:
    LuaLoader() = default;
    std::string seed_;  // what the packages are opened with
    void InitPakfiles();
    void InitSeed();
    void ReInitPakFiles();
    bool OpenPackage(const std::string& fullPath);
};

}  // namespace wc
