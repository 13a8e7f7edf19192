/*
 * Gives the asset tests their log capture, scratch directories, whole-file access and hand-made
 * bundle bytes. A bundle read into memory can be changed with PutU32, but Reseal has to follow the
 * last change so that the checksum in its header fits again. The engine's components are
 * registered during static initialisation, before a test loads a template.
 */
#include "tests/engine/assets/AssetTestSupport.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <random>

#include "engine/assets/BundleFile.h"
#include "engine/assets/EngineComponents.h"

namespace wctest {

// The test bundles hold templates of the engine's components.
const bool kEngineComponentsRegistered = (engine::RegisterEngineComponents(), true);

// The receiver holds this, so the object must stay at its address until the destructor removes it.
LogCapture::LogCapture() {
    id_ = engine::Debug::AddReceiver([this](const std::string& text, const std::string&, engine::LogType type) {
        all.push_back(text);
        if (type == engine::LogType::Error) errors.push_back(text);
    });
}
LogCapture::~LogCapture() { engine::Debug::RemoveReceiver(id_); }

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The random number keeps processes apart, the counter keeps objects within one process apart.
    path_ = std::filesystem::temp_directory_path() /
            ("wc-assets-" + std::to_string(rd()) + "-" + std::to_string(counter.fetch_add(1)));
    std::filesystem::create_directories(path_);
}
TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void WriteText(const std::filesystem::path& path, const std::string& text) {
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::filesystem::path FixtureBundle(const std::string& name) {
    return std::filesystem::path(WC_ASSET_FIXTURES) / "out" / name;
}

// Writes in the machine's byte order with no range check; at + 4 must not exceed the size.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}
std::uint32_t GetU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
void Reseal(std::vector<std::uint8_t>& bundle) { PutU32(bundle, 12, engine::BundleChecksum(bundle)); }

std::vector<std::uint8_t> OneObjectTemplate(const std::function<void(engine::ByteWriter&)>& components,
                                            std::uint16_t componentCount) {
    engine::ByteWriter w;
    w.U32(1);
    w.Str16("A");
    w.Str16("Untagged");
    w.I32(0);
    w.U8(1);
    w.I32(-1);
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f}) w.F32(f);
    // The count is written before the callback runs, so components must write exactly that many.
    w.U16(componentCount);
    components(w);
    return std::move(w.bytes());
}

}  // namespace wctest
