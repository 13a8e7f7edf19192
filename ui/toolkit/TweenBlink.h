#pragma once
// A blink: while it runs, the object's sprite and texture widgets draw with
// their blink material, the sprite's colour moves between two colours and,
// for an intensity blink, the materials' "_Intensity" moves between two
// values. Stopping it restores the colour saved when it started.
#include "engine/core/MathColor.h"
#include "ui/toolkit/UITweener.h"

namespace wc {

class UISprite;
class UITexture;
class UIWidget;

class TweenBlink : public engine::Cloneable<TweenBlink, UITweener> {
public:
    static constexpr const char* kTypeName = "TweenBlink";
    engine::Color from = engine::Color::white(), to = engine::Color::white();
    float fromIntensity = 1, toIntensity = 1;
    bool changeIntensity = false;
    engine::Color backColor = engine::Color::white();

    // Colour blink from the current colour to `color`.
    static TweenBlink* Begin(engine::GameObject* go, float duration, engine::Color color);
    // Intensity blink between two intensities.
    static TweenBlink* Begin(engine::GameObject* go, float duration, float fromIntensity, float toIntensity);

    // The sprite's colour, else opaque black.
    engine::Color value();

    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnUpdate(float v, bool isFinished) override;

private:
    void Cache();
    static int IntensityID();
    static TweenBlink* Finish(TweenBlink* comp);
    engine::Ref<engine::Component> mSprite, mTexture, mLabel;
    bool mCached = false;
    static inline int _IntensityID = -1;
};

}  // namespace wc
