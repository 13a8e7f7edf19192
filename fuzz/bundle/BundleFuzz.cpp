// Feeds arbitrary bytes to the bundle reader, templates included: it must
// refuse or load without crashing, reading out of bounds or leaking.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/core/Debug.h"
#include "engine/core/Scene.h"
#include "core/helpers/PrefabLightmapData.h"
#include "fuzz/bundle/FuzzComponents.h"
#include "ui/ext/ExtRegistration.h"
#include "ui/toolkit/UILoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        engine::Debug::SetConsoleEcho(false);
        engine::RegisterEngineComponents();
        wcfuzz::RegisterFuzzComponents();
        wc::RegisterWidgetToolkit();
        wc::RegisterSmallWidgets();
        wc::PrefabLightmapData::Register();
        return true;
    }();
    (void)ready;
    auto load = [](std::span<const std::uint8_t> bytes) {
        if (auto bundle = engine::AssetBundle::LoadFromMemory(bytes, "fuzz")) {
            for (const auto& item : bundle->items()) (void)item.asset->name();
            bundle->Unload(true);
        }
        engine::Scene::RunDestroys();
    };
    load(std::span<const std::uint8_t>(data, size));
    // Random bytes rarely match the size and checksum; a second pass with both
    // made to match takes the input past it, into the directory and payloads.
    if (size >= engine::kBundleHeaderSize) {
        std::vector<std::uint8_t> sealed(data, data + size);
        auto total = static_cast<std::uint32_t>(size);
        std::memcpy(sealed.data() + 8, &total, 4);
        std::uint32_t crc = engine::BundleChecksum(sealed);
        std::memcpy(sealed.data() + 12, &crc, 4);
        load(sealed);
    }
    return 0;
}
