// A few replies as the service sends them, good and broken.
#include <fstream>
#include <string>
#include <vector>

// Needs an existing directory in argv[1], since an ofstream creates files but no folders.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    // Shared by the first two seeds, which differ in how it follows the JSON part: after a newline
    // in the first, directly behind the end marker in the second.
    const std::string lua = "zerlith_lua_start:MobileTable = { remote_version = 2 }zerlith_lua_end";
    // The second seed gives its numbers as strings, the third lists a path that climbs with "../"
    // and has an empty record, and the fourth lacks its closing brace.
    const std::vector<std::string> seeds = {
        "zerlith_json_start:{\"status\":0,\"zip_mode\":0,\"diff_file_list\":{\"list\":{\"/a/b.txt\":{\"priority\":3,"
        "\"md5\":\"00112233445566778899aabbccddeeff\",\"version\":2,\"size\":10}},\"size\":10,\"file_type\":0},"
        "\"remote_file_md5\":\"\",\"remote_file_size\":0,\"remain_file_md5\":\"\",\"remain_file_size\":0}"
        "zerlith_json_end\n" + lua,
        "zerlith_json_start:{\"status\":\"1\",\"zip_mode\":\"1\"}zerlith_json_end" + lua,
        "zerlith_json_start:{\"status\":0,\"zip_mode\":1,\"diff_file_list\":{\"list\":{\"../x.zip\":{}}}}"
        "zerlith_json_end",
        "zerlith_json_start:{\"status\":0zerlith_json_end",
        "no markers at all",
    };
    int i = 0;
    for (const auto& s : seeds) std::ofstream(dir + "/seed" + std::to_string(i++), std::ios::binary) << s;
    return 0;
}
