/*
 * Checks a packaged folder against a fixed table of files and returns one message for each that is
 * missing, in table order, followed by one if no script package is found. Table paths have "{p}"
 * replaced by the platform first, so messages show the path that was looked up.
 */
#include "apps/wclient/PackagedCheck.h"

#include <filesystem>

namespace wc {

namespace {

namespace fs = std::filesystem;

struct Required {
    const char* path;  // below the packaged folder; "{p}" is the platform
    const char* what;
};

constexpr Required kRequired[] = {
    {"platform/platform.lua", "the channel's settings (PlatformTable.common)"},
    {"platform/PlatformLoadingView.lua", "the loading view's functions and texts (LoadingModule)"},
    {"scriptspak/engineconfig.lua", "the engine configuration (ConfigTable)"},
    {"pack/rawpack/local_res.json", "the list of the packaged resources"},
    {"version/version.txt", "the installed resource version"},
    {"version/level.txt", "the installed resource level"},
    {"misc/{p}/model_shader.json", "the shaders models depend on"},
    {"assetbundle/{p}/shader/dependencies_shader.mirel3d", "a shader bundle (wbundle shaders)"},
    {"assetbundle/{p}/shader/shaderEX.mirel3d", "a shader bundle (wbundle shaders)"},
    {"assetbundle/{p}/shader/shaderSVC.mirel3d", "a shader bundle (wbundle shaders)"},
};

// Replaces the first "{p}" alone, 3 being its length: with "android", "misc/{p}/model_shader.json"
// becomes "misc/android/model_shader.json".
std::string WithPlatform(std::string path, const std::string& platform) {
    if (auto at = path.find("{p}"); at != std::string::npos) path.replace(at, 3, platform);
    return path;
}

std::string Line(const std::string& folder, const std::string& path, const char* what) {
    return "the packaged folder " + folder + " lacks " + path + ": " + what;
}

}  // namespace

std::vector<std::string> MissingPackagedFiles(const std::string& folder, const std::string& platform) {
    std::vector<std::string> missing;
    std::error_code ec;
    for (const Required& r : kRequired) {
        const std::string path = WithPlatform(r.path, platform);
        // A folder of that name, or an entry that cannot be examined, counts as missing; the error
        // code form keeps such errors from throwing.
        if (!fs::is_regular_file(fs::path(folder) / path, ec)) missing.push_back(Line(folder, path, r.what));
    }
    // The game's scripts: at least one package.
    const std::string packages = "scriptspak/" + platform;
    bool anyPackage = false;
    // Looks at direct children, not subfolders. If the folder is absent the constructor sets `ec`
    // and the body never runs, so the package is reported missing. increment(ec) is used because
    // ++ would throw on an error.
    for (fs::directory_iterator it(fs::path(folder) / packages, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".pak" && it->is_regular_file(ec)) anyPackage = true;
    if (!anyPackage) missing.push_back(Line(folder, packages + "/*.pak", "the game's script packages (wpak make)"));
    return missing;
}

}  // namespace wc
