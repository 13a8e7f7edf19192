/*
 * Answers named platform calls on the desktop, reads packaged files and passes queued messages to
 * the game. Answers, handlers, recorded calls, messages and the receiver sit in one process-wide
 * table behind one mutex. The settings file fills the same answers that CallPlatformFunc searches,
 * so a line in it can replace a built-in answer. File reads and folder listings both go through
 * ResolvePackaged, which turns a relative path into a real one inside the packaged folder.
 */
#include "native/activity/HostActivity.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

#include <malloc.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <deque>

#include "engine/app/Application.h"
#include "engine/app/KeyValueText.h"
#include "engine/core/Debug.h"
#include "native/activity/NetInterfaces.h"

namespace native {
namespace {

namespace fs = std::filesystem;

// The lock guards all the other fields. It is not recursive, so code that holds it must not call a
// function that takes it again, such as SetAnswer or TableValue.
struct Table {
    std::mutex lock;
    std::map<std::string, std::string> answers;
    std::map<std::string, HostActivity::Handler> handlers;
    std::vector<HostActivity::CallRecord> calls;
    std::deque<std::pair<std::string, std::string>> messages;
    HostActivity::MessageReceiver receiver;
};

Table& TheTable() {
    static Table t;
    return t;
}

// The packaged file a relative path names, or nothing when the path is
// absolute, holds a zero byte, or leads outside the packaged folder (also
// through a link inside it).
std::optional<fs::path> ResolvePackaged(const std::string& relative) {
    const std::string& rootText = engine::Application::streamingAssetsPath;
    if (rootText.empty() || relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
    // Normalizing folds inner steps, so a path that climbs above its start shows it in its first
    // component: "a/../../b" becomes "../b", while "a/../b" becomes plain "b".
    fs::path rel = fs::path(relative).lexically_normal();
    if (rel.is_absolute() || rel.has_root_name() || rel.empty()) return std::nullopt;
    auto first = rel.begin();
    if (first == rel.end() || *first == "..") return std::nullopt;

    std::error_code ec;
    fs::path root = fs::canonical(rootText, ec);
    if (ec) return std::nullopt;
    // The canonical form follows links and needs an existing target, so a missing file ends here
    // with no result.
    fs::path file = fs::canonical(root / rel, ec);
    if (ec) return std::nullopt;
    // Comparing by component rather than by text keeps a root "/data/app" from matching
    // "/data/app2/x". The file lies inside only if the whole root was matched.
    auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (mismatch.first != root.end()) return std::nullopt;
    return file;
}

std::optional<std::string> PakFilesAnswer(const std::string& data) {
    // Trailing separators are cut, so "ui/" and "ui" list the same folder. Empty data or "/" ends
    // up empty and gives null, while "." lists the packaged root itself.
    std::string folder = data;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    auto dir = ResolvePackaged(folder);
    std::error_code ec;
    if (!dir || !fs::is_directory(*dir, ec)) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(*dir, ec)) {
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting makes the answer repeatable. Files b.pak and
    // a.pak give "a.pak,b.pak", and a folder without files gives an empty text, not null.
    std::sort(names.begin(), names.end());
    std::string answer;
    for (const auto& name : names) {
        if (!answer.empty()) answer += ',';
        answer += name;
    }
    return answer;
}

std::optional<struct statvfs> WritableFileSystem() {
    const std::string& dir = engine::Application::persistentDataPath;
    if (dir.empty()) return std::nullopt;
    struct statvfs st{};
    if (statvfs(dir.c_str(), &st) != 0) return std::nullopt;
    return st;
}

// Reads a setting without recording a call or asking a handler. The value is copied out while the
// lock is held, as the entry may change afterwards.
std::optional<std::string> TableValue(const std::string& key) {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    auto a = t.answers.find(key);
    if (a == t.answers.end()) return std::nullopt;
    return a->second;
}

}  // namespace

std::optional<std::string> HostActivity::CallPlatformFunc(const std::string& key, const std::string& data,
                                                          const std::string& lua_callback) {
    Handler handler;
    {
        auto& t = TheTable();
        std::lock_guard<std::mutex> g(t.lock);
        t.calls.push_back({key, data, lua_callback});
        auto h = t.handlers.find(key);
        if (h != t.handlers.end()) {
            // Copying the handler keeps it callable after the lock is released, even if it is
            // replaced or removed meanwhile. A handler hides a table answer for the same key.
            handler = h->second;
        } else {
            auto a = t.answers.find(key);
            if (a != t.answers.end()) return a->second;
        }
    }
    if (!handler) return BuiltInAnswer(key, data);
    // Outside the lock: a handler may make calls of its own.
    return handler(data, lua_callback);
}

std::string HostActivity::Call(const std::string& key, const std::string& arg, const std::string& callbackName) {
    return CallPlatformFunc(key, arg, callbackName).value_or(std::string());
}

std::optional<std::string> HostActivity::BuiltInAnswer(const std::string& key, const std::string& data) {
    if (key == "GetPakFiles") return PakFilesAnswer(data);
    if (key == "CheckSDCardUsable") {
        auto st = WritableFileSystem();
        bool usable = st && (st->f_flag & ST_RDONLY) == 0 &&
                      ::access(engine::Application::persistentDataPath.c_str(), W_OK) == 0;
        return usable ? "true" : "false";
    }
    if (key == "GetSDCardAvailaleSize") {
        auto st = WritableFileSystem();
        // f_bavail counts blocks of f_frsize bytes, so 1000 blocks of 4096 give 4096000. The cast
        // comes first so that the product is computed in the wide type. An unknown file system
        // reads as 0.
        unsigned long long bytes = st ? static_cast<unsigned long long>(st->f_bavail) * st->f_frsize : 0;
        return std::to_string(bytes);
    }
    if (key == "IsWifiConnected") return HasOutsideLink(ReadNetInterfaces()) ? "true" : "false";
    if (key == "Is2GConnected" || key == "Is3GConnected" || key == "Is4GConnected") return "false";
    if (key == "GetNativeHeapAllocateSize") {
        struct mallinfo2 m = mallinfo2();
        // Large blocks that malloc maps separately are counted in hblkhd and not in uordblks, so
        // both are added.
        unsigned long long bytes = static_cast<unsigned long long>(m.uordblks + m.hblkhd);
        if (bytes == 0) {
            // An allocator of its own (a sanitizer's) keeps no such count:
            // the resident set stands in.
            std::ifstream statm("/proc/self/statm");
            // The first two fields of statm are total and resident size in pages; 2500 resident
            // pages of 4096 bytes give 10240000.
            unsigned long long size = 0, resident = 0;
            const long page = sysconf(_SC_PAGESIZE);
            if (statm >> size >> resident) bytes = resident * static_cast<unsigned long long>(page > 0 ? page : 4096);
        }
        return std::to_string(bytes);
    }
    if (key == "GetVailMemory") {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long page = sysconf(_SC_PAGESIZE);
        // sysconf returns -1 for a value it cannot tell, which becomes 0 here instead of a
        // negative size.
        long long bytes = pages > 0 && page > 0 ? static_cast<long long>(pages) * page : 0;
        return std::to_string(bytes);
    }
    if (key == "GetMacAddress") return "00:00:00:00:00:00";
    return std::nullopt;
}

HostActivity::SettingsLoad HostActivity::LoadHostSettings() {
    const std::string& root = engine::Application::streamingAssetsPath;
    if (root.empty()) return SettingsLoad::Absent;
    fs::path file = fs::path(root) / kSettingsFile;
    std::error_code ec;
    // Only a clean "not there" counts as absent. If the check itself fails, loading is still
    // tried, so that the problem ends in the warning below.
    if (!fs::exists(file, ec) && !ec) return SettingsLoad::Absent;
    if (!LoadAnswers(file.string())) {
        engine::Debug::LogWarning("platform host settings " + file.string() +
                                  " cannot be read (a line without '=' or key?); the built-in answers are used");
        return SettingsLoad::Unreadable;
    }
    return SettingsLoad::Loaded;
}

std::string HostActivity::DeviceModel() { return TableValue(kDeviceModelKey).value_or("desktop"); }

std::string HostActivity::SystemLanguage() { return TableValue(kSystemLanguageKey).value_or("English"); }

// An explicit setting wins even over a loopback content root. Blanks and letter case are ignored,
// so " TRUE " counts as true; another value is logged and the decision falls to the address and
// the interfaces.
bool HostActivity::IsNetworkReachable(const std::string& contentRoot) {
    if (auto v = TableValue(kNetworkReachableKey)) {
        std::string t(engine::TrimSpace(*v));
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (t == "true") return true;
        if (t == "false") return false;
        engine::Debug::LogWarning("platform host setting NetworkReachable is neither true nor false: " + *v);
    }
    if (!contentRoot.empty() && IsLoopbackAddress(contentRoot)) return true;
    return HasOutsideLink(ReadNetInterfaces());
}

void HostActivity::SendMessage(const std::string& method, const std::string& arg) {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    t.messages.emplace_back(method, arg);
}

void HostActivity::SetMessageReceiver(MessageReceiver receiver) {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    t.receiver = std::move(receiver);
}

std::size_t HostActivity::DeliverMessages() {
    std::size_t delivered = 0;
    for (;;) {
        // Receiver and message are fetched anew in each round, so a receiver replaced during
        // delivery gets the remaining messages, and messages sent by a running receiver go out in
        // this same call. The message leaves the queue before the receiver runs.
        MessageReceiver receiver;
        std::pair<std::string, std::string> message;
        {
            auto& t = TheTable();
            std::lock_guard<std::mutex> g(t.lock);
            if (!t.receiver || t.messages.empty()) return delivered;
            receiver = t.receiver;
            message = std::move(t.messages.front());
            t.messages.pop_front();
        }
        // Outside the lock: the receiver may call the activity again.
        receiver(message.first, message.second);
        ++delivered;
    }
}

void HostActivity::SetAnswer(const std::string& key, const std::string& answer) {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    t.answers[key] = answer;
}

void HostActivity::SetHandler(const std::string& key, Handler handler) {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    // An empty handler removes the entry rather than being stored: a stored one would make
    // CallPlatformFunc skip the table answer and go straight to the built-in one.
    if (handler) t.handlers[key] = std::move(handler);
    else t.handlers.erase(key);
}

void HostActivity::ClearAnswers() {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    // The receiver is dropped too, so messages sent afterwards wait until a new one is set.
    t.answers.clear();
    t.handlers.clear();
    t.calls.clear();
    t.messages.clear();
    t.receiver = nullptr;
}

bool HostActivity::LoadAnswers(const std::string& path) {
    // The whole file is parsed before the first answer is stored, so a failed read leaves the
    // table as it was. SetAnswer locks per entry, so the lock must not be held here.
    std::vector<std::pair<std::string, std::string>> parsed;
    if (!engine::ReadKeyValueFile(path, parsed)) return false;
    for (auto& [k, v] : parsed) SetAnswer(k, v);
    return true;
}

std::vector<HostActivity::CallRecord> HostActivity::TakeCalls() {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    std::vector<CallRecord> out;
    out.swap(t.calls);
    return out;
}

std::optional<HostActivity::Bytes> HostActivity::ReadBytesFromAssets4K(const std::string& path) {
    auto file = ResolvePackaged(path);
    if (!file) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec)) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes bytes;
    auto size = fs::file_size(*file, ec);
    // The size is only a hint to save reallocations; the loop below decides the real length.
    if (!ec) bytes.reserve(static_cast<size_t>(size));
    // The last read usually fails for being short yet still delivers bytes, hence the gcount test:
    // 10000 bytes arrive as 4096, 4096 and 1808.
    char buf[4096];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) bytes.insert(bytes.end(), buf, buf + in.gcount());
    // A read error gives null instead of the part read so far; reaching the end of the file does
    // not set this flag.
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<HostActivity::Bytes> HostActivity::readBytesFromAssets(const std::string& path) {
    return ReadBytesFromAssets4K(path);
}

std::optional<HostActivity::Bytes> HostActivity::ReadPackaged(const std::string& relativePath) {
    return ReadBytesFromAssets4K(relativePath);
}

}  // namespace native
