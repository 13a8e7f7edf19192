#pragma once
// A posed instance of a SkeletonData: each bone's local pose and world
// transform, each slot's colour and attachment, the draw order, the skin and
// the skeleton's own colour and flips.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/skeletal/SkeletonData.h"

namespace engine::skeletal {

struct Bone {
    const BoneData* data = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World transform: world = (a b; c d) * local + (worldX, worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    void SetToSetupPose();
};

struct Slot {
    const SlotData* data = nullptr;
    Color color{1, 1, 1, 1};
    Color dark{0, 0, 0, 1};
    const Attachment* attachment = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const std::shared_ptr<const SkeletonData>& data() const { return data_; }
    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    // Slot indexes in drawing order.
    std::vector<std::uint16_t>& drawOrder() { return drawOrder_; }
    const std::vector<std::uint16_t>& drawOrder() const { return drawOrder_; }

    void SetToSetupPose();
    void SetBonesToSetupPose();
    // Colours and setup attachments of every slot, and the setup draw order.
    void SetSlotsToSetupPose();
    // Computes every bone's world transform, parents first.
    void UpdateWorldTransform();

    // The current skin (null: the default skin only).
    const Skin* skin() const { return skin_; }
    // Switches to the named skin; false (unchanged) when there is none. The
    // slots keep their attachments until SetSlotsToSetupPose.
    bool SetSkin(std::string_view name);
    // The attachment of that name for a slot: the current skin's, else the
    // default skin's; null when neither has one (or the name is empty).
    const Attachment* GetAttachment(int slot, std::string_view name) const;

    Color color{1, 1, 1, 1};
    bool flipX = false, flipY = false;
    float x = 0, y = 0;

private:
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<std::uint16_t> drawOrder_;
    const Skin* skin_ = nullptr;
};

}  // namespace engine::skeletal
