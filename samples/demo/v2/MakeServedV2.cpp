// Lays out what the content server serves for the demo's second version:
// the update pack holding the new script package and the news text, the
// remote version list naming every file of the pack (signed with KEY, the
// demo's private key, when given), and the two parts of the configuration
// reply.
//
//   demo_v2_gen SCRIPT_PAK NEWS_TXT OUT_DIR [VERSION [KEY]]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <zip.h>

#include "apps/wcontent/Publish.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, which main rejects for its two inputs.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes to a temporary file beside the target and renames it, so a reader of the target doesn't
// meet a half-written file. A failure to create the folders throws instead of returning false.
bool Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    const fs::path tmp = p.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename, so its buffer is flushed by then.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << s;
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(tmp, p, ec);
    return !ec;
}

std::string Md5(const std::string& s) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr);
    std::string out;
    // Two hex digits and the terminator; an MD5 becomes 32 lowercase characters.
    char b[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        out += b;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: demo_v2_gen SCRIPT_PAK NEWS_TXT OUT_DIR [VERSION [KEY]]\n");
        return 2;
    }
    const std::string pak = Read(argv[1]), news = Read(argv[2]);
    const fs::path out = argv[3];
    const int version = argc > 4 ? std::atoi(argv[4]) : 2;
    if (pak.empty() || news.empty()) {
        std::fprintf(stderr, "demo_v2_gen: empty input\n");
        return 1;
    }
    // libzip doesn't copy these buffers and reads them in zip_close, so the entries must stay
    // alive and unchanged until then.
    const std::vector<std::pair<std::string, std::string>> entries = {{"scriptspak/android/game.pak", pak},
                                                                       {"data/news.txt", news}};
    const fs::path zipFile = out / "pack" / "demo_v2.zip";
    fs::create_directories(zipFile.parent_path());
    fs::remove(zipFile);
    int err = 0;
    zip_t* z = zip_open(zipFile.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) return 1;
    for (const auto& [name, content] : entries) {
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        // After a successful add the archive owns the source; after a failed one it is still ours
        // to free. zip_discard then drops the archive without writing it.
        if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return 1;
        }
    }
    // The archive is written to disk only here, so its bytes can be read and hashed only
    // afterwards.
    if (zip_close(z) != 0) return 1;
    const std::string zipBytes = Read(zipFile);

    nlohmann::ordered_json remote = nlohmann::ordered_json::object();
    // Keys start with a slash, unlike the names inside the archive. Hash and size are those of the
    // uncompressed content.
    for (const auto& [name, content] : entries)
        remote["/" + name] = {{"version", version}, {"md5", Md5(content)}, {"size", content.size()}};
    std::string remoteText = remote.dump(2);
    if (!Write(out / "version/remote/android_remote_file.json", remoteText)) return 1;
    if (argc > 5) {
        wc::PublishOptions publish;
        publish.root = out.string();
        publish.files = {"/pack/demo_v2.zip"};
        publish.keyFile = argv[5];
        std::string error;
        // The text is passed by address, and the reply takes its hash and size only after this
        // call, so they match whatever the string holds by then.
        if (!wc::PublishFolder(publish, error, &remoteText)) {
            std::fprintf(stderr, "demo_v2_gen: %s\n", error.c_str());
            return 1;
        }
    }

    // The pack's hash and size describe the zip file itself, while the remote_file fields describe
    // the version list.
    nlohmann::ordered_json reply = {
        {"status", 0},
        {"zip_mode", 1},
        {"diff_file_list",
         {{"list",
           {{"/pack/demo_v2.zip", {{"priority", 0}, {"md5", Md5(zipBytes)}, {"version", version},
                                   {"size", zipBytes.size()}}}}},
          {"size", zipBytes.size()},
          {"file_type", 1}}},
        {"remote_file_md5", Md5(remoteText)},
        {"remote_file_size", remoteText.size()},
        {"remain_file_md5", ""},
        {"remain_file_size", 0}};
    if (!Write(out / "config.json", reply.dump())) return 1;
    // The version here is the same number as in the version list and the reply, so the three
    // agree.
    const std::string lua = "MobileTable = { remote_version = " + std::to_string(version) +
                            ", force_update = 0, open_urlrewrite = 0, ignore_remain_json = 1 }\n";
    if (!Write(out / "config.lua", lua)) return 1;
    return 0;
}
