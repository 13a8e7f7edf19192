#pragma once
// What the application knows of its setting: its folders, the platform it
// runs on and whether it runs inside the editor. The client sets the folders
// once at start from its options; tests set them to temporary folders.
#include <string>

namespace engine {

class Application {
public:
    // Writable per-user data folder (logs, cookies, downloads).
    static std::string persistentDataPath;
    // Read-only packaged files of the application.
    static std::string streamingAssetsPath;
    // Folder of the application's own data.
    static std::string dataPath;
    // Name of the runtime platform, shown in some log lines ("Android").
    static std::string platform;
    static bool isEditor;
    static bool isMobilePlatform;
    // Frames per second the program's loop aims at; 0 or less: its own pace.
    static inline int targetFrameRate = -1;
    // The frame loop runs (false in tools that only read or bake assets).
    static inline bool isPlaying = true;
    // The priority of background loading work: Low 0, BelowNormal 1,
    // Normal 2, High 4.
    static inline int backgroundLoadingPriority = 2;
};

}  // namespace engine
