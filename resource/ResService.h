#pragma once
// The resource version service: for each relative resource path it decides
// which local source holds the newest copy (the writable folder, the
// downloaded data database, the package data database or the packaged files)
// and returns the bytes or a full path. It keeps the local and remote version
// lists, the client records of the update database, and owns the download
// queue.
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/crypto/SignedList.h"
#include "core/settings/Settings.h"
#include "resource/FileHelperEx.h"
#include "resource/SQLTools.h"

namespace wc {

class ResDownloadManager;

// The publisher's public key for signed updates: a file of the packaged
// folder, by asset path. Without the file updates are taken unsigned.
inline constexpr Setting kUpdatePublicKeyFile{"update.public_key_file", "update/publisher.pub"};

// What a download must hash to. required with an empty sha256: the file is
// refused (a key is set and nothing verified names it).
struct ExpectedHash {
    bool required = false;
    std::string sha256;
};

enum class LocalResourceStatus : std::int32_t {
    READ_STREAMINGASSETS = 0,
    READ_PERSISTENTDATA = 1,
    READ_DATABASE_FROM_NET = 2,
    READ_DATABASE_FROM_PACKAGE = 3,
    RESOURCE_NOT_FOUND = 4,
};

const char* LocalResourceStatusName(LocalResourceStatus status);

// What the service needs of the client configuration and the platform, set by
// the driver at start-up (and by tests).
struct ResServiceEnv {
    // The global version on the web build (the engine version number).
    int webGlobalVersion = 137544;
    // Expansion-file mode: packaged resources come from the expansion file.
    bool openObb = false;
    // Reads a file of the expansion file by relative path.
    std::function<std::optional<Bytes>(const std::string&)> readObbBytes;
};

class ResService {
public:
    struct ResInfo {
        int size = 0;
        int version = 0;
        std::string md5;
        // False when the entry's version could not be read from the list.
        bool readable = true;
    };

    // Answer of GetResLoadInfo, owned by its caller.
    class ResLoadInfo {
    public:
        ResLoadInfo(ResService& service, std::string name, LocalResourceStatus status)
            : m_name(std::move(name)), m_status(status), service_(&service) {}
        bool Exist() const { return m_status != LocalResourceStatus::RESOURCE_NOT_FOUND; }
        bool CanLoadWithPath() const;
        // The full path to load from; empty when the resource is missing or
        // held in a database.
        std::string GetPathForLoadfromfile();
        // The bytes; null when the resource is missing or unreadable.
        const Bytes* GetData();
        std::string ToString() const;

        std::string m_name;
        LocalResourceStatus m_status;
        std::optional<std::string> m_path_for_loadfromfile;
        std::optional<Bytes> m_data;

    private:
        ResService* service_;
    };

    // The update database, the downloaded data database, file and list names.
    static constexpr const char* kInfoDbName = "pack/rawpack/update_res.zwdb";
    static constexpr const char* kLocalResJson = "pack/rawpack/local_res.json";
    static constexpr const char* kVersionTxt = "version/version.txt";
    static constexpr const char* BundlePathHeader = "/assetbundle/android/";

    ResService();
    ~ResService();
    ResService(const ResService&) = delete;
    ResService& operator=(const ResService&) = delete;

    static ResService& GetInstance();

    void SetEnv(ResServiceEnv env) { env_ = std::move(env); }
    const ResServiceEnv& Env() const { return env_; }
    // The download manager the service owns: it fetches files that are
    // missing or older than the remote list.
    ResDownloadManager& DownloadQueue() { return *queue_; }

    // Life cycle and lists.
    void Reset();
    // Opens the update database unless it is open.
    void OpenInfoDB();
    void CloseAllDB();
    void OpenDataNetDB();
    void CloseDataNetDB();
    void OpenDataPackageDB() {}
    std::string GetDataDBPath() const;
    bool VerifyDataDB();
    void InitLocalVersionJson();
    void ReloadRemoteVersionJson();
    // Whether the remote version list in the writable folder parses.
    bool RemoteVersionListReads();
    void ReloadRemainFileJson();
    void OnUpdateFinish();
    void ClearList();
    void ClearResourceStatusCache() {}
    // Starts the download workers (again after a stop; running ones stay).
    void Start();
    // Per-frame step of the downloads on the main thread: dispatch, results,
    // retries, the silent download.
    void Update(float deltaTime);
    void OnDestroy();
    // The silent download's priority list; nothing when it cannot be read.
    std::optional<std::vector<std::string>> ReadResPriorityList();

