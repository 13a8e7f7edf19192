#pragma once
// The one way the effects call a script callback they own: once, then
// released (a released callback is never called again, also through the
// other holders of the same function).
#include <exception>
#include <string>

#include "core/log/ZLog.h"
#include "script/LuaFunction.h"

namespace wc {

inline void CallOnceAndRelease(LuaFunctionPtr& function) {
    LuaFunctionPtr f = std::move(function);
    function = nullptr;
    if (!f) return;
    try {
        if (f->IsAlive()) f->Call();
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}", std::string(e.what()));
    }
    f->Dispose();
}

// Releases a held callback without calling it.
inline void ReleaseCallback(LuaFunctionPtr& function) {
    if (function) function->Dispose();
    function = nullptr;
}

}  // namespace wc
