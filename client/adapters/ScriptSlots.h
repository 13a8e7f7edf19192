#pragma once
// Puts the real script manager and script package loader behind the driver's
// manager slots. The client program calls this before it installs the entry
// component; tests of the driver leave the do-nothing defaults in place.
namespace wc {

void RegisterScriptSlots();
// After the quit path: puts the defaults back and closes the Lua state while
// everything it reaches is still alive.
void ShutdownScriptSlots();

}  // namespace wc
