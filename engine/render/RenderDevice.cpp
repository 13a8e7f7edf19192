/*
 * Keeps the current device in a function-local static that owns it, so setting another destroys
 * the previous one.
 */
#include "engine/render/RenderDevice.h"

namespace engine {

namespace {
std::unique_ptr<RenderDevice>& CurrentDevice() {
    static std::unique_ptr<RenderDevice> d;
    return d;
}
}  // namespace

RenderDevice* RenderDevice::Current() { return CurrentDevice().get(); }
void RenderDevice::SetCurrent(std::unique_ptr<RenderDevice> device) { CurrentDevice() = std::move(device); }

}  // namespace engine
