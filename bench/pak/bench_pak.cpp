// Opening a package of 2,000 scripts and reading each once, next to reading
// the same files from a plain folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "native/pak/PackageAnalyser.h"
#include "native/pak/PakWriter.h"

namespace {

namespace fs = std::filesystem;
// Times two ways of getting the same generated scripts into memory: through the package reader,
// opened anew in each iteration, and through plain open, fstat and read calls. Both draw on one
// fixture, built on first use, which writes each script to a folder and packs the same bytes into
// a package. Both visit the entries in the same order and report throughput over the same total of
// script bytes, so the figures compare directly.
constexpr int kScripts = 2000;
// Used to build the package and again by each reader, so both ends work from the same seed.
constexpr const char* kSeed = "1F2E3D4C";

// Script-like text of varied length (about 0.5 to 12 KB).
std::string MakeScript(std::mt19937& gen, int n) {
    std::uniform_int_distribution<int> functions(3, 60), number(0, 99999);
    std::string s = "local Module" + std::to_string(n) + " = class(\"Module" + std::to_string(n) + "\")\n\n";
    int count = functions(gen);
    for (int f = 0; f < count; ++f) {
        // Three declarators fix the order of the draws; drawing inside the long concatenation
        // would leave that order to the compiler, and the text could differ between builds.
        int a = number(gen), b = number(gen), c = number(gen);
        s += "function Module" + std::to_string(n) + ":Method" + std::to_string(f) + "(arg" + std::to_string(a % 7) +
             ", value)\n    local item = self.items[" + std::to_string(a) + "] or " + std::to_string(b) +
             "\n    if item > " + std::to_string(c) + " then\n        return \"text_" + std::to_string(b) +
             "\", item * " + std::to_string(a % 13) + "\n    end\n    self:Notify(\"event_" +
             std::to_string(c % 97) + "\", value)\nend\n\n";
    }
    return s + "return Module" + std::to_string(n) + "\n";
}

struct Fixture {
    std::string root;
    std::string folder;
    std::string pak;
    std::vector<std::string> paths;  // entry paths, also paths below `folder`
    std::size_t bytes = 0;

    Fixture() {
        // A writable array, because mkdtemp puts the generated name in place of the X characters.
        char pattern[] = "/tmp/bench_pak_XXXXXX";
        root = ::mkdtemp(pattern);
        folder = root + "/src";
        pak = root + "/scripts.pak";
        // The fixed seed gives the same scripts on each run with the same standard library, so
        // results stay comparable.
        std::mt19937 gen(42);
        std::vector<native::pak::PakInput> inputs;
        for (int i = 0; i < kScripts; ++i) {
            // Spreads the files over 40 folders: script 41 becomes
            // lua_source/module1/script41.lua.
            std::string path = "lua_source/module" + std::to_string(i % 40) + "/script" + std::to_string(i) + ".lua";
            std::string text = MakeScript(gen, i);
            bytes += text.size();
            fs::create_directories(fs::path(folder + "/" + path).parent_path());
            std::FILE* f = std::fopen((folder + "/" + path).c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
            paths.push_back(path);
            inputs.push_back({path, std::vector<std::uint8_t>(text.begin(), text.end())});
        }
        std::vector<std::uint8_t> package;
        std::string error;
        if (!native::pak::BuildPackage(inputs, kSeed, package, error) ||
            !native::pak::WriteFileAtomically(pak, package, error)) {
            std::fprintf(stderr, "bench_pak: %s\n", error.c_str());
            std::abort();
        }
    }
    ~Fixture() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        fs::remove_all(root, ec);
    }
};

Fixture& TheFixture() {
    // The first benchmark to call this pays for the set-up before its timed loop starts; the
    // second finds it ready.
    static Fixture f;
    return f;
}

void BM_PakOpenAndReadEach(benchmark::State& state) {
    Fixture& fx = TheFixture();
    const std::string& name = fx.pak;
    for (auto _ : state) {
        // A fresh reader per iteration keeps the cost of opening and parsing in the measurement.
        // The seed is set before the package is parsed.
        auto reader = native::PackageAnalyserNew();
        native::SetEncryptSeed(reader.get(), kSeed);
        if (!native::ParsePackageFile(reader.get(), name)) state.SkipWithError("package refused");
        for (const auto& path : fx.paths) {
            std::uint8_t* buffer = nullptr;
            int length = 0;
            if (!native::IsFileExist(reader.get(), path) || !native::GetFileBuff(reader.get(), path, buffer, length))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(buffer);
            // Each successful read hands over a buffer that is released here, inside the timed
            // loop, as the folder benchmark does with its own.
            native::FreeHGlobal(buffer);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.bytes));
}

void BM_PlainFolderReadEach(benchmark::State& state) {
    Fixture& fx = TheFixture();
    std::vector<std::string> full;
    // Full paths are joined ahead of the loop so that string building is not timed.
    for (const auto& p : fx.paths) full.push_back(fx.folder + "/" + p);
    for (auto _ : state) {
        for (const auto& path : full) {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (fd < 0 || ::fstat(fd, &st) != 0) state.SkipWithError("open failed");
            // The extra byte keeps the request above zero even for an empty file.
            auto* buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(st.st_size) + 1));
            if (::read(fd, buffer, static_cast<std::size_t>(st.st_size)) != st.st_size) state.SkipWithError("read");
            ::close(fd);
            benchmark::DoNotOptimize(buffer);
            std::free(buffer);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.bytes));
}

BENCHMARK(BM_PlainFolderReadEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PakOpenAndReadEach)->Unit(benchmark::kMillisecond);

}  // namespace
