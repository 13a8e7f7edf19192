#include "client/update/ClientUpdateBinding.h"

#include <memory>

#include "client/config/ClientInfo.h"
#include "client/loading/UILoadPanel.h"
#include "client/update/UpdateControllerEx.h"

namespace wc {

namespace {

// The loading panel; every call is skipped when there is no panel (the web
// build has none).
template <class F> void WithPanel(F&& f) {
    if (UILoadPanel* p = UILoadPanel::Instance()) f(*p);
}

}  // namespace

void BindClientUpdate(UpdateControllerEx& controller) {
    LoadPanelHooks& panel = controller.hooks.loadPanel;
    panel.ClearProcessEnd = [] { WithPanel([](UILoadPanel& p) { p.IsProcessEnd = false; }); };
    panel.IsShowComplete = [] {
        UILoadPanel* p = UILoadPanel::Instance();
        return p != nullptr && p->IsShowComplete;
    };
    panel.ShowTips = [](const std::string& t) { WithPanel([&](UILoadPanel& p) { p.ShowTips(t); }); };
    panel.ShowTopTips = [](const std::string& t) { WithPanel([&](UILoadPanel& p) { p.ShowTopTips(t); }); };
    panel.ShowErrTips = [](const std::string& t) { WithPanel([&](UILoadPanel& p) { p.ShowErrTips(t); }); };
    panel.SetProgress = [](float v) { WithPanel([&](UILoadPanel& p) { p.SetProcess(v); }); };
    panel.ShowUpdateTips = [](const std::string& t) { WithPanel([&](UILoadPanel& p) { p.ShowUpdateTips(t); }); };
    panel.ShowSimpleTipsPanel = [](const std::string& t) {
        WithPanel([&](UILoadPanel& p) { p.ShowSimpleTipsPanel(t); });
    };
    panel.CloseSimpletipsPanel = [] { WithPanel([](UILoadPanel& p) { p.CloseSimpletipsPanel(); }); };
    // The answer is the view's: without a panel the prompt stays unanswered.
    panel.ShowConfirmUpdateButton = [](bool show, long long totalBytes, std::function<void(bool)> answer) {
        WithPanel([&](UILoadPanel& p) { p.ShowConfirmUpdateButton(show, totalBytes, std::move(answer)); });
    };
    panel.ReadLoadingModuleString = [](const std::string& key, std::string& str) {
        ClientInfo::ReadLoadingModuleString(key, str);
    };
    panel.OnRestartResUpdate = [] {
        WithPanel([](UILoadPanel& p) {
            p.ShowErrTips("");
            p.ResetProcessbar();
        });
    };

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

    UpdateControllerEx* c = &controller;
    ClientInfo::hooks.isUpdateError = [c] { return c->IsUpdateError(); };
    ClientInfo::hooks.toFirstTimeGame = [c] { c->ToFirstTimeGame(); };
}

}  // namespace wc
