/*
 * Decides which local copy of a resource is the newest, reads it or gives its path, and keeps the
 * records of what updates have stored. Versions come from the info database, the downloaded and
 * packaged data databases and the packaged JSON list; DecideStatus compares them and the read and
 * path methods follow its answer. Reset closes the databases, then opens the info and downloaded
 * ones and loads the lists. A shared lock is held for each query and an exclusive one for opening
 * and closing, so a handle cannot vanish during a query. Paths pass through Checked, which returns
 * empty for one that leaves its root.
 */
#include "resource/ResService.h"

#include "resource/download/ResDownloadManager.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <set>

#include <sys/stat.h>

#include "core/helpers/StringUtil.h"
#include "core/log/ZLog.h"
#include "core/crypto/Md5.h"
#include "core/crypto/ROTEncrypt.h"
#include "core/json/JsonHelper.h"
#include "core/util/Util.h"
#include "engine/app/KeyValueText.h"
#include "core/util/WebGL_Confing.h"

namespace wc {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSelectVersion = "SELECT version FROM update_file_info WHERE path=?";
// A row stored with version 0 yields no MD5, so for the hash look-up it counts as no record.
constexpr const char* kSelectMd5 = "SELECT md5 FROM update_file_info WHERE path=? AND version>0";
constexpr const char* kSelectData = "SELECT data FROM update_file_info WHERE path=?";
constexpr const char* kSelectInfo = "SELECT info_value FROM client_info WHERE info_type=?";
// REPLACE acts on a unique key conflict, so this and the next statement need a unique key on their
// first column; without it old rows would stay beside the new ones.
constexpr const char* kWriteInfo = "INSERT OR REPLACE INTO client_info(info_type,info_value) VALUES(?,?)";
constexpr const char* kWriteFile = "INSERT OR REPLACE INTO update_file_info(path,version,md5) VALUES(?,?,?)";
constexpr const char* kForgetFile = "DELETE FROM update_file_info WHERE path=?";

// What is at a writable path, from one stat: outside reading counts anything
// there as the writable copy, while a load from a path needs a regular file.
struct WritableEntry {
    bool exists = false;
    bool regular = false;
};

WritableEntry StatWritable(const std::string& full) {
    struct stat st {};
    // An empty path and a failed stat both read as "nothing there".
    if (full.empty() || ::stat(full.c_str(), &st) != 0) return {};
    return {true, S_ISREG(st.st_mode)};
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // The search resumes after the inserted text. With "scriptspak" replaced by
        // "scriptspak_source" the new text contains the old one, and a search from the same
        // position would never end.
        pos += to.size();
    }
    return s;
}


}  // namespace

const char* LocalResourceStatusName(LocalResourceStatus status) {
    switch (status) {
        case LocalResourceStatus::READ_STREAMINGASSETS: return "READ_STREAMINGASSETS";
        case LocalResourceStatus::READ_PERSISTENTDATA: return "READ_PERSISTENTDATA";
        case LocalResourceStatus::READ_DATABASE_FROM_NET: return "READ_DATABASE_FROM_NET";
        case LocalResourceStatus::READ_DATABASE_FROM_PACKAGE: return "READ_DATABASE_FROM_PACKAGE";
        case LocalResourceStatus::RESOURCE_NOT_FOUND: return "RESOURCE_NOT_FOUND";
    }
    // Reached for a value outside the enumeration, which a cast can produce.
    return "RESOURCE_NOT_FOUND";
}

// ---- the database handles -------------------------------------------------

void ResService::VersionDb::PrepareStatements(bool writable) {
    selVersion = std::make_unique<PreparedQuery>(handle, kSelectVersion);
    selMd5 = std::make_unique<PreparedQuery>(handle, kSelectMd5);
    selData = std::make_unique<PreparedQuery>(handle, kSelectData);
    selInfo = std::make_unique<PreparedQuery>(handle, kSelectInfo);
    // A database opened without these three has null write statements, and the writing methods
    // test for null before use.
    if (writable) {
        setInfo = std::make_unique<PreparedQuery>(handle, kWriteInfo);
        setFile = std::make_unique<PreparedQuery>(handle, kWriteFile);
        delFile = std::make_unique<PreparedQuery>(handle, kForgetFile);
    }
}

// The statements go before the handle they were prepared on, since SQLite does not fully close a
// connection while prepared statements on it remain.
void ResService::VersionDb::Close() {
    selVersion.reset();
    selMd5.reset();
    selData.reset();
    selInfo.reset();
    setInfo.reset();
    setFile.reset();
    delFile.reset();
    SQLTools::CloseDB(handle);
}

// Returns 0 for a closed database, a missing row and a stored 0 alike, so callers can treat 0 as
// "not held here". The caller passes a path that is already normalised, as the row key is compared
// exactly.
int ResService::ReadVersion(VersionDb& db, const std::string& normalized) {
    std::shared_lock<std::shared_mutex> g(dbLock_);
    if (db.handle == nullptr || !db.selVersion) return 0;
    SqlParam p[] = {std::string_view(normalized)};
    return db.selVersion->QueryInt(p).value_or(0);
}

