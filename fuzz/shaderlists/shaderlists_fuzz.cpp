// The shader registry's readers of downloaded lists: "model_shader.json"
// (bundle names), the independent bundle's "ShaderEXConfig" table and a
// shader variant collection, all on the same outside text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/log/ZLog.h"
#include "engine/assets/TextAsset.h"
#include "scene/ShaderManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wc::ZLog::consoleSink = [](wc::ZLog::ConsoleChannel, std::string_view) {};
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto names = wc::AllShaderLoadManagerEx::ParseModelShaderList(text, error)) {
        for (const auto& n : *names)
            if (n.empty()) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    std::unordered_map<std::string, std::string> table;
    wc::ShaderManager::ReadShaderEXConfig(text, table);
    engine::TextAsset collection(engine::AssetType::Text, "fuzz.shadervariants", {data, data + size});
    auto r = wc::AllShaderLoadManagerEx::Warmup(collection);
    if (r.shaderCount > r.variantCount) __builtin_trap();
    return 0;
}
