/*
 * Builds full paths from relative resource paths and stands as a pass-through for the cipher
 * services. The writable and packaged path builders normalise first and then refuse a NUL or a
 * ".." segment by returning an empty string, so a caller must test for empty before use. The
 * cipher functions leave their input unchanged and report the ciphers as off, so ParseJson takes
 * its text as it comes.
 */
#include "resource/CoreBridge.h"

#include <filesystem>

#include "core/log/ZLog.h"
#include "engine/app/Application.h"

namespace wc {

namespace {

std::string CollapseDoubleSlashes(std::string_view p) {
    std::string out;
    out.reserve(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        out += p[i];
        if (p[i] == '/' && i + 1 < p.size() && p[i + 1] == '/') ++i;  // one pass: "///" -> "//"
    }
    return out;
}

}  // namespace

std::string ResCore::NormalizePath(std::string_view path) {
    if (!path.empty() && path.front() == '/') return CollapseDoubleSlashes(path);
    std::string p;
    p.reserve(path.size() + 1);
    p += '/';
    p += path;
    return CollapseDoubleSlashes(p);
}

std::string ResCore::StripFirstSplash(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return CollapseDoubleSlashes(path);
}

// Compares whole segments between either kind of slash: "/a/../b" is refused, while "/a..b" passes
// because no segment equals "..".
bool ResCore::StaysInRoot(std::string_view path) {
    bool ok = path.find('\0') == std::string_view::npos;
    size_t start = 0;
    while (ok && start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") ok = false;
        start = end + 1;
    }
    // The logged path is cut at its first NUL; without one, find returns npos and substr keeps the
    // whole path.
    if (!ok) ZLog::LogError("path leaves its root, refused: {0}", std::string(path.substr(0, path.find('\0'))));
    return ok;
}

std::string ResCore::GetWritablePath(std::string_view url) {
    std::string p = NormalizePath(url);
    if (!StaysInRoot(p)) return {};
    return engine::Application::persistentDataPath + p;
}

std::string ResCore::GetReadOnlyPath(std::string_view url) {
    std::string p = NormalizePath(url);
    if (!StaysInRoot(p)) return {};
    return engine::Application::streamingAssetsPath + p;
}

std::string ResCore::GetReadOnlyPathForLoadFromFile(std::string_view url) { return GetReadOnlyPath(url); }

std::string ResCore::GetReadablePathForLoadFromFile(std::string_view url) {
    std::string w = GetWritablePath(url);
    if (w.empty()) return {};
    std::error_code ec;
    // An error from exists also gives false, so an unreadable folder leads to the packaged path.
    if (std::filesystem::exists(w, ec)) return w;
    return GetReadOnlyPathForLoadFromFile(url);
}

std::string ResCore::WritableRoot() { return engine::Application::persistentDataPath; }

std::string ResCore::GetResPlatform() { return "android"; }

bool ResCore::TextEncryptEnabled() { return false; }

std::uint32_t ResCore::TextEncryptKey() { return 0; }

bool ResCore::LoadEncryptBufferFromMemory(std::vector<std::uint8_t>&) { return false; }

void ResCore::EncryptHashTableData(std::vector<std::uint8_t>&, std::uint32_t) {}

std::string ResCore::ROTEncode(const std::string& text) { return text; }

std::optional<nlohmann::json> ResCore::ParseJson(const std::string& text) {
    // The last argument turns exceptions off: bad text gives a discarded value, which becomes
    // nullopt below.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

}  // namespace wc
