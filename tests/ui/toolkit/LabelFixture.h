#pragma once
// Labels on real fonts: "semibold" as a distance-field font of a few Latin
// characters (made once from DejaVu Sans) with its dynamic font bundle, and
// "plain" with a dynamic font only, "mybold" a distance-field asset in the
// game's font bundle (not built in). Built-in resources and streaming-asset
// bundles are served from memory and every request is counted.
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/Font.h"
#include "engine/text/SdfFont.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UILabelSDFExt.h"

namespace uitest {

inline const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline const std::vector<std::uint8_t>& DejaVuBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream in(kDejaVu, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// The WSDF bytes of the test's distance-field font.
inline const std::vector<std::uint8_t>& SdfBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        engine::SdfMakeOptions o;
        o.emSize = 24;
        o.spread = 4;
        o.characters = U" abcdefghijklmnopqrstuvwxyz.,_-)[]0123456789ABCDEF";
        engine::SdfFont f;
        std::string error;
        if (!engine::MakeSdfFont(DejaVuBytes(), o, f, error)) return std::vector<std::uint8_t>{};
        return engine::WriteSdfFont(f);
    }();
    return bytes;
}

// The game's font bundle NAME holding `fontBytes` (a TTF, or a WSDF asset as
// wfont makes it) as its font asset NAME.
inline std::shared_ptr<engine::AssetBundle> FontBundle(const std::string& name,
                                                       const std::vector<std::uint8_t>& fontBytes = DejaVuBytes()) {
    engine::BundleContents c;
    c.name = name;
    engine::Font font(name, fontBytes, 16);
    c.entries.push_back({name, engine::AssetType::Font, engine::EncodeFont(font)});
    std::vector<std::uint8_t> bytes;
    std::string error;
    engine::WriteBundle(c, bytes, error);
    return engine::AssetBundle::LoadFromMemory(bytes, name);
}

class LabelTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        wc::UILabel::ResetStatics();
        wc::UILabelSDFExt::ResetDefaults();
        wc::BrimText::ResetSettings();
        wc::UILabel::loadBuiltin = [this](const std::string& path, engine::AssetType type) {
            return Serve(path, type);
        };
        wc::ResCommon::instance().getbundleInStreamingAsset = [this](const std::string& path) {
            ++bundleRequests[path];
            for (const char* name : {"semibold", "plain"})
                if (path == std::string("/assetbundle/android/gui/Font/") + name + ".mirel3d") return FontBundle(name);
            if (path == "/assetbundle/android/gui/Font/mybold.mirel3d") return FontBundle("mybold", SdfBytes());
            return std::shared_ptr<engine::AssetBundle>();
        };
        panel = NewPanel();
    }
    void TearDown() override {
        wc::UILabel::loadBuiltin = nullptr;
        wc::UILabel::ResetStatics();
        wc::BrimText::ResetSettings();
        ToolkitTest::TearDown();
    }

    std::shared_ptr<engine::Object> Serve(const std::string& path, engine::AssetType type) {
        ++builtinRequests[path];
        if (path == "Font/semibold_sdf" && type == engine::AssetType::GameObject) {
            if (!sdfTemplate) {
                engine::GameObject* t = engine::GameObject::CreateTemplate("semibold_sdf");
                auto* f = t->AddComponent<wc::UIFont>();
                f->mFont.mSize = 20;
                sdfTemplate = t->shared_from_this();
            }
            return sdfTemplate;
        }
        if (path == "Font/semibold_sdf_fa" && type == engine::AssetType::Font)
            return std::make_shared<engine::Font>("semibold_sdf_fa", SdfBytes(), 24);
        if (path == "Shader/SdfText" && type == engine::AssetType::Shader) {
            auto s = engine::Shader::Find(wc::UILabelSDFExt::defaultFontShaderName);
            if (!s) {
                s = engine::Shader::Create(wc::UILabelSDFExt::defaultFontShaderName, 3000);
                engine::Shader::Register(s);
            }
            return s;
        }
        return nullptr;
    }

    // A started label under the test panel.
    wc::UILabel* NewLabel(const std::u16string& text, int size = 20, const std::string& font = "semibold") {
        wc::UILabel* l = wc::UILabel::Create(panel->gameObject(), text, size, font);
        Frame();
        return l;
    }

    wc::UIPanel* panel = nullptr;
    std::shared_ptr<engine::Object> sdfTemplate;
    std::map<std::string, int> builtinRequests;
    std::map<std::string, int> bundleRequests;
};

}  // namespace uitest
