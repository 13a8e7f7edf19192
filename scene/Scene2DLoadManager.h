#pragma once
// The parts of the 2D tile-map scene loader that the object-template maps
// share with it: the pooled cache entry of one tile material.
#include <memory>

#include "core/pool/IPooledObjSupporter.h"
#include "core/pool/ObjectPool.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

namespace wc {

class Scene2DLoadManager {
public:
    // One tile material and the renderer showing it. Entries come from one
    // pool (at least 10, shrinking above 200 idle); giving one back unloads
    // its texture and destroys its material.
    class TileResCache : public IPooledObjSupporter {
    public:
        bool bUnLoaded = false;   // unloaded while its texture was on its way
        float releaseTime = 0;    // engine real time it stopped being shown; 0 while shown
        std::shared_ptr<engine::Material> material;
        engine::Ref<engine::MeshRenderer> meshRenderer;

        void Reset() override;
        static TileResCache* Create();
        static void Release(TileResCache* entry);

    private:
        static ObjectPool<TileResCache>& Pool();
    };
};

}  // namespace wc
