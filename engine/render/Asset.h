#pragma once
// Base of every named, typed asset a bundle can hold (and of the render
// objects made at run time). Assets are engine objects shared through
// std::shared_ptr: a bundle, a cache and a caller may all hold the same one,
// and the memory goes only with the last holder. Destroying an asset
// (Object::DestroyImmediate) makes it read as null (IsNull) without freeing
// what holders still use.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {

// Kinds of assets, with the numeric codes the bundle format stores. The
// codes never change meaning; new kinds take new codes.
enum class AssetType : std::uint16_t {
    GameObject = 1,     // scene-object template
    Texture2D = 2,
    Mesh = 3,
    Material = 4,
    Shader = 5,
    Text = 6,           // a text asset holding UTF-8 text
    Bytes = 7,          // a text asset holding arbitrary bytes
    Font = 8,
    AudioClip = 9,
    AnimationClip = 10,
    FrameInfo = 11,     // frame-atlas description
    Manifest = 12,      // bundle names and dependencies
    ShaderHolder = 13,  // the name of one shader
    SkeletonData = 14,  // a skeletal animation's bones, slots, skins and animations
    SpriteAsset = 15,   // a sprite sheet for inline sprites of text
    Scene = 16,         // an engine scene: its root objects as templates
    MeshHolder = 17,    // a static mesh's bone names and the template carrying it
    AnimatorController = 18,  // an animator's states: clips by name
};

// The manifest's spelling of a kind ("texture", "text", ...).
std::string_view AssetTypeName(AssetType type);
std::optional<AssetType> AssetTypeFromName(std::string_view name);
bool IsKnownAssetType(std::uint16_t code);

class Asset : public Object {
public:
    AssetType type() const { return type_; }

protected:
    explicit Asset(AssetType type, std::string name = {}) : Object(std::move(name)), type_(type) {}
    Asset(const Asset& other) = default;

private:
    AssetType type_;
};

}  // namespace engine
