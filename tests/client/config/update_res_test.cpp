// The update-screen resources: the packaged bundle with its shaders and
// music, its release, PNG textures from the packaged files and bundles
// through the resource service.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/wbundle/BundleMaker.h"
#include "client/config/ClientInfo.h"
#include "client/loading/SyncResLoader.h"
#include "client/loading/UILoadPanel.h"
#include "client/updateres/UpdateRes.h"
#include "sound/soundManager.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/render/Png.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "scene/ShaderManager.h"
#include "tests/client/config/ClientConfigFixture.h"
#include "ui/toolkit/UIRoot.h"

namespace cctest {
namespace {

using wc::UpdateRes;

// The picture is 2 wide and 3 high, so swapped sides would show in the size checks. 2 * 3 * 4
// reserves 24 bytes, four for each of the six pixels, all set to 200.
std::vector<std::uint8_t> TinyPng() {
    std::vector<std::uint8_t> rgba(2 * 3 * 4, 200);
    return engine::EncodePng(2, 3, rgba);
}

// The header takes 44 bytes and the samples 8, so the file is 52 bytes long. The RIFF size field
// holds 44 because it leaves out the first 8 bytes of the file.
std::vector<std::uint8_t> TinyWave() {
    // 8 kHz mono 16-bit PCM, four silent frames.
    const std::uint8_t header[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                   16,  0,   0,   0,   1,  0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0,
                                   2,   0,   16,  0,   'd', 'a', 't', 'a', 8, 0, 0, 0};
    std::vector<std::uint8_t> b(header, header + sizeof header);
    // Four samples of two bytes make 8 zero bytes. This must stay equal to the size written in the
    // data chunk, and the RIFF size must change with it.
    b.resize(b.size() + 8, 0);
    return b;
}

class UpdateResTest : public ClientTest {
protected:
    // The sound manager is a singleton that outlives a test. Left alive after the music test, it
    // would break the check in MissingBundleRegistersNothing that no instance exists.
    void TearDown() override {
        wc::soundManager::DestroyInstance();
        ClientTest::TearDown();
    }

    // The update-screen bundle in the packaged folder, made by the bundle tool.
    void MakeBundle() {
        const std::string stage = root_ + "/stage";
        std::filesystem::create_directories(stage);
        WriteBytes(stage + "/bgm.wav", TinyWave());
        // The stream is a temporary, closed at the end of this statement, so the whole manifest is
        // on disk before MakeBundles reads it. The audio entry names bgm.wav, which was written
        // next to the manifest.
        std::ofstream(stage + "/m.json") << R"({"bundles": [{"name": "PlatformBundle.mirel3d", "assets": [
            {"name": "Glyfro_SDF-Mobile_Outline_Underlay", "type": "shader"},
            {"name": "Text", "type": "shader"},
            {"name": "Transparent Colored", "type": "shader", "renderQueue": 3000},
            {"name": "login_bgm", "type": "audio", "file": "bgm.wav"}]}]})";
        wc::MakeReport report;
        std::string error;
        // A failed ASSERT here leaves this helper but not the test that called it; the test goes
        // on without a usable bundle and fails at its own checks.
        ASSERT_TRUE(wc::MakeBundles(stage + "/m.json", packaged_ + "/platform/android", report, error)) << error;
    }
    // Creates the parent folders first, since an output stream does not make them. Binary mode
    // keeps bytes that look like line ends unchanged.
    void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The update screen's shaders the shader registry holds.
    static std::vector<std::string> Registered() {
        std::vector<std::string> out;
        for (const char* name : {"Transparent Colored", "Text", "Glyfro_SDF-Mobile_Outline_Underlay"}) {
            const auto shader = wc::ShaderManager::GetInstance().FindShaderWithoutDefault(name);
            // A shader that comes back under another name does not count as registered. The result
            // follows the order of the list above and not the order of registration, so expected
            // lists must use the same order.
            if (shader && shader->name() == name) out.push_back(name);
        }
        return out;
    }
};

TEST_F(UpdateResTest, LoadRegistersTheThreeShadersInOrder) {
    MakeBundle();
    UpdateRes::LoadRes();
    ASSERT_NE(UpdateRes::updateBundle, nullptr);
    EXPECT_EQ(Registered(), (std::vector<std::string>{"Transparent Colored", "Text", "Glyfro_SDF-Mobile_Outline_Underlay"}));
}

TEST_F(UpdateResTest, RootIsTheFirstUiRootsObject) {
    // Asked before any UIRoot exists, the lookup answers null.
    EXPECT_EQ(UpdateRes::root(), nullptr);
    engine::GameObject* first = engine::GameObject::Create("UIRoot");
    first->AddComponent<wc::UIRoot>();
    engine::GameObject* second = engine::GameObject::Create("UIRoot2");
    // Both roots are alive when the lookup runs, so the answer shows which of the two wins.
    second->AddComponent<wc::UIRoot>();
    EXPECT_EQ(UpdateRes::root(), first);
}

