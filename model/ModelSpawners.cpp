/*
 * Fills the prefab and noSkin entries of the static ModelData::spawners table with makers that
 * pass their arguments on unchanged, so models can create a spawner by kind; InstallModelSpawners
 * has to run before the table is used.
 */
#include "model/ModelSpawners.h"

#include <memory>

#include "model/ModelData.h"
#include "model/NoSkinObjectSpawn.h"
#include "model/PrefabObjctSpawn.h"

namespace wc {

void InstallModelSpawners() {
    ModelData::spawners.prefab = [](int id, int sceneKey, EntityType eType, bool useDummyRes,
                                    bool rapidCreate) -> std::unique_ptr<ObjectSpawn> {
        return std::make_unique<PrefabObjctSpawn>(id, sceneKey, eType, useDummyRes, rapidCreate);
    };
    ModelData::spawners.noSkin = [](int id, int sceneKey, EntityType eType, bool useDummyRes,
                                    bool rapidCreate) -> std::unique_ptr<ObjectSpawn> {
        return std::make_unique<NoSkinObjectSpawn>(id, sceneKey, eType, useDummyRes, rapidCreate);
    };
}

}  // namespace wc
