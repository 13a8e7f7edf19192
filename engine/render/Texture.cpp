/*
 * Holds texels on the CPU as tightly packed rows and tells devices about changes through the count
 * that Touch moves. Reinitialize and LoadImage replace size, format and texels together, because
 * the pixel accessors work out offsets from the first two. Apply can make a texture unreadable but
 * leaves its texels for the device, which frees them after the upload. Render textures hold no
 * texels here; temporary ones sit in a process-wide pool that hands out an idle entry when its
 * description matches.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <vector>

#include "engine/render/Png.h"

namespace engine {

int BytesPerPixel(TextureFormat format) {
    switch (format) {
        case TextureFormat::Alpha8: return 1;
        case TextureFormat::RGB24: return 3;
        case TextureFormat::RGBA32: return 4;
    }
    return 4;
}

namespace {
// Constructors clamp a bad side where Reinitialize refuses it: -5 becomes 0 here.
int ClampSide(int v) { return std::clamp(v, 0, static_cast<int>(kMaxTextureSide)); }
}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Texture(AssetType::Texture2D, {}, ClampSide(width), ClampSide(height)), format_(format), mipmaps_(mipChain) {
    // The cast comes first so that the whole product is worked out in size_t rather than int.
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * BytesPerPixel(format_), 0);
}

Texture2D::Texture2D(int width, int height, TextureFormat format, std::vector<std::uint8_t>&& texels)
    : Texture(AssetType::Texture2D, {}, ClampSide(width), ClampSide(height)), format_(format), mipmaps_(false) {
    // Uses the clamped sides, so texels made for a side past the limit do not match and are
    // replaced by zeros.
    const std::size_t expected = static_cast<std::size_t>(width_) * height_ * BytesPerPixel(format_);
    if (texels.size() == expected) pixels_ = std::move(texels);
    else pixels_.assign(expected, 0);
}

bool Texture2D::Reinitialize(int width, int height, TextureFormat format) {
    if (width < 0 || height < 0 || width > static_cast<int>(kMaxTextureSide) ||
        height > static_cast<int>(kMaxTextureSide))
        return false;
    width_ = width;
    height_ = height;
    format_ = format;
    // The contents are new, so an earlier Apply that made the texture unreadable no longer counts.
    readable_ = true;
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * BytesPerPixel(format_), 0);
    Touch();
    return true;
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> png, bool markNonReadable) {
    // Decoded into a local, so nothing of the texture is touched until the decoder has succeeded.
    DecodedImage image;
    std::string error;
    if (!DecodePng(png, image, error)) return false;
    width_ = static_cast<int>(image.width);
    height_ = static_cast<int>(image.height);
    format_ = TextureFormat::RGBA32;
    pixels_ = std::move(image.rgba);
    readable_ = true;
    // Has to follow the line that sets `readable_`, which would otherwise undo the caller's wish
    // for an unreadable texture.
    Apply(false, markNonReadable);
    return true;
}

// Leaves the update count alone, as SetPixel32 does: a device notices the new texels after Apply.
bool Texture2D::LoadRawTextureData(std::span<const std::uint8_t> bytes) {
    std::size_t expected = static_cast<std::size_t>(width_) * height_ * BytesPerPixel(format_);
    if (bytes.size() != expected) return false;
    pixels_.assign(bytes.begin(), bytes.end());
    readable_ = true;
    return true;
}

void Texture2D::ReleaseUploadedPixels() {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    if (!readable_) std::vector<std::uint8_t>().swap(pixels_);
}

// The device builds mipmaps when it uploads, so the first argument is not used.
void Texture2D::Apply(bool, bool makeNoLongerReadable) {
    Touch();
    if (makeNoLongerReadable) readable_ = false;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (!readable_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    int bpp = BytesPerPixel(format_);
    // In a 4 texel wide RGB24 texture, (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * bpp;
    switch (format_) {
        // The same widening the GL device gives its samplers: white with the stored alpha.
        case TextureFormat::Alpha8: return {255, 255, 255, p[0]};
        case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
        case TextureFormat::RGBA32: return {p[0], p[1], p[2], p[3]};
    }
    return {};
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
    if (!readable_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    int bpp = BytesPerPixel(format_);
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * bpp;
    switch (format_) {
        case TextureFormat::Alpha8: p[0] = c.a; break;
        case TextureFormat::RGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
        case TextureFormat::RGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; break;
    }
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    if (!readable_ || width_ == 0 || height_ == 0) return {};
    // These texels already have the encoder's layout; the other formats are widened through
    // GetPixel32.
    if (format_ == TextureFormat::RGBA32)
        return EncodePng(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), pixels_);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Color32 c = GetPixel32(x, y);
            std::uint8_t* q = rgba.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
            q[0] = c.r; q[1] = c.g; q[2] = c.b; q[3] = c.a;
        }
    return EncodePng(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), rgba);
}

RenderTexture::RenderTexture(int width, int height, int depth, int antiAliasing)
    : Texture(AssetType::Texture2D, {}, ClampSide(width), ClampSide(height)),
      depth_(depth),
      antiAliasing_(std::max(1, antiAliasing)) {}

bool RenderTexture::Create() {
    if (width_ <= 0 || height_ <= 0) return false;
    created_ = true;
    Touch();
    return true;
}

void RenderTexture::Release() { created_ = false; }

namespace {
struct TemporaryEntry {
    std::shared_ptr<RenderTexture> texture;
    bool inUse = false;
};
std::vector<TemporaryEntry>& Temporaries() {
    static std::vector<TemporaryEntry> pool;
    return pool;
}
}  // namespace

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth, int antiAliasing) {
    // Matches the clamp in the constructor, so a request for 0 samples finds an entry stored with
    // 1.
    antiAliasing = std::max(1, antiAliasing);
    for (auto& e : Temporaries()) {
        if (!e.inUse && e.texture->width() == width && e.texture->height() == height &&
            e.texture->depth() == depth && e.texture->antiAliasing() == antiAliasing) {
            e.inUse = true;
            return e.texture;
        }
    }
    auto texture = std::make_shared<RenderTexture>(width, height, depth, antiAliasing);
    texture->set_name("TempBuffer");
    texture->Create();
    Temporaries().push_back({texture, true});
    return texture;
}

// The pool keeps its reference, so the texture lives on and waits for the next matching request. A
// texture that did not come from the pool changes nothing.
void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    for (auto& e : Temporaries())
        if (e.texture == texture) e.inUse = false;
}

std::size_t RenderTexture::IdleTemporaryCount() {
    return static_cast<std::size_t>(std::count_if(Temporaries().begin(), Temporaries().end(),
                                                  [](const TemporaryEntry& e) { return !e.inUse; }));
}

// Drops only the pool's references: a texture that a caller still holds lives on but can no longer
// be given back for reuse.
void RenderTexture::ReleaseAllTemporaries() { Temporaries().clear(); }

}  // namespace engine
