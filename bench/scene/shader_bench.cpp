// The shader registry's lookup against a plain std::unordered_map of the
// same 1,000 names in the same run, and the one-pass take-out of 200 named
// shaders when the independent bundle completes (the longest frame of that
// start-up work: it all runs in one frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/render/Shader.h"
#include "scene/ShaderManager.h"

namespace {

std::vector<std::string> Names(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("Z/Bench/Shader" + std::to_string(i));
    return out;
}

void BM_FindShader_Registry(benchmark::State& state) {
    wc::ShaderManager sm;
    const auto names = Names(1000);
    for (const auto& n : names) sm.AddShader(std::make_shared<engine::Shader>(n));
    sm.mAllShaderLoadComplete = true;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sm.FindShader(names[i]));
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_FindShader_Registry);

void BM_FindShader_PlainMap(benchmark::State& state) {
    std::unordered_map<std::string, engine::Shader*> map;
    std::vector<std::shared_ptr<engine::Shader>> held;
    const auto names = Names(1000);
    for (const auto& n : names) {
        held.push_back(std::make_shared<engine::Shader>(n));
        map.emplace(n, held.back().get());
    }
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(names[i]);
        benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_FindShader_PlainMap);

// 200 shaders taken out of an open independent bundle, registered and
// warmed up: the work of the completion frame.
void BM_TakeOut200(benchmark::State& state) {
    wc::ZLog::consoleSink = [](wc::ZLog::ConsoleChannel, std::string_view) {};
    const auto names = Names(200);
    engine::BundleContents c;
    c.name = "shaderEX";
    const std::string cfg = nlohmann::json{{"shaderNames", names}, {"shaderPaths", names}}.dump();
    c.entries.push_back({"ShaderEXConfig", engine::AssetType::Text, {cfg.begin(), cfg.end()}});
    for (const auto& n : names) c.entries.push_back({n, engine::AssetType::Shader, engine::EncodeShader(engine::Shader(n))});
    std::vector<std::uint8_t> bytes;
    std::string error;
    engine::WriteBundle(c, bytes, error);
    for (auto _ : state) {
        state.PauseTiming();
        auto bundle = engine::AssetBundle::LoadFromMemory(bytes, "shaderEX");
        wc::ShaderManager sm;
        state.ResumeTiming();
        sm.LoadIndependentShaderComplete(bundle, "");
        benchmark::DoNotOptimize(sm.mShaderDic.size());
    }
    wc::ZLog::consoleSink = nullptr;
}
BENCHMARK(BM_TakeOut200)->Unit(benchmark::kMicrosecond);

}  // namespace
