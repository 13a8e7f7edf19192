/*
 * Turns small device queries into named platform calls through Ask, which passes a key, optional
 * data and an empty third argument to PlatformSDK. Text answers go out as they are, while booleans
 * and numbers pass through the PlatformAnswer parsers; a missing or refused answer becomes an
 * empty text, false or 0. The asset readers skip this path and call HostActivity directly.
 */
#include "platform/Mirel3DHelper.h"

#include <nlohmann/json.hpp>

#include "core/log/ZLog.h"
#include "native/activity/HostActivity.h"
#include "platform/PlatformAnswer.h"
#include "platform/PlatformSDK.h"

namespace wc {
namespace {

std::optional<std::string> Ask(const std::string& key, const std::string& data = std::string()) {
    return PlatformSDK::GetInstance().CallPlatformFunc(key, data, "");
}

// A missing answer and an empty one look the same to the caller.
std::string AskText(const std::string& key) { return Ask(key).value_or(std::string()); }

// The key goes in twice: once to ask, once so that a refusal's error line can name it. False
// therefore means either a real "false" or no usable answer.
bool AskBool(const std::string& key) { return ParseBoolAnswer(key, Ask(key)).value_or(false); }

}  // namespace

std::string Mirel3DHelper::getDeviceId() { return AskText("GetDeviceId"); }
std::string Mirel3DHelper::getStaticDeviceid() { return AskText("GetSignalId"); }
std::string Mirel3DHelper::getMacAddress() { return AskText("GetMacAddress"); }
std::string Mirel3DHelper::getPackageVersion() { return AskText("GetPackageVersion"); }
std::string Mirel3DHelper::getPackageName() { return AskText("GetPackageVersion"); }
bool Mirel3DHelper::isWifiConnected() { return AskBool("IsWifiConnected"); }
bool Mirel3DHelper::is2GConnected() { return AskBool("Is2GConnected"); }
bool Mirel3DHelper::is3GConnected() { return AskBool("Is3GConnected"); }
bool Mirel3DHelper::is4GConnected() { return AskBool("Is4GConnected"); }
bool Mirel3DHelper::checkSDCardUsable() { return AskBool("CheckSDCardUsable"); }

std::int64_t Mirel3DHelper::getSDCardAvailaleSize() {
    return ParseInt64Answer("GetSDCardAvailaleSize", Ask("GetSDCardAvailaleSize")).value_or(0);
}

std::int64_t Mirel3DHelper::getNativeHeapAllocateBytes() {
    return ParseInt64Answer("GetNativeHeapAllocateSize", Ask("GetNativeHeapAllocateSize")).value_or(0);
}

float Mirel3DHelper::getNativeHeapAllocateSize() {
    return static_cast<float>(getNativeHeapAllocateBytes()) / 1024.0f / 1024.0f;
}

// Read as a double, so an answer with a fraction is accepted too. 1572864 bytes divided by 1024
// twice gives 1.5.
float Mirel3DHelper::memory_vail() {
    auto bytes = ParseNumberAnswer("GetVailMemory", Ask("GetVailMemory"));
    return static_cast<float>(bytes.value_or(0) / 1024.0 / 1024.0);
}

void Mirel3DHelper::JumpToLink(const std::string& address) { Ask("JumpToLink", address); }
void Mirel3DHelper::showProgress(const std::string& message) { Ask("ShowProgress", message); }
void Mirel3DHelper::closeProgress() { Ask("CloseProgress"); }

std::vector<std::string> Mirel3DHelper::GetPakFiles(const std::string& directory) {
    std::optional<std::string> answer = Ask("GetPakFiles", directory);
    if (!answer || answer->empty()) {
        ZLog::LogWarning("GetPakFiles is empty!");
        return {std::string()};
    }
    // Each pass takes the text up to the next comma, and the last takes the rest. Empty pieces are
    // kept: "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = answer->find(',', start);
        names.push_back(answer->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

bool Mirel3DHelper::ExportResourceFile2OtherPath(const std::string& source, const std::string& destination,
                                                 bool overwrite) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["sourceFileName"] = source;
    j["desFileName"] = destination;
    j["overwrite"] = overwrite;
    // The replace handler puts a substitute character in place of bytes that are not valid UTF-8.
    // With the default strict handler, dump would throw on a path holding such bytes.
    const std::string data = j.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    return ParseBoolAnswer("ExportResourceFile2OtherPath", Ask("ExportResourceFile2OtherPath", data)).value_or(false);
}

std::optional<Mirel3DHelper::Bytes> Mirel3DHelper::readBytesFromAssets4K(const std::string& path) {
    return native::HostActivity::ReadBytesFromAssets4K(path);
}

std::optional<Mirel3DHelper::Bytes> Mirel3DHelper::readObbBytesFromAssets4K(const std::string& path) {
    // The desktop has no expansion file apart from the packaged folder.
    return native::HostActivity::ReadBytesFromAssets4K(path);
}

}  // namespace wc
