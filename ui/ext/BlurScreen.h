#pragma once
// Captures the game scene (or the scene and the UI) into a render texture
// and shows it blurred as a full-screen texture widget "Screen" under the
// window manager's UI root, for use behind modal windows. The script
// places, sizes and destroys the widget; the capture is released with it.
#include <memory>

namespace engine {
class RenderTexture;
}

namespace wc {

class UITexture;

class BlurScreen {
public:
    // Null without a main camera.
    static UITexture* GrepScene(int power, float radius, int iterations);
    static UITexture* GrepScene(int power, float radius, int iterations, float percent);
    static UITexture* GrepSceneAndUI(int power, float radius, int iterations);

    // The capture of the main camera at `percent` of the screen; null
    // without a main camera.
    static std::shared_ptr<engine::RenderTexture> GrepSceneInternal(float percent);
    static UITexture* Blur(std::shared_ptr<engine::RenderTexture> texture, int power, float radius, int iterations,
                           bool blur);
};

}  // namespace wc
