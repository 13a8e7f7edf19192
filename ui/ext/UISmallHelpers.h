#pragma once
// Small components windows and scripts use: a texture widget whose texture
// rectangle scrolls over time (mirroring a sprite's fill amount), a flash of
// an additive colour over an object's renderers, a forwarder of life-cycle
// and trigger notifications to optional callbacks, and a button type with
// no behaviour of its own.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathColor.h"
#include "engine/render/Renderers.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"

namespace wc {

class ScrollUVHelper : public engine::Cloneable<ScrollUVHelper, engine::Behaviour> {
public:
    engine::Ref<UITexture> uiTexture;
    engine::Ref<UISprite> uiSprite;
    float speedX = 0.1f;
    float speedY = 0.1f;
    float offset_x = 0;
    float offset_y = 0;
    float uv_w = 0;
    float uv_h = 0;

    // Speeds that are not numbers are refused with a line.
    void set_speedX(float v);
    void set_speedY(float v);

    void Start() override;
    void Update() override;
    void RemapReferences(const engine::CopyMap& map) override;
};

class FlashColor : public engine::Cloneable<FlashColor, engine::Behaviour> {
public:
    engine::Color flashColor = engine::Color::white();
    bool isPlaying = false;
    float currentTime = 0;
    float totalTime = 0;
    int count = 0;
    std::vector<engine::Ref<engine::MeshRenderer>> renders;
    int addColorProperty = -1;

    FlashColor() = default;
    // A copy takes the settings; it finds its own renderers when started.
    FlashColor(const FlashColor& o) : Cloneable(o), flashColor(o.flashColor), totalTime(o.totalTime), count(o.count) {}

    // The colour factor at `time` of a flash of `total` seconds passing
    // through zero `count` times: 1 at the start.
    static float Factor(float time, float total, int count);

    // Starts a flash (from time 0) and enables the component; the first
    // start also collects the renderers whose material has "_AddColor". A
    // time or colour that is not a number is refused with a line.
    void Init(engine::Color color, float total, int flashes);

    void Awake() override;
    void Update() override;

private:
    bool collected_ = false;
    std::vector<bool> owned_;  // per renderer: its material is this flash's instance
};

class UIMonoHelper : public engine::Cloneable<UIMonoHelper, engine::Behaviour> {
public:
    voidDelegate onUpdate;
    voidDelegate onTriggerEnter;
    voidDelegate onTriggerStay;
    voidDelegate onStart;
    voidDelegate onDestroy;

    static void RegisterMessages();
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Object* other);
    void OnTriggerStay(engine::Object* other);
};

class ExUIButton : public engine::Cloneable<ExUIButton, UIButton> {};

}  // namespace wc
