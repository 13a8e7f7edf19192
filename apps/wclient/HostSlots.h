#pragma once
// Puts the binder (bindings/ sits above the driver) behind the driver's slot.
// The client program calls this before it installs the entry component; the
// driver itself calls every built subsystem directly.
namespace wc {

void RegisterHostSlots();
// After the quit path: puts the defaults back and closes the Lua state while
// everything it reaches is still alive.
void ShutdownHostSlots();

}  // namespace wc
