#include "client/update/ClientUpdateBinding.h"

#include <memory>

#include "client/config/ClientInfo.h"
#include "client/config/ClientServices.h"
#include "client/loading/UILoadPanel.h"
#include "client/update/UpdateControllerEx.h"

namespace wc {

namespace {

// The loading panel; every call is skipped when there is no panel (the web
// build has none).
class LoadPanelBinding : public ILoadPanelSink {
public:
    void ClearProcessEnd() override {
        if (UILoadPanel* p = UILoadPanel::Instance()) p->IsProcessEnd = false;
    }
    bool IsShowComplete() override {
        UILoadPanel* p = UILoadPanel::Instance();
        return p != nullptr && p->IsShowComplete;
    }
    void ShowTips(const std::string& t) override {
        if (UILoadPanel* p = UILoadPanel::Instance()) p->ShowTips(t);
    }
    void ShowTopTips(const std::string& t) override {
        if (UILoadPanel* p = UILoadPanel::Instance()) p->ShowTopTips(t);
    }
    void ShowErrTips(const std::string& t) override {
        if (UILoadPanel* p = UILoadPanel::Instance()) p->ShowErrTips(t);
    }
    void SetProgress(float v) override {
        if (UILoadPanel* p = UILoadPanel::Instance()) p->SetProcess(v);
    }
    void ReadLoadingModuleString(const std::string& key, std::string& str) override {
        ClientInfo::ReadLoadingModuleString(key, str);
    }
    void OnRestartResUpdate() override {
        if (UILoadPanel* p = UILoadPanel::Instance()) {
            p->ShowErrTips("");
            p->ResetProcessbar();
        }
    }
};

class ClientInfoBinding : public UpdateClientConfig {
public:
    bool GetIsFullPackage() override { return ClientInfo::IsFullPackage(); }
    bool GetSkipUpdate() override { return ClientInfo::bSkipUpdate; }
    bool GetIsOpenDllUpdate() override { return ClientInfo::IsOpenDllUpdate; }
    int GetLocalResVersion() override { return ClientInfo::localResVersion(); }
    void SetLocalResVersion(int v) override { ClientInfo::SetLocalResVersion(v); }
    int GetRemoteResVersion() override { return ClientInfo::remoteResVersion; }
    void SetRemoteResVersion(int v) override { ClientInfo::remoteResVersion = v; }
    void SetSkipUpdate(bool v) override { ClientInfo::bSkipUpdate = v; }
    void SetIsOpenDllUpdate(bool v) override { ClientInfo::IsOpenDllUpdate = v; }
};

class PlatformBinding : public IUpdatePlatform {
public:
    void CloseProgress() override {
        if (ClientServices::closeProgress) ClientServices::closeProgress();
    }
};

}  // namespace

void BindClientUpdate(UpdateControllerEx& controller) {
    controller.SetLoadPanel(std::make_shared<LoadPanelBinding>());
    controller.SetConfig(std::make_shared<ClientInfoBinding>());
    controller.SetPlatform(std::make_shared<PlatformBinding>());
    UpdateControllerEx* c = &controller;
    ClientServices::isUpdateError = [c] { return c->IsUpdateError(); };
    ClientServices::toFirstTimeGame = [c] { c->ToFirstTimeGame(); };
    ClientServices::resetResService = [c] { c->Resources().Reset(); };
}

}  // namespace wc
