#pragma once
// Shared helpers of the bundle tests: a log capture, a fresh temporary
// folder, file helpers and re-sealing of hand-edited bundles.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/ByteIO.h"
#include "engine/core/Debug.h"

namespace wctest {

// Collects engine log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> errors;
    std::vector<std::string> all;

private:
    std::uint64_t id_ = 0;
};

// A fresh folder removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, const std::string& text);

// Path of a bundle made at build time by the tool.
std::filesystem::path FixtureBundle(const std::string& name);

// Recomputes the checksum of an edited bundle, so the edit reaches the
// structural checks (a forged bundle, not a damaged one).
void Reseal(std::vector<std::uint8_t>& bundle);
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);
std::uint32_t GetU32(const std::vector<std::uint8_t>& bytes, std::size_t at);

// A hand-written template payload of one object "A" at rest whose
// `componentCount` components `components` writes: what a forged bundle
// could say.
std::vector<std::uint8_t> OneObjectTemplate(const std::function<void(engine::ByteWriter&)>& components,
                                            std::uint16_t componentCount);

}  // namespace wctest
