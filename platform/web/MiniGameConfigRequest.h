#pragma once
// The mobile configuration request of the mini-game hosts: one GET of the
// configuration address with the client's versions, retried on a failing
// status up to three failures; a good reply's script part defines
// "MobileTable", from which the resource roots and the review flag are
// taken. A failure puts the first screen into error 7. Runs once per start
// as a resumable task the driver waits for.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/task/Task.h"

namespace wc::web {

class MiniGameConfigRequest {
public:
    // What the request is made of (the client configuration and constants).
    struct Query {
        std::string configUrl;
        std::string ditchName;
        int versionForRequest = 0;
        int levelForRequest = 0;
        int localResVersion = 0;
        int resLevel = 0;
        std::string localSDKVersion;
        int engineVersion = 0;
        std::string minigameAppVersion;
        std::string resConfigVer;
    };
    using Reply = std::function<void(int status, const std::string& body)>;
    struct Hooks {
        std::function<Query()> query;  // [optional]
        // A GET through the HTTP layer (time-out in milliseconds, tries);
        // calls back once with the status (0: no answer) and the body.
        std::function<void(const std::string& url, int timeoutMs, int tries, Reply reply)> httpGet;  // [optional]
        // The script part of a reply between its markers; nothing when
        // there is none.
        std::function<std::optional<std::string>(const std::string& body)> scriptPart;  // [optional]
        // ClientInfo.resRoot, resRootBak and IsCheckServer.
        std::function<void(const std::string& resRoot, const std::string& resRootBak, bool isCheckServer)> apply;  // [optional]
    };
    static Hooks hooks;
    static void ResetHooks();
    static void ResetForTests();

    static engine::Task StartMiniGameConfigRequest();
    static std::string RequestUrl(const Query& q);
    static void StartMobileConfigReqGet(const std::string& configUrl);
    static void MobileConfigCallBack(int status, const std::string& body);

    static inline bool requestSuccessed = false;
    static inline int requestFailCount = 0;
    static inline bool requestComplete = false;
};

}  // namespace wc::web
