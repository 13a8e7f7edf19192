// Damaged, truncated and forged bundles are refused whole: one error line
// naming the source and the fault, a null bundle, nothing registered.
#include <gtest/gtest.h>

#include <functional>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/ByteIO.h"
#include "engine/render/Png.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

using namespace engine;
using Bytes = std::vector<std::uint8_t>;

// A bundle named "t" with one bytes asset "a" = "xyz". Layout after the
// 48-byte header: name (2+1), then the entry: name (2+1), type at 54,
// offset at 56, size at 60, payload at 64.
Bytes OneEntryBundle() {
    // The three payload bytes end the file at 67. Single-byte and four-byte edits in the cases
    // below rely on these exact positions, so a longer name or payload here would shift them onto
    // other fields.
    BundleContents c;
    c.name = "t";
    c.entries.push_back({"a", AssetType::Bytes, {'x', 'y', 'z'}});
    Bytes out;
    std::string error;
    EXPECT_TRUE(WriteBundle(c, out, error)) << error;
    return out;
}

// Seals one payload under the name "x" after the entries in `before`. The writer accepts the
// payload bytes as given, so the malformed ones reach the reader with a matching checksum, and the
// refusal has to come from the decoder of that asset type. Expected texts that mention asset 'x'
// depend on this name.
Bytes WithPayload(AssetType type, Bytes payload, std::vector<BundleEntry> before = {}) {
    BundleContents c;
    c.name = "forged";
    c.entries = std::move(before);
    c.entries.push_back({"x", type, std::move(payload)});
    Bytes out;
    std::string error;
    EXPECT_TRUE(WriteBundle(c, out, error)) << error;
    return out;
}

// A 2x2 RGBA image needs 2 * 2 * 4 = 16 bytes, here all 200.
Bytes SmallPng() {
    std::vector<std::uint8_t> rgba(16, 200);
    return EncodePng(2, 2, rgba);
}

// The recorded size is passed apart from the image, so a case can make the two disagree: a 2x2 PNG
// recorded as 3x2 must be refused.
Bytes TexturePayload(Bytes png, std::uint32_t width, std::uint32_t height) {
    ByteWriter w;
    w.U8(0);  // PNG
    w.U8(4);
    w.U8(1);
    w.U8(0);
    w.U8(2);
    w.U32(width);
    w.U32(height);
    w.Blob32(png);
    return std::move(w.bytes());
}

// `make` is a function so that the bytes are built while the test runs, under the trace label of
// their case. A failed expectation inside a builder then names the case it belongs to.
struct DamageCase {
    const char* label;
    std::function<Bytes()> make;
    const char* expected;  // part of the error line
};

