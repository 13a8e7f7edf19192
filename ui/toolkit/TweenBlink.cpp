/*
 * Runs a blink on the sprite and texture that share a game object. A Begin overload puts the end
 * values on the tweener, OnEnable saves the widget's colour and switches its blink drawing on,
 * OnUpdate writes colour and intensity at each step, and OnDisable undoes the switch and the
 * colour. The widgets are looked up once and kept, so the methods work on the same pair
 * throughout.
 */
#include "ui/toolkit/TweenBlink.h"

#include <algorithm>

#include "engine/render/Shader.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"

namespace wc {

using engine::Color;

namespace {

// std::clamp would hand a NaN straight back, because its comparisons are all false, so NaN becomes
// 0 first.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

void SetIntensity(const std::shared_ptr<engine::Material>& m, int id, float v) {
    if (m && m->HasProperty(id)) m->SetFloat(id, v);
}

}  // namespace

int TweenBlink::IntensityID() {
    if (_IntensityID == -1) _IntensityID = engine::Shader::PropertyToID("_Intensity");
    return _IntensityID;
}

void TweenBlink::Cache() {
    if (mCached) return;
    mCached = true;
    mSprite = GetComponent<UISprite>();
    mTexture = GetComponent<UITexture>();
}

Color TweenBlink::value() {
    Cache();
    if (auto* s = static_cast<UISprite*>(mSprite.get())) return s->color();
    return Color::black();
}

TweenBlink* TweenBlink::Finish(TweenBlink* comp) {
    // The negated test also catches a NaN duration. Such a blink has no time to run, so its end is
    // sampled at once and the component switched off.
    if (comp && !(comp->duration > 0)) {
        comp->Sample(1, true);
        comp->set_enabled(false);
    }
    return comp;
}

TweenBlink* TweenBlink::Begin(engine::GameObject* go, float duration, Color color) {
    TweenBlink* comp = UITweener::Begin<TweenBlink>(go, duration);
    if (!comp) return nullptr;
    comp->from = comp->value();
    comp->to = color;
    return Finish(comp);
}

TweenBlink* TweenBlink::Begin(engine::GameObject* go, float duration, float fromIntensity, float toIntensity) {
    TweenBlink* comp = UITweener::Begin<TweenBlink>(go, duration);
    if (!comp) return nullptr;
    comp->fromIntensity = std::isfinite(fromIntensity) ? fromIntensity : 1.0f;
    comp->toIntensity = std::isfinite(toIntensity) ? toIntensity : 1.0f;
    comp->changeIntensity = true;
    IntensityID();
    return Finish(comp);
}

void TweenBlink::OnEnable() {
    Cache();
    UITweener::OnEnable();
    if (auto* s = static_cast<UISprite*>(mSprite.get())) {
        backColor = s->color();
        s->set_Blink(true);
    }
    if (auto* t = static_cast<UITexture*>(mTexture.get())) {
        backColor = t->color();
        t->set_Blink(true);
    }
}

void TweenBlink::OnDisable() {
    UITweener::OnDisable();
    if (auto* s = static_cast<UISprite*>(mSprite.get())) {
        s->set_Blink(false);
        s->set_color(backColor);
    }
    if (auto* t = static_cast<UITexture*>(mTexture.get())) {
        t->set_Blink(false);
        t->set_color(backColor);
    }
}

void TweenBlink::OnUpdate(float v, bool) {
    Cache();
    // With f held between 0 and 1, a curve that overshoots, such as Back or Elastic, stops at the
    // end values. An intensity going from 1 to 3 is 1 + 0.25 * 2 = 1.5 at f = 0.25.
    const float f = Clamp01(v);
    const Color c = from + (to - from) * f;
    auto* s = static_cast<UISprite*>(mSprite.get());
    if (s) s->set_color(c);
    if (!changeIntensity) return;
    const float intensity = fromIntensity + f * (toIntensity - fromIntensity);
    const int id = IntensityID();
    if (s) SetIntensity(s->material(), id, intensity);
    if (auto* t = static_cast<UITexture*>(mTexture.get())) SetIntensity(t->dynamicMaterial(), id, intensity);
}

}  // namespace wc
