/*
 * Keeps the registered cameras, the direct draws and the screen size in one shared State and
 * builds each frame from them. Render fills the frame queue with the scene's renderers, then the
 * direct draws, then the cameras' command buffers, shows it to the observer and hands it to
 * RenderFrame. RenderCamera and Blit go straight to the current device and leave that queue alone.
 * The state has no lock, so calls must not overlap across threads.
 */
#include "engine/render/Graphics.h"

#include <algorithm>

#include "engine/render/CommandBuffer.h"
#include "engine/render/Renderers.h"

namespace engine {
namespace {
struct State {
    std::vector<std::weak_ptr<Camera>> cameras;
    RenderQueue direct;
    RenderQueue frame;
    int width = Graphics::kDefaultScreenWidth;
    int height = Graphics::kDefaultScreenHeight;
    Graphics::FrameObserver observer;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

// Drops expired entries first and ignores a camera already listed, so adding one twice neither
// draws it twice nor changes its place.
void Graphics::AddCamera(const std::shared_ptr<Camera>& camera) {
    if (!camera) return;
    auto& list = S().cameras;
    std::erase_if(list, [](const std::weak_ptr<Camera>& w) { return w.expired(); });
    for (const auto& w : list)
        if (w.lock() == camera) return;
    list.push_back(camera);
}

// Expired entries go too, whichever camera is named.
void Graphics::RemoveCamera(const Camera* camera) {
    std::erase_if(S().cameras, [camera](const std::weak_ptr<Camera>& w) {
        auto c = w.lock();
        return !c || c.get() == camera;
    });
}

std::vector<std::shared_ptr<Camera>> Graphics::cameras() {
    std::vector<std::shared_ptr<Camera>> out;
    for (const auto& w : S().cameras)
        if (auto c = w.lock()) out.push_back(std::move(c));
    return out;
}

void Graphics::SetFrameObserver(FrameObserver observer) { S().observer = std::move(observer); }

void Graphics::DrawMesh(DrawItem item) { S().direct.Submit(std::move(item)); }

void Graphics::Render(std::int64_t frame) {
    State& s = S();
    RenderDevice* device = RenderDevice::Current();
    if (device) {
        // A device with a screen of its own (a window that was resized)
        // says how large it is.
        if (device->screenWidth() > 0 && device->screenHeight() > 0) {
            // The size is stored, not just passed on, so screenWidth() and screenHeight() report
            // the device's size from here on.
            s.width = device->screenWidth();
            s.height = device->screenHeight();
        }
        s.frame.Clear();
        MeshRenderer::SubmitScene(s.frame);
        for (const DrawItem& item : s.direct.items()) s.frame.Submit(item);
        // These shared pointers keep the cameras alive until the frame is done, even if the
        // observer drops the last other owner; the raw pointers in the list depend on that.
        auto held = cameras();
        std::vector<const Camera*> list;
        list.reserve(held.size());
        for (const auto& c : held) list.push_back(c.get());
        // The cameras' command buffers, each draw bound to its camera.
        for (const Camera* c : list)
            for (const auto& [event, buffer] : c->commandBuffers())
                for (const DrawItem& d : buffer->draws()) {
                    // The recorded draw is copied because its buffer keeps it for later frames;
                    // only the copy gets the camera and the queue, such as 6000 for
                    // AfterImageEffects.
                    DrawItem item = d;
                    item.camera = c;
                    item.renderQueue = CommandBuffer::QueueOf(event);
                    s.frame.Submit(std::move(item));
                }
        if (s.observer) s.observer(s.frame, list);
        RenderFrame(*device, frame, list, s.frame, s.width, s.height);
        s.frame.Clear();
    }
    // Cleared without a device as well, otherwise direct draws would pile up from frame to frame.
    s.direct.Clear();
}

void Graphics::RenderCamera(const Camera& camera) {
    RenderDevice* device = RenderDevice::Current();
    if (!device) return;
    // A local queue leaves a frame in progress undisturbed; the direct draws are not added to it.
    RenderQueue queue;
    MeshRenderer::SubmitScene(queue);
    // Copied so that enabled can be forced on without changing the caller's camera.
    Camera once = camera;
    once.enabled = true;
    const int w = camera.targetTexture ? camera.targetTexture->width() : S().width;
    const int h = camera.targetTexture ? camera.targetTexture->height() : S().height;
    device->Capture(once, queue, w, h);
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
                    const Material* material, int pass) {
    if (RenderDevice* device = RenderDevice::Current()) device->Blit(source, target, material, pass);
}

namespace {
bool gInvertCulling = false;
}
bool Graphics::invertCulling() { return gInvertCulling; }
void Graphics::SetInvertCulling(bool on) { gInvertCulling = on; }

int Graphics::screenWidth() { return S().width; }
int Graphics::screenHeight() { return S().height; }
void Graphics::SetScreenSize(int width, int height) {
    // One bad side rejects both, so the stored size stays positive and consistent.
    if (width <= 0 || height <= 0) return;
    S().width = width;
    S().height = height;
}

void Graphics::Reset() {
    State& s = S();
    s.cameras.clear();
    s.direct.Clear();
    s.frame.Clear();
    s.width = kDefaultScreenWidth;
    s.height = kDefaultScreenHeight;
    s.observer = nullptr;
    gInvertCulling = false;
}

}  // namespace engine
