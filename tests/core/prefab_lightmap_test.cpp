// The lightmaps of placed template objects: each object that wakes appends
// its own lightmaps to the scene's list and points its renderers past the
// ones already there; the bake step gathers what the renderers use.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/helpers/PrefabLightmapData.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Lightmaps.h"
#include "engine/render/Renderers.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::GameObject;
using engine::LightmapSettings;
using engine::MeshRenderer;
using engine::Vector4;
using wc::PrefabLightmapData;

class PrefabLightmapTest : public testing::Test {
protected:
    void TearDown() override {
        LightmapSettings::lightmaps.clear();
        engine::Scene::DestroyAll();
        engine::Scene::RunDestroys();
    }
    static std::shared_ptr<engine::Texture2D> Texture() { return std::make_shared<engine::Texture2D>(4, 4); }
    // An inactive object with two renderers, baked into two lightmaps;
    // activate it to wake it.
    struct Placed {
        GameObject* root;
        MeshRenderer* a;
        MeshRenderer* b;
    };
    Placed MakePlaced(const std::vector<std::shared_ptr<engine::Texture2D>>& lightmaps) {
        GameObject* root = GameObject::Create("placed");
        root->SetActive(false);
        auto renderer = [&](const char* name) {
            GameObject* go = GameObject::Create(name);
            go->transform()->SetParent(root->transform(), false);
            return go->AddComponent<MeshRenderer>();
        };
        Placed p{root, renderer("a"), renderer("b")};
        auto* data = root->AddComponent<PrefabLightmapData>();
        data->m_Lightmaps = lightmaps;
        data->m_RendererInfo = {{engine::Ref<MeshRenderer>(p.a), 1, {0.5f, 0.5f, 0, 0}},
                                {engine::Ref<MeshRenderer>(p.b), 0, {0.25f, 0.25f, 0.5f, 0.5f}}};
        return p;
    }
};

TEST_F(PrefabLightmapTest, EachWakingAppendsItsLightmapsAndShiftsItsRenderers) {
    auto existing = Texture();
    LightmapSettings::lightmaps = {{existing}};
    auto first0 = Texture(), first1 = Texture(), second0 = Texture(), second1 = Texture();
    Placed one = MakePlaced({first0, first1});
    Placed two = MakePlaced({second0, second1});

    wctest::LogCapture log;
    one.root->SetActive(true);
    two.root->SetActive(true);

    std::vector<std::shared_ptr<engine::Texture2D>> list;
    for (const auto& l : LightmapSettings::lightmaps) list.push_back(l.lightmapColor);
    EXPECT_EQ(list, (std::vector<std::shared_ptr<engine::Texture2D>>{existing, first0, first1, second0, second1}));
    struct Case {
        MeshRenderer* renderer;
        int index;
        Vector4 scaleOffset;
    } cases[] = {
        {one.a, 1 + 1, {0.5f, 0.5f, 0, 0}},
        {one.b, 1 + 0, {0.25f, 0.25f, 0.5f, 0.5f}},
        {two.a, 3 + 1, {0.5f, 0.5f, 0, 0}},
        {two.b, 3 + 0, {0.25f, 0.25f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.renderer->lightmapIndex, c.index);
        EXPECT_EQ(c.renderer->lightmapScaleOffset, c.scaleOffset);
    }
    EXPECT_EQ(log.Count("PrefabLightmapData ApplyRendererInfo 2 "), 2u);
}

TEST_F(PrefabLightmapTest, AnObjectWithoutRendererInfoLeavesTheSceneListAlone) {
    LightmapSettings::lightmaps = {{Texture()}};
    GameObject* root = GameObject::Create("bare");
    root->SetActive(false);
    root->AddComponent<PrefabLightmapData>()->m_Lightmaps = {Texture()};
    root->SetActive(true);
    EXPECT_EQ(LightmapSettings::lightmaps.size(), 1u);
}

TEST_F(PrefabLightmapTest, TheBakeStepGathersEachLightmapOnceAndSkipsUnlitRenderers) {
    auto l0 = Texture(), l1 = Texture(), l2 = Texture();
    LightmapSettings::lightmaps = {{l0}, {l1}, {l2}};
    GameObject* root = GameObject::Create("baked");
    auto* data = root->AddComponent<PrefabLightmapData>();
    auto renderer = [&](const char* name, int index, Vector4 so) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(root->transform(), false);
        auto* r = go->AddComponent<MeshRenderer>();
        r->lightmapIndex = index;
        r->lightmapScaleOffset = so;
        return r;
    };
    MeshRenderer* a = renderer("a", 2, {1, 1, 0, 0});
    renderer("unlit", -1, {1, 1, 0, 0});
    MeshRenderer* c = renderer("c", 0, {0.5f, 0.5f, 0.5f, 0});
    MeshRenderer* d = renderer("d", 2, {0.5f, 0.5f, 0, 0.5f});

    PrefabLightmapData::GenerateLightmapInfo();
    EXPECT_EQ(data->m_Lightmaps, (std::vector<std::shared_ptr<engine::Texture2D>>{l2, l0}));
    ASSERT_EQ(data->m_RendererInfo.size(), 3u);
    const MeshRenderer* renderers[] = {a, c, d};
    const int indices[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data->m_RendererInfo[static_cast<std::size_t>(i)].renderer.get(), renderers[i]);
        EXPECT_EQ(data->m_RendererInfo[static_cast<std::size_t>(i)].lightmapIndex, indices[i]);
        EXPECT_EQ(data->m_RendererInfo[static_cast<std::size_t>(i)].lightmapOffsetScale, renderers[i]->lightmapScaleOffset);
    }
}

}  // namespace
