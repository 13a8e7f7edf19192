#include "engine/anim/Animation.h"

#include <algorithm>
#include <unordered_map>

#include "engine/time/Time.h"

namespace engine {

namespace {

std::unordered_map<std::string, AnimatedProperty>& Properties() {
    static std::unordered_map<std::string, AnimatedProperty> props = [] {
        std::unordered_map<std::string, AnimatedProperty> m;
        auto axis = [&m](const std::string& base, Vector3 (Transform::*get)() const, void (Transform::*set)(Vector3)) {
            for (int i = 0; i < 3; ++i) {
                m[base + "." + "xyz"[i]] = [get, set, i](GameObject& go, float v) {
                    Transform* t = go.transform();
                    Vector3 p = (t->*get)();
                    (i == 0 ? p.x : i == 1 ? p.y : p.z) = v;
                    (t->*set)(p);
                };
            }
        };
        axis("localPosition", &Transform::localPosition, &Transform::set_localPosition);
        axis("localScale", &Transform::localScale, &Transform::set_localScale);
        axis("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles);
        return m;
    }();
    return props;
}

}  // namespace

void AnimationSampling::RegisterProperty(const std::string& name, AnimatedProperty setter) {
    Properties()[name] = std::move(setter);
}

void AnimationSampling::Sample(GameObject* root, const AnimationClip& clip, float time) {
    if (!root || root->IsDestroyed()) return;
    auto& props = Properties();
    for (const AnimationCurveBinding& b : clip.curves) {
        auto it = props.find(b.property);
        if (it == props.end()) continue;
        Transform* t = b.path.empty() ? root->transform() : root->transform()->Find(b.path);
        if (!t || !t->gameObject()) continue;
        it->second(*t->gameObject(), b.curve.Evaluate(time));
    }
}

// ---- Animation ------------------------------------------------------------------

void Animation::set_clip(std::shared_ptr<AnimationClip> c) {
    mClip = c;
    if (c && !(*this)[c->name()]) AddClip(c, c->name());
}

void Animation::AddClip(std::shared_ptr<AnimationClip> c, const std::string& name) {
    if (!c) return;
    if (AnimationState* s = (*this)[name]) {
        s->clip = std::move(c);
        return;
    }
    AnimationState s;
    s.clip = c;
    s.name = name;
    s.wrapMode = c->wrapMode;
    mStates.push_back(std::move(s));
    if (!mClip) mClip = std::move(c);
}

AnimationState* Animation::operator[](const std::string& name) {
    for (AnimationState& s : mStates)
        if (s.name == name) return &s;
    return nullptr;
}

AnimationState* Animation::DefaultState() {
    if (!mClip) return nullptr;
    for (AnimationState& s : mStates)
        if (s.clip == mClip) return &s;
    return nullptr;
}

bool Animation::Play() {
    AnimationState* s = DefaultState();
    return s ? Play(s->name) : false;
}

bool Animation::Play(const std::string& name) {
    AnimationState* target = (*this)[name];
    if (!target) return false;
    for (AnimationState& s : mStates) {
        if (&s == target) continue;
        s.enabled = false;
    }
    target->enabled = true;
    target->weight = 1;
    return true;
}

void Animation::Stop() {
    for (AnimationState& s : mStates) {
        s.enabled = false;
        s.time = 0;
    }
}

bool Animation::isPlaying() const {
    return std::any_of(mStates.begin(), mStates.end(), [](const AnimationState& s) { return s.enabled; });
}

bool Animation::IsPlaying(const std::string& name) const {
    for (const AnimationState& s : mStates)
        if (s.name == name) return s.enabled;
    return false;
}

void Animation::Sample() {
    for (const AnimationState& s : mStates)
        if (s.enabled && s.clip) AnimationSampling::Sample(gameObject(), *s.clip, s.time);
}

void Animation::Start() {
    if (playAutomatically) Play();
}

void Animation::Update() {
    const float dt = Time::deltaTime();
    for (AnimationState& s : mStates) {
        if (!s.enabled) continue;
        s.time += s.speed * dt;
        const float len = s.length();
        const WrapMode wm = s.wrapMode == WrapMode::Default ? wrapMode : s.wrapMode;
        if (wm == WrapMode::Loop && len > 0) {
            while (s.time > len) s.time -= len;
            while (s.time < 0) s.time += len;
        } else if (wm != WrapMode::ClampForever && (s.time > len || s.time < 0)) {
            s.time = std::clamp(s.time, 0.0f, len);
            if (s.clip) AnimationSampling::Sample(gameObject(), *s.clip, s.time);
            s.enabled = false;
            s.time = 0;
            continue;
        }
        if (s.clip) AnimationSampling::Sample(gameObject(), *s.clip, std::clamp(s.time, 0.0f, len));
    }
}

// ---- Animator -------------------------------------------------------------------

void Animator::AddState(const std::string& name, std::shared_ptr<AnimationClip> clip) {
    for (Entry& e : mStates)
        if (e.name == name) {
            e.clip = std::move(clip);
            return;
        }
    mStates.push_back({name, std::move(clip)});
    if (mCurrent.empty()) mCurrent = name;
}

const Animator::Entry* Animator::Find(const std::string& name) const {
    for (const Entry& e : mStates)
        if (e.name == name) return &e;
    return nullptr;
}

bool Animator::HasState(const std::string& name) const { return Find(name) != nullptr; }

bool Animator::Play(const std::string& name, int, float normalizedTime) {
    const std::string& n = name.empty() ? mCurrent : name;
    const Entry* e = Find(n);
    if (!e) return false;
    mCurrent = e->name;
    const float len = e->clip ? e->clip->length : 0;
    mTime = std::clamp(normalizedTime, 0.0f, 1.0f) * len;
    if (e->clip) AnimationSampling::Sample(gameObject(), *e->clip, mTime);
    return true;
}

void Animator::Update(float dt) {
    const Entry* e = Find(mCurrent);
    if (!e || !e->clip) return;
    mTime += dt * speed;
    // The time runs on past either end so that a caller sees the state as
    // ended; the pose is clamped.
    AnimationSampling::Sample(gameObject(), *e->clip, std::clamp(mTime, 0.0f, e->clip->length));
}

Animator::StateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    StateInfo info;
    info.name = mCurrent;
    const Entry* e = Find(mCurrent);
    info.length = e && e->clip ? e->clip->length : 0;
    info.normalizedTime = info.length > 0 ? mTime / info.length : (mTime >= 0 ? 1.0f : 0.0f);
    return info;
}

void Animator::Update() { Update(Time::deltaTime()); }

}  // namespace engine
