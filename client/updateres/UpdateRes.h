#pragma once
// Resources of the update screen, available before any game bundle can
// load: the packaged update-screen bundle with the three shaders the loading
// view's widgets need and its music, and small helpers the loading view
// script calls.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class AssetBundle;
class GameObject;
class Texture2D;
class Transform;
}  // namespace engine

namespace wc {

class UITexture;
class UIWidget;

class UpdateRes {
public:
    static std::shared_ptr<engine::AssetBundle> updateBundle;
    // The pending answer of the update confirmation prompt (true: download
    // over mobile data, false: cancel); replaced each time the prompt shows.
    static std::function<void(bool)> confirmCallback;

    static void LoadRes();
    static void UnloadRes();

    static engine::GameObject* root();
    static void PlayBGMusic(const std::string& bg, bool loop, float vol);
    static std::shared_ptr<engine::Texture2D> LoadTextureFromPng(const std::string& resName);
    static void ScreenSize(float& x, float& y);
    static void SetTransformLocalScale(engine::Transform* transform, float x, float y, float z);
    static void SetTransformLocalPos(engine::Transform* transform, float x, float y, float z);
    // The widget's colour (r, g, b, alpha 1); the texture widget's border.
    static void SetColor(UIWidget* widget, float r, float g, float b);
    static void SetTextureBorder(UITexture* texture, float x, float y, float z, float w);

    // The bundle's path below the packaged folder.
    static std::string BundlePath();
};

}  // namespace wc
