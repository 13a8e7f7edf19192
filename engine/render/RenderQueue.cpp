/*
 * Selects and orders the draws each camera makes, then drives a device through them. Within a
 * frame the device gets BeginFrame, then BeginCamera, the draws and EndCamera for each camera,
 * then EndFrame. Sorting works on pointers into the queue, so the queue must not change while they
 * are in use.
 */
#include "engine/render/RenderDevice.h"

#include <algorithm>

namespace engine {

int DrawItem::ResolvedQueue() const {
    if (renderQueue >= 0) return renderQueue;
    return material ? material->renderQueue() : 2000;
}

void RenderQueue::Submit(DrawItem item) { items_.push_back(std::move(item)); }

std::vector<const DrawItem*> RenderQueue::SortedFor(const Camera& camera) const {
    std::vector<const DrawItem*> out;
    out.reserve(items_.size());
    // An item bound to a camera is matched by address and skips the layer test.
    for (const auto& item : items_)
        if (item.mesh && item.material && (item.camera ? item.camera == &camera : camera.SeesLayer(item.layer)))
            out.push_back(&item);
    // Queue 2000 with sorting order 5 draws before queue 3000 with order 0. The stable sort keeps
    // submission order among ties.
    std::stable_sort(out.begin(), out.end(), [](const DrawItem* a, const DrawItem* b) {
        int qa = a->ResolvedQueue(), qb = b->ResolvedQueue();
        if (qa != qb) return qa < qb;
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

namespace {
std::unique_ptr<RenderDevice>& CurrentDevice() {
    static std::unique_ptr<RenderDevice> d;
    return d;
}
}  // namespace

RenderDevice* RenderDevice::Current() { return CurrentDevice().get(); }
void RenderDevice::SetCurrent(std::unique_ptr<RenderDevice> device) { CurrentDevice() = std::move(device); }

void RenderDevice::Capture(const Camera& camera, const RenderQueue& queue, int targetWidth, int targetHeight) {
    // Runs without BeginFrame, EndFrame or the camera's render callbacks.
    BeginCamera(camera, targetWidth, targetHeight);
    for (const DrawItem* item : queue.SortedFor(camera)) Draw(*item);
    EndCamera();
}

void RenderFrame(RenderDevice& device, std::int64_t frame, std::span<const Camera* const> cameras,
                 const RenderQueue& queue, int screenWidth, int screenHeight) {
    std::vector<const Camera*> order;
    for (const Camera* c : cameras)
        if (c && c->enabled) order.push_back(c);
    std::stable_sort(order.begin(), order.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    device.BeginFrame(frame);
    for (const Camera* camera : order) {
        int w = camera->targetTexture ? camera->targetTexture->width() : screenWidth;
        int h = camera->targetTexture ? camera->targetTexture->height() : screenHeight;
        // Called before SortedFor, so items the callback submits to this queue are still drawn by
        // this camera.
        if (camera->onPreRender) camera->onPreRender();
        device.BeginCamera(*camera, w, h);
        for (const DrawItem* item : queue.SortedFor(*camera)) device.Draw(*item);
        device.EndCamera();
        if (camera->onPostRender) camera->onPostRender();
    }
    device.EndFrame();
}

}  // namespace engine
