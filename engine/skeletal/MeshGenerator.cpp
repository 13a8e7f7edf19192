/*
 * Walks the slots in draw order and turns each visible attachment into world-space vertices,
 * grouping the indices into runs that become sub-meshes with one material each. A clipping
 * attachment draws nothing itself but sends the slots after it down a second path, where their
 * triangles are cut to its polygon before being written. Vertex data is rebuilt on every call,
 * while triangles and materials are compared with the previous call's and replaced only when they
 * differ. That memory lives in the generator, so one generator should keep serving the same mesh.
 */
#include "engine/skeletal/MeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::skeletal {
namespace {

// Clamping comes first because a value above 1 would wrap when narrowed to 8 bits. Halves round
// up: 0.5 becomes 127.5 and then 128.
std::uint8_t Byte(float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); }

// A slot's dark colour in the second texture stream: red and green as two
// 8-bit steps in x (exact in a float), blue in y; the skeleton program
// unpacks it when the material tints black.
Vector2 PackDark(const Color& d) {
    // Red 1 with green 0.5 gives 255 * 256 + 128 = 65408; dividing by 256 gives back 255 with
    // remainder 128.
    return {static_cast<float>(Byte(d.r)) * 256.0f + static_cast<float>(Byte(d.g)), std::clamp(d.b, 0.0f, 1.0f)};
}

// Clips the triangle (a, b, c) by the convex polygon `clip` (counter-
// clockwise): `out` gets the part inside, as a convex polygon (empty when
// nothing is left). Positions and texture coordinates interpolate together.
void ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const std::vector<Vector2>& clip,
                  std::vector<ClipVertex>& out, std::vector<ClipVertex>& scratch) {
    // Starts from the whole triangle and lets each polygon edge cut what the previous edges left,
    // so the result is right only for a convex polygon.
    out.assign({a, b, c});
    const std::size_t n = clip.size();
    for (std::size_t e = 0; e < n && !out.empty(); ++e) {
        const Vector2 p = clip[e], q = clip[(e + 1) % n];
        const float ex = q.x - p.x, ey = q.y - p.y;
        // Cross product of the edge with the point: positive to the left of p-q, which is inside
        // for counter-clockwise order. For an edge from (0,0) to (2,0), the point (1,1) gives 2.
        // Zero, on the edge itself, counts as inside.
        auto side = [&](const ClipVertex& v) { return ex * (v.y - p.y) - ey * (v.x - p.x); };
        scratch.clear();
        for (std::size_t i = 0; i < out.size(); ++i) {
            const ClipVertex& from = out[i];
            const ClipVertex& to = out[(i + 1) % out.size()];
            const float df = side(from), dt = side(to);
            if (df >= 0) scratch.push_back(from);
            if ((df >= 0) != (dt >= 0)) {
                // The two ends lie on different sides here, so df - dt can't be zero. With df = 3
                // and dt = -1 the crossing is at t = 0.75 of the way.
                const float t = df / (df - dt);
                scratch.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                                   from.u + (to.u - from.u) * t, from.v + (to.v - from.v) * t});
            }
        }
        std::swap(out, scratch);
    }
    if (out.size() < 3) out.clear();
}

}  // namespace

void MeshGenerator::EnsureCapacity(std::size_t vertices, std::size_t indices) {
    indices_.reserve(indices);
    (void)vertices;
}

