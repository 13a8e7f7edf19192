/*
 * Turns download list records into JSON and back, and gives names to download results. A
 * DiffFileList is read entry by entry through the DataInfo reader, and both take their numbers
 * through one integer helper. A member that is missing or null leaves the default, while a value
 * of the wrong kind throws and ends the reading of the whole list.
 */
#include "resource/download/DownResInfo.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "core/json/JsonHelper.h"

namespace wc {

const char* DownloadResultName(DownloadResult r) {
    switch (r) {
        case DownloadResult::UNHANDLE: return "UNHANDLE";
        case DownloadResult::SUCCESS: return "SUCCESS";
        case DownloadResult::FAILED: return "FAILED";
        case DownloadResult::TIME_OUT: return "TIME_OUT";
        case DownloadResult::MD5_NOT_MATCH: return "MD5_NOT_MATCH";
    }
    // Reached by a number outside the enumerators, which a cast can produce.
    return "UNHANDLE";
}

void to_json(nlohmann::json& j, const DataInfo& d) {
    j = nlohmann::json{{"priority", d.priority}, {"md5", d.md5}, {"version", d.version}, {"size", d.size}};
}

namespace {
// An integer member when present; a value that is no integer (a fraction,
// an infinity, another kind) makes the whole record unreadable.
template <class T> void IntegerMember(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    if (!JsonHelper::Integer(*it, out)) throw std::invalid_argument(std::string("member ") + key + " is not an integer");
}
}  // namespace

void from_json(const nlohmann::json& j, DataInfo& d) {
    // Starts from the defaults, so an object used before keeps nothing for members the JSON leaves
    // out.
    d = DataInfo{};
    IntegerMember(j, "priority", d.priority);
    if (auto it = j.find("md5"); it != j.end() && !it->is_null()) d.md5 = it->get<std::string>();
    IntegerMember(j, "version", d.version);
    IntegerMember(j, "size", d.size);
}

void to_json(nlohmann::json& j, const DiffFileList& d) {
    nlohmann::json list = nlohmann::json::object();
    for (const auto& [k, v] : d.list) list[k] = v;
    j = nlohmann::json{{"list", list}, {"size", d.size}, {"file_type", static_cast<int>(d.file_type)}};
}

void from_json(const nlohmann::json& j, DiffFileList& d) {
    d = DiffFileList{};
    if (auto it = j.find("list"); it != j.end() && !it->is_null())
        for (auto e = it->begin(); e != it->end(); ++e) d.list[e.key()] = e.value().get<DataInfo>();
    IntegerMember(j, "size", d.size);
    // Read as a plain number first: 1 gives ZipFile, and another value, such as 0 or 7, falls back
    // to NormalFile.
    int type = 0;
    IntegerMember(j, "file_type", type);
    d.file_type = type == 1 ? FileType::ZipFile : FileType::NormalFile;
}

}  // namespace wc
