#pragma once
// The static layer over SQLite through which every statement of the client
// goes: open, check, create and close database files, and run a query with
// bound parameters into a small in-memory result table.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wc {

// An open database, or null when closed.
using DbHandle = sqlite3*;

// Open flags: read-write, create, full mutex (serialised), shared cache.
inline constexpr int kOpenCreateFlags = 0x30006;
// Read-write, full mutex, shared cache.
inline constexpr int kOpenWriteFlags = 0x30002;
// Read-only, full mutex, shared cache.
inline constexpr int kOpenReadOnlyFlags = 0x30001;

// A column value by SQLite type: null, Integer (read as 32 bits), Float, Text, Blob.
using DbValue = std::variant<std::monostate, std::int32_t, double, std::string, std::vector<std::uint8_t>>;

// A bound statement parameter: text, integer, blob or null.
using SqlParam = std::variant<std::monostate, std::string_view, std::int64_t, std::span<const std::uint8_t>>;

class DataRow {
public:
    // The value of a column; null when the row lacks it.
    const DbValue& operator[](const std::string& column) const;
    std::map<std::string, DbValue, std::less<>> values;
};

class DataTable {
public:
    std::vector<std::string> Columns;
    std::vector<DataRow> Rows;
    // Appends a row of one value per column; a row of another length is
    // refused with an error line and false.
    bool AddRow(std::vector<DbValue> values);
    const DataRow& operator[](size_t row) const { return Rows[row]; }
};

// Why a database did not open or pass its check.
enum class DbFault {
    None,
    // The file is not a sound database (its check failed, or it is not one).
    Damaged,
    // The storage is full: the file may be sound and is left in place.
    NoSpace,
    // The storage could not be read or written (an I/O error, a file that
    // cannot be opened): the file may be sound and is left in place.
    Storage,
};

class SQLTools {
public:
    // Opens or creates the file below the writable folder and checks it. Only
    // a damaged file is moved aside (to the first free name of ".broken",
    // ".broken.1" ... ".broken.99", never over an earlier one) and rebuilt,
    // and only when allowDeleteDB; a storage failure leaves the file as it
    // is. `fault`, when given, tells why the result is false.
    static bool OpenOrCreateDB(DbHandle& handle, const std::string& dbFileName, bool allowDeleteDB,
                               DbFault* fault = nullptr);
    // Opens an existing file (full path) read-only, in defensive mode with an
    // untrusted schema, and checks it.
    static bool OpenDB(DbHandle& handle, const std::string& dbPath);
    // Closes and nulls the handle; the null handle is left alone.
    static void CloseDB(DbHandle& handle);
    static bool DBIntegrityCheck(DbHandle handle);
    // The check, telling damage apart from a storage failure on the way.
    static DbFault CheckIntegrity(DbHandle handle);
    // Makes the tables of the update database that are missing and keeps
    // the others; false when one cannot be made or a table lacks a column
    // the service reads.
    static bool EnsureBasicSchema(DbHandle handle);
    static int CreateBasicDbInfo(DbHandle handle);
    static int ExecuteQueryNoResult(DbHandle handle, const std::string& sql);
    // Prepares query, binds params in order and reads every row; nothing with
    // the null handle or when the query does not prepare.
    static std::optional<DataTable> ExecuteQuery(DbHandle handle, std::string_view query,
                                                 std::span<const SqlParam> params = {});
    // Prepares query; null on failure (the error message is logged).
    static sqlite3_stmt* Prepare(DbHandle handle, std::string_view query);
    static std::string GetErrmsg(DbHandle handle);
    static void SetDBSyncModeOff(DbHandle handle);
    // Write-ahead log with normal sync: a commit appends to the log without
    // waiting for the disk, and a killed process loses no committed record
    // (a power cut may lose the last commits, never the file's integrity).
    static void SetDBWriteAheadLog(DbHandle handle);
};

// One prepared statement kept for repeated use on one handle. Its uses are
// serialised by its own lock, so worker threads may share it.
class PreparedQuery {
public:
    PreparedQuery() = default;
    PreparedQuery(DbHandle handle, std::string_view query);
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;

    bool Valid() const { return stmt_ != nullptr; }
    // The first column of the first row as a 32-bit integer; nothing when
    // there is no row (or the statement is not valid).
    std::optional<std::int32_t> QueryInt(std::span<const SqlParam> params);
    // The first column of the first row as bytes; nothing when there is no
    // row or the value is null.
    std::optional<std::vector<std::uint8_t>> QueryBlob(std::span<const SqlParam> params);
    // Runs the statement to its end; the SQLite result code (0 success).
    int Execute(std::span<const SqlParam> params);
    void Finalize();

private:
    bool BindAll(std::span<const SqlParam> params);
    std::mutex lock_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace wc