    bool InfoDbOpen() const { return m_info_db.handle != nullptr; }
    // Why the update database did not open at the last Reset (None when it
    // did). A storage failure leaves the file for the next Reset.
    DbFault InfoDbFault() const { return infoDbFault_; }
    bool DataNetDbOpen() const { return m_data_db_from_net.handle != nullptr; }

    // Versions and decisions.
    int GetRemoteResVersion(std::string_view path);
    std::string GetRemoteResMd5(std::string_view path) const;
    int GetRemoteResSize(std::string_view path) const;
    int GetLocalResVersion(std::string_view path);
    int GetLocalInfoDBResVersion(std::string_view path);
    int GetLocalNetDBResVersion(std::string_view path);
    int GetLocalPackageDBResVersion(std::string_view path);
    int GetLocalJsonResVersion(std::string_view path);
    bool CheckIsNeedUpdate(std::string_view file);
    bool CheckIsNeedUpdate(std::string_view file, int remoteVersion);
    int BatchEnsureFileList(const std::vector<std::string>& filelist, std::vector<std::string>& output);
    LocalResourceStatus GetLocalResourceStatus(std::string_view path);
    ResLoadInfo GetResLoadInfo(std::string_view path);

    // Reads and paths. A null answer is nothing / the empty text.
    std::optional<Bytes> ReadFileWithVersion(std::string_view path);
    std::optional<Bytes> ReadFileWithVersion(std::string_view path, LocalResourceStatus status);
    std::string GetFilePathWithVersion(std::string_view path);
    std::string GetFilePathWithVersion(std::string_view path, LocalResourceStatus status);
    std::string GetFilePathWithVersionForLoadFromFile(std::string_view path, LocalResourceStatus status);
    std::optional<Bytes> GetDataFromNetDB(std::string_view path);
    std::optional<Bytes> GetDataFromPackageDB(std::string_view path);
    // Records a file written to the writable folder. Any thread.
    void UpdateRes(std::string_view path, int version, std::string_view md5);
    // Drops the record of path before its file changes, so that a process
    // ended between the file and its new record leaves no record naming other
    // bytes (the file is then fetched again). Any thread.
    void ForgetRes(std::string_view path);
    // Writes data to the writable copy of path and records it. Any thread.
    bool UpdateResData(std::string_view path, int version, std::string_view md5, std::span<const std::uint8_t> data);

    // Signed updates. LoadUpdateKey reads the packaged public key (the
    // setting above) and warns once per service when there is none;
    // SetUpdateKey gives it directly (tests).
    void LoadUpdateKey();
    void SetUpdateKey(std::optional<UpdateKey> key, bool configured);
    bool HasUpdateKey() const { return keyConfigured_; }
    // The key, or nothing when it is configured but unreadable.
    const std::optional<UpdateKey>& UpdateKeyValue() const { return updateKey_; }
    // The list the current update verified; any thread.
    void SetVerifiedList(std::shared_ptr<const VerifiedList> list);
    std::shared_ptr<const VerifiedList> GetVerifiedList() const;
    // Script code (packages and loose scripts) by its file name.
    static bool IsScriptCode(std::string_view path);
    // What a download or an extracted entry of path must hash to; any thread.
    ExpectedHash ExpectedSha256(std::string_view path) const;
    // The bytes of a script the client runs, writable copy first: that copy
    // only when the update database records it with the MD5 it has now
    // (it came through an update); otherwise the packaged copy, with one
    // warning naming the file.
    std::optional<Bytes> ReadRecordedScript(std::string_view path);
    // The MD5 the update database records for path (empty when none).
    std::string GetLocalInfoDBResMd5(std::string_view path);

