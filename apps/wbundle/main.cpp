// wbundle: makes, lists, shows and verifies bundles.
//   wbundle make MANIFEST.json OUTDIR
//   wbundle list BUNDLE
//   wbundle show BUNDLE [ASSET]
//   wbundle verify BUNDLE
//   wbundle shaders OUTDIR   (the manifest of our shader bundles)
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "apps/common/Cli.h"
#include "apps/wbundle/BundleMaker.h"
#include "apps/wbundle/ShaderSources.h"
#include "core/helpers/PrefabLightmapData.h"
#include "engine/assets/EngineComponents.h"
#include "engine/skeletal/SkeletonComponents.h"
#include "model/KovelEventHandler.h"
#include "engine/skeletal/SkeletonComponents.h"
#include "ui/toolkit/UILoader.h"
#include "world2d/ColliderObj.h"

namespace {

constexpr const char* kUsage =
    "usage: wbundle make MANIFEST.json OUTDIR\n"
    "       wbundle list BUNDLE\n"
    "       wbundle show BUNDLE [ASSET]\n"
    "       wbundle verify BUNDLE\n"
    "       wbundle shaders OUTDIR\n";

// Writes the manifest to a temporary file beside the target and renames it into place, so a run
// that fails before the rename leaves an existing shaders.json as it was. With outDir "out" the
// steps are "out/shaders.json.tmp", then "out/shaders.json". Returns 0, or 1 after a line on
// standard error.
int WriteShaderManifest(const std::string& outDir) {
    // The manifest only; `wbundle make` turns it into the bundles.
    const std::string path = outDir + "/shaders.json";
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << wc::ShaderBundlesManifest().dump(1) << "\n";
        // A failed open leaves the stream in its failed state and the writes above do nothing, so
        // this test covers that case as well.
        if (!out) {
            std::cerr << "wbundle: " << path << ": cannot write the file\n";
            return 1;
        }
    }
    std::error_code ec;
    // The block above has closed the stream by now; some platforms, Windows among them, can refuse
    // to rename a file that is still open.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::cerr << "wbundle: " << path << ": " << ec.message() << "\n";
        return 1;
    }
    std::cout << path << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Bundles: see docs/formats/bundle-manifest.md for the manifest, docs/formats/bundle.md for the file.\n"
                 "Exit codes: 0 done, 1 a fault (one line on standard error), 2 wrong arguments.",
                 "wbundle"};
    wc::cli::Prepare(app, kUsage);
    app.fallthrough();
    app.require_subcommand(1);
    // Shared by the subcommands, since exactly one is parsed per run. `first` holds the first
    // argument of whichever it is, so for shaders it is the output folder, which make keeps in
    // `second`.
    std::string first, second;
    auto* make = app.add_subcommand("make", "build every bundle of the manifest into OUTDIR, and the manifest bundle");
    make->add_option("MANIFEST.json", first, "the bundles to make")->required();
    make->add_option("OUTDIR", second, "the folder to write them into")->required();
    auto* list = app.add_subcommand("list", "print name<TAB>type<TAB>bytes for each asset");
    list->add_option("BUNDLE", first, "a bundle file")->required();
    auto* show = app.add_subcommand(
        "show", "print as JSON the main asset, the dependencies, each asset's kind and a template's objects");
    show->add_option("BUNDLE", first, "a bundle file")->required();
    // Not required: when it is left out, `second` stays empty and ShowBundle shows every asset.
    show->add_option("ASSET", second, "only the assets of this name");
    auto* verify = app.add_subcommand("verify", "exit 0 only for an intact bundle (every asset decoded)");
    verify->add_option("BUNDLE", first, "a bundle file")->required();
    auto* shaders = app.add_subcommand("shaders", "write OUTDIR/shaders.json, the manifest of our shader bundles");
    shaders->add_option("OUTDIR", first, "the folder to write shaders.json into")->required();
    // A value here ends the run with that exit code, before components are registered or a bundle
    // is touched.
    if (auto code = wc::cli::Parse(app, argc, argv)) return *code;

    // Components a template may use: every registered description.
    engine::RegisterEngineComponents();
    engine::skeletal::RegisterSkeletalComponents();
    wc::RegisterKovelEventHandler();
    wc::RegisterWidgetToolkit();
    wc::PrefabLightmapData::Register();
    wc::GameClient::RegisterColliderObj();
    if (make->parsed()) {
        wc::MakeReport report;
        std::string error;
        const bool made = wc::MakeBundles(first, second, report, error);
        // Printed before the result is looked at, so warnings gathered by a build that then fails
        // are still seen.
        for (const auto& warning : report.warnings) std::cerr << "wbundle: warning: " << warning << "\n";
        if (!made) {
            std::cerr << "wbundle: " << error << "\n";
            return wc::cli::kExitFailed;
        }
        // Paths reach standard output only after success, one a line, so a script can read them
        // apart from the warnings on standard error.
        for (const auto& path : report.written) std::cout << path << "\n";
        return wc::cli::kExitOk;
    }
    if (shaders->parsed()) return WriteShaderManifest(first);
    if (list->parsed()) return wc::ListBundle(first, std::cout, std::cerr);
    if (show->parsed()) return wc::ShowBundle(first, second, std::cout, std::cerr);
    // verify needs no test of its own: require_subcommand(1) demands exactly one subcommand, and
    // the other four have returned by here.
    return wc::VerifyBundle(first, std::cout, std::cerr);
}
