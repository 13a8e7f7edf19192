/*
 * Turns a JSON description of a skeleton into SkeletonData and stops at the first thing it can't
 * accept. Reader goes through the sections in a fixed order, because names in later sections are
 * looked up in what earlier ones have already put into the output and are stored as indexes. Its
 * helpers check type, range and spelling, and throw a Fault with the path of the field.
 * ReadSkeletonDescription turns that Fault into its two text results, then has the finished data
 * validate itself. The output is filled along the way, so a failure leaves it partly filled.
 */
#include "engine/skeletal/SkeletonDescription.h"

#include <cmath>
#include <set>

namespace engine::skeletal {
namespace {

using json = nlohmann::json;

// A failure carries the field and the reason up to the caller.
struct Fault {
    std::string field, why;
};

// Holds references to the atlas and the output, so both must outlive it. Sections are appended to
// the output without clearing it first: names already there would count as repeated, so it should
// start out empty.
class Reader {
public:
    Reader(const FrameInfo& atlas, SkeletonData& out) : atlas_(atlas), out_(out) {}

    // The call order matters, while the order of the keys in the JSON does not. Slots look up
    // bones, skins look up slots, and animations look up bones, slots, skins and events, so moving
    // a call up would make valid names look missing.
    void Read(const json& d) {
        if (!d.is_object()) throw Fault{"(root)", "must be an object"};
        Known(d, "(root)", {"bones", "slots", "skins", "events", "animations"});
        ReadBones(Array(d, "bones", "bones", true));
        ReadSlotsShallow(Array(d, "slots", "slots", false));
        ReadSkins(Array(d, "skins", "skins", false));
        ReadEvents(Array(d, "events", "events", false));
        ReadAnimations(Array(d, "animations", "animations", false));
        // Setup attachments are checked once the skins exist.
        for (std::size_t i = 0; i < out_.slots.size(); ++i)
            if (!out_.slots[i].attachment.empty() &&
                !out_.skins.front().Find(static_cast<int>(i), out_.slots[i].attachment))
                throw Fault{"slots[" + std::to_string(i) + "].attachment",
                            "'" + out_.slots[i].attachment + "' is not in the default skin"};
    }

private:
    // Refusing unknown keys catches misspellings: "scalex" would otherwise be passed over and the
    // scale would quietly stay 1. Callers check is_object first, since it.key() works on objects
    // only.
    static void Known(const json& o, const std::string& field, std::initializer_list<const char*> keys) {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* k : keys) ok = ok || it.key() == k;
            if (!ok) throw Fault{field + "." + it.key(), "unknown key"};
        }
    }
    // Returns a reference into the description, so that must stay alive while the result is used.
    // An absent optional key gives a static empty array, which keeps the reference valid and lets
    // callers loop without a special case. An explicit null counts as present and is refused.
    static const json& Array(const json& o, const char* key, const std::string& field, bool required) {
        static const json empty = json::array();
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) throw Fault{field, "missing"};
            return empty;
        }
        if (!it->is_array()) throw Fault{field, "must be an array"};
        return *it;
    }
    // The range is checked on the double, before narrowing to float. This one limit covers
    // whatever is read through here, including rotations, key times and event values, not just
    // positions.
    static float Num(const json& v, const std::string& field) {
        if (!v.is_number()) throw Fault{field, "must be a number"};
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate) throw Fault{field, "must be a finite number within 1e6"};
        return static_cast<float>(d);
    }
    // The default applies only when the key is absent. A key that is present with null goes on to
    // the other Num and fails as not a number.
    static float Num(const json& o, const char* key, const std::string& field, float def) {
        auto it = o.find(key);
        return it == o.end() ? def : Num(*it, field + "." + key);
    }
    // Null counts as absent here, unlike in Num and Array. A required text may still be empty,
    // which is why callers that need a name also test empty(). The limit counts bytes, so text
    // with multi-byte characters reaches it with fewer than 1024 characters.
    static std::string Text(const json& o, const char* key, const std::string& field, bool required) {
        auto it = o.find(key);
        if (it == o.end() || it->is_null()) {
            if (required) throw Fault{field + "." + key, "missing"};
            return {};
        }
        if (!it->is_string()) throw Fault{field + "." + key, "must be a text"};
        auto s = it->get<std::string>();
        if (s.size() > 1024) throw Fault{field + "." + key, "longer than 1024 bytes"};
        return s;
    }
    // Alpha stays 1 when three numbers are given: [1, 0.5, 0] becomes {1, 0.5, 0, 1}. Components
    // outside 0..1 are refused, not clamped.
    static Color ColorOf(const json& v, const std::string& field) {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw Fault{field, "must be 3 or 4 numbers"};
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            c[i] = Num(v[i], field + "[" + std::to_string(i) + "]");
            if (c[i] < 0 || c[i] > 1) throw Fault{field, "colour components lie in 0..1"};
        }
        return {c[0], c[1], c[2], c[3]};
    }
    // Wraps the Find methods, which give a negative number for an unknown name. Passing each
    // result through here keeps such a number from being stored as an index.
    int Index(int found, const std::string& name, const std::string& field, const char* what) const {
        if (found < 0) throw Fault{field, "names a missing " + std::string(what) + " '" + name + "'"};
        return found;
    }

    // Each bone is pushed only after its parent was found among those already pushed, so a
    // parent's index is lower than its child's. That rules out cycles, and a bone naming itself
    // fails too, as it isn't in the list yet. With "root" first, a second bone with parent "root"
    // gets parent 0.
    void ReadBones(const json& a) {
        if (a.empty()) throw Fault{"bones", "a skeleton has at least its root bone"};
        if (a.size() > kMaxBones) throw Fault{"bones", "too many"};
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string f = "bones[" + std::to_string(i) + "]";
            const json& b = a[i];
            if (!b.is_object()) throw Fault{f, "must be an object"};
            Known(b, f, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY", "length"});
            BoneData bone;
            bone.name = Text(b, "name", f, true);
            if (bone.name.empty() || out_.FindBone(bone.name) >= 0) throw Fault{f + ".name", "empty or repeated"};
            const std::string parent = Text(b, "parent", f, false);
            // The root's parent field is not assigned and keeps the value BoneData starts with.
            if (i == 0 && !parent.empty()) throw Fault{f + ".parent", "the first bone is the root and has no parent"};
            if (i > 0) {
                if (parent.empty()) throw Fault{f + ".parent", "missing (only the first bone is a root)"};
                // Parents come first: a bone names only bones listed before it.
                bone.parent = Index(out_.FindBone(parent), parent, f + ".parent", "earlier bone");
            }
            bone.x = Num(b, "x", f, 0);
            bone.y = Num(b, "y", f, 0);
            bone.rotation = Num(b, "rotation", f, 0);
            bone.scaleX = Num(b, "scaleX", f, 1);
            bone.scaleY = Num(b, "scaleY", f, 1);
            bone.length = Num(b, "length", f, 0);
            out_.bones.push_back(std::move(bone));
        }
    }

    // The setup attachment is stored as a bare name here, because the skins that define it are
    // read later. Read comes back to check it.
    void ReadSlotsShallow(const json& a) {
        if (a.size() > kMaxSlots) throw Fault{"slots", "too many"};
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string f = "slots[" + std::to_string(i) + "]";
            const json& s = a[i];
            if (!s.is_object()) throw Fault{f, "must be an object"};
            Known(s, f, {"name", "bone", "color", "dark", "attachment", "blend"});
            SlotData slot;
            slot.name = Text(s, "name", f, true);
            if (slot.name.empty() || out_.FindSlot(slot.name) >= 0) throw Fault{f + ".name", "empty or repeated"};
            const std::string bone = Text(s, "bone", f, true);
            slot.bone = Index(out_.FindBone(bone), bone, f + ".bone", "bone");
            if (auto c = s.find("color"); c != s.end()) slot.color = ColorOf(*c, f + ".color");
            if (auto c = s.find("dark"); c != s.end()) {
                // ColorOf would accept a fourth number, so the length is tested first. A value
                // that isn't an array falls through and gets ColorOf's own message.
                if (c->is_array() && c->size() != 3) throw Fault{f + ".dark", "must be 3 numbers"};
                slot.dark = ColorOf(*c, f + ".dark");
            }
            slot.attachment = Text(s, "attachment", f, false);
            const std::string blend = Text(s, "blend", f, false);
            // An absent, empty or "normal" blend leaves the value SlotData starts with.
            if (blend == "additive") slot.blend = BlendMode::Additive;
            else if (!blend.empty() && blend != "normal") throw Fault{f + ".blend", "must be normal or additive"};
            out_.slots.push_back(std::move(slot));
        }
    }

    // A name gives the first frame of the animation at the same position in the atlas: names and
    // animationList run in parallel, so the loop stops at the shorter one. If a name occurs twice,
    // the first match wins.
    int Frame(const json& v, const std::string& field) const {
        if (v.is_string()) {
            const auto name = v.get<std::string>();
            for (std::size_t i = 0; i < atlas_.names.size() && i < atlas_.animationList.size(); ++i)
                if (atlas_.names[i] == name) return atlas_.animationList[i].start;
            throw Fault{field, "frame '" + name + "' is not named in the atlas"};
        }
        // The integer test comes first, so 2.0 is refused even though it is whole. The bounds are
        // compared as long long before the cast to int, so a huge number can't wrap into range. An
        // atlas of 8 frames accepts 0 to 7.
        if (!v.is_number_integer() || v.get<long long>() < 0 ||
            v.get<long long>() >= static_cast<long long>(atlas_.frames.size()))
            throw Fault{field, "must be a frame index of the atlas or a frame name"};
        return static_cast<int>(v.get<long long>());
    }

    // Skins hold a flat list of entries, each pairing a slot index with an attachment, built from
    // the nested JSON objects keyed by slot name and then attachment name.
    void ReadSkins(const json& a) {
        if (a.size() > kMaxSkins) throw Fault{"skins", "too many"};
        // With no skins listed, an empty default skin is added, because Read calls skins.front()
        // for any slot with a setup attachment.
        if (a.empty()) out_.skins.push_back({"default", {}});
        for (std::size_t k = 0; k < a.size(); ++k) {
            const std::string f = "skins[" + std::to_string(k) + "]";
            const json& s = a[k];
            if (!s.is_object()) throw Fault{f, "must be an object"};
            Known(s, f, {"name", "attachments"});
            Skin skin;
            skin.name = Text(s, "name", f, true);
            if (skin.name.empty() || out_.FindSkin(skin.name)) throw Fault{f + ".name", "empty or repeated"};
            // Read checks setup attachments against the first skin and calls it the default one,
            // so position and name must agree.
            if (k == 0 && skin.name != "default") throw Fault{f + ".name", "the first skin is 'default'"};
            auto at = s.find("attachments");
            if (at != s.end()) {
                if (!at->is_object()) throw Fault{f + ".attachments", "must be an object of slots"};
                for (auto slot = at->begin(); slot != at->end(); ++slot) {
                    const std::string sf = f + ".attachments." + slot.key();
                    const int si = Index(out_.FindSlot(slot.key()), slot.key(), sf, "slot");
                    if (!slot->is_object()) throw Fault{sf, "must be an object of attachments"};
                    for (auto it = slot->begin(); it != slot->end(); ++it)
                        skin.entries.push_back({si, ReadAttachment(it.key(), *it, sf + "." + it.key())});
                    // The count runs over the whole skin, not one slot. The slot named in the
                    // fault is the one whose entries took the total over the limit.
                    if (skin.entries.size() > kMaxSkinEntries) throw Fault{sf, "too many attachments"};
                }
            }
            out_.skins.push_back(std::move(skin));
        }
    }

    // The types share one key list and then part ways: clipping returns after its polygon and end
    // slot, a region after its frame, placement and size, and a mesh goes on to vertices, uvs and
    // triangles. Keys of another type pass the spelling check but are not read.
    Attachment ReadAttachment(const std::string& name, const json& o, const std::string& f) const {
        if (!o.is_object()) throw Fault{f, "must be an object"};
        Known(o, f, {"type", "frame", "color", "x", "y", "rotation", "scaleX", "scaleY", "width", "height", "vertices",
                     "uvs", "triangles", "end"});
        Attachment a;
        a.name = name;
        const std::string type = Text(o, "type", f, false);
        if (type == "mesh") a.type = AttachmentType::Mesh;
        else if (type == "clipping") a.type = AttachmentType::Clipping;
        else if (!type.empty() && type != "region") throw Fault{f + ".type", "must be region, mesh or clipping"};
        // Reads a required list of [a, b] pairs. It sets no limit on the length, so each caller
        // checks the count afterwards.
        auto pairs = [&](const char* key, std::vector<Vector2>& out) {
            const json& v = Array(o, key, f + "." + key, true);
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::string pf = f + "." + key + "[" + std::to_string(i) + "]";
                if (!v[i].is_array() || v[i].size() != 2) throw Fault{pf, "must be 2 numbers"};
                out.push_back({Num(v[i][0], pf), Num(v[i][1], pf)});
            }
        };
        if (a.type == AttachmentType::Clipping) {
            // A polygon and the slot it clips up to; no frame, nothing drawn.
            pairs("vertices", a.vertices);
            if (a.vertices.size() < 3 || a.vertices.size() > kMaxClipVertices)
                throw Fault{f + ".vertices", "a clipping polygon has 3 to 64 vertices"};
            const std::string end = Text(o, "end", f, false);
            // All slots are known by now, so the end may name any of them. Without one, endSlot
            // keeps the value it starts with.
            if (!end.empty()) a.endSlot = Index(out_.FindSlot(end), end, f + ".end", "slot");
            return a;
        }
        auto fr = o.find("frame");
        if (fr == o.end()) throw Fault{f + ".frame", "missing"};
        a.frame = Frame(*fr, f + ".frame");
        if (auto c = o.find("color"); c != o.end()) a.color = ColorOf(*c, f + ".color");
        a.x = Num(o, "x", f, 0);
        a.y = Num(o, "y", f, 0);
        a.rotation = Num(o, "rotation", f, 0);
        a.scaleX = Num(o, "scaleX", f, 1);
        a.scaleY = Num(o, "scaleY", f, 1);
        a.width = Num(o, "width", f, 0);
        a.height = Num(o, "height", f, 0);
        if (a.type == AttachmentType::Region) return a;
        pairs("vertices", a.vertices);
        pairs("uvs", a.uvs);
        if (a.vertices.size() < 3 || a.vertices.size() > kMaxMeshVertices)
            throw Fault{f + ".vertices", "a mesh has 3 to 4096 vertices"};
        // Vertices and uvs are matched by position, so the two lists must have equal length.
        if (a.uvs.size() != a.vertices.size()) throw Fault{f + ".uvs", "one per vertex"};
        const json& t = Array(o, "triangles", f + ".triangles", true);
        // Three indices make a triangle, so 7 indices are refused and 6 give two triangles. The
        // upper limit is six indices for each vertex a mesh may have: 4096 * 6 = 24576.
        if (t.empty() || t.size() % 3 != 0 || t.size() > kMaxMeshVertices * 6)
            throw Fault{f + ".triangles", "indices in threes, at most 24576"};
        for (std::size_t i = 0; i < t.size(); ++i) {
            // Indices must lie below this mesh's own vertex count. As that is at most 4096, the
            // cast to 16 bits below loses nothing.
            if (!t[i].is_number_integer() || t[i].get<long long>() < 0 ||
                t[i].get<long long>() >= static_cast<long long>(a.vertices.size()))
                throw Fault{f + ".triangles[" + std::to_string(i) + "]", "must be a vertex index"};
            a.triangles.push_back(static_cast<std::uint16_t>(t[i].get<long long>()));
        }
        return a;
    }

    void ReadEvents(const json& a) {
        if (a.size() > kMaxEvents) throw Fault{"events", "too many"};
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string f = "events[" + std::to_string(i) + "]";
            const json& e = a[i];
            if (!e.is_object()) throw Fault{f, "must be an object"};
            Known(e, f, {"name", "int", "float", "string"});
            EventData ev;
            ev.name = Text(e, "name", f, true);
            if (ev.name.empty() || out_.FindEvent(ev.name) >= 0) throw Fault{f + ".name", "empty or repeated"};
            // The value passes through float. Whole numbers within the 1e6 limit are held exactly,
            // as float is exact up to 16777216, and they fit an int32. A fraction is cut towards
            // zero: 2.7 becomes 2.
            ev.intValue = static_cast<std::int32_t>(Num(e, "int", f, 0));
            ev.floatValue = Num(e, "float", f, 0);
            ev.stringValue = Text(e, "string", f, false);
            out_.events.push_back(std::move(ev));
        }
    }

    // Keys: [[time, values...], ...] with times from 0, never decreasing.
    static const json& Keys(const json& v, const std::string& f, std::size_t width, std::vector<float>& times) {
        // The width counts the time as well, so a key with one value has width 2. The times go to
        // the caller's vector and the array is returned, so the caller reads values from position
        // 1 and keeps both lists the same length. An empty array is accepted.
        if (!v.is_array()) throw Fault{f, "must be an array of keys"};
        if (v.size() > kMaxKeys) throw Fault{f, "too many keys"};
        // Starting at 0 makes a negative first time fail the same test as a decreasing one. Equal
        // times pass: 0, 0.5, 0.5 is fine, while 0.5, 0.4 is not.
        float last = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string kf = f + "[" + std::to_string(i) + "]";
            if (!v[i].is_array() || v[i].size() != width) throw Fault{kf, "must be [time, ...] of " + std::to_string(width)};
            const float t = Num(v[i][0], kf + "[0]");
            if (t < last) throw Fault{kf + "[0]", "key times never decrease and start at 0 or later"};
            last = t;
            times.push_back(t);
        }
        return v;
    }

    // While the tracks are read, end gathers the latest key time of the animation. Times never
    // decrease within a track, so looking at its last key is enough.
    void ReadAnimations(const json& a) {
        if (a.size() > kMaxAnimations) throw Fault{"animations", "too many"};
        for (std::size_t n = 0; n < a.size(); ++n) {
            const std::string f = "animations[" + std::to_string(n) + "]";
            const json& o = a[n];
            if (!o.is_object()) throw Fault{f, "must be an object"};
            Known(o, f, {"name", "duration", "bones", "slots", "drawOrder", "events"});
            Animation anim;
            anim.name = Text(o, "name", f, true);
            if (anim.name.empty() || out_.FindAnimation(anim.name)) throw Fault{f + ".name", "empty or repeated"};
            float end = 0;
            if (auto b = o.find("bones"); b != o.end()) {
                if (!b->is_object()) throw Fault{f + ".bones", "must be an object of bones"};
                for (auto it = b->begin(); it != b->end(); ++it) {
                    const std::string bf = f + ".bones." + it.key();
                    const int bone = Index(out_.FindBone(it.key()), it.key(), bf, "bone");
                    if (!it->is_object()) throw Fault{bf, "must be an object"};
                    Known(*it, bf, {"rotate", "translate", "scale"});
                    // The number is the key width handed to Keys: time and angle for rotate, time,
                    // x and y for the others. A bone's timelines are stored in this order,
                    // whatever the order in the JSON.
                    for (auto [key, prop, width] : {std::tuple{"rotate", BoneProperty::Rotate, 2u},
                                                    std::tuple{"translate", BoneProperty::Translate, 3u},
                                                    std::tuple{"scale", BoneProperty::Scale, 3u}}) {
                        auto k = it->find(key);
                        if (k == it->end()) continue;
                        BoneTimeline t;
                        t.bone = bone;
                        t.property = prop;
                        const std::string kf = bf + "." + key;
                        const json& keys = Keys(*k, kf, width, t.times);
                        for (std::size_t i = 0; i < keys.size(); ++i) {
                            const std::string vf = kf + "[" + std::to_string(i) + "]";
                            // Rotation has one value, so the second is filled with 0 to give all
                            // bone timelines the same shape.
                            t.values.push_back({Num(keys[i][1], vf), width == 3 ? Num(keys[i][2], vf) : 0.0f});
                        }
                        // An empty key list still yields a timeline, and back() on an empty vector
                        // is undefined, hence the test.
                        if (!t.times.empty()) end = std::max(end, t.times.back());
                        anim.bones.push_back(std::move(t));
                    }
                }
            }
            if (auto s = o.find("slots"); s != o.end()) {
                if (!s->is_object()) throw Fault{f + ".slots", "must be an object of slots"};
                for (auto it = s->begin(); it != s->end(); ++it) {
                    const std::string sf = f + ".slots." + it.key();
                    const int slot = Index(out_.FindSlot(it.key()), it.key(), sf, "slot");
                    if (!it->is_object()) throw Fault{sf, "must be an object"};
                    Known(*it, sf, {"attachment", "color"});
                    if (auto k = it->find("attachment"); k != it->end()) {
                        AttachmentTimeline t;
                        t.slot = slot;
                        const json& keys = Keys(*k, sf + ".attachment", 2, t.times);
                        for (std::size_t i = 0; i < keys.size(); ++i) {
                            const std::string vf = sf + ".attachment[" + std::to_string(i) + "][1]";
                            if (!keys[i][1].is_null() && !keys[i][1].is_string()) throw Fault{vf, "must be a name or null"};
                            // Null and "" both become an empty name, which needs no skin entry.
                            std::string name = keys[i][1].is_null() ? std::string() : keys[i][1].get<std::string>();
                            bool found = name.empty();
                            // One skin having the name is enough, since the name may exist only
                            // outside the default skin. The setup attachment in Read is held to
                            // the stricter rule.
                            for (const auto& skin : out_.skins) found = found || skin.Find(slot, name);
                            if (!found) throw Fault{vf, "attachment '" + name + "' is in no skin of the slot"};
                            t.names.push_back(std::move(name));
                        }
                        if (!t.times.empty()) end = std::max(end, t.times.back());
                        anim.attachments.push_back(std::move(t));
                    }
                    if (auto k = it->find("color"); k != it->end()) {
                        ColorTimeline t;
                        t.slot = slot;
                        const json& keys = Keys(*k, sf + ".color", 5, t.times);
                        for (std::size_t i = 0; i < keys.size(); ++i) {
                            // Repacks the four numbers after the time so that ColorOf does the
                            // type and range checks. Key width 5 makes alpha mandatory here,
                            // unlike in a slot's own colour.
                            json rgba = json::array({keys[i][1], keys[i][2], keys[i][3], keys[i][4]});
                            t.colors.push_back(ColorOf(rgba, sf + ".color[" + std::to_string(i) + "]"));
                        }
                        if (!t.times.empty()) end = std::max(end, t.times.back());
                        anim.colors.push_back(std::move(t));
                    }
                }
            }
            if (auto d = o.find("drawOrder"); d != o.end()) {
                const json& keys = Keys(*d, f + ".drawOrder", 2, anim.drawOrder.times);
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    const std::string vf = f + ".drawOrder[" + std::to_string(i) + "][1]";
                    std::vector<std::uint16_t> order;
                    // Null is stored as an empty order, which stands for the setup order and keeps
                    // orders as long as times.
                    if (!keys[i][1].is_null()) {
                        if (!keys[i][1].is_array() || keys[i][1].size() != out_.slots.size())
                            throw Fault{vf, "must list every slot once (or be null for the setup order)"};
                        // The list has as many names as there are slots, each known and none
                        // twice, so it is a full permutation. With slots a, b, c, the list ["c",
                        // "a", "b"] is stored as 2, 0, 1.
                        std::set<int> seen;
                        for (const auto& s : keys[i][1]) {
                            if (!s.is_string()) throw Fault{vf, "must list slot names"};
                            const int si = Index(out_.FindSlot(s.get<std::string>()), s.get<std::string>(), vf, "slot");
                            if (!seen.insert(si).second) throw Fault{vf, "lists a slot twice"};
                            order.push_back(static_cast<std::uint16_t>(si));
                        }
                    }
                    anim.drawOrder.orders.push_back(std::move(order));
                }
                if (!anim.drawOrder.times.empty()) end = std::max(end, anim.drawOrder.times.back());
            }
            if (auto e = o.find("events"); e != o.end()) {
                const json& keys = Keys(*e, f + ".events", 2, anim.events.times);
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    const std::string vf = f + ".events[" + std::to_string(i) + "][1]";
                    if (!keys[i][1].is_string()) throw Fault{vf, "must be an event name"};
                    // Stores the index of the event, in step with the times Keys has already
                    // added.
                    anim.events.events.push_back(
                        Index(out_.FindEvent(keys[i][1].get<std::string>()), keys[i][1].get<std::string>(), vf, "event"));
                }
                if (!anim.events.times.empty()) end = std::max(end, anim.events.times.back());
            }
            // A given duration may run past the last key but not stop before it. If the last keys
            // are at 0.8 and 1.2, the default is 1.2, 1.5 is accepted and 1.0 is refused.
            anim.duration = o.contains("duration") ? Num(o, "duration", f, 0) : end;
            if (anim.duration < end) throw Fault{f + ".duration", "shorter than its last key"};
            out_.animations.push_back(std::move(anim));
        }
    }

    const FrameInfo& atlas_;
    SkeletonData& out_;
};

}  // namespace

// Both texts are left untouched on success. Exceptions other than the two kinds caught below, such
// as running out of memory, pass on to the caller.
bool ReadSkeletonDescription(const nlohmann::json& description, const FrameInfo& atlas, SkeletonData& out,
                             std::string& field, std::string& why) {
    try {
        Reader(atlas, out).Read(description);
    } catch (const Fault& f) {
        field = f.field;
        why = f.why;
        return false;
    } catch (const nlohmann::json::exception& e) {
        // The library's exceptions don't know the Reader's path, so the fault is put on the root
        // and its own message gives the reason.
        field = "(root)";
        why = e.what();
        return false;
    }
    // The same checks the reader makes, so nothing the reader would refuse
    // is ever written.
    if (auto problem = out.Validate(); !problem.empty()) {
        // Validate returns a text, empty when all is well, and no field, so the root is named here
        // too.
        field = "(root)";
        why = problem;
        return false;
    }
    return true;
}

}  // namespace engine::skeletal
