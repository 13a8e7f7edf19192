#include "apps/wclient/HostSlots.h"

#include <memory>

#include "bindings/LuaBinder.h"
#include "client/config/ClientInfo.h"
#include "client/config/driver/ClientConfigManagers.h"
#include "client/managers/Managers.h"
#include "client/update/ClientUpdateBinding.h"
#include "client/update/config_request/ClientInfoEnv.h"
#include "client/update/config_request/UpdateWork.h"
#include "client/update/UpdateControllerEx.h"
#include "client/wClientProxy.h"
#include "net/HeartbeatThread.h"
#include "net/NetScriptHost.h"
#include "net/NetScriptHostLua.h"
#include "net/ProtocalAnalyze.h"
#include "resource/ResService.h"
#include "resource/download/ResDownloadManager.h"
#include "script/LuaException.h"
#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"

extern "C" {
#include <lua.h>
}

namespace wc {
namespace {

// The script manager raises LuaException where a script is missing a
// function the host needs; the exception has already written its line to the
// log, and the driver goes on as it does after any failed script call.
template <class F> bool Guarded(F&& f) {
    try {
        f();
        return true;
    } catch (const LuaException&) {
        return false;
    }
}

class LuaScriptManagerSlot : public IScriptManager {
public:
    void Update(float) override { Mgr().Update(); }
    void LateUpate() override { Mgr().LateUpate(); }
    void FixedUpdate() override { Mgr().FixedUpdate(); }
    void CallLuaFunction(const std::string& name) override { Mgr().CallLuaFunction(name); }
    bool DoFile(const std::string& fileName) override {
        bool ran = false;
        Guarded([&] { ran = Mgr().DoFile(fileName).has_value(); });
        return ran;
    }
    void ReloadFile(const std::string& fileName) override {
        Guarded([&] { Mgr().ReloadFile(fileName); });
    }
    void SetLuaUpdateFun(const std::string& name) override {
        Guarded([&] { Mgr().SetLuaUpdateFun(name); });
    }
    void SetLuaLateUpdateFun(const std::string& name) override {
        Guarded([&] { Mgr().SetLuaLateUpdateFun(name); });
    }
    void SetLuaFixedUpdateFun(const std::string& name) override {
        Guarded([&] { Mgr().SetLuaFixedUpdateFun(name); });
    }
    bool SetGlobalBool(const std::string& name, bool value) override { return Mgr().SetLuaBool(name, value); }
    bool SetGlobalStringTable(const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& members) override {
        lua_State* L = Mgr().GetL();
        if (name.empty() || !L) return false;
        lua_newtable(L);
        for (const auto& [key, value] : members) {
            lua_pushlstring(L, value.data(), value.size());
            lua_setfield(L, -2, key.c_str());
        }
        lua_setglobal(L, name.c_str());
        return true;
    }
    bool GetLuaTable(const std::string& name, bool beLogMiss) override {
        return Mgr().GetLuaTable(name, beLogMiss) != nullptr;
    }

private:
    static LuaScriptMgr& Mgr() { return LuaScriptMgr::GetInstance(); }
};

class LuaLoaderSlot : public ILuaLoader {
public:
    void Init() override { LuaLoader::GetInstance().Init(); }
    bool ReloadPak() override { return LuaLoader::GetInstance().ReloadPak(); }
    void Start() override {
        Guarded([] { LuaLoader::GetInstance().Start(); });
    }
};

// Registers every binding class with the script manager's one Lua state.
class LuaBinderSlot : public ILuaBinder {
public:
    void Bind() override { LuaBinder::Bind(*LuaScriptMgr::GetInstance().lua); }
};

// The resource service is created when the driver first asks for it; its
// download queue and worker threads start with it, once.
class ResServiceSlot : public IResService {
public:
    void Reset() override { ResService::GetInstance().Reset(); }
    void GetInstance() override {
        ResService& service = ResService::GetInstance();
        if (started_) return;
        started_ = true;
        ResDownloadManager::Install(service);
        service.Start();
    }
    void Update(float dt) override { ResService::GetInstance().Update(dt); }
    void ClearList() override { ResService::GetInstance().ClearList(); }
    void OnDestroy() override { ResService::GetInstance().OnDestroy(); }

private:
    bool started_ = false;
};

// The request, download and extraction work of the update states, alive
// while the client runs.
std::unique_ptr<UpdateWork>& TheUpdateWork() {
    static std::unique_ptr<UpdateWork> work;
    return work;
}

// The hot-update controller behind the driver's slot; its reload is the
// driver's own. The states exist once the controller is initialised, so the
// request, download and extraction work is installed into them then, when
// the platform file names a configuration service.
class UpdateControllerSlot : public IUpdateController {
public:
    void Init() override {
        Ctl().Init();
        // Without a configuration service the installed content is what runs.
        if (TheUpdateWork() || ClientInfo::ConfigUrl.value_or("").empty()) return;
        TheUpdateWork() = std::make_unique<UpdateWork>(Ctl(), ResService::GetInstance(),
                                                       [] { return LuaScriptMgr::GetInstance().GetL(); });
        BindRequestEnvToClientInfo(TheUpdateWork()->Env());
    }
    void ToShowPanel() override { Ctl().ToShowPanel(); }
    void ToUpdateFinish() override { Ctl().ToUpdateFinish(); }
    void Update(float dt) override { Ctl().Update(dt); }
    bool bHasUpdate() const override { return Ctl().bHasUpdate; }
    void SetHasUpdate(bool on) override { Ctl().bHasUpdate = on; }

private:
    static UpdateControllerEx& Ctl() { return UpdateControllerEx::GetInstance(); }
};

class DriverReloader : public IScriptReloader {
public:
    void Reload() override {
        if (wClientProxy::instance) wClientProxy::instance->Reload();
    }
};

// The receive function of game messages: taken from the scripts once they
// have started.
class ProtocalAnalyzeSlot : public IProtocalAnalyze {
public:
    void RegisterRecvCallback() override { ProtocalAnalyze::RegisterRecvCallback(); }
};

}  // namespace

void RegisterHostSlots() {
    RegisterClientConfigManagers();
    UpdateControllerEx& update = UpdateControllerEx::GetInstance();
    BindClientUpdate(update);
    update.SetReloader(std::make_shared<DriverReloader>());
    IUpdateController::Register(std::make_shared<UpdateControllerSlot>());
    IScriptManager::Register(std::make_shared<LuaScriptManagerSlot>());
    ILuaLoader::Register(std::make_shared<LuaLoaderSlot>());
    ILuaBinder::Register(std::make_shared<LuaBinderSlot>());
    IResService::Register(std::make_shared<ResServiceSlot>());
    IProtocalAnalyze::Register(std::make_shared<ProtocalAnalyzeSlot>());
    NetScriptHost::Set(std::make_shared<NetScriptHostLua>());
}

void ShutdownHostSlots() {
    TheUpdateWork().reset();
    IUpdateController::Register(nullptr);
    IScriptManager::Register(nullptr);
    ILuaLoader::Register(nullptr);
    ILuaBinder::Register(nullptr);
    IResService::Register(nullptr);
    IProtocalAnalyze::Register(nullptr);
    // No heartbeat sends once the program winds down, and no script call
    // reaches a Lua state that is about to close.
    HeartbeatThread::GetInstance()->Stop();
    NetScriptHost::Set(nullptr);
    ProtocalAnalyze::onNetRecv = {};
    LuaLoader::DestroyInstance();
    LuaScriptMgr::DestroyInstance();
}

}  // namespace wc
