/*
 * Gathers the names of script packages, opens them in one package reader under a seed, and hands
 * script bytes from that reader to the Lua script manager. Init has to run first: it creates the
 * reader, sets the seed and installs the path and buffer callbacks. ReloadPak then scans for
 * downloaded packages and opens everything listed in pak_files, after which ReadScript can answer
 * the manager. Platform calls and most file access go through the replaceable functions in hooks,
 * whose defaults are built here.
 */
#include "script/LuaLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <iconv.h>
#include <nlohmann/json.hpp>

#include "core/crypto/DataEncrypt.h"
#include "core/log/ZLog.h"
#include "core/pak/ScriptPakSeed.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "native/activity/HostActivity.h"
#include "native/pak/PakWriter.h"
#include "script/LuaScriptMgr.h"

namespace wc {
namespace {

namespace fs = std::filesystem;

// A function-local static is built on first use, so the holder is ready whatever order other
// static objects are initialised in.
std::unique_ptr<LuaLoader>& Instance() {
    static std::unique_ptr<LuaLoader> instance;
    return instance;
}

// An empty file gives an empty string, while an empty path, a folder or an unopenable file gives
// nullopt. Binary mode keeps the bytes unchanged, which readPackaged relies on for packages.
std::optional<std::string> ReadText(const std::string& full) {
    std::error_code ec;
    if (full.empty() || !fs::is_regular_file(full, ec)) return std::nullopt;
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name re-encoded from UTF-8 to GBK; nullopt when it cannot be.
std::optional<std::string> ToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in = utf8;
    // A GBK character takes at most two bytes, so twice the UTF-8 length always suffices. A 6-byte
    // name gets a 16-byte buffer.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // Leftover input counts as failure too, so a half-converted path is never returned.
    if (rc == static_cast<std::size_t>(-1) || srcLeft != 0) return std::nullopt;
    // iconv lowers dstLeft by what it wrote. With two 3-byte characters, 4 of 16 bytes are used,
    // dstLeft is 12 and the string shrinks to 4.
    out.resize(out.size() - dstLeft);
    return out;
}

LuaLoader::Hooks DefaultHooks() {
    LuaLoader::Hooks h;
    h.getPakFiles = [](const std::string& folder) {
        std::string answer = native::HostActivity::Call("GetPakFiles", folder, "");
        std::vector<std::string> names;
        if (answer.empty()) {
            ZLog::LogWarning("GetPakFiles is empty!");
            // An empty answer becomes a list with one empty name, not an empty list; InitPakfiles
            // drops it because it lacks ".pak".
            names.emplace_back();
            return names;
        }
        // Splits at commas and keeps empty pieces: "a.pak,b.pak," gives "a.pak", "b.pak" and "".
        std::size_t start = 0;
        while (true) {
            std::size_t comma = answer.find(',', start);
            names.push_back(answer.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return names;
    };
    h.readAllText = [](const std::string& path) -> std::optional<std::string> {
        // An empty writable file still wins over the read-only copy, since ReadText reports it as
        // read.
        if (auto text = ReadText(Util::GetWritablePath(path))) return text;
        return ReadText(Util::GetReadOnlyPath(path, true));
    };
    h.getFilePathWithVersion = [](const std::string& relative) { return Util::GetReadablePath(relative); };
    h.loginMode = [] { return 0; };
    h.exportResourceFile = [](const std::string& source, const std::string& destination, bool overwrite) {
        nlohmann::ordered_json args{{"sourceFileName", source}, {"desFileName", destination}, {"overwrite", overwrite}};
        std::string answer = native::HostActivity::Call("ExportResourceFile2OtherPath", args.dump(4), "");
        // Lower-casing lets both "True" and "true" count as success.
        std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
        return answer == "true";
    };
    h.readPackaged = [](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        if (auto bytes = native::HostActivity::ReadPackaged(Util::StripFirstSplash(path)))
            return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
        // Reached only when the platform call returns nothing; the read-only path is then read as
        // an ordinary file.
        if (auto text = ReadText(Util::GetReadOnlyPath(path, true)))
            return std::vector<std::uint8_t>(text->begin(), text->end());
        return std::nullopt;
    };
    h.writeFile = [](const std::vector<std::uint8_t>& bytes, const std::string& path) {
        std::string error;
        return native::pak::WriteFileAtomically(path, bytes, error);
    };
    return h;
}

}  // namespace

LuaLoader::Hooks LuaLoader::hooks = DefaultHooks();

RequiredHookList LuaLoader::RequiredHooks() {
    return {WC_REQUIRED_HOOK(LuaLoader::hooks, DefaultHooks(), loginMode)};
}

LuaLoader& LuaLoader::GetInstance() {
    auto& instance = Instance();
    if (!instance) instance.reset(new LuaLoader());
    return *instance;
}

void LuaLoader::DestroyInstance() { Instance().reset(); }

void LuaLoader::Init() {
    ZLog::Log("LuaLoader Init");
    LuaScriptMgr::GetInstance();
    // On the WebGL runtime no packaged names are requested, so pak_files holds only what
    // ReInitPakFiles finds later.
    if (!WebGL_Confing::IsWebglRuntime) InitPakfiles();
    mPackageAnalyserInstance = native::PackageAnalyserNew();
    // The reader's own seed: what packages are made with unless a seed file
    // names another.
    seed_ = kScriptPakSeed.Value();
    native::SetEncryptSeed(mPackageAnalyserInstance.get(), seed_);
    InitSeed();
    LuaScriptMgr::LuaPath([](const std::string& name) { return Util::LuaPath(name); });
    // The callback looks the loader up on each request instead of capturing this, so it keeps no
    // pointer to an instance that DestroyInstance has dropped.
    LuaScriptMgr::LuaGetBuf([](const std::string& path) { return LuaLoader::GetInstance().ReadScript(path); });
}

void LuaLoader::InitPakfiles() {
    for (const std::string& name : hooks.getPakFiles(FormatText("scriptspak/{0}/", Util::GetResPlatform()))) {
        // The names come from a plain folder listing, so entries that are not packages are passed
        // over here.
        if (name.find(".pak") == std::string::npos) continue;
        pak_files.push_back(name);
        ZLog::Log("InitPakfiles add pak file {0}", name);
    }
}

// Overrides the built-in seed when a seed file is configured and present. The early returns leave
// the seed set by Init in force, and the reader must already exist.
void LuaLoader::InitSeed() {
    const std::string& keyPath = Util::lua_key_path;
    if (keyPath.empty()) return;
    std::error_code ec;
    if (!fs::exists(Util::GetReadablePath(keyPath), ec)) return;
    std::optional<std::string> seed = hooks.readAllText(keyPath);
    // An unreadable (or empty) seed file falls back to the built-in seed
    // rather than an empty one that opens nothing.
    if (!seed || seed->empty()) seed = kScriptPakSeed.Value();
    seed_ = *seed;
    native::SetEncryptSeed(mPackageAnalyserInstance.get(), seed_);
}

std::optional<std::string> LuaLoader::FirstRefusedWritablePackage(std::string& error) {
    const std::string relativeFolder = FormatText("scriptspak/{0}/", Util::GetResPlatform());
    const std::string folder = Util::GetWritablePath(relativeFolder);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return std::nullopt;
    native::PackageAnalyserPtr probe = native::PackageAnalyserNew();
    // seed_ is empty until Init has run, so the built-in seed stands in for it.
    native::SetEncryptSeed(probe.get(), seed_.empty() ? kScriptPakSeed.Value() : seed_);
    // The error_code overloads report file system trouble through ec instead of throwing, and the
    // loop stops as soon as ec is set.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".pak") continue;
        if (native::ParsePackageFile(probe.get(), it->path().string())) continue;
        error = native::LastPackageError(probe.get());
        // Subfolders are kept in the answer: sub/a.pak under the folder is reported as
        // scriptspak/<platform>/sub/a.pak.
        return relativeFolder + it->path().lexically_relative(folder).generic_string();
    }
    return std::nullopt;
}

bool LuaLoader::ReloadPak() {
    ZLog::Log("LuaLoader Reload Pak");
    // Set before any package is opened, so it says that loading has begun, not that it succeeded.
    bInitFlag = true;
    native::ClearLuaPak(mPackageAnalyserInstance.get());
    DataEncrypt::InitCryptTable();
    // The scan must come before the loop below, which opens only names already in pak_files.
    ReInitPakFiles();
    const std::string platform = Util::GetResPlatform();
    for (const std::string& name : pak_files) {
        std::string relative = FormatText("/scriptspak/{0}/{1}", platform, name);
        std::string full = hooks.getFilePathWithVersion(relative);
        ZLog::Log("Load pak pakPath[{0}] wholePakPath[{1}]", relative, full);
        if (OpenPackage(full)) continue;
        ZLog::LogDebug("pak refused: {0}", native::LastPackageError(mPackageAnalyserInstance.get()));
        ZLog::LogError("/scriptspak/{0}/{1} Reaad Failed !!\n{2}", platform, name, LuaScriptMgr::GetErrorFunc());
        // The first refused package ends the load; later names in the list are not tried.
        return false;
    }
    return true;
}

// Tries the path as it stands, then once more in GBK for file systems that store names that way. A
// plain ASCII path is identical in both encodings, so the second attempt is skipped.
bool LuaLoader::OpenPackage(const std::string& fullPath) {
    native::PackageAnalyser* reader = mPackageAnalyserInstance.get();
    if (native::ParsePackageFile(reader, fullPath)) return true;
    std::optional<std::string> gbk = ToGbk(fullPath);
    return gbk && *gbk != fullPath && native::ParsePackageFile(reader, *gbk);
}

void LuaLoader::ReInitPakFiles() {
    std::string folder = Util::GetWritablePath(FormatText("/scriptspak/{0}/", Util::GetResPlatform()));
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return;
    // In login mode 6, downloaded packages with "config.pak" in their names stay out of the list.
    // The hook is tested first because calling an empty std::function throws.
    const bool skipConfig = hooks.loginMode && hooks.loginMode() == 6;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".pak") continue;
        std::string name = it->path().filename().string();
        if (skipConfig && name.find("config.pak") != std::string::npos) continue;
        // Only file names are compared, so a downloaded copy of a packaged file is not listed
        // twice; getFilePathWithVersion picks the copy to open.
        if (std::find(pak_files.begin(), pak_files.end(), name) != pak_files.end()) continue;
        pak_files.push_back(name);
        ZLog::Log("ReInitPakFiles add pak {0}", name);
    }
}

