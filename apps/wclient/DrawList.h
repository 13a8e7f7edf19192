#pragma once
// The frame's draw list of the client (--draw-list): the render step keeps
// every draw submitted in the last frame with the cameras that drew it and
// writes them as JSON lines (docs/formats/draw-list.md).
#include <string>
#include <vector>

#include "engine/render/RenderQueue.h"

namespace wc {

struct DrawListEntry {
    engine::DrawItem item;
    std::vector<std::string> cameras;
};

// From now on every rendered frame replaces `last` with its draws.
void KeepDrawList(std::vector<DrawListEntry>& last);
// One JSON object a line; false (with the reason) when the file cannot be
// written. The file is written whole or not at all.
bool WriteDrawList(const std::string& path, const std::vector<DrawListEntry>& entries, std::string& error);

}  // namespace wc
