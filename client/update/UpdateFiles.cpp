/*
 * Resolves paths against the writable folder to test, delete, rename or replace files there, and
 * weeds out a downloaded script package that will not open. An empty resolved path means refusal
 * and gives false before the disk is touched. Filesystem failures come back through error codes
 * rather than exceptions, so callers need only look at the result.
 */
#include "client/update/UpdateFiles.h"

#include <filesystem>
#include <span>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "script/LuaLoader.h"

namespace wc {

namespace fs = std::filesystem;

bool WritableExists(const std::string& relative) {
    const std::string full = Util::GetWritablePath(relative);
    std::error_code ec;
    return !full.empty() && fs::is_regular_file(full, ec);
}

bool DeleteWritable(const std::string& relative) {
    const std::string full = Util::GetWritablePath(relative);
    std::error_code ec;
    // False also covers a file that was not there: the result tells whether something was removed,
    // not whether the path is free.
    return !full.empty() && fs::remove(full, ec);
}

bool MoveWritable(const std::string& from, const std::string& to) {
    const std::string a = Util::GetWritablePath(from), b = Util::GetWritablePath(to);
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    fs::rename(a, b, ec);
    if (ec) ZLog::LogError("move {0} to {1} failed: {2}", from, to, ec.message());
    return !ec;
}

bool WriteWritableText(const std::string& relative, const std::string& text) {
    const std::string full = Util::GetWritablePath(relative);
    if (full.empty()) return false;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return FileHelperEx::WriteFile(bytes, full, false);
}

std::optional<std::string> RefuseBadScriptPackage(ResService& service) {
    std::string error;
    std::optional<std::string> refused = LuaLoader::GetInstance().FirstRefusedWritablePackage(error);
    if (!refused) return std::nullopt;
    std::error_code ec;
    fs::remove(Util::GetWritablePath(*refused), ec);
    // The record goes whether or not the removal succeeded, as its error code is not read.
    service.ForgetRes(Util::NormalizePath(*refused));
    return *refused + ": " + error;
}

}  // namespace wc
