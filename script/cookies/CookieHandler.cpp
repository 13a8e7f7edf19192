#include "script/cookies/CookieHandler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
}

#include "core/text/Format.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "native/pak/PakWriter.h"
#include "script/BridgeLog.h"
#include "script/DataChunk.h"
#include "script/cookies/CookieFile.h"

namespace wc {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxNesting = 10000;
// Instructions a saved file's chunk may run (checked every 1,000): far more
// than the largest saved table needs, so only a chunk that never ends stops.
constexpr int kChunkHookEvery = 1000;
constexpr int kChunkHookLimit = 50000;

constexpr const char* kCannotAdd = "This Type Cannot Add to Cookies!Need[Table, Number, String]!";
constexpr const char* kCannotWrite = "This Type Cannot Write to Cookies!Need[Table, Number, String]!";

void Log(int level, const std::string& text) { BridgeLog::Write(false, level, text); }

bool IsKeyType(int t) { return t == LUA_TNUMBER || t == LUA_TSTRING; }
bool IsValueType(int t) { return t == LUA_TNUMBER || t == LUA_TSTRING || t == LUA_TTABLE || t == LUA_TBOOLEAN; }

int Absolute(lua_State* L, int index) { return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1; }

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A file name from the scripts names one file inside its folder.
bool SafeName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos || name.find('\0') != std::string::npos) {
        Log(1, FormatText("Cookie name {0} refused: '/', '\\' and '..' are not allowed", name));
        return false;
    }
    return true;
}

// A Lua string literal that reads back as exactly `s`.
void QuoteString(std::string_view s, std::string& out) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char esc[5];
                    std::snprintf(esc, sizeof(esc), "\\%03u", static_cast<unsigned>(c));
                    out += esc;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Decimal text Lua reads back as the same number ("." as separator, any locale).
void NumberText(double d, std::string& out) {
    if (std::isnan(d)) {
        out += "(0/0)";
        return;
    }
    if (std::isinf(d)) {
        out += d > 0 ? "(1/0)" : "(-1/0)";
        return;
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), d);
    out.append(buf, ec == std::errc() ? end : buf);
}


// Lines of a text longer than this run in functions of their own: one
// function may hold at most 65,536 constants, and every constant takes at
// least 3 bytes of text, so a part this long always loads.
constexpr std::size_t kChunkPart = 64 * 1024;

// The text as parts `do local f = function() ... end f() end`, when it is
// too long for one function; shorter texts stay as they are.
std::string SplitIntoParts(const std::string& text) {
    if (text.size() <= kChunkPart) return text;
    std::string out;
    out.reserve(text.size() + text.size() / kChunkPart * 48 + 64);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        // Whole lines up to the part's length; a longer line is a part alone.
        while (end < text.size()) {
            std::size_t next = text.find('\n', end);
            next = next == std::string::npos ? text.size() : next + 1;
            if (end > at && next - at > kChunkPart) break;
            end = next;
        }
        out += "do local part = function()\n";
        out.append(text, at, end - at);
        if (out.back() != '\n') out += '\n';
        out += "end part() end\n";
        at = end;
    }
    return out;
}

// A killed save leaves its temporary file ("NAME.cfg.tmpPID") and perhaps
// its backup ("NAME_bak.cfg"). Both go; a backup is put back first when the
// file itself is missing, so nothing saved is lost.
void RemoveStaleFiles(const std::string& folder, const std::string& name) {
    std::error_code ec;
    const std::string file = folder + name + ".cfg";
    const std::string backup = folder + name + "_bak.cfg";
    if (fs::is_regular_file(backup, ec)) {
        if (!fs::exists(file, ec)) fs::rename(backup, file, ec);
        fs::remove(backup, ec);
    }
    const std::string temp = name + ".cfg.tmp";
    const std::string mine = temp + std::to_string(static_cast<long>(::getpid()));  // a save in flight
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() > temp.size() && entry.compare(0, temp.size(), temp) == 0 &&
            entry.find_first_not_of("0123456789", temp.size()) == std::string::npos && entry != mine) {
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
}

}  // namespace

CookieHandler::CookieHandler() = default;

