#pragma once
// What the hot update needs of the resource service and the writable files,
// as a table of plain functions the controller owns. The client
// configuration, the platform below it and the loading panel are called
// directly.
// Each member has a default that works with nothing else running (the
// desktop client on its packaged content, and tests); tests install
// recording ones.
#include <functional>
#include <optional>
#include <string>

#include "client/update/LoadingError.h"

namespace wc {

class ResService;

// The resource service's life cycle, the writable files, and the export of
// the packaged script packages. The defaults (DefaultUpdateResources) speak to the controller's resource
// service, the file helper, the script package loader and the writable
// folder.
struct UpdateResourcesHooks {
    std::function<void()> OnUpdateFinish;  // [optional]
    std::function<void()> Reset;  // [optional]
    // The storage error that keeps the update database closed (its file
    // left in place), or nothing; the update waits on it.
    std::function<std::optional<LoadingError>()> StorageError;  // [optional]
    std::function<void()> StopDownloadThread;  // [optional]
    std::function<void()> StopDownloadOrWriteFile;  // [optional]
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