    // Client records.
    int GetClientInfo(std::string_view key);
    void SetClientInfo(std::string_view key, int value);
    int GetGlobalVersion();
    void SetGlobalVersion(int v) { SetClientInfo("local_version", v); }
    int GetOriginVersion() { return GetClientInfo("origin_version"); }
    void SetOriginVersion(int v) { SetClientInfo("origin_version", v); }
    int GetTempVersion();
    void SetTempVersion(int v);
    int getInstallNumber() { return GetClientInfo("installed_number"); }
    void SetInstallNumber(int v);
    int GetOriginLevel() { return GetClientInfo("origin_level"); }
    void SetOriginLevel(int v) { SetClientInfo("origin_level", v); }
    int GetLocalLevel() { return GetClientInfo("local_level"); }
    void SetLocalLevel(int v) { SetClientInfo("local_level", v); }
    bool CheckFirstEnterGame() { return GetClientInfo("first_game") == 0; }
    void SetFirstEnterGameFlag(bool flag) { SetClientInfo("first_game", flag ? 0 : 1); }
    bool NeverDownloadSqlite() { return GetClientInfo("never_download_sqlite") == 1; }
    // Level 40 is the full package.
    bool IsFullPackage() { return GetLocalLevel() == 40; }

    // Lists, read by the download queue and the hot update.
    const std::optional<std::unordered_map<std::string, ResInfo>>& LocalResList() const { return local_res_list; }
    const std::optional<std::map<std::string, ResInfo>>& RemoteResList() const { return remote_res_list; }

    int ResDownloadTimeoutSecond = 120;
    std::optional<std::vector<std::string>> remainFileList;
    bool ignoreRemainJson = false;
    bool BResReadOutSide = false;
    bool BOpenDatabaseWithSyncOff = false;
    bool BCheckMd5 = false;

private:
    // A database handle with the statements the service reuses on it.
    struct VersionDb {
        DbHandle handle = nullptr;
        std::unique_ptr<PreparedQuery> selVersion, selMd5, selData, selInfo, setInfo, setFile, delFile;
        void PrepareStatements(bool writable);
        void Close();
    };

    int ReadVersion(VersionDb& db, const std::string& normalized);
    std::optional<Bytes> ReadData(VersionDb& db, const std::string& normalized);
    int ReadInfo(VersionDb& db, std::string_view key);
    int JsonVersion(const std::string& normalized);
    // Normalises path; empty when it would leave its root (error logged).
    static std::string Checked(std::string_view path);
    std::optional<std::map<std::string, ResInfo>> ReadVersionList(const std::string& text, const char* file);
    std::optional<std::vector<std::string>> ReadPathList(const std::string& text, std::string* error = nullptr);
    // The path of a local resource for its status: for a read by the
    // resource service, or for a load straight from the file.
    std::string PathWithVersion(std::string_view path, LocalResourceStatus status, bool forLoadFromFile);
    // The status of path; with outside reading, also the writable file a
    // bundle can be loaded from when the decision already found it there.
    LocalResourceStatus DecideStatus(std::string_view path, std::string* writableFile);
    std::string RemoteVersionFile() const;
    std::string RemainFile() const;

    ResServiceEnv env_;
    std::unique_ptr<ResDownloadManager> queue_;
    // Guards opening and closing against worker threads that write records.
    mutable std::shared_mutex dbLock_;
    VersionDb m_info_db;
    DbFault infoDbFault_ = DbFault::None;
    VersionDb m_data_db_from_net;
    VersionDb m_data_db_from_package;
    std::optional<std::unordered_map<std::string, ResInfo>> local_res_list;
    std::optional<std::map<std::string, ResInfo>> remote_res_list;
    int m_temp_version = INT_MIN;
    bool keyConfigured_ = false;
    bool keyLoaded_ = false;
    std::optional<UpdateKey> updateKey_;
    mutable std::mutex verifiedLock_;
    std::shared_ptr<const VerifiedList> verified_;
    std::vector<std::string> scriptWarned_;
};

}  // namespace wc
