// Component kinds of the tweens and of the controls built on them (buttons,
// bars, scroll views, grids, springs and their companions), with their
// stored fields for window templates, and the event names they answer.
#include "engine/assets/ComponentRegistry.h"
#include "ui/toolkit/TweenBlink.h"
#include "ui/toolkit/TweenValues.h"

namespace wc {

namespace {

using engine::ComponentRegistry;
using engine::Describe;

// A base-class member as a member of T (the registry describes one type).
template <class T, class M, class B> M T::*As(M B::*m) { return static_cast<M T::*>(m); }

template <class T> Describe<T> Tweener(const char* name) {
    using TT = TweenType;
    std::vector<std::pair<std::string, TT>> methods = {
        {"None", TT::None}, {"Linear", TT::Linear}, {"Sine_EaseIn", TT::Sine_EaseIn},
        {"Sine_EaseOut", TT::Sine_EaseOut}, {"Sine_EaseInOut", TT::Sine_EaseInOut},
        {"Quad_EaseIn", TT::Quad_EaseIn}, {"Quad_EaseOut", TT::Quad_EaseOut},
        {"Quad_EaseInOut", TT::Quad_EaseInOut}, {"Cubic_EaseIn", TT::Cubic_EaseIn},
        {"Cubic_EaseOut", TT::Cubic_EaseOut}, {"Cubic_EaseInOut", TT::Cubic_EaseInOut},
        {"Quart_EaseIn", TT::Quart_EaseIn}, {"Quart_EaseOut", TT::Quart_EaseOut},
        {"Quart_EaseInOut", TT::Quart_EaseInOut}, {"Quint_EaseIn", TT::Quint_EaseIn},
        {"Quint_EaseOut", TT::Quint_EaseOut}, {"Quint_EaseInOut", TT::Quint_EaseInOut},
        {"Expo_EaseIn", TT::Expo_EaseIn}, {"Expo_EaseOut", TT::Expo_EaseOut},
        {"Expo_EaseInOut", TT::Expo_EaseInOut}, {"Circ_EaseIn", TT::Circ_EaseIn},
        {"Circ_EaseOut", TT::Circ_EaseOut}, {"Circ_EaseInOut", TT::Circ_EaseInOut},
        {"Elastic_EaseIn", TT::Elastic_EaseIn}, {"Elastic_EaseOut", TT::Elastic_EaseOut},
        {"Elastic_EaseInOut", TT::Elastic_EaseInOut}, {"Back_EaseIn", TT::Back_EaseIn},
        {"Back_EaseOut", TT::Back_EaseOut}, {"Back_EaseInOut", TT::Back_EaseInOut},
        {"Bounce_EaseIn", TT::Bounce_EaseIn}, {"Bounce_EaseOut", TT::Bounce_EaseOut},
        {"Bounce_EaseInOut", TT::Bounce_EaseInOut}, {"Back_PowIn", TT::Back_PowIn}, {"Bezier", TT::Bezier},
        {"TWEEN_EASING_MAX", TT::TWEEN_EASING_MAX}};
    using S = UITweener::Style;
    Describe<T> d(name);
    d.Enum("method", As<T>(&UITweener::method), TT::None, methods)
        .Enum("style", As<T>(&UITweener::style), S::Once,
              {{"Once", S::Once}, {"Loop", S::Loop}, {"PingPong", S::PingPong}, {"PingPongOnce", S::PingPongOnce}})
        .Field("ignoreTimeScale", As<T>(&UITweener::ignoreTimeScale), true)
        .Field("delay", As<T>(&UITweener::delay), 0.0f)
        .Range(0, UITweener::kMaxSeconds)
        .Field("duration", As<T>(&UITweener::duration), 1.0f)
        .Range(0, UITweener::kMaxSeconds)
        .Field("steeperCurves", As<T>(&UITweener::steeperCurves), false)
        .Field("tweenGroup", As<T>(&UITweener::tweenGroup), 0)
        .Field("callWhenFinished", As<T>(&UITweener::callWhenFinished), std::string());
    return d;
}

template <class T, class V> void ValueTweenKind(const char* name, V def) {
    ComponentRegistry::Register(Tweener<T>(name)
                                    .Field("from", As<T>(&ValueTween<T, V>::from), def)
                                    .Field("to", As<T>(&ValueTween<T, V>::to), def));
}

}  // namespace

void RegisterTweenComponents() {
    ValueTweenKind<TweenAlpha>("TweenAlpha", 1.0f);
    ValueTweenKind<TweenColor>("TweenColor", engine::Color::white());
    ComponentRegistry::Register(Tweener<TweenPosition>("TweenPosition")
                                    .Field("from", As<TweenPosition>(&ValueTween<TweenPosition, engine::Vector3>::from),
                                           engine::Vector3{})
                                    .Field("to", As<TweenPosition>(&ValueTween<TweenPosition, engine::Vector3>::to),
                                           engine::Vector3{})
                                    .Field("worldSpace", &TweenPosition::worldSpace, false));
    ComponentRegistry::Register(Tweener<TweenRotation>("TweenRotation")
                                    .Field("from", As<TweenRotation>(&ValueTween<TweenRotation, engine::Vector3>::from),
                                           engine::Vector3{})
                                    .Field("to", As<TweenRotation>(&ValueTween<TweenRotation, engine::Vector3>::to),
                                           engine::Vector3{})
                                    .Field("quaternionLerp", &TweenRotation::quaternionLerp, false));
    ComponentRegistry::Register(Tweener<TweenScale>("TweenScale")
                                    .Field("from", As<TweenScale>(&ValueTween<TweenScale, engine::Vector3>::from),
                                           engine::Vector3::one())
                                    .Field("to", As<TweenScale>(&ValueTween<TweenScale, engine::Vector3>::to),
                                           engine::Vector3::one())
                                    .Field("updateTable", &TweenScale::updateTable, false));
    ComponentRegistry::Register(Tweener<TweenWidth>("TweenWidth")
                                    .Field("from", As<TweenWidth>(&ValueTween<TweenWidth, int>::from), 100)
                                    .Field("to", As<TweenWidth>(&ValueTween<TweenWidth, int>::to), 100)
                                    .Field("updateTable", &TweenWidth::updateTable, false));
    ComponentRegistry::Register(Tweener<TweenHeight>("TweenHeight")
                                    .Field("from", As<TweenHeight>(&ValueTween<TweenHeight, int>::from), 100)
                                    .Field("to", As<TweenHeight>(&ValueTween<TweenHeight, int>::to), 100)
                                    .Field("updateTable", &TweenHeight::updateTable, false));
    ValueTweenKind<TweenFOV>("TweenFOV", 45.0f);
    ValueTweenKind<TweenOrthoSize>("TweenOrthoSize", 1.0f);
    ValueTweenKind<TweenVolume>("TweenVolume", 1.0f);
    ComponentRegistry::Register(Tweener<TweenTransform>("TweenTransform")
                                    .Field("parentWhenFinished", &TweenTransform::parentWhenFinished, false));
    ComponentRegistry::Register(Tweener<TweenBlink>("TweenBlink")
                                    .Field("from", &TweenBlink::from, engine::Color::white())
                                    .Field("to", &TweenBlink::to, engine::Color::white())
                                    .Field("fromIntensity", &TweenBlink::fromIntensity, 1.0f)
                                    .Field("toIntensity", &TweenBlink::toIntensity, 1.0f)
                                    .Field("changeIntensity", &TweenBlink::changeIntensity, false));
}

}  // namespace wc
