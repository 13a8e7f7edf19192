// Any request path: the file it names is empty or inside the resolved root,
// however it is spelled (traversals, the rewritten form, links out).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/wcontent/ContentServer.h"
#include "core/log/ZLog.h"

namespace fs = std::filesystem;

namespace {
// Built once per process and reused by every input. The root holds one real file and three links:
// "out" and "a/s.txt" lead to the sibling folder, "in.txt" stays inside.
struct Tree {
    fs::path root;
    fs::path resolved;
    Tree() {
        const fs::path base = fs::temp_directory_path() / ("wc_fuzz_content_" + std::to_string(::getpid()));
        root = base / "root";
        fs::create_directories(root / "a" / "b");
        fs::create_directories(base / "outside");
        std::ofstream(root / "a" / "b" / "f.txt") << "in";
        std::ofstream(base / "outside" / "secret.txt") << "out";
        // The error_code overloads keep a link that can't be made from throwing.
        std::error_code ec;
        fs::create_symlink(base / "outside", root / "out", ec);
        fs::create_symlink(base / "outside" / "secret.txt", root / "a" / "s.txt", ec);
        fs::create_symlink(root / "a" / "b" / "f.txt", root / "in.txt", ec);
        // canonical() needs an existing path, so it follows the creation. The temporary folder may
        // itself be reached through a link, so results are compared with this form, not with root.
        resolved = fs::canonical(root);
        wc::ZLog::m_out_to_console = false;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Tree tree;
    if (size > 4096) return 0;
    const std::string path(reinterpret_cast<const char*>(data), size);
    const std::string file = wc::ContentServer::FileFor(tree.root.string(), path);
    if (file.empty()) return 0;
    // The final slash matters: without it "/t/root2/f" would pass as lying inside "/t/root". The
    // bare root does not pass either.
    const std::string inside = tree.resolved.string() + "/";
    if (file.compare(0, inside.size(), inside) != 0) std::abort();
    return 0;
}