// An edit that should reach the structural checks is resealed, since otherwise the reader would
// stop at "checksum mismatch". The cases left unsealed are those where the checksum is the target
// or another check is reported first, such as length and magic. Entry offsets count from the start
// of the data: offset 2 with size 3 ends at 5, past the 3 bytes there. An asset count of 1 << 20
// is refused as a count, while 9 passes that check and runs out of directory.
const DamageCase kCases[] = {
    {"empty", [] { return Bytes{}; }, "truncated"},
    {"header only in part", [] { auto b = OneEntryBundle(); b.resize(20); return b; }, "truncated"},
    {"last byte cut", [] { auto b = OneEntryBundle(); b.pop_back(); return b; }, "truncated"},
    {"bad magic", [] { auto b = OneEntryBundle(); b[0] = 'X'; return b; }, "bad header: not a bundle"},
    {"newer version",
     [] { auto b = OneEntryBundle(); b[4] = 2; wctest::Reseal(b); return b; }, "unsupported bundle version 2"},
    {"payload byte flipped", [] { auto b = OneEntryBundle(); b[65] ^= 0x20; return b; }, "checksum mismatch"},
    {"header byte flipped", [] { auto b = OneEntryBundle(); b[20] ^= 1; return b; }, "checksum mismatch"},
    {"trailing byte", [] { auto b = OneEntryBundle(); b.push_back(0); return b; }, "trailing bytes"},
    {"asset count forged",
     [] { auto b = OneEntryBundle(); wctest::PutU32(b, 16, 1u << 20); wctest::Reseal(b); return b; }, "asset count"},
    {"asset count beyond directory",
     [] { auto b = OneEntryBundle(); wctest::PutU32(b, 16, 9); wctest::Reseal(b); return b; }, "past the end"},
    {"main index out of range",
     [] { auto b = OneEntryBundle(); wctest::PutU32(b, 20, 1); wctest::Reseal(b); return b; }, "main asset index"},
    {"entry offset past the end",
     [] { auto b = OneEntryBundle(); wctest::PutU32(b, 56, 2); wctest::Reseal(b); return b; },
     "asset 'a' lies past the end of the data"},
    {"entry size past the end",
     [] { auto b = OneEntryBundle(); wctest::PutU32(b, 60, 0xFFFFFFF0u); wctest::Reseal(b); return b; },
     "past the end of the data"},
    {"section offsets disagree",
     [] { auto b = OneEntryBundle(); wctest::PutU32(b, 32, wctest::GetU32(b, 32) + 1); wctest::Reseal(b); return b; },
     "section offsets"},
    {"unknown asset type",
     [] { auto b = OneEntryBundle(); b[54] = 99; wctest::Reseal(b); return b; }, "unknown asset type 99 of asset 'a'"},
    {"texture with damaged image",
     [] { auto png = SmallPng(); png.resize(png.size() / 2); return WithPayload(AssetType::Texture2D, TexturePayload(png, 2, 2)); },
     "asset 'x' (texture): texture image"},
    {"texture size differs from its image",
     [] { return WithPayload(AssetType::Texture2D, TexturePayload(SmallPng(), 3, 2)); }, "differs from its record"},
    {"mesh index out of range",
     [] {
         // Three vertices with nine zero coordinates, then one submesh of three indices 0, 1, 3.
         // Valid indices end at 2, so only the last one is wrong.
         ByteWriter w;
         w.U32(3); w.U8(0);
         for (int i = 0; i < 9; ++i) w.F32(0);
         w.U16(1); w.U32(3); w.I32(0); w.I32(1); w.I32(3);
         return WithPayload(AssetType::Mesh, std::move(w.bytes()));
     },
     "mesh index out of range"},
    {"mesh vertex count forged",
     [] { ByteWriter w; w.U32(1u << 21); w.U8(0); w.F32(0); return WithPayload(AssetType::Mesh, std::move(w.bytes())); },
     "mesh vertex count or streams out of bounds"},
    {"material names a texture not in the bundle",
     [] {
         // The only entry in this bundle is the material itself, so no texture called "nowhere"
         // can be found for `_MainTex`.
         ByteWriter w;
         w.Str16("Some/Shader"); w.I32(-1); w.U16(0); w.U16(1);
         w.Str16("_MainTex"); w.U8(1); w.Str16("nowhere");
         return WithPayload(AssetType::Material, std::move(w.bytes()));
     },
     "names unknown texture 'nowhere'"},
    {"frame animation outside the frames",
     [] {
         // There is one frame, so 0 is the only valid index. The range of "run" is 0 to 1 with the
         // end included, which reaches one frame too far.
         ByteWriter w;
         w.U32(1); for (int i = 0; i < 4; ++i) w.F32(0);
         w.U32(0); w.U32(1); w.Str16("run"); w.I32(0); w.I32(1); w.F32(1); w.F32(1);
         return WithPayload(AssetType::FrameInfo, std::move(w.bytes()));
     },
     "frame range outside the frames"},
    {"animation keys out of order",
     [] {
         // The two keys of the curve are written at time 1 and then time 0; key times must not run
         // backwards.
         ByteWriter w;
         w.F32(1); w.F32(30); w.U8(0); w.U16(1); w.Str16(""); w.Str16("p"); w.U32(2);
         for (float t : {1.0f, 0.0f}) { w.F32(t); w.F32(0); w.F32(0); w.F32(0); }
         w.U16(0);
         return WithPayload(AssetType::AnimationClip, std::move(w.bytes()));
     },
     "keys out of order"},
    {"payload with trailing bytes",
     [] { Bytes p = EncodeFont(Font("f", {1, 2}, 12)); p.push_back(0); return WithPayload(AssetType::Font, p); },
     "font payload malformed"},
    {"manifest names an unlisted bundle",
     [] {
         // The manifest lists only "a", and a dependency has to be listed as a bundle too.
         BundleManifest m;
         m.entries = {{"a", {"ghost"}}};
         return WithPayload(AssetType::Manifest, EncodeManifest(m));
     },
     "depends on unlisted 'ghost'"},
    {"template kind in a payload the template reader refuses",
     [] { return WithPayload(AssetType::GameObject, Bytes{1, 2, 3}); }, "asset 'x' (template)"},
};

