/*
 * Builds bundle paths and asset names for sound requests and finds a request's entries in a
 * parameter list that several requests share.
 */
#include "sound/SoundRequest.h"

#include "core/util/Util.h"

namespace wc {

std::string SoundBundlePath(std::string_view folder, std::string_view name) {
    std::string relative(name);
    relative += ".mirel3d";
    std::string joined = Util::JoinRootPath(folder, relative);
    if (joined.empty()) return {};
    return Util::GetAssetPath(Util::StripFirstSplash(joined));
}

std::string AssetNameOf(const std::string& name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

const int* RequestStart(WWWLoaderBatch* batch, WWWLoader* loader, std::size_t count) {
    if (!batch || !loader || batch->batchParams().empty()) return nullptr;
    const int* start = std::any_cast<int>(&batch->batchParams().front());
    // The sign is tested before the cast, as a negative start would turn into a huge index. Start
    // 6 with count 6 needs a list of at least 12.
    if (!start || *start < 0 || static_cast<std::size_t>(*start) + count > loader->assetParams().size()) return nullptr;
    return start;
}

}  // namespace wc
