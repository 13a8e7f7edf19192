#pragma once
// The drawing device interface. The render objects (meshes, materials,
// textures, cameras, the render queue) never call a graphics library: a
// device turns a frame's sorted draws into pixels (engine/render/gl) or into
// a list tests read (engine/render/recording).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual std::string name() const = 0;
    // What the graphics library calls the hardware (or software) that draws
    // and its version, as the machine facts report them; a device without
    // a library behind it names itself.
    virtual std::string adapterName() const { return name(); }
    virtual std::string adapterVersion() const { return name() + " 1.0"; }
    // Whether instanced draws come out with their per-instance arrays (the
    // sprite groups draw one instanced draw per batch only then).
    virtual bool SupportsInstancing() const { return false; }
    virtual void BeginFrame(std::int64_t frame) = 0;
    virtual void BeginCamera(const Camera& camera, int targetWidth, int targetHeight) = 0;
    virtual void Draw(const DrawItem& item) = 0;
    virtual void EndCamera() = 0;
    virtual void EndFrame() = 0;
    // Frames whose drawing the device has seen completed: a device that
    // draws asynchronously waits for each frame before the next one starts
    // (or its screen is read), and counts those waits that found the frame
    // done. Devices that draw nothing count nothing.
    virtual std::int64_t framesFinished() const { return 0; }

    // Draws `source` over the whole of `target` (null: the screen) with the
    // material (null: a plain copy), its shader's pass `pass`.
    virtual void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
                      const Material* material, int pass) {
        (void)source, (void)target, (void)material, (void)pass;
    }
    // A capture: one camera draws `queue` into its target (the screen when
    // it has none) now, outside the frame, on request. The default draws it
    // as a camera of the frame would.
    virtual void Capture(const Camera& camera, const RenderQueue& queue, int targetWidth, int targetHeight);
    // Whether the device can draw with the shader; a device that compiles
    // shaders compiles it here (once) to know.
    virtual bool IsShaderSupported(const Shader& shader) {
        (void)shader;
        return true;
    }
    // Compiles ahead of first use, so the first frame that needs it does not stall.
    virtual void WarmUp(const Shader& shader) { (void)shader; }
    // Size of the screen target in pixels.
    virtual int screenWidth() const { return 0; }
    virtual int screenHeight() const { return 0; }
    // Pixels of the last finished frame's screen (RGBA, top row first);
    // false when the device has none (it draws nothing).
    virtual bool ReadScreen(std::vector<std::uint8_t>& rgba, int& width, int& height) {
        (void)rgba, (void)width, (void)height;
        return false;
    }

    // The device the frame loop renders with; null until the host sets one.
    static RenderDevice* Current();
    static void SetCurrent(std::unique_ptr<RenderDevice> device);
};

// Renders one frame: every enabled camera in depth order (stable among equal
// depths) draws what it sees of the queue. Items without a mesh or material
// are skipped. Screen size applies to cameras without a target texture.
void RenderFrame(RenderDevice& device, std::int64_t frame, std::span<const Camera* const> cameras,
                 const RenderQueue& queue, int screenWidth, int screenHeight);

}  // namespace engine
