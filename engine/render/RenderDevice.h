#pragma once
// The drawing device interface. The render objects (meshes, materials,
// cameras, the render queue) are independent of it; each device lives beside
// it in a folder of its own (recording/ for tests and headless runs).
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Camera;
struct DrawItem;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual std::string name() const = 0;
    virtual void BeginFrame(std::int64_t frame) = 0;
    virtual void BeginCamera(const Camera& camera, int targetWidth, int targetHeight) = 0;
    virtual void Draw(const DrawItem& item) = 0;
    virtual void EndCamera() = 0;
    virtual void EndFrame() = 0;

    // The device the frame loop renders with; null until the host sets one.
    static RenderDevice* Current();
    static void SetCurrent(std::unique_ptr<RenderDevice> device);
};

}  // namespace engine
