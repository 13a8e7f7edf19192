/*
 * Builds the address of the configuration request and turns the two parts of the reply into values
 * the client can use. The JSON part becomes a record and is refused as a whole if a required
 * member or a path in the difference list is bad. The script part runs in its own environment, and
 * its MobileTable is then copied to the globals, where the two member readers look it up.
 * RunMobileTableScript must therefore have succeeded before the readers can return anything.
 */
#include "client/update/config_request/ConfigReply.h"

#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "core/json/JsonHelper.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "net/HttpAccessor.h"
#include "script/DataChunk.h"

namespace wc {

namespace {

// A runaway chunk ("while true do end") is stopped after this many
// instructions; the service's real script parts need a few hundred.
constexpr int kScriptInstructionStep = 1000;
// The limit handed to RunDataChunk is the product, 1000 * 10000 = 10,000,000 instructions.
constexpr int kScriptInstructionSteps = 10000;

// An integer member given as a number or as numeric text.
bool JsonInteger(const nlohmann::json& j, std::int64_t& out) { return JsonHelper::Integer(j, out, true); }

// Saturates instead of wrapping: 3000000000 becomes 2147483647 and not a negative number.
int Clamp32(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

// On true exactly one value, possibly nil, is left on the stack for the caller to pop; on false
// the stack is as it was.
bool PushMobileTableMember(lua_State* L, const char* member) {
    lua_getglobal(L, "MobileTable");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, member);
    lua_remove(L, -2);
    return true;
}

}  // namespace

// The question mark is always added, so the address must not carry a query of its own.
std::string BuildConfigRequestUrl(std::string_view address, const ConfigQueryValues& v) {
    return FormatText(
        "{0}?ditch_name={1}&os_type={2}&local_res_version={3}&level={4}&real_local_res_version={5}&real_level={6}"
        "&sdk_version={7}&channel_id={8}&allow_download_sqlite={9}&engine_version={10}&package_name={11}"
        "&package_version={12}&res_config_ver={13}&allow_https=1",
        std::string(address), UrlEncode(v.ditch_name), UrlEncode(v.os_type), v.local_res_version,
        v.level, v.real_local_res_version, v.real_level, UrlEncode(v.sdk_version),
        UrlEncode(v.channel_id), v.allow_download_sqlite ? 1 : 0, v.engine_version,
        UrlEncode(v.package_name), UrlEncode(v.package_version), v.res_config_ver);
}

std::optional<MobileJsonTable> ParseMobileJson(std::string_view json, std::string& error) {
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // tests.
    nlohmann::json j = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the JSON part is not a JSON object";
        return std::nullopt;
    }
    MobileJsonTable t;
    std::int64_t v = 0;
    auto status = j.find("status");
    if (status == j.end() || !JsonInteger(*status, v)) {
        error = "the JSON part has no integer \"status\"";
        return std::nullopt;
    }
    t.status = Clamp32(v);
    auto zip = j.find("zip_mode");
    if (zip == j.end() || !JsonInteger(*zip, v)) {
        error = "the JSON part has no integer \"zip_mode\"";
        return std::nullopt;
    }
    t.zip_mode = Clamp32(v);
    // An absent list, or an object without "list", is no error and leaves the optional empty.
    if (auto d = j.find("diff_file_list"); d != j.end() && d->is_object() && d->contains("list")) {
        DiffFileList list;
        try {
            from_json(*d, list);
        } catch (const std::exception& e) {
            error = std::string("the difference list does not read: ") + e.what();
            return std::nullopt;
        }
        for (const auto& [path, info] : list.list) {
            (void)info;
            if (path.empty() || !Util::IsSafeRelativePath(path)) {
                error = "the difference list names a path outside the writable folder: " + path;
                return std::nullopt;
            }
        }
        t.diff_file_list = std::move(list);
    }
    // Optional members of the wrong kind are skipped, so a checksum given as a number stays empty
    // and a size given as an object stays 0.
    auto text = [&](const char* key, std::string& out) {
        if (auto m = j.find(key); m != j.end() && m->is_string()) out = m->get<std::string>();
    };
    auto integer = [&](const char* key, std::int64_t& out) {
        std::int64_t n = 0;
        if (auto m = j.find(key); m != j.end() && JsonInteger(*m, n)) out = n;
    };
    text("remote_file_md5", t.remote_file_md5);
    integer("remote_file_size", t.remote_file_size);
    text("remain_file_md5", t.remain_file_md5);
    integer("remain_file_size", t.remain_file_size);
    return t;
}

bool RunMobileTableScript(lua_State* L, std::string_view chunk, std::string& error) {
    // Both exits restore the stack to this height, whatever the chunk left on it.
    const int top = lua_gettop(L);
    lua_pushnil(L);
    lua_setglobal(L, "MobileTable");
    // The chunk sees only its own empty table as globals, runs as data (text
    // only, bounded, no C function to call back into it), and only the table
    // it defines reaches the host.
    lua_newtable(L);
    const int env = top + 1;
    if (!RunDataChunk(L, chunk, "=MobileTable", env, error,
                      DataChunkLimits{kScriptInstructionStep * kScriptInstructionSteps})) {
        lua_settop(L, top);
        return false;
    }
    // Read from the chunk's environment and assigned to the real globals, because an assignment
    // inside the chunk does not reach them.
    lua_getfield(L, env, "MobileTable");
    if (lua_istable(L, -1)) {
        lua_setglobal(L, "MobileTable");
    } else {
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return true;
}

std::optional<int> MobileTableInt(lua_State* L, const char* member) {
    if (!PushMobileTableMember(L, member)) return std::nullopt;
    std::optional<int> out;
    // The type is tested strictly, so the text "5" gives nothing here, unlike an integer member of
    // the JSON part.
    if (lua_type(L, -1) == LUA_TNUMBER) {
        const double d = std::nearbyint(lua_tonumber(L, -1));
        // Infinity and NaN give nothing; a finite value beyond the range is clamped, so 3e9
        // becomes 2147483647.
        if (std::isfinite(d)) out = d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int>(d);
    }
    lua_pop(L, 1);
    return out;
}

std::optional<std::string> MobileTableText(lua_State* L, const char* member) {
    if (!PushMobileTableMember(L, member)) return std::nullopt;
    std::optional<std::string> out;
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        // Copied with its length before the pop, since the pointer holds only while the value is
        // on the stack and the text may contain zero bytes.
        out = std::string(s, n);
    }
    lua_pop(L, 1);
    return out;
}

}  // namespace wc