std::optional<Bytes> ResService::ReadData(VersionDb& db, const std::string& normalized) {
    // Held until the bytes are copied out, so closing the database waits for the query to finish.
    std::shared_lock<std::shared_mutex> g(dbLock_);
    if (db.handle == nullptr || !db.selData) return std::nullopt;
    SqlParam p[] = {std::string_view(normalized)};
    return db.selData->QueryBlob(p);
}

int ResService::ReadInfo(VersionDb& db, std::string_view key) {
    std::shared_lock<std::shared_mutex> g(dbLock_);
    if (db.handle == nullptr || !db.selInfo) return 0;
    SqlParam p[] = {key};
    return db.selInfo->QueryInt(p).value_or(0);
}

// ---- life cycle -------------------------------------------------------------

ResService::ResService() : queue_(std::make_unique<ResDownloadManager>(*this)) {}

ResService::~ResService() {
    // The workers end before the databases they write records to close.
    queue_.reset();
    CloseAllDB();
}

ResService& ResService::GetInstance() {
    static ResService mInstance;
    return mInstance;
}


// Joining to an empty root gives the checked relative path, which serves as the key for the
// databases and lists. Callers must treat an empty result as a refusal.
std::string ResService::Checked(std::string_view path) { return Util::JoinRootPath("", path); }

void ResService::Reset() {
    // Closing comes first because both open functions return early when their handle is still set,
    // which would leave the old database in use after a file was replaced.
    CloseAllDB();
    LoadUpdateKey();
    OpenInfoDB();
    OpenDataNetDB();
    InitLocalVersionJson();
}

void ResService::OpenInfoDB() {
    {
        std::unique_lock<std::shared_mutex> g(dbLock_);
        // A repeated call is harmless: an open database keeps its handle and statements.
        if (m_info_db.handle != nullptr) return;
        if (!SQLTools::OpenOrCreateDB(m_info_db.handle, kInfoDbName, true, &infoDbFault_)) {
            ZLog::LogError("open info db error");
        } else {
            // One of two modes is set before the statements are prepared: synchronous writes off,
            // or a write-ahead log.
            if (BOpenDatabaseWithSyncOff && m_info_db.handle != nullptr) {
                ZLog::Log("[key-path]:Open Info DataBase With Sync Off");
                SQLTools::SetDBSyncModeOff(m_info_db.handle);
            } else {
                SQLTools::SetDBWriteAheadLog(m_info_db.handle);
            }
            m_info_db.PrepareStatements(true);
        }
    }
}

void ResService::CloseAllDB() {
    // Waits for running queries to release their shared locks. The lock is not recursive, so a
    // caller must not already hold it.
    std::unique_lock<std::shared_mutex> g(dbLock_);
    m_info_db.Close();
    // The cached "tmp_version" belongs to the database just closed: the one
    // opened next (rebuilt, replaced) is read afresh, and a set of the old
    // cached value must still reach it.
    m_temp_version = INT_MIN;
    m_data_db_from_net.Close();
    m_data_db_from_package.Close();
}

void ResService::OpenDataNetDB() {
    std::unique_lock<std::shared_mutex> g(dbLock_);
    if (m_data_db_from_net.handle != nullptr) {
        ZLog::LogWarning("OpenDataNetDB\tData DB already opened.");
        return;
    }
    std::string file = Util::GetWritablePath(GetDataDBPath());
    if (SQLTools::OpenDB(m_data_db_from_net.handle, file)) {
        if (BOpenDatabaseWithSyncOff) {
            ZLog::Log("[key-path]:Open Data DataBase With Sync Off");
            SQLTools::SetDBSyncModeOff(m_data_db_from_net.handle);
        }
        // This database is read but not recorded to here, so the write statements stay null.
        m_data_db_from_net.PrepareStatements(false);
    } else {
        ZLog::LogWarning("OpenDataNetDB open data db error");
    }
}

void ResService::CloseDataNetDB() {
    std::unique_lock<std::shared_mutex> g(dbLock_);
    m_data_db_from_net.Close();
}

std::string ResService::GetDataDBPath() const {
    // The whole relative path goes through Encode, folders included, so code that places this file
    // must take the name from here.
    return ROTEncrypt::Encode(FormatText("pack/dbpack/{0}_data_res.zwdb", Util::GetResPlatform(false)));
}

bool ResService::VerifyDataDB() {
    int level = ReadInfo(m_data_db_from_net, "db_level");
    int version = ReadInfo(m_data_db_from_net, "db_version");
    int sqlLevel = ReadInfo(m_data_db_from_net, "db_sql_level");
    ZLog::Log("Data DB Info\tdb_level[{0}]\tdb_version[{1}]\tdb_sql_level[{2}]", level, version, sqlLevel);
    // The version alone decides; the other two values are just logged. A database that is closed
    // or has no such row reads as 0 and fails the check.
    return version > 0;
}

void ResService::Start() { queue_->Start(); }

