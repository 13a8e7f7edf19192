/*
 * Maps asset kinds to their manifest names and back, and tells whether a stored numeric code is a
 * kind at all. The three lookups scan one constant table, so a kind missing from it counts as
 * unknown in each of them.
 */
#include "engine/render/Asset.h"

#include <array>

namespace engine {
namespace {
struct TypeName {
    AssetType type;
    std::string_view name;
};
// Raise the size with each new row: extra rows fail to compile, while spare slots are zeroed and
// would make code 0 count as known.
constexpr std::array<TypeName, 18> kTypeNames{{
    {AssetType::GameObject, "template"},
    {AssetType::Texture2D, "texture"},
    {AssetType::Mesh, "mesh"},
    {AssetType::Material, "material"},
    {AssetType::Shader, "shader"},
    {AssetType::Text, "text"},
    {AssetType::Bytes, "bytes"},
    {AssetType::Font, "font"},
    {AssetType::AudioClip, "audio"},
    {AssetType::AnimationClip, "animation"},
    {AssetType::FrameInfo, "frames"},
    {AssetType::Manifest, "manifest"},
    {AssetType::ShaderHolder, "shaderholder"},
    {AssetType::SkeletonData, "skeleton"},
    {AssetType::SpriteAsset, "spriteasset"},
    {AssetType::Scene, "scene"},
    {AssetType::MeshHolder, "meshholder"},
    {AssetType::AnimatorController, "controller"},
}};
}  // namespace

std::string_view AssetTypeName(AssetType type) {
    for (const auto& t : kTypeNames)
        if (t.type == type) return t.name;
    return "unknown";
}

std::optional<AssetType> AssetTypeFromName(std::string_view name) {
    for (const auto& t : kTypeNames)
        if (t.name == name) return t.type;
    return std::nullopt;
}

bool IsKnownAssetType(std::uint16_t code) {
    for (const auto& t : kTypeNames)
        if (static_cast<std::uint16_t>(t.type) == code) return true;
    return false;
}

}  // namespace engine
