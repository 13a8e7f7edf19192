// Script parts as the service sends them, and the hostile ones that once
// crashed or ran away.
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    const std::vector<std::string> seeds = {
        "MobileTable = { remote_version = 2, res_root = 'http://127.0.0.1/res', force_update = 0 }",
        "local t = {} for i = 1, 100 do t[i] = i end MobileTable = { list = t }",
        "local function f(s) return s:gsub('.', f) end f('ab')",
        "local s = 'aaaaaaaa' for i = 1, 30 do s = s .. s end",
        "while true do end",
        "local s = 'a' for i = 1, 3/0 do s = #s .. s end",
        "\x1bLJ\x02\x0a",
        "MobileTable = setmetatable({}, {__index = function() return 1 end})",
    };
    int i = 0;
    for (const auto& s : seeds) std::ofstream(dir + "/seed" + std::to_string(i++), std::ios::binary) << s;
    return 0;
}
