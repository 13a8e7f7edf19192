// Visual descriptions: the four checks, the template keys and the log text
// as tables; the shared preload list.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "model/VisualPropertyInfo.h"

namespace modeltest {
namespace {

using wc::VisualPropertyInfo;
using Build = std::function<void(VisualPropertyInfo&)>;

// The checks are not exclusive. One part with bone and controller passes both the single-skin and
// the no-skin check, so whoever picks a spawner has to ask for single skin first. Some
// descriptions, such as the fresh one, pass none at all.
TEST(VisualPropertyInfoTest, ChecksTellTheSpawnerKindsApart) {
    struct Case {
        const char* name;
        Build build;
        bool prefab, multi, single, noSkin;
    };
    const Case cases[] = {
        {"fresh", [](VisualPropertyInfo&) {}, false, false, false, false},
        {"prefab only", [](VisualPropertyInfo& v) { v.setPrefabName("tree"); }, true, false, false, false},
        {"one part", [](VisualPropertyInfo& v) { v.addPartElement("a", "m", "t"); }, false, false, false, true},
        {"one part, bone, no controller",
         [](VisualPropertyInfo& v) {
             // A bone without a controller is not enough for a single skin, so the description
             // still counts as having no skin.
             v.addPartElement("a", "m", "t");
             v.setBoneName("b");
         },
         false, false, false, true},
        {"one part, bone and controller",
         [](VisualPropertyInfo& v) {
             v.addPartElement("a", "m", "t");
             v.setBoneAndAnim("b", "c");
         },
         false, false, true, true},
        {"two parts, empty controller",
         [](VisualPropertyInfo& v) {
             v.addPartElement("a", "m", "t");
             v.addPartElement("b", "m2", "t2");
             // An empty controller name counts as no controller and fails the multi-skin check.
             // Two parts also rule out the one-part checks, which leaves this description with no
             // valid kind.
             v.setBoneAndAnim("b", "");
         },
         false, false, false, false},
        {"two parts, bone and controller",
         [](VisualPropertyInfo& v) {
             v.addPartElement("a", "m", "t");
             v.addPartElement("b", "m2", "t2");
             v.setBoneAndAnim("b", "c");
         },
         false, true, false, false},
    };
    for (const Case& c : cases) {
        VisualPropertyInfo v;
        c.build(v);
        EXPECT_EQ(v.CheckIsValidPrefab(), c.prefab) << c.name;
        EXPECT_EQ(v.CheckIsValidMultiSkin(), c.multi) << c.name;
        EXPECT_EQ(v.CheckIsValidSingleSkin(), c.single) << c.name;
        EXPECT_EQ(v.CheckIsValidNoSkin(), c.noSkin) << c.name;
    }
}

// The info text names one source, in the order bone, mesh, prefab, and falls back to
// "NullVisualInfo". The keys don't follow that order: adding a bone changes neither the prefab key
// nor the mesh key.
TEST(VisualPropertyInfoTest, KeysAndInfoTexts) {
    struct Case {
        const char* name;
        Build build;
        std::string prefabKey, meshKey, info;
    };
    // The mesh key joins mesh and material with an underscore even when both are missing, so a
    // fresh description gives "_" and not an empty string. Testing that key for emptiness would
    // not detect a missing mesh.
    const Case cases[] = {
        {"fresh", [](VisualPropertyInfo&) {}, "", "_", "NullVisualInfo"},
        {"prefab", [](VisualPropertyInfo& v) { v.setPrefabName("tree"); }, "tree", "_", "PrefabName = tree"},
        {"mesh and prefab",
         [](VisualPropertyInfo& v) {
             v.setPrefabName("tree");
             v.addPartElement("Body", "Mesh01", "Mat01");
         },
         "tree", "Mesh01_Mat01", "MeshName = Mesh01"},
        {"bone wins",
         [](VisualPropertyInfo& v) {
             v.setPrefabName("tree");
             v.addPartElement("Body", "Mesh01", "Mat01");
             v.setBoneName("skel");
         },
         "tree", "Mesh01_Mat01", "BoneName = skel"},
    };
    for (const Case& c : cases) {
        VisualPropertyInfo v;
        c.build(v);
        EXPECT_EQ(v.GetPrefabTemplateKey(), c.prefabKey) << c.name;
        EXPECT_EQ(v.GetNoSkinTemplateKey(), c.meshKey) << c.name;
        // Single-skin and no-skin descriptions with the same mesh and material get equal keys; the
        // bone is not part of either.
        EXPECT_EQ(v.GetSingleSkinTemplateKey(), c.meshKey) << c.name;
        EXPECT_EQ(v.GetInfo(), c.info) << c.name;
    }
}

TEST(VisualPropertyInfoTest, MultiSkinKeyFoldsMeshesMaterialsAndController) {
    // Each part is given as part name, mesh, material. The bone is fixed to "skel", so two keys
    // can differ through the parts and the controller alone.
    auto make = [](std::vector<std::array<std::string, 3>> parts, std::string anim) {
        VisualPropertyInfo v;
        for (auto& p : parts) v.addPartElement(p[0], p[1], p[2]);
        v.setBoneAndAnim("skel", std::move(anim));
        return v.GetMultiSkinTemplateKey();
    };
    const std::string base = make({{"Head", "h", "hm"}, {"Body", "b", "bm"}}, "ctl");
    // The bone name stays readable at the front. The rest of the key is not pinned to a text here,
    // just compared between descriptions.
    EXPECT_TRUE(base.starts_with("skel_")) << base;
    // Part names take no part; order, case and the controller do.
    EXPECT_EQ(make({{"x", "h", "hm"}, {"y", "b", "bm"}}, "ctl"), base);
    // Swapping the two parts changes the key although the set of meshes is the same, so callers
    // that want to share a template must add parts in the same order.
    EXPECT_NE(make({{"Body", "b", "bm"}, {"Head", "h", "hm"}}, "ctl"), base);
    EXPECT_NE(make({{"Head", "H", "hm"}, {"Body", "b", "bm"}}, "ctl"), base);
    EXPECT_NE(make({{"Head", "h", "hm"}, {"Body", "b", "bm"}}, "ctl2"), base);
}

TEST(VisualPropertyInfoTest, PartNamesLowerCasedAndPreloadListShared) {
    VisualPropertyInfo v;
    v.addPartElement("HeAd", "MeshA", "MatB");
    // Lower-casing applies to the part name alone; mesh and material names keep their case, and
    // the template keys depend on it.
    EXPECT_EQ(v.partName().front(), "head");
    EXPECT_EQ(v.meshName().front(), "MeshA");
    EXPECT_EQ(v.materialName().front(), "MatB");
    // The list comes back by reference, so clearing it below edits the description's own copy.
    std::vector<std::string>& first = v.getPreloadAnims();
    EXPECT_EQ(first, std::vector<std::string>{"stat"});
    first.clear();
    // The spawners shorten the list; a reused description keeps it short,
    // while the shared static list stays whole.
    EXPECT_EQ(&v.getPreloadAnims(), &first);
    EXPECT_TRUE(v.getPreloadAnims().empty());
    EXPECT_EQ(VisualPropertyInfo::MustPreLoadAnims4AllAnim, std::vector<std::string>{"stat"});
}

TEST(VisualPropertyInfoTest, EntityTypeNames) {
    EXPECT_EQ(wc::EntityTypeName(wc::EntityType::MainRole), "MainRole");
    EXPECT_EQ(wc::EntityTypeName(wc::EntityType::Invalid), "Invalid");
    EXPECT_EQ(wc::EntityTypeName(wc::EntityType::Unknown), "Unknown");
    // A value without a name gives an empty string, which differs from Unknown, whose name is
    // spelled out.
    EXPECT_EQ(wc::EntityTypeName(static_cast<wc::EntityType>(40)), "");
}

}  // namespace
}  // namespace modeltest
