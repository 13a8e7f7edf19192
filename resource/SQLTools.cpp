/*
 * Opens, checks, rebuilds and queries SQLite files, and sorts failures into damage, a full disk or
 * unusable storage. In OpenOrCreateDB a file passes CheckIntegrity and, if it existed before,
 * SchemaFault; only a verdict of Damaged lets it be moved aside for a new one. Queries run once
 * through ExecuteQuery into a DataTable, or repeatedly through a PreparedQuery, whose mutex guards
 * its statement, and both bind with BindParams. SQLite keeps the last error on the connection, so
 * code and message have to be read before further work on that handle.
 */
#include "resource/SQLTools.h"

#include <sqlite3.h>

#include <filesystem>

#include "core/log/ZLog.h"
#include "core/util/Util.h"

namespace wc {

namespace fs = std::filesystem;

namespace {

// Below this much free space an I/O failure counts as a full disk.
constexpr std::uintmax_t kNoSpaceFloor = 1u << 20;
// Damaged files moved aside are kept, at most this many numbered ones.
constexpr int kMaxBrokenBackups = 99;

// Masking with 0xFF drops the extended part of a result code, so variants share their primary
// name. SQLITE_IOERR_READ is 266, for example, and 266 & 0xFF is 10, which is SQLITE_IOERR.
const char* ResultCodeName(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_OK: return "SQLITE_OK";
        case SQLITE_ERROR: return "SQLITE_ERROR";
        case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
        case SQLITE_PERM: return "SQLITE_PERM";
        case SQLITE_ABORT: return "SQLITE_ABORT";
        case SQLITE_BUSY: return "SQLITE_BUSY";
        case SQLITE_LOCKED: return "SQLITE_LOCKED";
        case SQLITE_NOMEM: return "SQLITE_NOMEM";
        case SQLITE_READONLY: return "SQLITE_READONLY";
        case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
        case SQLITE_IOERR: return "SQLITE_IOERR";
        case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
        case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
        case SQLITE_FULL: return "SQLITE_FULL";
        case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
        case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
        case SQLITE_EMPTY: return "SQLITE_EMPTY";
        case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
        case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
        case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
        case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
        case SQLITE_MISUSE: return "SQLITE_MISUSE";
        case SQLITE_NOLFS: return "SQLITE_NOLFS";
        case SQLITE_AUTH: return "SQLITE_AUTH";
        case SQLITE_FORMAT: return "SQLITE_FORMAT";
        case SQLITE_RANGE: return "SQLITE_RANGE";
        case SQLITE_NOTADB: return "SQLITE_NOTADB";
        default: return "SQLITE_UNKNOWN";
    }
}

// Binds params in order; SQLite counts parameters from 1, hence the start value. The first failure
// is returned at once, so a list longer than the statement's parameters gives SQLITE_RANGE. A
// shorter list leaves the rest as they were, which in a new statement means NULL.
int BindParams(sqlite3_stmt* stmt, std::span<const SqlParam> params) {
    int index = 1;
    for (const auto& p : params) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(p)) {
            rc = sqlite3_bind_null(stmt, index);
        } else if (auto* s = std::get_if<std::string_view>(&p)) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's view
            // may end before the statement is stepped. The length is passed because a string_view
            // need not end in a zero byte.
            rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (auto* i = std::get_if<std::int64_t>(&p)) {
            rc = sqlite3_bind_int64(stmt, index, *i);
        } else if (auto* b = std::get_if<std::span<const std::uint8_t>>(&p)) {
            // An empty span may carry a null pointer, and binding a null pointer stores NULL. A
            // zeroblob of length 0 keeps the empty blob distinct from NULL.
            if (b->empty())
                rc = sqlite3_bind_zeroblob(stmt, index, 0);
            else
                rc = sqlite3_bind_blob64(stmt, index, b->data(), b->size(), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return rc;
        ++index;
    }
    return SQLITE_OK;
}

DbValue ReadColumn(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        // Wider integers keep their low 32 bits: a stored 4294967297 (2^32 + 1) is read as 1.
        case SQLITE_INTEGER: return static_cast<std::int32_t>(sqlite3_column_int(stmt, i));
        case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
        case SQLITE_TEXT: {
            // The text call comes before the byte count: it may convert the value to UTF-8, and
            // the count must describe the converted form. Using the count also keeps zero bytes
            // inside the text.
            auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
        }
        case SQLITE_BLOB: {
            auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
            int n = sqlite3_column_bytes(stmt, i);
            return std::vector<std::uint8_t>(b, b + (b ? n : 0));
        }
        default: return std::monostate{};
    }
}

