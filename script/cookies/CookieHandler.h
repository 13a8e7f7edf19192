#pragma once
// Saved script tables: the guarded global table "Cookies", saving a subtree
// of it as Lua source text into a ".cfg" file below the writable folder's
// "./cookies/", and loading such a file back as data.
//
// The Lua state is touched on the main thread only. Saves are written by a
// writer thread per file, one save after the other in request order; a save
// goes to a temporary file that is then renamed over the old one.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct lua_State;

namespace wc {

struct CookieHeadData {
    std::string filename;  // lower case
    std::string extpath;   // resolved folder, ends with "/"
    std::string builder;   // the source text
};

class CookieHandler {
public:
    CookieHandler();
    ~CookieHandler();  // waits for the saves in flight

    void Init(lua_State* L);
    // Loads the saved file of cookie_name, else sets Cookies[cookie_name] to
    // a new empty table. True.
    bool CreateCookie(const std::string& cookie_name, const std::string& ext_path);
    // Starts a save of the subtree; false when nothing is saved (no such
    // table, a value that cannot be written, or no room on the storage).
    bool WriteCookie(const std::string& file_name, const std::string& table_list, const std::string& ext_path);
    bool ReadCookie4Native(const std::string& name, const std::string& folder);
    bool ReadCookie(const std::string& name, const std::string& folder) { return ReadCookie4Native(name, folder); }

    // The guard: __newindex of every table in "Cookies".
    static int CheckNewType(lua_State* L);
    static bool SetMetaTable(lua_State* L, int index);
    static bool CheckCircleAndSetMeta(lua_State* L, int index, int& count);

    static void SaveToFile(const std::string& name, const std::string& text, const std::string& folder);
    static bool CreateDir(const std::string& folder);
    static bool RoomToSave(const std::string& folder, const std::string& name, std::size_t textBytes);
    static std::string NormalizePath(const std::string& path);
    const std::string& GetCookiePath() const { return m_cookie_path; }

    // Blocks until every requested save has been written (quit, tests).
    void WaitForSaves();

    lua_State* m_lua_state = nullptr;
    std::string m_cookie_path;

private:
    struct FileQueue {
        std::deque<CookieHeadData> pending;
        bool writing = false;
    };
    void ThreadCookieSave(const std::string& filename);
    // The folder a call works in: the default folder, or ext_path when it
    // stays inside it. nullopt (logged) for a path that would leave it.
    std::optional<std::string> ResolveFolder(const std::string& ext_path) const;
    // Appends the lines of the table at `index` below `path`; false (logged,
    // with `name` the file's name) when it cannot be saved.
    bool SerializeTableType(lua_State* L, int index, const std::string& path, std::string& out,
                            const std::string& name, std::vector<const void*>& ancestors);
    static bool SerializeBasicType(lua_State* L, int index, std::string& out);
    static void ThrowReadFailedError(const std::string& path, const std::string& message);

    // The lock of the queue map (the per-file queues), and the writer threads.
    std::mutex visitDicLockObj;
    std::condition_variable idle_;
    std::map<std::string, FileQueue> m_cookie_control_lock;
    std::vector<std::thread> writers_;
    int running_ = 0;
};

}  // namespace wc
