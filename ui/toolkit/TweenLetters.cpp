/*
 * Reworks a label's quads after each fill, either moving and fading letters into place or cycling
 * their colours. Both components hook the label's onPostFill while enabled and mark the label
 * changed on each update, so that the hook gets freshly filled vertices to work on. The hook
 * rebuilds its letter order and timings only when the vertex count differs from mVertexCount, and
 * setting that to -1 forces a rebuild. The label has one onPostFill slot, so the component enabled
 * last holds it.
 */
#include "ui/toolkit/TweenLetters.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathQuaternion.h"
#include "engine/time/Time.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UILabel.h"

namespace wc {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// The generator is made on first use and returned by reference, so seeding it fixes the draws that
// follow. Changing the order of draws gives other letters for the same seed.
std::mt19937& LetterRandom() {
    static std::mt19937 r{std::random_device{}()};
    return r;
}

namespace {

float Uniform(float lo, float hi) {
    // The distribution needs lo <= hi, so an empty, reversed or NaN range gives lo without drawing
    // a number.
    if (!(hi > lo)) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(LetterRandom());
}

float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// Clamping comes first because converting a float that does not fit in a byte is undefined.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(ui::RoundHalfEven(Clamp01(v) * 255.0f)); }

// order[i] is the letter that takes turn i: four letters reversed give 3, 2, 1, 0. Random gets the
// forward order here and is mixed by Shuffle afterwards. It is a template because each component
// has its own order enum.
template <class Order>
void BuildOrder(std::vector<int>& order, int n, Order kind) {
    order.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = kind == Order::Reverse ? n - 1 - i : i;
}

template <class Order>
void Shuffle(std::vector<int>& order, Order kind) {
    if (kind != Order::Random) return;
    // A Fisher-Yates shuffle from the back: slot m - 1 swaps with a slot from 0 up to itself, so a
    // letter may also stay where it is.
    for (int m = static_cast<int>(order.size()); m >= 2; --m) {
        int r = std::uniform_int_distribution<int>(0, m - 1)(LetterRandom());
        std::swap(order[static_cast<std::size_t>(r)], order[static_cast<std::size_t>(m - 1)]);
    }
}

}  // namespace

// ---- TweenLetters

UILabel* TweenLetters::label() {
    if (!mLabel) mLabel = GetComponent<UILabel>();
    return static_cast<UILabel*>(mLabel.get());
}

TweenLetters* TweenLetters::BeginTween(engine::GameObject* go, float duration, TweenType method, Style style,
                                       AnimationLetterOrder order, float overlap, bool randomDurations,
                                       Vector2 randomness, Vector2 offsetRange, Vector3 pos, Vector3 rot,
                                       Vector3 scale, float alpha) {
    if (!go) return nullptr;
    TweenLetters* t = go->GetComponent<TweenLetters>();
    if (!t) t = go->AddComponent<TweenLetters>();
    if (!t) return nullptr;
    AnimationProperties& p = t->animationProp;
    p.animationOrder = order;
    p.overlap = std::isfinite(overlap) ? std::clamp(overlap, 0.0f, 1.0f) : 0.5f;
    p.randomDurations = randomDurations;
    p.randomness = randomness;
    p.offsetRange = offsetRange;
    p.pos = pos;
    p.rot = rot;
    p.scale = scale;
    p.alpha = alpha;
    t->ResetToBeginning();
    t->Play(true);
    t->method = method;
    t->style = style;
    t->duration = ClampSeconds(duration);
    // A reused component may meet the same vertex count again; -1 makes the next fill take up the
    // new order, offsets and duration anyway.
    t->mVertexCount = -1;
    t->set_enabled(true);
    return t;
}

void TweenLetters::OnEnable() {
    UITweener::OnEnable();
    mVertexCount = -1;
    if (UILabel* l = label()) {
        engine::Ref<TweenLetters> self(this);
        l->onPostFill = [self](UIWidget* w, int offset, BetterListVector3& v, BetterListVector2& u,
                               BetterListColor32& c) {
            if (TweenLetters* t = self.get()) t->OnPostFill(w, offset, v, u, c);
        };
        l->MarkAsChanged();
    }
}

void TweenLetters::OnDisable() {
    UITweener::OnDisable();
    if (UILabel* l = label()) l->onPostFill = nullptr;
}

void TweenLetters::OnUpdate(float value, bool) {
    factor = value;
    if (UILabel* l = label()) l->MarkAsChanged();
}

// Offsets belong to the letter's index, while mLetterOrder only says whose turn comes when, so the
// shuffle at the end leaves the offsets with their letters.
void TweenLetters::SetLetterOrder(int n) {
    if (n <= 0) {
        mLetterOrder.clear();
        mLetter.clear();
        return;
    }
    BuildOrder(mLetterOrder, n, animationProp.animationOrder);
    mLetter.assign(static_cast<std::size_t>(n), LetterProperties{});
    const Vector2 r = animationProp.offsetRange;
    for (LetterProperties& l : mLetter) l.offset = {Uniform(-r.x, r.x), Uniform(-r.y, r.y)};
    Shuffle(mLetterOrder, animationProp.animationOrder);
}

void TweenLetters::GetLetterDuration(int n) {
    if (n <= 0) return;
    const float dur = duration > 0 ? duration : 0.0f;
    if (animationProp.randomDurations) {
        for (LetterProperties& l : mLetter) {
            // Random windows ignore the letter order. With a duration of 2 and randomness 0.25 and
            // 0.75, a start falls between 0 and 0.5 and an end between 1.5 and 2.
            float start = Uniform(0, Clamp01(animationProp.randomness.x) * dur);
            float end = Uniform(Clamp01(animationProp.randomness.y) * dur, dur);
            l.start = start;
            l.duration = end - start;
        }
        return;
    }
    // L is chosen so that the last letter ends at dur. Four letters in 1 second with overlap 0.5
    // give d = 0.25, denom = 0.625 and L = 0.4, so they start at 0, 0.2, 0.4 and 0.6 and the last
    // ends at 1. Overlap 0 plays them back to back with L = d; overlap 1 plays them together with
    // L = dur.
    const float d = dur / static_cast<float>(n);
    const float o = std::isfinite(animationProp.overlap) ? std::clamp(animationProp.overlap, 0.0f, 1.0f) : 0.5f;
    const float denom = d * o + dur * (1 - o);
    const float L = denom > 0 ? dur * d / denom : 0.0f;
    for (int i = 0; i < n; ++i) {
        LetterProperties& l = mLetter[static_cast<std::size_t>(mLetterOrder[static_cast<std::size_t>(i)])];
        l.start = static_cast<float>(i) * (1 - o) * L;
        l.duration = L;
    }
}

void TweenLetters::OnPostFill(UIWidget*, int bufferOffset, BetterListVector3& verts, BetterListVector2&,
                              BetterListColor32& cols) {
    const int count = verts.size - bufferOffset;
    if (count <= 0 || !label()) return;
    // Each quad counts as a letter of its own here, whereas TweenColorLetters divides by
    // quadsPerCharacter first.
    const int n = count / 4;
    if (count != mVertexCount) {
        mVertexCount = count;
        SetLetterOrder(n);
        GetLetterDuration(n);
    }
    const float time = mFactor * duration;
    const Quaternion R = Quaternion::Euler(animationProp.rot);
    const AnimationProperties& p = animationProp;
    for (int i = 0; i < static_cast<int>(mLetterOrder.size()); ++i) {
        const int k = mLetterOrder[static_cast<std::size_t>(i)];
        const int f = 4 * k;
        if (f >= count || f + 3 >= count) continue;
        const LetterProperties& l = mLetter[static_cast<std::size_t>(k)];
        // A letter without time of its own is in place.
        float t = l.duration > 0 ? std::clamp(time - l.start, 0.0f, l.duration) / l.duration : 1.0f;
        // PingPong folds the time so that it rises to 1 at the middle and falls back: 0.25 and
        // 0.75 both become 0.5. As prog is then 1 - e, the letter starts in place, is furthest out
        // halfway and returns.
        if (PingPong) t = t < 0.5f ? t * 2 : 1 - 2 * (t - 0.5f);
        // The curve is used only for None with keys; None without keys goes to tweenTo, which
        // eases it as Sine_EaseInOut.
        float e = method == TweenType::None && !animationCurve.keys.empty() ? animationCurve.Evaluate(t)
                                                                              : Tween::tweenTo(Clamp01(t), method);
        const float prog = PingPong ? 1 - e : e;
        Vector3* v = verts.buffer + bufferOffset + f;
        // The centre is taken before the corners are overwritten below, so that all four turn and
        // scale about the same point. At prog 0 the letter has its full offset, turn and scale,
        // and at prog 1 it is back in place.
        const Vector3 centre = (v[0] + v[1] + v[2] + v[3]) * 0.25f;
        const Vector3 o{l.offset.x + p.pos.x, l.offset.y + p.pos.y, p.pos.z};
        const Vector3 move = o * (1 - prog);
        const Quaternion turn = Quaternion::Slerp(R, Quaternion::identity(), prog);
        const Vector3 size = p.scale + (Vector3::one() - p.scale) * prog;
        const std::uint8_t a = Byte(p.alpha + prog * (1 - p.alpha));
        for (int j = 0; j < 4; ++j) {
            v[j] = centre + move + turn * Vector3::Scale(size, v[j] - centre);
            cols.buffer[bufferOffset + f + j].a = a;
        }
    }
}

// ---- TweenColorLetters

UILabel* TweenColorLetters::label() {
    if (!mLabel) mLabel = GetComponent<UILabel>();
    return static_cast<UILabel*>(mLabel.get());
}

TweenColorLetters* TweenColorLetters::BeginColorTween(engine::GameObject* go, float d, AnimationLetterOrder order,
                                                      const std::vector<Color>& colors) {
    if (!go) return nullptr;
    TweenColorLetters* t = go->GetComponent<TweenColorLetters>();
    if (!t) t = go->AddComponent<TweenColorLetters>();
    if (!t) return nullptr;
    t->set_enabled(true);
    t->animationOrder = order;
    t->color = colors;
    t->duration = UITweener::ClampSeconds(d);
    // Forces new cycle starts on the next fill, since the stored ones were spaced for the old
    // duration and order.
    t->mVertexCount = -1;
    return t;
}

void TweenColorLetters::Awake() { label(); }

void TweenColorLetters::OnEnable() {
    mVertexCount = -1;
    if (UILabel* l = label()) {
        engine::Ref<TweenColorLetters> self(this);
        l->onPostFill = [self](UIWidget* w, int offset, BetterListVector3& v, BetterListVector2& u,
                               BetterListColor32& c) {
            if (TweenColorLetters* t = self.get()) t->OnPostFill(w, offset, v, u, c);
        };
    }
}

void TweenColorLetters::OnDisable() {
    if (UILabel* l = label()) l->onPostFill = nullptr;
}

void TweenColorLetters::Update() {
    if (UILabel* l = label()) l->MarkAsChanged();
}

void TweenColorLetters::OnPostFill(UIWidget*, int bufferOffset, BetterListVector3& verts, BetterListVector2&,
                                   BetterListColor32& cols) {
    const int count = verts.size - bufferOffset;
    UILabel* l = label();
    if (count <= 0 || !l || color.size() < 2) return;
    // The vertices are q passes over the same n characters. With 3 characters and q = 2, count is
    // 24, s is 12 and n is 3, and character 1 owns the quads at 4 and 16. The lower bound of 1
    // keeps the division valid.
    const int q = std::max(1, l->quadsPerCharacter());
    const int s = count / q;
    const int n = s / 4;
    const double now = engine::Time::realtimeSinceStartup();
    if (count != mVertexCount) {
        mVertexCount = count;
        BuildOrder(mLetterOrder, n, animationOrder);
        Shuffle(mLetterOrder, animationOrder);
        mLetter.assign(static_cast<std::size_t>(n), 0.0);
        // Starts are spread over one cycle: four letters and a duration of 1 start 0, 0.25, 0.5
        // and 0.75 after now.
        for (int i = 0; i < n; ++i)
            mLetter[static_cast<std::size_t>(mLetterOrder[static_cast<std::size_t>(i)])] =
                now + (duration > 0 ? static_cast<double>(i) * duration / n : 0.0);
    }
    if (s <= 3) return;
    const int c = static_cast<int>(color.size());
    for (int j = 0; j < q; ++j) {
        for (int i = 0; i < static_cast<int>(mLetterOrder.size()); ++i) {
            const int k = mLetterOrder[static_cast<std::size_t>(i)];
            const int f = 4 * (j * n + k);
            if (f + 3 >= count) continue;
            Color col = color[0];
            if (duration > 0) {
                // Whole cycles at once: the cycle start follows the clock
                // however long the label was away.
                double& start = mLetter[static_cast<std::size_t>(k)];
                if (now - start > duration) start += std::floor((now - start) / duration) * duration;
                double e = now - start;
                // A letter whose start still lies ahead is wrapped into the cycle instead of
                // waiting: e = -0.75 with a duration of 1 becomes 0.25.
                if (e < 0) e += std::ceil(-e / duration) * duration;
                const float u = static_cast<float>(e / duration);
                int x = static_cast<int>(ui::RoundHalfEven(u * c + 0.5f));
                // Keeps x - 1 and x inside the list, which is why at least two colours are
                // required above. With three colours, u = 0.2 gives x = 1 and u = 0.6 gives x = 2.
                x = std::max(1, std::min(x, c - 1));
                col = Color::Lerp(color[static_cast<std::size_t>(x - 1)], color[static_cast<std::size_t>(x)], u);
            }
            for (int v = 0; v < 4; ++v) {
                engine::Color32& out = cols.buffer[bufferOffset + f + v];
                // Alpha is left as the label filled it; only the colour channels are replaced.
                out.r = Byte(col.r);
                out.g = Byte(col.g);
                out.b = Byte(col.b);
            }
        }
    }
}

}  // namespace wc
