#pragma once
// Binds the hot update to the client configuration, both ways: the
// controller reads and writes the configuration's statics; the loading
// panel's restart after an error (network back, focus regained) reaches the
// controller through the configuration's service hooks.
namespace wc {

class UpdateControllerEx;

// Installs the configuration bindings on controller and
// points the client services' update hooks at it. The controller must live
// as long as the hooks are used (the process-wide instance does).
void BindClientUpdate(UpdateControllerEx& controller);

}  // namespace wc
