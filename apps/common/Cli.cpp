#include "apps/common/Cli.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>

namespace wc::cli {
namespace {

// Our usage lines first (the tests and people read the first line as the
// synopsis), then what CLI11 knows of the options and subcommands.
class Formatter : public CLI::Formatter {
public:
    explicit Formatter(std::string usage) : usage_(std::move(usage)) {
        label("Usage", "usage");
        label("Subcommands", "Commands");
        label("Positionals", "Arguments");
        column_width(24);
    }

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) return CLI::Formatter::make_help(app, name, mode);
        std::string out = app->get_parent() == nullptr && !usage_.empty() ? usage_ : make_usage(app, name);
        if (!out.empty() && out.back() != '\n') out += '\n';
        if (!app->get_description().empty()) out += "\n" + app->get_description() + "\n";
        out += make_positionals(app);
        out += make_groups(app, mode);
        out += make_subcommands(app, mode);
        const std::string footer = make_footer(app);
        if (!footer.empty()) out += "\n" + footer;
        return out;
    }

    // An option's value by the name it was given ("--size N"); a
    // positional's name says it all. Defaults and checks are in the text.
    std::string make_option_opts(const CLI::Option* opt) const override {
        if (opt->get_positional() || opt->get_type_size() == 0) return {};
        const std::string type = opt->get_type_name();
        return " " + type.substr(0, type.find(':'));
    }

private:
    std::string usage_;
};

const CLI::App& Root(const CLI::App& app) {
    const CLI::App* at = &app;
    while (at->get_parent() != nullptr) at = at->get_parent();
    return *at;
}

// CLI11's sentences start with a capital; ours follow the program's name.
// A name such as "DIR" keeps its case.
std::string LowerFirst(std::string text) {
    if (text.size() > 1 && std::islower(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string CommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); })) {
        if (!names.empty()) names += ", ";
        names += sub->get_name();
    }
    return names;
}

}  // namespace

std::string VersionLine(const std::string& program) {
    return program + " " + ProjectVersion() + " (build " + BuildId() + ")";
}

CLI::Validator WholeNumber(long long low, long long high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            long long v = 0;
            const char* end = text.data() + text.size();
            auto [ptr, ec] = std::from_chars(text.data(), end, v);
            if (ec == std::errc() && ptr == end && v >= low && v <= high) return {};
            const bool open = high == std::numeric_limits<int>::max() || high == std::numeric_limits<long long>::max();
            return "'" + text + "' must be a whole number " +
                   (open ? "of at least " + std::to_string(low)
                         : "from " + std::to_string(low) + " to " + std::to_string(high));
        },
        "");
}

CLI::Validator NotEmpty() {
    return CLI::Validator(
        [](std::string& text) { return text.empty() ? std::string("must not be empty") : std::string(); }, "");
}

CLI::Validator OneOf(std::vector<std::string> names) {
    return CLI::Validator(
        [names](std::string& text) -> std::string {
            std::string list;
            for (const auto& n : names) {
                if (n == text) return {};
                list += (list.empty() ? "" : ", ") + n;
            }
            return "'" + text + "' is not one of " + list;
        },
        "");
}

void Prepare(CLI::App& app, const std::string& usage) {
    app.formatter(std::make_shared<Formatter>(usage));
    app.set_version_flag("--version", VersionLine(app.get_name()), "print the version and the build, then exit");
    app.set_help_flag("-h,--help", "print this text, then exit");
    // An option given twice counts once, with its last value, as our
    // programs always took it.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

std::string DescribeParseError(const CLI::App& app, const CLI::ParseError& error) {
    const std::string what = error.what();
    // The deepest subcommand given: its name says which part of the line is wrong.
    const CLI::App* at = &app;
    for (auto given = at->get_subcommands(); !given.empty(); given = at->get_subcommands()) at = given.front();
    const std::string where = at == &app ? std::string() : at->get_name() + " ";
    // Arguments nothing took, in the order given; CLI11 may fault the
    // missing ones first, but the stray one is what the user typed wrong.
    const std::vector<std::string> extras = app.remaining(true);
    const bool stray = dynamic_cast<const CLI::ExtrasError*>(&error) || dynamic_cast<const CLI::RequiredError*>(&error);
    if (!extras.empty() && stray) {
        const std::string& first = extras.front();
        if (first.size() > 1 && first[0] == '-') return "unknown option " + first.substr(0, first.find('='));
        if (at == &app && !CommandNames(app).empty()) return "unknown command " + first;
        return "unexpected argument " + first + (at == &app ? std::string() : " to " + at->get_name());
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && what.ends_with(" missing")) {
        // "--packaged: 1 required DIR missing"
        return what.substr(0, what.find(": ")) + " needs a value";
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        if (what.rfind("A subcommand", 0) == 0) return where + "needs a command: " + CommandNames(*at);
        // "DIR is required"
        if (what.ends_with(" is required")) return where + "needs " + what.substr(0, what.size() - 12);
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        // "Could not convert: --frames = abc"
        const std::string lead = "Could not convert: ";
        const auto equals = what.find(" = ");
        if (what.rfind(lead, 0) == 0 && equals != std::string::npos)
            return what.substr(lead.size(), equals - lead.size()) + ": '" + what.substr(equals + 3) +
                   "' is not a valid value";
    }
    return LowerFirst(what);
}

int UsageFault(const CLI::App& app, const std::string& what) {
    const std::string& name = Root(app).get_name();
    std::fprintf(stderr, "%s: %s (see %s --help)\n", name.c_str(), what.c_str(), name.c_str());
    return kExitUsage;
}

std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // The program's help is all of it, every command with its options;
        // a command's help is that command's.
        const bool root = app.get_subcommands().empty();
        std::fputs(app.help("", root ? CLI::AppFormatMode::All : CLI::AppFormatMode::Normal).c_str(), stdout);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        return UsageFault(app, DescribeParseError(app, e));
    }
    return std::nullopt;
}

}  // namespace wc::cli