void ResService::Update(float deltaTime) { queue_->Update(deltaTime); }

void ResService::OnDestroy() {
    // The queue stops before the databases close, for the reason given in the destructor.
    queue_->OnDestroy();
    CloseAllDB();
}

// ---- version lists ------------------------------------------------------------

std::optional<std::map<std::string, ResService::ResInfo>> ResService::ReadVersionList(const std::string& text,
                                                                                     const char* file) {
    // Nothing is returned when the text is not a JSON object, while "{}" gives an empty map;
    // RemoteVersionListReads depends on that difference.
    auto json = JsonHelper::ToObject<nlohmann::json>(text);
    if (!json || !json->is_object()) {
        ZLog::LogWarning("version list {0} does not parse, read as empty", file);
        return std::nullopt;
    }
    std::map<std::string, ResInfo> out;
    for (auto it = json->begin(); it != json->end(); ++it) {
        std::string path = Checked(it.key());
        if (path.empty()) continue;  // it would leave its root: never read, written or downloaded
        ResInfo info;
        const auto& v = it.value();
        if (v.is_object()) {
            // A bad or missing field does not drop the entry. Without an integer version it is
            // kept but marked unreadable, and JsonVersion then reports 0 for it.
            if (auto s = v.find("size"); s != v.end()) JsonHelper::Integer(*s, info.size);
            if (auto ver = v.find("version"); ver != v.end())
                info.readable = JsonHelper::Integer(*ver, info.version);
            else
                info.readable = false;
            if (auto m = v.find("md5"); m != v.end() && m->is_string()) info.md5 = m->get<std::string>();
        } else {
            info.readable = false;
        }
        // Two spellings that Checked turns into the same path share one entry, and the later one
        // replaces the earlier.
        out[std::move(path)] = std::move(info);
    }
    return out;
}

// Entries that are not strings and paths that are refused are skipped without a message, so the
// result can be shorter than the array.
std::optional<std::vector<std::string>> ResService::ReadPathList(const std::string& text, std::string* error) {
    auto json = JsonHelper::ToObject<nlohmann::json>(text, error);
    if (!json) return std::nullopt;
    if (!json->is_array()) {
        if (error) *error = "not a JSON array of paths";
        return std::nullopt;
    }
    std::vector<std::string> out;
    for (const auto& e : *json) {
        if (!e.is_string()) continue;
        std::string path = Checked(e.get<std::string>());
        if (!path.empty()) out.push_back(std::move(path));
    }
    return out;
}

std::string ResService::RemoteVersionFile() const {
    return "version/remote/" + Util::GetResPlatform(false) + "_remote_file.json";
}

std::string ResService::RemainFile() const {
    return "version/remote/" + Util::GetResPlatform(false) + "_remain_file.json";
}

void ResService::InitLocalVersionJson() {
    // A filled list is kept, so a second Reset does not parse the packaged file again; an empty
    // one is tried anew.
    if (local_res_list && !local_res_list->empty()) return;
    auto list = ReadVersionList(FileHelperEx::Instance().ReadAllTextInStreamingAsset(kLocalResJson), kLocalResJson);
    // Emplaced before the test, so that after a parse failure the list exists and is empty.
    local_res_list.emplace();
    if (!list) return;
    local_res_list->reserve(list->size());
    for (auto& [k, v] : *list) local_res_list->emplace(k, std::move(v));
}

void ResService::ReloadRemoteVersionJson() {
    std::string file = RemoteVersionFile();
    auto list = ReadVersionList(FileHelperEx::Instance().ReadAllText(file), file.c_str());
    // The old list is replaced even when the file does not parse. Remote versions then read as 0
    // and CheckIsNeedUpdate asks for no downloads.
    remote_res_list = list ? std::move(*list) : std::map<std::string, ResInfo>{};
    ZLog::Log("reload remote version json finish: {0}", remote_res_list->size());
}

// Parses the file just to learn whether it is usable; the list in memory stays as it was.
bool ResService::RemoteVersionListReads() {
    const std::string file = RemoteVersionFile();
    return ReadVersionList(FileHelperEx::Instance().ReadAllText(file), file.c_str()).has_value();
}

void ResService::ReloadRemainFileJson() {
    if (ignoreRemainJson) {
        // The remain list is built from the remote one in this mode, so an absent or empty remote
        // list is loaded first. The reload leaves a list in place even on failure, which makes the
        // dereference below valid.
        if (!remote_res_list || remote_res_list->empty()) {
            ZLog::LogWarning("ReloadRemainFileJson   loading remain.json from remote.json,but remote.json is empty.");
            ReloadRemoteVersionJson();
        }
        std::vector<std::string> list;
        list.reserve(remote_res_list->size());
        for (const auto& [k, v] : *remote_res_list) list.push_back(k);
        remainFileList = std::move(list);
    } else {
        std::string file = RemainFile();
        auto list = ReadPathList(FileHelperEx::Instance().ReadAllText(file));
        if (!list) ZLog::LogWarning("version list {0} does not parse, read as empty", file);
        remainFileList = list ? std::move(*list) : std::vector<std::string>{};
    }
    ZLog::Log("ResService.ReloadRemainFileJson\tremainFileList.Length[{0}]", remainFileList->size());
}