TEST_F(UpdateResTest, MusicPlaysFromTheBundleUntilItIsReleased) {
    MakeBundle();
    UpdateRes::LoadRes();
    std::shared_ptr<engine::AssetBundle> delayed;
    // Catches the bundle that UnloadRes hands over. The lambda refers to a local of this test, so
    // the hook must not be called once the test body has ended.
    wc::ClientInfo::hooks.delayToUnload = [&](const std::shared_ptr<engine::AssetBundle>& b) { delayed = b; };
    // The pointer is taken once and read after every call, so all the checks below look at the
    // same audio source.
    engine::AudioSource* music = wc::soundManager::GetInstance().backgroundSource();

    UpdateRes::PlayBGMusic("login_bgm", true, 0.6f);
    ASSERT_NE(music->clip(), nullptr);
    EXPECT_EQ(music->clip()->name(), "login_bgm");
    EXPECT_EQ(wc::soundManager::GetInstance().curBgMusicName(), "login_bgm");
    EXPECT_TRUE(music->loop());
    EXPECT_FLOAT_EQ(music->volume(), 0.6f);

    // A name the bundle lacks is logged, and the clip that was playing stays on the source.
    UpdateRes::PlayBGMusic("nothing", false, 1);
    EXPECT_TRUE(log_->Has("Can't Find Sound<nothing> in PlatformBundle.mirel3d"));
    EXPECT_EQ(music->clip()->name(), "login_bgm");

    // UnloadRes sets updateBundle to null, so a copy has to be taken first to compare with what
    // the hook received.
    std::shared_ptr<engine::AssetBundle> bundle = UpdateRes::updateBundle;
    UpdateRes::UnloadRes();
    EXPECT_EQ(delayed, bundle);
    EXPECT_EQ(UpdateRes::updateBundle, nullptr);
    // Asks for volume 1 after the release. The volume still being 0.6 shows that the call ended
    // before it touched the source.
    UpdateRes::PlayBGMusic("login_bgm", true, 1);
    EXPECT_TRUE(log_->Has("Bundle released !"));
    EXPECT_FLOAT_EQ(music->volume(), 0.6f);
}

TEST_F(UpdateResTest, MissingBundleRegistersNothing) {
    // MakeBundle is not called here, so there is no bundle to find. Loading leaves the pointer
    // null and the registry without the three shaders.
    UpdateRes::LoadRes();
    EXPECT_EQ(UpdateRes::updateBundle, nullptr);
    EXPECT_TRUE(Registered().empty());
    UpdateRes::PlayBGMusic("login_bgm", true, 1);
    EXPECT_TRUE(log_->Has("Bundle released !"));
    // PlayBGMusic must return before it asks for the sound manager, because GetInstance would
    // create one.
    EXPECT_FALSE(wc::soundManager::HasInstance());
}

TEST_F(UpdateResTest, PanelDestroyReleasesTheBundle) {
    MakeBundle();
    UpdateRes::LoadRes();
    // The script's close function sets a global, which is how the test sees that destroying the
    // panel also closed the script view.
    Packaged("platform/PlatformLoadingView.lua", "function ClosePlatformLoadingView() closed = true end");
    wc::UILoadPanel* panel = wc::UILoadPanel::Instance();
    panel->OpenView();
    panel->Destroy();
    EXPECT_EQ(UpdateRes::updateBundle, nullptr);
    EXPECT_EQ(Global("closed"), "true");
}

TEST_F(UpdateResTest, PngTexturesFromThePackagedFiles) {
    WriteBytes(packaged_ + "/ui/bg.png", TinyPng());
    // Has the right extension but text inside, so the file is found and the failure comes from
    // decoding it.
    Packaged("ui/fake.png", "not a png");
    std::shared_ptr<engine::Texture2D> texture = UpdateRes::LoadTextureFromPng("ui/bg.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_FALSE(texture->isReadable());
    EXPECT_FALSE(texture->mipmaps());

    // The logged path has a leading slash that the argument lacks, so the loader adds it before it
    // reports. A missing file and an undecodable one both give null and this kind of line.
    EXPECT_EQ(wc::SyncResLoader::LoadTextureFromPng("ui/none.png"), nullptr);
    EXPECT_TRUE(log_->Has("SyncResLoader: LoadTextureFromPng Failed. filePath = /ui/none.png"));
    EXPECT_EQ(wc::SyncResLoader::LoadTextureFromPng("ui/fake.png"), nullptr);
    EXPECT_TRUE(log_->Has("filePath = /ui/fake.png"));
}

TEST_F(UpdateResTest, SyncBundleOffTheWebNeverAsksForADownload) {
    // Starts as true, so false after the call proves that LoadBundle wrote the flag and did not
    // just leave it alone.
    bool needDownload = true;
    EXPECT_EQ(wc::SyncResLoader::LoadBundle("/assetbundle/android/none.mirel3d", needDownload), nullptr);
    EXPECT_FALSE(needDownload);
    EXPECT_EQ(wc::SyncResLoader::LoadTextureFromRes("Texture/none"), nullptr);
}

TEST_F(UpdateResTest, ScreenSizeAndTransformHelpers) {
    // Width and height differ, so an exchange of the two outputs would be noticed.
    engine::Graphics::SetScreenSize(800, 600);
    float x = 0, y = 0;
    UpdateRes::ScreenSize(x, y);
    EXPECT_EQ(x, 800);
    EXPECT_EQ(y, 600);
    engine::GameObject* go = engine::GameObject::Create("w");
    // The three components differ, so y being 2 shows that the arguments are not shifted or
    // swapped.
    UpdateRes::SetTransformLocalPos(go->transform(), 1, 2, 3);
    UpdateRes::SetTransformLocalScale(go->transform(), 2, 2, 2);
    EXPECT_EQ(go->transform()->localPosition().y, 2);
    EXPECT_EQ(go->transform()->localScale().x, 2);
    // There is nothing to compare here; the test passes if a null transform is accepted without a
    // crash.
    UpdateRes::SetTransformLocalPos(nullptr, 1, 1, 1);
}

}  // namespace
}  // namespace cctest
