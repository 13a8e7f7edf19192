#include "engine/skeletal/MeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::skeletal {
namespace {

std::uint8_t Byte(float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

void MeshGenerator::EnsureCapacity(std::size_t vertices, std::size_t indices) {
    indices_.reserve(indices);
    (void)vertices;
}

bool MeshGenerator::Generate(const Skeleton& sk, const MeshSettings& s, Mesh& mesh,
                             std::vector<std::shared_ptr<Material>>& materials, std::span<const int> separators) {
    const SkeletonData& data = *sk.data();
    const FrameInfo* atlas = data.atlas.get();
    mesh.vertices.clear();
    mesh.uv.clear();
    mesh.colors32.clear();
    mesh.normals.clear();
    mesh.tangents.clear();
    // Scratch lists kept across calls, so a steady skeleton allocates nothing.
    auto& drawn = drawn_;
    auto& mats = mats_;
    auto& subs = subs_;
    drawn.clear();
    mats.clear();
    starts_.clear();
    if (s.singleSubmesh) separators = {};
    std::size_t runs = 0;
    BlendMode current = BlendMode::Normal;
    int order = 0;
    bool split = false;  // a separator slot was passed since the run began
    for (std::uint16_t index : sk.drawOrder()) {
        const bool separator =
            !separators.empty() && std::find(separators.begin(), separators.end(), index) != separators.end();
        const Slot& slot = sk.slots()[index];
        const Attachment* a = slot.attachment;
        if (!a) {
            split = split || separator;
            continue;
        }
        const Bone& bone = sk.bones()[static_cast<std::size_t>(slot.data->bone)];
        const Color c{sk.color.r * slot.color.r * a->color.r, sk.color.g * slot.color.g * a->color.g,
                      sk.color.b * slot.color.b * a->color.b, sk.color.a * slot.color.a * a->color.a};
        if (c.a <= 0) {
            split = split || separator;
            continue;
        }
        const BlendMode blend = s.singleSubmesh ? BlendMode::Normal : slot.data->blend;
        if (runs == 0 || blend != current || split) {
            if (subs.size() <= runs) subs.emplace_back();
            subs[runs++].clear();
            mats.push_back(data.SharedMaterial(blend));
            starts_.push_back(drawn.size());
            current = blend;
            split = false;
        }
        split = separator;
        drawn.push_back(a);
        Vector4 frame{0, 0, 1, 1};
        if (atlas && a->frame >= 0 && static_cast<std::size_t>(a->frame) < atlas->frames.size())
            frame = atlas->frames[static_cast<std::size_t>(a->frame)];
        const float m = s.pmaVertexColors ? c.a : 1.0f;
        const Color32 vc{Byte(c.r * m), Byte(c.g * m), Byte(c.b * m), Byte(c.a)};
        const float z = -s.zSpacing * static_cast<float>(order++);
        const auto base = static_cast<std::int32_t>(mesh.vertices.size());
        auto put = [&](float lx, float ly, float u, float v) {
            mesh.vertices.push_back({bone.a * lx + bone.b * ly + bone.worldX, bone.c * lx + bone.d * ly + bone.worldY, z});
            mesh.uv.push_back({frame.x + u * frame.z, frame.y + v * frame.w});
            mesh.colors32.push_back(vc);
        };
        auto& idx = subs[runs - 1];
        if (a->type == AttachmentType::Region) {
            constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
            // Most regions are not turned in their bone: no trigonometry then.
            const float cs = a->rotation == 0 ? 1.0f : std::cos(a->rotation * kRad);
            const float sn = a->rotation == 0 ? 0.0f : std::sin(a->rotation * kRad);
            const float hw = a->width * 0.5f * a->scaleX, hh = a->height * 0.5f * a->scaleY;
            const float corners[4][4] = {{-hw, -hh, 0, 0}, {hw, -hh, 1, 0}, {hw, hh, 1, 1}, {-hw, hh, 0, 1}};
            for (const auto& q : corners) put(a->x + cs * q[0] - sn * q[1], a->y + sn * q[0] + cs * q[1], q[2], q[3]);
            for (int t : {0, 1, 2, 2, 3, 0}) idx.push_back(base + t);
        } else {
            for (std::size_t v = 0; v < a->vertices.size(); ++v)
                put(a->vertices[v].x, a->vertices[v].y, a->uvs[v].x, a->uvs[v].y);
            for (auto t : a->triangles) idx.push_back(base + t);
        }
    }
    if (s.addNormals) mesh.normals.assign(mesh.vertices.size(), {0, 0, -1});
    if (s.calculateTangents) mesh.tangents.assign(mesh.vertices.size(), {1, 0, 0, -1});
    const bool changed = drawn != lastDrawn_ || mats != materials || starts_ != lastStarts_ ||
                         mesh.subMeshCount() != static_cast<int>(runs);
    if (changed || !s.immutableTriangles) {
        mesh.set_subMeshCount(static_cast<int>(runs));
        for (std::size_t i = 0; i < runs; ++i)
            if (changed || mesh.GetTriangles(static_cast<int>(i)) != subs[i]) mesh.SetTriangles(subs[i], static_cast<int>(i));
    }
    mesh.RecalculateBounds();
    std::swap(lastDrawn_, drawn);
    std::swap(lastStarts_, starts_);
    if (changed) materials = mats;
    return changed;
}

}  // namespace engine::skeletal
