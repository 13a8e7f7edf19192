/*
 * Turns a skeleton description into a flat run of bytes and back, with both directions walking one
 * order: atlas and texture names, bones, slots, skins, events, animations. The layout holds no
 * offsets or field tags, so a change on one side has to be matched on the other and in the minimum
 * sizes the decoder hands to Count. Decoding bounds each count before it resizes a list, then
 * tests the reader's state, its end and the finished description, and gives null with a message at
 * the first fault.
 */
#include "engine/skeletal/SkeletonCodec.h"

#include <cstring>

#include "engine/assets/ByteIO.h"
#include "engine/assets/BundleFile.h"

namespace engine::skeletal {
namespace {

// Four floats make 16 bytes, the 16 in the decoder's slot and skin attachment sizes and, with a
// 4-byte time, the 20 of a colour key.
void PutColor(ByteWriter& w, const Color& c) {
    w.F32(c.r);
    w.F32(c.g);
    w.F32(c.b);
    w.F32(c.a);
}
// The reads are separate statements because their order is the layout's. As plain function
// arguments they could be evaluated in another order and swap channels.
Color GetColor(ByteReader& r) {
    Color c;
    c.r = r.F32();
    c.g = r.F32();
    c.b = r.F32();
    c.a = r.F32();
    return c;
}
// Every string of the format is read through this one cap, an event's stringValue included, so
// longer text cannot be stored even where it is not a name.
std::string Name(ByteReader& r) { return r.Str16(kMaxNameLength); }

// Reads a count and checks that that many items of at least `itemSize`
// bytes can follow and that it is within `limit`.
bool Count(ByteReader& r, std::uint32_t n, std::uint32_t limit, std::uint32_t itemSize, const char* what,
           std::string& error) {
    // itemSize is the least an item can take, with its strings and lists empty. Passing therefore
    // bounds the allocation that follows but does not prove that the items are complete: 1000
    // bones at 30 bytes need 30000 bytes left, and longer names can still run past the end.
    if (n > limit || !r.CanHold(n, itemSize)) {
        error = std::string(what) + " count out of bounds or past the end";
        return false;
    }
    return true;
}

}  // namespace

// Writes without validating. Counts and indexes are narrowed to 16 bits untested, so the
// description has to keep the bounds of SkeletonData::Validate already; its largest 16-bit count,
// 8192 timelines, then fits easily.
std::vector<std::uint8_t> EncodeSkeletonData(const SkeletonData& d) {
    ByteWriter w;
    w.U32(kSkeletonMagic);
    w.U16(kSkeletonVersion);
    w.Str16(d.atlasName);
    w.Str16(d.textureName);
    w.U16(static_cast<std::uint16_t>(d.bones.size()));
    for (const auto& b : d.bones) {
        w.Str16(b.name);
        // Signed, because the root bone's parent is -1.
        w.I32(b.parent);
        // Six floats, the 24 in the decoder's bone size. The decoder reads them back one by one in
        // this order.
        for (float f : {b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.length}) w.F32(f);
    }
    w.U16(static_cast<std::uint16_t>(d.slots.size()));
    for (const auto& s : d.slots) {
        w.Str16(s.name);
        w.U16(static_cast<std::uint16_t>(s.bone));
        PutColor(w, s.color);
        w.Str16(s.attachment);
        w.U8(static_cast<std::uint8_t>(s.blend));
        // Only red, green and blue are stored. After decoding, alpha is the 1 that SlotData starts
        // with, which Validate's 0..1 check accepts.
        for (float f : {s.dark.r, s.dark.g, s.dark.b}) w.F32(f);
    }
    w.U16(static_cast<std::uint16_t>(d.skins.size()));
    for (const auto& skin : d.skins) {
        w.Str16(skin.name);
        w.U32(static_cast<std::uint32_t>(skin.entries.size()));
        for (const auto& e : skin.entries) {
            const auto& a = e.attachment;
            w.U16(static_cast<std::uint16_t>(e.slot));
            w.Str16(a.name);
            // This byte decides what follows the common fields: a polygon for clipping, vertices
            // and triangles for a mesh, nothing for a region.
            w.U8(static_cast<std::uint8_t>(a.type));
            w.I32(a.frame);
            PutColor(w, a.color);
            for (float f : {a.x, a.y, a.rotation, a.scaleX, a.scaleY, a.width, a.height}) w.F32(f);
            if (a.type == AttachmentType::Clipping) {
                // An end slot of -1 has no unsigned form, so 0xFFFF stands for it. No real index
                // collides with it, as valid ones stop at 1023.
                w.U16(a.endSlot < 0 ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(a.endSlot));
                w.U16(static_cast<std::uint16_t>(a.vertices.size()));
                for (const auto& v : a.vertices) {
                    w.F32(v.x);
                    w.F32(v.y);
                }
            } else if (a.type == AttachmentType::Mesh) {
                w.U16(static_cast<std::uint16_t>(a.vertices.size()));
                for (std::size_t i = 0; i < a.vertices.size(); ++i) {
                    w.F32(a.vertices[i].x);
                    w.F32(a.vertices[i].y);
                    // A vertex without a texture coordinate gets 0, 0, so that each vertex record
                    // stays 16 bytes and the reader keeps in step.
                    w.F32(i < a.uvs.size() ? a.uvs[i].x : 0);
                    w.F32(i < a.uvs.size() ? a.uvs[i].y : 0);
                }
                // Counts the indexes, not the triangles: two triangles are stored as 6.
                w.U32(static_cast<std::uint32_t>(a.triangles.size()));
                for (auto t : a.triangles) w.U16(t);
            }
        }
    }
    w.U16(static_cast<std::uint16_t>(d.events.size()));
    for (const auto& e : d.events) {
        w.Str16(e.name);
        w.I32(e.intValue);
        w.F32(e.floatValue);
        w.Str16(e.stringValue);
    }
    w.U16(static_cast<std::uint16_t>(d.animations.size()));
    for (const auto& a : d.animations) {
        w.Str16(a.name);
        w.F32(a.duration);
        w.U16(static_cast<std::uint16_t>(a.bones.size()));
        for (const auto& t : a.bones) {
            w.U16(static_cast<std::uint16_t>(t.bone));
            w.U8(static_cast<std::uint8_t>(t.property));
            w.U32(static_cast<std::uint32_t>(t.times.size()));
            // Times and values are parallel lists and the loop is bounded by the times alone, so
            // there must be a value for each time. The other timelines below rely on the same
            // rule.
            for (std::size_t k = 0; k < t.times.size(); ++k) {
                w.F32(t.times[k]);
                w.F32(t.values[k].x);
                w.F32(t.values[k].y);
            }
        }
        w.U16(static_cast<std::uint16_t>(a.attachments.size()));
        for (const auto& t : a.attachments) {
            w.U16(static_cast<std::uint16_t>(t.slot));
            w.U32(static_cast<std::uint32_t>(t.times.size()));
            for (std::size_t k = 0; k < t.times.size(); ++k) {
                w.F32(t.times[k]);
                w.Str16(t.names[k]);
            }
        }
        w.U16(static_cast<std::uint16_t>(a.colors.size()));
        for (const auto& t : a.colors) {
            w.U16(static_cast<std::uint16_t>(t.slot));
            w.U32(static_cast<std::uint32_t>(t.times.size()));
            for (std::size_t k = 0; k < t.times.size(); ++k) {
                w.F32(t.times[k]);
                PutColor(w, t.colors[k]);
            }
        }
        // An animation has just one draw-order and one event timeline, so each is written without
        // a timeline count. When empty they still take 4 bytes each for the key count, the two
        // closing 4s in the decoder's animation size.
        w.U32(static_cast<std::uint32_t>(a.drawOrder.times.size()));
        for (std::size_t k = 0; k < a.drawOrder.times.size(); ++k) {
            w.F32(a.drawOrder.times[k]);
            // An order of length 0 is kept as such, since it means the setup order.
            w.U16(static_cast<std::uint16_t>(a.drawOrder.orders[k].size()));
            for (auto s : a.drawOrder.orders[k]) w.U16(s);
        }
        w.U32(static_cast<std::uint32_t>(a.events.times.size()));
        for (std::size_t k = 0; k < a.events.times.size(); ++k) {
            w.F32(a.events.times[k]);
            w.U16(static_cast<std::uint16_t>(a.events.events[k]));
        }
    }
    // The writer is local and finished, so its buffer can be given up instead of copied.
    return std::move(w.bytes());
}

// The description is built in a local shared pointer and returned only from the last line, so a
// failure at any point drops the partly filled object and the caller sees null.
std::shared_ptr<SkeletonData> DecodeSkeletonData(std::span<const std::uint8_t> bytes, std::string& error) {
    ByteReader r(bytes);
    // The comma expression first stores the message and then yields nullptr as the return value.
    if (r.U32() != kSkeletonMagic) return error = "not a skeleton (magic)", nullptr;
    // Only the exact version is accepted, because the reads below follow one fixed layout. A
    // layout change needs a new number.
    if (auto v = r.U16(); v != kSkeletonVersion)
        return error = "skeleton version " + std::to_string(v) + " unknown", nullptr;
    auto d = std::make_shared<SkeletonData>();
    d->atlasName = Name(r);
    d->textureName = Name(r);
    std::uint32_t n = r.U16();
    // At least 30 bytes a bone: 2 for the length of an empty name, 4 for the parent, 24 for six
    // floats.
    if (!Count(r, n, kMaxBones, 2 + 4 + 24, "bone", error)) return nullptr;
    d->bones.resize(n);
    for (auto& b : d->bones) {
        b.name = Name(r);
        b.parent = r.I32();
        b.x = r.F32();
        b.y = r.F32();
        b.rotation = r.F32();
        b.scaleX = r.F32();
        b.scaleY = r.F32();
        b.length = r.F32();
    }
    n = r.U16();
    // At least 35 bytes a slot: name length, bone, colour, attachment name length, blend, and
    // three floats of dark colour.
    if (!Count(r, n, kMaxSlots, 2 + 2 + 16 + 2 + 1 + 12, "slot", error)) return nullptr;
    d->slots.resize(n);
    for (auto& s : d->slots) {
        s.name = Name(r);
        s.bone = r.U16();
        s.color = GetColor(r);
        s.attachment = Name(r);
        // The enum has a fixed 8-bit base, so it can hold any byte read here. Values that name no
        // blend mode are refused later by Validate, as are unknown attachment types and bone
        // properties.
        s.blend = static_cast<BlendMode>(r.U8());
        s.dark.r = r.F32();
        s.dark.g = r.F32();
        s.dark.b = r.F32();
    }
    n = r.U16();
    if (!Count(r, n, kMaxSkins, 2 + 4, "skin", error)) return nullptr;
    d->skins.resize(n);
    for (auto& skin : d->skins) {
        skin.name = Name(r);
        std::uint32_t entries = r.U32();
        // At least 53 bytes an entry, the size of a region with an empty name. Clipping and mesh
        // data come on top and have their own counts.
        if (!Count(r, entries, kMaxSkinEntries, 2 + 2 + 1 + 4 + 16 + 28, "skin attachment", error)) return nullptr;
        skin.entries.resize(entries);
        for (auto& e : skin.entries) {
            auto& a = e.attachment;
            e.slot = r.U16();
            a.name = Name(r);
            a.type = static_cast<AttachmentType>(r.U8());
            a.frame = r.I32();
            a.color = GetColor(r);
            a.x = r.F32();
            a.y = r.F32();
            a.rotation = r.F32();
            a.scaleX = r.F32();
            a.scaleY = r.F32();
            a.width = r.F32();
            a.height = r.F32();
            if (a.type == AttachmentType::Clipping) {
                const std::uint16_t end = r.U16();
                // Undoes the writer's substitute for -1; any other value is taken as a slot index
                // and range-checked in Validate.
                a.endSlot = end == 0xFFFF ? -1 : end;
                std::uint32_t verts = r.U16();
                if (!Count(r, verts, kMaxClipVertices, 8, "clipping vertex", error)) return nullptr;
                a.vertices.resize(verts);
                // Braces guarantee left-to-right evaluation, so x is read before y.
                for (auto& v : a.vertices) v = {r.F32(), r.F32()};
                continue;
            }
            // A region ends here, and so does an unknown type, which is read as if it had no
            // further data and refused by Validate.
            if (a.type != AttachmentType::Mesh) continue;
            std::uint32_t verts = r.U16();
            if (!Count(r, verts, kMaxMeshVertices, 16, "mesh vertex", error)) return nullptr;
            a.vertices.resize(verts);
            a.uvs.resize(verts);
            for (std::uint32_t i = 0; i < verts; ++i) {
                a.vertices[i] = {r.F32(), r.F32()};
                a.uvs[i] = {r.F32(), r.F32()};
            }
            std::uint32_t tris = r.U32();
            // The limit is on indexes: 4096 * 6 = 24576, or 8192 triangles.
            if (!Count(r, tris, kMaxMeshVertices * 6, 2, "mesh triangle", error)) return nullptr;
            a.triangles.resize(tris);
            for (auto& t : a.triangles) t = r.U16();
        }
    }
    n = r.U16();
    if (!Count(r, n, kMaxEvents, 2 + 4 + 4 + 2, "event", error)) return nullptr;
    d->events.resize(n);
    for (auto& e : d->events) {
        e.name = Name(r);
        e.intValue = r.I32();
        e.floatValue = r.F32();
        e.stringValue = Name(r);
    }
    n = r.U16();
    // At least 20 bytes an animation: name length, duration, three 16-bit timeline counts and two
    // 32-bit key counts, all zero.
    if (!Count(r, n, kMaxAnimations, 2 + 4 + 2 + 2 + 2 + 4 + 4, "animation", error)) return nullptr;
    d->animations.resize(n);
    for (auto& a : d->animations) {
        a.name = Name(r);
        a.duration = r.F32();
        std::uint32_t count = r.U16();
        // Each of the three timeline kinds is held to the limit alone here; Validate later holds
        // their sum to it.
        if (!Count(r, count, kMaxTimelines, 2 + 1 + 4, "bone timeline", error)) return nullptr;
        a.bones.resize(count);
        for (auto& t : a.bones) {
            t.bone = r.U16();
            t.property = static_cast<BoneProperty>(r.U8());
            std::uint32_t keys = r.U32();
            if (!Count(r, keys, kMaxKeys, 12, "bone key", error)) return nullptr;
            // The keys in one piece (their count was checked to fit), read
            // as the reader's own floats are: host order.
            const std::span<const std::uint8_t> bytes = r.Take(std::size_t{keys} * 12);
            t.times.resize(keys);
            t.values.resize(keys);
            for (std::uint32_t k = 0; k < keys; ++k) {
                // Key k starts at byte k * 12, so key 2 has its time at 24, x at 28 and y at 32.
                // The address need not be aligned for a float, hence memcpy instead of a cast
                // pointer.
                const std::uint8_t* p = bytes.data() + std::size_t{k} * 12;
                std::memcpy(&t.times[k], p, 4);
                std::memcpy(&t.values[k].x, p + 4, 4);
                std::memcpy(&t.values[k].y, p + 8, 4);
            }
        }
        count = r.U16();
        if (!Count(r, count, kMaxTimelines, 2 + 4, "attachment timeline", error)) return nullptr;
        a.attachments.resize(count);
        for (auto& t : a.attachments) {
            t.slot = r.U16();
            std::uint32_t keys = r.U32();
            // A key takes 6 bytes or more: its time and the length of a name that may be empty,
            // meaning no attachment.
            if (!Count(r, keys, kMaxKeys, 6, "attachment key", error)) return nullptr;
            t.times.resize(keys);
            t.names.resize(keys);
            for (std::uint32_t k = 0; k < keys; ++k) {
                t.times[k] = r.F32();
                t.names[k] = Name(r);
            }
        }
        count = r.U16();
        if (!Count(r, count, kMaxTimelines, 2 + 4, "colour timeline", error)) return nullptr;
        a.colors.resize(count);
        for (auto& t : a.colors) {
            t.slot = r.U16();
            std::uint32_t keys = r.U32();
            if (!Count(r, keys, kMaxKeys, 20, "colour key", error)) return nullptr;
            t.times.resize(keys);
            t.colors.resize(keys);
            for (std::uint32_t k = 0; k < keys; ++k) {
                t.times[k] = r.F32();
                t.colors[k] = GetColor(r);
            }
        }
        std::uint32_t keys = r.U32();
        if (!Count(r, keys, kMaxKeys, 6, "draw-order key", error)) return nullptr;
        a.drawOrder.times.resize(keys);
        a.drawOrder.orders.resize(keys);
        for (std::uint32_t k = 0; k < keys; ++k) {
            a.drawOrder.times[k] = r.F32();
            std::uint32_t len = r.U16();
            // An order cannot list more than the slot limit. Whether it names each slot exactly
            // once is left to Validate, which knows the slot count.
            if (!Count(r, len, kMaxSlots, 2, "draw-order entry", error)) return nullptr;
            a.drawOrder.orders[k].resize(len);
            for (auto& s : a.drawOrder.orders[k]) s = r.U16();
        }
        keys = r.U32();
        if (!Count(r, keys, kMaxKeys, 6, "event key", error)) return nullptr;
        a.events.times.resize(keys);
        a.events.events.resize(keys);
        for (std::uint32_t k = 0; k < keys; ++k) {
            a.events.times[k] = r.F32();
            a.events.events[k] = r.U16();
        }
    }
    // The single reads above are not tested one by one, so the reader's state must be asked before
    // the values are relied on. Asking first also reports a short payload as such, not as some odd
    // value found by Validate.
    if (!r.ok()) return error = "skeleton payload past the end", nullptr;
    // Leftover bytes mean that the writer and this reader disagree on the layout, even if the
    // values read look sound.
    if (!r.AtEnd()) return error = "skeleton payload has trailing bytes", nullptr;
    // The atlas is not set yet, so this pass checks frames only for being non-negative.
    if (auto why = d->Validate(); !why.empty()) return error = why, nullptr;
    return d;
}

}  // namespace engine::skeletal
