// Any settings file: it is refused as a whole or loaded with the values the
// store holds, and the file a save writes from that reads back without a
// refusal (no null, no number out of range).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/app/Application.h"
#include "platform/PlayerPrefs.h"

namespace {

std::string Folder() {
    static const std::string dir = [] {
        // In memory where the machine has it: every save flushes to the disk.
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string d = (base / ("wc_fuzz_settings_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(d);
        engine::Application::persistentDataPath = d;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(engine::Application::persistentDataPath, ec);
        });
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!wc::PlayerPrefs::Parse(text, error) && error.empty()) std::abort();

    Folder();
    const std::string file = wc::PlayerPrefs::FilePath();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    wc::PlayerPrefs::Unload();
    (void)wc::PlayerPrefs::GetFloat("float", 0);
    (void)wc::PlayerPrefs::GetInt("int", 0);
    wc::PlayerPrefs::SetInt("written", 1);
    if (wc::PlayerPrefs::Save()) {
        std::ifstream in(file, std::ios::binary);
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!wc::PlayerPrefs::Parse(saved, error)) std::abort();
    }
    wc::PlayerPrefs::Unload();
    return 0;
}
