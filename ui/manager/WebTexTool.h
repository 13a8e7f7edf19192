#pragma once
// Takes a texture out of a loaded bundle, puts it on a material according to
// what the texture is for, and calls the requester back with the request,
// all at once on the caller's (the main) thread.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class AssetBundle;
class Material;
}  // namespace engine

namespace wc {

enum class TextureCategory { SceneTexture = 0, ModelTexture = 1, FxMainTexture = 2, FXMaskTexture = 3, UITexture = 4, OtherTexture = 5 };

struct TextureDecoderResponseInfo;
using TextureDecoderCallback = std::function<void(const std::string& key, TextureDecoderResponseInfo& info)>;

struct TextureDecoderResponseInfo {
    std::string Tex_name;
    std::string mainTxtPropertyName;
    int Width = 0, Height = 0, Alpha_width = 0;
    std::shared_ptr<engine::Material> Mat;
    TextureCategory category = TextureCategory::UITexture;
    TextureDecoderCallback Callback;
};

struct TexDecoderResult {
    std::string KeyName;
    bool AllDecodeComplete = true;
    unsigned pri = 0;
};

class WebTexTool {
public:
    static void DirectLoadAndCallBack(const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& keyName,
                                      const std::string& texName, std::shared_ptr<engine::Material> mat,
                                      const std::string& texPropertyName, TextureCategory category,
                                      TextureDecoderCallback callback);
    static void DoCallBack(const TexDecoderResult& result, TextureDecoderResponseInfo& info,
                           const std::shared_ptr<engine::AssetBundle>& bundle);
};

}  // namespace wc