TEST(DamagedBundles, AreRefusedWithOneClearLineAndNoObjects) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // Compared again after the refusal, so bundles left loaded by other tests do not matter,
        // only that this load adds none.
        auto before = AssetBundle::GetAllLoadedAssetBundles().size();
        // Capturing starts before the bytes are built, so an error logged by a builder would also
        // break the count of one.
        wctest::LogCapture log;
        auto bytes = c.make();
        auto bundle = AssetBundle::LoadFromMemory(bytes, "case.bundle");
        EXPECT_FALSE(bundle);
        // This has to be an ASSERT because the lines below index the first error. When it fails,
        // the remaining cases are not run.
        ASSERT_EQ(log.errors.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // line begins with the source name and does not merely contain it.
        EXPECT_EQ(log.errors[0].rfind("AssetBundle refused, case.bundle: ", 0), 0u) << log.errors[0];
        EXPECT_NE(log.errors[0].find(c.expected), std::string::npos) << log.errors[0];
        EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), before);
    }
}

// Loads the bytes that most cases start from, unedited. If this fails, the refusals above prove
// nothing about their edits.
TEST(DamagedBundles, IntactControlLoads) {
    wctest::LogCapture log;
    auto b = OneEntryBundle();
    auto bundle = AssetBundle::LoadFromMemory(b);
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(bundle->name(), "t");
    // There is no fixture here to clean up, and a bundle left registered would show up in the list
    // other tests inspect.
    bundle->Unload(false);
}

TEST(DamagedBundles, EveryTruncationOfARealBundleIsRefused) {
    auto good = wctest::ReadFile(wctest::FixtureBundle("ui/demo.mirel3d"));
    ASSERT_GT(good.size(), 200u);
    wctest::LogCapture log;
    // Samples the lengths 0, 37, 74 and so on. The condition stops before the full size, so the
    // intact bundle is never among the cuts.
    for (std::size_t n = 0; n < good.size(); n += 37) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(AssetBundle::LoadFromMemory(cut)) << n;
    }
    // One error line per cut. The number of cuts is the size divided by 37, rounded up: 201 bytes
    // give n = 0 to 185, six cuts, and (201 + 36) / 37 is 6.
    EXPECT_EQ(log.errors.size(), (good.size() + 36) / 37);
}

TEST(DamagedBundles, MissingFileIsReportedWithItsPath) {
    // The folder is new and empty, so the file is certain to be missing.
    wctest::TempDir dir;
    wctest::LogCapture log;
    auto path = (dir.path() / "none.mirel3d").string();
    EXPECT_FALSE(AssetBundle::LoadFromFile(path));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find(path), std::string::npos);
}

TEST(BundleWriter, RefusesWhatTheReaderWouldRefuse) {
    struct Case {
        const char* label;
        BundleContents contents;
        const char* expected;
    };
    // Entries are told apart by name and type together. The same name twice with one type is
    // refused, while the pair below differs in type and must be written.
    BundleContents dup;
    dup.entries = {{"a", AssetType::Bytes, {}}, {"a", AssetType::Bytes, {}}};
    BundleContents sameNameOtherKind;
    sameNameOtherKind.entries = {{"a", AssetType::Bytes, {}}, {"a", AssetType::Text, {}}};
    BundleContents noName;
    noName.entries = {{"", AssetType::Bytes, {}}};
    BundleContents badMain;
    badMain.entries = {{"a", AssetType::Bytes, {}}};
    // With one entry the only valid index is 0.
    badMain.mainAsset = 1;
    const Case cases[] = {
        {"duplicate", dup, "appears twice"},
        {"empty name", noName, "asset name empty"},
        {"main out of range", badMain, "main asset index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes out;
        std::string error;
        EXPECT_FALSE(WriteBundle(c.contents, out, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // Kept out of the table because this one must succeed; it guards against a duplicate check
    // that looks at names alone.
    Bytes out;
    std::string error;
    EXPECT_TRUE(WriteBundle(sameNameOtherKind, out, error)) << error;
}

}  // namespace
