// Any reply text: the parts are found or not, the JSON part reads or is
// refused, and a difference list that reads names only paths inside the
// writable folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/update/config_request/ConfigReply.h"
#include "core/util/Util.h"
#include "net/HTTPParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)wc::HTTPParser::ParseZerlithLua(text);
    auto json = wc::HTTPParser::ParseZerlithJson(text);
    if (!json) return 0;
    if (json->size() > text.size()) std::abort();
    std::string error;
    auto table = wc::ParseMobileJson(*json, error);
    if (!table) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (table->diff_file_list)
        for (const auto& [path, info] : table->diff_file_list->list) {
            (void)info;
            if (!wc::Util::IsSafeRelativePath(path)) std::abort();
        }
    return 0;
}
