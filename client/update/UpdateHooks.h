#pragma once
// What the hot update needs of its neighbours, as tables of plain functions
// the controller owns: the client configuration and the resource service
// with the writable files. The platform below it and the loading panel are
// called directly.
// Each member has a default that works with nothing else running (the
// desktop client on its packaged content, and tests); the client's binding
// (BindClientUpdate) and the driver install theirs once at start-up, tests
// install recording ones.
#include <functional>
#include <optional>
#include <string>

#include "client/update/LoadingError.h"

namespace wc {

class ResService;

// The members of the client configuration the update reads and writes. The
// defaults keep them in the fields below; the client configuration's binding
// reads and writes its statics instead. Owned in place by the controller (the
// defaults read this object's fields, so it is never copied).
struct UpdateConfigHooks {
    UpdateConfigHooks() = default;
    UpdateConfigHooks(const UpdateConfigHooks&) = delete;
    UpdateConfigHooks& operator=(const UpdateConfigHooks&) = delete;

    std::function<bool()> GetIsFullPackage = [this] { return IsFullPackage; };  // [optional]
    std::function<bool()> GetSkipUpdate = [this] { return bSkipUpdate; };  // [optional]
    std::function<bool()> GetIsOpenDllUpdate = [this] { return IsOpenDllUpdate; };  // [optional]
    std::function<int()> GetLocalResVersion = [this] { return localResVersion; };  // [optional]
    std::function<void(int)> SetLocalResVersion = [this](int v) { localResVersion = v; };  // [optional]
    std::function<int()> GetRemoteResVersion = [this] { return remoteResVersion; };  // [optional]
    // Written by the configuration request from the reply.
    std::function<void(int)> SetRemoteResVersion = [this](int v) { remoteResVersion = v; };  // [optional]
    std::function<void(bool)> SetSkipUpdate = [this](bool v) { bSkipUpdate = v; };  // [optional]
    std::function<void(bool)> SetIsOpenDllUpdate = [this](bool v) { IsOpenDllUpdate = v; };  // [optional]

    bool IsFullPackage = true;
    bool bSkipUpdate = false;
    bool IsOpenDllUpdate = false;
    int localResVersion = 0;
    int remoteResVersion = 0;
};

// The resource service's client records and life cycle, the packaged and
// writable files, and the export of the packaged script packages. The
// defaults (DefaultUpdateResources) speak to the controller's resource
// service, the file helper, the script package loader and the writable
// folder.
struct UpdateResourcesHooks {
    std::function<bool()> CheckFirstEnterGame;  // [optional]
    std::function<void(bool flag)> SetFirstEnterGameFlag;  // [optional]
    std::function<int()> GetOriginVersion;  // [optional]
    std::function<void(int)> SetOriginVersion;  // [optional]
    std::function<int()> GetOriginLevel;  // [optional]
    std::function<void(int)> SetOriginLevel;  // [optional]
    std::function<void(int)> SetGlobalVersion;  // [optional]
    std::function<void(int)> SetLocalLevel;  // [optional]
    std::function<void(int)> SetTempVersion;  // [optional]
    std::function<int()> getInstallNumber;  // [optional]
    std::function<void(int)> SetInstallNumber;  // [optional]
    std::function<void()> OnUpdateFinish;  // [optional]
    std::function<void()> Reset;  // [optional]
    // The storage error that keeps the update database closed (its file
    // left in place), or nothing; the update waits on it.
    std::function<std::optional<LoadingError>()> StorageError;  // [optional]
    std::function<void()> StopDownloadThread;  // [optional]
    std::function<void()> StopDownloadOrWriteFile;  // [optional]
    // A packaged text file; nothing when it cannot be read.
    std::function<std::optional<std::string>(const std::string& path)> ReadStreamingAssetText;  // [optional]
    std::function<void(const std::string& path)> ExportLuaPak;  // [optional]
    // Opens every script package of the writable folder before the update's
    // version is committed. The first refused one is deleted and its record
    // forgotten, so the packaged one serves and the next update fetches it
    // again; its path and reason are returned. Nothing when all open.
    std::function<std::optional<std::string>()> RefuseBadScriptPackage;  // [optional]
    // Whether the downloaded remote version list may be committed: with
    // checksums on it was checked; without them it must at least parse.
    std::function<bool()> RemoteListCommittable;  // [optional]
    // Writable files by path relative to the writable folder.
    std::function<bool(const std::string& relative)> WritableExists;  // [optional]
    std::function<bool(const std::string& relative)> DeleteWritable;  // [optional]
    std::function<bool(const std::string& from, const std::string& to)> MoveWritable;  // [optional]
    // Replaces the file as a whole (never half written).
    std::function<bool(const std::string& relative, const std::string& text)> WriteWritableText;  // [optional]
    // The resource platform folder ("android").
    std::function<std::string()> ResPlatform;  // [optional]
};

// The default resources, over `service` (which outlives them).
UpdateResourcesHooks DefaultUpdateResources(ResService& service);
// The default RefuseBadScriptPackage, with the records of `service`.
std::optional<std::string> RefuseBadScriptPackage(ResService& service);

}  // namespace wc