// Reads the bones' world transforms as they stand, so the skeleton must have been through
// UpdateWorldTransform after its last pose change.
bool MeshGenerator::Generate(const Skeleton& sk, const MeshSettings& s, Mesh& mesh,
                             std::vector<std::shared_ptr<Material>>& materials, std::span<const int> separators) {
    const SkeletonData& data = *sk.data();
    const FrameInfo* atlas = data.atlas.get();
    mesh.vertices.clear();
    mesh.uv.clear();
    mesh.colors32.clear();
    mesh.uv2.clear();
    mesh.normals.clear();
    mesh.tangents.clear();
    // Scratch lists kept across calls, so a steady skeleton allocates nothing.
    auto& drawn = drawn_;
    auto& mats = mats_;
    auto& subs = subs_;
    drawn.clear();
    mats.clear();
    starts_.clear();
    // One sub-mesh was asked for, so nothing may split it; the blend mode is pinned further down
    // for the same reason.
    if (s.singleSubmesh) separators = {};
    std::size_t runs = 0;
    BlendMode current = BlendMode::Normal;
    int order = 0;
    bool split = false;  // a separator slot was passed since the run began
    // The clipping polygon in force, in world space, and the slot it ends at.
    bool clipping = false, stopClipping = false, clippedAny = false;
    int clipEnd = -1;
    for (std::uint16_t index : sk.drawOrder()) {
        // The stop takes effect one slot late so that the end slot itself is still cut. Both tests
        // come before the attachment check, so an end slot that shows nothing still ends the
        // clipping.
        if (stopClipping) clipping = stopClipping = false;
        if (clipping && index == clipEnd) stopClipping = true;  // the end slot is clipped, then no more
        const bool separator =
            !separators.empty() && std::find(separators.begin(), separators.end(), index) != separators.end();
        const Slot& slot = sk.slots()[index];
        const Attachment* a = slot.attachment;
        if (!a) {
            // A separator that draws nothing must still split, so the flag is carried to the next
            // slot that does draw.
            split = split || separator;
            continue;
        }
        const Bone& bone = sk.bones()[static_cast<std::size_t>(slot.data->bone)];
        if (a->type == AttachmentType::Clipping) {
            // Draws nothing; from here the slots drawn are cut to its polygon.
            split = split || separator;
            if (!s.useClipping) continue;
            clip_.clear();
            // The polygon goes to world space because the slots it cuts may hang from other bones.
            for (const Vector2& v : a->vertices)
                clip_.push_back({bone.a * v.x + bone.b * v.y + bone.worldX, bone.c * v.x + bone.d * v.y + bone.worldY});
            // A flip mirrors the polygon: keep it counter-clockwise.
            float area = 0;
            // Sums twice the signed area: a counter-clockwise unit square gives 2, its mirror
            // image -2. ClipTriangle would keep the wrong side of the edges if the order were
            // reversed.
            for (std::size_t i = 0; i < clip_.size(); ++i) {
                const Vector2 &p = clip_[i], &q = clip_[(i + 1) % clip_.size()];
                area += p.x * q.y - q.x * p.y;
            }
            if (area < 0) std::reverse(clip_.begin(), clip_.end());
            clipping = true;
            // This attachment may sit on the slot that ends the previous clip; the pending stop
            // must not cancel the new polygon.
            stopClipping = false;
            clipEnd = a->endSlot;
            continue;
        }
        const Color c{sk.color.r * slot.color.r * a->color.r, sk.color.g * slot.color.g * a->color.g,
                      sk.color.b * slot.color.b * a->color.b, sk.color.a * slot.color.a * a->color.a};
        // A fully transparent slot adds no vertices. Fading to zero therefore changes the drawn
        // list and makes the call report a change.
        if (c.a <= 0) {
            split = split || separator;
            continue;
        }
        const BlendMode blend = s.singleSubmesh ? BlendMode::Normal : slot.data->blend;
        // Only neighbours can share a run, since draw order must hold: blend modes A, A, B, A give
        // three runs, not two.
        if (runs == 0 || blend != current || split) {
            // The list of index lists never shrinks, which keeps its memory for later calls. Use
            // `runs`, not its size, to know how many are in use.
            if (subs.size() <= runs) subs.emplace_back();
            subs[runs++].clear();
            mats.push_back(data.SharedMaterial(blend));
            starts_.push_back(drawn.size());
            current = blend;
            split = false;
        }
        // A separator slot is drawn with the run before the split; the next drawn slot opens the
        // new one.
        split = separator;
        drawn.push_back(a);
        Vector4 frame{0, 0, 1, 1};
        // Without an atlas or with a frame index out of range, the unit rectangle stays and the
        // coordinates pass through unchanged.
        if (atlas && a->frame >= 0 && static_cast<std::size_t>(a->frame) < atlas->frames.size())
            frame = atlas->frames[static_cast<std::size_t>(a->frame)];
        // With premultiplied colours, red 1 at alpha 0.5 is stored as red 128, alpha 128;
        // otherwise red stays 255.
        const float m = s.pmaVertexColors ? c.a : 1.0f;
        const Color32 vc{Byte(c.r * m), Byte(c.g * m), Byte(c.b * m), Byte(c.a)};
        // Counts drawn slots only: with a spacing of 0.1 the third one lies at z = -0.2.
        const float z = -s.zSpacing * static_cast<float>(order++);
        const Vector2 dark = s.tintBlack ? PackDark(slot.dark) : Vector2{};
        const auto base = static_cast<std::int32_t>(mesh.vertices.size());
        // Bone-local position to world, and 0..1 coordinates into the atlas frame given as x, y,
        // width, height. In frame (0.5, 0, 0.25, 0.5), u = 1 lands on 0.75.
        auto put = [&](float lx, float ly, float u, float v) {
            mesh.vertices.push_back({bone.a * lx + bone.b * ly + bone.worldX, bone.c * lx + bone.d * ly + bone.worldY, z});
            mesh.uv.push_back({frame.x + u * frame.z, frame.y + v * frame.w});
            mesh.colors32.push_back(vc);
            if (s.tintBlack) mesh.uv2.push_back(dark);
        };
        auto& idx = subs[runs - 1];
        if (clipping) {
            // World positions and final texture coordinates first, then each
            // triangle cut to the polygon and written as a fan.
            clippedAny = true;
            src_.clear();
            tris_.clear();
            // Same mapping as `put`, but held back in scratch, because cutting decides how many
            // vertices reach the mesh.
            auto collect = [&](float lx, float ly, float u, float v) {
                src_.push_back({bone.a * lx + bone.b * ly + bone.worldX, bone.c * lx + bone.d * ly + bone.worldY,
                                frame.x + u * frame.z, frame.y + v * frame.w});
            };
            if (a->type == AttachmentType::Region) {
                // Half sizes, as the corners are laid out around the region's centre: width 100 at
                // scale 0.5 gives 25 to either side.
                const float hw = a->width * 0.5f * a->scaleX, hh = a->height * 0.5f * a->scaleY;
                constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
                const float cs = std::cos(a->rotation * kRad), sn = std::sin(a->rotation * kRad);
                const float corners[4][4] = {{-hw, -hh, 0, 0}, {hw, -hh, 1, 0}, {hw, hh, 1, 1}, {-hw, hh, 0, 1}};
                for (const auto& q : corners)
                    collect(a->x + cs * q[0] - sn * q[1], a->y + sn * q[0] + cs * q[1], q[2], q[3]);
                tris_.assign({0, 1, 2, 2, 3, 0});
            } else {
                for (std::size_t v = 0; v < a->vertices.size(); ++v)
                    collect(a->vertices[v].x, a->vertices[v].y, a->uvs[v].x, a->uvs[v].y);
                tris_.assign(a->triangles.begin(), a->triangles.end());
            }
            for (std::size_t t = 0; t + 2 < tris_.size(); t += 3) {
                ClipTriangle(src_[tris_[t]], src_[tris_[t + 1]], src_[tris_[t + 2]], clip_, poly_, polyScratch_);
                if (poly_.empty()) continue;
                const auto first = static_cast<std::int32_t>(mesh.vertices.size());
                for (const ClipVertex& p : poly_) {
                    mesh.vertices.push_back({p.x, p.y, z});
                    mesh.uv.push_back({p.u, p.v});
                    mesh.colors32.push_back(vc);
                    if (s.tintBlack) mesh.uv2.push_back(dark);
                }
                // The cut part is convex, so a fan from its first point covers it: five points
                // give (0,1,2), (0,2,3) and (0,3,4).
                for (std::int32_t k = 1; k + 1 < static_cast<std::int32_t>(poly_.size()); ++k)
                    for (std::int32_t i : {first, first + k, first + k + 1}) idx.push_back(i);
            }
        } else if (a->type == AttachmentType::Region) {
            constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
            // Most regions are not turned in their bone: no trigonometry then.
            const float cs = a->rotation == 0 ? 1.0f : std::cos(a->rotation * kRad);
            const float sn = a->rotation == 0 ? 0.0f : std::sin(a->rotation * kRad);
            const float hw = a->width * 0.5f * a->scaleX, hh = a->height * 0.5f * a->scaleY;
            const float corners[4][4] = {{-hw, -hh, 0, 0}, {hw, -hh, 1, 0}, {hw, hh, 1, 1}, {-hw, hh, 0, 1}};
            for (const auto& q : corners) put(a->x + cs * q[0] - sn * q[1], a->y + sn * q[0] + cs * q[1], q[2], q[3]);
            for (int t : {0, 1, 2, 2, 3, 0}) idx.push_back(base + t);
        } else {
            // Each vertex needs a texture coordinate at the same index, so `uvs` must be at least
            // as long as `vertices`.
            for (std::size_t v = 0; v < a->vertices.size(); ++v)
                put(a->vertices[v].x, a->vertices[v].y, a->uvs[v].x, a->uvs[v].y);
            // The attachment counts its vertices from zero; `base` moves the indices to where this
            // slot's vertices begin in the shared mesh.
            for (auto t : a->triangles) idx.push_back(base + t);
        }
    }
    if (s.addNormals) mesh.normals.assign(mesh.vertices.size(), {0, 0, -1});
    if (s.calculateTangents) mesh.tangents.assign(mesh.vertices.size(), {1, 0, 0, -1});
    // Clipped triangles follow the polygon every frame: always rewritten.
    const bool changed = clippedAny || drawn != lastDrawn_ || mats != materials || starts_ != lastStarts_ ||
                         mesh.subMeshCount() != static_cast<int>(runs);
    // With immutable triangles an unchanged sequence skips this block. Otherwise each sub-mesh is
    // compared with what the mesh holds and only the differing ones are set.
    if (changed || !s.immutableTriangles) {
        mesh.set_subMeshCount(static_cast<int>(runs));
        for (std::size_t i = 0; i < runs; ++i)
            if (changed || mesh.GetTriangles(static_cast<int>(i)) != subs[i]) mesh.SetTriangles(subs[i], static_cast<int>(i));
    }
    // Needed even when the triangles stay, since the vertices follow the pose.
    mesh.RecalculateBounds();
    // Swapping keeps this call's lists for the next comparison without copying; the old ones
    // become scratch and are cleared on the next call.
    std::swap(lastDrawn_, drawn);
    std::swap(lastStarts_, starts_);
    if (changed) materials = mats;
    return changed;
}

}  // namespace engine::skeletal
