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

// Renders the scene's renderers through every enabled scene camera on the
// current device and keeps the frame's entries in `last`.
void RenderSceneFrame(std::int64_t frame, int width, int height, std::vector<DrawListEntry>& last);
// One JSON object a line; false (with the reason) when the file cannot be
// written. The file is written whole or not at all.
bool WriteDrawList(const std::string& path, const std::vector<DrawListEntry>& entries, std::string& error);

}  // namespace wc
