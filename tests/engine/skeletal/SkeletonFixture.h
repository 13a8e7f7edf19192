#pragma once
// A small skeleton made in code: root -> arm (10 along x) -> hand (5 along
// x); slots "body" (root), "arm" (arm, additive), "hand" (hand); a default
// and a "red" skin; events "step" and "land"; animations "walk" (1 s, arm
// rotates 0 -> 90 and back, "step" at 0.25, draw order swap at 0.5) and
// "idle" (0.5 s, arm translates up by 4).
#include <memory>
#include <utility>
#include <vector>

#include "engine/skeletal/SkeletonData.h"

namespace skeltest {

inline std::shared_ptr<engine::skeletal::SkeletonData> MakeSkeleton() {
    using namespace engine::skeletal;
    auto d = std::make_shared<SkeletonData>();
    d->set_name("hero");
    d->atlasName = d->textureName = "hero";
    d->atlas = std::make_shared<engine::FrameInfo>("hero");
    d->atlas->frames = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}};
    d->texture = std::make_shared<engine::Texture2D>(4, 4);
    d->bones = {{"root", -1, 0, 0, 0, 1, 1, 0}, {"arm", 0, 10, 0, 0, 1, 1, 10}, {"hand", 1, 5, 0, 0, 1, 1, 0}};
    d->slots = {{"body", 0, {1, 1, 1, 1}, "body", BlendMode::Normal},
                {"arm", 1, {1, 1, 1, 1}, "arm", BlendMode::Additive},
                {"hand", 2, {1, 1, 1, 1}, "hand", BlendMode::Normal}};
    Attachment body{"body", AttachmentType::Region, 0, {1, 1, 1, 1}, 0, 0, 0, 1, 1, 4, 2, {}, {}, {}};
    Attachment arm{"arm", AttachmentType::Region, 1, {1, 1, 1, 1}, 0, 0, 0, 1, 1, 2, 2, {}, {}, {}};
    Attachment hand{"hand", AttachmentType::Mesh, 2, {1, 1, 1, 1}, 0, 0, 0, 1, 1, 0, 0,
                    {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}};
    Attachment redArm = arm;
    redArm.frame = 2;
    d->skins = {{"default", {{0, body}, {1, arm}, {2, hand}}}, {"red", {{1, redArm}}}};
    d->events = {{"step", 1, 0.5f, "left"}, {"land", 0, 0, ""}};
    Animation walk;
    walk.name = "walk";
    walk.duration = 1;
    walk.bones.push_back({1, BoneProperty::Rotate, {0, 0.5f, 1}, {{0, 0}, {90, 0}, {0, 0}}});
    walk.drawOrder = {{0.5f}, {{2, 1, 0}}};
    walk.events = {{0.25f}, {0}};
    Animation idle;
    idle.name = "idle";
    idle.duration = 0.5f;
    idle.bones.push_back({1, BoneProperty::Translate, {0}, {{0, 4}}});
    idle.events = {{0.5f}, {1}};
    d->animations = {walk, idle};
    return d;
}

// A clipping attachment "mask" over the polygon, up to slot `end`.
inline engine::skeletal::Attachment ClipAttachment(std::vector<engine::Vector2> polygon, int end) {
    engine::skeletal::Attachment a;
    a.name = "mask";
    a.type = engine::skeletal::AttachmentType::Clipping;
    a.vertices = std::move(polygon);
    a.endSlot = end;
    return a;
}

}  // namespace skeltest