std::optional<std::vector<std::string>> ResService::ReadResPriorityList() {
    std::string file = FormatText("/misc/{0}/res_priority.json", Util::GetResPlatform(false));
    std::string error;
    auto list = ReadPathList(FileHelperEx::Instance().ReadAllText(file), &error);
    if (!list) {
        ZLog::Log("===>> run into catch with error: {0}", error);
        // Unlike the remain list, a failure here is passed on as nothing, so the caller can tell
        // it from an empty priority list.
        return std::nullopt;
    }
    ZLog::Log("===>> read res_priority.json complete");
    return list;
}

void ResService::OnUpdateFinish() {
    ZLog::Log("ResService.OnUpdateFinish");
    if (!IsFullPackage()) {
        // The remote list comes first, because the remain list may be copied from it.
        ReloadRemoteVersionJson();
        ReloadRemainFileJson();
    }
    SetClientInfo("never_download_sqlite", 1);
}

void ResService::ClearList() {
    if (!IsFullPackage()) return;
    ZLog::Log("ResService clear  local res md5 and remote_res_list");
    // Versions stay and just the hashes go, so version comparisons against the packaged list still
    // work.
    if (local_res_list)
        for (auto& [k, v] : *local_res_list) v.md5.clear();
    // Leaves an empty list in place of the old one, after which look-ups find no remote version.
    remote_res_list.emplace();
}

// ---- versions and decisions -----------------------------------------------------

int ResService::GetRemoteResVersion(std::string_view path) {
    // Returns 0 both before a list is loaded and for a path that is not listed, but logs just the
    // second case. The path is normalised to match the form of the list's keys.
    if (!remote_res_list) return 0;
    auto it = remote_res_list->find(Util::NormalizePath(path));
    if (it == remote_res_list->end()) {
        ZLog::LogWarning("GetRemoteResVersion error {0} not exist in remote_res_list  resLevel:{1}", std::string(path),
                         GetLocalLevel());
        return 0;
    }
    return it->second.version;
}

std::string ResService::GetRemoteResMd5(std::string_view path) const {
    if (!remote_res_list) return {};
    auto it = remote_res_list->find(Util::NormalizePath(path));
    return it == remote_res_list->end() ? std::string() : it->second.md5;
}

int ResService::GetRemoteResSize(std::string_view path) const {
    if (!remote_res_list) return 0;
    auto it = remote_res_list->find(Util::NormalizePath(path));
    return it == remote_res_list->end() ? 0 : it->second.size;
}

// Expects a path that is already normalised. An entry without a readable version counts as 0, the
// same as no entry.
int ResService::JsonVersion(const std::string& normalized) {
    if (!local_res_list) return 0;
    auto it = local_res_list->find(normalized);
    if (it == local_res_list->end()) return 0;
    if (!it->second.readable) {
        ZLog::Log("GetLocalJsonResVersion pat[{0}]   error[{1}]", normalized, "the entry has no integer version");
        return 0;
    }
    return it->second.version;
}

// ---- signed updates ---------------------------------------------------------

void ResService::LoadUpdateKey() {
    if (keyLoaded_) return;
    // Set before the work, so a missing or damaged key is reported once and not looked for again
    // on the next Reset.
    keyLoaded_ = true;
    const std::string file = kUpdatePublicKeyFile.Value();
    const auto pem = file.empty() ? std::nullopt : FileHelperEx::Instance().ReadAllBytesInStreamingAsset(file);
    if (!pem) {
        ZLog::LogWarning("[KeyPath] updates are not signed: the packaged folder holds no update key ({0})", file);
        // A missing key file means "not configured", and ExpectedSha256 then asks for no hash.
        SetUpdateKey(std::nullopt, false);
        return;
    }
    std::string error;
    auto key = UpdateKey::ReadPublic(std::string_view(reinterpret_cast<const char*>(pem->data()), pem->size()), error);
    if (!key) ZLog::LogError("[KeyPath] the update key {0} is damaged ({1}): every update is refused", file, error);
    // A damaged key still counts as configured, with no key held. Treating it like a missing one
    // would switch the hash checks off.
    SetUpdateKey(std::move(key), true);
}

void ResService::SetUpdateKey(std::optional<UpdateKey> key, bool configured) {
    keyLoaded_ = true;
    updateKey_ = std::move(key);
    keyConfigured_ = configured;
    // The held list belongs to the former key, so it is dropped along with it.
    SetVerifiedList(nullptr);
}

void ResService::SetVerifiedList(std::shared_ptr<const VerifiedList> list) {
    // Readers receive their own shared pointer, so a list in use by another thread outlives its
    // replacement here.
    std::lock_guard<std::mutex> g(verifiedLock_);
    verified_ = std::move(list);
}

