/*
 * Samples keyed timelines into a skeleton's pose and runs the tracks that choose which animation
 * plays at which time. SetAnimation hangs the entry it replaces under the new one as mixingFrom
 * when the pair has a mix duration. Update moves the times on, ends finished mixes and calls Fire
 * for events and completions. Apply changes no track state: it turns the current times into a pose
 * through ApplyAnimation and blends the two entries while a mix lasts.
 */
#include "engine/skeletal/AnimationState.h"

#include <algorithm>
#include <cmath>

namespace engine::skeletal {
namespace {

// An angle difference brought into [-180, 180): the shorter way round
// (cheaper than std::remainder, which this runs for every rotate key).
float Wrap180(float degrees) { return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f); }

// Index of the last key at or before `time` (-1 before the first).
int KeyBefore(const std::vector<float>& times, float time) {
    // Needs times in ascending order. upper_bound finds the first key later than `time`, so the
    // one before it is wanted; among equal keys the last wins. With times 0, 1, 1, 2 and time 1 it
    // points at index 3 and the result is 2.
    auto it = std::upper_bound(times.begin(), times.end(), time);
    return static_cast<int>(it - times.begin()) - 1;
}

Vector2 Sample(const BoneTimeline& t, float time) {
    int i = KeyBefore(t.times, time);
    // Outside the keyed range the nearest end value holds. front() and back() need at least one
    // key, which ApplyAnimation checks before it calls.
    if (i < 0) return t.values.front();
    if (i + 1 >= static_cast<int>(t.times.size())) return t.values.back();
    const float t0 = t.times[i], t1 = t.times[i + 1];
    // The fraction of the way from key i to the next: keys at 1 and 3 with time 1.5 give 0.25. The
    // test keeps the division away from zero.
    const float f = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0f;
    Vector2 a = t.values[i], b = t.values[i + 1];
    if (t.property == BoneProperty::Rotate) {
        // The shorter way round.
        float d = Wrap180(b.x - a.x);
        // From 170 to -170 the raw difference is -340, which wraps to 20, so halfway is 180 and
        // not 0. The result may leave the [-180, 180) range; it is not wrapped again.
        return {a.x + d * f, 0};
    }
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

Color SampleColor(const ColorTimeline& t, float time) {
    int i = KeyBefore(t.times, time);
    if (i < 0) return t.colors.front();
    if (i + 1 >= static_cast<int>(t.times.size())) return t.colors.back();
    const float t0 = t.times[i], t1 = t.times[i + 1];
    const float f = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0f;
    const Color& a = t.colors[i];
    const Color& b = t.colors[i + 1];
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float TrackEntry::AnimationTime() const {
    if (!animation) return 0;
    const float d = animation->duration;
    // A looping entry folds its time into one pass: 2.5 on a duration of 1 gives 0.5, and an exact
    // multiple gives 0. Without looping the time stops at the duration, which holds the last pose.
    if (loop && d > 0) return std::fmod(trackTime, d);
    return std::min(trackTime, d);
}

void AnimationStateData::SetMix(std::string_view from, std::string_view to, float duration) {
    mixes_[{std::string(from), std::string(to)}] = duration;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
    // The order of the pair matters: a mix set from A to B says nothing about B to A. A null on
    // either side gives the default.
    if (from && to)
        if (auto it = mixes_.find({from->name, to->name}); it != mixes_.end()) return it->second;
    return defaultMix;
}

void ApplyAnimation(const Animation& anim, Skeleton& sk, float time, float alpha) {
    auto& bones = sk.bones();
    for (const auto& t : anim.bones) {
        if (t.times.empty()) continue;
        Bone& b = bones[static_cast<std::size_t>(t.bone)];
        const BoneData& setup = *b.data;
        const Vector2 v = Sample(t, time);
        switch (t.property) {
            case BoneProperty::Rotate: {
                // Rotate keys are offsets from the setup pose, and the blend starts at the bone's
                // current angle. With setup 10, key 20, current 350 and alpha 0.5, the difference
                // of -320 wraps to 40 and the bone ends at 370, which is the same angle as 10.
                const float target = setup.rotation + v.x;
                b.rotation += Wrap180(target - b.rotation) * alpha;
                break;
            }
            case BoneProperty::Translate:
                b.x = Lerp(b.x, setup.x + v.x, alpha);
                b.y = Lerp(b.y, setup.y + v.y, alpha);
                break;
            case BoneProperty::Scale:
                // Scale keys multiply the setup scale, where translate keys add to the setup
                // position, so a key of 1 means the setup size.
                b.scaleX = Lerp(b.scaleX, setup.scaleX * v.x, alpha);
                b.scaleY = Lerp(b.scaleY, setup.scaleY * v.y, alpha);
                break;
        }
    }
    auto& slots = sk.slots();
    for (const auto& t : anim.colors) {
        if (t.times.empty()) continue;
        Slot& s = slots[static_cast<std::size_t>(t.slot)];
        const Color c = SampleColor(t, time);
        // Colour keys are absolute: they replace the slot's colour and do not build on its setup
        // value.
        s.color = {Lerp(s.color.r, c.r, alpha), Lerp(s.color.g, c.g, alpha), Lerp(s.color.b, c.b, alpha),
                   Lerp(s.color.a, c.a, alpha)};
    }
    if (alpha < 0.5f) return;
    for (const auto& t : anim.attachments) {
        int i = KeyBefore(t.times, time);
        // Before its first key a stepped timeline changes nothing, unlike the sampled ones above,
        // which already hold their first value.
        if (i < 0) continue;
        slots[static_cast<std::size_t>(t.slot)].attachment = sk.GetAttachment(t.slot, t.names[static_cast<std::size_t>(i)]);
    }
    if (int i = KeyBefore(anim.drawOrder.times, time); i >= 0) {
        const auto& order = anim.drawOrder.orders[static_cast<std::size_t>(i)];
        auto& out = sk.drawOrder();
        // An empty order stands for slots in index order, so it is written out as 0, 1, 2 and so
        // on.
        if (order.empty())
            for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<std::uint16_t>(k);
        else
            out = order;
    }
}

int AnimationState::AddEventListener(EventListener f) {
    eventListeners_.emplace_back(nextId_, std::move(f));
    return nextId_++;
}
int AnimationState::AddCompleteListener(EntryListener f) {
    completeListeners_.emplace_back(nextId_, std::move(f));
    return nextId_++;
}
void AnimationState::RemoveListener(int id) {
    // Both kinds of listener draw their ids from the same counter, so an id matches in one list at
    // most and both can be searched.
    std::erase_if(eventListeners_, [id](const auto& p) { return p.first == id; });
    std::erase_if(completeListeners_, [id](const auto& p) { return p.first == id; });
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    // The upper bound matters because tracks_ is resized to reach the index given.
    if (track < 0 || track > 1024) return nullptr;
    const Animation* anim = data_->skeletonData()->FindAnimation(name);
    if (!anim) return nullptr;
    if (static_cast<std::size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<std::size_t>(track) + 1);
    auto entry = std::make_unique<TrackEntry>();
    entry->trackIndex = track;
    entry->animation = anim;
    entry->loop = loop;
    if (auto& old = tracks_[static_cast<std::size_t>(track)]) {
        // `old` refers into tracks_, so it is taken only after the resize, which may move the
        // elements.
        entry->mixDuration = data_->GetMix(old->animation, anim);
        if (entry->mixDuration > 0) {
            // If C starts while A still mixes into B, A is dropped at once and C mixes from B
            // alone.
            old->mixingFrom.reset();  // one level of mixing is kept
            entry->mixingFrom = std::move(old);
        }
    }
    tracks_[static_cast<std::size_t>(track)] = std::move(entry);
    return tracks_[static_cast<std::size_t>(track)].get();
}

TrackEntry* AnimationState::GetCurrent(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[static_cast<std::size_t>(track)].get();
}

void AnimationState::ClearTrack(int track) {
    if (track >= 0 && static_cast<std::size_t>(track) < tracks_.size()) tracks_[static_cast<std::size_t>(track)].reset();
}
void AnimationState::ClearTracks() { tracks_.clear(); }

void AnimationState::Fire(TrackEntry& e, float from, float to) {
    // Events with key times in (from, to] of the track time, loops unrolled;
    // completion at each multiple of the duration passed.
    const Animation& a = *e.animation;
    const float d = a.duration;
    const auto& times = a.events.times;
    auto fireRange = [&](float base, float lo, float hi) {
        for (std::size_t k = 0; k < times.size(); ++k) {
            const float t = base + times[k];
            // The lower end is open, so a key on the border of two updates fires once. A new entry
            // starts with lastTime -1, which lets a key at 0 fire in its first update.
            if (t > lo && t <= hi) {
                const auto& ev = data_->skeletonData()->events[static_cast<std::size_t>(a.events.events[k])];
                // Runs over a copy, so a listener can add or remove listeners. The change counts
                // from the next event; one removed midway is still called for this one.
                for (auto listeners = eventListeners_; auto& [id, f] : listeners) f(e, ev);
            }
        }
    };
    auto complete = [&] {
        for (auto listeners = completeListeners_; auto& [id, f] : listeners) f(e);
    };
    // An animation without length has no later time to reach. Its keys at 0 and its completion
    // come with the first update, the only one where `from` is still negative.
    if (d <= 0) {
        if (from < 0) {
            fireRange(0, -1, 0);
            complete();
        }
        return;
    }
    if (!e.loop) {
        fireRange(0, from, std::min(to, d));
        // The track time keeps growing past the end, so completedOnce holds completion to a single
        // call.
        if (to >= d && !e.completedOnce) {
            e.completedOnce = true;
            complete();
        }
        return;
    }
    // At most a bounded number of loops per update, so a huge step cannot
    // spin; the pose only needs the final time.
    float base = from < 0 ? 0 : std::floor(from / d) * d;
    // base is the track time at which a loop starts. With duration 1, from 0.9 and to 2.1 it takes
    // 0, 1 and 2, and completion fires at 1 and 2, each after that loop's events. Loops past the
    // limit are not made up later, since Update has already moved lastTime on.
    for (int loops = 0; base <= to && loops < 64; ++loops, base += d) {
        fireRange(base, from, to);
        if (base + d > from && base + d <= to) complete();
    }
}

void AnimationState::Update(float delta) {
    const float scaled = delta * timeScale;
    for (auto& slot : tracks_) {
        TrackEntry* e = slot.get();
        if (!e) continue;
        const float step = scaled * e->timeScale;
        if (e->mixingFrom) {
            e->mixTime += step;
            // The outgoing entry only moves its time on for the pose. Fire is not called for it,
            // so its events and completion stop once it is replaced.
            e->mixingFrom->trackTime += step * e->mixingFrom->timeScale;
            if (e->mixTime >= e->mixDuration) e->mixingFrom.reset();
        }
        const float from = e->lastTime;
        e->trackTime += step;
        e->lastTime = e->trackTime;
        Fire(*e, from, e->trackTime);
        // A listener may have replaced or cleared this track.
        if (slot.get() != e) continue;
    }
}

void AnimationState::Apply(Skeleton& sk) const {
    for (const auto& slot : tracks_) {
        const TrackEntry* e = slot.get();
        if (!e || !e->animation) continue;
        if (e->mixingFrom && e->mixDuration > 0 && e->mixingFrom->animation) {
            // Both entries posed fully over the pose before this track, then
            // blended: what only the old entry keys mixes back out too.
            const TrackEntry& f = *e->mixingFrom;
            // The new entry's weight: 0.05 into a mix of 0.2 gives 0.25.
            const float a = std::clamp(e->mixTime / e->mixDuration, 0.0f, 1.0f);
            const std::vector<Bone> base = sk.bones();
            const std::vector<Slot> baseSlots = sk.slots();
            const std::vector<std::uint16_t> baseOrder = sk.drawOrder();
            ApplyAnimation(*f.animation, sk, f.AnimationTime(), 1.0f);
            const std::vector<Bone> from = sk.bones();
            const std::vector<Slot> fromSlots = sk.slots();
            const std::vector<std::uint16_t> fromOrder = sk.drawOrder();
            // The new entry must start from the same base as the old one, or the old entry's pose
            // would show in whatever the new one doesn't key.
            sk.bones() = base;
            sk.slots() = baseSlots;
            sk.drawOrder() = baseOrder;
            ApplyAnimation(*e->animation, sk, e->AnimationTime(), 1.0f);
            auto& bones = sk.bones();
            for (std::size_t i = 0; i < bones.size(); ++i) {
                Bone& b = bones[i];
                const Bone& o = from[i];
                // If only the old entry turns a bone, say to 40 from a base of 0, then at weight
                // 0.25 the bone stands at 30 and eases back to 0.
                b.rotation = o.rotation + Wrap180(b.rotation - o.rotation) * a;
                b.x = Lerp(o.x, b.x, a);
                b.y = Lerp(o.y, b.y, a);
                b.scaleX = Lerp(o.scaleX, b.scaleX, a);
                b.scaleY = Lerp(o.scaleY, b.scaleY, a);
            }
            auto& slots = sk.slots();
            for (std::size_t i = 0; i < slots.size(); ++i) {
                const Color& c = fromSlots[i].color;
                Color& t = slots[i].color;
                t = {Lerp(c.r, t.r, a), Lerp(c.g, t.g, a), Lerp(c.b, t.b, a), Lerp(c.a, t.a, a)};
                // Attachments and draw order can't be blended, so they switch from the old entry
                // to the new one halfway through the mix.
                if (a < 0.5f) slots[i].attachment = fromSlots[i].attachment;
            }
            if (a < 0.5f) sk.drawOrder() = fromOrder;
        } else {
            ApplyAnimation(*e->animation, sk, e->AnimationTime(), 1.0f);
        }
    }
}

}  // namespace engine::skeletal