void LuaLoader::Start() { LuaScriptMgr::GetInstance().Start(); }

bool LuaLoader::IsFileExist(const std::string& path) {
    // The flag is tested first, so the reader is not queried before ReloadPak has been called.
    return bInitFlag && native::IsFileExist(mPackageAnalyserInstance.get(), path);
}

std::optional<std::vector<std::uint8_t>> LuaLoader::ReadScript(const std::string& path) {
    std::uint8_t* buffer = nullptr;
    int length = 0;
    const bool read = native::GetFileBuff(mPackageAnalyserInstance.get(), path, buffer, length);
    // Ownership is taken before the result is checked, so the buffer is released on the failure
    // path as well. The caller receives its own copy of the bytes.
    native::FileBuffPtr owned(buffer);
    if (!read) {
        ZLog::LogError("Read script failed {0}", path);
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(buffer, buffer + length);
}

// Works in two ways: an empty path exports every listed package to a parallel folder, and a given
// path copies that one file into the writable folder.
void LuaLoader::ExportLuaPak(const std::string& pak_path) {
    if (pak_path.empty()) {
        ZLog::Log("ExportLuaPak count {0}", static_cast<int>(pak_files.size()));
        const std::string platform = Util::GetResPlatform();
        for (const std::string& name : pak_files) {
            ZLog::Log("ExportLuaPak file {0}", name);
            std::string source = FormatText("scriptspak/{0}/{1}", platform, name);
            std::string destination = source;
            // Only the leading folder changes, so scriptspak/<platform>/a.pak goes to
            // scriptspak_source/<platform>/a.pak.
            destination.replace(0, std::string("scriptspak").size(), "scriptspak_source");
            hooks.exportResourceFile(source, destination, true);
        }
        return;
    }
    std::error_code ec;
    if (!fs::exists(pak_path, ec)) return;
    if (auto bytes = hooks.readPackaged(pak_path)) hooks.writeFile(*bytes, Util::GetWritablePath(pak_path));
}

}  // namespace wc
