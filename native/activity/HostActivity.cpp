#include "native/activity/HostActivity.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

#include "engine/app/Application.h"

namespace native {
namespace {

namespace fs = std::filesystem;

struct Table {
    std::mutex lock;
    std::map<std::string, std::string> answers;
    std::map<std::string, HostActivity::Handler> handlers;
    std::vector<HostActivity::CallRecord> calls;
};

Table& TheTable() {
    static Table t;
    return t;
}

std::string Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

// The packaged file a relative path names, or nothing when the path is
// absolute, holds a zero byte, or leads outside the packaged folder (also
// through a link inside it).
std::optional<fs::path> ResolvePackaged(const std::string& relative) {
    const std::string& rootText = engine::Application::streamingAssetsPath;
    if (rootText.empty() || relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
    fs::path rel = fs::path(relative).lexically_normal();
    if (rel.is_absolute() || rel.has_root_name() || rel.empty()) return std::nullopt;
    auto first = rel.begin();
    if (first == rel.end() || *first == "..") return std::nullopt;

    std::error_code ec;
    fs::path root = fs::canonical(rootText, ec);
    if (ec) return std::nullopt;
    fs::path file = fs::canonical(root / rel, ec);
    if (ec) return std::nullopt;
    auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (mismatch.first != root.end()) return std::nullopt;
    return file;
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
            handler = h->second;
        } else {
            auto a = t.answers.find(key);
            if (a == t.answers.end()) return std::nullopt;
            return a->second;
        }
    }
    // Outside the lock: a handler may make calls of its own.
    return handler(data, lua_callback);
}

std::string HostActivity::Call(const std::string& key, const std::string& arg, const std::string& callbackName) {
    return CallPlatformFunc(key, arg, callbackName).value_or(std::string());
}

void HostActivity::SetAnswer(const std::string& key, const std::string& answer) {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    t.answers[key] = answer;
}

void HostActivity::SetHandler(const std::string& key, Handler handler) {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    if (handler) t.handlers[key] = std::move(handler);
    else t.handlers.erase(key);
}

void HostActivity::ClearAnswers() {
    auto& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    t.answers.clear();
    t.handlers.clear();
    t.calls.clear();
}

bool HostActivity::LoadAnswers(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::pair<std::string, std::string>> parsed;
    std::string line;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) return false;
        std::string key = Trim(std::string_view(t).substr(0, eq));
        if (key.empty()) return false;
        parsed.emplace_back(std::move(key), Trim(std::string_view(t).substr(eq + 1)));
    }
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
    if (!ec) bytes.reserve(static_cast<size_t>(size));
    char buf[4096];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) bytes.insert(bytes.end(), buf, buf + in.gcount());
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
