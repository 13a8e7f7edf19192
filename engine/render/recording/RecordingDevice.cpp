/*
 * Turns render calls into plain value records that can be inspected after the scene has changed.
 * Calls are expected in the order BeginFrame, then BeginCamera, Draw and EndCamera for each
 * camera, then EndFrame. They build up current_, which EndFrame moves into last_. Blits and
 * captures go to lists of their own, which no method here clears.
 */
#include "engine/render/recording/RecordingDevice.h"

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"

namespace engine {

int RecordedFrame::totalVertices() const {
    int n = 0;
    for (const auto& d : draws) n += d.vertexCount;
    return n;
}

void RecordingDevice::BeginFrame(std::int64_t frame) {
    current_ = RecordedFrame{};
    current_.frame = frame;
}

void RecordingDevice::BeginCamera(const Camera& camera, int targetWidth, int targetHeight) {
    camera_ = RecordedCamera{camera.name, camera.depth, targetWidth, targetHeight,
                             camera.targetTexture ? camera.targetTexture->name() : std::string(),
                             Graphics::invertCulling()};
    current_.cameras.push_back(camera_);
    inCamera_ = true;
}

void RecordingDevice::Draw(const DrawItem& item) {
    // An item without a mesh or material leaves no record. Capture depends on this and compares
    // the draw count before and after the call.
    if (!item.mesh || !item.material) return;
    RecordedDraw d;
    // camera_ keeps its values after EndCamera, so inCamera_ decides whether they still apply. A
    // draw outside a camera gets empty names.
    d.camera = inCamera_ ? camera_.name : std::string();
    d.target = inCamera_ ? camera_.target : std::string();
    d.object = item.name;
    d.mesh = item.mesh->name();
    d.material = item.material->name();
    d.shader = item.material->shaderName();
    if (auto t = item.material->mainTexture()) d.mainTexture = t->name();
    d.vertexCount = item.mesh->vertexCount();
    d.indexCount = static_cast<int>(item.mesh->GetTriangles(item.subMesh).size());
    d.subMesh = item.subMesh;
    d.renderQueue = item.ResolvedQueue();
    d.layer = item.layer;
    d.clips = item.clips;
    if (item.properties)
        for (const auto& [id, v] : item.properties->floats()) d.blockFloats.emplace_back(Shader::PropertyName(id), v);
    if (item.skin) {
        d.palette = item.skin->matrices;
        d.bonesPerVertex = item.skin->bonesPerVertex;
    }
    d.castShadows = item.castShadows;
    d.receiveShadows = item.receiveShadows;
    current_.draws.push_back(std::move(d));
}

void RecordingDevice::EndCamera() { inCamera_ = false; }

void RecordingDevice::Capture(const Camera& camera, const RenderQueue& queue, int targetWidth, int targetHeight) {
    RecordedCapture c;
    c.camera = camera.name;
    c.target = camera.targetTexture ? camera.targetTexture->name() : std::string();
    c.width = targetWidth;
    c.height = targetHeight;
    c.frame = current_.frame;
    // Recorded apart from the frame's own draws.
    RecordedFrame frame = std::move(current_);
    // BeginCamera and Draw write to current_, so the capture borrows it as scratch space while the
    // real frame waits in the local variable.
    current_ = RecordedFrame{};
    BeginCamera(camera, targetWidth, targetHeight);
    for (const DrawItem* item : queue.SortedFor(camera)) {
        const std::size_t before = current_.draws.size();
        Draw(*item);
        // If Draw skipped the item, back() would be the previous item's record, or there would be
        // none at all.
        if (current_.draws.size() == before) continue;
        for (const auto& [id, v] : item->material->vectors())
            current_.draws.back().properties.emplace_back(Shader::PropertyName(id), v);
    }
    EndCamera();
    // Only the draws are kept. The camera entry that BeginCamera added to the scratch frame is
    // dropped when the real frame is put back.
    c.draws = std::move(current_.draws);
    current_ = std::move(frame);
    captures.push_back(std::move(c));
}

void RecordingDevice::EndFrame() {
    last_ = std::move(current_);
    // A moved-from frame has no dependable contents, so it is reset explicitly.
    current_ = RecordedFrame{};
    ++framesRecorded_;
}

void RecordingDevice::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
                           const Material* material, int pass) {
    RecordedBlit b;
    b.source = source ? source->name() : std::string();
    b.target = target ? target->name() : std::string();
    b.pass = pass;
    if (material) {
        b.shader = material->shader() ? material->shader()->name() : std::string();
        for (const auto& [id, v] : material->vectors()) b.vectors.emplace_back(Shader::PropertyName(id), v);
    }
    blits.push_back(std::move(b));
}

}  // namespace engine
