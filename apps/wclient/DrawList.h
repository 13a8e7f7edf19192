#pragma once
// The frame's draw list of the client (--draw-list): the render step keeps
// every draw submitted in the last frame with the cameras that drew it and
// writes them as JSON lines (docs/formats/draw-list.md).
#include <string>
#include <vector>

#include "engine/render/RenderQueue.h"

namespace wc {

struct DrawListEntry {
    engine::DrawItem item;  // its `object` is not kept past the frame
    std::vector<std::string> cameras;
    // Object paths ("UI Root/panel/label") of the geometry in the draw: a
    // widget batch's widgets in drawing order, else the drawing object.
    std::vector<std::string> sources;
    // The texts of the labels drawn in it, in the same order.
    std::vector<std::string> texts;
    // Pixels covered on the target of the first camera that saw the draw
    // (origin top left, y down, as in a screenshot); none when no camera did.
    bool hasRect = false;
    engine::Rect rect;
};

// The object path of a scene object: the names from the root down, joined by "/".
std::string ObjectPath(const engine::GameObject* object);
// Sources, texts and rectangle of one draw of the frame (while it renders).
void DescribeDraw(DrawListEntry& entry, const std::vector<const engine::Camera*>& cameras);

// From now on every rendered frame replaces `last` with its draws.
void KeepDrawList(std::vector<DrawListEntry>& last);
// One JSON object a line; false (with the reason) when the file cannot be
// written. The file is written whole or not at all.
bool WriteDrawList(const std::string& path, const std::vector<DrawListEntry>& entries, std::string& error);

}  // namespace wc
