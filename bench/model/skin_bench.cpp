// Skinned models, each against a baseline in the same run (wcbench::Paired:
// "ratio" = measure / baseline):
//   BM_CombineSixParts2000: the multi-part combine of 6 parts of 2,000
//     vertices with distinct materials onto a bone object, against a plain
//     concatenation of the same arrays (positions, uvs, bone weights with
//     their indices moved on, triangle indices moved on).
//   BM_AnimatorPalette100x40: 100 models of 40 bones in a chain, each frame
//     the animator writing its clip (3 curves per bone) and the renderer
//     building its palette, against a plain loop evaluating the same curves
//     into local matrices, chaining them and applying the bind poses.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/Paired.h"
#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderers.h"
#include "model/SkinObjectSpawn.h"

namespace {

// Builds one part as a mesh skinned to four bones and puts it in a holder. The vertices' bone
// indices count into both bindposes and BoneContent, so those two must keep the same length and
// order. The content object is switched off and carries the mesh on its renderer.
std::shared_ptr<wc::MeshHolder> Part(int index, int vertices) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->set_name("part" + std::to_string(index));
    std::vector<std::int32_t> idx;
    for (int v = 0; v < vertices; ++v) {
        mesh->vertices.push_back({static_cast<float>(v), static_cast<float>(index), 0});
        mesh->uv.push_back({0.5f, 0.5f});
        engine::BoneWeight w;
        // Two bones share each vertex at half weight, wrapping at four: vertex 3 hangs on bones 3
        // and 0. The last two slots have weight 0, so their index adds nothing.
        w.boneIndex = {v % 4, (v + 1) % 4, 0, 0};
        w.weight = {0.5f, 0.5f, 0, 0};
        mesh->boneWeights.push_back(w);
        // A triangle starts at each vertex that has two more after it: 2,000 vertices give 1,998
        // triangles, or 5,994 indices, and fewer than three vertices give none.
        if (v + 2 < vertices) idx.insert(idx.end(), {v, v + 1, v + 2});
    }
    mesh->bindposes.assign(4, engine::Matrix4x4::Identity());
    mesh->SetTriangles(idx);
    auto holder = std::make_shared<wc::MeshHolder>("holder");
    holder->BoneContent = {"b0", "b1", "b2", "b3"};
    engine::GameObject* content = engine::GameObject::Create("content");
    content->AddComponent<engine::SkinnedMeshRenderer>()->sharedMesh = mesh;
    content->SetActive(false);
    holder->MeshContent = engine::Ref<engine::GameObject>(content);
    return holder;
}

// Parts, bone object and plain mesh are set up once, outside the timed lambdas. Both sides read
// the same six source meshes again on every run, so neither may change them.
void BM_CombineSixParts2000(benchmark::State& state) {
    wc::MultiSkinObjectSpawn spawn(1, 1, wc::EntityType::Monster, false, false);
    std::vector<std::shared_ptr<engine::Mesh>> meshes;
    for (int i = 0; i < 6; ++i) {
        wc::PartElement* e = spawn.AddPart("part" + std::to_string(i));
        e->meshHolder = Part(i, 2000);
        auto mat = std::make_shared<engine::Material>(nullptr);
        mat->set_name("mat" + std::to_string(i));
        e->material = mat;
        e->sharedHolder = true;  // kept for the next run
        meshes.push_back(e->meshHolder->MeshContent->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh);
    }
    engine::GameObject* root = engine::GameObject::Create("bones");
    root->AddComponent<engine::SkinnedMeshRenderer>();
    // These names must equal the BoneContent names set in Part, since a part knows its bones by
    // name and not by transform.
    for (const char* b : {"b0", "b1", "b2", "b3"})
        engine::GameObject::Create(b)->transform()->SetParent(root->transform(), false);
    engine::Mesh plain;
    wcbench::Paired(
        state, 1, [&] { benchmark::DoNotOptimize(spawn.CombineGameObject(root, false)); },
        [&] {
            // Everything below appends, and the offsets come from the current sizes, so the arrays
            // must be emptied or a second run would start behind the first one's data.
            plain.vertices.clear();
            plain.uv.clear();
            plain.boneWeights.clear();
            plain.bindposes.clear();
            std::vector<std::vector<std::int32_t>> subs;
            for (const auto& m : meshes) {
                // Both offsets have to be read before this part's data is appended. For the third
                // part they are 4,000 and 8, so its vertex 5 becomes 4,005 and its bone 3 becomes
                // 11.
                const auto base = static_cast<std::int32_t>(plain.vertices.size());
                const auto boneBase = static_cast<std::int32_t>(plain.bindposes.size());
                plain.vertices.insert(plain.vertices.end(), m->vertices.begin(), m->vertices.end());
                plain.uv.insert(plain.uv.end(), m->uv.begin(), m->uv.end());
                // Taken by value, so that moving the indices leaves the source mesh unchanged for
                // the next run.
                for (engine::BoneWeight w : m->boneWeights) {
                    for (auto& i : w.boneIndex) i += boneBase;
                    plain.boneWeights.push_back(w);
                }
                plain.bindposes.insert(plain.bindposes.end(), m->bindposes.begin(), m->bindposes.end());
                auto& sub = subs.emplace_back();
                for (std::int32_t i : m->GetTriangles(0)) sub.push_back(i + base);
            }
            // Each part becomes its own submesh, because its material differs from the others'.
            // The index lists live for one run only and can be moved out.
            for (std::size_t s = 0; s < subs.size(); ++s) plain.SetTriangles(std::move(subs[s]), static_cast<int>(s));
            benchmark::DoNotOptimize(plain.vertices.data());
        });
}
BENCHMARK(BM_CombineSixParts2000);

constexpr int kBones = 40;
constexpr int kModels = 100;

