/*
 * Builds the table of callbacks through which an update reaches the resource service, the script
 * package loader and the writable folder. Callbacks that need the service share one raw pointer to
 * it, so the table must not be called after the service is gone. The file callbacks resolve a
 * relative path first and give false when it resolves to nothing.
 */
#include "client/update/UpdateHooks.h"

#include <filesystem>
#include <span>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "resource/download/ResDownloadManager.h"
#include "script/LuaLoader.h"

namespace wc {

namespace {

namespace fs = std::filesystem;

}  // namespace

UpdateResourcesHooks DefaultUpdateResources(ResService& service) {
    ResService* res = &service;
    UpdateResourcesHooks h;
    h.OnUpdateFinish = [res] { res->OnUpdateFinish(); };
    h.Reset = [res] { res->Reset(); };
    // Asks for the fault at call time, so a later call can give a different answer. NoSpace and
    // Storage map to an error the player can be shown; any other value counts as no storage error.
    h.StorageError = [res]() -> std::optional<LoadingError> {
        switch (res->InfoDbFault()) {
            case DbFault::NoSpace: return LoadingError::LS_SPACE_NOT_ENOUGH;
            case DbFault::Storage: return LoadingError::LS_SD_CARD_UNMOUNT;
            default: return std::nullopt;
        }
    };
    // The queue's stop ends its workers; the next configuration request
    // starts them again.
    h.StopDownloadThread = [res] { res->DownloadQueue().StopDownloadOrWriteFile(); };
    h.StopDownloadOrWriteFile = [res] { res->DownloadQueue().StopDownloadOrWriteFile(); };
    h.ExportLuaPak = [](const std::string& path) { LuaLoader::GetInstance().ExportLuaPak(path); };
    h.RefuseBadScriptPackage = [res] { return RefuseBadScriptPackage(*res); };
    // The check short-circuits: with BCheckMd5 set the list is not parsed here, and only without
    // it does RemoteListCommittable depend on RemoteVersionListReads.
    h.RemoteListCommittable = [res] { return res->BCheckMd5 || res->RemoteVersionListReads(); };
    h.WritableExists = [](const std::string& relative) {
        const std::string full = Util::GetWritablePath(relative);
        std::error_code ec;
        return !full.empty() && fs::is_regular_file(full, ec);
    };
    h.DeleteWritable = [](const std::string& relative) {
        const std::string full = Util::GetWritablePath(relative);
        std::error_code ec;
        // With an error code passed, a missing file gives false instead of throwing, the same
        // result as a failed removal.
        return !full.empty() && fs::remove(full, ec);
    };
    h.MoveWritable = [](const std::string& from, const std::string& to) {
        const std::string a = Util::GetWritablePath(from), b = Util::GetWritablePath(to);
        if (a.empty() || b.empty()) return false;
        std::error_code ec;
        // A rename replaces an existing file at the target, so the target need not be deleted
        // first.
        fs::rename(a, b, ec);
        if (ec) ZLog::LogError("move {0} to {1} failed: {2}", from, to, ec.message());
        return !ec;
    };
    h.WriteWritableText = [](const std::string& relative, const std::string& text) {
        const std::string full = Util::GetWritablePath(relative);
        if (full.empty()) return false;
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return FileHelperEx::WriteFile(bytes, full, false);
    };
    h.ResPlatform = [] { return Util::GetResPlatform(); };
    return h;
}

std::optional<std::string> RefuseBadScriptPackage(ResService& service) {
    std::string error;
    // Handles one package per call: the loader names the first refused one and fills in the
    // reason, which is returned as "path: reason".
    std::optional<std::string> refused = LuaLoader::GetInstance().FirstRefusedWritablePackage(error);
    if (!refused) return std::nullopt;
    std::error_code ec;
    fs::remove(Util::GetWritablePath(*refused), ec);
    service.ForgetRes(Util::NormalizePath(*refused));
    return *refused + ": " + error;
}

}  // namespace wc