std::shared_ptr<const VerifiedList> ResService::GetVerifiedList() const {
    std::lock_guard<std::mutex> g(verifiedLock_);
    return verified_;
}

bool ResService::IsScriptCode(std::string_view path) {
    // Lower-casing first makes "A.PAK" count as code just like "a.pak".
    const std::string lower = StringUtil::ToLowerAscii(std::string(path));
    return lower.ends_with(".pak") || lower.ends_with(".lua");
}

ExpectedHash ResService::ExpectedSha256(std::string_view path) const {
    if (!keyConfigured_) return {};
    // With a verified list, a path that is not in it still gets a required hash, but an empty one.
    // A listed path gets the hash from the list.
    if (auto list = GetVerifiedList()) return {true, list->Find(path).value_or("")};
    // No verified list in this run: code never comes unchecked; other
    // resources follow the lists' MD5 as without a key.
    if (IsScriptCode(path)) return {true, ""};
    return {};
}

std::string ResService::GetLocalInfoDBResMd5(std::string_view path) {
    const std::string p = Checked(path);
    if (p.empty()) return {};
    std::shared_lock<std::shared_mutex> g(dbLock_);
    if (m_info_db.handle == nullptr || !m_info_db.selMd5) return {};
    SqlParam q[] = {std::string_view(p)};
    const auto md5 = m_info_db.selMd5->QueryBlob(q);
    // Hash text is read as raw bytes and turned into a string; no row gives an empty string, which
    // ReadRecordedScript takes as "not recorded".
    return md5 ? std::string(md5->begin(), md5->end()) : std::string();
}

// Runs the writable copy of a script just when its MD5 matches the one recorded in the info
// database; otherwise the packaged copy is returned. A file put there without a record is
// therefore passed over.
std::optional<Bytes> ResService::ReadRecordedScript(std::string_view path) {
    FileHelperEx& files = FileHelperEx::Instance();
    const std::string full = Util::GetWritablePath(path);
    std::error_code ec;
    if (full.empty() || !fs::is_regular_file(full, ec)) return files.ReadAllBytesInStreamingAsset(path);
    // Scripts run at start-up come before the service's reset.
    if (!InfoDbOpen()) OpenInfoDB();
    if (auto bytes = files.ReadFileByPath(path)) {
        const std::string recorded = GetLocalInfoDBResMd5(path);
        Md5 md5;
        // The hash covers what ReadFileByPath returns, after its deciphering step, and not the raw
        // file on disk.
        md5.Update(bytes->data(), bytes->size());
        if (!recorded.empty() && md5.Final() == StringUtil::ToLowerAscii(recorded)) return bytes;
    }
    const std::string name(path);
    // A script can be read many times, so the warning is given once for each name.
    if (std::find(scriptWarned_.begin(), scriptWarned_.end(), name) == scriptWarned_.end()) {
        scriptWarned_.push_back(name);
        ZLog::LogWarning("[KeyPath] the writable copy of {0} did not come through an update, the packaged copy runs",
                         name);
    }
    return files.ReadAllBytesInStreamingAsset(path);
}

int ResService::GetLocalInfoDBResVersion(std::string_view path) {
    std::string p = Checked(path);
    return p.empty() ? 0 : ReadVersion(m_info_db, p);
}

int ResService::GetLocalNetDBResVersion(std::string_view path) {
    std::string p = Checked(path);
    return p.empty() ? 0 : ReadVersion(m_data_db_from_net, p);
}

int ResService::GetLocalPackageDBResVersion(std::string_view path) {
    std::string p = Checked(path);
    return p.empty() ? 0 : ReadVersion(m_data_db_from_package, p);
}

int ResService::GetLocalJsonResVersion(std::string_view path) {
    std::string p = Checked(path);
    return p.empty() ? 0 : JsonVersion(p);
}

int ResService::GetLocalResVersion(std::string_view path) {
    std::string p = Checked(path);
    if (p.empty()) return 0;
    // The first non-zero version in this fixed order wins, not the largest. With 3 in the info
    // database and 7 in the downloaded one, the answer is 3.
    if (int v = ReadVersion(m_info_db, p)) return v;
    if (int v = ReadVersion(m_data_db_from_net, p)) return v;
    if (int v = ReadVersion(m_data_db_from_package, p)) return v;
    return JsonVersion(p);
}

bool ResService::CheckIsNeedUpdate(std::string_view file) {
    if (WebGL_Confing::IsWebglRuntime) return false;
    std::string p = Checked(file);
    if (p.empty()) return false;  // never downloaded: it would be stored outside the writable folder
    // The two-argument overload gets the checked path, so the remote and local look-ups use the
    // same key.
    return CheckIsNeedUpdate(p, GetRemoteResVersion(p));
}

bool ResService::CheckIsNeedUpdate(std::string_view file, int remoteVersion) {
    if (remoteVersion == 0) {
        ZLog::Log("[KeyPath]CheckIsNeedUpdate remote version not exist   {0} ", std::string(file));
        return false;
    }
    std::string p = Checked(file);
    if (p.empty()) return false;
    // The comparison is strict. Local 5 and remote 7 need an update, 7 and 7 do not, and a higher
    // local version is not replaced by a lower remote one. A resource that is not held has version
    // 0, so a positive remote version asks for it.
    return GetLocalResVersion(p) < remoteVersion;
}

