/*
 * Drives the cookie file codec and the Lua cookie loader with one input. The first byte chooses
 * whether the rest is taken as a finished file or as source text to encode first; either way the
 * bytes go to disk and are loaded through one handler and one Lua state, kept for the whole
 * process. SeedInputs builds one starting input for each of the two routes.
 */
#include "fuzz/cookies/CookieFuzzInput.h"

#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "native/pak/PakWriter.h"
#include "script/BridgeLog.h"
#include "script/cookies/CookieFile.h"
#include "script/cookies/CookieHandler.h"

namespace cookiefuzz {
namespace {

struct World {
    lua_State* L = nullptr;
    wc::CookieHandler handler;
    World() {
        char pattern[] = "/tmp/fuzz_cookies_XXXXXX";
        wc::WebGL_Confing::IsWebglRuntime = false;
        // mkdtemp replaces the X's in place, so pattern has to be a writable array.
        wc::Util::m_persistent_data_path = ::mkdtemp(pattern);
        wc::BridgeLog::sink = [](bool, int, const std::string&) {};
        L = luaL_newstate();
        luaL_openlibs(L);
        handler.Init(L);
    }
};

// Built on first use. Lua globals set by one input are still there for the next.
World& TheWorld() {
    static World w;
    return w;
}

// The name on disk and the name passed to CreateCookie must agree: "f.cfg" and "f".
void LoadFile(const std::vector<std::uint8_t>& file) {
    World& w = TheWorld();
    std::string error;
    native::pak::WriteFileAtomically(w.handler.GetCookiePath() + "f.cfg", file, error);
    w.handler.CreateCookie("f", "");
    // The stack is emptied before the full collection, so values left on it can be freed within
    // the same input.
    lua_settop(w.L, 0);
    lua_gc(w.L, LUA_GCCOLLECT, 0);
}

}  // namespace

void RunOne(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    std::vector<std::uint8_t> rest(data + 1, data + size);
    if (data[0] % 2 == 0) {
        std::string text, error;
        // The result is ignored, because the file is loaded below even when it does not decode.
        wc::DecodeCookieFile(rest, text, error);
        LoadFile(rest);
    } else {
        std::vector<std::uint8_t> file;
        std::string error;
        if (wc::EncodeCookieFile(std::string(rest.begin(), rest.end()), file, error)) {
            std::string back;
            // The round trip compares lengths only: 20 bytes of source must come back as 20. Empty
            // source is exempt.
            if (!rest.empty() && (!wc::DecodeCookieFile(file, back, error) || back.size() != rest.size())) std::abort();
            LoadFile(file);
        }
    }
}

std::vector<std::vector<std::uint8_t>> SeedInputs() {
    const std::string text =
        "Cookies = Cookies or {}\nCookies[\"f\"] = Cookies[\"f\"] or {}\nCookies[\"f\"][\"a\"] = 1\n"
        "Cookies[\"f\"][\"t\"] = Cookies[\"f\"][\"t\"] or {}\nCookies[\"f\"][\"t\"][1] = \"x\\n\"\n";
    std::vector<std::uint8_t> file;
    std::string error;
    wc::EncodeCookieFile(text, file, error);
    // 0 is even and selects the file route; the 1 below selects the source route.
    std::vector<std::uint8_t> raw{0};
    raw.insert(raw.end(), file.begin(), file.end());
    std::vector<std::uint8_t> source{1};
    source.insert(source.end(), text.begin(), text.end());
    return {raw, source};
}

}  // namespace cookiefuzz