CookieHandler::~CookieHandler() { WaitForSaves(); }

void CookieHandler::Init(lua_State* L) {
    m_lua_state = L;
    m_cookie_path = WebGL_Confing::IsWebglRuntime ? std::string()
                                                  : NormalizePath(Util::GetWritablePath("") + Define::COOKIE_FILE_PATH);
    lua_newtable(L);                 // Cookies
    lua_newtable(L);                 // its guard metatable
    lua_pushcfunction(L, CheckNewType);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, Define::COOKIE_VAR);
}

std::string CookieHandler::NormalizePath(const std::string& path) {
    // Backslashes become slashes and each run of slashes one slash, in one
    // pass.
    std::string p;
    p.reserve(path.size() + 1);
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !p.empty() && p.back() == '/') continue;
        p += c;
    }
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

std::optional<std::string> CookieHandler::ResolveFolder(const std::string& ext_path) const {
    if (ext_path.empty()) return m_cookie_path;
    std::string folder = NormalizePath(ext_path);
    bool escapes = false;
    for (const auto& part : fs::path(folder))
        if (part == "..") escapes = true;
    if (!escapes && folder.front() != '/') return m_cookie_path + folder;
    if (!escapes) {
        // A full path is taken only when it lies inside the cookies folder.
        std::string root = fs::path(m_cookie_path).lexically_normal().generic_string();
        std::string inside = fs::path(folder).lexically_normal().generic_string();
        if (!root.empty() && inside.rfind(root, 0) == 0) return folder;
    }
    Log(1, FormatText("Cookie path {0} refused: it may not leave the cookies folder", ext_path));
    return std::nullopt;
}

bool CookieHandler::CreateDir(const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return true;
    return fs::create_directories(folder, ec) || fs::is_directory(folder, ec);
}

// ---- the guard --------------------------------------------------------------------------------

bool CookieHandler::SetMetaTable(lua_State* L, int index) {
    index = Absolute(L, index);
    lua_getglobal(L, Define::COOKIE_VAR);
    if (!lua_istable(L, -1) || !lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        Log(4, "Need Table to SetMetatable!");
        return false;
    }
    lua_setmetatable(L, index);
    lua_pop(L, 1);
    return true;
}

bool CookieHandler::CheckCircleAndSetMeta(lua_State* L, int index, int& count) {
    // An explicit work list instead of recursion: a C function may hold only
    // a few thousand stack slots, and the nesting bound is 10,000.
    index = Absolute(L, index);
    const int top = lua_gettop(L);
    lua_newtable(L);
    const int work = lua_gettop(L);
    int pending = 0;
    lua_pushvalue(L, index);
    lua_rawseti(L, work, ++pending);
    auto fail = [&](const char* line) {
        lua_settop(L, top);
        Log(4, line);
        return false;
    };
    while (pending > 0) {
        lua_rawgeti(L, work, pending);
        lua_pushnil(L);
        lua_rawseti(L, work, pending--);
        const int table = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            if (!IsKeyType(lua_type(L, -2))) return fail("Need Number or String Here!");
            const int vt = lua_type(L, -1);
            if (!IsValueType(vt)) return fail("Table Contains Unsupported Value! Expected [Number, String, Table].");
            if (vt == LUA_TTABLE) {
                if (count >= kMaxNesting) return fail("Table Has Cycle!");
                ++count;
                if (!SetMetaTable(L, -1)) {
                    lua_settop(L, top);
                    return false;
                }
                lua_pushvalue(L, -1);
                lua_rawseti(L, work, ++pending);
            }
            lua_pop(L, 1);
        }
        lua_settop(L, work);
    }
    lua_settop(L, top);
    return true;
}

