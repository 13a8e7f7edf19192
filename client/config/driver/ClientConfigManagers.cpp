/*
 * Connects the client's configuration and start-up screens to the manager interfaces of the
 * driver. RegisterClientConfigManagers installs thin adapters that forward to the real classes,
 * then rebinds some of the ClientServices slots and the hook that supplies download roots. Reading
 * the configuration through the adapter also copies the results into the static settings of the
 * global constants, the widget toolkit and the shared client flags.
 */
#include "client/config/driver/ClientConfigManagers.h"

#include "core/util/Util.h"

#include <memory>

#include "client/CommonConst.h"
#include "client/config/ClientInfo.h"
#include "client/config/ClientServices.h"
#include "client/firstscreen/FirstScreenCtrlProgress.h"
#include "client/loading/UILoadPanel.h"
#include "client/managers/Managers.h"
#include "client/updateres/UpdateRes.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UIPanel.h"

namespace wc {

namespace {

class ClientConfigManager : public IClientConfig {
public:
    // The read must come first, since everything after it copies what the read left in ClientInfo.
    // The copies are snapshots: a field changed later in ClientInfo reaches these owners only when
    // this method runs again.
    void ReadAllConfig() override {
        ClientInfo::ReadAllConfig();
        // The store review lives with the global constants.
        const ConfigTargets::CommonConstValues& review = ClientInfo::targets.CommonConst;
        CommonConst::mIsIosShenhe = review.mIsIosShenhe;
        CommonConst::ShenheEndTime = review.ShenheEndTime;
        CommonConst::PlatUrl = review.PlatUrl;
        // The widget toolkit's switches read at start-up (their log lines
        // are written by the reader).
        const ConfigTargets& t = ClientInfo::targets;
        UIHelper::IsHorizontal = t.UIHelper.IsHorizontal;
        UIHelper::openReportStatics = t.UIHelper.openReportStatics;
        UIHelper::is_open_hook = t.UIHelper.is_open_hook;
        UIHelper::OnlyUseDynamicFont = t.UIHelper.OnlyUseDynamicFont;
        UIHelper::betterListTrimNeverDown = t.UIHelper.betterListTrimNeverDown;
        UIPanel::EnableStaticBatch = t.UIPanel.EnableStaticBatch;
        UIDrawCall::useConstBounds = t.UIDrawCall.useConstBounds;
        // The flags are filled from ClientInfo's own fields, not from the targets. IsHorizontal
        // exists in both places: UIHelper takes the one in targets, the flags take this one.
        ClientFlags& flags = Flags();
        flags.IsHorizontal = ClientInfo::IsHorizontal;
        flags.IsCheckServer = ClientInfo::IsCheckServer;
        flags.IsTimeCfuLink = ClientInfo::IsTimeCfuLink;
        flags.IsPrivateCfuLink = ClientInfo::IsPrivateCfuLink;
        flags.IsConfuseHostCode = ClientInfo::IsConfuseHostCode;
        flags.IsConfuseBaseLib = ClientInfo::IsConfuseBaseLib;
        flags.upLoad_last_clientLog_flag = ClientInfo::upLoad_last_clientLog_flag;
    }
};

class UpdateResManager : public IUpdateRes {
public:
    void LoadRes() override { UpdateRes::LoadRes(); }
};

class LoadPanelManager : public IUILoadPanel {
public:
    // Without a panel instance the call does nothing, so callers need not check whether the panel
    // exists yet.
    void OpenView() override {
        if (UILoadPanel* panel = UILoadPanel::Instance()) panel->OpenView();
    }
    void Init() override {
        if (UILoadPanel* panel = UILoadPanel::Instance()) panel->Init();
    }
};

class FirstScreenManager : public IFirstScreen {
public:
    void Attach(engine::GameObject* camera) override { FirstScreenCtrlProgress::Attach(camera); }
};

}  // namespace

void RegisterClientConfigManagers() {
    IClientConfig::Register(std::make_shared<ClientConfigManager>());
    IUpdateRes::Register(std::make_shared<UpdateResManager>());
    IUILoadPanel::Register(std::make_shared<LoadPanelManager>());
    IFirstScreen::Register(std::make_shared<FirstScreenManager>());
    // The bound functions look up their manager with Get() on each call rather than capturing it
    // here. A later ClientServices::ResetToDefaults would undo these bindings.
    ClientServices::callPlatformFunc = [](const std::string& key, const std::string& data,
                                          const std::string& callback) {
        return IPlatformSDK::Get().CallPlatformFunc(key, data, callback);
    };
    ClientServices::localLanguage = [] { return IDevice::Get().getLocalLanguage(); };
    ClientServices::resetResService = [] { IResService::Get().Reset(); };
    // Download addresses are built from the roots the configuration holds
    // (the platform file first, then the configuration reply).
    Util::hooks.resRoots = [] {
        Util::ResRoots roots;
        // The roots are collected afresh on each call, so values that the configuration reply
        // changes are picked up without binding again. An unset field becomes empty text, so the
        // receiver cannot tell unset from empty.
        roots.resRoot = ClientInfo::resRootValue.value_or("");
        roots.resRootBak = ClientInfo::resRootBak.value_or("");
        roots.remoteResVersion = ClientInfo::remoteResVersion;
        roots.bOpenUrlRewrite = ClientInfo::bOpenUrlRewrite;
        roots.RemoteVersionUrl = ClientInfo::RemoteVersionUrl.value_or("");
        return roots;
    };
}

}  // namespace wc
