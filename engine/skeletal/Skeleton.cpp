/*
 * Builds the bone and slot instances from shared data, resets them to the setup pose and turns
 * local bone poses into world transforms. Callers change local values first and then call
 * UpdateWorldTransform, since nothing else here refreshes the world values.
 */
#include "engine/skeletal/Skeleton.h"

#include <cmath>
#include <numbers>

namespace engine::skeletal {

void Bone::SetToSetupPose() {
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    bones_.resize(data_->bones.size());
    // These pointers lead into the shared data, which data_ keeps alive as long as the skeleton.
    for (std::size_t i = 0; i < bones_.size(); ++i) bones_[i].data = &data_->bones[i];
    slots_.resize(data_->slots.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].data = &data_->slots[i];
    SetToSetupPose();
    UpdateWorldTransform();
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (auto& b : bones_) b.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    drawOrder_.resize(slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        drawOrder_[i] = static_cast<std::uint16_t>(i);
        slots_[i].color = slots_[i].data->color;
        slots_[i].dark = slots_[i].data->dark;
        // Looked up through the current skin, which is why a skin change shows once this runs.
        slots_[i].attachment = GetAttachment(static_cast<int>(i), slots_[i].data->attachment);
    }
}

void Skeleton::UpdateWorldTransform() {
    constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
    const float fx = flipX ? -1.0f : 1.0f, fy = flipY ? -1.0f : 1.0f;
    // One pass is enough only if each parent comes before its children in the list; a later parent
    // would lend last pass's transform.
    for (auto& b : bones_) {
        const float cs = std::cos(b.rotation * kRad), sn = std::sin(b.rotation * kRad);
        const float la = cs * b.scaleX, lb = -sn * b.scaleY, lc = sn * b.scaleX, ld = cs * b.scaleY;
        if (b.data->parent < 0) {
            b.a = la * fx;
            b.b = lb * fx;
            b.c = lc * fy;
            b.d = ld * fy;
            // Flips and the skeleton's position enter at the roots and reach the children through
            // their parents: bone x 10, skeleton x 5 and flipX give -15.
            b.worldX = (b.x + x) * fx;
            b.worldY = (b.y + y) * fy;
            continue;
        }
        const Bone& p = bones_[static_cast<std::size_t>(b.data->parent)];
        b.worldX = p.a * b.x + p.b * b.y + p.worldX;
        b.worldY = p.c * b.x + p.d * b.y + p.worldY;
        b.a = p.a * la + p.b * lc;
        b.b = p.a * lb + p.b * ld;
        b.c = p.c * la + p.d * lc;
        b.d = p.c * lb + p.d * ld;
    }
}

bool Skeleton::SetSkin(std::string_view name) {
    const Skin* s = data_->FindSkin(name);
    // An unknown name leaves the current skin in place.
    if (!s) return false;
    skin_ = s;
    return true;
}

const Attachment* Skeleton::GetAttachment(int slot, std::string_view name) const {
    if (name.empty()) return nullptr;
    if (skin_)
        if (const Attachment* a = skin_->Find(slot, name)) return a;
    const Skin* d = data_->defaultSkin();
    return d ? d->Find(slot, name) : nullptr;
}

}  // namespace engine::skeletal