int CookieHandler::CheckNewType(lua_State* L) {
    if (!lua_istable(L, 1)) {
        Log(4, "Need Table Here!");
        return 0;
    }
    if (!IsKeyType(lua_type(L, 2))) {
        Log(4, "Need Number or String Here!");
        return 0;
    }
    const int vt = lua_type(L, 3);
    if (!IsValueType(vt)) {
        Log(4, kCannotAdd);
        return 0;
    }
    if (vt == LUA_TTABLE) {
        int count = 0;
        if (!CheckCircleAndSetMeta(L, 3, count) || !SetMetaTable(L, 3)) {
            Log(4, kCannotAdd);
            return 0;
        }
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// ---- loading ----------------------------------------------------------------------------------

void CookieHandler::ThrowReadFailedError(const std::string& path, const std::string& message) {
    std::error_code ec;
    fs::remove(path, ec);
    Log(1, FormatText("Read cookie failed , error : {0}", message));
}

bool CookieHandler::ReadCookie4Native(const std::string& name, const std::string& folder) {
    if (!SafeName(name)) return false;
    std::optional<std::string> dir = ResolveFolder(folder);
    if (!dir) return false;
    const std::string lower = Lower(name);
    const std::string path = *dir + lower + ".cfg";
    RemoveStaleFiles(*dir, lower);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ThrowReadFailedError(path, "open cookie file failed");
        return false;
    }
    const auto size = fs::file_size(path, ec);
    if (ec || size > 12 + 2ull * Define::MAX_RAW_FILE_SIZE) {
        ThrowReadFailedError(path, "Read cfg buffer error 2");
        return false;
    }
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        ThrowReadFailedError(path, "Read cfg buffer error");
        return false;
    }
    std::string text, error;
    if (!DecodeCookieFile(file, text, error)) {
        ThrowReadFailedError(path, error);
        return false;
    }

    lua_State* L = m_lua_state;
    const int top = lua_gettop(L);
    // The file is data: its chunk sees the table "Cookies" and nothing else.
    lua_newtable(L);
    lua_getglobal(L, Define::COOKIE_VAR);
    lua_setfield(L, -2, Define::COOKIE_VAR);
    std::string message;
    const bool ran = RunDataChunk(L, text, lower.c_str(), lua_gettop(L), message,
                                  DataChunkLimits{kChunkHookEvery * kChunkHookLimit});
    lua_settop(L, top);
    if (!ran) {
        ThrowReadFailedError(path, FormatText("push cookie table to lua failed {0}", message));
        return false;
    }
    lua_settop(L, top);
    return true;
}

bool CookieHandler::CreateCookie(const std::string& cookie_name, const std::string& ext_path) {
    if (ReadCookie4Native(cookie_name, ext_path)) return true;
    lua_State* L = m_lua_state;
    const int top = lua_gettop(L);
    lua_getglobal(L, Define::COOKIE_VAR);
    if (lua_istable(L, -1)) {
        // Through the guard's own steps, so the new table is guarded even
        // when it replaces an existing one.
        lua_pushcfunction(L, CheckNewType);
        lua_pushvalue(L, -2);
        lua_pushlstring(L, cookie_name.data(), cookie_name.size());
        lua_newtable(L);
        lua_call(L, 3, 0);
    }
    lua_settop(L, top);
    return true;
}

// ---- saving -----------------------------------------------------------------------------------

bool CookieHandler::SerializeBasicType(lua_State* L, int index, std::string& out) {
    switch (lua_type(L, index)) {
        case LUA_TNUMBER:
            NumberText(lua_tonumber(L, index), out);
            return true;
        case LUA_TSTRING: {
            std::size_t len = 0;
            const char* s = lua_tolstring(L, index, &len);
            QuoteString(std::string_view(s, len), out);
            return true;
        }
        case LUA_TBOOLEAN:
            out += lua_toboolean(L, index) ? "true" : "false";
            return true;
        default:
            return false;
    }
}

