/*
 * Turns a linear progress t, meant to run from 0 to 1, into an eased fraction. The curves come in
 * families with an in form that starts slowly, an out form that ends slowly and an in-out form
 * that joins two half-size copies at t = 0.5. tweenTo picks a curve by number, and nothing is
 * stored between calls. t is not clamped, and the back and elastic curves leave the 0 to 1 range
 * on purpose of their shape, so callers must accept such results.
 */
#include "ui/toolkit/Tween.h"

#include <cmath>

namespace wc {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Length of one oscillation, as a share of the whole run; tweenTo passes it to all three elastic
// curves.
constexpr float kElasticPeriod = 0.3f;

// 2^e in double precision, handed back as a float.
float Pow2(float e) { return static_cast<float>(std::pow(2.0, static_cast<double>(e))); }

}  // namespace

float Tween::sineEaseIn(float t) { return 1.0f - std::cos(t * kHalfPi); }
float Tween::sineEaseOut(float t) { return std::sin(t * kHalfPi); }
float Tween::sineEaseInOut(float t) { return -0.5f * (std::cos(t * kPi) - 1.0f); }

float Tween::quadEaseIn(float t) { return t * t; }
float Tween::quadEaseOut(float t) { return -t * (t - 2.0f); }
// Doubling t lets each half run its own parabola. t = 0.25 gives u = 0.5 and 0.125; t = 0.75 gives
// u = 1.5 and 0.875, the mirror image.
float Tween::quadEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u;
    return -0.5f * ((u - 1.0f) * (u - 3.0f) - 1.0f);
}

float Tween::cubicEaseIn(float t) { return t * t * t; }
float Tween::cubicEaseOut(float t) {
    float u = t - 1.0f;
    return u * u * u + 1.0f;
}
float Tween::cubicEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u;
    // Shifts the second half to run from -1 to 0, so the cube climbs to 0 at the end. t = 0.75
    // gives u = -0.5 and 0.5 * (-0.125 + 2) = 0.9375.
    u -= 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float Tween::quartEaseIn(float t) { return t * t * t * t; }
float Tween::quartEaseOut(float t) {
    float u = t - 1.0f;
    // A fourth power is positive on both sides of 0, so it is negated here; the cubic and quintic
    // forms keep their sign and simply add 1.
    return -(u * u * u * u - 1.0f);
}
float Tween::quartEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u;
    u -= 2.0f;
    return -0.5f * (u * u * u * u - 2.0f);
}

float Tween::quintEaseIn(float t) { return t * t * t * t * t; }
float Tween::quintEaseOut(float t) {
    float u = t - 1.0f;
    return u * u * u * u * u + 1.0f;
}
float Tween::quintEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u * u;
    u -= 2.0f;
    return 0.5f * (u * u * u * u * u + 2.0f);
}

// The power never reaches 0, so t = 0 is answered directly. At t = 1 the result is 0.999, not 1.
float Tween::expoEaseIn(float t) { return t == 0.0f ? 0.0f : Pow2(10.0f * (t - 1.0f)) - 0.001f; }
float Tween::expoEaseOut(float t) { return t == 1.0f ? 1.0f : 1.0f - Pow2(-10.0f * t); }
// Without tests for the ends, the curve runs from about 0.0005 to about 0.9995. A caller that
// needs the exact end value has to set it itself.
float Tween::expoEaseInOut(float t) {
    float u = t * 2.0f - 1.0f;
    if (t * 2.0f < 1.0f) return 0.5f * Pow2(10.0f * u);
    return 0.5f * (2.0f - Pow2(-10.0f * u));
}

// Needs t between -1 and 1; beyond that the root is taken of a negative number and the result is
// NaN.
float Tween::circEaseIn(float t) { return -(std::sqrt(1.0f - t * t) - 1.0f); }
float Tween::circEaseOut(float t) {
    float u = t - 1.0f;
    return std::sqrt(1.0f - u * u);
}
float Tween::circEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    u -= 2.0f;
    return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
}

// The ends return t itself, which makes them exact. The period is a divisor and must not be 0.
float Tween::elasticEaseIn(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    float s = period / 4.0f;
    float u = t - 1.0f;
    return -(Pow2(10.0f * u) * std::sin((u - s) * kTwoPi / period));
}
float Tween::elasticEaseOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    // A quarter period of shift puts the sine at -1 when t is 0, so the curve starts from -1 + 1 =
    // 0.
    float s = period / 4.0f;
    return Pow2(-10.0f * t) * std::sin((t - s) * kTwoPi / period) + 1.0f;
}
float Tween::elasticEaseInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    float s = period / 4.0f;
    float u = t * 2.0f - 1.0f;
    float a = (u - s) * kTwoPi / period;
    // Both branches give 0.5 at u = 0, so the halves meet without a jump.
    if (u < 0.0f) return -0.5f * Pow2(10.0f * u) * std::sin(a);
    return 0.5f * Pow2(-10.0f * u) * std::sin(a) + 1.0f;
}

