#pragma once
// Puts the client configuration, the first screen, the update-screen
// resources and the loading panel behind the driver's manager interfaces,
// and binds the services they call to the driver's platform, device and
// resource managers. Called once at start-up, before the client is
// installed.
namespace wc {

void RegisterClientConfigManagers();

}  // namespace wc
