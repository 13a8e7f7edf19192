// Every program reads its arguments the same way: --help prints the whole
// usage on standard output, --version the project's version and build, both
// with exit 0; a bad option or value gets one line on standard error naming
// it, with where to look, and exit 2, before the program does anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};

const Program kPrograms[] = {
    {"wclient", WCLIENT_PATH}, {"wpak", WPAK_PATH},   {"wbundle", WBUNDLE_PATH},         {"wcontent", WCONTENT_PATH},
    {"wfont", WFONT_PATH},     {"wmap", WMAP_PATH},   {"wgameserver", WGAMESERVER_PATH},
};

TEST(Options, HelpVersionAndUnknownOptionsOfEveryProgram) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const std::string name = p.name;

        wctest::ProgramRun help = wctest::RunProgram({p.path, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");

        wctest::ProgramRun version = wctest::RunProgram({p.path, "--version"});
        EXPECT_EQ(version.exitCode, 0);
        const std::string lead = name + " " + WC_PROJECT_VERSION + " (build ";
        EXPECT_EQ(version.out.rfind(lead, 0), 0u) << version.out;
        EXPECT_GT(version.out.size(), lead.size() + 2) << "the build is named";
        EXPECT_EQ(version.out.substr(version.out.size() - 2), ")\n") << version.out;
        EXPECT_EQ(version.err, "");

        for (const char* option : {"--no-such-option", "--no-such-option=1"}) {
            wctest::ProgramRun wrong = wctest::RunProgram({p.path, option});
            EXPECT_EQ(wrong.exitCode, 2);
            EXPECT_EQ(wrong.out, "");
            EXPECT_EQ(wrong.err, name + ": unknown option --no-such-option (see " + name + " --help)\n");
        }
    }
}

// Bad values, missing values and arguments, named the same way by every
// program; none of these starts anything.
TEST(Options, BadArgumentsAreNamedOnOneLine) {
    struct Case {
        std::vector<std::string> args;  // the program first
        const char* fault;              // the line between "NAME: " and " (see NAME --help)"
    };
    const Case cases[] = {
        {{WCLIENT_PATH, "--frames", "ten"}, "--frames: 'ten' must be a whole number of at least 0"},
        {{WCLIENT_PATH, "--frames", "-1"}, "--frames: '-1' must be a whole number of at least 0"},
        {{WCLIENT_PATH, "--size", "0x720"}, "--size: '0x720' is not WIDTHxHEIGHT, each 1 to 16384"},
        {{WCLIENT_PATH, "--log-level", "loud"},
         "--log-level: 'loud' is not one of critical, error, warning, info, debug"},
        {{WCLIENT_PATH, "--packaged", ""}, "--packaged: must not be empty"},
        {{WCLIENT_PATH, "--script"}, "--script needs a value"},
        {{WCLIENT_PATH, "stray"}, "unexpected argument stray"},
        {{WPAK_PATH}, "needs a command: make, list, extract, verify"},
        {{WPAK_PATH, "pack", "a"}, "unknown command pack"},
        {{WPAK_PATH, "make", "dir"}, "make needs OUT.pak"},
        {{WPAK_PATH, "list", "a.pak", "b.pak"}, "unexpected argument b.pak to list"},
        // An option of the program after its command, as before.
        {{WPAK_PATH, "list", "a.pak", "--seed"}, "--seed needs a value"},
        {{WBUNDLE_PATH, "show"}, "show needs BUNDLE"},
        {{WBUNDLE_PATH, "verify", "a", "b"}, "unexpected argument b to verify"},
        {{WCONTENT_PATH, "--root", "r", "--port", "65536"}, "--port: '65536' must be a whole number from 0 to 65535"},
        {{WCONTENT_PATH, "--root", "r"}, "needs --port"},
        {{WCONTENT_PATH, "keygen"}, "keygen needs PREFIX"},
        {{WFONT_PATH, "make", "a.ttf", "b", "--size", "3"}, "--size: '3' must be a whole number from 8 to 256"},
        {{WFONT_PATH, "info"}, "info needs FILE"},
        {{WMAP_PATH, "dump", "--cell", "0", "f"}, "--cell: '0' must be a whole number of at least 1"},
        {{WGAMESERVER_PATH, "--port", "http"}, "--port: 'http' must be a whole number from 0 to 65535"},
        {{WGAMESERVER_PATH, "--tls-port", "1"}, "--tls-port requires --cert"},
        {{WGAMESERVER_PATH, "--key", "k.pem"}, "--key requires --cert"},
    };
    for (const Case& c : cases) {
        const std::string name = std::filesystem::path(c.args[0]).filename().string();
        SCOPED_TRACE(name + " " + c.fault);
        wctest::ProgramRun r = wctest::RunProgram(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, name + ": " + c.fault + " (see " + name + " --help)\n");
    }
}

// A command's own help, and the program's help listing every command's options.
TEST(Options, HelpShowsEveryCommandsOptions) {
    wctest::ProgramRun whole = wctest::RunProgram({WFONT_PATH, "--help"});
    EXPECT_EQ(whole.exitCode, 0);
    for (const char* part : {"--size N", "--spread N", "--chars FILE", "info"})
        EXPECT_NE(whole.out.find(part), std::string::npos) << part << "\n" << whole.out;

    wctest::ProgramRun make = wctest::RunProgram({WPAK_PATH, "make", "--help"});
    EXPECT_EQ(make.exitCode, 0);
    EXPECT_EQ(make.out.rfind("usage: wpak make ", 0), 0u) << make.out;
    EXPECT_NE(make.out.find("OUT.pak"), std::string::npos) << make.out;
}

}  // namespace
