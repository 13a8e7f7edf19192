#pragma once
// The skeleton renderer component: owns a posed Skeleton of its data asset
// and, each late update, turns it into the mesh of the object's MeshFilter
// drawn by its MeshRenderer. It draws through per-renderer copies of the
// shared materials, so each skeleton carries its own shader override, render
// queue, clip rectangle and multiply colour, and it tells its owner when it
// is destroyed (DestoryCallback: the skeleton cache counts instances by it).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/skeletal/MeshGenerator.h"
#include "engine/skeletal/Skeleton.h"
#include "engine/skeletal/SkeletonData.h"

namespace engine::skeletal {

// A list of handlers; Add returns the id Remove takes. A handler may carry
// a tag, what it was made from (a script function, say), so that whoever
// added it can find it again by that and not by its id.
template <class... Args>
class Delegates {
public:
    using Handler = std::function<void(Args...)>;
    using Tag = std::shared_ptr<const void>;

    int Add(Handler f, Tag tag = nullptr) {
        list_.push_back({next_, std::move(f), std::move(tag)});
        return next_++;
    }
    bool Remove(int id) { return std::erase_if(list_, [id](const Item& i) { return i.id == id; }) > 0; }
    // Removes the first handler, in invocation order, whose tag satisfies
    // `match`, and gives its tag back (null when none matched).
    template <class Match> Tag RemoveFirstTagged(Match&& match) {
        for (auto it = list_.begin(); it != list_.end(); ++it) {
            if (it->tag && match(it->tag)) {
                Tag tag = std::move(it->tag);
                list_.erase(it);
                return tag;
            }
        }
        return nullptr;
    }
    // A handler may add or remove handlers: the call runs over a copy.
    void Invoke(Args... args) const {
        if (list_.empty()) return;
        for (auto copy = list_; auto& i : copy) i.fn(args...);
    }
    bool empty() const { return list_.empty(); }
    std::size_t size() const { return list_.size(); }

private:
    struct Item {
        int id;
        Handler fn;
        Tag tag;
    };
    std::vector<Item> list_;
    int next_ = 1;
};

class SkeletonRenderer;
class SkeletonAnimation;

class SkeletonRenderer : public Cloneable<SkeletonRenderer, Behaviour> {
public:
    // The callback types of the events: one taking the renderer (after a
    // rebuild), one replacing the mesh generation, one over the vertices.
    struct SkeletonRendererDelegate : std::function<void(SkeletonRenderer&)> {
        using function::function;
    };
    struct InstructionDelegate : std::function<void(SkeletonRenderer&)> {
        using function::function;
    };
    struct MeshGeneratorDelegate : std::function<void(Mesh&)> {
        using function::function;
    };

    SkeletonRenderer() = default;
    // A copy takes the settings and the additions, never the runtime state:
    // the copy builds its own skeleton when it initialises.
    SkeletonRenderer(const SkeletonRenderer& other);

    // Settings (template fields).
    std::shared_ptr<SkeletonData> skeletonDataAsset;
    std::string initialSkinName;
    bool initialFlipX = false;
    bool initialFlipY = false;
    std::vector<std::string> separatorSlotNames;
    float zSpacing = 0;
    bool useClipping = true;
    bool immutableTriangles = false;
    bool pmaVertexColors = true;
    bool clearStateOnDisable = false;
    bool tintBlack = false;
    bool singleSubmesh = false;
    bool addNormals = false;
    bool calculateTangents = false;
    bool disableRenderingOnOverride = true;
    Color color{1, 1, 1, 1};
    // The slots separatorSlotNames resolve to (FindAndApplySeparatorSlots).
    std::vector<int> separatorSlots;
    Vector3 physicsPositionInheritanceFactor{1, 1, 1};
    // Per material and per slot overrides of the shared materials.
    std::vector<std::pair<std::shared_ptr<Material>, std::shared_ptr<Material>>> customMaterialOverride;
    // (kept for the scripts; the mesh generator draws a slot with its blend's material)
    std::vector<std::pair<int, std::shared_ptr<Material>>> customSlotMaterials;

    // Runtime state.
    bool valid = false;
    // Shared so the scripts may hold it past the renderer.
    std::shared_ptr<Skeleton> skeleton;

    // Additions for the system.
    std::function<void()> DestoryCallback;
    std::vector<std::shared_ptr<Material>> renderMaterials;
    bool MaterialsDirty = false;
    Vector4 ClipRange0{0, 0, 0, 0};
    Vector4 ClipArgs0{0, 0, 0, 0};
    bool cliped = false;
    Color mulColor{1, 1, 1, 1};
    int renderQueue() const { return rq; }
    void set_renderQueue(int queue);
    const std::shared_ptr<Shader>& KovelShader() const { return kovelShader_; }
    void set_KovelShader(std::shared_ptr<Shader> shader);
    // Applies shader, queue and clip to the copies when they exist and the
    // materials are dirty; the flag stays set.
    void UpdateMaterialProp();
    void SetMulColor(Color c);

    // Events: the mesh generation override (replaces the built-in mesh
    // generation while it has handlers), post-processing of the vertices,
    // and the rebuild after (re)initialisation.
    Delegates<SkeletonRenderer&> GenerateMeshOverride;
    Delegates<Mesh&> OnPostProcessVertices;
    Delegates<SkeletonRenderer&> OnRebuild;

    void SetMeshSettings(const MeshSettings& settings);
    MeshSettings meshSettings() const;
    void ClearState();
    void EnsureMeshGeneratorCapacity(int minimumVertexCount);
    // Builds the skeleton from the data asset (only when there is none yet,
    // unless overwrite). Without a valid data asset the renderer is not valid.
    virtual void Initialize(bool overwrite);
    void FindAndApplySeparatorSlots(const std::vector<std::string>& slotNames);
    void ReapplySeparatorSlotNames();

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The mesh the renderer writes (null before the first late update).
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    // Shared materials of the last mesh update, one per sub-mesh.
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return shared_; }

protected:
    int rq = 3000;
    std::shared_ptr<Shader> kovelShader_;

private:
    void UpdateRenderMaterials();
    void AssignMaterials();
    // The settings the copies' switches follow, as last written to them: a
    // change refills the copies even when the mesh's triangles stay.
    int MaterialFlags() const { return (pmaVertexColors ? 1 : 0) | (tintBlack ? 2 : 0); }
    int materialFlags_ = -1;
    MeshGenerator generator_;
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> shared_;
};

}  // namespace engine::skeletal
