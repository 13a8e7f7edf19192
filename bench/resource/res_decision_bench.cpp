// The source decision for 100,000 resource paths against a plain SQLite point
// query of the same rows, in the same run and on the same files.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "resource/SQLTools.h"

namespace {

namespace fs = std::filesystem;
// Times the resource service's source decision with the update database alone and with the data
// database as well, each beside prepared SELECTs on the same files. One shared world, built on
// first use, creates the folders, the packaged list, the databases and two services. Its order
// matters: the first service is reset before the data database exists and so works without it,
// while the second is reset afterwards and opens both. The timed loops walk the same path list in
// order.
constexpr int kPaths = 100000;

// The list, the database rows and the lookups all take their keys from here, so each lookup has a
// matching row; 7 gives /assetbundle/android/ui/atlas_7.ab.
std::string PathOf(int i) { return "/assetbundle/android/ui/atlas_" + std::to_string(i) + ".ab"; }

// Fills a database created by the client's schema in one transaction.
void FillDb(const std::string& relName, bool withData) {
    wc::DbHandle h = nullptr;
    if (!wc::SQLTools::OpenOrCreateDB(h, relName, false)) std::abort();
    // Without the explicit transaction SQLite would commit each of the 100,000 inserts on its own,
    // which is far slower.
    wc::SQLTools::ExecuteQueryNoResult(h, "BEGIN");
    wc::PreparedQuery ins(h, withData ? "INSERT INTO update_file_info(path,version,md5,data) VALUES(?,?,?,?)"
                                      : "INSERT INTO update_file_info(path,version,md5) VALUES(?,?,?)");
    const std::uint8_t blob[16] = {1, 2, 3};
    for (int i = 0; i < kPaths; ++i) {
        std::string p = PathOf(i);
        // Versions cycle from 1 to 7 while the packaged list says 3 throughout, so the paths mix
        // all three relations: path 0 has 1 (lower), path 2 has 3 (equal) and path 3 has 4
        // (higher).
        wc::SqlParam params[] = {std::string_view(p), std::int64_t{i % 7 + 1}, std::string_view("md5"),
                                 std::span<const std::uint8_t>(blob)};
        // The span's length must match the statement's placeholders, so the blob is cut off when
        // the data column is not filled.
        ins.Execute(std::span<const wc::SqlParam>(params, withData ? 4 : 3));
    }
    // The statement is let go before the connection is closed, since an unfinalized statement
    // keeps SQLite from closing it fully.
    ins.Finalize();
    wc::SqlParam v[] = {std::string_view("db_version"), std::int64_t{3}};
    wc::SQLTools::ExecuteQuery(h, "INSERT INTO client_info VALUES(?,?)", v);
    wc::SQLTools::ExecuteQueryNoResult(h, "COMMIT");
    wc::SQLTools::CloseDB(h);
}

struct World {
    fs::path base;
    std::vector<std::string> paths;
    std::unique_ptr<wc::ResService> oneDb, twoDbs;

