#pragma once
// Synchronous loads for start-up and UI code: a bundle through the resource
// service, a texture from the built-in resources, a PNG from the packaged
// files.
#include <memory>
#include <string>

namespace engine {
class AssetBundle;
class Texture2D;
}  // namespace engine

namespace wc {

class SyncResLoader {
public:
    // The bundle, or null; resNeedDownLoad is false off the web build.
    static std::shared_ptr<engine::AssetBundle> LoadBundle(const std::string& resName, bool& resNeedDownLoad);
    // This client has no built-in resources: always null.
    static std::shared_ptr<engine::Texture2D> LoadTextureFromRes(const std::string& path);
    static std::shared_ptr<engine::Texture2D> LoadTextureFromBundle(const std::string& resName);
    static std::shared_ptr<engine::Texture2D> LoadTextureFromBytes(const std::string& resName, int width, int height,
                                                                   int format);
    // The PNG "/" + resName of the packaged files as a new unreadable
    // texture; null (logged) when it is missing or not a PNG.
    static std::shared_ptr<engine::Texture2D> LoadTextureFromPng(const std::string& resName);
};

}  // namespace wc
