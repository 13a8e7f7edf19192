// A few host settings files and message runs, sound and broken.
#include <fstream>
#include <string>
#include <vector>

#include "platform/PlatformMsgHandler.h"

namespace {

// A message line: the name's index, then the argument.
std::string Message(const std::string& name, const std::string& arg) {
    const auto& names = wc::PlatformMsgHandler::MessageNames();
    // The position in the list is what gets written, because the target looks the name up by that
    // byte modulo the list's size.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return std::string(1, static_cast<char>(i)) + arg + "\n";
    // A name the handler does not list adds no line, and the rest of the seed stays usable.
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    // The leading letter picks the reader by its lowest bit: 'h' is 104, even, for settings, and
    // 'm' is 109, odd, for messages.
    const std::vector<std::string> seeds = {
        "h# host answers\nGetDeviceId = dev-42\nDeviceModel=desk\n\nNetworkReachable = false\n",
        "hSystemLanguage = German\nthis line is broken\n",
        "h = no key\n",
        "m" + Message("OnMouseWheel", "1.5") + Message("OnMouseMove", "1,2, 3 4") + Message("OnMouseMove", "1,2,x,4"),
        "m" + Message("SoundRecorderHelper_VolumeChanged", "42") + Message("HttpGetResponse", "error") +
            Message("DYJBHS", "logout") + Message("LoginResult", "{\"uid\":1}") + Message("OnPause", ""),
    };
    int i = 0;
    for (const auto& s : seeds) std::ofstream(dir + "/seed" + std::to_string(i++), std::ios::binary) << s;
    return 0;
}