// Sets the caller's variable to null whatever SQLite answers. sqlite3_close_v2 accepts a
// connection with unfinalized statements and frees it when the last of them is finalized, so a
// PreparedQuery may outlive the close of its handle.
void CloseRaw(sqlite3*& h) {
    if (h == nullptr) return;
    int rc = sqlite3_close_v2(h);
    if (rc != SQLITE_OK) ZLog::LogWarning("close database file error: ({0})", ResultCodeName(rc));
    h = nullptr;
}

// The journal files of a database belong to it: left beside a new file of
// the same name they would be replayed into it.
void RemoveSidecars(const std::string& file) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ec;
        fs::remove(file + suffix, ec);
    }
}

// The tables the update database keeps, each with the columns its queries
// read and the statement that makes it.
struct BasicTable {
    const char* name;
    // SchemaFault demands these by exact name and accepts further columns in the file. A name
    // added here must also appear in create, or a freshly made table would fail the check at the
    // next open.
    std::vector<const char*> columns;
    const char* create;
};
const std::vector<BasicTable>& BasicTables() {
    static const std::vector<BasicTable> tables = {
        {"update_file_info",
         {"path", "md5", "version", "data", "data_len"},
         "CREATE TABLE update_file_info(path char(256),md5 char(32),version integer,data blob,data_len integer,"
         "PRIMARY KEY (path))"},
        {"client_info",
         {"info_type", "info_value"},
         "CREATE TABLE client_info(info_type char(256),info_value integer,PRIMARY KEY (info_type))"},
    };
    return tables;
}

// What a failed SQLite call says about the file. Only the answers that
// speak of the file's own bytes count as damage; everything else is the
// storage or the moment, and the file may still hold every record.
DbFault FaultOf(int rc, const std::string& file) {
    // The mask lets extended codes such as SQLITE_CORRUPT_INDEX fall into their primary case.
    // Damage is decided before the disk is looked at, so a corrupt file on a full disk is still
    // Damaged.
    switch (rc & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT: return DbFault::Damaged;
        case SQLITE_FULL: return DbFault::NoSpace;
        default: break;
    }
    // A full disk often shows as an I/O error (the journal or the shared
    // memory file cannot grow) or as a file that cannot be opened.
    std::error_code ec;
    // The floor is 1048576 bytes: an I/O error with 600000 bytes free gives NoSpace, with 5000000
    // free it gives Storage. If the free space cannot be read, the answer is Storage.
    fs::space_info space = fs::space(fs::path(file).parent_path(), ec);
    if (!ec && space.available < kNoSpaceFloor) return DbFault::NoSpace;
    return DbFault::Storage;
}

// Makes the tables that are missing and checks the columns of the others.
DbFault SchemaFault(DbHandle handle, const std::string& file) {
    for (const BasicTable& t : BasicTables()) {
        auto info = SQLTools::ExecuteQuery(handle, std::string("PRAGMA table_info(") + t.name + ")");
        if (!info) return FaultOf(sqlite3_extended_errcode(handle), file);
        if (info->Rows.empty()) {
            // A table that went missing is made again; the other tables and
            // their records stay.
            ZLog::LogWarning("database lacks the table {0}; it is created", t.name);
            if (int rc = SQLTools::ExecuteQueryNoResult(handle, t.create); rc != SQLITE_OK) {
                ZLog::LogError("Create Table {0} error ({1})", t.name, SQLTools::GetErrmsg(handle));
                return FaultOf(sqlite3_extended_errcode(handle), file);
            }
            continue;
        }
        for (const char* column : t.columns) {
            bool found = false;
            for (const DataRow& row : info->Rows) {
                const auto* name = std::get_if<std::string>(&row["name"]);
                found = found || (name != nullptr && *name == column);
            }
            if (!found) {
                ZLog::LogError("database table {0} lacks the column {1}", t.name, column);
                // Columns are not added in place. A table update_file_info without data_len ends
                // here, for instance, and Damaged then lets OpenOrCreateDB move the file aside and
                // build a new one.
                return DbFault::Damaged;
            }
        }
    }
    return DbFault::None;
}