int ResService::BatchEnsureFileList(const std::vector<std::string>& filelist, std::vector<std::string>& output) {
    ZLog::Log("[KeyPath] BatchEnsureFileList input_filelist_count[{0}]", filelist.size());
    int sum = 0;
    for (const auto& f : filelist) {
        if (!CheckIsNeedUpdate(f)) continue;
        std::string p = Util::NormalizePath(f);
        sum += GetRemoteResSize(p);
        // Paths are appended and output is not cleared, so the count logged below includes what
        // the caller already had in it, while the returned sum covers this call alone. A file
        // listed twice is added and counted twice.
        output.push_back(std::move(p));
    }
    ZLog::Log("[KeyPath] BatchEnsureFileList output_filelist_count[{0}]  download_size[{1}]", output.size(), sum);
    return sum;
}

LocalResourceStatus ResService::GetLocalResourceStatus(std::string_view path) { return DecideStatus(path, nullptr); }

// Picks the source by one of two rules. With outside reading on, the first place that has the
// resource wins, in the order writable file, downloaded database, packaged database, packaged
// list. Otherwise the highest recorded version wins. writableFile may be null; it is filled just
// in the outside case.
LocalResourceStatus ResService::DecideStatus(std::string_view path, std::string* writableFile) {
    using S = LocalResourceStatus;
    std::string p = Checked(path);
    if (p.empty()) return S::RESOURCE_NOT_FOUND;
    if (BResReadOutSide) {
        std::string full = Util::GetWritablePath(p);
        const WritableEntry entry = StatWritable(full);
        if (entry.exists) {
            // The same file the load path would find by its own look-up
            // (same address, a regular file): handed on instead of a second
            // look-up of the same name.
            if (writableFile != nullptr && entry.regular && p == path) *writableFile = std::move(full);
            return S::READ_PERSISTENTDATA;
        }
        if (ReadVersion(m_data_db_from_net, p) > 0) return S::READ_DATABASE_FROM_NET;
        if (ReadVersion(m_data_db_from_package, p) > 0) return S::READ_DATABASE_FROM_PACKAGE;
        if (JsonVersion(p) <= 0) return S::RESOURCE_NOT_FOUND;
        return S::READ_STREAMINGASSETS;
    }
    const int vI = ReadVersion(m_info_db, p);
    const int vN = ReadVersion(m_data_db_from_net, p);
    const int vP = ReadVersion(m_data_db_from_package, p);
    const int vJ = JsonVersion(p);
    // Version 0 stands for "not held", so four zeros mean the resource is nowhere.
    if (vI == 0 && vN == 0 && vP == 0 && vJ == 0) return S::RESOURCE_NOT_FOUND;
    // The writable copy wins a tie with any other source: versions 3, 3, 2 and 3 in the order read
    // above give READ_PERSISTENTDATA. No file is looked up in this mode; the record alone counts.
    if (vI >= vP && vI >= vN && vI >= vJ) return S::READ_PERSISTENTDATA;
    // The strict test against the packaged database makes that one win a tie. With vI 0, vN 4, vP
    // 4 and vJ 2 this line fails and the next one matches.
    if (vN > vP && vN >= vJ && vN >= vI) return S::READ_DATABASE_FROM_NET;
    if (vP >= vN && vP >= vJ && vP >= vI) return S::READ_DATABASE_FROM_PACKAGE;
    // Reached when the packaged list holds a version higher than the three databases.
    return S::READ_STREAMINGASSETS;
}

ResService::ResLoadInfo ResService::GetResLoadInfo(std::string_view path) {
    std::string p = Util::NormalizePath(path);
    std::string writableFile;
    // The status is worked out before p is moved into the result, and from the same normalised
    // path that the result keeps as its name.
    LocalResourceStatus status = DecideStatus(p, &writableFile);
    ResLoadInfo info(*this, std::move(p), status);
    // A path found during the decision fills the cache of GetPathForLoadfromfile, which then needs
    // no look-up of its own.
    if (!writableFile.empty()) info.m_path_for_loadfromfile = std::move(writableFile);
    return info;
}

// ---- reads and paths -------------------------------------------------------------

std::optional<Bytes> ResService::ReadFileWithVersion(std::string_view path) {
    return ReadFileWithVersion(path, GetLocalResourceStatus(path));
}

