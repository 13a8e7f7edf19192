#pragma once
// The entry component on "GameMain". Its start attaches the driver to the
// object tagged "MainCamera".
//
// This build has no logic-module path: the game logic is always the
// built-in driver, whatever ForceUseDll says. The status file of the logic
// module ("dll_status.txt") is still read and written, because the hot
// update's finish state writes it.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace wc {

class MainStart : public engine::Behaviour {
public:
    // Set in the scene. Without the logic-module path it changes nothing.
    bool ForceUseDll = false;

    // "dll_status.txt" in the persistent data folder: {"Replace": bool,
    // "Update": bool}. A missing or unreadable file reads as both false.
    struct DllStatus {
        bool Replace = false;
        bool Update = false;
        static DllStatus Read();
    };
    static constexpr const char* kDllStatusFile = "dll_status.txt";

    void Start() override { StartGame(); }

    // Attaches the driver to the object tagged "MainCamera"; logs an error
    // and does nothing more when there is none.
    void StartGame();

    // Rewrites the status file (a temporary file, then a rename); false when
    // it could not be written.
    static bool SetDllStatus(bool replace, bool update);

    static std::string GetWritablePath(const std::string& path);
    static std::string GetReadOnlyPath(const std::string& path);
    // The writable path when a file exists there, else the read-only path.
    static std::string GetDownStreamPath(const std::string& path);
    // A packaged file through the host activity; nullopt when missing.
    static std::optional<std::vector<unsigned char>> readBytesFromAssets(const std::string& path);
};

}  // namespace wc
