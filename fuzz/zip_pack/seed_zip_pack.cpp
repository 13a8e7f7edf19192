// Packs: a good one, one naming a place outside, one whose entry passes its
// listed size, and one cut short.
#include <zip.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {
// Writes one archive from name and content pairs, replacing an existing file at that path. The
// result is true only once zip_close has succeeded.
bool MakeZip(const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) return false;
    for (const auto& [name, content] : entries) {
        // The last argument, 0, leaves the buffer with the caller. libzip reads it later, so the
        // strings in entries must stay alive and unchanged until zip_close.
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            // A successful zip_file_add takes over the source, so it is freed here only when the
            // add failed.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    const std::string big(4096, '\0');
    bool ok = MakeZip(dir + "/good", {{"a.txt", "alpha"}, {"d/", ""}, {"d/b.bin", std::string(64, 'b')}}) &&
              MakeZip(dir + "/outside", {{"a.txt", "alpha"}, {"../evil.txt", "x"}}) &&
              MakeZip(dir + "/bomb", {{"big.bin", big}});
    if (!ok) return 1;
    std::ifstream in(dir + "/good", std::ios::binary);
    std::string good((std::istreambuf_iterator<char>(in)), {});
    // A ZIP keeps its central directory at the end, so the first half alone has lost it.
    std::ofstream(dir + "/cut", std::ios::binary) << good.substr(0, good.size() / 2);
    return 0;
}
