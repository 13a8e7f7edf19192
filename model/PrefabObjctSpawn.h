#pragma once
// The spawner of a ready-made template object: one bundle whose main asset
// is the model as it stands. Its template needs no combining and has no
// texture requests, so the factory is ready as soon as the copy is adopted.
// It always loads at the common priority from the late update, also for a
// rapid build.
#include <string>

#include "model/ObjectSpawn.h"

namespace wc {

class WWWLoaderBatch;

class PrefabObjctSpawn : public ObjectSpawn {
public:
    PrefabObjctSpawn(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate);

    void Reset() override;
    void CreateWithConfig(VisualPropertyInfo& vpi) override;
    void LoadAsset(const std::string& prefabName);
    void AssetLoadingComplete(WWWLoaderBatch* batch);

    std::string mPrefabName;
};

}  // namespace wc
