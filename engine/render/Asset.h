#pragma once
// Base of every named, typed asset a bundle can hold (and of the render
// objects made at run time). Assets are shared through std::shared_ptr: a
// bundle, a cache and a caller may all hold the same one, and the memory
// goes only with the last holder. Destroying an asset marks it dead (it
// then reads as null through IsAlive) without freeing what holders still use.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
};

// The manifest's spelling of a kind ("texture", "text", ...).
std::string_view AssetTypeName(AssetType type);
std::optional<AssetType> AssetTypeFromName(std::string_view name);
bool IsKnownAssetType(std::uint16_t code);

class Asset {
public:
    explicit Asset(AssetType type, std::string name = {});
    virtual ~Asset() = default;
    Asset(const Asset& other);
    Asset& operator=(const Asset&) = delete;

    AssetType type() const { return type_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    // Unique among all assets made in this process; never reused.
    std::int64_t GetInstanceID() const { return instanceId_; }
    bool destroyed() const { return destroyed_; }
    // Marks the asset dead. Holders keep valid memory but see it as null.
    virtual void Destroy() { destroyed_ = true; }

private:
    AssetType type_;
    std::string name_;
    std::int64_t instanceId_;
    bool destroyed_ = false;
};

// True for a non-null asset that was not destroyed.
inline bool IsAlive(const Asset* asset) { return asset != nullptr && !asset->destroyed(); }
template <class T> bool IsAlive(const std::shared_ptr<T>& asset) { return IsAlive(asset.get()); }

}  // namespace engine
