// Download throughput from the local content server on loopback: the queue
// with its worker pools next to the curl program fetching the same files in
// the same run, and this machine's MD5 rate (a large download is done only
// once its digest is). The files are made at start in a temporary folder and
// deleted at exit.
//
// The queue runs with frames as fast as there is work (first argument 0) and
// with frames paced at 60 a second (1), where the queue's one start and one
// result per frame set the pace of many small files. The second argument 1
// runs the same downloads as a signed update: the signature of the list is
// verified first and every file's SHA-256 is checked as its bytes arrive;
// 0 is the same downloads without a key, the baseline of the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/wcontent/ContentServer.h"
#include "core/crypto/Md5.h"
#include "core/crypto/SignedList.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "resource/ResService.h"
#include "resource/download/ResDownloadManager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSmallCount = 200;
constexpr std::size_t kSmallSize = 256 * 1024;
constexpr std::size_t kLargeSize = 200u * 1024 * 1024;

void WriteFile(const fs::path& p, std::size_t n, std::uint64_t seed) {
    fs::create_directories(p.parent_path());
    std::vector<std::uint64_t> buf(64 * 1024);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    std::uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
    for (std::size_t done = 0; done < n;) {
        for (auto& v : buf) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        std::size_t len = std::min(n - done, buf.size() * sizeof(std::uint64_t));
        out.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(len));
        done += len;
    }
}

// Removes a folder; a worker may still be closing a file in it, so a
// failure is tried again a few times.
void RemoveTree(const fs::path& p) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::error_code ec;
        fs::remove_all(p, ec);
        if (!ec) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::abort();
}

std::string SmallRel(int i) { return "small/f" + std::to_string(i) + ".ab"; }

// Files, server and service shared by every benchmark of the run.
struct World {
    fs::path base;
    std::unique_ptr<wc::ContentServer> server;
    std::unique_ptr<wc::ResService> svc;
    wc::ResDownloadManager* q = nullptr;
    // The signed list of every file served, its document and the key.
    std::string list, document;
    std::optional<wc::UpdateKey> publicKey;

    World() {
        base = fs::temp_directory_path() / ("wc_dl_bench_" + std::to_string(::getpid()));
        fs::remove_all(base);
        for (int i = 0; i < kSmallCount; ++i) WriteFile(base / "srv/main" / SmallRel(i), kSmallSize, i + 1);
        WriteFile(base / "srv/main/large/big.pack", kLargeSize, 999);
        fs::create_directories(base / "w");
        engine::Application::persistentDataPath = (base / "w").string();
        engine::Application::streamingAssetsPath = (base / "p").string();
        wc::WebGL_Confing::IsWebglRuntime = false;  // the Android build
        wc::Util::Initpath();
        wc::ZLog::m_out_to_console = false;
        wc::ContentServer::Options o;
        o.root = (base / "srv").string();
        server = std::make_unique<wc::ContentServer>(o);
        if (!server->Start()) std::abort();
        const std::string root = server->BaseUrl() + "/main";
        wc::Util::hooks.resRoots = [root] {
            wc::Util::ResRoots r;
            r.resRoot = root;
            r.resRootBak = root;
            r.remoteResVersion = 1;
            return r;
        };
        svc = std::make_unique<wc::ResService>();
        svc->BOpenDatabaseWithSyncOff = std::getenv("WC_BENCH_SYNC_OFF") != nullptr;
        svc->Reset();
        q = &svc->DownloadQueue();
        svc->Start();
        SignFiles();
    }
    void SignFiles() {
        std::string listText = "{";
        auto add = [&](const std::string& rel) {
            std::ifstream in(base / "srv/main" / rel, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            if (listText.size() > 1) listText += ",";
            listText += "\"/" + rel + "\":{\"version\":1,\"size\":" + std::to_string(bytes.size()) +
                        ",\"sha256\":\"" + wc::Sha256::Of(bytes.data(), bytes.size()) + "\"}";
        };
        for (int i = 0; i < kSmallCount; ++i) add(SmallRel(i));
        add("large/big.pack");
        list = listText + "}";
        std::string privatePem, publicPem, error;
        if (!wc::UpdateKey::Generate(privatePem, publicPem, error)) std::abort();
        auto priv = wc::UpdateKey::ReadPrivate(privatePem, error);
        publicKey = wc::UpdateKey::ReadPublic(publicPem, error);
        const wc::SignedFile listFile{static_cast<std::int64_t>(list.size()), wc::Sha256::Of(list.data(), list.size())};
        auto doc = wc::MakeSignedList("/version/remote/android_remote_file.json", listFile, {}, *priv, error);
        if (!doc || !publicKey) std::abort();
        document = *doc;
    }
    // A signed update verifies its list before the downloads start; the
    // unsigned one has no key.
    void BeginUpdate(bool isSigned, benchmark::State& state) {
        if (!isSigned) {
            svc->SetUpdateKey(std::nullopt, false);
            return;
        }
        svc->SetUpdateKey(publicKey, true);
        std::string error;
        auto verified = wc::VerifySignedList(document, list, *publicKey, error);
        if (!verified) {
            state.SkipWithError(error.c_str());
            return;
        }
        svc->SetVerifiedList(std::make_shared<const wc::VerifiedList>(std::move(*verified)));
    }
    ~World() {
        svc->OnDestroy();
        svc.reset();
        server->Stop();
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    std::string Url(const std::string& rel) const { return server->BaseUrl() + "/main/" + rel; }
};

World& TheWorld() {
    static World w;
    return w;
}

// Queues the requests and runs frames until every callback was called.
void RunQueue(World& w, std::vector<wc::DownResInfo> requests, benchmark::State& state, bool paced) {
    std::atomic<int> done{0};
    int failed = 0;
    std::string error;
    auto cb = wc::MakeDownloadCallback([&](const wc::DownResInfo& i) {
        if (i.Result != wc::DownloadResult::SUCCESS && failed++ == 0)
            error = "a download failed: " + i.Path + " " + static_cast<const wc::DownResInfoEx&>(i).Error;
        ++done;
    });
    const int n = static_cast<int>(requests.size());
    for (auto& r : requests) {
        r.Callback = cb;
        w.q->CreateNewLoadQuest(std::move(r));
    }
    using Clock = std::chrono::steady_clock;
    const auto frameTime = std::chrono::microseconds(16667);
    auto next = Clock::now();
    for (long frame = 0; done.load() < n && frame < 100000000; ++frame) {
        w.svc->Update(paced ? 1.0f / 60 : 0.0f);
        if (paced) {
            next += frameTime;
            std::this_thread::sleep_until(next);
        } else if (done.load() < n) {
            // Frames as fast as there is work: between them the main thread
            // sleeps until a worker delivers, as a loop with nothing else to
            // do would, and leaves the cores to the transfer and the hash.
            w.q->WaitForWork(100);
        }
    }
    if (failed) state.SkipWithError(error.c_str());
}

void BM_Queue_SmallFiles(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveTree(w.base / "w/small");
        std::vector<wc::DownResInfo> reqs;
        for (int i = 0; i < kSmallCount; ++i) {
            wc::DownResInfo d;
            d.Path = SmallRel(i);
            d.priority = 3;
            d.version = 1;
            d.OutputPath = wc::Util::GetWritablePath(d.Path);
            reqs.push_back(std::move(d));
        }
        state.ResumeTiming();
        w.BeginUpdate(state.range(1) != 0, state);
        RunQueue(w, std::move(reqs), state, state.range(0) != 0);
    }
    state.SetBytesProcessed(state.iterations() * kSmallCount * static_cast<std::int64_t>(kSmallSize));
}

void BM_Queue_LargeFile(benchmark::State& state) {
    World& w = TheWorld();
    const fs::path target = w.base / "w/large/big.pack";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveTree(w.base / "w/large");
        wc::DownResInfo d;
        d.Path = "large/big.pack";
        d.priority = 3;
        d.version = 1;
        d.size = static_cast<std::int64_t>(kLargeSize);
        d.FileType = wc::FileType::ZipFile;
        d.OutputPath = target.string();
        state.ResumeTiming();
        w.BeginUpdate(state.range(1) != 0, state);
        RunQueue(w, {d}, state, state.range(0) != 0);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLargeSize));
}

