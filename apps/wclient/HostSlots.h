#pragma once
// Puts the real services (script manager, script package loader, binder,
// resource service with its download queue) behind the driver's manager
// slots. The client program calls this before it installs the entry
// component; tests of the driver leave the do-nothing defaults in place.
namespace wc {

void RegisterHostSlots();
// After the quit path: puts the defaults back and closes the Lua state while
// everything it reaches is still alive.
void ShutdownHostSlots();

}  // namespace wc
