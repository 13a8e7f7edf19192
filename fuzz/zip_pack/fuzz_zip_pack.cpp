// Any bytes as a downloaded pack: the unzipper writes only inside the
// writable folder, never more than an entry's listed size, and leaves no
// temporary file behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/update/download/ZipLoader.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "resource/ResService.h"

namespace fs = std::filesystem;

namespace {
struct Setup {
    fs::path base, writable;
    wc::ResService service;
    Setup() {
        base = fs::temp_directory_path() / ("wc_fuzz_zip_" + std::to_string(::getpid()));
        fs::remove_all(base);
        writable = base / "w";
        fs::create_directories(writable / "version" / "remote");
        fs::create_directories(base / "p");
        engine::Application::persistentDataPath = writable.string();
        engine::Application::streamingAssetsPath = (base / "p").string();
        wc::WebGL_Confing::IsWebglRuntime = false;
        wc::Util::Initpath();
        wc::ZLog::m_out_to_console = false;
        // The names the seeds use, listed small so the size bound is tried.
        std::ofstream(wc::Util::GetWritablePath("version/remote/" + wc::Util::GetResPlatform(false) +
                                                "_remote_file.json"))
            << R"({"/a.txt":{"version":5,"md5":"","size":5},"/d/b.bin":{"version":5,"md5":"","size":64},)"
               R"("/big.bin":{"version":5,"md5":"","size":100}})";
        service.Reset();
        service.ReloadRemoteVersionJson();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const fs::path pack = setup.writable / "pack" / "f.zip";
    fs::create_directories(pack.parent_path());
    std::ofstream(pack, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    wc::ZipLoader loader(setup.service);
    wc::ZipLoader::UnzipRequest request;
    request.FileList = {"pack/f.zip"};
    loader.Unzip(request);
    // Nothing beside the writable folder, no temporary file, no file past
    // its listed size; then the extracted files go for the next input.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(setup.base, ec))
        if (e.path().filename() != "w" && e.path().filename() != "p") std::abort();
    for (auto it = fs::recursive_directory_iterator(setup.writable, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 10 && name.compare(name.size() - 10, 10, ".unzip_tmp") == 0) std::abort();
        if (name == "big.bin" && fs::file_size(it->path(), ec) > 100) std::abort();
    }
    for (const char* rel : {"a.txt", "d", "big.bin"}) fs::remove_all(setup.writable / rel, ec);
    for (const char* p : {"/a.txt", "/d/b.bin", "/big.bin"}) setup.service.ForgetRes(p);
    return 0;
}