std::string FileOf(DbHandle handle) {
    const char* name = handle == nullptr ? nullptr : sqlite3_db_filename(handle, "main");
    return name ? name : "";
}

// The first free name for a damaged file moved aside; empty when every one
// is taken (earlier backups are never replaced).
std::string FreeBackupName(const std::string& file) {
    for (int n = 0; n <= kMaxBrokenBackups; ++n) {
        std::string name = file;
        name += ".broken";
        if (n > 0) {
            name += '.';
            name += std::to_string(n);
        }
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling symbolic link also counts as
        // taken and is not replaced by the rename.
        if (!fs::exists(fs::symlink_status(name, ec))) return name;
        ZLog::Log("backup database already exist, keep it.\tbackupDBPath[{0}]", name);
    }
    return {};
}

}  // namespace

bool SQLTools::EnsureBasicSchema(DbHandle handle) { return SchemaFault(handle, FileOf(handle)) == DbFault::None; }

const DbValue& DataRow::operator[](const std::string& column) const {
    static const DbValue kNull;
    auto it = values.find(column);
    return it == values.end() ? kNull : it->second;
}

bool DataTable::AddRow(std::vector<DbValue> row) {
    if (row.size() != Columns.size()) {
        ZLog::LogError("The number of values in the row must match the number of column");
        return false;
    }
    DataRow r;
    // Values are filed by column name. If a join returns two columns called id, the later value
    // replaces the earlier one.
    for (size_t i = 0; i < row.size(); ++i) r.values[Columns[i]] = std::move(row[i]);
    Rows.push_back(std::move(r));
    return true;
}

