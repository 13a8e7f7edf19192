#pragma once
// Payload encodings of every asset kind in a bundle. The encoders are used
// by the bundle tool (and tests), the decoders by AssetBundle; both sides
// live here so they cannot drift apart.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/AnimationClip.h"
#include "engine/assets/AnimatorController.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Font.h"
#include "engine/assets/FrameInfo.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

// Bounds checked on decoding, beyond the reader's own end checks.
inline constexpr std::uint32_t kMaxMeshVertices = 1u << 22;
inline constexpr std::uint32_t kMaxSubMeshes = 1024;
inline constexpr std::uint32_t kMaxCurves = 4096;
inline constexpr std::uint32_t kMaxShaderProperties = 1024;
inline constexpr std::uint32_t kMaxMeshBones = 1024;
inline constexpr std::uint32_t kMaxControllerClips = 4096;

struct TextureSettings {
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;
    bool mipmaps = false;
    bool readable = false;
};

// A PNG file as a texture payload; false when the PNG does not decode.
bool EncodeTexturePng(std::span<const std::uint8_t> png, const TextureSettings& settings,
                      std::vector<std::uint8_t>& out, std::string& error);
std::vector<std::uint8_t> EncodeShader(const Shader& shader);
// Texture properties are stored by the texture's name and must name a
// texture of the same bundle.
std::vector<std::uint8_t> EncodeMaterial(const Material& material);
std::vector<std::uint8_t> EncodeMesh(const Mesh& mesh);
std::vector<std::uint8_t> EncodeFont(const Font& font);
std::vector<std::uint8_t> EncodeAudio(const AudioClip& clip);
std::vector<std::uint8_t> EncodeAnimation(const AnimationClip& clip);
// A controller is stored by its clips' names, each an animation of the same
// bundle.
std::vector<std::uint8_t> EncodeController(const std::vector<std::string>& clipNames);
std::vector<std::uint8_t> EncodeFrameInfo(const FrameInfo& info);
// The shader name of a ShaderHolder (at most kMaxNameLength bytes, no NUL).
std::vector<std::uint8_t> EncodeShaderHolder(std::string_view shaderName);
// A mesh holder: its bone names in order and the name of the template of
// the same bundle that carries the mesh (decoded after the templates).
std::vector<std::uint8_t> EncodeMeshHolder(const std::vector<std::string>& bones, std::string_view content);
// The sheet is stored by its texture name, which must be a texture listed
// earlier in the same bundle.
std::vector<std::uint8_t> EncodeSpriteAsset(const SpriteAsset& asset);
std::vector<std::uint8_t> EncodeManifest(const BundleManifest& manifest);

// What decoding one bundle has made so far: later kinds (materials,
// templates) refer to earlier ones by name.
struct DecodeContext {
    std::map<std::string, std::shared_ptr<Texture2D>> textures;
    std::map<std::string, std::shared_ptr<Shader>> shaders;
    std::map<std::string, std::shared_ptr<Mesh>> meshes;
    std::map<std::string, std::shared_ptr<Material>> materials;
    std::map<std::string, std::shared_ptr<FrameInfo>> frames;
    // Every asset decoded so far, by kind and name (templates refer to them).
    std::map<std::pair<AssetType, std::string>, std::shared_ptr<Object>> byName;
};

// Decodes one entry of any kind but templates. Null with `error` set for a
// payload that is damaged or out of bounds.
std::shared_ptr<Asset> DecodeAsset(const BundleEntryView& entry, DecodeContext& context, std::string& error);

}  // namespace engine