// One animated model. The bones are listed from the top of the chain to its end, the order in
// which the clip's curves and the renderer's bones are also filled.
struct Rig {
    engine::GameObject* root = nullptr;
    engine::Animator* animator = nullptr;
    engine::SkinnedMeshRenderer* renderer = nullptr;
    std::vector<engine::Transform*> bones;
};

std::shared_ptr<engine::AnimationClip> ChainClip() {
    auto clip = std::make_shared<engine::AnimationClip>("stat");
    clip->length = 2;
    clip->wrapMode = engine::WrapMode::Loop;
    std::string path;
    for (int b = 0; b < kBones; ++b) {
        // The path grows with the chain, giving "b0", "b0/b1", "b0/b1/b2", because each bone is
        // the child of the one before. It has to match the hierarchy built in Rigs.
        path += (b ? "/" : "") + std::string("b") + std::to_string(b);
        const float k = static_cast<float>(b);
        // Three curves per bone, in the order x, y, angle: the baseline finds them by position, at
        // b * 3, b * 3 + 1 and b * 3 + 2. First and last key have the same value, so the loop
        // closes without a jump. For bone 10, x peaks at 1 and the angle at 15 at time 1.
        clip->curves.push_back({path, "localPosition.x", {{{0, 0, 0, 0}, {1, 0.1f * k, 0, 0}, {2, 0, 0, 0}}}});
        clip->curves.push_back({path, "localPosition.y", {{{0, 1, 0, 0}, {1, 1.1f, 0, 0}, {2, 1, 0, 0}}}});
        clip->curves.push_back({path, "localEulerAngles.z", {{{0, 0, 0, 0}, {1, 5 + k, 0, 0}, {2, 0, 0, 0}}}});
    }
    return clip;
}

// The rigs are static because the benchmark function can be entered several times while the
// iteration count is being found. Only the first call's clip is used by the animators; a later
// call passes an equal clip from ChainClip.
std::vector<Rig>& Rigs(const std::shared_ptr<engine::AnimationClip>& clip) {
    static std::vector<Rig> rigs = [&] {
        std::vector<Rig> out;
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->vertices = {{0, 0, 0}};
        mesh->boneWeights.resize(1);
        // One bind pose per bone, matching the 40 renderer bones added below. The mesh is shared
        // by all rigs, and its single vertex keeps vertex data out of the setup.
        mesh->bindposes.assign(kBones, engine::Matrix4x4::Translate({0, -1, 0}));
        auto ctl = std::make_shared<engine::AnimatorController>("ctl");
        ctl->clips = {clip};
        for (int m = 0; m < kModels; ++m) {
            Rig r;
            r.root = engine::GameObject::Create("model");
            engine::Transform* parent = r.root->transform();
            for (int b = 0; b < kBones; ++b) {
                engine::GameObject* g = engine::GameObject::Create("b" + std::to_string(b));
                g->transform()->SetParent(parent, false);
                parent = g->transform();
                r.bones.push_back(parent);
            }
            r.animator = r.root->AddComponent<engine::Animator>();
            // The animator is disabled because the benchmark drives it by calling Update itself.
            r.animator->set_enabled(false);
            r.animator->controller = ctl;
            r.renderer = r.root->AddComponent<engine::SkinnedMeshRenderer>();
            r.renderer->sharedMesh = mesh;
            for (auto* t : r.bones) r.renderer->bones.emplace_back(t);
            // The name must be that of the clip in ChainClip, and the controller has to be set
            // before this call.
            r.animator->Play("stat", 0, 0);
            out.push_back(std::move(r));
        }
        return out;
    }();
    return rigs;
}

void BM_AnimatorPalette100x40(benchmark::State& state) {
    const auto clip = ChainClip();
    std::vector<Rig>& rigs = Rigs(clip);
    engine::SkinPalette palette;
    std::vector<engine::Matrix4x4> plain(kBones);
    // Has to equal the bind pose given to the mesh in Rigs, or the two sides would compute
    // different palettes.
    const engine::Matrix4x4 bind = engine::Matrix4x4::Translate({0, -1, 0});
    float t = 0;
    wcbench::Paired(
        state, kModels,
        [&] {
            for (Rig& r : rigs) {
                r.animator->Update(0.016f);
                r.renderer->BuildPalette(palette);
                benchmark::DoNotOptimize(palette.matrices.data());
            }
        },
        [&] {
            t += 0.016f;
            // Wraps the running time into the clip's two seconds, by hand since the curves are
            // evaluated directly: t = 5 gives 5 - 2 * 2 = 1. The cast rounds down because t is
            // never negative.
            const float at = t - 2.0f * static_cast<float>(static_cast<int>(t / 2.0f));
            for (std::size_t m = 0; m < rigs.size(); ++m) {
                engine::Matrix4x4 world;
                for (int b = 0; b < kBones; ++b) {
                    const auto& c = clip->curves;
                    const float x = c[static_cast<std::size_t>(b * 3)].curve.Evaluate(at);
                    const float y = c[static_cast<std::size_t>(b * 3 + 1)].curve.Evaluate(at);
                    const float z = c[static_cast<std::size_t>(b * 3 + 2)].curve.Evaluate(at);
                    // Multiplying onto the parent's matrix carries the chain down, so the bones
                    // must be visited from the top. The bind pose goes into the stored result
                    // only; in world it would be passed on to every child.
                    world = world * engine::Matrix4x4::TRS({x, y, 0}, engine::Quaternion::Euler(0, 0, z), {1, 1, 1});
                    plain[static_cast<std::size_t>(b)] = world * bind;
                }
                benchmark::DoNotOptimize(plain.data());
            }
        });
}
BENCHMARK(BM_AnimatorPalette100x40);

}  // namespace
