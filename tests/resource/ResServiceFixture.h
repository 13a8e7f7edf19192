#pragma once
// A resource service over fresh folders, with helpers that put a resource
// into each of its sources.
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "resource/ResService.h"
#include "resource/SQLTools.h"
#include "tests/resource/TestSupport.h"

namespace restest {

// Creates the downloaded data database at dbPath (relative to the writable
// folder) with rows (path, version, data) and its db_version record,
// replacing any earlier one.
inline void MakeDataDbFile(const std::filesystem::path& writable, const std::string& dbPath,
                           const std::vector<std::tuple<std::string, int, std::string>>& rows, int dbVersion = 3) {
    std::filesystem::remove(writable / dbPath);
    wc::DbHandle h = nullptr;
    ASSERT_TRUE(wc::SQLTools::OpenOrCreateDB(h, dbPath, false));
    for (const auto& [path, version, data] : rows) {
        wc::SqlParam p[] = {std::string_view(path), std::int64_t{version},
                            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()),
                                                          data.size())};
        ASSERT_TRUE(wc::SQLTools::ExecuteQuery(h, "INSERT INTO update_file_info(path,version,data) VALUES(?,?,?)", p));
    }
    const char* keys[] = {"db_level", "db_version", "db_sql_level"};
    int values[] = {7, dbVersion, 2};
    for (int i = 0; i < 3; ++i) {
        wc::SqlParam p[] = {std::string_view(keys[i]), std::int64_t{values[i]}};
        ASSERT_TRUE(wc::SQLTools::ExecuteQuery(h, "INSERT INTO client_info VALUES(?,?)", p));
    }
    wc::SQLTools::CloseDB(h);
}

class ResServiceTest : public RootsTest {
protected:
    void TearDown() override {
        svc_.CloseAllDB();
        RootsTest::TearDown();
    }

    // Creates the downloaded data database with rows (path, version, data)
    // and its db_version record.
    void MakeDataDb(const std::vector<std::tuple<std::string, int, std::string>>& rows, int dbVersion = 3) {
        MakeDataDbFile(writable_, svc_.GetDataDBPath(), rows, dbVersion);
    }

    // The packaged version list: path -> version.
    void MakeLocalList(const std::vector<std::pair<std::string, int>>& entries) {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& [path, version] : entries)
            j[path] = {{"size", 10}, {"version", version}, {"md5", "0123456789abcdef0123456789abcdef"}};
        Packaged("pack/rawpack/local_res.json", j.dump(2));
    }

    wc::ResService svc_;
};

}  // namespace restest
