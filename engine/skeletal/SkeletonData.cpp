/*
 * Answers lookups by name in a skeleton description, makes its shared materials on demand and
 * checks that the whole description holds together. Lookups scan a list and return the first
 * match, which is why validation insists on unique names. Validation goes from bones through
 * slots, skins and events to animations, since the later parts hold indexes into the earlier ones,
 * and stops at the first fault with a text naming the place. The materials are cached in the
 * object, so the texture has to be set before the first one is asked for.
 */
#include "engine/skeletal/SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/render/Shader.h"

namespace engine::skeletal {
namespace {

// A linear scan in which the first match wins; -1 means that no item has the name.
template <class T> int IndexByName(const std::vector<T>& items, std::string_view name) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

// For each of `n` items, whether an earlier item has the same key: what
// "the lookup by key does not find this item itself" means, without a
// lookup per item (a sort of the keys instead).
template <class Key>
std::vector<bool> Repeats(std::size_t n, Key key) {
    using K = decltype(key(std::size_t{0}));
    // Each key is paired with its index, so sorting puts equal keys side by side with the earliest
    // item first. Names a, b, a sort to (a,0), (a,2), (b,1), and only item 2 is marked as a
    // repeat.
    std::vector<std::pair<K, std::size_t>> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) order.emplace_back(key(i), i);
    std::sort(order.begin(), order.end());
    std::vector<bool> repeated(n);
    // Comparing with the left neighbour is enough after the sort. The first of a run stays
    // unmarked, and an empty or single-item list never enters the loop.
    for (std::size_t i = 1; i < order.size(); ++i)
        if (order[i].first == order[i - 1].first) repeated[order[i].second] = true;
    return repeated;
}
// The keys are views into the items' own names. They are used only inside the call, so no string
// has to be copied.
template <class T> std::vector<bool> RepeatedNames(const std::vector<T>& items) {
    return Repeats(items.size(), [&](std::size_t i) { return std::string_view(items[i].name); });
}

// The bound applies to the magnitude, so negative numbers pass, lengths and sizes included.
bool Usable(float f) { return std::isfinite(f) && std::fabs(f) <= kMaxCoordinate; }

// Every turn the same way round, and some area: the clipper walks its edges
// as the inside of one half-plane each.
bool ConvexPolygon(const std::vector<Vector2>& p) {
    // The caller has already made sure of 3 or more finite points. For the square (0,0), (1,0),
    // (1,1), (0,1) each corner's cross product is 1 and the area sum is 2, so it passes; listed
    // the other way round, both turn negative and it passes too.
    const std::size_t n = p.size();
    double sign = 0, area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2 &a = p[i], &b = p[(i + 1) % n], &c = p[(i + 2) % n];
        // Widening one operand first makes the whole calculation double. Coordinates reach 1e6, so
        // products reach about 4e12, where float rounding could flip the sign of a slight turn.
        const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) -
                             (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
        // A zero means that the three points lie on a line or two coincide. That is no turn, so
        // the sign seen so far is kept.
        if (cross != 0) {
            if (sign != 0 && (cross > 0) != (sign > 0)) return false;
            sign = cross;
        }
        // Adds up twice the signed area, positive or negative by winding.
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    // Points that all lie on one line show no opposing turns in some orders, so the area has to
    // refuse them. The small threshold absorbs rounding.
    return std::fabs(area) > 1e-12;
}
bool Usable(Vector2 v) { return Usable(v.x) && Usable(v.y); }
// Alpha is held to 0..1 like the other channels. The finite test is needed for NaN, which would
// slip through both comparisons.
bool UsableColor(const Color& c) {
    for (float f : {c.r, c.g, c.b, c.a})
        if (!std::isfinite(f) || f < 0 || f > 1) return false;
    return true;
}

// Times of one timeline: as many as its values, finite, from 0, never
// decreasing, within the animation. Null when they are, else why not (the
// caller names the timeline only then: most assets are sound).
const char* CheckTimes(const std::vector<float>& times, std::size_t values, float duration) {
    // The returned texts begin with a colon because callers append them to the name of the
    // timeline. With a duration of 1, times 0, 0.5, 0.5, 1 pass, while 0, 0.6, 0.5 fail at the
    // third. A timeline without keys passes.
    if (times.size() != values) return ": key count differs from value count";
    if (times.size() > kMaxKeys) return ": too many keys";
    // Starting from 0 makes the order test refuse a negative first key as well.
    float last = 0;
    for (float t : times) {
        if (!std::isfinite(t) || t < last || t > duration) return ": key times out of order or range";
        last = t;
    }
    return nullptr;
}

}  // namespace

