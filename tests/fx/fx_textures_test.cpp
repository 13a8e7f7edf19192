// Effect materials get their textures through the effect manager's shared
// cache, reached by the UI layer's texture applier through its hooks: one
// texture per name across effects, and the finished decode reaches the
// manager.
#include <gtest/gtest.h>

#include "engine/assets/BundleFile.h"
#include "engine/assets/AssetCodec.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "tests/fx/FxFixture.h"
#include "ui/manager/UIResourceHooks.h"
#include "ui/manager/WebTexTool.h"

namespace fxtest {
namespace {

// Feeds finished texture decodes to the UI layer's applier and checks what the materials, the
// shared cache and waiting instances get. SparkBundle packs one encoded texture into an in-memory
// bundle, and Apply passes it, or no bundle, to WebTexTool::DoCallBack with a new material. SetUp
// points the global UI hooks at the effect manager, so the applier's cache lookups, cache
// additions and decode reports arrive there. The checks here are non-fatal because a fatal one
// cannot be used in a function that returns a value.
std::shared_ptr<engine::AssetBundle> SparkBundle() {
    engine::BundleContents c;
    c.name = "spark_png";
    engine::Texture2D t(4, 4);
    std::vector<std::uint8_t> payload;
    std::string error;
    EXPECT_TRUE(engine::EncodeTexturePng(t.EncodeToPNG(), engine::TextureSettings{}, payload, error)) << error;
    c.entries.push_back({"spark", engine::AssetType::Texture2D, payload});
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(engine::WriteBundle(c, out, error)) << error;
    return engine::AssetBundle::LoadFromMemory(out);
}

class FxTexturesTest : public FxTest {
protected:
    void SetUp() override {
        FxTest::SetUp();
        // The hooks are one global object, so the whole set is copied before any are replaced.
        saved = wc::UIResourceHooks::Get();
        wc::UIResourceHooks& ui = wc::UIResourceHooks::Get();
        // The share flag is read at each call, so a test can turn sharing off midway.
        ui.forceEffectTextureShare = [this] { return share; };
        ui.tryGetCacheEffectTexture = [](const std::string& k) { return wc::FxManager::GetInstance().TryGetCacheTexture(k); };
        ui.addEffectTextureToCache = [](const std::string& k, std::shared_ptr<engine::Texture2D> t) {
            wc::FxManager::GetInstance().AddTextureToCache(k, std::move(t));
        };
        ui.effectDecodeCallBack = [](const wc::TexDecoderResult& r) { wc::FxManager::GetInstance().DecodeCallBack(r); };
    }
    void TearDown() override {
        // One hook captures this fixture, so the hooks must be restored before the fixture goes
        // away.
        wc::UIResourceHooks::Get() = saved;
        FxTest::TearDown();
    }
    std::shared_ptr<engine::Material> Apply(const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& key,
                                            bool allDone) {
        auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
        wc::TextureDecoderResponseInfo info;
        info.Tex_name = "spark";
        info.Mat = mat;
        info.category = wc::TextureCategory::FxMainTexture;
        wc::TexDecoderResult result;
        // The key names the effect, while Tex_name names the texture. "fire" and "smoke" can
        // therefore share one "spark".
        result.KeyName = key;
        result.AllDecodeComplete = allDone;
        wc::WebTexTool::DoCallBack(result, info, bundle);
        return mat;
    }
    wc::UIResourceHooks saved;
    bool share = true;
};

TEST_F(FxTexturesTest, EffectsShareOneTexturePerNameWhileSharingIsOn) {
    auto bundle = SparkBundle();
    auto first = Apply(bundle, "fire", false);
    ASSERT_NE(first->mainTexture(), nullptr);
    auto second = Apply(nullptr, "smoke", false);  // no bundle: the cache serves it
    EXPECT_EQ(second->mainTexture(), first->mainTexture());
    EXPECT_EQ(Fx().CachedTextureCount(), 1u);
    // Emptied before sharing goes off, so that a count of 0 below shows the new texture was not
    // added.
    Fx().ReleaseAllCacheEffectTexture();
    share = false;
    EXPECT_NE(Apply(bundle, "fire", false)->mainTexture(), nullptr);
    EXPECT_EQ(Fx().CachedTextureCount(), 0u);
    // With sharing off and no bundle there is no source left, so the material stays without a
    // texture.
    EXPECT_EQ(Apply(nullptr, "smoke", false)->mainTexture(), nullptr);
}

TEST_F(FxTexturesTest, TheLastDecodeOfAnEffectMakesItsTemplateReady) {
    engine::GameObject* go = engine::GameObject::Create("glow");
    ASSERT_TRUE(Fx().AddTemplate(go, wc::FxManager::EffectDecodeLevel::begin, "", nullptr));
    wc::ParticleInstance* p = Create("glow");
    auto bundle = SparkBundle();
    // The material gets its texture, but the result does not report the last decode, so the
    // instance keeps waiting.
    Apply(bundle, "glow", false);
    EXPECT_FALSE(p->IsCreateComplete());
    Apply(bundle, "glow", true);
    EXPECT_TRUE(p->IsCreateComplete());
    EXPECT_EQ(p->InstanceObject()->name(), "glow");
}

}  // namespace
}  // namespace fxtest