std::optional<Bytes> ResService::ReadFileWithVersion(std::string_view path, LocalResourceStatus status) {
    using S = LocalResourceStatus;
    // With outside reading on, the status passed in is ignored and FileHelperEx takes the writable
    // copy first, then the packaged one.
    if (BResReadOutSide) return FileHelperEx::Instance().ReadAllBytes(path);
    switch (status) {
        // If the recorded file has gone missing, ReadAllBytes still falls back to the packaged
        // copy.
        case S::READ_PERSISTENTDATA: return FileHelperEx::Instance().ReadAllBytes(path);
        case S::READ_DATABASE_FROM_NET: return GetDataFromNetDB(path);
        case S::READ_DATABASE_FROM_PACKAGE: return GetDataFromPackageDB(path);
        case S::READ_STREAMINGASSETS: return FileHelperEx::Instance().ReadAllBytesInStreamingAsset(path);
        case S::RESOURCE_NOT_FOUND: break;
    }
    ZLog::Log("[KeyPath]ResService->ReadFileWithVersion: Local resource {0} not found", std::string(path));
    return std::nullopt;
}

std::string ResService::GetFilePathWithVersion(std::string_view path) {
    return GetFilePathWithVersion(path, GetLocalResourceStatus(path));
}

std::string ResService::GetFilePathWithVersion(std::string_view path, LocalResourceStatus status) {
    return PathWithVersion(path, status, false);
}

std::string ResService::GetFilePathWithVersionForLoadFromFile(std::string_view path, LocalResourceStatus status) {
    return PathWithVersion(path, status, true);
}

// Shared body of the public path methods. The flag selects the path helpers meant for loading from
// a file and the method name shown in the log; an empty result means there is no path to use.
std::string ResService::PathWithVersion(std::string_view path, LocalResourceStatus status, bool forLoadFromFile) {
    using S = LocalResourceStatus;
    if (forLoadFromFile && BResReadOutSide) return Util::GetReadablePathForLoadFromFile(path);
    const char* caller = forLoadFromFile ? "GetFilePathWithVersionForLoadFromFile" : "GetFilePathWithVersion";
    auto writable = [forLoadFromFile](std::string_view p) {
        return forLoadFromFile ? Util::GetReadablePathForLoadFromFile(p) : Util::GetWritablePath(p);
    };
    switch (status) {
        case S::READ_DATABASE_FROM_NET:
        case S::READ_DATABASE_FROM_PACKAGE:
            ZLog::LogWarning("[KeyPath]ResService->{0}: resource is in database, cannot load with path\tpath[{1}]",
                             std::string(caller), std::string(path));
            // A database row has no file of its own, so the caller has to fetch the bytes through
            // ReadFileWithVersion instead.
            return {};
        case S::READ_PERSISTENTDATA: return writable(path);
        case S::READ_STREAMINGASSETS:
            // Packaged script archives are looked for under another folder through the writable
            // helper: "/scriptspak/a.pak" becomes "/scriptspak_source/a.pak". Each occurrence of
            // the word in the path is replaced, not just the folder at the front.
            if (path.starts_with("/scriptspak")) return writable(ReplaceAll(std::string(path), "scriptspak", "scriptspak_source"));
            return forLoadFromFile ? Util::GetReadOnlyPathForLoadFromFile(path) : Util::GetReadOnlyPath(path, true);
        case S::RESOURCE_NOT_FOUND: break;
    }
    ZLog::Log("[KeyPath]ResService->{0}: Local resource {1} not found", std::string(caller), std::string(path));
    return {};
}

std::optional<Bytes> ResService::GetDataFromNetDB(std::string_view path) {
    std::string p = Checked(path);
    return p.empty() ? std::nullopt : ReadData(m_data_db_from_net, p);
}

std::optional<Bytes> ResService::GetDataFromPackageDB(std::string_view path) {
    std::string p = Checked(path);
    return p.empty() ? std::nullopt : ReadData(m_data_db_from_package, p);
}

void ResService::UpdateRes(std::string_view path, int version, std::string_view md5) {
    std::string p = Checked(path);
    if (p.empty()) return;
    // A shared lock is enough although a row is written: it guards the handle and the statement
    // against CloseAllDB, not the row against other writers.
    std::shared_lock<std::shared_mutex> g(dbLock_);
    if (m_info_db.handle == nullptr || !m_info_db.setFile) return;
    SqlParam params[] = {std::string_view(p), std::int64_t{version}, md5};
    int rc = m_info_db.setFile->Execute(params);
    // A failed write is logged and not reported to the caller.
    if (rc != 0) ZLog::LogWarning(SQLTools::GetErrmsg(m_info_db.handle));
}

void ResService::ForgetRes(std::string_view path) {
    std::string p = Checked(path);
    if (p.empty()) return;
    std::shared_lock<std::shared_mutex> g(dbLock_);
    if (m_info_db.handle == nullptr || !m_info_db.delFile) return;
    SqlParam params[] = {std::string_view(p)};
    int rc = m_info_db.delFile->Execute(params);
    if (rc != 0) ZLog::LogWarning(SQLTools::GetErrmsg(m_info_db.handle));
}