bool CookieHandler::SerializeTableType(lua_State* L, int index, const std::string& path, std::string& out,
                                       const std::string& name, std::vector<const void*>& ancestors) {
    // Depth-first in each table's iteration order, without recursion: the
    // open tables and their current keys live in a work table (a C function
    // may hold only a few thousand stack slots). The path of the open table
    // is one string cut back to its parent's length on the way up, so a deep
    // table costs its text, not a copy of every path on the way down.
    index = Absolute(L, index);
    const int top = lua_gettop(L);
    lua_newtable(L);
    const int work = lua_gettop(L);  // [2d-1] = table of level d, [2d] = its current key
    std::string current = path;
    std::vector<std::size_t> parentLength;
    ancestors.assign(1, lua_topointer(L, index));
    lua_pushvalue(L, index);
    lua_rawseti(L, work, 1);
    int depth = 1;
    const auto refuse = [&](const std::string& why) {
        lua_settop(L, top);
        Log(1, FormatText("Compress Table {0} Error! {1}", name, why));
        return false;
    };
    while (depth > 0) {
        if (out.size() > static_cast<std::size_t>(Define::MAX_RAW_FILE_SIZE))
            return refuse(TooLargeText());
        lua_rawgeti(L, work, 2 * depth - 1);
        const int table = lua_gettop(L);
        lua_rawgeti(L, work, 2 * depth);
        if (lua_next(L, table) == 0) {
            lua_settop(L, work);
            lua_pushnil(L);
            lua_rawseti(L, work, 2 * depth - 1);
            --depth;
            if (!parentLength.empty()) {
                current.resize(parentLength.back());
                parentLength.pop_back();
            }
            ancestors.pop_back();
            continue;
        }
        lua_pushvalue(L, -2);
        lua_rawseti(L, work, 2 * depth);  // where the walk of this level goes on
        std::string key;
        lua_pushvalue(L, -2);  // a copy: converting the key itself would confuse lua_next
        const bool keyOk = IsKeyType(lua_type(L, -1)) && SerializeBasicType(L, -1, key);
        lua_pop(L, 1);
        const int vt = lua_type(L, -1);
        if (!keyOk || !IsValueType(vt)) {
            Log(4, kCannotWrite);
        } else if (vt == LUA_TTABLE) {
            const void* child = lua_topointer(L, -1);
            if (std::find(ancestors.begin(), ancestors.end(), child) != ancestors.end()) {
                lua_settop(L, top);
                Log(4, "Table Has Cycle!");
                return false;
            }
            if (depth >= kMaxNesting)
                return refuse(FormatText("It nests more than {0} tables deep", kMaxNesting));
            parentLength.push_back(current.size());
            current += "[" + key + "]";
            out += current;
            out += " = ";
            out += current;
            out += " or {}\n";
            ++depth;
            lua_pushvalue(L, -1);
            lua_rawseti(L, work, 2 * depth - 1);
            lua_pushnil(L);
            lua_rawseti(L, work, 2 * depth);  // a new level starts its walk afresh
            ancestors.push_back(child);
        } else {
            out += current;
            out += "[" + key + "] = ";
            SerializeBasicType(L, -1, out);
            out += '\n';
        }
        lua_settop(L, work);
    }
    lua_settop(L, top);
    if (out.size() > static_cast<std::size_t>(Define::MAX_RAW_FILE_SIZE))
        return refuse(TooLargeText());
    return true;
}

// Whether the storage can take a save now: the writer keeps a backup of the
// old file while the new one (a header and a body as long as the text) is
// written, so both must fit. A full disk is told to the script at once; what
// fails later on the writer's thread is only logged.
bool CookieHandler::RoomToSave(const std::string& folder, const std::string& name, std::size_t textBytes) {
    std::error_code ec;
    fs::path existing = folder;
    while (!existing.empty() && !fs::exists(existing, ec)) existing = existing.parent_path();
    const fs::space_info space = fs::space(existing.empty() ? fs::path(".") : existing, ec);
    if (ec) return true;  // nothing known: the writer reports what happens
    constexpr std::uintmax_t kBlock = 4096;
    auto blocks = [&](std::uintmax_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; };
    const std::uintmax_t old = fs::file_size(folder + name + ".cfg", ec);
    const std::uintmax_t needed = blocks(12 + textBytes) + (ec ? 0 : blocks(old));
    if (space.available >= needed) return true;
    Log(1, FormatText("CookieHandler save of {0} refused: {1} bytes needed, {2} free", name, needed, space.available));
    return false;
}