// Runs at most two passes: the second follows a damaged file that was moved aside, finds the name
// free and creates the file. The caller's handle stays null until a connection has passed its
// checks. For a damaged file with allowDeleteDB set, the path is open, Damaged, close, rename to
// ".broken", create, check, and true with the fault back at None.
bool SQLTools::OpenOrCreateDB(DbHandle& handle, const std::string& dbFileName, bool allowDeleteDB,
                              DbFault* fault) {
    DbFault unused;
    DbFault& why = fault != nullptr ? *fault : unused;
    why = DbFault::None;
    bool mayDelete = allowDeleteDB;
    for (int pass = 0; pass < 2; ++pass) {
        handle = nullptr;
        std::string file = Util::GetWritablePath(dbFileName);
        if (file.empty()) {
            why = DbFault::Storage;
            return false;
        }
        sqlite3* h = nullptr;
        const char* broken = nullptr;
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            fs::path parent = fs::path(file).parent_path();
            if (!parent.empty() && !fs::is_directory(parent, ec)) {
                fs::create_directories(parent, ec);
                if (ec) {
                    ZLog::LogError(
                        "[KeyPath] OpenOrCreateDB create directory error\tWritablePath[{0}]\tdbPath[{1}]\terror[{2}]",
                        Util::m_persistent_data_path, file, ec.message());
                    why = ec == std::errc::no_space_on_device ? DbFault::NoSpace : DbFault::Storage;
                    return false;
                }
            }
            if (int rc = sqlite3_open_v2(file.c_str(), &h, kOpenCreateFlags, nullptr); rc != SQLITE_OK) {
                ZLog::LogError("create database error.\tdbPath[{0}]", file);
                // SQLite can hand back a connection even when the open fails, and it holds the
                // detailed code; without one, rc has to do. The code must be read before CloseRaw.
                why = FaultOf(h != nullptr ? sqlite3_extended_errcode(h) : rc, file);
                CloseRaw(h);
                return false;
            }
            if (CreateBasicDbInfo(h) != SQLITE_OK) {
                ZLog::LogError("Create Table for database {0} error ({1})", dbFileName, GetErrmsg(h));
                why = FaultOf(sqlite3_extended_errcode(h), file);
                CloseRaw(h);
                return false;
            }
            why = CheckIntegrity(h);
            if (why == DbFault::None) {
                handle = h;
                return true;
            }
            broken = "database open success but not valid.\tdbPath[{0}]";
        } else if (int rc = sqlite3_open_v2(file.c_str(), &h, kOpenWriteFlags, nullptr); rc != SQLITE_OK) {
            broken = "database open error.\tdbPath[{0}]";
            why = FaultOf(h != nullptr ? sqlite3_extended_errcode(h) : rc, file);
        } else if (why = CheckIntegrity(h); why != DbFault::None) {
            broken = "database open success but not valid.\tdbPath[{0}]";
        } else if (why = SchemaFault(h, file); why != DbFault::None) {
            broken = "database tables not usable.\tdbPath[{0}]";
        } else {
            handle = h;
            return true;
        }

        ZLog::LogError(broken, file);
        // The connection must be closed before the file is moved: Windows can refuse to rename an
        // open file, and moving a database under a live connection risks corrupting it.
        CloseRaw(h);
        if (why != DbFault::Damaged) {
            // The storage failed, not the file: it stays as it is, with its
            // journal, for the next try once the storage works again.
            ZLog::LogError("database left in place, the storage failed ({0}).\tdbPath[{1}]",
                           why == DbFault::NoSpace ? "no space" : "not usable", file);
            return false;
        }
        if (!mayDelete) return false;
        // One rebuild per call: if the new file is damaged as well, the test above ends the second
        // pass.
        mayDelete = false;
        ZLog::Log("backup the broken database and try create one.");
        std::string backup = FreeBackupName(file);
        if (backup.empty()) {
            ZLog::LogError("backup database failed, every backup name is taken.\tdbPath[{0}]", file);
            return false;
        }
        ec.clear();
        fs::rename(file, backup, ec);
        if (ec) {
            // Deleting is the second choice: it gives up the backup but still frees the name for
            // the next pass.
            ZLog::LogError("backup database failed,try delete it.\terror[{0}]", ec.message());
            std::error_code ec2;
            if (fs::exists(file, ec2)) {
                fs::remove(file, ec2);
                if (ec2) {
                    ZLog::LogError("delete database failed.\terror[{0}]", ec2.message());
                    return false;
                }
            }
        }
        RemoveSidecars(file);
    }
    return false;
}

// Takes the full path as it is and, unlike OpenOrCreateDB, neither creates nor moves a file. The
// handle is set after the checks have passed.
bool SQLTools::OpenDB(DbHandle& handle, const std::string& dbPath) {
    handle = nullptr;
    std::error_code ec;
    if (dbPath.empty() || !fs::exists(dbPath, ec)) {
        ZLog::LogWarning("database not exist.\tdbPath[{0}]", dbPath);
        return false;
    }
    sqlite3* h = nullptr;
    // The file comes from outside the client: its schema is read as data. In
    // defensive mode nothing can reach the file's raw structures, and with
    // the schema untrusted its views, triggers and generated columns cannot
    // call functions that have effects beyond computing a value.
    if (sqlite3_open_v2(dbPath.c_str(), &h, kOpenReadOnlyFlags, nullptr) != SQLITE_OK ||
        sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
        sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK) {
        ZLog::LogError("database exist but open error.\tdbPath[{0}]", dbPath);
        CloseRaw(h);
        return false;
    }
    if (!DBIntegrityCheck(h)) {
        ZLog::LogError("database open success but not valid.\tdbPath[{0}]", dbPath);
        CloseRaw(h);
        return false;
    }
    handle = h;
    return true;
}

