#pragma once
// The easing table of the whole client: one curve per TweenType, evaluated
// with the unclamped progress t. Constants are single precision; powers of
// two and the bounce curve's segment tests are computed in double precision
// so that every caller samples exactly the same values.
#include <cstdint>

namespace wc {

enum class TweenType : std::int32_t {
    None = -1,
    Linear = 0,
    Sine_EaseIn = 1,
    Sine_EaseOut = 2,
    Sine_EaseInOut = 3,
    Quad_EaseIn = 4,
    Quad_EaseOut = 5,
    Quad_EaseInOut = 6,
    Cubic_EaseIn = 7,
    Cubic_EaseOut = 8,
    Cubic_EaseInOut = 9,
    Quart_EaseIn = 10,
    Quart_EaseOut = 11,
    Quart_EaseInOut = 12,
    Quint_EaseIn = 13,
    Quint_EaseOut = 14,
    Quint_EaseInOut = 15,
    Expo_EaseIn = 16,
    Expo_EaseOut = 17,
    Expo_EaseInOut = 18,
    Circ_EaseIn = 19,
    Circ_EaseOut = 20,
    Circ_EaseInOut = 21,
    Elastic_EaseIn = 22,
    Elastic_EaseOut = 23,
    Elastic_EaseInOut = 24,
    Back_EaseIn = 25,
    Back_EaseOut = 26,
    Back_EaseInOut = 27,
    Bounce_EaseIn = 28,
    Bounce_EaseOut = 29,
    Bounce_EaseInOut = 30,
    Back_PowIn = 31,
    Bezier = 32,
    TWEEN_EASING_MAX = 10000,
};

class Tween {
public:
    // The eased value of t for a type; None, every type above 31 and every
    // negative type ease as Sine_EaseInOut.
    static float tweenTo(float t, int type);
    static float tweenTo(float t, TweenType type) { return tweenTo(t, static_cast<int>(type)); }

    static float linear(float t) { return t; }
    static float sineEaseIn(float t);
    static float sineEaseOut(float t);
    static float sineEaseInOut(float t);
    static float quadEaseIn(float t);
    static float quadEaseOut(float t);
    static float quadEaseInOut(float t);
    static float cubicEaseIn(float t);
    static float cubicEaseOut(float t);
    static float cubicEaseInOut(float t);
    static float quartEaseIn(float t);
    static float quartEaseOut(float t);
    static float quartEaseInOut(float t);
    static float quintEaseIn(float t);
    static float quintEaseOut(float t);
    static float quintEaseInOut(float t);
    static float expoEaseIn(float t);
    static float expoEaseOut(float t);
    static float expoEaseInOut(float t);
    static float circEaseIn(float t);
    static float circEaseOut(float t);
    static float circEaseInOut(float t);
    static float elasticEaseIn(float t, float period);
    static float elasticEaseOut(float t, float period);
    static float elasticEaseInOut(float t, float period);
    static float backEaseIn(float t);
    static float backEaseOut(float t);
    static float backEaseInOut(float t);
    static float bounceTime(float t);
    static float bounceEaseIn(float t);
    static float bounceEaseOut(float t);
    static float bounceEaseInOut(float t);
    static float BackPowIn(float t);
};

}  // namespace wc
