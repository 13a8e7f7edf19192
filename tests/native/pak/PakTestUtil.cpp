/*
 * Gives the package tests a temporary folder and whole-file reads and writes in binary mode, so
 * that bytes pass unchanged between a test's vectors and the disk.
 */
#include "tests/native/pak/PakTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace paktest {

// mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a zero byte.
// On failure the test is marked failed and the result is empty.
std::string FreshDir(const std::string& tag) {
    std::string pattern = testing::TempDir() + "pak_" + tag + "_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    char* made = ::mkdtemp(buf.data());
    EXPECT_NE(made, nullptr);
    return made ? std::string(made) : std::string();
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

}  // namespace paktest