// The two factors differ by exactly 1, so the curve ends at 1; change them together. It dips below
// 0 first: t = 0.5 gives about -0.088.
float Tween::backEaseIn(float t) { return t * t * (2.70158f * t - 1.70158f); }
float Tween::backEaseOut(float t) {
    float u = t - 1.0f;
    return u * u * (2.70158f * u + 1.70158f) + 1.0f;
}
float Tween::backEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * (3.5949094f * u - 2.5949094f);
    float v = u - 2.0f;
    return 0.5f * v * v * (3.5949094f * v + 2.5949094f) + 1.0f;
}

// Four parabolas with the same steepness, split at 4/11, 8/11 and 10/11. Each meets the next at 1,
// and the later ones dip to 0.75, 0.9375 and 0.984375. Changing one split or centre alone would
// make the curve jump.
float Tween::bounceTime(float t) {
    const double d = t;
    if (d < 0.36363636363636365) return 7.5625f * t * t;
    if (d < 0.7272727272727273) {
        float u = t - 0.54545456f;
        return 7.5625f * u * u + 0.75f;
    }
    if (d < 0.9090909090909091) {
        float u = t - 0.8181818f;
        return 7.5625f * u * u + 0.9375f;
    }
    float u = t - 0.95454544f;
    return 7.5625f * u * u + 0.984375f;
}
// The out curve turned round in both time and value, so the small bounces come first.
float Tween::bounceEaseIn(float t) { return 1.0f - bounceTime(1.0f - t); }
float Tween::bounceEaseOut(float t) { return bounceTime(t); }
float Tween::bounceEaseInOut(float t) {
    // t = 0.25 reads bounceTime(0.5) = 0.765625, which gives 0.5 * (1 - 0.765625), about 0.117.
    if (t < 0.5f) return 0.5f * (1.0f - bounceTime(1.0f - t * 2.0f));
    return 0.5f * bounceTime(t * 2.0f - 1.0f) + 0.5f;
}

// A single parabola with its lowest point, -0.7, at t = 0.39. Its ends are only near 0 and 1:
// about 0.003 at t = 0 and 1.02 at t = 1.
float Tween::BackPowIn(float t) {
    float u = (t - 0.39f) * 2.15f;
    return u * u - 0.7f;
}

// The number must match the TweenType values, so reordering that enum changes the curve behind
// stored numbers.
float Tween::tweenTo(float t, int type) {
    switch (static_cast<TweenType>(type)) {
        case TweenType::Linear: return linear(t);
        case TweenType::Sine_EaseIn: return sineEaseIn(t);
        case TweenType::Sine_EaseOut: return sineEaseOut(t);
        case TweenType::Sine_EaseInOut: return sineEaseInOut(t);
        case TweenType::Quad_EaseIn: return quadEaseIn(t);
        case TweenType::Quad_EaseOut: return quadEaseOut(t);
        case TweenType::Quad_EaseInOut: return quadEaseInOut(t);
        case TweenType::Cubic_EaseIn: return cubicEaseIn(t);
        case TweenType::Cubic_EaseOut: return cubicEaseOut(t);
        case TweenType::Cubic_EaseInOut: return cubicEaseInOut(t);
        case TweenType::Quart_EaseIn: return quartEaseIn(t);
        case TweenType::Quart_EaseOut: return quartEaseOut(t);
        case TweenType::Quart_EaseInOut: return quartEaseInOut(t);
        case TweenType::Quint_EaseIn: return quintEaseIn(t);
        case TweenType::Quint_EaseOut: return quintEaseOut(t);
        case TweenType::Quint_EaseInOut: return quintEaseInOut(t);
        case TweenType::Expo_EaseIn: return expoEaseIn(t);
        case TweenType::Expo_EaseOut: return expoEaseOut(t);
        case TweenType::Expo_EaseInOut: return expoEaseInOut(t);
        case TweenType::Circ_EaseIn: return circEaseIn(t);
        case TweenType::Circ_EaseOut: return circEaseOut(t);
        case TweenType::Circ_EaseInOut: return circEaseInOut(t);
        case TweenType::Elastic_EaseIn: return elasticEaseIn(t, kElasticPeriod);
        case TweenType::Elastic_EaseOut: return elasticEaseOut(t, kElasticPeriod);
        case TweenType::Elastic_EaseInOut: return elasticEaseInOut(t, kElasticPeriod);
        case TweenType::Back_EaseIn: return backEaseIn(t);
        case TweenType::Back_EaseOut: return backEaseOut(t);
        case TweenType::Back_EaseInOut: return backEaseInOut(t);
        case TweenType::Bounce_EaseIn: return bounceEaseIn(t);
        case TweenType::Bounce_EaseOut: return bounceEaseOut(t);
        case TweenType::Bounce_EaseInOut: return bounceEaseInOut(t);
        case TweenType::Back_PowIn: return BackPowIn(t);
        // A number with no case of its own still eases, with the sine in-out curve, instead of
        // failing.
        default: return sineEaseInOut(t);
    }
}

}  // namespace wc