void RunCurl(const std::string& args, benchmark::State& state) {
    std::string cmd = "curl -s -S --no-progress-meter --fail --noproxy '*' " + args;
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
}

// curl fetches the same files into files of its own.
void BM_Curl_SmallFiles(benchmark::State& state) {
    World& w = TheWorld();
    const bool parallel = state.range(0) != 0;
    const fs::path list = w.base / "curl_small.cfg";
    {
        std::ofstream cfg(list, std::ios::trunc);
        for (int i = 0; i < kSmallCount; ++i)
            cfg << "url = \"" << w.Url(SmallRel(i)) << "\"\noutput = \"" << (w.base / "curl" / SmallRel(i)).string()
                << "\"\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        RemoveTree(w.base / "curl");
        state.ResumeTiming();
        RunCurl(std::string("--create-dirs ") + (parallel ? "--parallel --parallel-max 6 " : "") + "-K " +
                    list.string(),
                state);
    }
    state.SetBytesProcessed(state.iterations() * kSmallCount * static_cast<std::int64_t>(kSmallSize));
}

void BM_Curl_LargeFile(benchmark::State& state) {
    World& w = TheWorld();
    const fs::path out = w.base / "curl/big.pack";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveTree(w.base / "curl");
        fs::create_directories(w.base / "curl");
        state.ResumeTiming();
        RunCurl("-o " + out.string() + " " + w.Url("large/big.pack"), state);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLargeSize));
}

// The digest alone over the large file's size, from memory.
void BM_Md5Rate(benchmark::State& state) {
    std::vector<std::uint8_t> bytes(kLargeSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    for (auto _ : state) {
        wc::Md5 md5;
        md5.Update(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(md5.Final());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLargeSize));
}

// The SHA-256 alone over the same bytes: what a signed update adds per byte.
void BM_Sha256Rate(benchmark::State& state) {
    std::vector<std::uint8_t> bytes(kLargeSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    for (auto _ : state) {
        wc::Sha256 sha;
        sha.Update(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(sha.Final());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLargeSize));
}

}  // namespace

// Curl_SmallFiles/0 fetches one file after another, /1 six at a time.
// Queue_*/P/S: P paced frames, S a signed update (S 0 is its baseline).
BENCHMARK(BM_Queue_SmallFiles)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_SmallFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Queue_LargeFile)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_LargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Md5Rate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256Rate)->Unit(benchmark::kMillisecond)->UseRealTime();
