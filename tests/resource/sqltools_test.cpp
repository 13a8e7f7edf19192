/*
 * Checks how the SQLite helpers open, create, rebuild and query databases, using real files and
 * sometimes a small disk filled on purpose. A typical test puts a file into some state, opens it
 * through OpenOrCreateDB or OpenDB, then looks at the handle, the fault, the log and the folder.
 * The shared handle db_ is null while nothing is open. Damage leads to a kept backup and a new
 * file if moving is allowed, while a storage failure leaves a sound file alone. Later tests cover
 * binding, value types and open flags.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "resource/SQLTools.h"
#include "tests/resource/TestSupport.h"
#include "tests/support/SmallDisk.h"

namespace {

using restest::LogCapture;
using restest::ReadBytes;
using wc::DataTable;
using wc::DbHandle;
using wc::SqlParam;
using wc::SQLTools;
namespace fs = std::filesystem;

// Relative to the writable root, the form OpenOrCreateDB takes; OpenDB is given a full path.
constexpr const char* kDb = "pack/rawpack/update_res.zwdb";

class SQLToolsTest : public restest::RootsTest {
protected:
    // The handle is closed before the base class does its own teardown. A test that has already
    // closed leaves db_ null, which CloseDB accepts.
    void TearDown() override {
        SQLTools::CloseDB(db_);
        RootsTest::TearDown();
    }
    // Built from writable_ at each call, so a test that moves writable_ to a small disk gets the
    // path there.
    fs::path DbFile() const { return writable_ / kDb; }
    // Looks the name up in SQLite's own schema table, with the name bound as a value. A failed
    // query counts as no table.
    bool HasTable(DbHandle h, const std::string& name) {
        SqlParam p[] = {std::string_view(name)};
        auto t = SQLTools::ExecuteQuery(h, "SELECT name FROM sqlite_master WHERE type='table' AND name=?", p);
        return t && t->Rows.size() == 1;
    }
    DbHandle db_ = nullptr;
};

TEST_F(SQLToolsTest, MissingFileIsCreatedWithBothTables) {
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true));
    ASSERT_NE(db_, nullptr);
    EXPECT_TRUE(fs::exists(DbFile()));
    EXPECT_TRUE(HasTable(db_, "update_file_info"));
    EXPECT_TRUE(HasTable(db_, "client_info"));
    EXPECT_FALSE(fs::exists(DbFile().string() + ".broken"));

    SQLTools::CloseDB(db_);
    EXPECT_EQ(db_, nullptr);
    SQLTools::CloseDB(db_);  // the null handle: nothing
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, false)) << "an existing good file opens";
}

// A sound file that lacks a table (or both) gets what is missing; the
// records of the table that is there stay.
TEST_F(SQLToolsTest, SoundFileMissingATableGetsItAndKeepsItsRecords) {
    struct Case {
        const char* name;
        const char* schema;
        const char* kept;  // a record query that must still answer, or null
    };
    // Both kept records hold 7, so one comparison serves for either query. Setting user_version
    // writes a database header without making a table, which gives a sound file that has neither.
    const Case cases[] = {
        {"no_client_info",
         "CREATE TABLE update_file_info(path char(256),md5 char(32),version integer,data blob,data_len integer,"
         "PRIMARY KEY (path));INSERT INTO update_file_info(path,md5,version) VALUES('/a.txt','m',7)",
         "SELECT version FROM update_file_info WHERE path='/a.txt'"},
        {"no_update_file_info",
         "CREATE TABLE client_info(info_type char(256),info_value integer,PRIMARY KEY (info_type));"
         "INSERT INTO client_info VALUES('origin_version',7)",
         "SELECT info_value FROM client_info WHERE info_type='origin_version'"},
        {"no_table", "PRAGMA user_version=3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(DbFile());
        fs::create_directories(DbFile().parent_path());
        sqlite3* raw = nullptr;
        // The file is made with SQLite directly, since OpenOrCreateDB would add the very tables
        // whose absence is tested.
        ASSERT_EQ(sqlite3_open(DbFile().string().c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, c.schema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);

        ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true));
        EXPECT_TRUE(HasTable(db_, "update_file_info"));
        EXPECT_TRUE(HasTable(db_, "client_info"));
        EXPECT_FALSE(fs::exists(DbFile().string() + ".broken")) << "a file with sound records is not moved aside";
        if (c.kept != nullptr) {
            auto t = SQLTools::ExecuteQuery(db_, c.kept);
            ASSERT_TRUE(t);
            ASSERT_EQ(t->Rows.size(), 1u);
            // Each query asks for a single column, so the first entry of the row is the value.
            EXPECT_EQ(std::get<std::int32_t>(t->Rows[0].values.begin()->second), 7);
        }
        SqlParam p[] = {std::string_view("local_version"), std::int64_t{9}};
        auto w = SQLTools::ExecuteQuery(db_, "INSERT OR REPLACE INTO client_info(info_type,info_value) VALUES(?,?)", p);
        EXPECT_TRUE(w) << "client records can be kept again";
        // Closed inside the loop because the next case deletes the file and makes another under
        // the same name.
        SQLTools::CloseDB(db_);
    }
}

// A table of a needed name without the columns the service reads cannot keep
// records: the file is moved aside and rebuilt.
TEST_F(SQLToolsTest, TableWithoutItsColumnsCountsAsBroken) {
    fs::create_directories(DbFile().parent_path());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().string().c_str(), &raw), SQLITE_OK);
    // The name is right but the single column is x, so a check by table name alone would accept
    // it. The insert at the end needs info_type and info_value and works after the rebuild.
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE client_info(x integer)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true));
    EXPECT_TRUE(fs::exists(DbFile().string() + ".broken"));
    SqlParam p[] = {std::string_view("local_version"), std::int64_t{9}};
    EXPECT_TRUE(SQLTools::ExecuteQuery(db_, "INSERT INTO client_info(info_type,info_value) VALUES(?,?)", p));
}

TEST_F(SQLToolsTest, GarbageFileIsMovedAsideAndRebuilt) {
    restest::WriteBytes(DbFile(), "this is not a database, just some words long enough to fill a header......");
    // The plain backup name is already in use, so the damaged file has to go to .broken.1.
    restest::WriteBytes(DbFile().string() + ".broken", "an older backup");
    LogCapture log;
    // Starts as a fault, so that None afterwards shows the call has set it on success.
    wc::DbFault fault = wc::DbFault::Damaged;
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true, &fault));
    EXPECT_EQ(fault, wc::DbFault::None);
    const std::string file = DbFile().string();
    EXPECT_TRUE(log.Has("database open success but not valid.\tdbPath[" + file + "]")) << log.Text();
    EXPECT_TRUE(log.Has("backup the broken database and try create one.")) << log.Text();
    EXPECT_TRUE(log.Has("backup database already exist, keep it.\tbackupDBPath[" + file + ".broken]")) << log.Text();
    EXPECT_EQ(ReadBytes(file + ".broken"), "an older backup") << "an earlier backup is never replaced";
    // These are the first 16 characters of the text written above, so the backup is the damaged
    // file itself.
    EXPECT_EQ(ReadBytes(file + ".broken.1").substr(0, 16), "this is not a da");
    EXPECT_TRUE(HasTable(db_, "update_file_info"));
    EXPECT_TRUE(HasTable(db_, "client_info"));
    SqlParam p[] = {std::string_view("local_version")};
    auto t = SQLTools::ExecuteQuery(db_, "SELECT info_value FROM client_info WHERE info_type=?", p);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->Rows.empty()) << "a rebuilt database starts empty";
}

// Every damaged file moved aside is kept, under the first free number; when
// every number is taken the file stays where it is.
TEST_F(SQLToolsTest, EveryBackupIsKeptUnderTheFirstFreeNumber) {
    const std::string file = DbFile().string();
    struct Case {
        std::vector<std::string> taken;
        const char* expected;  // null: every name is taken
    };
    // The plain name and the numbers 1 to 99 make 100 names, which is the whole range that may be
    // used.
    std::vector<std::string> all = {".broken"};
    for (int n = 1; n <= 99; ++n) all.push_back(".broken." + std::to_string(n));
    // Gaps are filled before higher numbers: with .broken and .broken.2 taken the next is
    // .broken.1, and with .broken.1 alone taken the plain name comes first.
    const Case cases[] = {
        {{}, ".broken"},
        {{".broken", ".broken.1"}, ".broken.2"},
        {{".broken.1"}, ".broken"},
        {{".broken", ".broken.2"}, ".broken.1"},
        {all, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "all taken");
        // Clears the folder so that backups from the previous case do not count as taken.
        fs::remove_all(DbFile().parent_path());
        for (const std::string& t : c.taken) restest::WriteBytes(file + t, "older " + t);
        restest::WriteBytes(DbFile(), std::string(1024, 'g'));
        const bool opened = SQLTools::OpenOrCreateDB(db_, kDb, true);
        SQLTools::CloseDB(db_);
        for (const std::string& t : c.taken) EXPECT_EQ(ReadBytes(file + t), "older " + t);
        // With no free name the open fails even though moving was allowed, since a new file could
        // be made only by giving up the damaged one or a backup.
        if (c.expected == nullptr) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(ReadBytes(file), std::string(1024, 'g')) << "nothing is deleted to make room";
        } else {
            EXPECT_TRUE(opened);
            EXPECT_EQ(ReadBytes(file + c.expected), std::string(1024, 'g'));
        }
    }
}

// Makes a sound update database with one record, in write-ahead-log mode as
// the service keeps it, and closes it.
void MakeSoundDatabase(DbHandle& db) {
    // ASSERT needs a function that returns void, and a failure here leaves this helper, not the
    // test that called it.
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db, kDb, true));
    SQLTools::SetDBWriteAheadLog(db);
    ASSERT_EQ(SQLTools::ExecuteQueryNoResult(db, "INSERT INTO client_info VALUES('local_version',7)"), SQLITE_OK);
    // When the last connection closes, SQLite moves the write-ahead log into the main file, so the
    // record is part of the bytes the caller reads next.
    SQLTools::CloseDB(db);
}

// A full disk makes the check fail with an I/O error, not with damage: the
// file stays in place with every record, nothing is moved aside, and the
// caller hears of a full disk. Once space is back the same file opens.
TEST_F(SQLToolsTest, FullDiskLeavesASoundDatabaseInPlace) {
    wctest::SmallDisk disk(512 * 1024);
    WC_REQUIRE_SMALL_DISK(disk);
    writable_ = disk.Path() / "w";
    fs::create_directories(writable_);
    // The root has to be moved before the database is made: persistentDataPath first, then
    // Initpath, so that the file lies on the disk that is filled later.
    engine::Application::persistentDataPath = writable_.string();
    wc::Util::Initpath();
    MakeSoundDatabase(db_);
    const std::string before = ReadBytes(DbFile());
    disk.Fill();

    LogCapture log;
    // Starts as None, so the NoSpace expected below has to come from the call.
    wc::DbFault fault = wc::DbFault::None;
    EXPECT_FALSE(SQLTools::OpenOrCreateDB(db_, kDb, true, &fault)) << log.Text();
    EXPECT_EQ(db_, nullptr);
    EXPECT_EQ(fault, wc::DbFault::NoSpace) << log.Text();
    EXPECT_FALSE(log.Has("backup the broken database")) << log.Text();
    EXPECT_TRUE(log.Has("database left in place, the storage failed (no space).")) << log.Text();
    // Goes through the whole folder, because a backup could carry any number.
    for (const auto& e : fs::directory_iterator(DbFile().parent_path()))
        EXPECT_EQ(e.path().string().find(".broken"), std::string::npos) << e.path();
    EXPECT_EQ(ReadBytes(DbFile()), before);

    disk.Free();
    // Opening the same file again and finding its 7 shows that the failed attempt had no lasting
    // effect.
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true, &fault));
    auto t = SQLTools::ExecuteQuery(db_, "SELECT info_value FROM client_info WHERE info_type='local_version'");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Rows.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(t->Rows[0]["info_value"]), 7);
    SQLTools::CloseDB(db_);
}

TEST_F(SQLToolsTest, StaleJournalOfTheBrokenFileIsNotReplayedIntoTheNewOne) {
    restest::WriteBytes(DbFile(), std::string(4096, 'g'));
    // SQLite takes a file of this name beside a database for its rollback journal and may play it
    // back on opening. Left behind, it would belong to the damaged file and yet be applied to the
    // new one.
    restest::WriteBytes(DbFile().string() + "-journal", std::string(4096, 'j'));
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true));
    EXPECT_FALSE(fs::exists(DbFile().string() + "-journal"));
    EXPECT_TRUE(SQLTools::DBIntegrityCheck(db_));
}

// A damaged file on a full disk is moved aside once; the new file cannot
// be made there, and no second backup is taken.
TEST_F(SQLToolsTest, RebuiltDatabaseThatFailsAgainIsGivenUpWithoutASecondBackup) {
    wctest::SmallDisk disk(256 * 1024);
    WC_REQUIRE_SMALL_DISK(disk);
    writable_ = disk.Path() / "w";
    engine::Application::persistentDataPath = writable_.string();
    wc::Util::Initpath();
    // Written before the disk is filled, because there must be a damaged file to move aside.
    restest::WriteBytes(DbFile(), "garbage garbage garbage garbage garbage garbage garbage garbage garbage");
    disk.Fill();
    LogCapture log;
    wc::DbFault fault = wc::DbFault::None;
    EXPECT_FALSE(SQLTools::OpenOrCreateDB(db_, kDb, true, &fault));
    EXPECT_EQ(db_, nullptr);
    EXPECT_EQ(fault, wc::DbFault::NoSpace);
    EXPECT_EQ(log.Count("backup the broken database and try create one."), 1u) << log.Text();
    // The second failure happens while the tables are made and is logged as that, not as another
    // invalid database. Each of these two messages therefore appears once and the move aside is
    // not repeated.
    EXPECT_EQ(log.Count("database open success but not valid."), 1u) << log.Text();
    EXPECT_TRUE(log.Has("Create Table for database " + std::string(kDb) + " error")) << log.Text();
    EXPECT_EQ(ReadBytes(DbFile().string() + ".broken").substr(0, 7), "garbage") << "the first backup stays";
    // A repeated backup could take the next number or add the suffix to the first backup, so both
    // names are checked.
    EXPECT_FALSE(fs::exists(DbFile().string() + ".broken.1"));
    EXPECT_FALSE(fs::exists(DbFile().string() + ".broken.broken"));
}

TEST_F(SQLToolsTest, BrokenFileWithoutPermissionToDeleteStaysWhereItIs) {
    restest::WriteBytes(DbFile(), "garbage garbage garbage garbage garbage garbage garbage garbage garbage");
    LogCapture log;
    // The last argument withholds leave to move a broken file. It then cannot be replaced, so the
    // open fails and the bytes stay as they were.
    EXPECT_FALSE(SQLTools::OpenOrCreateDB(db_, kDb, false));
    EXPECT_EQ(db_, nullptr);
    EXPECT_FALSE(log.Has("backup the broken database"));
    EXPECT_FALSE(fs::exists(DbFile().string() + ".broken"));
    EXPECT_EQ(ReadBytes(DbFile()).substr(0, 7), "garbage");
}

TEST_F(SQLToolsTest, OpenDBReadOnlyNeverCreatesNorMovesAFile) {
    fs::path missing = writable_ / "pack/dbpack/none.zwdb";
    {
        LogCapture log;
        EXPECT_FALSE(SQLTools::OpenDB(db_, missing.string()));
        EXPECT_TRUE(log.Has("database not exist.\tdbPath[" + missing.string() + "]")) << log.Text();
    }
    EXPECT_FALSE(fs::exists(missing));

    fs::path garbage = writable_ / "pack/dbpack/bad.zwdb";
    restest::WriteBytes(garbage, "garbage garbage garbage garbage garbage garbage garbage garbage garbage");
    {
        LogCapture log;
        EXPECT_FALSE(SQLTools::OpenDB(db_, garbage.string()));
        EXPECT_TRUE(log.Has("database open success but not valid.\tdbPath[" + garbage.string() + "]")) << log.Text();
    }
    // A failed check leaves the handle null instead of returning a connection to an invalid file.
    EXPECT_EQ(db_, nullptr);
    EXPECT_TRUE(fs::exists(garbage));
    EXPECT_FALSE(fs::exists(garbage.string() + ".broken"));

    // The false concerns broken files; a file that does not exist is still created, which gives
    // OpenDB a good one to read.
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, "pack/dbpack/good.zwdb", false));
    SQLTools::CloseDB(db_);
    ASSERT_TRUE(SQLTools::OpenDB(db_, (writable_ / "pack/dbpack/good.zwdb").string()));
    // The table was made a moment ago, so the error comes from the handle being read-only and not
    // from the statement.
    EXPECT_NE(SQLTools::ExecuteQueryNoResult(db_, "INSERT INTO client_info VALUES('a',1)"), 0) << "read-only";
}

// The downloaded data file is data: its schema cannot make the client call a
// function with effects (an application function not marked innocuous) from
// a view or a trigger, and the handle cannot write.
TEST_F(SQLToolsTest, OpenDBTreatsTheSchemaAsUntrusted) {
    const fs::path file = writable_ / "pack/dbpack/schema.zwdb";
    fs::create_directories(file.parent_path());
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.string().c_str(), &raw), SQLITE_OK);
        // The view and the trigger each hide a call of effect behind what looks like a plain read
        // or insert. Table t holds one ordinary row for the control read at the end.
        const char* schema =
            "CREATE TABLE t(a integer);"
            "INSERT INTO t(a) VALUES(1);"
            "CREATE VIEW v AS SELECT effect(a) AS x FROM t;"
            "CREATE TABLE w(a integer);"
            "CREATE TRIGGER tr AFTER INSERT ON w BEGIN SELECT effect(new.a); END;";
        // The schema names a function the reading connection registers (not
        // marked innocuous).
        sqlite3_create_function(raw, "effect", 1, SQLITE_UTF8, nullptr,
                                [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 0); }, nullptr,
                                nullptr);
        ASSERT_EQ(sqlite3_exec(raw, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    ASSERT_TRUE(SQLTools::OpenDB(db_, file.string()));
    // Static because a lambda passed as a C function pointer cannot capture a local. It is set to
    // 0 again on the next line, since a static keeps its value if the test is repeated in one
    // process.
    static int calls = 0;
    calls = 0;
    // Registered without SQLITE_INNOCUOUS, the function is refused by SQLite inside views and
    // triggers when the schema is not trusted. The counter shows whether it ran all the same.
    sqlite3_create_function(db_, "effect", 1, SQLITE_UTF8, nullptr,
                            [](sqlite3_context* c, int, sqlite3_value**) {
                                ++calls;
                                sqlite3_result_int(c, 0);
                            },
                            nullptr, nullptr);
    struct Case {
        const char* name;
        const char* sql;
    };
    const Case cases[] = {
        {"view", "SELECT x FROM v"},
        {"trigger_behind_a_write", "INSERT INTO w VALUES(1)"},
        {"write", "INSERT INTO t(a) VALUES(2)"},
        {"raw_schema_write", "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql='' WHERE name='v'"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(SQLTools::ExecuteQueryNoResult(db_, c.sql), SQLITE_OK) << c.name;
    }
    // An error code could also come after the function had run, so the counter is checked as well.
    EXPECT_EQ(calls, 0);
    // The plain columns still read, through the same handle.
    auto rows = SQLTools::ExecuteQuery(db_, "SELECT a FROM t");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->Rows.size(), 1u);
    // A direct call of the function by the client is still its own business.
    EXPECT_EQ(SQLTools::ExecuteQueryNoResult(db_, "SELECT effect(1)"), SQLITE_OK);
    EXPECT_EQ(calls, 1);
}

TEST_F(SQLToolsTest, QueriesOnTheNullHandleGiveNothing) {
    EXPECT_FALSE(SQLTools::ExecuteQuery(nullptr, "SELECT 1"));
    EXPECT_EQ(SQLTools::Prepare(nullptr, "SELECT 1"), nullptr);
    EXPECT_NE(SQLTools::ExecuteQueryNoResult(nullptr, "SELECT 1"), 0);
    EXPECT_FALSE(SQLTools::DBIntegrityCheck(nullptr));
    // Constructing a query on the null handle gives an invalid object, and asking it for a number
    // gives no value.
    wc::PreparedQuery q(nullptr, "SELECT 1");
    EXPECT_FALSE(q.Valid());
    EXPECT_FALSE(q.QueryInt({}));
}

TEST_F(SQLToolsTest, ValuesComeBackByColumnType) {
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true));
    const std::uint8_t blob[] = {0, 1, 2, 255};
    // Four parameters serve five columns: 2.5 stands in the statement, so the second value goes to
    // t. The integer is 4294967296 + 5, whose low 32 bits are 5. The text has a two-byte UTF-8
    // letter, and the blob a zero byte, at which a C string would end.
    SqlParam p[] = {std::int64_t{(1LL << 32) + 5}, std::string_view("na\xC3\xAFve"), std::span<const std::uint8_t>(blob),
                    std::monostate{}};
    auto t = SQLTools::ExecuteQuery(db_, "SELECT ? AS i, 2.5 AS f, ? AS t, ? AS b, ? AS n", p);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Columns, (std::vector<std::string>{"i", "f", "t", "b", "n"}));
    ASSERT_EQ(t->Rows.size(), 1u);
    const auto& row = (*t)[0];
    EXPECT_EQ(std::get<std::int32_t>(row["i"]), 5) << "integers read as 32 bits";
    EXPECT_EQ(std::get<double>(row["f"]), 2.5);
    EXPECT_EQ(std::get<std::string>(row["t"]), "na\xC3\xAFve");
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(row["b"]), (std::vector<std::uint8_t>{0, 1, 2, 255}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row["n"]));
    // An unknown column reads the same as NULL, so a misspelt name does not show up as an error.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row["no such column"]));

    DataTable table;
    table.Columns = {"a", "b"};
    // One value for two columns is refused and not added; the full row after it is accepted, which
    // leaves one row.
    EXPECT_FALSE(table.AddRow({std::int32_t{1}}));
    EXPECT_TRUE(table.AddRow({std::int32_t{1}, std::string("x")}));
    EXPECT_EQ(table.Rows.size(), 1u);
}

TEST_F(SQLToolsTest, BadQueriesLogAndGiveNothing) {
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true));
    LogCapture log;
    // A statement that does not parse gives no table at all, whereas the next query gives a table
    // without rows, so a caller can tell the two apart.
    EXPECT_FALSE(SQLTools::ExecuteQuery(db_, "SELEKT nothing"));
    auto empty = SQLTools::ExecuteQuery(db_, "");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Rows.empty());
    EXPECT_TRUE(log.Has("syntax error")) << log.Text();
    EXPECT_TRUE(log.Has("SqliteTool query  is nil")) << log.Text();
}

TEST_F(SQLToolsTest, PathsWithQuotesAreBoundNeverPasted) {
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true));
    const char* paths[] = {
        "/a'b.ab",
        "/it''s/\"quoted\".ab",
        "/x');DROP TABLE update_file_info;--",
        "/y' OR '1'='1",
        "/percent%_and\\backslash",
    };
    // Both statements are prepared once and run for each path, so the values of one run must not
    // carry over into the next.
    wc::PreparedQuery write(db_, "INSERT OR REPLACE INTO update_file_info(path,version,md5) VALUES(?,?,?)");
    wc::PreparedQuery read(db_, "SELECT version FROM update_file_info WHERE path=?");
    ASSERT_TRUE(write.Valid());
    ASSERT_TRUE(read.Valid());
    int v = 1;
    for (const char* p : paths) {
        // Versions run from 1 to 5 in list order, so each path has its own number and a mix-up
        // shows when they are read back.
        SqlParam w[] = {std::string_view(p), std::int64_t{v++}, std::string_view("md5'")};
        EXPECT_EQ(write.Execute(w), 0) << p;
    }
    v = 1;
    for (const char* p : paths) {
        SqlParam r[] = {std::string_view(p)};
        EXPECT_EQ(read.QueryInt(r), v++) << p;
    }
    // The fourth path begins with the same two characters and goes on with a quote. The short path
    // itself has no row.
    SqlParam other[] = {std::string_view("/y")};
    EXPECT_FALSE(read.QueryInt(other)) << "a quote in a value never widens the match";
    auto count = SQLTools::ExecuteQuery(db_, "SELECT count(*) AS n FROM update_file_info");
    ASSERT_TRUE(count);
    // Five paths give five rows: none replaced another, and the path containing DROP TABLE left
    // the table in place.
    EXPECT_EQ(std::get<std::int32_t>((*count)[0]["n"]), 5);
}

TEST_F(SQLToolsTest, SyncModeOffTurnsSynchronousWritesOff) {
    ASSERT_TRUE(SQLTools::OpenOrCreateDB(db_, kDb, true));
    SQLTools::SetDBSyncModeOff(db_);
    auto t = SQLTools::ExecuteQuery(db_, "PRAGMA synchronous;");
    ASSERT_TRUE(t);
    EXPECT_EQ(std::get<std::int32_t>((*t)[0]["synchronous"]), 0);
    SQLTools::SetDBSyncModeOff(nullptr);
}

// The flags are constants, so no fixture or file is needed. SQLITE_OPEN_FULLMUTEX lets several
// threads use one connection, and SQLITE_OPEN_SHAREDCACHE lets connections in one process share a
// cache.
TEST(SQLToolsFlags, OpenFlagsAreSerialisedSharedCache) {
    EXPECT_EQ(wc::kOpenCreateFlags, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX |
                                         SQLITE_OPEN_SHAREDCACHE);
    EXPECT_EQ(wc::kOpenWriteFlags, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE);
    EXPECT_EQ(wc::kOpenReadOnlyFlags, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_SHAREDCACHE);
    // A library built without mutexes returns 0 here, and the full-mutex flag could not give
    // serialised access then.
    EXPECT_NE(sqlite3_threadsafe(), 0) << "the library must allow serialised mode";
}

}  // namespace
