// The batch manager through the real loaders and files.
//   BM_PlainLoop500: loading 500 bundle files one after the other with the
//     engine's bundle load, the baseline of the burst (both bundle sets); the
//     bundles stay loaded to the end of the loop, as in the burst.
//   BM_SceneChangeBurst500: the same 500 bundles requested as a scene change
//     does, 50 batches of 10 addresses, loaded across frames under the
//     concurrency cap; time until the last batch has called back.
//   BM_SourceDecision500: the resource service's source decision for the
//     500 addresses alone, the part of the burst's extra cost that is not
//     the manager's.
//   BM_LateUpdate*: one late-update step of the manager with no loaders (the
//     baseline), with 500 loaders held by batches (nothing idle), and with
//     500 loaders no batch holds waiting out their unload delay.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Texture.h"
#include "engine/task/Task.h"
#include "resource/ResService.h"
#include "resource/bundle/BatchManager.h"

namespace {

namespace fs = std::filesystem;
using wc::AssetPRI;
using wc::BatchManager;
using wc::WWWLoaderBatch;
constexpr int kBundles = 500;
constexpr int kBatches = 50;

// Two sets of 500 bundles: "small" holds four 256-byte texts each (the
// loaders' own cost shows most), "textured" a 64x64 PNG texture and two
// texts each (closer to a scene's bundles).
std::string UrlOf(int i, bool textured = false) {
    return std::string("/assetbundle/android/") + (textured ? "textured" : "small") + "/b" + std::to_string(i) +
           ".mirel3d";
}

std::vector<std::uint8_t> TexturePng(int seed) {
    engine::Texture2D t(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            t.SetPixel32(x, y, engine::Color32{static_cast<std::uint8_t>(x * 4 + seed), static_cast<std::uint8_t>(y * 4),
                                               static_cast<std::uint8_t>((x ^ y) * 4), 255});
    std::vector<std::uint8_t> payload;
    std::string error;
    if (!engine::EncodeTexturePng(t.EncodeToPNG(), engine::TextureSettings{}, payload, error)) std::abort();
    return payload;
}

// 500 small bundles (a few text assets each) in a fresh writable folder.
const fs::path& Writable() {
    static const fs::path root = [] {
        fs::path w = fs::temp_directory_path() / ("wc-bench-bundles-" + std::to_string(::getpid()));
        fs::remove_all(w);
        fs::create_directories(w);
        engine::Application::persistentDataPath = w.string();
        engine::Application::streamingAssetsPath = (w / "packaged").string();
        wc::WebGL_Confing::IsWebglRuntime = false;
        wc::Util::Initpath();
        for (bool textured : {false, true}) {
            for (int i = 0; i < kBundles; ++i) {
                engine::BundleContents c;
                c.name = std::string("b").append(std::to_string(i));
                if (textured) c.entries.push_back({"tex", engine::AssetType::Texture2D, TexturePng(i)});
                for (int k = 0; k < (textured ? 2 : 4); ++k)
                    c.entries.push_back({std::string("t").append(std::to_string(k)), engine::AssetType::Text,
                                         std::vector<std::uint8_t>(256, static_cast<std::uint8_t>('a' + k))});
                c.mainAsset = 0;
                std::vector<std::uint8_t> bytes;
                std::string error;
                if (!engine::WriteBundle(c, bytes, error)) std::abort();
                fs::path file = wc::Util::GetWritablePath(UrlOf(i, textured));
                fs::create_directories(fs::path(file).parent_path());
                std::ofstream(file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
        }
        wc::ResService::GetInstance().BResReadOutSide = true;
        return w;
    }();
    // The bundles go with the process, not left behind in the temp folder.
    static const struct Remove {
        ~Remove() {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    } remove;
    return root;
}

void BM_PlainLoop500(benchmark::State& state) {
    Writable();
    std::vector<std::string> paths;
    for (int i = 0; i < kBundles; ++i) paths.push_back(wc::Util::GetWritablePath(UrlOf(i, state.range(0) != 0)));
    std::vector<std::shared_ptr<engine::AssetBundle>> loaded;
    loaded.reserve(paths.size());
    for (auto _ : state) {
        // All stay loaded until the loop ends, as the burst keeps them until
        // its last callback; both unload outside the timing.
        for (const auto& p : paths) loaded.push_back(engine::AssetBundle::LoadFromFile(p));
        state.PauseTiming();
        for (auto& b : loaded) b->Unload(false);
        loaded.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainLoop500)->Arg(0)->Arg(1)->ArgName("textured")->Unit(benchmark::kMillisecond);

// The resource service's source decision for the same 500 addresses, the
// part of a loader's own cost that is not the batch manager's.
void BM_SourceDecision500(benchmark::State& state) {
    Writable();
    std::vector<std::string> urls;
    for (int i = 0; i < kBundles; ++i) urls.push_back(UrlOf(i));
    wc::ResService& res = wc::ResService::GetInstance();
    for (auto _ : state) {
        for (const auto& u : urls) {
            wc::ResService::ResLoadInfo info = res.GetResLoadInfo(u);
            benchmark::DoNotOptimize(info.GetPathForLoadfromfile());
        }
    }
}
BENCHMARK(BM_SourceDecision500)->Unit(benchmark::kMillisecond);

// Frames until every loader is pooled again (untimed clean-up).
void SweepAll(engine::FrameLoop& loop) {
    BatchManager::hooks.isLoadingScene = [] { return true; };
    for (int i = 0; i < 200 && BatchManager::instance().loaderCount() > 0; ++i) {
        loop.RunFrame();
        BatchManager::instance().OnLateUpdate();
    }
    BatchManager::hooks.isLoadingScene = nullptr;
}

void BM_SceneChangeBurst500(benchmark::State& state) {
    Writable();
    engine::FrameLoop loop;
    BatchManager& mgr = BatchManager::instance();
    int called = 0;
    WWWLoaderBatch::BatchComplete done = [&called](WWWLoaderBatch* b) {
        if (WWWLoaderBatch::CheckBatchValid(b)) {
            b->dependentLoaderQueue().front()->Load("t0");
            b->SetBatchRefCount(b->BatchRefCount() - 1);
        }
        ++called;
    };
    std::vector<std::string> urls;
    for (int i = 0; i < kBundles; ++i) urls.push_back(UrlOf(i, state.range(0) != 0));
    std::int64_t frames = 0;
    for (auto _ : state) {
        called = 0;
        for (int b = 0; b < kBatches; ++b) {
            WWWLoaderBatch* batch = mgr.CreateBatchLoader(done, nullptr, true);
            for (int k = 0; k < kBundles / kBatches; ++k)
                mgr.AddDependentLoaderToBatch(batch, urls[static_cast<std::size_t>(b * (kBundles / kBatches) + k)],
                                              nullptr, nullptr, AssetPRI::DownloadPRI_Common, false);
            batch->CmpInsertElementToBatch();
        }
        while (called < kBatches) {
            loop.RunFrame();
            mgr.OnLateUpdate();
            ++frames;
        }
        state.PauseTiming();
        SweepAll(loop);
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SceneChangeBurst500)->Arg(0)->Arg(1)->ArgName("textured")->Unit(benchmark::kMillisecond);

// 500 loaded loaders: held by 50 batches, or released and waiting out a
// long unload delay.
void LateUpdateWith(benchmark::State& state, bool loaders, bool held) {
    Writable();
    engine::Scene::DestroyAll();
    engine::Tasks::Clear();
    engine::FrameLoop loop;
    BatchManager::hooks.tuning = [] {
        BatchManager::Tuning t;
        t.BundleDelayUnLoadFrame = 1 << 30;
        return t;
    };
    BatchManager& mgr = BatchManager::instance();
    std::vector<WWWLoaderBatch*> batches;
    if (loaders) {
        for (int b = 0; b < kBatches; ++b) {
            WWWLoaderBatch* batch = mgr.CreateBatchLoader(nullptr, nullptr, false);
            for (int k = 0; k < kBundles / kBatches; ++k)
                mgr.AddDependentLoaderToBatch(batch, UrlOf(b * (kBundles / kBatches) + k), nullptr, nullptr,
                                              AssetPRI::DownloadPRI_FromFile, false);
            batch->CmpInsertElementToBatch();
            if (!held) batch->SetBatchRefCount(0);
            batches.push_back(batch);
        }
        for (int i = 0; i < 200; ++i) {
            loop.RunFrame();
            mgr.OnLateUpdate();
        }
    }
    if (mgr.loaderCount() != (loaders ? static_cast<std::size_t>(kBundles) : 0u)) std::abort();
    for (auto _ : state) mgr.OnLateUpdate();
    state.counters["idle"] = static_cast<double>(mgr.idleLoaderCount());
    BatchManager::hooks.tuning = nullptr;
    SweepAll(loop);
    if (held)
        for (WWWLoaderBatch* b : batches) WWWLoaderBatch::ClearBatch(b);
    for (int i = 0; i < kBatches + 5; ++i) mgr.OnLateUpdate();
    SweepAll(loop);
}

void BM_LateUpdateEmpty(benchmark::State& state) { LateUpdateWith(state, false, false); }
void BM_LateUpdate500Held(benchmark::State& state) { LateUpdateWith(state, true, true); }
void BM_LateUpdate500Unheld(benchmark::State& state) { LateUpdateWith(state, true, false); }
BENCHMARK(BM_LateUpdateEmpty);
BENCHMARK(BM_LateUpdate500Held);
BENCHMARK(BM_LateUpdate500Unheld);

}  // namespace

