#pragma once
// What the hot update needs of its neighbours, as small replaceable
// interfaces: the loading panel, the client configuration, the resource
// service with the writable files, the platform and the driver. Each has a
// default that works with nothing else running (the desktop client on its
// packaged content, and tests); the subsystems behind them install their own.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wc {

// The loading view: tips, progress and the texts of "LoadingModule".
class ILoadPanelSink {
public:
    virtual ~ILoadPanelSink() = default;
    // Lets the progress bar move again (clears the end-of-process mark).
    virtual void ClearProcessEnd() {}
    // The loading view has been opened.
    virtual bool IsShowComplete() { return true; }
    virtual void ShowTips(const std::string& text) { (void)text; }
    virtual void ShowTopTips(const std::string& text) { (void)text; }
    virtual void ShowErrTips(const std::string& text) { (void)text; }
    virtual void SetProgress(float value) { (void)value; }
    // The download's progress line.
    virtual void ShowUpdateTips(const std::string& text) { (void)text; }
    // The small panel shown while the listed files are checked.
    virtual void ShowSimpleTipsPanel(const std::string& text) { (void)text; }
    virtual void CloseSimpletipsPanel() {}
    // Asks whether to download totalBytes over mobile data; answer(true)
    // downloads. Without a view the download goes ahead.
    virtual void ShowConfirmUpdateButton(bool show, long long totalBytes, std::function<void(bool)> answer) {
        (void)show;
        (void)totalBytes;
        if (answer) answer(true);
    }
    // Replaces str with the text of key in "LoadingModule" for the device
    // language; leaves it when the script table has none.
    virtual void ReadLoadingModuleString(const std::string& key, std::string& str) {
        (void)key;
        (void)str;
    }
    // The update restarts after an error: the panel clears its error tip and
    // its bar.
    virtual void OnRestartResUpdate() {}
};

// The members of the client configuration the update reads and writes. The
// default keeps them in the fields below; the client configuration's own
// binding reads and writes its statics instead.
class UpdateClientConfig {
public:
    virtual ~UpdateClientConfig() = default;
    virtual bool GetIsFullPackage() { return IsFullPackage; }
    virtual bool GetSkipUpdate() { return bSkipUpdate; }
    virtual bool GetIsOpenDllUpdate() { return IsOpenDllUpdate; }
    virtual int GetLocalResVersion() { return localResVersion; }
    virtual void SetLocalResVersion(int v) { localResVersion = v; }
    virtual int GetRemoteResVersion() { return remoteResVersion; }
    // Written by the configuration request from the reply.
    virtual void SetRemoteResVersion(int v) { remoteResVersion = v; }
    virtual void SetSkipUpdate(bool v) { bSkipUpdate = v; }
    virtual void SetIsOpenDllUpdate(bool v) { IsOpenDllUpdate = v; }

    bool IsFullPackage = true;
    bool bSkipUpdate = false;
    bool IsOpenDllUpdate = false;
    int localResVersion = 0;
    int remoteResVersion = 0;
};

// The resource service's client records and life cycle, the packaged and
// writable files, and the export of the packaged script packages.
class IUpdateResources {
public:
    virtual ~IUpdateResources() = default;
    virtual bool CheckFirstEnterGame() = 0;
    virtual void SetFirstEnterGameFlag(bool flag) = 0;
    virtual int GetOriginVersion() = 0;
    virtual void SetOriginVersion(int v) = 0;
    virtual int GetOriginLevel() = 0;
    virtual void SetOriginLevel(int v) = 0;
    virtual void SetGlobalVersion(int v) = 0;
    virtual void SetLocalLevel(int v) = 0;
    virtual void SetTempVersion(int v) = 0;
    virtual int getInstallNumber() = 0;
    virtual void SetInstallNumber(int v) = 0;
    virtual void OnUpdateFinish() = 0;
    virtual void Reset() = 0;
    virtual void StopDownloadThread() = 0;
    virtual void StopDownloadOrWriteFile() = 0;
    // A packaged text file; nothing when it cannot be read.
    virtual std::optional<std::string> ReadStreamingAssetText(const std::string& path) = 0;
    virtual void ExportLuaPak(const std::string& path) = 0;
    // Writable files by path relative to the writable folder.
    virtual bool WritableExists(const std::string& relative) = 0;
    virtual bool DeleteWritable(const std::string& relative) = 0;
    virtual bool MoveWritable(const std::string& from, const std::string& to) = 0;
    // Replaces the file as a whole (never half written).
    virtual bool WriteWritableText(const std::string& relative, const std::string& text) = 0;
    // The resource platform folder ("android").
    virtual std::string ResPlatform() = 0;
};

// Milestones, the platform's progress circle, log upload and the network.
class IUpdatePlatform {
public:
    virtual ~IUpdatePlatform() = default;
    virtual void WebLog(const std::string& milestone, int code) {
        (void)milestone;
        (void)code;
    }
    virtual void CloseProgress() {}
    // Uploads the client log under userName.
    virtual void PostUploadLog(const std::string& userName) { (void)userName; }
    virtual bool IsNetworkReachable() { return true; }
    virtual std::string GetNetType() { return "wifi"; }
};

// The driver's Reload (reopen the script packages, start or reconnect the
// scripts).
class IScriptReloader {
public:
    virtual ~IScriptReloader() = default;
    virtual void Reload() = 0;
};

// The default resources: the resource service, the file helper, the script
// package loader and the writable folder of engine::Application.
std::shared_ptr<IUpdateResources> MakeDefaultUpdateResources();

}  // namespace wc
