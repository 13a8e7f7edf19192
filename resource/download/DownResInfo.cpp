#include "resource/download/DownResInfo.h"

#include <nlohmann/json.hpp>

namespace wc {

const char* DownloadResultName(DownloadResult r) {
    switch (r) {
        case DownloadResult::UNHANDLE: return "UNHANDLE";
        case DownloadResult::SUCCESS: return "SUCCESS";
        case DownloadResult::FAILED: return "FAILED";
        case DownloadResult::TIME_OUT: return "TIME_OUT";
        case DownloadResult::MD5_NOT_MATCH: return "MD5_NOT_MATCH";
    }
    return "UNHANDLE";
}

void to_json(nlohmann::json& j, const DataInfo& d) {
    j = nlohmann::json{{"priority", d.priority}, {"md5", d.md5}, {"version", d.version}, {"size", d.size}};
}

void from_json(const nlohmann::json& j, DataInfo& d) {
    d = DataInfo{};
    if (auto it = j.find("priority"); it != j.end() && !it->is_null()) d.priority = it->get<int>();
    if (auto it = j.find("md5"); it != j.end() && !it->is_null()) d.md5 = it->get<std::string>();
    if (auto it = j.find("version"); it != j.end() && !it->is_null()) d.version = it->get<int>();
    if (auto it = j.find("size"); it != j.end() && !it->is_null()) d.size = it->get<std::int64_t>();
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
    if (auto it = j.find("size"); it != j.end() && !it->is_null()) d.size = it->get<std::int64_t>();
    if (auto it = j.find("file_type"); it != j.end() && !it->is_null())
        d.file_type = it->get<int>() == 1 ? FileType::ZipFile : FileType::NormalFile;
}

}  // namespace wc
