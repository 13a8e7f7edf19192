// wpak: makes, lists, extracts and verifies ".pak" script packages.
//
//   wpak [--seed TEXT | --seed-file FILE] make DIR OUT.pak
//   wpak [--seed TEXT | --seed-file FILE] list PAK
//   wpak [--seed TEXT | --seed-file FILE] extract PAK DIR
//   wpak [--seed TEXT | --seed-file FILE] verify PAK
//
// The seed defaults to the client's setting. It is never printed.
// Exit status: 0 done, 1 refused or failed, 2 wrong usage.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/common/Cli.h"
#include "core/pak/ScriptPakSeed.h"
#include "native/pak/PakArchive.h"
#include "native/pak/PakWriter.h"

namespace fs = std::filesystem;
using native::pak::PakArchive;

namespace {

constexpr const char* kUsage =
    "usage: wpak [--seed TEXT | --seed-file FILE] make DIR OUT.pak\n"
    "       wpak [--seed TEXT | --seed-file FILE] list PAK\n"
    "       wpak [--seed TEXT | --seed-file FILE] extract PAK DIR\n"
    "       wpak [--seed TEXT | --seed-file FILE] verify PAK\n";

int Fail(const std::string& what) {
    std::fprintf(stderr, "wpak: %s\n", what.c_str());
    return 1;
}

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Make(const std::string& seed, const fs::path& dir, const fs::path& out) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return Fail("not a folder: " + dir.string());
    std::vector<native::pak::PakInput> inputs;
    fs::recursive_directory_iterator it(dir, ec), end;
    if (ec) return Fail("cannot list " + dir.string() + ": " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) return Fail("cannot list " + dir.string() + ": " + ec.message());
        if (!it->is_regular_file(ec)) continue;
        // A package written into its own source folder is not packed again.
        std::error_code same;
        if (fs::equivalent(it->path(), out, same)) continue;
        native::pak::PakInput input;
        input.path = it->path().lexically_relative(dir).generic_string();
        if (!ReadWholeFile(it->path(), input.bytes)) return Fail("cannot read " + it->path().string());
        inputs.push_back(std::move(input));
    }
    std::sort(inputs.begin(), inputs.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!native::pak::BuildPackage(inputs, seed, bytes, error)) return Fail(error);
    if (!native::pak::WriteFileAtomically(out.string(), bytes, error)) return Fail(error);
    std::printf("made %s: %zu files\n", out.string().c_str(), inputs.size());
    return 0;
}

std::unique_ptr<PakArchive> OpenOrSay(const std::string& seed, const fs::path& pak) {
    std::string error;
    auto archive = PakArchive::OpenFile(pak.string(), seed, error);
    if (!archive) std::fprintf(stderr, "wpak: %s: %s\n", pak.string().c_str(), error.c_str());
    return archive;
}

// Reads every entry once; an intact package has no entry that fails.
bool ReadAll(const PakArchive& archive, const fs::path& pak) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
        if (!archive.Read(i, bytes, error)) {
            std::fprintf(stderr, "wpak: %s: %s\n", pak.string().c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

int List(const std::string& seed, const fs::path& pak) {
    auto archive = OpenOrSay(seed, pak);
    if (!archive) return 1;
    for (const auto& e : archive->Entries()) std::printf("%s\t%u\n", e.path.c_str(), e.originalSize);
    return 0;
}

int Verify(const std::string& seed, const fs::path& pak) {
    auto archive = OpenOrSay(seed, pak);
    if (!archive || !ReadAll(*archive, pak)) return 1;
    std::printf("ok %s: %zu files\n", pak.string().c_str(), archive->Entries().size());
    return 0;
}

// True when `target` lies below `root` and no folder between them is a
// link: an entry must not be steered outside through a link in the tree.
bool StaysInside(const fs::path& root, const fs::path& relative) {
    fs::path at = root;
    for (const auto& part : relative) {
        if (part == ".." || part == "." || part.empty()) return false;
        at /= part;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(at, ec))) return false;
    }
    return true;
}

int Extract(const std::string& seed, const fs::path& pak, const fs::path& dir) {
    auto archive = OpenOrSay(seed, pak);
    // Everything is checked before the first file is written.
    if (!archive || !ReadAll(*archive, pak)) return 1;
    for (const auto& e : archive->Entries()) {
        fs::path relative = fs::path(e.path).lexically_normal();
        if (!native::pak::IsSafeEntryPath(e.path) || !StaysInside(dir, relative))
            return Fail("refused: entry would leave " + dir.string() + ": " + e.path);
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    for (std::size_t i = 0; i < archive->Entries().size(); ++i) {
        const auto& e = archive->Entries()[i];
        if (!archive->Read(i, bytes, error)) return Fail(error);
        if (!native::pak::WriteFileAtomically((dir / fs::path(e.path)).string(), bytes, error)) return Fail(error);
    }
    std::printf("extracted %zu files into %s\n", archive->Entries().size(), dir.string().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes, lists, extracts and verifies script packages. The seed defaults to the client's; it is never "
                 "printed.\nExit codes: 0 done, 1 refused or failed, 2 wrong arguments.",
                 "wpak"};
    wc::cli::Prepare(app, kUsage);
    // Options go before or after the command, as they always have.
    app.fallthrough();
    app.require_subcommand(1);
    // Of several seeds given, the last counts, as it always has.
    std::string seedValue;
    bool seedIsFile = false, seedGiven = false;
    app.add_option_function<std::string>(
           "--seed", [&](const std::string& v) { seedValue = v, seedIsFile = false, seedGiven = true; },
           "the package seed (default: the client's)")
        ->type_name("TEXT")
        ->trigger_on_parse();
    app.add_option_function<std::string>(
           "--seed-file", [&](const std::string& v) { seedValue = v, seedIsFile = true, seedGiven = true; },
           "read the seed from FILE, its text as it stands")
        ->type_name("FILE")
        ->trigger_on_parse();
    std::string in, out;
    auto* make = app.add_subcommand("make", "pack every file below DIR into OUT.pak");
    make->add_option("DIR", in, "the folder to pack")->required();
    make->add_option("OUT.pak", out, "the package to write")->required();
    auto* list = app.add_subcommand("list", "print each entry's path and size");
    list->add_option("PAK", in, "the package")->required();
    auto* extract = app.add_subcommand("extract", "check the whole package, then write its files below DIR");
    extract->add_option("PAK", in, "the package")->required();
    extract->add_option("DIR", out, "the folder to write into")->required();
    auto* verify = app.add_subcommand("verify", "read every entry; exit 0 only for an intact package");
    verify->add_option("PAK", in, "the package")->required();
    if (auto code = wc::cli::Parse(app, argc, argv)) return *code;

    std::string seed = seedGiven && !seedIsFile ? seedValue : wc::kScriptPakSeed.Value();
    if (seedIsFile) {
        // The file's text as it stands, as the client reads its seed file.
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(seedValue, bytes)) return Fail("cannot read the seed file " + seedValue);
        seed.assign(bytes.begin(), bytes.end());
    }
    if (make->parsed()) return Make(seed, in, out);
    if (list->parsed()) return List(seed, in);
    if (extract->parsed()) return Extract(seed, in, out);
    return Verify(seed, in);
}
