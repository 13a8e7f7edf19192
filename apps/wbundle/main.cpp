// wbundle: makes, lists and verifies bundles.
//   wbundle make MANIFEST.json OUTDIR
//   wbundle list BUNDLE
//   wbundle verify BUNDLE
//   wbundle shaders OUTDIR   (the manifest of our shader bundles)
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "apps/wbundle/BundleMaker.h"
#include "apps/wbundle/ShaderSources.h"
#include "engine/assets/EngineComponents.h"
#include "ui/toolkit/UILoader.h"
#include "world2d/ColliderObj.h"

namespace {
constexpr const char* kUsage =
    "usage: wbundle make MANIFEST.json OUTDIR\n"
    "       wbundle list BUNDLE\n"
    "       wbundle verify BUNDLE\n"
    "       wbundle shaders OUTDIR\n";
int Usage() {
    std::cerr << kUsage;
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            std::cout << kUsage;
            return 0;
        }
    }
    if (argc < 2) return Usage();
    // Components a template may use: every registered description.
    engine::RegisterEngineComponents();
    wc::RegisterWidgetToolkit();
    wc::GameClient::RegisterColliderObj();
    std::string command = argv[1];
    if (command == "make" && argc == 4) {
        wc::MakeReport report;
        std::string error;
        if (!wc::MakeBundles(argv[2], argv[3], report, error)) {
            std::cerr << "wbundle: " << error << "\n";
            return 1;
        }
        for (const auto& path : report.written) std::cout << path << "\n";
        return 0;
    }
    if (command == "shaders" && argc == 3) {
        // The manifest only; `wbundle make` turns it into the bundles.
        const std::string path = std::string(argv[2]) + "/shaders.json";
        const std::string tmp = path + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << wc::ShaderBundlesManifest().dump(1) << "\n";
            if (!out) {
                std::cerr << "wbundle: " << path << ": cannot write the file\n";
                return 1;
            }
        }
        std::error_code ec;
        std::filesystem::rename(tmp, path, ec);
        if (ec) {
            std::cerr << "wbundle: " << path << ": " << ec.message() << "\n";
            return 1;
        }
        std::cout << path << "\n";
        return 0;
    }
    if (command == "list" && argc == 3) return wc::ListBundle(argv[2], std::cout, std::cerr);
    if (command == "verify" && argc == 3) return wc::VerifyBundle(argv[2], std::cout, std::cerr);
    return Usage();
}
