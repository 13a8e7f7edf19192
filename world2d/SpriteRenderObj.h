#pragma once
// One sprite of a sprite group: a fixed-size value record kept in the
// group's flat list, with its frame animation, colour flash and scale shake,
// and the per-frame rules the group's jobs apply to it. Every rule touches
// only its own record, so the jobs may run them on many records at once.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/MathQuaternion.h"
#include "engine/core/MathVector.h"

namespace wc::GameClient {

namespace SpriteRenderInfo {

struct Animation {
    std::int32_t currentFrame = 0;
    float currentFrameTime = 0;
    std::int32_t start = 0, end = 0;  // inclusive frame range
    bool loop = false, isPlaying = false, done = false;
    engine::Vector2 size;
    std::int32_t callbackId = -1;
    float frameTime = 0;  // seconds per frame

    void Reset() {
        loop = isPlaying = done = false;
        start = end = callbackId = -1;
        currentFrame = 0;
        currentFrameTime = 0;
    }
};

struct FlashColor {
    bool done = false;
    engine::Vector4 flashColor;  // r, g, b and the current strength
    float intensity = 0;
    bool isPlaying = false;
    float currentTime = 0, totalTime = 0;
    std::int32_t count = 0;

    void Reset() {
        isPlaying = done = false;
        currentTime = totalTime = 0;
    }
    // The strength follows (cos(t / T * count * pi) + 1) / 2 of the peak;
    // at the end the effect vector drops to zero.
    void Update(float delta, engine::Vector4& color) {
        if (!isPlaying) return;
        currentTime += delta;
        if (currentTime >= totalTime) {
            color = {0, 0, 0, 0};
            done = true;
            isPlaying = false;
            return;
        }
        constexpr float kPi = 3.1415927f;
        flashColor.w = intensity *
                       static_cast<float>((std::cos(static_cast<double>(currentTime / totalTime * static_cast<float>(count) * kPi)) + 1) / 2);
        color = flashColor;
    }
};

// Seconds per entry of the shared shake scale table.
inline constexpr float kScaleStep = 0.0166f;

struct TweenScale {
    bool isTweening = false;
    float currentTime = 0;

    void Reset() {
        currentTime = 0;
        isTweening = false;
    }
    // The resting size times the table entry of the current time; past the
    // table's end (or without one) the resting size, and the shake ends.
    void Update(float dt, const std::vector<engine::Vector3>* scaleList, engine::Vector3& scale,
                engine::Vector3 originalRenderSize) {
        if (!isTweening) return;
        currentTime += dt;
        const double k = std::floor(static_cast<double>(currentTime) / kScaleStep);
        if (scaleList && k >= 0 && k < static_cast<double>(scaleList->size())) {
            const engine::Vector3 f = (*scaleList)[static_cast<std::size_t>(k)];
            scale = {originalRenderSize.x * f.x, originalRenderSize.y * f.y, originalRenderSize.z * f.z};
            return;
        }
        scale = originalRenderSize;
        isTweening = false;
        currentTime = 0;
    }
};

}  // namespace SpriteRenderInfo

struct SpriteRenderObj {
    engine::Vector3 size;
    engine::Vector3 renderSize;
    engine::Vector3 originalRenderSize;
    float scale = 0;
    float face = 0;
    engine::Vector4 prop;  // the flash colour and strength sent as "props"
    engine::Vector3 pos;
    float angle = 0;  // degrees about z
    engine::Quaternion quaternion;
    float rotAngle = 0;  // degrees per second
    SpriteRenderInfo::TweenScale tweenScale;
    SpriteRenderInfo::FlashColor flashColor;
    SpriteRenderInfo::Animation animation;
    std::int32_t id = 0;
    bool isUiSprite = false;
    bool needUpdateCircleShadow = false;

    // The state of a rented record once id, scale, position and the UI flag
    // are set: frame 0 at the scale, no effect running.
    void Init() {
        animation.callbackId = -1;
        size.z = 1;
        renderSize = {scale, scale, scale};
        animation.loop = animation.isPlaying = animation.done = false;
        animation.currentFrame = 0;
        animation.currentFrameTime = 0;
        animation.start = animation.end = -1;
        tweenScale.Reset();
        flashColor.isPlaying = flashColor.done = false;
        flashColor.currentTime = flashColor.totalTime = 0;
        angle = 0;
        prop = {0, 0, 0, 0};
        originalRenderSize = {scale, scale, scale};
        rotAngle = 0;
        face = 1;
        quaternion = engine::Quaternion::identity();
        needUpdateCircleShadow = true;
    }

    void PlayAnimation(const SpriteRenderInfo::Animation& a, bool loop, float speed, std::int32_t callbackID) {
        animation.Reset();
        animation.start = a.start;
        animation.end = a.end;
        animation.currentFrame = a.start;
        animation.loop = loop;
        animation.isPlaying = true;
        animation.done = false;
        animation.callbackId = callbackID;
        // Speed 0 gives an endless frame: the sprite stays on its first frame.
        const float perSecond = speed * 10;
        animation.frameTime = perSecond == 0 ? std::numeric_limits<float>::infinity() : 1 / perSecond;
    }
    void Shake() {
        tweenScale.isTweening = true;
        tweenScale.currentTime = 0;
    }
    void Flash(engine::Vector4 color, float duration, std::int32_t count) {
        flashColor.done = false;
        flashColor.count = count;
        flashColor.currentTime = 0;
        flashColor.totalTime = duration;
        flashColor.flashColor = {color.x, color.y, color.z, 0};
        flashColor.isPlaying = true;
        flashColor.intensity = color.w;
    }
    void SetPlaying(bool value) { animation.isPlaying = value; }
    void SetUpdateCircleShadow(bool value) { needUpdateCircleShadow = value; }

    // At most one frame per step; the rest of the time is dropped.
    void UpdateFrame(float deltaTime) {
        Animation& a = animation;
        if (!a.isPlaying) return;
        a.currentFrameTime += deltaTime;
        if (a.currentFrameTime < a.frameTime) return;
        a.currentFrame += 1;
        a.currentFrameTime = 0;
        if (a.currentFrame > a.end) {
            if (a.loop) {
                a.currentFrame = a.start;
            } else {
                a.currentFrame = a.end;
                a.isPlaying = false;
                a.done = true;
            }
        }
    }
    // A finished animation with a callback id of 1 or more reports it once.
    bool CheckCallBack(std::vector<std::int32_t>& callbackList) {
        if (animation.callbackId >= 1 && animation.done) {
            callbackList.push_back(animation.callbackId);
            callbackList.push_back(0);
            animation.callbackId = -1;
            return true;
        }
        return false;
    }
    void UpdateRot(float dt) {
        if (rotAngle == 0) return;
        angle = std::fmod(rotAngle * dt + angle, 360.0f);
        quaternion = engine::Quaternion::AngleAxis(angle, {0, 0, 1});
    }
    // The per-frame effects: shake, flash, rotation.
    void Update(const std::vector<engine::Vector3>* scaleList, float deltaTime) {
        tweenScale.Update(deltaTime, scaleList, renderSize, originalRenderSize);
        flashColor.Update(deltaTime, prop);
        UpdateRot(deltaTime);
    }

private:
    using Animation = SpriteRenderInfo::Animation;
};

}  // namespace wc::GameClient
