#include "client/managers/Managers.h"

#include "client/wClientProxy.h"

namespace wc {

void IUpdateController::Update(float) {
    ManagerTrace::Note("UpdateControllerEx.Update");
    if (!finishPending_) return;
    finishPending_ = false;
    if (wClientProxy::instance) wClientProxy::instance->Reload();
}

engine::Task IKovelLoader::Update() {
    ManagerTrace::Note("KovelLoader.Update");
    co_return;
}

}  // namespace wc
