/*
 * Attaches the driver component to the main camera and keeps a two-flag JSON status file in the
 * persistent data folder. The path helpers join a relative name to one of the two data roots, and
 * both status functions use the writable one. File trouble is reported by default values or a
 * false result.
 */
#include "client/MainStart.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/wClientProxy.h"
#include "core/log/ZLog.h"
#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "native/activity/HostActivity.h"

namespace wc {

void MainStart::StartGame() {
    engine::GameObject* camera = engine::GameObject::FindWithTag("MainCamera");
    if (!camera) {
        ZLog::LogError("MainStart Start : find MainCamera failed ");
        return;
    }
    // One driver per process: a second start adds none.
    if (wClientProxy::instance) return;
    camera->AddComponent<wClientProxy>();
}

MainStart::DllStatus MainStart::DllStatus::Read() {
    DllStatus status;
    std::ifstream in(GetWritablePath(kDllStatusFile), std::ios::binary);
    if (!in) return status;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, malformed text yields a discarded value that fails the object
    // test and so reads as both false. Each flag is also type-checked: a number such as 1 is
    // ignored and leaves that flag false.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_object()) return status;
    if (auto it = j.find("Replace"); it != j.end() && it->is_boolean()) status.Replace = it->get<bool>();
    if (auto it = j.find("Update"); it != j.end() && it->is_boolean()) status.Update = it->get<bool>();
    return status;
}

bool MainStart::SetDllStatus(bool replace, bool update) {
    namespace fs = std::filesystem;
    const std::string path = GetWritablePath(kDllStatusFile);
    // The temporary file sits in the same folder so that the rename stays within one file system.
    const std::string tmp = path + ".tmp";
    nlohmann::json j = {{"Replace", replace}, {"Update", update}};
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            ZLog::LogError("write {0} failed", path);
            return false;
        }
        out << j.dump();
        // Flushing pushes buffered bytes out, so a write error shows in the stream state before
        // the rename replaces the old file.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(tmp, ec);
            ZLog::LogError("write {0} failed", path);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        ZLog::LogError("write {0} failed", path);
        return false;
    }
    return true;
}

std::string MainStart::GetWritablePath(const std::string& path) {
    return engine::Application::persistentDataPath + "/" + path;
}

std::string MainStart::GetReadOnlyPath(const std::string& path) {
    return engine::Application::streamingAssetsPath + "/" + path;
}

std::string MainStart::GetDownStreamPath(const std::string& path) {
    std::string writable = GetWritablePath(path);
    // The error_code form reports a failed lookup as false instead of throwing; a folder at that
    // path does not count either.
    std::error_code ec;
    if (std::filesystem::is_regular_file(writable, ec)) return writable;
    return GetReadOnlyPath(path);
}

std::optional<std::vector<unsigned char>> MainStart::readBytesFromAssets(const std::string& path) {
    return native::HostActivity::readBytesFromAssets(path);
}

}  // namespace wc