bool CookieHandler::WriteCookie(const std::string& file_name, const std::string& table_list,
                                const std::string& ext_path) {
    if (!SafeName(file_name)) return false;
    std::optional<std::string> folder = ResolveFolder(ext_path);
    if (!folder) return false;
    std::vector<std::string> segments;
    if (table_list.empty()) {
        segments.emplace_back(Define::COOKIE_COMMON);
    } else {
        std::size_t start = 0;
        while (true) {
            std::size_t dot = table_list.find('.', start);
            segments.push_back(table_list.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
    }

    lua_State* L = m_lua_state;
    const int top = lua_gettop(L);
    std::string text = std::string(Define::COOKIE_VAR) + " = " + Define::COOKIE_VAR + " or {}\n";
    std::string path = Define::COOKIE_VAR;
    lua_getglobal(L, Define::COOKIE_VAR);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        lua_pushlstring(L, segments[i].data(), segments[i].size());
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            if (i + 1 == segments.size()) Log(4, "Need Table Here!");
            lua_settop(L, top);
            return false;
        }
        lua_remove(L, -2);
        std::string key;
        QuoteString(segments[i], key);
        const std::string next = path + "[" + key + "]";
        text += next + " = " + next + " or {}\n";
        path = next;
    }
    std::vector<const void*> ancestors;
    const bool ok = SerializeTableType(L, -1, path, text, Lower(file_name), ancestors);
    lua_settop(L, top);
    if (!ok) return false;
    if (!RoomToSave(*folder, Lower(file_name), text.size())) return false;

    CookieHeadData request{Lower(file_name), *folder, SplitIntoParts(text)};
    const std::string key = request.extpath + request.filename;
    std::lock_guard<std::mutex> lock(visitDicLockObj);
    FileQueue& queue = m_cookie_control_lock[key];
    queue.pending.push_back(std::move(request));
    if (!queue.writing) {
        queue.writing = true;
        ++running_;
        writers_.emplace_back(&CookieHandler::ThreadCookieSave, this, key);
    }
    return true;
}

void CookieHandler::ThreadCookieSave(const std::string& key) {
    std::unique_lock<std::mutex> lock(visitDicLockObj);
    FileQueue& queue = m_cookie_control_lock[key];
    while (!queue.pending.empty()) {
        // Saves of one file are written in request order; when several wait,
        // only the newest is written, as it would overwrite the others.
        CookieHeadData request = std::move(queue.pending.back());
        queue.pending.clear();
        lock.unlock();
        SaveToFile(request.filename, request.builder, request.extpath);
        lock.lock();
    }
    queue.writing = false;
    --running_;
    idle_.notify_all();
}

void CookieHandler::WaitForSaves() {
    std::vector<std::thread> done;
    {
        std::unique_lock<std::mutex> lock(visitDicLockObj);
        idle_.wait(lock, [this] { return running_ == 0; });
        done.swap(writers_);
    }
    for (auto& t : done) t.join();
}

void CookieHandler::SaveToFile(const std::string& name, const std::string& text, const std::string& folder) {
    CreateDir(folder);
    RemoveStaleFiles(folder, name);
    const std::string file = folder + name + ".cfg";
    const std::string backup = folder + name + "_bak.cfg";
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!EncodeCookieFile(text, bytes, error)) {
        Log(1, FormatText("Compress Table {0} Error! {1}", name, error));
        return;
    }
    std::error_code ec;
    if (fs::exists(file, ec)) {
        fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            Log(3, "CookieHandler copy file failed");
            return;
        }
    }
    // The new file replaces the old one in one rename: a crash leaves either.
    if (!native::pak::WriteFileAtomically(file, bytes, error)) {
        Log(1, FormatText("CookieHandler write file failed , error :  {0}\n try save again.", error));
        if (!native::pak::WriteFileAtomically(file, bytes, error)) {
            Log(1, FormatText("CookieHandler write file failed , error :  {0}\n Copy back file to source file  ",
                              error));
            if (!fs::exists(file, ec) && fs::exists(backup, ec))
                fs::copy_file(backup, file, fs::copy_options::overwrite_existing, ec);
        }
    }
    if (fs::exists(backup, ec)) {
        fs::remove(backup, ec);
        if (ec) Log(3, "Cookie handler delete file failed. ");
    }
}

}  // namespace wc
