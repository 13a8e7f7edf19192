// First byte: which file the rest is (0 remote version list, 1 remain list,
// 2 priority list, 3 resume list). The service reads it as it would from
// the writable folder: a list that reads names only paths inside their root,
// and numbers out of range never reach the records unchecked.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "resource/ResService.h"
#include "resource/download/DownResInfo.h"

namespace fs = std::filesystem;

namespace {
struct Setup {
    std::string platform;
    Setup() {
        const fs::path dir = fs::temp_directory_path() / ("wc_fuzz_lists_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        wc::WebGL_Confing::IsWebglRuntime = false;
        engine::Application::persistentDataPath = dir.string();
        engine::Application::streamingAssetsPath = dir.string();
        wc::Util::Initpath();
        wc::ZLog::m_out_to_console = false;
        platform = wc::Util::GetResPlatform(false);
    }
};

void Write(const std::string& rel, const std::uint8_t* data, std::size_t size) {
    const std::string path = wc::Util::GetWritablePath(rel);
    if (path.empty()) std::abort();  // the names below are all inside the writable folder
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Setup setup;
    if (size < 1) return 0;
    const std::uint8_t which = data[0] % 4;
    ++data;
    --size;
    static wc::ResService service;
    switch (which) {
        case 0: {
            Write("/version/remote/" + setup.platform + "_remote_file.json", data, size);
            service.ReloadRemoteVersionJson();
            for (const char* p : {"/a.txt", "a.txt", "/lua/game.pak"}) {
                (void)service.GetRemoteResVersion(p);
                (void)service.GetRemoteResSize(p);
                (void)service.GetRemoteResMd5(p);
            }
            break;
        }
        case 1:
            Write("/version/remote/" + setup.platform + "_remain_file.json", data, size);
            service.ReloadRemainFileJson();
            break;
        case 2:
            Write("/misc/" + setup.platform + "/res_priority.json", data, size);
            (void)service.ReadResPriorityList();
            break;
        default: {
            // The resume list as the update reads it back.
            auto j = nlohmann::json::parse(data, data + size, nullptr, false);
            if (j.is_discarded() || !j.is_object()) break;
            try {
                const auto list = j.get<wc::DiffFileList>();
                for (const auto& [path, info] : list.list) {
                    (void)path;
                    (void)info;
                }
            } catch (const std::exception&) {
            }
            break;
        }
    }
    return 0;
}
