// Render objects on their own: textures and PNG, shaders and property ids,
// materials, meshes, render textures and cameras.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Png.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace {

using namespace engine;

TEST(Textures, PngRoundTripKeepsEveryTexelAcrossFormats) {
    struct Case {
        TextureFormat format;
        Color32 set;
        Color32 expect;
    };
    // The expected colours show what each format can store: RGB24 drops alpha and reads back as
    // opaque 255, while Alpha8 keeps only alpha and reads back as white.
    const Case cases[] = {
        {TextureFormat::RGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {TextureFormat::RGB24, {10, 20, 30, 40}, {10, 20, 30, 255}},
        {TextureFormat::Alpha8, {10, 20, 30, 40}, {255, 255, 255, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        Texture2D t(3, 2, c.format);
        // The far corner of a texture that is not square, so swapped axes or flipped rows on the
        // way through PNG would put the colour elsewhere.
        t.SetPixel32(2, 1, c.set);
        auto png = t.EncodeToPNG();
        ASSERT_FALSE(png.empty());
        // Starts at 1x1 so that the loaded image has to resize the texture.
        Texture2D back(1, 1);
        ASSERT_TRUE(back.LoadImage(png));
        EXPECT_EQ(back.width(), 3);
        EXPECT_EQ(back.height(), 2);
        EXPECT_EQ(back.GetPixel32(2, 1), c.expect);
        EXPECT_EQ(back.GetPixel32(0, 0), t.GetPixel32(0, 0));
    }
}

TEST(Textures, BadInputLeavesTheTextureAsItWas) {
    Texture2D t(2, 2);
    t.SetPixel32(1, 1, {1, 2, 3, 4});
    // Begins like a PNG signature and then breaks off, so checking only the first four bytes would
    // not be enough to reject it.
    const std::vector<std::uint8_t> notPng{0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(t.LoadImage(notPng));
    EXPECT_FALSE(t.LoadRawTextureData(std::vector<std::uint8_t>(15)));  // 2x2 RGBA needs 16
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(t.GetPixel32(1, 1), (Color32{1, 2, 3, 4}));
    // Reads past either edge give the default colour; they neither clamp to the border nor wrap
    // round.
    EXPECT_EQ(t.GetPixel32(-1, 0), Color32{});
    EXPECT_EQ(t.GetPixel32(2, 0), Color32{});
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(DecodePng(notPng, image, error));
    EXPECT_FALSE(error.empty());
}

// A PNG header may promise any size; the decoder refuses sizes past its
// bounds before taking memory for them.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height) {
    // Starts from a valid 1x1 PNG and rewrites only its header, so the claimed size can be huge
    // while the data stays tiny.
    Texture2D t(1, 1);
    auto png = t.EncodeToPNG();
    auto put = [&](std::size_t at, std::uint32_t v) {
        // Writes the highest byte first: 16385 is 0x4001 and becomes 00 00 40 01.
        for (int i = 0; i < 4; ++i) png[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put(16, width);   // IHDR width and height, big-endian
    put(20, height);
    // The checksum must match the changed header, otherwise the decoder could refuse the file for
    // a bad CRC and the size check would go untested.
    std::uint32_t crc = 0xFFFFFFFFu;  // IHDR CRC over type and data (bytes 12..28)
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= png[i];
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    return png;
}

TEST(Textures, OversizedImagesAreRefusedBeforeDecoding) {
    struct Case {
        std::uint32_t w, h;
    };
    // Two cases are too long on one side; the third has moderate sides but 67,108,864 pixels in
    // total.
    for (Case c : {Case{16385, 1}, Case{1, 16385}, Case{8192, 8192}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(DecodePng(PngClaiming(c.w, c.h), image, error));
        // The exact message matters, since any other decoding failure would also return false.
        EXPECT_EQ(error, "PNG image size out of bounds");
    }
}

TEST(Textures, UnreadableTexturesRefusePixelAccessButKeepTexelsForUpload) {
    Texture2D t(2, 1);
    t.SetPixel32(0, 0, {9, 9, 9, 9});
    auto before = t.updateCount();
    t.Apply(false, true);
    EXPECT_GT(t.updateCount(), before);
    EXPECT_FALSE(t.isReadable());
    EXPECT_EQ(t.GetPixel32(0, 0), Color32{});
    EXPECT_TRUE(t.EncodeToPNG().empty());
    // Pixel reads and PNG export are refused by now, yet the raw bytes remain: 2 x 1 texels of
    // four bytes each. They go only when the uploaded pixels are released.
    EXPECT_EQ(t.GetRawTextureData().size(), 8u);
    t.ReleaseUploadedPixels();
    EXPECT_TRUE(t.GetRawTextureData().empty());
}

TEST(Textures, TemporaryRenderTexturesAreReusedByDescription) {
    // The pool is shared by the whole process, so leftovers from elsewhere would upset the idle
    // count of 1 below.
    RenderTexture::ReleaseAllTemporaries();
    auto a = RenderTexture::GetTemporary(64, 64, 16);
    auto b = RenderTexture::GetTemporary(64, 64, 16);
    EXPECT_NE(a, b);
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::IdleTemporaryCount(), 1u);
    // `b` is still in use, so the idle `a` is the one handed out again for an equal description.
    EXPECT_EQ(RenderTexture::GetTemporary(64, 64, 16), a);
    EXPECT_NE(RenderTexture::GetTemporary(64, 64, 16, 2), a);  // other anti-aliasing
    EXPECT_TRUE(a->IsCreated());
    RenderTexture::ReleaseAllTemporaries();
}

TEST(Shaders, PropertyIdsAreStableAndFindReturnsTheLatestLiveShader) {
    int id = Shader::PropertyToID("_ClipRange0");
    EXPECT_EQ(Shader::PropertyToID("_ClipRange0"), id);
    EXPECT_NE(Shader::PropertyToID("_ClipRange1"), id);
    EXPECT_EQ(Shader::PropertyName(id), "_ClipRange0");
    EXPECT_EQ(Shader::PropertyName(-5), "");

    Shader::ClearRegistry();
    auto first = Shader::Create("Hidden/Unlit/Text 1");
    auto second = Shader::Create("Hidden/Unlit/Text 1");
    // A second shader of the same name hides the first without replacing it, which is why the
    // first can be found again later.
    EXPECT_EQ(Shader::Find("Hidden/Unlit/Text 1"), second);
    // The test still holds a pointer to `second`, so the lookup has to pass over destroyed shaders
    // as well as released ones.
    Object::DestroyImmediate(second.get());
    EXPECT_EQ(Shader::Find("Hidden/Unlit/Text 1"), first);
    first.reset();
    second.reset();
    // With both pointers reset nothing is found, which shows that the registry does not keep
    // shaders alive.
    EXPECT_EQ(Shader::Find("Hidden/Unlit/Text 1"), nullptr);
    EXPECT_EQ(Shader::Find("Unknown"), nullptr);
}

TEST(Materials, QueueFollowsTheShaderUnlessSetAndDefaultsComeFromTheShader) {
    auto shader = std::make_shared<Shader>("S");
    shader->renderQueue = 3000;
    shader->AddProperty({"_Cutoff", ShaderPropertyType::Float, {0.3f, 0, 0, 0}, "", 0});
    Material m(shader);
    EXPECT_EQ(m.renderQueue(), 3000);
    // The material never sets `_Cutoff`, so 0.3 comes from the first component of the shader's
    // default.
    EXPECT_FLOAT_EQ(m.GetFloat("_Cutoff"), 0.3f);
    EXPECT_TRUE(m.HasProperty("_Cutoff"));
    EXPECT_FALSE(m.HasProperty("_Other"));
    m.set_renderQueue(3100);
    EXPECT_EQ(m.renderQueue(), 3100);
    // -1 removes the override instead of being stored as a queue, so the shader's 3000 applies
    // again. A material with no shader falls back to 2000.
    m.set_renderQueue(-1);
    EXPECT_EQ(m.renderQueue(), 3000);
    EXPECT_EQ(Material(nullptr).renderQueue(), 2000);
}

TEST(Materials, CopiesAreIndependentButShareTextures) {
    auto tex = std::make_shared<Texture2D>(1, 1);
    Material a(Shader::Create("S"));
    a.set_name("base");
    a.set_mainTexture(tex);
    a.SetColor("_Color", {1, 0, 0, 1});
    a.EnableKeyword("GRAY");
    a.set_mainTextureOffset({0.5f, 0.25f});
    a.set_mainTextureScale({2, 4});
    Material b(a);
    EXPECT_NE(b.GetInstanceID(), a.GetInstanceID());
    EXPECT_EQ(b.mainTexture(), tex);
    EXPECT_EQ(b.mainTextureOffset(), (Vector2{0.5f, 0.25f}));
    EXPECT_EQ(b.mainTextureScale(), (Vector2{2, 4}));
    // Changes go to the copy after it is made, so any property or keyword storage shared with `a`
    // would show in the checks on `a`.
    b.SetColor("_Color", {0, 1, 0, 1});
    b.DisableKeyword("GRAY");
    EXPECT_EQ(a.GetColor("_Color"), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(a.IsKeywordEnabled("GRAY"));
    EXPECT_FALSE(b.IsKeywordEnabled("GRAY"));
    Material c(nullptr);
    c.CopyPropertiesFromMaterial(a);
    EXPECT_TRUE(c.IsKeywordEnabled("GRAY"));
    EXPECT_EQ(c.mainTexture(), tex);
}

TEST(Meshes, IndicesOutsideTheStreamsAreRefused) {
    Mesh m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_TRUE(m.SetTriangles({0, 1, 2}));
    EXPECT_FALSE(m.SetTriangles({0, 1, 3}));
    EXPECT_FALSE(m.SetTriangles({0, -1, 2}, 1));
    EXPECT_EQ(m.GetTriangles(0).size(), 3u);
    // The refused write to sub-mesh 1 must not leave an empty sub-mesh behind, so the count stays
    // at 1.
    EXPECT_EQ(m.subMeshCount(), 1);
    EXPECT_TRUE(m.GetTriangles(5).empty());
    // One texture coordinate for three vertices makes the streams disagree in length. The bounds
    // can still be computed.
    m.uv = {{0, 0}};
    EXPECT_FALSE(m.IsConsistent());
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds().center, (Vector3{0.5f, 0.5f, 0}));
    EXPECT_EQ(m.bounds().size(), (Vector3{1, 1, 0}));
}

TEST(Cameras, CullingMaskViewportAndProjection) {
    Camera c;
    c.cullingMask = (1u << 5) | (1u << 31);
    EXPECT_TRUE(c.SeesLayer(5));
    EXPECT_TRUE(c.SeesLayer(31));
    EXPECT_FALSE(c.SeesLayer(0));
    // Layers 32 and -1 must be turned away before any shift, because shifting a 32-bit value by
    // such an amount is undefined in C++.
    EXPECT_FALSE(c.SeesLayer(32));
    EXPECT_FALSE(c.SeesLayer(-1));
    c.rect = {0.5f, 0, 0.5f, 1};
    // The viewport is in fractions of the screen: x = 0.5 * 1440 = 720 and width = 0.5 * 1440 =
    // 720.
    EXPECT_EQ(c.PixelRect(1440, 720), (Rect{720, 0, 720, 720}));
    c.orthographic = true;
    c.orthographicSize = 360;
    c.nearClipPlane = -10;
    c.farClipPlane = 10;
    // The half height is 360 and the aspect 2, so the half width is 720. The point is the lower
    // right corner of the view and maps to (1, -1).
    Vector3 p = c.ProjectionMatrix(2.0f).MultiplyPoint({720, -360, 0});
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, -1.0f, 1e-5f);
    c.orthographic = false;
    c.fieldOfView = 90;
    c.nearClipPlane = 1;
    c.farClipPlane = 100;
    // At 90 degrees the half extent equals the distance, since tan 45 is 1. The camera looks along
    // negative z, so at distance 1 the point (1, 1) lies on the view's edge.
    Vector3 q = c.ProjectionMatrix(1.0f).MultiplyPoint({1, 1, -1});
    EXPECT_NEAR(q.x, 1.0f, 1e-5f);
    EXPECT_NEAR(q.z, -1.0f, 1e-5f);  // on the near plane
}

}  // namespace
