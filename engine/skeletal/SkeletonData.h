#pragma once
// The shared, read-only description of one skeleton: bones with their setup
// pose, slots with their setup attachment and colour, skins of region and
// mesh attachments cut from the frames of a frame atlas, events and
// animations. Many skeletons (the posed instances) share one description.
// It is a bundle asset (kind `skeleton`); SkeletonCodec reads and writes it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/FrameInfo.h"
#include "engine/render/Asset.h"
#include "engine/render/Material.h"
#include "engine/render/Math.h"
#include "engine/render/Texture.h"

namespace engine::skeletal {

struct BoneData {
    std::string name;
    int parent = -1;  // always an earlier bone; -1 only for the root (bone 0)
    float x = 0, y = 0, rotation = 0;  // rotation in degrees, counter-clockwise
    float scaleX = 1, scaleY = 1;
    float length = 0;
};

enum class BlendMode : std::uint8_t { Normal = 0, Additive = 1 };

struct SlotData {
    std::string name;
    int bone = 0;
    Color color{1, 1, 1, 1};
    std::string attachment;  // setup attachment; empty = none
    BlendMode blend = BlendMode::Normal;
    // The colour the texture's dark parts take when the renderer tints
    // black (rgb; black leaves the texture as it is).
    Color dark{0, 0, 0, 1};
};

enum class AttachmentType : std::uint8_t { Region = 0, Mesh = 1, Clipping = 2 };

// Geometry in the bone's space. A region is a width x height quad placed
// by its own offset, rotation and scale; a mesh lists its vertices with
// texture coordinates inside its frame (0..1 across the frame) and its
// triangles. Both draw the frame `frame` of the skeleton's atlas. A clipping
// attachment draws nothing: its convex polygon (`vertices`) clips every slot
// drawn after it up to its end slot (or to the end of the draw order).
struct Attachment {
    std::string name;
    AttachmentType type = AttachmentType::Region;
    int frame = 0;
    Color color{1, 1, 1, 1};
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    std::vector<Vector2> vertices;  // mesh
    std::vector<Vector2> uvs;       // mesh, one per vertex
    std::vector<std::uint16_t> triangles;
    int endSlot = -1;  // clipping: the last slot clipped, -1 for all that follow
};

struct SkinEntry {
    int slot = 0;
    Attachment attachment;
};

struct Skin {
    std::string name;
    std::vector<SkinEntry> entries;
    const Attachment* Find(int slot, std::string_view name) const;
};

struct EventData {
    std::string name;
    std::int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

enum class BoneProperty : std::uint8_t { Rotate = 0, Translate = 1, Scale = 2 };

// Keys are sorted by time. Bone values are offsets from the setup pose
// (degrees added, positions added, scales multiplied) interpolated linearly;
// attachment, draw-order and event keys hold until the next key.
struct BoneTimeline {
    int bone = 0;
    BoneProperty property = BoneProperty::Rotate;
    std::vector<float> times;
    std::vector<Vector2> values;  // rotate uses x
};
struct AttachmentTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<std::string> names;  // empty = none
};
struct ColorTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<Color> colors;
};
struct DrawOrderTimeline {
    std::vector<float> times;
    std::vector<std::vector<std::uint16_t>> orders;  // slot indexes in drawing order; empty = setup order
};
struct EventTimeline {
    std::vector<float> times;
    std::vector<int> events;  // indexes into SkeletonData::events
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<BoneTimeline> bones;
    std::vector<AttachmentTimeline> attachments;
    std::vector<ColorTimeline> colors;
    DrawOrderTimeline drawOrder;
    EventTimeline events;
};

// Bounds the reader and the tool hold every description to.
inline constexpr std::uint32_t kMaxBones = 1024;
inline constexpr std::uint32_t kMaxSlots = 1024;
inline constexpr std::uint32_t kMaxSkins = 256;
inline constexpr std::uint32_t kMaxSkinEntries = 8192;
inline constexpr std::uint32_t kMaxMeshVertices = 4096;
inline constexpr std::uint32_t kMaxClipVertices = 64;
inline constexpr std::uint32_t kMaxEvents = 1024;
inline constexpr std::uint32_t kMaxAnimations = 1024;
inline constexpr std::uint32_t kMaxTimelines = 8192;
inline constexpr std::uint32_t kMaxKeys = 65536;
inline constexpr float kMaxCoordinate = 1e6f;

class SkeletonData : public Asset {
public:
    SkeletonData() : Asset(AssetType::SkeletonData) {}

    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<Skin> skins;  // skins[0] is the default skin
    std::vector<EventData> events;
    std::vector<Animation> animations;
    // The frames asset the attachments are cut from, and its texture (by
    // the same name in the same bundle unless the description says otherwise).
    std::string atlasName;
    std::string textureName;
    std::shared_ptr<FrameInfo> atlas;
    std::shared_ptr<Texture2D> texture;

    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    const Skin* FindSkin(std::string_view name) const;
    const Animation* FindAnimation(std::string_view name) const;
    int FindEvent(std::string_view name) const;
    const Skin* defaultSkin() const { return skins.empty() ? nullptr : &skins.front(); }

    // The shared material drawing this skeleton's texture with a blend
    // mode: "Z/Skeleton/Default" over the texture, made on first use.
    std::shared_ptr<Material> SharedMaterial(BlendMode blend) const;

    // Empty when every index, count and number holds together (the checks
    // the reader makes), else what is wrong, naming the part.
    std::string Validate() const;

private:
    mutable std::shared_ptr<Material> materials_[2];
};

inline constexpr std::string_view kSkeletonShaderName = "Z/Skeleton/Default";

}  // namespace engine::skeletal