void SQLTools::CloseDB(DbHandle& handle) { CloseRaw(handle); }

bool SQLTools::DBIntegrityCheck(DbHandle handle) { return CheckIntegrity(handle) == DbFault::None; }

// A check that cannot run is sorted by FaultOf, while a check that runs and reports a problem
// means Damaged. It goes through the whole database, so its time grows with the file.
DbFault SQLTools::CheckIntegrity(DbHandle handle) {
    if (handle == nullptr) return DbFault::Storage;
    const std::string file = FileOf(handle);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, "PRAGMA integrity_check;", -1, &stmt, nullptr);
    if (rc != SQLITE_OK || stmt == nullptr) {
        DbFault f = FaultOf(sqlite3_extended_errcode(handle), file);
        ZLog::LogWarning(GetErrmsg(handle));
        sqlite3_finalize(stmt);
        return f;
    }
    DbFault f;
    rc = sqlite3_step(stmt);
    // One row is enough: a sound database answers with the single row "ok", and other text in the
    // first row describes a problem.
    if (rc == SQLITE_ROW) {
        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        f = t != nullptr && std::string_view(t) == "ok" ? DbFault::None : DbFault::Damaged;
    } else {
        f = FaultOf(sqlite3_extended_errcode(handle), file);
        ZLog::LogWarning(GetErrmsg(handle));
    }
    sqlite3_finalize(stmt);
    return f;
}

