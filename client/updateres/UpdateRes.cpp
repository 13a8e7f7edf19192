/*
 * Gives the update screen its resources before the regular ones are available, along with small
 * helpers for its widgets. LoadRes registers the shaders and, outside the web build, keeps the
 * platform bundle open in updateBundle. PlayBGMusic takes its clips from that bundle, so it works
 * only between LoadRes and UnloadRes.
 */
#include "client/updateres/UpdateRes.h"

#include "client/config/ClientInfo.h"
#include "client/loading/SyncResLoader.h"
#include "core/crypto/DataEncrypt.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AudioClip.h"
#include "engine/core/Transform.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "scene/ShaderManager.h"
#include "sound/soundManager.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UITexture.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

// Null before LoadRes, after UnloadRes, when the bundle failed to open, and throughout in the web
// build.
std::shared_ptr<engine::AssetBundle> UpdateRes::updateBundle;
std::function<void(bool)> UpdateRes::confirmCallback;

namespace {
// The shaders of the loading view's widgets, registered in this order.
const char* const kShaders[] = {"Transparent Colored", "Text", "Glyfro_SDF-Mobile_Outline_Underlay"};
// The same three among the packaged resources of the web build.
const char* const kPackagedShaders[] = {"Shader/Transparent Colored", "Shader/Text", "Shader/SdfText"};
}  // namespace

// The folder name is fixed, so the result is platform/android/PlatformBundle.mirel3d whatever the
// platform.
std::string UpdateRes::BundlePath() {
    return FormatText("platform/{0}/PlatformBundle.mirel3d", std::string("android"));
}

// A missing shader is logged and skipped, so the others are still registered. Without a bundle it
// returns with no shader added.
void UpdateRes::LoadRes() {
    if (WebGL_Confing::IsWebglRuntime) {
        // The web build opens no bundle here: its shaders are packaged.
        for (const char* path : kPackagedShaders) {
            // The cast gives null both for a missing resource and for one that is not a shader, so
            // one test covers both.
            auto shader = std::dynamic_pointer_cast<engine::Shader>(UILabel::Builtin(path, engine::AssetType::Shader));
            if (!shader) {
                ZLog::LogWarning("Can't Find Shader<{0}> in the packaged resources", path);
                continue;
            }
            ShaderManager::GetInstance().AddShader(shader);
        }
        return;
    }
    updateBundle = DataEncrypt::LoadBundleFromEncryptFile(Util::GetReadOnlyPathForLoadFromFile(BundlePath()));
    if (!updateBundle) return;
    for (const char* name : kShaders) {
        std::shared_ptr<engine::Shader> shader = updateBundle->LoadAsset<engine::Shader>(name);
        if (!shader) {
            ZLog::LogWarning("Can't Find Shader<{0}> in PlatformBundle.mirel3d", name);
            continue;
        }
        ShaderManager::GetInstance().AddShader(shader);
    }
}

void UpdateRes::UnloadRes() {
    // The hook gets the bundle before this reference is dropped. A second call finds null and does
    // nothing.
    if (updateBundle) ClientInfo::hooks.delayToUnload(updateBundle);
    updateBundle.reset();
}

// The object of the first UI root in the list, or null when the list is empty or its first entry
// is null; callers must check.
engine::GameObject* UpdateRes::root() {
    const std::vector<UIRoot*>& roots = UIRoot::list();
    return roots.empty() || !roots.front() ? nullptr : roots.front()->gameObject();
}

void UpdateRes::PlayBGMusic(const std::string& bg, bool loop, float vol) {
    if (!updateBundle) {
        ZLog::LogError("Bundle released !");
        return;
    }
    std::shared_ptr<engine::AudioClip> clip = updateBundle->LoadAsset<engine::AudioClip>(bg);
    if (!clip) {
        ZLog::LogError("Can't Find Sound<" + bg + "> in PlatformBundle.mirel3d");
        return;
    }
    soundManager::GetInstance().PlayBGMusic(clip, loop, vol);
}

std::shared_ptr<engine::Texture2D> UpdateRes::LoadTextureFromPng(const std::string& resName) {
    return SyncResLoader::LoadTextureFromPng(resName);
}

void UpdateRes::ScreenSize(float& x, float& y) {
    // The type needs its namespace here, because inside the class the plain name means this
    // method.
    const wc::ScreenSize screen = CurrentScreenSize();
    x = static_cast<float>(screen.width);
    y = static_cast<float>(screen.height);
}

void UpdateRes::SetTransformLocalScale(engine::Transform* transform, float x, float y, float z) {
    if (transform) transform->set_localScale(engine::Vector3(x, y, z));
}

void UpdateRes::SetTransformLocalPos(engine::Transform* transform, float x, float y, float z) {
    if (transform) transform->set_localPosition(engine::Vector3(x, y, z));
}

// Alpha is set to 1, so a widget that was partly transparent becomes opaque. A widget can be
// destroyed while its pointer is still held, hence the second test.
void UpdateRes::SetColor(UIWidget* widget, float r, float g, float b) {
    if (widget && !widget->IsDestroyed()) widget->set_color(engine::Color(r, g, b, 1));
}

void UpdateRes::SetTextureBorder(UITexture* texture, float x, float y, float z, float w) {
    if (texture && !texture->IsDestroyed()) texture->set_border(engine::Vector4(x, y, z, w));
}

}  // namespace wc
