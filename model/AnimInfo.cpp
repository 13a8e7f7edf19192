/*
 * Turns the text that assigns clips to bundles into a lookup map, deciphering, parsing and
 * checking it in one pass. The caller's map is filled after the last entry has passed, so it ends
 * up complete or empty.
 */
#include "model/AnimInfo.h"

#include <nlohmann/json.hpp>

#include "core/json/JsonHelper.h"
#include "core/util/Util.h"

namespace wc {

bool ReadAnimInfo(std::string_view text, std::string_view assetName,
                  std::unordered_map<std::string, std::string>& clipToBundle, std::string& error) {
    clipToBundle.clear();
    const std::string plain = JsonHelper::Decipher(text);
    // With exceptions switched off, malformed JSON gives a discarded value, which is_object()
    // rejects below just like a wrong top-level type.
    const nlohmann::json j = nlohmann::json::parse(plain, nullptr, false);
    const std::string asset = "animinfo '" + std::string(assetName) + "'";
    if (!j.is_object()) {
        error = asset + " is not a JSON object of clip names and bundle paths";
        return false;
    }
    // Collected aside so that a bad third entry cannot leave the first two in the caller's map.
    std::unordered_map<std::string, std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string()) {
            error = asset + ": the path of clip '" + it.key() + "' is not a text";
            return false;
        }
        const std::string path = it.value().get<std::string>();
        // Bundle paths stay under the asset folder: the one path check, and
        // no absolute path or backslash either.
        if (!path.empty() && (!Util::IsSafeRelativePath(path) || path.front() == '/' ||
                              path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)) {
            error = asset + ": the path of clip '" + it.key() + "' leaves the asset folder";
            return false;
        }
        out.emplace(it.key(), path);
    }
    clipToBundle = std::move(out);
    return true;
}

}  // namespace wc
