// wcontent --root DIR --port N [--host ADDR] [--config-path P]
//          [--config-json FILE] [--config-lua FILE] [--remote-version N]
//          [--faults "key=value&..."]
// Serves DIR until it is interrupted; prints "port N" once it listens.
// wcontent keygen PREFIX
//          Makes an update signing key pair: PREFIX.key (private, 0600) and
//          PREFIX.pub (the public key the client's packaged folder holds).
// wcontent publish --from PACKAGED --to NEW --out SERVED --key FILE ...
//          Lays out the served folder of a hot update (Publish.cpp).
#include <csignal>
#include <limits>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "apps/common/Cli.h"
#include "apps/wcontent/ContentServer.h"
#include "apps/wcontent/Publish.h"

namespace {
// The handler does nothing but set this flag, and main's loop polls it, so no shutdown work runs
// inside a signal handler, where few calls are allowed. volatile std::sig_atomic_t is the type the
// standard lets a handler write.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

constexpr const char* kUsage =
    "usage: wcontent --root DIR --port N [--host ADDR] [--config-path P] [--config-json FILE]\n"
    "                [--config-lua FILE] [--remote-version N] [--faults \"key=value&...\"]\n"
    "       wcontent keygen PREFIX\n"
    "       wcontent publish --from PACKAGED --to NEW --out SERVED --key FILE [--version N]\n"
    "                [--zip /pack/NAME.zip] [--res-root URL] [--platform P]\n"
    "       wcontent publish --root DIR --key FILE [--platform P] [--file PATH]...\n";

// Turns MakeKeyPair's result into an exit code: the reason goes to standard error with 1, the two
// file names to standard output with 0.
int Keygen(const std::string& prefix) {
    std::string error;
    if (!wc::MakeKeyPair(prefix, error)) {
        std::fprintf(stderr, "wcontent keygen: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s.key and %s.pub\n", prefix.c_str(), prefix.c_str());
    return 0;
}

// "publish": lays out a whole update (--from/--to/--out), or signs a folder
// laid out by other means (--root, --file); one form a call.
struct PublishCommand {
    // The options are bound by reference to this object's members, and the parser writes through
    // those references. The object must therefore be built before the arguments are parsed and
    // stay at the same address until Run has finished, as it does in main.
    explicit PublishCommand(CLI::App& app) {
        command = app.add_subcommand("publish", "lay out the served folder of a hot update from the packaged\n"
                                                "folder and the new version (or sign a folder laid out by other means)");
        // Run reads an empty string as "option not given", so the path options carry this check to
        // keep an empty argument from passing for a missing one.
        const CLI::Validator notEmpty = wc::cli::NotEmpty();
        command->add_option("--from", update.packaged, "the packaged folder the clients hold")
            ->type_name("PACKAGED")
            ->check(notEmpty);
        command->add_option("--to", update.next, "the folder of the new version")->type_name("NEW")->check(notEmpty);
        command->add_option("--out", update.out, "the served folder written (replaced whole)")
            ->type_name("SERVED")
            ->check(notEmpty);
        // The range starts at 1 because 0 is the value that stands for "not given": Run tests for
        // it, and UpdateOptions then takes the version from the new folder.
        command->add_option("--version", update.version, "the new version (default: NEW/version/version.txt)")
            ->type_name("N")
            ->check(wc::cli::WholeNumber(1, std::numeric_limits<int>::max()));
        command->add_option("--zip", update.zipPack, "carry the changed files in one zip pack at this path")
            ->type_name("/pack/NAME.zip")
            ->check(notEmpty);
        command->add_option("--res-root", update.resRoot, "the address the reply names as the resource root")
            ->type_name("URL")
            ->check(notEmpty);
        // The pointers to --root and --file are kept because Run asks how often they were given to
        // tell the two forms apart.
        root = command->add_option("--root", sign.root, "sign the list of this served folder as it is")
                   ->type_name("DIR")
                   ->check(notEmpty);
        // The option may be repeated: --file /a --file /b leaves both paths in sign.files, in that
        // order.
        files = command->add_option("--file", sign.files, "with --root: also sign this file's digest")
                    ->type_name("PATH")
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        command->add_option("--key", keyFile, "the private signing key (wcontent keygen)")
            ->type_name("FILE")
            ->check(notEmpty);
        command->add_option("--platform", platform, "the platform whose lists are written")->type_name("P");
    }

    // Settles which form was asked for, refuses mixed or incomplete options as usage faults, then
    // hands one of the two option sets to its command and returns that command's exit code.
    int Run() {
        if (keyFile.empty()) return wc::cli::UsageFault(*command, "publish needs --key");
        // The key and the platform belong to both forms, so they are parsed once and copied into
        // both option sets before the form is known. An empty platform leaves the default of the
        // two structures in place.
        sign.keyFile = update.keyFile = keyFile;
        if (!platform.empty()) sign.platform = update.platform = platform;
        // A --file without --root also selects the signing form, so that it gets the exact message
        // below instead of the general one about --from, --to and --out.
        const bool signOnly = root->count() > 0 || files->count() > 0;
        // One option of the update form is enough to count here. With --root DIR --zip /pack/a.zip
        // the call is refused, where otherwise the zip path would be silently ignored.
        const bool anyUpdate = !update.packaged.empty() || !update.next.empty() || !update.out.empty() ||
                               !update.zipPack.empty() || !update.resRoot.empty() || update.version != 0;
        if (signOnly && anyUpdate) return wc::cli::UsageFault(*command, "publish takes --root or --from/--to/--out, not both");
        if (signOnly) {
            if (sign.root.empty()) return wc::cli::UsageFault(*command, "publish --file needs --root");
            return wc::SignFolderCommand(sign);
        }
        // A call with nothing but --key also ends here, which is why the message names --root as
        // the other choice.
        if (update.packaged.empty() || update.next.empty() || update.out.empty())
            return wc::cli::UsageFault(*command, "publish needs --from, --to and --out (or --root)");
        return wc::PublishUpdateCommand(update);
    }

    // These three point to objects owned by the CLI::App given to the constructor, so they hold
    // for as long as that app lives.
    CLI::App* command = nullptr;
    CLI::Option* root = nullptr;
    CLI::Option* files = nullptr;
    wc::PublishOptions sign;
    wc::UpdateOptions update;
    std::string keyFile, platform;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The local content server: serves DIR over HTTP with byte ranges and the configuration reply\n"
                 "(docs/wcontent.md); prints \"port N\" once it listens and serves until interrupted.",
                 "wcontent"};
    wc::cli::Prepare(app, kUsage);
    wc::ContentServer::Options options;
    std::string faults;
    // The options for --root and --port are kept so their presence can be tested after parsing.
    // Marking them required would make the parser demand them for keygen and publish too, which
    // use neither of these two.
    auto* root = app.add_option("--root", options.root, "the folder served")->type_name("DIR");
    auto* port = app.add_option("--port", options.port, "the port (0: any free one)")
                     ->type_name("N")
                     ->check(wc::cli::WholeNumber(0, 65535));
    app.add_option("--host", options.host, "the address to listen on (default 127.0.0.1)")->type_name("ADDR");
    app.add_option("--config-path", options.configPath, "the path of the configuration reply (default /config)")
        ->type_name("P");
    app.add_option("--config-json", options.configJsonFile,
                   "the reply's JSON part (default: DIR/config.json or a default)")
        ->type_name("FILE");
    app.add_option("--config-lua", options.configLuaFile,
                   "the reply's script part (default: DIR/config.lua or a default)")
        ->type_name("FILE");
    app.add_option("--remote-version", options.remoteVersion, "the version the default script part names (default 1)")
        ->type_name("N");
    app.add_option("--faults", faults, "fault switches for tests, \"key=value&...\"")->type_name("LIST");
    std::string prefix;
    auto* keygen = app.add_subcommand("keygen", "make an update signing key pair: PREFIX.key (private, mode 0600)\n"
                                                 "and PREFIX.pub (the public key the client's packaged folder holds)");
    keygen->add_option("PREFIX", prefix, "the key files' path without .key or .pub")->required();
    PublishCommand publish(app);
    // A value here is the exit code to end with; without one, the bound variables hold the
    // arguments and the program goes on.
    if (auto code = wc::cli::Parse(app, argc, argv)) return *code;
    // The subcommands are handled before the checks for --root and --port, which concern serving
    // alone.
    if (keygen->parsed()) return Keygen(prefix);
    if (publish.command->parsed()) return publish.Run();
    if (root->count() == 0) return wc::cli::UsageFault(app, "needs --root");
    if (port->count() == 0) return wc::cli::UsageFault(app, "needs --port");
    // A folder or fault list that cannot be used ends with 2, while a failure to listen further
    // down ends with 1, so a calling script can tell them apart.
    if (const std::string error = wc::ContentServer::RootError(options.root); !error.empty()) {
        std::fprintf(stderr, "wcontent: %s\n", error.c_str());
        return 2;
    }

    wc::ContentServer server(options);
    if (!faults.empty()) {
        wc::ContentServer::Faults f;
        std::string error;
        if (!wc::ContentServer::ParseFaults(faults, f, error)) {
            std::fprintf(stderr, "wcontent: %s\n", error.c_str());
            return 2;
        }
        // Set before Start, so the faults already apply to the first request.
        server.SetFaults(f);
    }
    // Installed before the server starts: a signal that arrives during Start just sets the flag,
    // the loop below is then skipped, and Stop still runs.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (!server.Start()) {
        std::fprintf(stderr, "wcontent: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    // Prints the port the server reports, not the one asked for, since --port 0 leaves the choice
    // to the system. The flush matters when output goes to a pipe: the line would otherwise sit in
    // the buffer while the program keeps serving, and a parent waiting for it would hang.
    std::printf("port %d\n", server.Port());
    std::fflush(stdout);
    while (!g_stop) ::usleep(100 * 1000);
    // Reached about 100 ms after a signal at the latest, as the loop looks at the flag between
    // sleeps.
    server.Stop();
    return 0;
}
