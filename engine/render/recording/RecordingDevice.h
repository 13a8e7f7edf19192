#pragma once
// The device used in tests and headless runs: it draws nothing and keeps
// each frame's draw list, so callers can check draw calls, vertex counts,
// materials, queues and clips.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"

namespace engine {

struct RecordedDraw {
    std::string camera;       // name of the camera that drew it
    std::string object;       // the draw item's name
    std::string mesh;
    std::string material;
    std::string shader;
    std::string mainTexture;
    int vertexCount = 0;
    int indexCount = 0;       // of the drawn sub-mesh
    int subMesh = 0;
    int renderQueue = 0;
    int layer = 0;
    std::vector<ClipRect> clips;
    std::string target;       // render texture name, empty for the screen
    // The material's numeric properties at the moment of the draw (by
    // property name; integers and floats in x); kept for captures.
    std::vector<std::pair<std::string, Vector4>> properties;
    // The renderer's property block floats laid over the material (by
    // property name).
    std::vector<std::pair<std::string, float>> blockFloats;
    // A skinned draw's palette (empty for a rigid draw) and its bones per vertex.
    std::vector<Matrix4x4> palette;
    int bonesPerVertex = 0;
    bool castShadows = true;
    bool receiveShadows = true;
};

struct RecordedCamera {
    std::string name;
    float depth = 0;
    int width = 0;
    int height = 0;
    std::string target;
    // Face culling was inverted while it drew.
    bool invertCulling = false;
};

// One blit: source and target names, the material's shader and pass and its
// vector properties at the moment of the blit (by property name).
struct RecordedBlit {
    std::string source;
    std::string target;
    std::string shader;
    int pass = 0;
    std::vector<std::pair<std::string, Vector4>> vectors;
};

// One capture: a camera that rendered once into its target on request, with
// what it drew and each material's property values at that moment.
struct RecordedCapture {
    std::string camera;
    std::string target;  // render texture name, empty for the screen
    int width = 0;
    int height = 0;
    std::int64_t frame = -1;  // the frame being recorded when it happened
    std::vector<RecordedDraw> draws;
};

struct RecordedFrame {
    std::int64_t frame = -1;
    std::vector<RecordedCamera> cameras;
    std::vector<RecordedDraw> draws;
    int totalVertices() const;
};

class RecordingDevice : public RenderDevice {
public:
    std::string name() const override { return "recording"; }
    void BeginFrame(std::int64_t frame) override;
    void BeginCamera(const Camera& camera, int targetWidth, int targetHeight) override;
    void Draw(const DrawItem& item) override;
    void EndCamera() override;
    void EndFrame() override;
    void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
              const Material* material, int pass) override;
    void Capture(const Camera& camera, const RenderQueue& queue, int targetWidth, int targetHeight) override;

    // Every blit since the device was made, in order.
    std::vector<RecordedBlit> blits;
    // Every capture since the device was made, in order.
    std::vector<RecordedCapture> captures;

    // The last finished frame (empty before the first one ends).
    const RecordedFrame& lastFrame() const { return last_; }
    // The frame being recorded.
    const RecordedFrame& currentFrame() const { return current_; }
    std::int64_t framesRecorded() const { return framesRecorded_; }

private:
    RecordedFrame current_;
    RecordedFrame last_;
    RecordedCamera camera_;
    bool inCamera_ = false;
    std::int64_t framesRecorded_ = 0;
};

}  // namespace engine