// The pointer leads into entries, so it holds only while that list is neither changed nor
// destroyed. Null means that this skin has no such attachment in the slot; no other skin is tried
// here.
const Attachment* Skin::Find(int slot, std::string_view name) const {
    for (const auto& e : entries)
        if (e.slot == slot && e.attachment.name == name) return &e.attachment;
    return nullptr;
}

int SkeletonData::FindBone(std::string_view name) const { return IndexByName(bones, name); }
int SkeletonData::FindSlot(std::string_view name) const { return IndexByName(slots, name); }
int SkeletonData::FindEvent(std::string_view name) const { return IndexByName(events, name); }
// Turns the index into a pointer into skins, with null in place of -1. Adding or removing skins
// can leave it dangling; FindAnimation works the same way.
const Skin* SkeletonData::FindSkin(std::string_view name) const {
    int i = IndexByName(skins, name);
    return i < 0 ? nullptr : &skins[static_cast<std::size_t>(i)];
}
const Animation* SkeletonData::FindAnimation(std::string_view name) const {
    int i = IndexByName(animations, name);
    return i < 0 ? nullptr : &animations[static_cast<std::size_t>(i)];
}

// Two cache entries serve the blend modes: Additive takes the second, any other value the first.
// The method is const but fills the mutable cache, and all users of this description share the
// result, so a change to the material shows on each of them.
std::shared_ptr<Material> SkeletonData::SharedMaterial(BlendMode blend) const {
    auto& slot = materials_[blend == BlendMode::Additive ? 1 : 0];
    // Name and texture are read only on this first use. A texture assigned afterwards does not
    // reach a material that already exists.
    if (!slot) {
        slot = std::make_shared<Material>(Shader::Find(kSkeletonShaderName));
        slot->set_shaderName(std::string(kSkeletonShaderName));
        slot->set_name(name() + (blend == BlendMode::Additive ? " Additive" : " Normal"));
        slot->set_mainTexture(texture);
        // Bundle textures hold straight colour.
        slot->SetFloat("_StraightAlphaInput", 1);
        // The normal material sets no blend factors here and keeps those it was created with.
        if (blend == BlendMode::Additive) {
            // Premultiplied colour added to the target: one, one.
            slot->SetFloat("_SrcBlend", 1);
            slot->SetFloat("_DstBlend", 1);
        }
    }
    return slot;
}

