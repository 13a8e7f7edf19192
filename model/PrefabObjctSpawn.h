#pragma once
// The spawner of a ready-made template object: one bundle whose main asset
// is the model as it stands. Its template needs no combining, so the
// factory is ready as soon as the copy is adopted.
#include <string>

#include "model/ObjectSpawn.h"

namespace wc {

class WWWLoaderBatch;

class PrefabObjctSpawn : public ObjectSpawn {
public:
    PrefabObjctSpawn(int id, int sceneKey, EntityType eType, bool useDummyRes, bool rapidCreate)
        : ObjectSpawn(id, sceneKey, eType, useDummyRes, rapidCreate) {}

    void Reset() override;
    void CreateWithConfig(VisualPropertyInfo& vpi) override;
    engine::GameObject* Generate(bool notFromTemplate) override;
    void LoadAsset(const std::string& prefabName);
    void AssetLoadingComplete(WWWLoaderBatch* batch);

    std::string mPrefabName;
};

}  // namespace wc
