// Every program answers --help with its usage on standard output and exit 0,
// and an option it does not know with the usage on standard error and exit 2.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunProgram.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};

const Program kPrograms[] = {
    {"wclient", WCLIENT_PATH},   {"wpak", WPAK_PATH},
    {"wbundle", WBUNDLE_PATH},   {"wcontent", WCONTENT_PATH},
    {"wgameserver", WGAMESERVER_PATH},
};

TEST(Programs, HelpAndUnknownOptions) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const std::string usage = std::string("usage: ") + p.name;

        wctest::ProgramRun help = wctest::RunProgram({p.path, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");

        wctest::ProgramRun wrong = wctest::RunProgram({p.path, "--no-such-option"});
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_NE(wrong.err.find(usage), std::string::npos) << wrong.err;
    }
}

}  // namespace
