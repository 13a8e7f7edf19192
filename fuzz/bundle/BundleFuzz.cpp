// Feeds arbitrary bytes to the bundle reader, templates included: it must
// refuse or load without crashing, reading out of bounds or leaking.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/core/Debug.h"
#include "engine/core/Scene.h"
#include "fuzz/bundle/FuzzComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        engine::Debug::SetConsoleEcho(false);
        engine::RegisterEngineComponents();
        wcfuzz::RegisterFuzzComponents();
        return true;
    }();
    (void)ready;
    auto bundle = engine::AssetBundle::LoadFromMemory(std::span<const std::uint8_t>(data, size), "fuzz");
    if (bundle) {
        for (const auto& item : bundle->items()) (void)item.asset->name();
        bundle->Unload(true);
    }
    engine::Scene::RunDestroys();
    return 0;
}
