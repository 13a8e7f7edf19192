/*
 * Collects the parts of a model description and derives from them the text keys under which models
 * share a template. The parts lie in three parallel lists that addPartElement grows together, so
 * one index names the same part in each. Keys are built anew on each call, so a description
 * changed after its key was taken can yield another one.
 */
#include "model/VisualPropertyInfo.h"

#include <array>

#include "core/helpers/HashUtil.h"

namespace wc {

namespace {
constexpr std::array<std::string_view, 15> kEntityNames{"Invalid", "MainRole", "OtherRole", "NPC",    "Monster",
                                                        "AnimItem", "Item",    "FX",        "Weapon", "Mount",
                                                        "Pet",      "Wing",    "Sprite",    "Soldier", "Unknown"};

void FoldText(int& hash, const std::string& text) {
    if (!text.empty()) HashUtil::HashCode(hash, HashCodeOf(text));
}

std::string FirstOf(const std::vector<std::string>& list) { return list.empty() ? std::string() : list.front(); }
}  // namespace

std::string_view EntityTypeName(EntityType type) {
    // The shift by one puts Invalid (-1) at index 0, so Monster (3) reads index 4.
    const int index = static_cast<int>(type) + 1;
    return index >= 0 && index < static_cast<int>(kEntityNames.size()) ? kEntityNames[index] : std::string_view();
}

const std::vector<std::string> VisualPropertyInfo::MustPreLoadAnims4AllAnim{"stat"};

void VisualPropertyInfo::addPartElement(std::string_view partName, std::string meshName, std::string materialName) {
    std::string lower(partName);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    mPartNameList.push_back(std::move(lower));
    mMeshList.push_back(std::move(meshName));
    mMaterialList.push_back(std::move(materialName));
}

std::string VisualPropertyInfo::GetPrefabTemplateKey() const { return mPrefabName; }

std::string VisualPropertyInfo::GetSingleSkinTemplateKey() const {
    // Mesh "a" with material "b" gives "a_b"; without parts the key is just "_".
    return FirstOf(mMeshList) + "_" + FirstOf(mMaterialList);
}

// The same form as the single-skin key: a single-skin and a static model of
// one mesh and material share their factory.
std::string VisualPropertyInfo::GetNoSkinTemplateKey() const { return GetSingleSkinTemplateKey(); }

// Part names stay out of the hash, so descriptions that differ only in them get the same key.
std::string VisualPropertyInfo::GetMultiSkinTemplateKey() const {
    int hash = HashUtil::InitHashValue();
    for (int i = 0; i < partCount(); ++i) {
        FoldText(hash, mMeshList[i]);
        FoldText(hash, mMaterialList[i]);
    }
    FoldText(hash, mAnimName);
    return mBoneName + "_" + std::to_string(hash);
}

std::string VisualPropertyInfo::GetInfo() const {
    if (!mBoneName.empty()) return "BoneName = " + mBoneName;
    if (!mMeshList.empty()) return "MeshName = " + mMeshList.front();
    if (!mPrefabName.empty()) return "PrefabName = " + mPrefabName;
    return "NullVisualInfo";
}

std::vector<std::string>& VisualPropertyInfo::getPreloadAnims() {
    // The copy lets spawners shorten the list without touching the shared one. An emptied list is
    // not refilled, because the test is on the pointer.
    if (!mPreLoadAnimsResult) mPreLoadAnimsResult = std::make_unique<std::vector<std::string>>(MustPreLoadAnims4AllAnim);
    return *mPreLoadAnimsResult;
}

}  // namespace wc
