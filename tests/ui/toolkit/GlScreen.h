#pragma once
// The offscreen OpenGL device as the current render device of a toolkit
// test, its frames drawn by the test's frame loop.
#include <memory>
#include <string>

#include "engine/loop/FrameLoop.h"
#include "engine/render/Graphics.h"
#include "engine/render/gl/GlDevice.h"
#include "ui/toolkit/UIPanel.h"

namespace uitest {

// The device made current, or null (with why) where none can be made.
inline engine::RenderDevice* UseGlScreen(engine::FrameLoop& loop, int width, int height, std::string& error) {
    engine::gl::GlDeviceOptions o;
    o.width = width;
    o.height = height;
    auto dev = engine::gl::CreateGlDevice(o, error);
    if (!dev) return nullptr;
    engine::RenderDevice* device = dev.get();
    engine::RenderDevice::SetCurrent(std::move(dev));
    loop.SetRenderStep([&loop] { engine::Graphics::Render(loop.framesRun()); });
    wc::UIPanel::commonMeshInited = false;
    return device;
}

}  // namespace uitest
