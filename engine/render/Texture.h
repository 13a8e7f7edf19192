#pragma once
// Device-independent textures: a 2D texture with its texels kept on the CPU
// side (until made unreadable), and render textures that cameras draw into.
// A device uploads them when it first draws with them and again whenever
// `updateCount` moves.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Asset.h"
#include "engine/render/Math.h"

namespace engine {

enum class TextureFormat : std::uint8_t { Alpha8 = 1, RGB24 = 3, RGBA32 = 4 };
enum class FilterMode : std::uint8_t { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode : std::uint8_t { Repeat = 0, Clamp = 1 };

// Bytes per texel of a format.
int BytesPerPixel(TextureFormat format);

class Texture : public Asset {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    // Moves every time the contents change, so a device knows to upload.
    std::uint64_t updateCount() const { return updateCount_; }

protected:
    Texture(AssetType type, std::string name, int width, int height)
        : Asset(type, std::move(name)), width_(width), height_(height) {}
    void Touch() { ++updateCount_; }
    int width_;
    int height_;

private:
    std::uint64_t updateCount_ = 0;
};

class Texture2D : public Texture {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);
    // A texture made from its texels (row 0 at the top), taken over without
    // a copy; texels of another size than the format needs give black.
    Texture2D(int width, int height, TextureFormat format, std::vector<std::uint8_t>&& texels);

    TextureFormat format() const { return format_; }
    bool mipmaps() const { return mipmaps_; }
    bool isReadable() const { return readable_; }

    // Replaces size and contents from PNG bytes (RGBA32 afterwards). False
    // and unchanged when the bytes are not a readable PNG.
    bool LoadImage(std::span<const std::uint8_t> png, bool markNonReadable = false);
    // Copies raw texels of the texture's size and format; false when the
    // byte count does not match.
    bool LoadRawTextureData(std::span<const std::uint8_t> bytes);
    // Marks the contents changed. An unreadable texture refuses pixel reads
    // and writes; its texels stay until a device has uploaded them.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    // Called by a device after upload: drops the texels of an unreadable texture.
    void ReleaseUploadedPixels();
    // Texel access (row 0 at the top); out-of-range reads give black.
    Color32 GetPixel32(int x, int y) const;
    void SetPixel32(int x, int y, Color32 c);
    // The raw texels for upload; empty once a device released them.
    const std::vector<std::uint8_t>& GetRawTextureData() const { return pixels_; }
    // PNG of the contents (any format is widened to RGBA); empty when unreadable.
    std::vector<std::uint8_t> EncodeToPNG() const;
    // Changes size and format, dropping the contents.
    bool Reinitialize(int width, int height, TextureFormat format);

private:
    TextureFormat format_;
    bool mipmaps_;
    bool readable_ = true;
    std::vector<std::uint8_t> pixels_;
};

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depth, int antiAliasing = 1);

    int depth() const { return depth_; }
    int antiAliasing() const { return antiAliasing_; }
    bool IsCreated() const { return created_; }
    bool Create();
    void Release();

    // Temporary render textures are shared from a pool keyed by their
    // description; ReleaseTemporary gives one back for reuse.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0, int antiAliasing = 1);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
    // Number of pooled temporaries not in use (tests).
    static std::size_t IdleTemporaryCount();
    static void ReleaseAllTemporaries();

private:
    int depth_;
    int antiAliasing_;
    bool created_ = false;
};

}  // namespace engine