    World() {
        // The process id keeps simultaneous runs apart; the removal that follows clears what an
        // earlier process with the same id may have left.
        base = fs::temp_directory_path() / ("wc_res_bench_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "w");
        fs::create_directories(base / "p/pack/rawpack");
        // Set before any database is created: the relative names given to FillDb end up below this
        // folder, where the plain queries open them.
        engine::Application::persistentDataPath = (base / "w").string();
        engine::Application::streamingAssetsPath = (base / "p").string();
        wc::WebGL_Confing::IsWebglRuntime = false;
        wc::Util::Initpath();
        fs::path root = base / "p";
        // The root is captured by value because the reader is still called after this
        // constructor's locals are gone. A file that can't be opened gives nullopt, while an empty
        // one gives empty bytes.
        wc::FileHelperEx::SetPackagedReader([root](const std::string& asset) -> std::optional<wc::Bytes> {
            std::ifstream in(root / asset, std::ios::binary);
            if (!in) return std::nullopt;
            return wc::Bytes(std::istreambuf_iterator<char>(in), {});
        });
        nlohmann::json list = nlohmann::json::object();
        for (int i = 0; i < kPaths; ++i) {
            paths.push_back(PathOf(i));
            list[paths.back()] = {{"size", 100}, {"version", 3}, {"md5", "0123456789abcdef0123456789abcdef"}};
        }
        // The temporary stream is flushed and closed at the end of this statement, so the list is
        // complete on disk before a service is reset.
        std::ofstream(base / "p/pack/rawpack/local_res.json") << list.dump();
        FillDb(wc::ResService::kInfoDbName, false);

        oneDb = std::make_unique<wc::ResService>();
        oneDb->Reset();  // no data database yet: the usual state before one is downloaded
        FillDb(oneDb->GetDataDBPath(), true);
        twoDbs = std::make_unique<wc::ResService>();
        twoDbs->Reset();
        // Confirms that the two services really differ in their open databases; otherwise the two
        // decision benchmarks would measure the same case.
        if (!oneDb->InfoDbOpen() || oneDb->DataNetDbOpen() || !twoDbs->DataNetDbOpen()) std::abort();
    }
    ~World() {
        // The services go first, so that their databases are closed before the folder is deleted.
        oneDb.reset();
        twoDbs.reset();
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

World& TheWorld() {
    static World w;
    return w;
}

// A plain connection with one prepared point query.
struct PlainQuery {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    explicit PlainQuery(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db, wc::kOpenReadOnlyFlags, nullptr);
        // Prepared once, so the timed calls pay for binding and stepping but not for parsing SQL.
        sqlite3_prepare_v2(db, "SELECT version FROM update_file_info WHERE path=?", -1, &stmt, nullptr);
    }
    ~PlainQuery() {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    int Version(const std::string& path) {
        // SQLITE_STATIC makes SQLite use the caller's characters without copying, so the path must
        // stay unchanged until the step is done.
        sqlite3_bind_text(stmt, 1, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
        // 0 means no row; stored versions start at 1, so the two can't be confused.
        int v = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
        // A statement must be reset before it can be bound again, and the reset also ends its
        // read.
        sqlite3_reset(stmt);
        return v;
    }
};

void BM_SourceDecision_UpdateDb(benchmark::State& state) {
    auto& w = TheWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.oneDb->GetLocalResourceStatus(w.paths[i]));
        if (++i == w.paths.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainPointQuery_UpdateDb(benchmark::State& state) {
    auto& w = TheWorld();
    PlainQuery q((w.base / "w" / wc::ResService::kInfoDbName).string());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(q.Version(w.paths[i]));
        if (++i == w.paths.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SourceDecision_BothDbs(benchmark::State& state) {
    auto& w = TheWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.twoDbs->GetLocalResourceStatus(w.paths[i]));
        if (++i == w.paths.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// The same two rows (update database and data database) by plain point queries.
void BM_PlainPointQuery_BothDbs(benchmark::State& state) {
    auto& w = TheWorld();
    PlainQuery a((w.base / "w" / wc::ResService::kInfoDbName).string());
    PlainQuery b((w.base / "w" / w.oneDb->GetDataDBPath()).string());
    size_t i = 0;
    for (auto _ : state) {
        // One item here is two queries, one per database, to match a decision that has both open.
        benchmark::DoNotOptimize(a.Version(w.paths[i]) + b.Version(w.paths[i]));
        if (++i == w.paths.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// With as many iterations as paths, each repetition starts at index 0 and visits each path exactly
// once.
BENCHMARK(BM_SourceDecision_UpdateDb)->Iterations(kPaths)->Repetitions(3);
BENCHMARK(BM_PlainPointQuery_UpdateDb)->Iterations(kPaths)->Repetitions(3);
BENCHMARK(BM_SourceDecision_BothDbs)->Iterations(kPaths)->Repetitions(3);
BENCHMARK(BM_PlainPointQuery_BothDbs)->Iterations(kPaths)->Repetitions(3);

}  // namespace
