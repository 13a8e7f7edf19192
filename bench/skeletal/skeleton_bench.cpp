// The skeletal runtime's hot paths against what a skilled engineer would
// write for the same job, in the same run:
// - one frame of 200 skeletons of 40 bones on two tracks (state update,
//   pose, world transforms, mesh) against a flat loop doing the same key
//   sampling, bone products and vertex writes;
// - reading a 100-bone, 20-animation skeleton asset against copying its bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/render/Mesh.h"
#include "engine/skeletal/AnimationState.h"
#include "engine/skeletal/MeshGenerator.h"
#include "engine/skeletal/SkeletonCodec.h"

namespace {

using namespace engine::skeletal;

// Bones in a binary tree (parent (i - 1) / 2), one region slot per bone;
// `animations` animations rotating every bone over three keys, the second
// also moving every fourth bone.
std::shared_ptr<SkeletonData> MakeData(int bones, int animations) {
    auto d = std::make_shared<SkeletonData>();
    d->atlas = std::make_shared<engine::FrameInfo>("atlas");
    d->atlas->frames = {{0, 0, 1, 1}};
    Skin skin{"default", {}};
    for (int i = 0; i < bones; ++i) {
        const std::string n = "b" + std::to_string(i);
        d->bones.push_back({n, i == 0 ? -1 : (i - 1) / 2, i == 0 ? 0.0f : 1.0f, 0.2f, 5.0f * (i % 7), 1, 1, 1});
        d->slots.push_back({n, i, {1, 1, 1, 1}, n, BlendMode::Normal});
        skin.entries.push_back({i, {n, AttachmentType::Region, 0, {1, 1, 1, 1}, 0, 0.5f, 0, 1, 1, 0.4f, 1.0f, {}, {}, {}}});
    }
    d->skins.push_back(std::move(skin));
    for (int a = 0; a < animations; ++a) {
        Animation anim;
        anim.name = "a" + std::to_string(a);
        anim.duration = 1;
        for (int i = 0; i < bones; ++i) {
            anim.bones.push_back({i, BoneProperty::Rotate, {0, 0.5f, 1}, {{0, 0}, {30.0f + a, 0}, {0, 0}}});
            if (a % 2 == 1 && i % 4 == 0)
                anim.bones.push_back({i, BoneProperty::Translate, {0, 1}, {{0, 0}, {0.2f, 0.1f}}});
        }
        d->animations.push_back(std::move(anim));
    }
    return d;
}

void FrameOfSkeletons(benchmark::State& state) {
    constexpr int kSkeletons = 200, kBones = 40;
    auto data = MakeData(kBones, 2);
    struct Instance {
        std::unique_ptr<Skeleton> skeleton;
        std::unique_ptr<AnimationState> state;
        MeshGenerator generator;
        engine::Mesh mesh;
        std::vector<std::shared_ptr<engine::Material>> materials;
    };
    std::vector<Instance> instances(kSkeletons);
    for (auto& in : instances) {
        in.skeleton = std::make_unique<Skeleton>(data);
        in.state = std::make_unique<AnimationState>(std::make_shared<AnimationStateData>(data));
        in.state->SetAnimation(0, "a0", true);
        in.state->SetAnimation(1, "a1", true);
    }
    auto measure = [&] {
        for (auto& in : instances) {
            in.state->Update(1.0f / 60);
            in.skeleton->SetBonesToSetupPose();
            in.state->Apply(*in.skeleton);
            in.skeleton->UpdateWorldTransform();
            in.generator.Generate(*in.skeleton, {}, in.mesh, in.materials);
        }
        benchmark::DoNotOptimize(instances.front().mesh.vertices.data());
    };
    // The baseline: flat arrays of the same bones and the same keys; each
    // frame samples both tracks' keys, forms each local matrix, multiplies it
    // by its parent's and writes each slot's four vertices.
    struct Flat {
        std::vector<float> rot, x, y, a, b, c, d, wx, wy;
        std::vector<float> vx, vy, vz, u, v;
        std::vector<std::uint32_t> col;
        float t = 0;
    };
    std::vector<Flat> flats(kSkeletons);
    for (auto& f : flats) {
        for (auto* v : {&f.rot, &f.x, &f.y, &f.a, &f.b, &f.c, &f.d, &f.wx, &f.wy}) v->assign(kBones, 0);
        for (auto* v : {&f.vx, &f.vy, &f.vz, &f.u, &f.v}) v->assign(kBones * 4, 0);
        f.col.assign(kBones * 4, 0);
    }
    auto sample = [](float t, float peak) {
        const float p = std::fmod(t, 1.0f);
        return p < 0.5f ? peak * (p / 0.5f) : peak * (1 - (p - 0.5f) / 0.5f);
    };
    auto base = [&] {
        constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
        for (auto& f : flats) {
            f.t += 1.0f / 60;
            for (int i = 0; i < kBones; ++i) {
                const BoneData& bd = data->bones[static_cast<std::size_t>(i)];
                float r = bd.rotation + sample(f.t, 30.0f);
                r = bd.rotation + sample(f.t, 31.0f);  // track 1 over track 0
                float x = bd.x, y = bd.y;
                if (i % 4 == 0) x += 0.2f * std::fmod(f.t, 1.0f), y += 0.1f * std::fmod(f.t, 1.0f);
                const float cs = std::cos(r * kRad), sn = std::sin(r * kRad);
                if (bd.parent < 0) {
                    f.a[i] = cs, f.b[i] = -sn, f.c[i] = sn, f.d[i] = cs, f.wx[i] = x, f.wy[i] = y;
                } else {
                    const int p = bd.parent;
                    f.wx[i] = f.a[p] * x + f.b[p] * y + f.wx[p];
                    f.wy[i] = f.c[p] * x + f.d[p] * y + f.wy[p];
                    f.a[i] = f.a[p] * cs + f.b[p] * sn;
                    f.b[i] = -f.a[p] * sn + f.b[p] * cs;
                    f.c[i] = f.c[p] * cs + f.d[p] * sn;
                    f.d[i] = -f.c[p] * sn + f.d[p] * cs;
                }
            }
            for (int i = 0; i < kBones; ++i) {
                static const float q[4][2] = {{-0.2f, 0}, {0.2f, 0}, {0.2f, 1}, {-0.2f, 1}};
                for (int k = 0; k < 4; ++k) {
                    const int o = i * 4 + k;
                    f.vx[o] = f.a[i] * q[k][0] + f.b[i] * q[k][1] + f.wx[i];
                    f.vy[o] = f.c[i] * q[k][0] + f.d[i] * q[k][1] + f.wy[i];
                    f.vz[o] = 0;
                    f.u[o] = k == 1 || k == 2 ? 1.0f : 0.0f;
                    f.v[o] = k >= 2 ? 1.0f : 0.0f;
                    f.col[o] = 0xFFFFFFFFu;
                }
            }
        }
        benchmark::DoNotOptimize(flats.front().vx.data());
    };
    wcbench::Paired(state, kSkeletons, measure, base);
}
BENCHMARK(FrameOfSkeletons)->Unit(benchmark::kMicrosecond);

void ReadSkeletonAsset(benchmark::State& state) {
    const auto bytes = EncodeSkeletonData(*MakeData(100, 20));
    std::vector<std::uint8_t> copy(bytes.size());
    auto measure = [&] {
        std::string error;
        auto d = DecodeSkeletonData(bytes, error);
        benchmark::DoNotOptimize(d.get());
    };
    // The baseline: the bytes copied into an allocation of their own.
    auto base = [&] {
        std::vector<std::uint8_t> out(bytes.size());
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
    };
    wcbench::Paired(state, 1, measure, base);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(ReadSkeletonAsset)->Unit(benchmark::kMicrosecond);

}  // namespace
