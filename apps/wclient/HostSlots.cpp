#include "apps/wclient/HostSlots.h"

#include <memory>

#include "bindings/LuaBinder.h"
#include "client/managers/Managers.h"
#include "client/wClientProxy.h"
#include "net/HeartbeatThread.h"
#include "net/ProtocalAnalyze.h"
#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"

namespace wc {
namespace {

// Registers every binding class with the script manager's one Lua state.
class LuaBinderSlot : public ILuaBinder {
public:
    void Bind() override { LuaBinder::Bind(*LuaScriptMgr::GetInstance().lua); }
};

}  // namespace

void RegisterHostSlots() {
    ILuaBinder::Register(std::make_shared<LuaBinderSlot>());
}

void ShutdownHostSlots() {
    wClientProxy::Shutdown();
    ILuaBinder::Register(nullptr);
    // No heartbeat sends once the program winds down, and no script call
    // reaches a Lua state that is about to close.
    HeartbeatThread::GetInstance()->Stop();
    ProtocalAnalyze::onNetRecv = {};
    LuaLoader::DestroyInstance();
    LuaScriptMgr::DestroyInstance();
}

}  // namespace wc