// The order of the checks matters: an index is tested before it is used to fetch a name for a
// message, and counts are tested before loops run over them.
std::string SkeletonData::Validate() const {
    if (bones.empty()) return "bones: a skeleton has at least its root bone";
    if (bones.size() > kMaxBones) return "bones: too many";
    if (slots.size() > kMaxSlots) return "slots: too many";
    // At least one skin is required, as the slot checks below read skins.front().
    if (skins.empty() || skins.size() > kMaxSkins) return "skins: one to " + std::to_string(kMaxSkins) + " skins";
    if (events.size() > kMaxEvents) return "events: too many";
    if (animations.size() > kMaxAnimations) return "animations: too many";
    // -1 means that no atlas is attached, and then a frame's upper bound goes unchecked. Once an
    // atlas of 10 frames is set, frame 10 is refused, so a description has to be validated again
    // after that.
    const int frames = atlas ? static_cast<int>(atlas->frames.size()) : -1;
    const std::vector<bool> boneRepeated = RepeatedNames(bones);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const auto& b = bones[i];
        // A lambda, so that the text is put together only when something is wrong. The later ones
        // serve the same end.
        auto where = [&] { return "bones[" + std::to_string(i) + "] '" + b.name + "'"; };
        if (b.name.empty() || boneRepeated[i]) return where() + ": name empty or repeated";
        // Bone 3 may have parent 0, 1 or 2. This rules out cycles and lets one forward pass over
        // the bones meet each parent before its children.
        if (i == 0 ? b.parent != -1 : (b.parent < 0 || b.parent >= static_cast<int>(i)))
            return where() + ": parent must be an earlier bone (the root has none)";
        for (float f : {b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.length})
            if (!Usable(f)) return where() + ": number not finite or out of range";
    }
    const std::vector<bool> slotRepeated = RepeatedNames(slots);
    // The default skin's attachments by (slot, name), for the slots' own.
    std::vector<std::pair<int, std::string_view>> defaults;
    // The views point into the first skin's entries, which do not change during the check. Their
    // slots are not checked yet, but they are only compared here, not used as indexes.
    defaults.reserve(skins.front().entries.size());
    for (const auto& e : skins.front().entries) defaults.emplace_back(e.slot, e.attachment.name);
    std::sort(defaults.begin(), defaults.end());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto& s = slots[i];
        auto where = [&] { return "slots[" + std::to_string(i) + "] '" + s.name + "'"; };
        if (s.name.empty() || slotRepeated[i]) return where() + ": name empty or repeated";
        if (s.bone < 0 || s.bone >= static_cast<int>(bones.size())) return where() + ": names a missing bone";
        if (!UsableColor(s.color) || !UsableColor(s.dark)) return where() + ": colour out of 0..1";
        if (s.blend != BlendMode::Normal && s.blend != BlendMode::Additive) return where() + ": blend unknown";
        // An empty attachment means none and needs no match. The search relies on defaults being
        // sorted by the same pair order.
        if (!s.attachment.empty() &&
            !std::binary_search(defaults.begin(), defaults.end(),
                                std::pair<int, std::string_view>(static_cast<int>(i), s.attachment)))
            return where() + ": attachment '" + s.attachment + "' is not in the default skin";
    }
    for (std::size_t k = 0; k < skins.size(); ++k) {
        const auto& skin = skins[k];
        auto where = [&] { return "skins[" + std::to_string(k) + "] '" + skin.name + "'"; };
        // The lookup returns the first skin of that name, so a later one with the same name gets a
        // different address back. The scan for each skin stays cheap with at most 256 of them.
        if (skin.name.empty() || FindSkin(skin.name) != &skin) return where() + ": name empty or repeated";
        if (skin.entries.size() > kMaxSkinEntries) return where() + ": too many attachments";
        // The key is slot and name together: "arm" may occur in slot 0 and again in slot 1, but
        // not twice in slot 0.
        const std::vector<bool> entryRepeated = Repeats(skin.entries.size(), [&](std::size_t i) {
            return std::pair<int, std::string_view>(skin.entries[i].slot, skin.entries[i].attachment.name);
        });
        for (std::size_t ei = 0; ei < skin.entries.size(); ++ei) {
            const auto& e = skin.entries[ei];
            const auto& a = e.attachment;
            auto at = [&] { return where() + " attachment '" + a.name + "'"; };
            if (e.slot < 0 || e.slot >= static_cast<int>(slots.size())) return at() + ": names a missing slot";
            if (a.name.empty() || entryRepeated[ei]) return at() + ": name empty or repeated in its slot";
            // A clipping attachment draws no frame, so its frame number is left alone.
            if (a.type != AttachmentType::Clipping && (a.frame < 0 || (frames >= 0 && a.frame >= frames)))
                return at() + ": frame outside the atlas";
            if (!UsableColor(a.color)) return at() + ": colour out of 0..1";
            for (float f : {a.x, a.y, a.rotation, a.scaleX, a.scaleY, a.width, a.height})
                if (!Usable(f)) return at() + ": number not finite or out of range";
            if (a.type == AttachmentType::Mesh) {
                // The equal sizes also let the loop below index vertices and uvs with one counter.
                if (a.vertices.size() < 3 || a.vertices.size() > kMaxMeshVertices || a.uvs.size() != a.vertices.size())
                    return at() + ": a mesh has 3 to " + std::to_string(kMaxMeshVertices) + " vertices, one uv each";
                if (a.triangles.empty() || a.triangles.size() % 3 != 0 || a.triangles.size() > kMaxMeshVertices * 6)
                    return at() + ": triangles not in threes or too many";
                // The indexes are unsigned, so only the upper end needs a test: with 4 vertices, 3
                // is the last one allowed.
                for (auto t : a.triangles)
                    if (t >= a.vertices.size()) return at() + ": triangle index past the vertices";
                for (std::size_t v = 0; v < a.vertices.size(); ++v)
                    if (!Usable(a.vertices[v]) || !Usable(a.uvs[v])) return at() + ": vertex not finite";
            } else if (a.type == AttachmentType::Clipping) {
                if (a.vertices.size() < 3 || a.vertices.size() > kMaxClipVertices)
                    return at() + ": a clipping polygon has 3 to " + std::to_string(kMaxClipVertices) + " vertices";
                for (const auto& v : a.vertices)
                    if (!Usable(v)) return at() + ": vertex not finite";
                // Comes after the count and number checks, because the convexity test calculates
                // with these points.
                if (!ConvexPolygon(a.vertices)) return at() + ": the clipping polygon is not convex";
                // -1 is allowed and means that clipping goes on for all that follows.
                if (a.endSlot < -1 || a.endSlot >= static_cast<int>(slots.size()))
                    return at() + ": end names a missing slot";
            } else if (a.type != AttachmentType::Region) {
                // Reached by a type byte that the decoder took over unchecked. A region needs no
                // checks beyond the common ones above.
                return at() + ": type unknown";
            }
        }
    }
    const std::vector<bool> eventRepeated = RepeatedNames(events);
    // The float only has to be finite and is not held to the coordinate bound; the integer may be
    // anything.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].name.empty() || eventRepeated[i] ||
            !std::isfinite(events[i].floatValue))
            return "events[" + std::to_string(i) + "]: name empty or repeated, or number not finite";
    const std::vector<bool> animationRepeated = RepeatedNames(animations);
    for (std::size_t n = 0; n < animations.size(); ++n) {
        const auto& anim = animations[n];
        auto where = [&] { return "animations[" + std::to_string(n) + "] '" + anim.name + "'"; };
        if (anim.name.empty() || animationRepeated[n]) return where() + ": name empty or repeated";
        // Zero is a valid duration, but the key times must then all be 0.
        if (!Usable(anim.duration) || anim.duration < 0) return where() + ": duration not finite or negative";
        // The limit covers the three kinds together, which is stricter than the decoder's limit on
        // each.
        if (anim.bones.size() + anim.attachments.size() + anim.colors.size() > kMaxTimelines)
            return where() + ": too many timelines";
        for (const auto& t : anim.bones) {
            // Must come before the time check, whose message reads bones[t.bone].
            if (t.bone < 0 || t.bone >= static_cast<int>(bones.size())) return where() + ": names a missing bone";
            // The enum is unsigned, so one comparison with its highest value covers it. A property
            // added after Scale has to be taken in here.
            if (t.property > BoneProperty::Scale) return where() + ": bone timeline kind unknown";
            if (const char* e = CheckTimes(t.times, t.values.size(), anim.duration))
                return where() + " bone '" + bones[t.bone].name + "'" + e;
            for (const auto& v : t.values)
                if (!Usable(v)) return where() + ": bone key not finite";
        }
        for (const auto& t : anim.attachments) {
            if (t.slot < 0 || t.slot >= static_cast<int>(slots.size())) return where() + ": names a missing slot";
            if (const char* e = CheckTimes(t.times, t.names.size(), anim.duration))
                return where() + " slot '" + slots[t.slot].name + "'" + e;
        }
        for (const auto& t : anim.colors) {
            if (t.slot < 0 || t.slot >= static_cast<int>(slots.size())) return where() + ": names a missing slot";
            if (const char* e = CheckTimes(t.times, t.colors.size(), anim.duration))
                return where() + " slot '" + slots[t.slot].name + "'" + e;
            for (const auto& c : t.colors)
                if (!UsableColor(c)) return where() + ": colour key out of 0..1";
        }
        if (const char* e = CheckTimes(anim.drawOrder.times, anim.drawOrder.orders.size(), anim.duration))
            return where() + " draw order" + e;
        for (const auto& order : anim.drawOrder.orders) {
            // An empty order stands for the setup order and lists nothing to check.
            if (order.empty()) continue;
            // Matching length, indexes in range and no repeats together make the order a
            // permutation. For 3 slots 2, 0, 1 passes, and 0, 0, 1 fails at the second 0.
            if (order.size() != slots.size()) return where() + ": a draw order lists every slot once";
            std::vector<bool> seen(slots.size());
            for (auto s : order) {
                // The range test comes first, as it guards the access to seen.
                if (s >= slots.size() || seen[s]) return where() + ": a draw order lists every slot once";
                seen[s] = true;
            }
        }
        if (const char* e = CheckTimes(anim.events.times, anim.events.events.size(), anim.duration))
            return where() + " events" + e;
        // Event keys hold indexes into the description's events, not names, so reordering those
        // events means rewriting the keys.
        for (int ev : anim.events.events)
            if (ev < 0 || ev >= static_cast<int>(events.size())) return where() + ": names a missing event";
    }
    // An empty text is the only sign of success, so each failure above has to return a non-empty
    // one.
    return {};
}

}  // namespace engine::skeletal
