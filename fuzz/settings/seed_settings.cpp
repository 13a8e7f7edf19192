// A few settings files: sound, with values the store refuses, and damaged.
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    const std::string head = R"({"format":"wclient-player-prefs","version":1,"values":{)";
    // The second and third files hold numbers past their type: 1e300 and -1e39 exceed a float,
    // 1180591620717411303424 is 2^70, and -2147483649 is one below the 32-bit minimum. The fourth
    // gives one key two types, the fifth changes the version, and the last stops mid-object.
    const std::vector<std::string> seeds = {
        head + R"("level":{"int":42},"volume":{"float":0.25},"name":{"string":"Aria"}}})",
        head + R"("a":{"float":1e300},"b":{"float":-1e39},"c":{"int":18446744073709551615}}})",
        head + R"("a":{"int":1180591620717411303424},"b":{"int":-2147483649},"c":{"float":1e-50}}})",
        head + R"("a":{"int":1,"float":2}}})",
        R"({"format":"wclient-player-prefs","version":2,"values":{}})",
        "{\"format\":",
    };
    int i = 0;
    for (const auto& s : seeds) std::ofstream(dir + "/seed" + std::to_string(i++), std::ios::binary) << s;
    return 0;
}
