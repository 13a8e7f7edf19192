#pragma once
// The one way our programs read their arguments. Every program answers
// --help with its full usage on standard output and --version with the
// project's version and build, both with exit 0; a bad option or value gets
// one line on standard error naming it and where to look,
// "wpak: unknown option --foo (see wpak --help)", and exit 2.
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace wc::cli {

// Exit codes shared by every program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // refused or failed
inline constexpr int kExitUsage = 2;   // wrong arguments

// The version of the project (CMake's project()) and the build's id, both
// fixed at configure time.
const char* ProjectVersion();
const char* BuildId();
// "wpak 0.1.0 (build 1a2b3c4)"
std::string VersionLine(const std::string& program);

// Sets `app` (named after the program) up the shared way: -h/--help,
// --version, the program's name in every fault. `usage` (lines, the first
// "usage: NAME ...") heads --help when given; else CLI11's synopsis does.
// Call before adding subcommands: they take the same set-up.
void Prepare(CLI::App& app, const std::string& usage = {});

// A check for a whole-number option, with a fault that reads like our
// others: "--size: '3' must be a whole number from 8 to 256" (or "at
// least LOW" when `high` is the type's limit). Runs before conversion, so
// "abc" is named the same way.
CLI::Validator WholeNumber(long long low, long long high);

// A check that a text option is not empty: "--packaged: must not be empty".
CLI::Validator NotEmpty();

// A check that a text is one of `names`: "--log-level: 'loud' is not one of
// critical, error, ...".
CLI::Validator OneOf(std::vector<std::string> names);

// Parses the arguments. The exit code when the program ends here: 0 after
// --help or --version (printed), 2 after a fault (its line printed);
// nothing when the program goes on.
std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv);

// A fault found after parsing, such as options that only make sense
// together: the same one line on standard error. Returns kExitUsage.
int UsageFault(const CLI::App& app, const std::string& what);

// The text of a parser fault without the program's name, e.g.
// "unknown option --foo" or "--frames needs a value".
std::string DescribeParseError(const CLI::App& app, const CLI::ParseError& error);

}  // namespace wc::cli
