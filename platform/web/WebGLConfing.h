#pragma once
// The start-up operations of the web-build configuration. The flags
// themselves live in core (core/util/WebGL_Confing.h), where every layer
// reads them; these operations need the mini-game host bridge and the log.
#include <string>
#include <vector>

#include "core/util/WebGL_Confing.h"

namespace wc::web {

struct WebGL_Confing : ::wc::WebGL_Confing {
    // Script package paths fetched at web start-up (InitLuaPakPath).
    static inline std::vector<std::string> LuaPakList;
    // Package resources of one mini-game host (not filled in this build).
    static inline std::vector<std::string> WXPackageResList;

    // The driver's first step: installs the default mini-game host bridge
    // with the engine version, turns the web runtime off (this is the device
    // build), sets the local-test mark, then the folders and the log.
    static void Init(int engineVersion);
    // LuaPakList from the configuration string "LuaPakPathModule.pakName":
    // "/scriptspak/{platform}/" and each "/"-separated piece.
    static void InitLuaPakPath();
    // "platform/platforms/platform_{appid}.lua", or "platform/platform.lua"
    // when the platform reports no application id.
    static std::string GetPlatformFile();
};

}  // namespace wc::web
