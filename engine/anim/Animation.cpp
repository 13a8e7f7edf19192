/*
 * Evaluates the curves of animation clips and writes the values to objects through a process-wide
 * table of property setters. Animation looks the setters up at each sample and can advance several
 * enabled states at once. Animator plays one current state and, during a cross fade, a next one;
 * it resolves each state's curves once into bindings and reuses them. Its state list follows the
 * controller: Sync notices a changed controller, Adopt and Rebind rebuild the list, and the state
 * indices and blend pairing are set again after that. Play and CrossFadeInFixedTime choose states,
 * Update moves the clocks and WritePose applies the result.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/render/Renderers.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

// Built on first use, so RegisterProperty also works during static initialisation. Animator
// bindings keep pointers to the mapped setters; adding entries to an unordered_map does not move
// them, but erasing one would leave those pointers dangling.
std::unordered_map<std::string, AnimatedProperty>& Properties() {
    static std::unordered_map<std::string, AnimatedProperty> props = [] {
        std::unordered_map<std::string, AnimatedProperty> m;
        auto axis = [&m](const std::string& base, Vector3 (Transform::*get)() const, void (Transform::*set)(Vector3)) {
            for (int i = 0; i < 3; ++i) {
                // The key is the base name, a dot and the axis letter, as in "localPosition.y".
                m[base + "." + "xyz"[i]] = [get, set, i](GameObject& go, float v) {
                    Transform* t = go.transform();
                    // The whole vector is read, changed in one component and written back, so a
                    // curve on y leaves x and z as they were.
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
    // An existing name has its setter replaced in place, so animators that are already bound use
    // the new one.
    Properties()[name] = std::move(setter);
}

// A curve whose property is not registered or whose path finds no child is skipped, and the others
// still apply. The time goes to the curves as given; wrapping and clamping are the caller's work.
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
    // DefaultState needs a state that holds the clip, so one is added under the clip's name unless
    // that name is taken. A null clip clears the default and leaves the states alone.
    if (c && !(*this)[c->name()]) AddClip(c, c->name());
}

void Animation::AddClip(std::shared_ptr<AnimationClip> c, const std::string& name) {
    if (!c) return;
    // For a known name the clip is exchanged and the state keeps its time, wrap mode and enabled
    // flag.
    if (AnimationState* s = (*this)[name]) {
        s->clip = std::move(c);
        return;
    }
    AnimationState s;
    s.clip = c;
    s.name = name;
    s.wrapMode = c->wrapMode;
    mStates.push_back(std::move(s));
    // The first clip added becomes the default if none was set.
    if (!mClip) mClip = std::move(c);
}

// Unlike a map's operator, this returns null for an unknown name and adds nothing.
AnimationState* Animation::operator[](const std::string& name) {
    for (AnimationState& s : mStates)
        if (s.name == name) return &s;
    return nullptr;
}

AnimationState* Animation::DefaultState() {
    if (!mClip) return nullptr;
    // Matches by clip identity, not by name, and the first match wins.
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
    // The other states are disabled but keep their time, and the target's time is not reset. A
    // state interrupted at 0.4 s resumes there; Stop, or running to its end in Update, returns it
    // to 0.
    for (AnimationState& s : mStates) {
        if (&s == target) continue;
        s.enabled = false;
    }
    target->enabled = true;
    target->weight = 1;
    return true;
}

void Animation::Stop() {
    // No pose is written, so the objects stay as last sampled.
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
    // States are written in list order without blending; where two enabled states drive the same
    // property, the later one wins.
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
        // A state left at Default takes the component's wrap mode. If that is Default too, the
        // clip plays once and stops.
        const WrapMode wm = s.wrapMode == WrapMode::Default ? wrapMode : s.wrapMode;
        // With length 2, time 5 wraps to 1 and -0.5 to 1.5. The length test is needed because
        // subtracting or adding 0 would never end the loops.
        if (wm == WrapMode::Loop && len > 0) {
            while (s.time > len) s.time -= len;
            while (s.time < 0) s.time += len;
        } else if (wm != WrapMode::ClampForever && (s.time > len || s.time < 0)) {
            // The end pose is written before the state is switched off, so a step from 0.98 to
            // 1.02 in a clip of length 1 still lands exactly on 1. Backward play ends at 0 in the
            // same way.
            s.time = std::clamp(s.time, 0.0f, len);
            if (s.clip) AnimationSampling::Sample(gameObject(), *s.clip, s.time);
            s.enabled = false;
            s.time = 0;
            continue;
        }
        // The clamp matters for ClampForever, whose time runs on past the end while the last pose
        // is held.
        if (s.clip) AnimationSampling::Sample(gameObject(), *s.clip, std::clamp(s.time, 0.0f, len));
    }
}

// ---- Animator -------------------------------------------------------------------

Animator::Animator(const Animator& o)
    : Cloneable(o), speed(o.speed), cullingMode(o.cullingMode), controller(o.controller), mAdopted(o.mAdopted),
      mCurrent(o.mCurrent),
      mTime(o.mTime), mNext(o.mNext), mNextTime(o.mNextTime), mFadeElapsed(o.mFadeElapsed),
      mFadeDuration(o.mFadeDuration) {
    // The copy binds its curves to its own objects.
    for (const Entry& e : o.mStates) mStates.push_back({e.name, e.hash, e.clip, e.own, false, {}});
    if (mNext >= 0) MatchBlend();
}

std::string Animator::StateNameOf(const std::string& clipName) {
    constexpr std::string_view kPlaceholder = "_tmp";
    // "walk_tmp" becomes "walk". A name that is just "_tmp" is kept, so the result is not empty.
    if (clipName.size() > kPlaceholder.size() && clipName.ends_with(kPlaceholder))
        return clipName.substr(0, clipName.size() - kPlaceholder.size());
    return clipName;
}

int Animator::StringToHash(std::string_view name) {
    // FNV-1a, folded to a signed 32-bit value as scripts hold it.
    std::uint32_t h = 2166136261u;
    // Unsigned arithmetic wraps modulo 2^32 as the hash requires, and reading unsigned chars keeps
    // bytes above 127 from being sign-extended. An empty name gives -2128831035.
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return static_cast<int>(h);
}

void Animator::set_runtimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> c) {
    controller = std::move(c);
    Adopt();
}

void Animator::Sync() const {
    // Catches a controller assigned without the setter. Const queries call this too, hence the
    // cast. Pointers are compared, so a change inside the same controller is not noticed until
    // Rebind is called.
    if (controller != mAdopted) const_cast<Animator*>(this)->Adopt();
}

void Animator::Adopt() {
    // Must come before Rebind, which calls Sync: with the two pointers still different, Sync would
    // enter Adopt again without end.
    mAdopted = controller;
    // States added through AddState outlive a change of controller; those of the old controller
    // go.
    std::erase_if(mStates, [](const Entry& e) { return !e.own; });
    // Cleared before Rebind so that it does not look for the old controller's states by name in
    // the new list.
    mCurrent = mNext = -1;
    mTime = mNextTime = 0;
    Rebind();
    // A fresh controller starts in its first state.
    for (std::size_t i = 0; i < mStates.size(); ++i)
        if (!mStates[i].own) {
            mCurrent = static_cast<int>(i);
            break;
        }
    // Without controller states the first added state is used, if there is one.
    if (mCurrent < 0 && !mStates.empty()) mCurrent = 0;
}

void Animator::Rebind() {
    Sync();
    // Indices change when the list is rebuilt, so the playing states are remembered by name and
    // found again afterwards.
    const std::string current = mCurrent >= 0 ? mStates[static_cast<std::size_t>(mCurrent)].name : std::string();
    const std::string next = mNext >= 0 ? mStates[static_cast<std::size_t>(mNext)].name : std::string();
    std::vector<Entry> states;
    if (mAdopted) {
        const auto names = mAdopted->stateNames();
        const auto clips = mAdopted->animationClips();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i].empty()) continue;
            // Duplicates are judged after the suffix is removed, so "walk" and "walk_tmp" make one
            // state and the first one's clip is used.
            const std::string name = StateNameOf(names[i]);
            bool dup = false;
            for (const Entry& e : states) dup = dup || e.name == name;
            // Names and clips are paired by position; a name beyond the end of the clips gets a
            // state without a clip.
            if (!dup) states.push_back({name, StringToHash(name), i < clips.size() ? clips[i] : nullptr, false, false, {}});
        }
    }
    for (Entry& e : mStates)
        if (e.own) states.push_back({e.name, e.hash, e.clip, true, false, {}});
    mStates = std::move(states);
    mCurrent = current.empty() ? -1 : Find(current);
    mNext = next.empty() ? -1 : Find(next);
    if (mCurrent < 0 && !mStates.empty() && !current.empty()) mTime = 0;
    // The pairing holds indices into binding lists that were just emptied, so it has to be made
    // again.
    if (mNext >= 0) MatchBlend();
}

void Animator::AddState(const std::string& name, std::shared_ptr<AnimationClip> clip) {
    Sync();
    if (int i = Find(name); i >= 0) {
        Entry& e = mStates[static_cast<std::size_t>(i)];
        e.clip = std::move(clip);
        // The old bindings point into the previous clip's curves; clearing the flag has them
        // rebuilt before the state is next written.
        e.bound = false;
        return;
    }
    mStates.push_back({name, StringToHash(name), std::move(clip), true, false, {}});
    // The first state becomes current at once, but no pose is written until Update or Play.
    if (mCurrent < 0) mCurrent = static_cast<int>(mStates.size()) - 1;
}

int Animator::Find(const std::string& name) const {
    Sync();
    for (std::size_t i = 0; i < mStates.size(); ++i)
        if (mStates[i].name == name) return static_cast<int>(i);
    return -1;
}

int Animator::FindHash(int hash) const {
    Sync();
    for (std::size_t i = 0; i < mStates.size(); ++i)
        if (mStates[i].hash == hash) return static_cast<int>(i);
    return -1;
}

bool Animator::HasState(const std::string& name) const { return Find(name) >= 0; }
bool Animator::HasState(int layer, int stateHash) const { return layer == 0 && FindHash(stateHash) >= 0; }

const std::string& Animator::currentState() const {
    Sync();
    // Gives the returned reference something lasting to refer to when no state is current.
    // Otherwise it points into the state list and is valid only until that list changes.
    static const std::string none;
    return mCurrent >= 0 ? mStates[static_cast<std::size_t>(mCurrent)].name : none;
}

const std::shared_ptr<AnimationClip>& Animator::ClipOf(const std::string& state) const {
    static const std::shared_ptr<AnimationClip> none;
    const int i = Find(state);
    return i >= 0 ? mStates[static_cast<std::size_t>(i)].clip : none;
}

bool Animator::CheckLayer(int layer, const char* what) const {
    // There is one layer; it can be addressed as 0 or -1.
    if (layer == -1 || layer == 0) return true;
    Debug::LogWarning(std::string("Animator.") + what + ": the layer " + std::to_string(layer) + " does not exist");
    return false;
}

bool Animator::Play(const std::string& name, int layer, float normalizedTime) {
    // An empty name restarts the current state at the given time.
    if (name.empty()) return mCurrent >= 0 && Play(mStates[static_cast<std::size_t>(mCurrent)].hash, layer, normalizedTime);
    if (!CheckLayer(layer, "Play")) return false;
    const int i = Find(name);
    if (i < 0) {
        Debug::LogWarning("Animator.Play: the state \"" + name + "\" does not exist");
        return false;
    }
    return Play(mStates[static_cast<std::size_t>(i)].hash, layer, normalizedTime);
}

bool Animator::Play(int stateHash, int layer, float normalizedTime) {
    if (!CheckLayer(layer, "Play")) return false;
    const int i = FindHash(stateHash);
    // A hash has no readable name to report, so this form fails silently where the one taking a
    // name logs a warning.
    if (i < 0) return false;
    mCurrent = i;
    // Cuts off a running blend; the new state takes over in full.
    mNext = -1;
    const auto& clip = mStates[static_cast<std::size_t>(i)].clip;
    const float len = clip ? clip->length : 0;
    // The given time is a fraction of the clip: 0.25 of a 2 s clip starts at 0.5 s, and 1.3 is
    // held to the end. A state without a clip starts at 0.
    mTime = std::clamp(normalizedTime, 0.0f, 1.0f) * len;
    // Applied at once, so the objects do not show the old pose until the next Update.
    WritePose();
    return true;
}

bool Animator::CrossFadeInFixedTime(const std::string& name, float seconds, int layer, float offsetSeconds) {
    if (!CheckLayer(layer, "CrossFadeInFixedTime")) return false;
    const int i = Find(name);
    if (i < 0) {
        Debug::LogWarning("Animator.CrossFadeInFixedTime: the state \"" + name + "\" does not exist");
        return false;
    }
    // With nothing to fade from, or no time to fade in, this is a plain switch.
    if (mCurrent < 0 || seconds <= 0) {
        mCurrent = i;
        mNext = -1;
        mTime = std::max(0.0f, offsetSeconds);
        WritePose();
        return true;
    }
    // A blend that was running hands its pose over to the one it reached.
    if (mNext >= 0) {
        // If C is requested while A fades to B, the new blend starts from B at its own time, and
        // the remaining share of A is dropped at once.
        mCurrent = mNext;
        mTime = mNextTime;
    }
    // Each end has its own clock, so a state can also fade into itself, for example to restart
    // smoothly.
    mNext = i;
    mNextTime = std::max(0.0f, offsetSeconds);
    mFadeElapsed = 0;
    mFadeDuration = seconds;
    // The pairing must match the new pair of states before WritePose reads it.
    MatchBlend();
    WritePose();
    return true;
}

float Animator::transitionWeight() const {
    if (mNext < 0 || mFadeDuration <= 0) return 0;
    // The share of the next state: 0.1 s into a 0.4 s fade gives 0.25.
    return std::clamp(mFadeElapsed / mFadeDuration, 0.0f, 1.0f);
}

float Animator::SampleTime(int state, float time) const {
    const auto& clip = mStates[static_cast<std::size_t>(state)].clip;
    const float len = clip ? clip->length : 0;
    if (len <= 0) return 0;
    if (clip->wrapMode == WrapMode::Loop) {
        // fmod keeps the sign of the time, so for length 2 a time of -0.5 stays -0.5 and needs the
        // length added to reach 1.5; a time of 5 gives 1. The state's own clock is not wrapped.
        float t = std::fmod(time, len);
        return t < 0 ? t + len : t;
    }
    return std::clamp(time, 0.0f, len);
}

void Animator::BindEntry(Entry& e) {
    // Set before the early return, so a state without a clip is not bound again at each write.
    e.bound = true;
    e.bindings.clear();
    GameObject* root = gameObject();
    if (!e.clip || !root) return;
    auto& props = Properties();
    for (const AnimationCurveBinding& b : e.clip->curves) {
        auto it = props.find(b.property);
        if (it == props.end()) continue;
        Transform* t = b.path.empty() ? root->transform() : root->transform()->Find(b.path);
        if (!t || !t->gameObject()) continue;
        // The curve pointer stays valid because the entry holds the clip. Children or properties
        // that appear later are not picked up until the entry is bound again.
        e.bindings.push_back({Ref<Transform>(t), &it->second, &b.curve});
    }
}

void Animator::MatchBlend() {
    mBlendMatch.clear();
    mBlendOnlyFrom.clear();
    if (mCurrent < 0 || mNext < 0) return;
    Entry& from = mStates[static_cast<std::size_t>(mCurrent)];
    Entry& to = mStates[static_cast<std::size_t>(mNext)];
    if (!from.bound) BindEntry(from);
    if (!to.bound) BindEntry(to);
    // Pairs up curves that drive the same property of the same object. If the old state drives x
    // and y and the new one y and z, mBlendMatch becomes 1, -1 and mBlendOnlyFrom holds 0. Doing
    // this search at the start of a fade keeps the writes of each frame linear.
    std::vector<char> used(from.bindings.size(), 0);
    for (const Binding& b : to.bindings) {
        int match = -1;
        for (std::size_t k = 0; k < from.bindings.size(); ++k)
            if (!used[k] && from.bindings[k].setter == b.setter && from.bindings[k].target.get() == b.target.get()) {
                match = static_cast<int>(k);
                used[k] = 1;
                break;
            }
        mBlendMatch.push_back(match);
    }
    for (std::size_t k = 0; k < used.size(); ++k)
        if (!used[k]) mBlendOnlyFrom.push_back(static_cast<int>(k));
}

void Animator::WritePose() {
    if (mCurrent < 0 || !gameObject()) return;
    Entry& cur = mStates[static_cast<std::size_t>(mCurrent)];
    if (!cur.bound) BindEntry(cur);
    const float tc = SampleTime(mCurrent, mTime);
    auto write = [](const Binding& b, float v) {
        // The target may have been destroyed since binding; its curve is then skipped.
        if (Transform* t = b.target.get()) (*b.setter)(*t->gameObject(), v);
    };
    if (mNext < 0) {
        for (const Binding& b : cur.bindings) write(b, b.curve->Evaluate(tc));
        return;
    }
    Entry& next = mStates[static_cast<std::size_t>(mNext)];
    if (!next.bound) BindEntry(next);
    const float w = transitionWeight();
    const float tn = SampleTime(mNext, mNextTime);
    // Properties of the old state alone keep their full value during the fade, as there is nothing
    // to blend them with.
    for (int k : mBlendOnlyFrom) {
        const Binding& b = cur.bindings[static_cast<std::size_t>(k)];
        write(b, b.curve->Evaluate(tc));
    }
    for (std::size_t j = 0; j < next.bindings.size() && j < mBlendMatch.size(); ++j) {
        const Binding& b = next.bindings[j];
        const float v = b.curve->Evaluate(tn);
        const int m = mBlendMatch[j];
        // A property the old state does not drive takes the new value in full from the first frame
        // of the fade.
        if (m < 0) {
            write(b, v);
            continue;
        }
        const float a = cur.bindings[static_cast<std::size_t>(m)].curve->Evaluate(tc);
        // Linear blend: from 2 to 6 at weight 0.25 gives 3.
        write(b, a + (v - a) * w);
    }
}

// One enabled renderer found in the visited tree is enough. A tree with none counts as unseen, so
// its animator is culled unless the mode is AlwaysAnimate.
bool Animator::Visible() const {
    GameObject* go = gameObject();
    if (!go) return false;
    bool seen = false;
    go->VisitTree(false, [&seen](GameObject* g) {
        // What draws counts as seen: there is no view test of its own.
        for (const Renderer* r : g->GetComponents<Renderer>())
            if (r->enabled) seen = true;
        return seen;
    });
    return seen;
}

void Animator::Update(float dt) {
    Sync();
    if (mCurrent < 0) return;
    const bool culled = cullingMode != AlwaysAnimate && !Visible();
    // CullCompletely also stops the clocks. In the remaining culled case time and fades go on and
    // just the writing is left out, so the pose is up to date when the object is seen again.
    if (culled && cullingMode == CullCompletely) return;
    const float step = dt * speed;
    mTime += step;
    if (mNext >= 0) {
        mNextTime += step;
        // The absolute value lets a fade finish at negative speed too.
        mFadeElapsed += std::fabs(step);
        if (mFadeElapsed >= mFadeDuration) {
            // The next state takes over with its clock unchanged, and WritePose below then writes
            // it unblended in this same frame.
            mCurrent = mNext;
            mTime = mNextTime;
            mNext = -1;
        }
    }
    if (!culled) WritePose();
}

Animator::StateInfo Animator::Info(int state, float time) const {
    StateInfo info;
    if (state < 0) return info;
    const Entry& e = mStates[static_cast<std::size_t>(state)];
    info.name = e.name;
    info.shortNameHash = e.hash;
    info.length = e.clip ? e.clip->length : 0;
    info.loop = e.clip && e.clip->wrapMode == WrapMode::Loop;
    info.speed = speed;
    // Not wrapped, so 5 s into a looping 2 s clip reads 2.5, two full rounds and a half. Without a
    // length the state reads as finished, so a caller waiting for 1 does not wait forever.
    info.normalizedTime = info.length > 0 ? time / info.length : (time >= 0 ? 1.0f : 0.0f);
    return info;
}

// The layer argument is ignored.
Animator::StateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    Sync();
    return Info(mCurrent, mTime);
}
Animator::StateInfo Animator::GetNextAnimatorStateInfo(int) const {
    Sync();
    // Outside a fade mNext is -1 and a default StateInfo is returned.
    return Info(mNext, mNextTime);
}

void Animator::Update() { Update(Time::deltaTime()); }

}  // namespace engine
