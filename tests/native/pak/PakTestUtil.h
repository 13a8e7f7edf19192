#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace paktest {

// A fresh, empty folder below the test temporary folder.
std::string FreshDir(const std::string& tag);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::vector<std::uint8_t> Bytes(const std::string& text);

}  // namespace paktest
