#pragma once
// What the frame loop draws each frame: the cameras made by the host and the
// scene (registered here while they live), the scene's mesh renderers and
// the draws submitted directly this frame, through the current device.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class Graphics {
public:
    // The headless screen size; a device with a screen of its own (the
    // OpenGL device) sets it to that screen's size at each frame.
    static constexpr int kDefaultScreenWidth = 1440;
    static constexpr int kDefaultScreenHeight = 720;

    // Cameras render while registered and alive; the list holds them weakly.
    static void AddCamera(const std::shared_ptr<Camera>& camera);
    static void RemoveCamera(const Camera* camera);
    static std::vector<std::shared_ptr<Camera>> cameras();

    // A draw for this frame only (dropped after the frame renders).
    static void DrawMesh(DrawItem item);

    // Renders a frame with the current device: the scene's renderers, then
    // this frame's direct draws; nothing without a device.
    static void Render(std::int64_t frame);

    // Renders the scene's renderers through `camera` now, into its target
    // texture (the screen when it has none): a camera that renders once on
    // request, whether or not it is enabled or registered.
    static void RenderCamera(const Camera& camera);

    // Draws `source` into `target` (null: the screen) through the current device.
    static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
                     const Material* material = nullptr, int pass = 0);

    // Front faces read as back faces and back as front while set (a
    // mirrored view); devices read it as each camera begins.
    static bool invertCulling();
    static void SetInvertCulling(bool on);

    static int screenWidth();
    static int screenHeight();
    static void SetScreenSize(int width, int height);

    // Called once per rendered frame with every draw submitted in it and the
    // enabled cameras, before the device draws (the client's draw list).
    using FrameObserver = std::function<void(const RenderQueue& frame, const std::vector<const Camera*>& cameras)>;
    static void SetFrameObserver(FrameObserver observer);

    // Forgets cameras, direct draws and the screen size (tests).
    static void Reset();
};

}  // namespace engine
