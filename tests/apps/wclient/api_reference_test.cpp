// `wclient --api FILE` against the checked-in reference: the file a
// developer regenerates must be the one in docs/scripting.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs wclient with the arguments (quoted as they stand); its exit code.
int RunClient(const std::string& args) {
    const std::string command = "'" + std::string(WCLIENT_PATH) + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path TempDir() {
    fs::path dir = fs::temp_directory_path() / ("wclient-api-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

TEST(WclientApi, CheckedInReferenceIsWhatTheBindingTablesGive) {
    const fs::path dir = TempDir();
    const fs::path out = dir / "api.md";
    ASSERT_EQ(RunClient("--api '" + out.string() + "'"), 0);
    const std::string written = Read(out);
    ASSERT_FALSE(written.empty());
    EXPECT_TRUE(written == Read(fs::path(WC_SOURCE_DIR) / "docs/scripting/api.md"))
        << "docs/scripting/api.md is out of date with the binding tables; regenerate it from the source folder "
           "with: build/apps/wclient/wclient --api docs/scripting/api.md";
    fs::remove_all(dir);
}

TEST(WclientApi, RefusesAMissingOrUnwritableFile) {
    const fs::path dir = TempDir();
    const struct {
        std::string args;
        int exitCode;
    } cases[] = {
        {"--api", 2},                                                  // no file named: bad arguments
        {"--api '" + (dir / "no-such-folder" / "api.md").string() + "'", 1},  // cannot write
    };
    for (const auto& c : cases) EXPECT_EQ(RunClient(c.args), c.exitCode) << c.args;
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
    fs::remove_all(dir);
}

}  // namespace