// Stores new content in three steps: the old record is removed, the file is replaced, the new
// record is written. A stop between the steps leaves a file without a record, never new bytes
// under the old version and MD5, as long as the removal went through. The next version check then
// finds no entry in the info database.
bool ResService::UpdateResData(std::string_view path, int version, std::string_view md5,
                               std::span<const std::uint8_t> data) {
    std::string dst = Util::GetWritablePath(path);
    if (!dst.empty()) ForgetRes(path);
    // Written without encryption, so the bytes on disk are the ones passed in. When the write
    // fails, the old record is already gone and the resource counts as not updated.
    if (dst.empty() || !FileHelperEx::WriteFile(data, dst, false)) {
        ZLog::LogError("write to file failed\t\tpath[{0}]\tdstPath[{1}]", std::string(path), dst);
        return false;
    }
    UpdateRes(path, version, md5);
    return true;
}

// ---- client records ---------------------------------------------------------------

int ResService::GetClientInfo(std::string_view key) { return ReadInfo(m_info_db, key); }

void ResService::SetClientInfo(std::string_view key, int value) {
    ZLog::Log("[KeyPath] set {0} with {1}", std::string(key), value);
    std::shared_lock<std::shared_mutex> g(dbLock_);
    // With the info database closed, the value is dropped without an error.
    if (m_info_db.handle == nullptr || !m_info_db.setInfo) return;
    SqlParam params[] = {key, std::int64_t{value}};
    int rc = m_info_db.setInfo->Execute(params);
    if (rc != 0) ZLog::LogWarning(SQLTools::GetErrmsg(m_info_db.handle));
}

int ResService::GetGlobalVersion() {
    if (WebGL_Confing::IsWebglRuntime) return env_.webGlobalVersion;
    int v = GetClientInfo("local_version");
    // A recorded 0 cannot be told from a missing record, so both fall through to the packaged
    // version text.
    if (v != 0) return v;
    std::string text = FileHelperEx::Instance().ReadAllTextInStreamingAsset(kVersionTxt);
    std::string_view t = engine::TrimSpace(text);
    int packaged = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), packaged);
    // from_chars does not skip white space, hence the trim, and the end test refuses trailing
    // characters: "12" with a line break gives 12, "12a" gives 0.
    if (ec != std::errc() || ptr != t.data() + t.size()) return 0;  // missing or not a number: version 0
    return packaged;
}

int ResService::GetTempVersion() {
    // INT_MIN marks the value as not read yet; 0 could not serve, since it is what a missing
    // record returns.
    if (m_temp_version == INT_MIN) m_temp_version = GetClientInfo("tmp_version");
    return m_temp_version;
}

void ResService::SetTempVersion(int v) {
    // Setting the cached value again costs no database write. While nothing is cached the marker
    // differs from ordinary values, so the write goes through.
    if (v == m_temp_version) return;
    SetClientInfo("tmp_version", v);
    m_temp_version = v;
}

void ResService::SetInstallNumber(int v) {
    // Negative numbers are ignored and the earlier record stays.
    if (v < 0) return;
    SetClientInfo("installed_number", v);
}

// ---- load info ------------------------------------------------------------------

bool ResService::ResLoadInfo::CanLoadWithPath() const {
    // The openObb setting rules out a path for each status, so callers must then use GetData, as
    // LoadBundleWithVersion does.
    return Exist() && !service_->Env().openObb && m_status != LocalResourceStatus::READ_DATABASE_FROM_NET &&
           m_status != LocalResourceStatus::READ_DATABASE_FROM_PACKAGE;
}

std::string ResService::ResLoadInfo::GetPathForLoadfromfile() {
    if (!Exist()) {
        ZLog::LogError("ResLoadInfo.GetPathForLoadfromfile  error  res not exist!\tres[{0}]", m_name);
        return {};
    }
    if (!CanLoadWithPath()) {
        ZLog::LogError("ResLoadInfo.GetPathForLoadfromfile  error  res is in database, cannot load with path!\tres[{0}]",
                       m_name);
        return {};
    }
    // The result is kept after the first look-up, even when it is empty, so repeated calls on one
    // object give the same answer.
    if (!m_path_for_loadfromfile)
        m_path_for_loadfromfile = service_->GetFilePathWithVersionForLoadFromFile(m_name, m_status);
    return *m_path_for_loadfromfile;
}

// The pointer leads into this object's cache and is valid no longer than the object. A read that
// fails leaves the cache unset, so the next call tries again.
const Bytes* ResService::ResLoadInfo::GetData() {
    if (!Exist()) {
        ZLog::LogError("ResLoadInfo.GetData  error  res not exist!\tres[{0}]", m_name);
        return nullptr;
    }
    if (!m_data) {
        const auto& env = service_->Env();
        if (env.openObb && m_status == LocalResourceStatus::READ_STREAMINGASSETS) {
            // Without a reader function, or with a refused name, nothing is read and the method
            // returns null.
            if (env.readObbBytes && !Checked(m_name).empty()) m_data = env.readObbBytes(m_name);
        } else {
            m_data = service_->ReadFileWithVersion(m_name, m_status);
        }
    }
    return m_data ? &*m_data : nullptr;
}

std::string ResService::ResLoadInfo::ToString() const {
    return FormatText("\nres_name:{0},\nres_status:{1}", m_name, LocalResourceStatusName(m_status));
}

}  // namespace wc
