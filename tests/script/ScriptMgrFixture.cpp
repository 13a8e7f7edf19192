/*
 * Builds a throwaway script host for each test. SetUp makes a temporary folder tree, points the
 * process-wide path settings and hooks at it, and sends bridge log lines and alert windows into
 * lines_. A test writes packages with MakePak, then Boot hands their names to the loader and takes
 * it through its start-up steps. Packages therefore have to be on disk before the loader opens
 * them. The query helpers read the captured lines or a Lua global, and TearDown destroys the two
 * singletons so the next test begins with new ones.
 */
#include "tests/script/ScriptMgrFixture.h"

#include <cstdlib>
#include <filesystem>

extern "C" {
#include <lua.h>
}

#include "core/log/ZLog.h"
#include "core/pak/ScriptPakSeed.h"
#include "core/settings/Settings.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "native/pak/PakWriter.h"
#include "script/BridgeLog.h"

namespace mgrtest {

// Tests that start the script state pack this text as lua_source/core/global.lua.
const char* const kGlobal = R"(
Vector3 = {} Vector2 = {} Vector4 = {} Color = {} Quaternion = {} LayerMask = {}
Touch = { New = function() end }
Ray = { New = function() end, Get = function() end }
Bounds = { New = function() end, Get = function() end }
RaycastHit = { New = function() end }
function traceback() return "<trace>" end
)";

void ScriptHost::SetUp() {
    std::string pattern = testing::TempDir() + "script_mgr_XXXXXX";
    // mkdtemp overwrites the XXXXXX part in place, so it needs a writable, null-terminated copy of
    // the pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    root_ = ::mkdtemp(buf.data());
    packaged_ = root_ + "/packaged";
    writable_ = root_ + "/writable";
    std::filesystem::create_directories(packaged_);
    std::filesystem::create_directories(writable_);
    wc::WebGL_Confing::IsWebglRuntime = false;
    wc::Util::m_persistent_data_path = writable_;
    wc::Util::m_streaming_assets_path = packaged_;
    // These settings are static and outlive a test, so a key path left by an earlier test has to
    // be cleared here.
    wc::Util::lua_key_path.clear();
    wc::Settings::Reset();
    wc::BridgeLog::sink = [this](bool lua, int level, const std::string& text) {
        lines_.push_back({lua, level, text});
    };
    // Alerts carry no level of their own and are stored as level 1; lua is true only when the type
    // is "lua".
    wc::ZLog::alertWindow = [this](const std::string& type, const std::string& text, bool) {
        lines_.push_back({type == "lua", 1, text});
    };
    // The names are read when the loader asks for them, so a test may fill packagedNames_ after
    // SetUp but before Init.
    wc::LuaLoader::hooks.getPakFiles = [this](const std::string& folder) {
        EXPECT_EQ(folder, "scriptspak/android/");
        return packagedNames_;
    };
    // As the composition root installs it.
    wc::Util::hooks.luaFileExists = [](const std::string& path) {
        return wc::LuaLoader::GetInstance().IsFileExist(path);
    };
    // The per-frame functions are handed the engine's frame times.
    clock_.Frame(0.25);
    engine::Time::setFixedDeltaTime(0.125f);
}

// The singletons go first, while the sink still works and the folders still exist. The sink and
// alert lambdas capture this fixture, so they are dropped before it dies.
void ScriptHost::TearDown() {
    wc::LuaLoader::DestroyInstance();
    wc::LuaScriptMgr::DestroyInstance();
    wc::BridgeLog::sink = nullptr;
    wc::ZLog::alertWindow = nullptr;
    wc::Util::hooks.luaFileExists = nullptr;
    std::filesystem::remove_all(root_);
}

// An empty seed means the built-in one. Failures are reported through EXPECT, so the path is
// returned even when the package could not be written.
std::string ScriptHost::MakePak(const std::string& name, const std::map<std::string, std::string>& files,
                                bool downloaded, const std::string& seed) {
    std::vector<native::pak::PakInput> inputs;
    for (const auto& [path, text] : files) inputs.push_back({path, std::vector<std::uint8_t>(text.begin(), text.end())});
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(native::pak::BuildPackage(inputs, seed.empty() ? wc::kScriptPakSeed.Value() : seed, bytes, error))
        << error;
    std::string path = (downloaded ? writable_ : packaged_) + "/scriptspak/android/" + name;
    EXPECT_TRUE(native::pak::WriteFileAtomically(path, bytes, error)) << error;
    return path;
}

// The names must be in place before Init. A failed ReloadPak returns false and Start is not run.
bool ScriptHost::Boot(const std::vector<std::string>& packaged) {
    packagedNames_ = packaged;
    wc::LuaLoader& loader = wc::LuaLoader::GetInstance();
    loader.Init();
    if (!loader.ReloadPak()) return false;
    loader.Start();
    return true;
}

std::vector<Line> ScriptHost::Lines(int level) const {
    std::vector<Line> out;
    for (const auto& l : lines_)
        if (l.level == level) out.push_back(l);
    return out;
}

// The whole text must match; a negative level accepts a line of any level.
bool ScriptHost::Logged(const std::string& text, int level) const {
    for (const auto& l : lines_)
        if (l.text == text && (level < 0 || l.level == level)) return true;
    return false;
}

int ScriptHost::Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines_) n += l.text == text;
    return n;
}

// The text is copied before the pop, because the pointer belongs to the Lua value. Passing the
// length keeps embedded zeros. A boolean or a table also gives "<nil>", since lua_tolstring
// converts only strings and numbers.
std::string ScriptHost::Global(const char* name) {
    lua_State* L = wc::LuaScriptMgr::GetInstance().GetL();
    lua_getglobal(L, name);
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string out = s ? std::string(s, len) : std::string("<nil>");
    lua_pop(L, 1);
    return out;
}

}  // namespace mgrtest
