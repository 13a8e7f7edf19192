#pragma once
// Flags of the web build and its mini-game hosts, read throughout the client
// to choose between the web and the Android variant. They start as the web
// build has them; the driver's first step of start-up clears the web runtime
// flag on the Android build, after which every web branch is inactive.
// (Tests of code with web branches set the flags they need.)

namespace wc {

struct WebGL_Confing {
    static inline bool IsWebglRuntime = true;
    static inline bool IsWxRuntime = false;
    static inline bool IsQQRuntime = false;
    static inline bool IsTTRuntime = false;
    static inline bool IsKSRuntime = false;
    static inline bool IsWxPCRuntime = false;
    static inline bool IsMTRuntime = false;
    static inline bool IsLocalTest = false;
    static inline bool ResEnableWebMode = true;
};

}  // namespace wc
