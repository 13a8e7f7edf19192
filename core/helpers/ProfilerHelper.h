#pragma once

namespace wc {

class ProfilerHelper {
public:
    // Both profiler switches are off in this client; says so in the log.
    static void PrintZLPROFILERStatus();
};

// Layout hooks of the soft keyboard, called by the driver and the input
// widget; nothing to lay out on this build.
class ZKeyboard {
public:
    static void SetHorizontal(bool) {}
    static void SetUIScreenSize() {}
};

}  // namespace wc
