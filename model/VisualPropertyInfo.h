#pragma once
// What a model is made of, as a script describes it: parts (name, mesh
// bundle, material bundle), a skeleton and a controller for skinned models,
// or the name of a ready-made template object. The live model keeps the
// script's object (never a copy), so one description may serve several
// models; its template key says which models may share one template.
//
// A script may store nil through the setters: nil and the empty text are
// the same here (both fail the checks, both leave the key hash unchanged).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wc {

enum class EntityType : std::int32_t {
    Invalid = -1,
    MainRole = 0,
    OtherRole = 1,
    NPC = 2,
    Monster = 3,
    AnimItem = 4,
    Item = 5,
    FX = 6,
    Weapon = 7,
    Mount = 8,
    Pet = 9,
    Wing = 10,
    Sprite = 11,
    Soldier = 12,
    Unknown = 13,
};

// The value name ("MainRole"), the key of the skin-quality table; empty for
// a number outside the enumeration.
std::string_view EntityTypeName(EntityType type);

class VisualPropertyInfo {
public:
    // Every skinned model loads these before it is first shown.
    static const std::vector<std::string> MustPreLoadAnims4AllAnim;

    static std::shared_ptr<VisualPropertyInfo> New() { return std::make_shared<VisualPropertyInfo>(); }

    void addPartElement(std::string_view partName, std::string meshName, std::string materialName);
    void setBoneName(std::string boneName) { mBoneName = std::move(boneName); }
    void setBoneAndAnim(std::string boneName, std::string animName) {
        mBoneName = std::move(boneName);
        mAnimName = std::move(animName);
    }
    void setPrefabName(std::string prefabName) { mPrefabName = std::move(prefabName); }
    void setUseAbsolutePath(bool flag) { mUseAbsolutePath = flag; }
    void setRapidCreate(bool flag) { mRapidCreate = flag; }

    bool getUseAbsolutePath() const { return mUseAbsolutePath; }
    bool getRapidCreate() const { return mRapidCreate; }
    const std::vector<std::string>& partName() const { return mPartNameList; }
    const std::vector<std::string>& meshName() const { return mMeshList; }
    const std::vector<std::string>& materialName() const { return mMaterialList; }
    const std::string& boneName() const { return mBoneName; }
    const std::string& animName() const { return mAnimName; }
    const std::string& prefabName() const { return mPrefabName; }
    int partCount() const { return static_cast<int>(mPartNameList.size()); }

    bool CheckIsValidPrefab() const { return !mPrefabName.empty(); }
    bool CheckIsValidMultiSkin() const { return partCount() >= 2 && !mBoneName.empty() && !mAnimName.empty(); }
    bool CheckIsValidSingleSkin() const { return partCount() == 1 && !mBoneName.empty() && !mAnimName.empty(); }
    bool CheckIsValidNoSkin() const { return partCount() == 1; }

    std::string GetPrefabTemplateKey() const;
    std::string GetSingleSkinTemplateKey() const;
    std::string GetNoSkinTemplateKey() const;
    std::string GetMultiSkinTemplateKey() const;

    std::string GetInfo() const;

    // The description's own list, made from MustPreLoadAnims4AllAnim on the
    // first call; the spawners shorten it as clips load.
    std::vector<std::string>& getPreloadAnims();

private:
    std::vector<std::string> mPartNameList;
    std::vector<std::string> mMeshList;
    std::vector<std::string> mMaterialList;
    std::string mBoneName;
    std::string mAnimName;
    std::string mPrefabName;
    bool mUseAbsolutePath = false;
    bool mRapidCreate = false;
    std::unique_ptr<std::vector<std::string>> mPreLoadAnimsResult;
};

}  // namespace wc
