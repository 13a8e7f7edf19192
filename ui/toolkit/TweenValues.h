#pragma once
// The value tweens: each blends its `from` and `to` by the eased factor
// (unclamped, so overshooting curves overshoot) and writes the result into
// one target of its object. Begin(go, duration, target) starts from the
// current value; a duration of 0 or less lands on the target at once.
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Math.h"
#include "engine/core/MathColor.h"
#include "engine/core/MathQuaternion.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UITweener.h"

namespace engine {
class AudioSource;
class CameraComponent;
class MeshRenderer;
class Transform;
}  // namespace engine

namespace wc {

class UIRect;
class UIWidget;

// The shared shape of a value tween: `from`, `to`, the target's value, and
// the copy operations between them.
template <class Self, class V>
class ValueTween : public engine::Cloneable<Self, UITweener> {
public:
    V from{};
    V to{};

    void SetStartToCurrentValue() override { from = self().value(); }
    void SetEndToCurrentValue() override { to = self().value(); }
    void SetCurrentValueToStart() { self().set_value(from); }
    void SetCurrentValueToEnd() { self().set_value(to); }

    // UITweener::Begin for Self, from the current value towards `target`.
    static Self* BeginTo(engine::GameObject* go, float duration, V target) {
        Self* comp = UITweener::Begin<Self>(go, duration);
        if (!comp) return nullptr;
        comp->from = comp->value();
        comp->to = target;
        if (!(comp->duration > 0)) {
            comp->Sample(1, true);
            comp->set_enabled(false);
        }
        return comp;
    }

protected:
    void OnUpdate(float v, bool) override {
        if constexpr (std::is_integral_v<V>)
            self().set_value(ui::RoundToInt(from + (to - from) * static_cast<double>(v)));
        else
            self().set_value(from + (to - from) * v);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class TweenAlpha : public ValueTween<TweenAlpha, float> {
public:
    static constexpr const char* kTypeName = "TweenAlpha";
    TweenAlpha() { from = 1, to = 1; }
    // The alpha of the object's rect; without one, the colour alpha of its
    // renderer's material.
    float value();
    void set_value(float a);
    static TweenAlpha* Begin(engine::GameObject* go, float duration, float alpha) {
        return BeginTo(go, duration, alpha);
    }
};

class TweenColor : public ValueTween<TweenColor, engine::Color> {
public:
    static constexpr const char* kTypeName = "TweenColor";
    TweenColor() { from = to = engine::Color::white(); }
    // The colour of the object's widget; else of its renderer's material.
    engine::Color value();
    void set_value(engine::Color c);
    static TweenColor* Begin(engine::GameObject* go, float duration, engine::Color c) {
        return BeginTo(go, duration, c);
    }
};

class TweenPosition : public ValueTween<TweenPosition, engine::Vector3> {
public:
    static constexpr const char* kTypeName = "TweenPosition";
    bool worldSpace = false;
    // World position with worldSpace, else local; an anchored rect moves
    // its anchors with it.
    engine::Vector3 value();
    void set_value(engine::Vector3 p);
    static TweenPosition* Begin(engine::GameObject* go, float duration, engine::Vector3 pos) {
        return BeginTo(go, duration, pos);
    }
    static TweenPosition* Begin(engine::GameObject* go, float duration, engine::Vector3 pos, bool worldSpace);
};

class TweenRotation : public ValueTween<TweenRotation, engine::Vector3> {
public:
    static constexpr const char* kTypeName = "TweenRotation";
    bool quaternionLerp = false;
    // Local Euler angles in degrees.
    engine::Vector3 value();
    void set_value(engine::Vector3 euler);
    static TweenRotation* Begin(engine::GameObject* go, float duration, engine::Vector3 rot) {
        return BeginTo(go, duration, rot);
    }

protected:
    void OnUpdate(float v, bool) override;
};

// Lets a scale or size tween ask the nearest table above its object to lay
// out again. Installed by the table component; null while no table exists.
// Returns false when there is no table above `go` (the tween then stops
// asking).
using TableRepositionHook = std::function<bool(engine::GameObject* go)>;
inline TableRepositionHook tableRepositionHook;

class TweenScale : public ValueTween<TweenScale, engine::Vector3> {
public:
    static constexpr const char* kTypeName = "TweenScale";
    bool updateTable = false;
    TweenScale() { from = to = engine::Vector3::one(); }
    engine::Vector3 value();
    void set_value(engine::Vector3 s);
    static TweenScale* Begin(engine::GameObject* go, float duration, engine::Vector3 scale) {
        return BeginTo(go, duration, scale);
    }

protected:
    void OnUpdate(float v, bool) override;
};

class TweenWidth : public ValueTween<TweenWidth, int> {
public:
    static constexpr const char* kTypeName = "TweenWidth";
    bool updateTable = false;
    TweenWidth() { from = to = 100; }
    int value();
    void set_value(int w);
    static TweenWidth* Begin(UIWidget* widget, float duration, int width);

protected:
    void OnUpdate(float v, bool) override;
};

class TweenHeight : public ValueTween<TweenHeight, int> {
public:
    static constexpr const char* kTypeName = "TweenHeight";
    bool updateTable = false;
    TweenHeight() { from = to = 100; }
    int value();
    void set_value(int h);
    static TweenHeight* Begin(UIWidget* widget, float duration, int height);

protected:
    void OnUpdate(float v, bool) override;
};

class TweenFOV : public ValueTween<TweenFOV, float> {
public:
    static constexpr const char* kTypeName = "TweenFOV";
    TweenFOV() { from = to = 45; }
    float value();
    void set_value(float fov);
    static TweenFOV* Begin(engine::GameObject* go, float duration, float fov) { return BeginTo(go, duration, fov); }
};

class TweenOrthoSize : public ValueTween<TweenOrthoSize, float> {
public:
    static constexpr const char* kTypeName = "TweenOrthoSize";
    TweenOrthoSize() { from = to = 1; }
    float value();
    void set_value(float size);
    static TweenOrthoSize* Begin(engine::GameObject* go, float duration, float size) {
        return BeginTo(go, duration, size);
    }
};

class TweenVolume : public ValueTween<TweenVolume, float> {
public:
    static constexpr const char* kTypeName = "TweenVolume";
    TweenVolume() { from = 0, to = 1; }
    // The object's audio source; it plays only while its volume is above
    // 0.01.
    float value();
    void set_value(float v);
    static TweenVolume* Begin(engine::GameObject* go, float duration, float volume) {
        return BeginTo(go, duration, volume);
    }
};

class TweenTransform : public engine::Cloneable<TweenTransform, UITweener> {
public:
    static constexpr const char* kTypeName = "TweenTransform";
    engine::Ref<engine::Transform> from, to;
    bool parentWhenFinished = false;

    static TweenTransform* Begin(engine::GameObject* go, float duration, engine::Transform* to) {
        return Begin(go, duration, nullptr, to);
    }
    static TweenTransform* Begin(engine::GameObject* go, float duration, engine::Transform* from,
                                 engine::Transform* to);

protected:
    void OnUpdate(float v, bool isFinished) override;

private:
    engine::Vector3 mPos{}, mScale{1, 1, 1};
    engine::Quaternion mRot{};
    bool mCaptured = false;
};

}  // namespace wc
