#pragma once
// Small device queries, each a named platform call or a fixed answer. An
// answer that must be a number or a boolean and is not is refused with an
// error line (PlatformAnswer.h); the query then gives false or 0.
//
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wc {

class Mirel3DHelper {
public:
    using Bytes = std::vector<unsigned char>;

    static std::string getDeviceId();
    static std::string getStaticDeviceid();
    static std::string getMacAddress();
    static std::string getPackageVersion();
    // The same call as getPackageVersion: the package text is both.
    static std::string getPackageName();
    static bool isWifiConnected();
    static bool is2GConnected();
    static bool is3GConnected();
    static bool is4GConnected();
    static bool checkSDCardUsable();
    static std::int64_t getSDCardAvailaleSize();
    // Megabytes of native heap in use.
    static float getNativeHeapAllocateSize();
    // The same in bytes.
    static std::int64_t getNativeHeapAllocateBytes();
    // Megabytes of available memory.
    static float memory_vail();
    static float getNativeVirtualSize() { return 0; }
    static void JumpToLink(const std::string& address);
    static void showProgress(const std::string& message);
    static void closeProgress();
    // The comma-separated answer split at every ","; never empty.
    static std::vector<std::string> GetPakFiles(const std::string& directory);
    static bool ExportResourceFile2OtherPath(const std::string& source, const std::string& destination,
                                             bool overwrite);
    static std::optional<Bytes> readBytesFromAssets4K(const std::string& path);
    static std::optional<Bytes> readObbBytesFromAssets4K(const std::string& path);
    static std::string getDeviceSystemInfo() { return "android"; }
    static std::string GetHardwareOS() { return "android"; }
    static std::string GetBenchmarkLevel() { return "0"; }
    static std::string GetAppid() { return {}; }
    static std::string GetUserDeviceType() { return {}; }
    static void SetCanvas2RawScreenSize(float /*scale*/) {}
};

}  // namespace wc
