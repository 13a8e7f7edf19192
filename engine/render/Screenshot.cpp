/*
 * Reads the device's last screen, encodes it and moves the bytes into place through a neighbouring
 * temporary file. Each step that fails sets `error` and returns false, and the temporary is
 * removed when writing or renaming fails.
 */
#include "engine/render/Screenshot.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/render/Png.h"

namespace engine {

bool WriteScreenshot(RenderDevice& device, const std::string& path, std::string& error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!device.ReadScreen(rgba, w, h) || w <= 0 || h <= 0) {
        error = "the " + device.name() + " device draws no pixels";
        return false;
    }
    std::vector<std::uint8_t> png = EncodePng(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), rgba);
    if (png.empty()) {
        error = "the frame cannot be encoded as PNG";
        return false;
    }
    std::string temp = path + ".part";
    {
        // The enclosing block ends the stream's life, so the file is closed before it is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!out.good()) {
            // Closed first because some platforms refuse to remove an open file.
            out.close();
            std::remove(temp.c_str());
            error = "cannot write " + path;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        error = "cannot write " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace engine
