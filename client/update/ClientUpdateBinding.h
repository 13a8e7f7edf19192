#pragma once
// Binds the client configuration's service hooks to the hot update: the
// loading panel's restart after an error (network back, focus regained)
// reaches the controller through them. The controller reads and writes the
// configuration itself.
namespace wc {

class UpdateControllerEx;

// Points the client services' update hooks at controller. The controller
// must live as long as the hooks are used (the process-wide instance does).
void BindClientUpdate(UpdateControllerEx& controller);

}  // namespace wc
