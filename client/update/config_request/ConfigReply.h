#pragma once
// The configuration service's reply: the query of the request, the two
// marked parts of the reply text, the JSON part as a record, and the script
// part run where it can reach nothing of the host.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "resource/download/DownResInfo.h"

struct lua_State;

namespace wc {

// The values of the configuration request's query, in the order they appear.
struct ConfigQueryValues {
    std::string ditch_name;
    std::string os_type;
    int local_res_version = 0;
    int level = 0;
    int real_local_res_version = 0;
    int real_level = 0;
    std::string sdk_version;
    std::string channel_id;
    bool allow_download_sqlite = false;
    int engine_version = 137544;
    std::string package_name;
    std::string package_version;
    int res_config_ver = 2;
};

// address followed by the full query string, ending in "allow_https=1";
// text values percent-encoded as every query of the HTTP layer is.
std::string BuildConfigRequestUrl(std::string_view address, const ConfigQueryValues& v);

// The JSON part.
struct MobileJsonTable {
    int status = 0;
    int zip_mode = 0;
    std::optional<DiffFileList> diff_file_list;
    std::string remote_file_md5;
    std::int64_t remote_file_size = 0;
    std::string remain_file_md5;
    std::int64_t remain_file_size = 0;
};

// Reads the JSON part. "status" and "zip_mode" are required (integers or
// numeric text). A difference list whose key would leave the writable
// folder refuses the whole reply. Nothing, with the reason, on failure.
std::optional<MobileJsonTable> ParseMobileJson(std::string_view json, std::string& error);

// Runs the script part in an environment of its own: no globals of the
// host, no standard libraries, a bounded number of instructions. Only the
// table it assigns to `MobileTable` is copied into the globals (the global
// is cleared first; it stays nil when the chunk fails or defines none).
// False, with the reason, when the chunk does not load or run.
bool RunMobileTableScript(lua_State* L, std::string_view chunk, std::string& error);

// Members of the global `MobileTable`: a number member converted to the
// nearest integer, a text member only when it is text. Nothing when the
// table or the member is missing or of another kind.
std::optional<int> MobileTableInt(lua_State* L, const char* member);
std::optional<std::string> MobileTableText(lua_State* L, const char* member);

}  // namespace wc
