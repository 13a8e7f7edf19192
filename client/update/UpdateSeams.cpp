/*
 * Implements the update's resource interface on top of the process-wide resource service, the
 * script package loader, packaged assets and the writable folder. Version, level and install
 * records pass straight through to the service, while the file methods turn a relative path into a
 * full one and give false if that comes out empty. The adapter keeps no data of its own, so what
 * one instance records another reads back.
 */
#include "client/update/UpdateSeams.h"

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

class DefaultUpdateResources : public IUpdateResources {
public:
    bool CheckFirstEnterGame() override { return Res().CheckFirstEnterGame(); }
    void SetFirstEnterGameFlag(bool flag) override { Res().SetFirstEnterGameFlag(flag); }
    int GetOriginVersion() override { return Res().GetOriginVersion(); }
    void SetOriginVersion(int v) override { Res().SetOriginVersion(v); }
    int GetOriginLevel() override { return Res().GetOriginLevel(); }
    void SetOriginLevel(int v) override { Res().SetOriginLevel(v); }
    void SetGlobalVersion(int v) override { Res().SetGlobalVersion(v); }
    void SetLocalLevel(int v) override { Res().SetLocalLevel(v); }
    void SetTempVersion(int v) override { Res().SetTempVersion(v); }
    int getInstallNumber() override { return Res().getInstallNumber(); }
    void SetInstallNumber(int v) override { Res().SetInstallNumber(v); }
    void OnUpdateFinish() override { Res().OnUpdateFinish(); }
    void Reset() override { Res().Reset(); }
    // The queue's stop ends its workers; the next configuration request
    // starts them again.
    void StopDownloadThread() override { Res().DownloadQueue().StopDownloadOrWriteFile(); }
    // Does the same as StopDownloadThread: the queue has one stop that serves both calls.
    void StopDownloadOrWriteFile() override { Res().DownloadQueue().StopDownloadOrWriteFile(); }

    std::optional<std::string> ReadStreamingAssetText(const std::string& path) override {
        std::optional<Bytes> bytes = FileHelperEx::Instance().ReadAllBytesInStreamingAsset(path);
        if (!bytes) return std::nullopt;
        // The bytes are copied unchanged, with no decoding or trimming. A packaged file of zero
        // length gives an empty string, which differs from the nullopt of an unreadable one.
        return std::string(bytes->begin(), bytes->end());
    }
    void ExportLuaPak(const std::string& path) override { LuaLoader::GetInstance().ExportLuaPak(path); }

    bool WritableExists(const std::string& relative) override {
        const std::string full = Util::GetWritablePath(relative);
        std::error_code ec;
        // A folder at that path counts as absent, and so does a path whose status cannot be read.
        return !full.empty() && fs::is_regular_file(full, ec);
    }
    bool DeleteWritable(const std::string& relative) override {
        const std::string full = Util::GetWritablePath(relative);
        std::error_code ec;
        return !full.empty() && fs::remove(full, ec);
    }
    bool MoveWritable(const std::string& from, const std::string& to) override {
        const std::string a = Util::GetWritablePath(from), b = Util::GetWritablePath(to);
        // Both ends must resolve before anything is renamed. This refusal is silent, while a
        // rename that fails is logged with its reason.
        if (a.empty() || b.empty()) return false;
        std::error_code ec;
        fs::rename(a, b, ec);
        if (ec) ZLog::LogError("move {0} to {1} failed: {2}", from, to, ec.message());
        return !ec;
    }
    bool WriteWritableText(const std::string& relative, const std::string& text) override {
        const std::string full = Util::GetWritablePath(relative);
        if (full.empty()) return false;
        // Views the text as bytes without copying it. The length comes from size(), so embedded
        // zeros are written and no terminator is added: "abc" gives 3 bytes.
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return FileHelperEx::WriteFile(bytes, full, false);
    }
    std::string ResPlatform() override { return Util::GetResPlatform(); }

private:
    // Fetched on each call rather than stored, so creating the adapter does not touch the service.
    static ResService& Res() { return ResService::GetInstance(); }
};

}  // namespace

std::shared_ptr<IUpdateResources> MakeDefaultUpdateResources() { return std::make_shared<DefaultUpdateResources>(); }

}  // namespace wc
