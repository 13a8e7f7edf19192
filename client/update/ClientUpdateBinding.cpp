#include "client/update/ClientUpdateBinding.h"

#include "client/config/ClientInfo.h"
#include "client/update/UpdateControllerEx.h"

namespace wc {

void BindClientUpdate(UpdateControllerEx& controller) {
    UpdateControllerEx* c = &controller;
    ClientInfo::hooks.isUpdateError = [c] { return c->IsUpdateError(); };
    ClientInfo::hooks.toFirstTimeGame = [c] { c->ToFirstTimeGame(); };
}

}  // namespace wc
