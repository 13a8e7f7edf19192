#pragma once
// Reads a draw list written by `wclient --draw-list` (docs/formats/draw-list.md)
// for tests and tools. A damaged list is refused whole with the line and the
// reason; nothing half-read is handed out.
#include <array>
#include <map>
#include <string>
#include <vector>

namespace wc {

struct DrawListRecord {
    std::string object;
    int layer = 0;
    int queue = 0;
    int sorting = 0;
    std::string material;
    std::string shader;
    std::string texture;
    long long vertices = 0;
    long long indices = 0;
    std::vector<std::string> cameras;
    std::map<std::string, std::array<double, 4>> vectors;
    // Object paths of the geometry, label texts, and the pixel rectangle
    // {x, y, width, height} (origin top left); absent in lists written
    // before they were kept: then empty and hasRect false.
    std::vector<std::string> sources;
    std::vector<std::string> texts;
    bool hasRect = false;
    std::array<long long, 4> rect{};
};

// The records of the list at `path`, in file order. False, with
// "draw list: FILE:LINE: reason" (or "draw list: FILE: reason") in `error`,
// when the file cannot be read or any line is damaged: not one JSON object,
// a key missing or of the wrong type (the optional keys too), a layer
// outside 0..31, a negative count, a rectangle not of four integers or of
// negative size, or a last line cut off before its line break.
bool ReadDrawList(const std::string& path, std::vector<DrawListRecord>& out, std::string& error);
// The same over text already in memory; `name` stands for the file.
bool ParseDrawList(const std::string& text, const std::string& name, std::vector<DrawListRecord>& out,
                   std::string& error);

}  // namespace wc
