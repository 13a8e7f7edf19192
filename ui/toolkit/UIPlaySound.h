#pragma once
// Plays an interface sound on a touch event, or when enabled or disabled.
#include <memory>

#include "engine/assets/AudioClip.h"
#include "engine/core/Component.h"

namespace wc {

class UIPlaySound : public engine::Cloneable<UIPlaySound, engine::Behaviour> {
public:
    enum class Trigger { OnClick = 0, OnMouseOver, OnMouseOut, OnPress, OnRelease, Custom, OnEnable, OnDisable };

    std::shared_ptr<engine::AudioClip> audioClip;
    Trigger trigger = Trigger::OnClick;
    float volume = 1;
    float pitch = 1;

    // Whether it may play now: enabled, and the object's button (if any)
    // enabled.
    bool canPlay() const;
    // Told of every sound started (tests, tools).
    static inline std::function<void(const UIPlaySound&)> playObserver;

    void Play();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnClick();
    void OnSelect(bool isSelected);
    void OnEnable() override;
    void OnDisable() override;

    static void RegisterMessages();

private:
    bool mIsOver = false;
};

}  // namespace wc
