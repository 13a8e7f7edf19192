#pragma once
// Writes the device's last frame as a PNG. The file appears whole or not at
// all (written beside it, then renamed).
#include <string>

#include "engine/render/RenderDevice.h"

namespace engine {

// False with `error` set when the device has no pixels (the recording
// device) or the file cannot be written.
bool WriteScreenshot(RenderDevice& device, const std::string& path, std::string& error);

}  // namespace engine
