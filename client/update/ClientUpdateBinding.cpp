/*
 * Connects the update controller and ClientInfo in both directions: the controller's config hooks
 * read and write ClientInfo's values, and ClientInfo's hooks query the controller's error state
 * and send it to FirstTimeGame.
 */
#include "client/update/ClientUpdateBinding.h"

#include "client/config/ClientInfo.h"
#include "client/update/UpdateControllerEx.h"

namespace wc {

void BindClientUpdate(UpdateControllerEx& controller) {
    UpdateConfigHooks& config = controller.hooks.config;
    config.GetIsFullPackage = [] { return ClientInfo::IsFullPackage(); };
    config.GetSkipUpdate = [] { return ClientInfo::bSkipUpdate; };
    config.GetIsOpenDllUpdate = [] { return ClientInfo::IsOpenDllUpdate; };
    config.GetLocalResVersion = [] { return ClientInfo::localResVersion(); };
    config.SetLocalResVersion = [](int v) { ClientInfo::SetLocalResVersion(v); };
    config.GetRemoteResVersion = [] { return ClientInfo::remoteResVersion; };
    config.SetRemoteResVersion = [](int v) { ClientInfo::remoteResVersion = v; };
    config.SetSkipUpdate = [](bool v) { ClientInfo::bSkipUpdate = v; };
    config.SetIsOpenDllUpdate = [](bool v) { ClientInfo::IsOpenDllUpdate = v; };

    // The hooks copy this plain pointer and keep nothing alive. Binding another controller
    // replaces both ClientInfo hooks, while the first controller keeps its own config hooks.
    UpdateControllerEx* c = &controller;
    ClientInfo::hooks.isUpdateError = [c] { return c->IsUpdateError(); };
    ClientInfo::hooks.toFirstTimeGame = [c] { c->ToFirstTimeGame(); };
}

}  // namespace wc