// The statements have no IF NOT EXISTS, so this suits an empty database; a table that is already
// there gives an error. SchemaFault is the way for existing files.
int SQLTools::CreateBasicDbInfo(DbHandle handle) {
    for (const BasicTable& t : BasicTables()) {
        if (int rc = ExecuteQueryNoResult(handle, t.create); rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

int SQLTools::ExecuteQueryNoResult(DbHandle handle, const std::string& sql) {
    if (handle == nullptr) return SQLITE_MISUSE;
    return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
}

// The caller owns the statement and must finalize it. Just the first statement in query is
// compiled, and text made of white space or comments also gives null.
sqlite3_stmt* SQLTools::Prepare(DbHandle handle, std::string_view query) {
    if (handle == nullptr) return nullptr;
    if (query.empty()) ZLog::LogWarning("SqliteTool query  is nil");
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, query.data(), static_cast<int>(query.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        ZLog::LogWarning(GetErrmsg(handle));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

// Nothing is returned when the query cannot be prepared or its parameters cannot be bound. A blank
// query gives an empty table instead, so callers can tell the two apart.
std::optional<DataTable> SQLTools::ExecuteQuery(DbHandle handle, std::string_view query,
                                                std::span<const SqlParam> params) {
    if (handle == nullptr) return std::nullopt;
    if (query.empty()) {
        ZLog::LogWarning("SqliteTool query  is nil");
        return DataTable{};
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, query.data(), static_cast<int>(query.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        ZLog::LogWarning(GetErrmsg(handle));
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    DataTable table;
    if (stmt == nullptr) return table;  // only white space or comments
    if (BindParams(stmt, params) != SQLITE_OK) {
        ZLog::LogWarning(GetErrmsg(handle));
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    int n = sqlite3_column_count(stmt);
    // Names are read before the first step, so a result without rows still tells its columns.
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        table.Columns.emplace_back(name ? name : "");
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<DbValue> row;
        row.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(ReadColumn(stmt, i));
        table.AddRow(std::move(row));
    }
    sqlite3_finalize(stmt);
    return table;
}

std::string SQLTools::GetErrmsg(DbHandle handle) {
    if (handle == nullptr) return sqlite3_errstr(SQLITE_MISUSE);
    const char* m = sqlite3_errmsg(handle);
    return m ? m : "";
}

void SQLTools::SetDBSyncModeOff(DbHandle handle) {
    if (handle == nullptr) return;
    auto table = ExecuteQuery(handle, "PRAGMA synchronous;");
    if (!table || table->Rows.empty()) return;
    auto* mode = std::get_if<std::int32_t>(&table->Rows[0]["synchronous"]);
    // 0 is OFF. If it is set already, the function leaves here and does not touch the journal mode
    // either.
    if (mode != nullptr && *mode == 0) return;
    ExecuteQueryNoResult(handle, "PRAGMA synchronous=OFF;");
    ExecuteQueryNoResult(handle, "PRAGMA journal_mode=WAL;");
}

// Call this outside a transaction, because SQLite does not change these settings inside one.
// NORMAL holds for this connection and must be set again after the next open, while WAL mode is
// stored in the file.
void SQLTools::SetDBWriteAheadLog(DbHandle handle) {
    if (handle == nullptr) return;
    ExecuteQueryNoResult(handle, "PRAGMA journal_mode=WAL;");
    ExecuteQueryNoResult(handle, "PRAGMA synchronous=NORMAL;");
}

// SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused. If compiling
// fails, stmt_ is null and the query methods return nothing or SQLITE_MISUSE.
PreparedQuery::PreparedQuery(DbHandle handle, std::string_view query) {
    if (handle == nullptr) return;
    int rc = sqlite3_prepare_v3(handle, query.data(), static_cast<int>(query.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        ZLog::LogWarning(SQLTools::GetErrmsg(handle));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

PreparedQuery::~PreparedQuery() { Finalize(); }

// The lock makes this wait for a query in progress. A second call, such as the destructor's after
// an explicit one, does nothing, since finalizing null is allowed.
void PreparedQuery::Finalize() {
    std::lock_guard<std::mutex> g(lock_);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

bool PreparedQuery::BindAll(std::span<const SqlParam> params) {
    // The caller holds lock_ and has checked stmt_. A stepped statement must be reset before it
    // takes new values, and the reset keeps the old bindings. Without the clear, a run with two
    // parameters after one with three would reuse the old third value.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (BindParams(stmt_, params) != SQLITE_OK) {
        ZLog::LogWarning(SQLTools::GetErrmsg(sqlite3_db_handle(stmt_)));
        return false;
    }
    return true;
}

std::optional<std::int32_t> PreparedQuery::QueryInt(std::span<const SqlParam> params) {
    std::lock_guard<std::mutex> g(lock_);
    if (stmt_ == nullptr || !BindAll(params)) return std::nullopt;
    std::optional<std::int32_t> out;
    // A NULL value in the row reads as 0 here, whereas QueryBlob returns nothing for it.
    if (sqlite3_step(stmt_) == SQLITE_ROW) out = sqlite3_column_int(stmt_, 0);
    // Resetting now and not at the next use ends the read, so the idle statement does not hold a
    // lock on the database.
    sqlite3_reset(stmt_);
    return out;
}

std::optional<std::vector<std::uint8_t>> PreparedQuery::QueryBlob(std::span<const SqlParam> params) {
    std::lock_guard<std::mutex> g(lock_);
    if (stmt_ == nullptr || !BindAll(params)) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> out;
    if (sqlite3_step(stmt_) == SQLITE_ROW && sqlite3_column_type(stmt_, 0) != SQLITE_NULL) {
        auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, 0));
        int n = sqlite3_column_bytes(stmt_, 0);
        // The bytes are copied before the reset, which invalidates b. An empty blob gives an empty
        // vector, which stays distinct from the missing result for NULL.
        out.emplace(b, b + (b ? n : 0));
    }
    sqlite3_reset(stmt_);
    return out;
}

int PreparedQuery::Execute(std::span<const SqlParam> params) {
    std::lock_guard<std::mutex> g(lock_);
    if (stmt_ == nullptr) return SQLITE_MISUSE;
    if (!BindAll(params)) return SQLITE_RANGE;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt_);
    // A finished step answers SQLITE_DONE (101), which is mapped to SQLITE_OK so that callers can
    // compare with 0.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace wc
