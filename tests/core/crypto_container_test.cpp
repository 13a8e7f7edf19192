/*
 * Checks the encrypted container, a 12-byte header followed by the enciphered payload, when read
 * from memory, from a file and as an asset bundle. The fixture switches the ciphers on with a
 * fixed key, counts error alerts and gives a test its own temporary folder. The cases separate
 * three outcomes: a good container is deciphered, a damaged one is refused with an error, and
 * other data is left alone without one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/crypto/DataEncrypt.h"
#include "core/crypto/TextEncrypt.h"
#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/task/AsyncOperation.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using wc::DataEncrypt;
namespace fs = std::filesystem;

// Turns the resource ciphers on with a known key and counts error lines.
class Container : public ::testing::Test {
protected:
    void SetUp() override {
        wc::TextEncrypt::Enabled = true;
        wc::TextEncrypt::SetKey(0x0BADF00D);
        errors_ = 0;
        // The hook captures this, so TearDown has to clear it before the fixture is gone; a later
        // error would otherwise call into a dead object.
        wc::ZLog::alertWindow = [this](const std::string&, const std::string&, bool) { ++errors_; };
        // Process id and test name together keep test processes that run at the same time out of
        // each other's folders.
        dir_ = fs::temp_directory_path() / ("crypto_container_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        wc::TextEncrypt::Enabled = false;
        wc::TextEncrypt::ResetKey();
        wc::ZLog::alertWindow = nullptr;
        fs::remove_all(dir_);
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to a reader.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    // Builds a bare header for cases BuildContainer would not produce. The middle word is filled
    // with A5 bytes where BuildContainer writes zeros, and the empty-payload case still loads, so
    // a reader must not depend on that word.
    static Bytes Header(std::int32_t magic, std::uint32_t length) {
        Bytes h;
        for (auto v : {static_cast<std::uint32_t>(magic), 0xA5A5A5A5u, length}) {
            auto b = DataEncrypt::GetBytes(v);
            h.insert(h.end(), b.begin(), b.end());
        }
        return h;
    }
    int errors_ = 0;
    fs::path dir_;
};

// Eleven bytes, not a multiple of four, and with a zero inside, so neither the cipher's tail nor
// text handling can shorten it unnoticed.
const Bytes kPayload = {'{', '"', 'a', '"', ':', '1', '}', 0, 1, 2, 3};

TEST_F(Container, HeaderLayout) {
    const Bytes c = DataEncrypt::BuildContainer(kPayload, wc::TextEncrypt::Key());
    ASSERT_EQ(c.size(), 12 + kPayload.size());
    // Three words, lowest byte first: the magic 8888 is 0x22B8 and so B8 22 00 00, then a zero
    // word, then the payload length 11.
    EXPECT_EQ(Bytes(c.begin(), c.begin() + 12), (Bytes{0xB8, 0x22, 0, 0, 0, 0, 0, 0, 11, 0, 0, 0}));
    Bytes body(c.begin() + 12, c.end());
    DataEncrypt::Decrypt(body, wc::TextEncrypt::Key());
    EXPECT_EQ(body, kPayload);
}

TEST_F(Container, MemoryRoundTripAndLengths) {
    const Bytes full = DataEncrypt::BuildContainer(kPayload, wc::TextEncrypt::Key());
    // A result of false with no error means plain data that the caller can use as it is; false
    // with one error means a damaged container. In both cases the buffer must stay unchanged.
    struct Case {
        const char* what;
        Bytes buffer;
        bool ok;
        Bytes expect;  // the buffer afterwards
        int errors;
    };
    Bytes overlong = full;
    overlong.insert(overlong.end(), {9, 9, 9, 9, 9});
    Bytes truncated(full.begin(), full.end() - 1);
    // As a signed number this length is -16, and 12 - 16 = -4 would seem to fit into the 64 bytes
    // present. The length has to be compared as unsigned or in a wider type.
    Bytes hugeLength = Header(8888, 0xFFFFFFF0u);
    hugeLength.resize(64);
    Bytes otherMagic = full;
    // The lowest magic byte goes from B8 to B9, so the magic reads 8889 and the data no longer
    // counts as a container.
    otherMagic[0] = 0xB9;
    std::vector<Case> cases = {
        {"round trip", full, true, kPayload, 0},
        {"bytes past the stored length are cut", overlong, true, kPayload, 0},
        {"empty payload", Header(8888, 0), true, {}, 0},
        {"truncated container refused", truncated, false, truncated, 1},
        {"stored length far beyond the bytes refused", hugeLength, false, hugeLength, 1},
        {"other magic is plain data", otherMagic, false, otherMagic, 0},
        {"eleven bytes is plain data", Bytes(full.begin(), full.begin() + 11), false,
         Bytes(full.begin(), full.begin() + 11), 0},
        {"empty buffer", {}, false, {}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors_ = 0;
        // Loading works in place, so each case runs on a copy and its own input stays available
        // for comparison.
        Bytes buffer = c.buffer;
        EXPECT_EQ(DataEncrypt::LoadEncryptBufferFromMemory(buffer), c.ok);
        EXPECT_EQ(buffer, c.expect);
        EXPECT_EQ(errors_, c.errors);
    }
}

TEST_F(Container, CiphersOffLeaveContainerUntouched) {
    wc::TextEncrypt::Enabled = false;
    Bytes buffer = DataEncrypt::BuildContainer(kPayload, wc::TextEncrypt::Key());
    const Bytes before = buffer;
    // Recognising a container depends on the header alone and works with the ciphers off; only the
    // loading obeys the switch.
    EXPECT_TRUE(DataEncrypt::IsBufferEncrypt(buffer));
    EXPECT_FALSE(DataEncrypt::LoadEncryptBufferFromMemory(buffer));
    EXPECT_EQ(buffer, before);
    Bytes out = {42};
    EXPECT_FALSE(DataEncrypt::LoadEncryptBufferByPath(Write("c.bin", before), out));
    EXPECT_EQ(out, Bytes{42});
}

TEST_F(Container, FileRoundTripAndDamage) {
    const Bytes full = DataEncrypt::BuildContainer(kPayload, wc::TextEncrypt::Key());
    Bytes overlong = full;
    overlong.push_back(7);
    // A header with no body, whose length has the top bit set and would be negative as a signed
    // 32-bit number.
    Bytes huge = Header(8888, 0x80000000u);
    struct Case {
        const char* what;
        Bytes file;
        bool ok;
        int errors;
    } cases[] = {
        {"round trip", full, true, 0},
        {"longer file cut to the stored length", overlong, true, 0},
        {"truncated file refused", Bytes(full.begin(), full.end() - 3), false, 1},
        {"2 GiB stored length refused before allocating", huge, false, 1},
        {"short file is plain", Bytes(full.begin(), full.begin() + 8), false, 0},
        {"plain file", Bytes(40, 'x'), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors_ = 0;
        // The 42 is a marker: a refused or plain file must leave the output vector as it was, not
        // empty it.
        Bytes out = {42};
        EXPECT_EQ(DataEncrypt::LoadEncryptBufferByPath(Write("f.bin", c.file), out), c.ok);
        EXPECT_EQ(out, c.ok ? kPayload : Bytes{42});
        EXPECT_EQ(errors_, c.errors);
    }
    Bytes out;
    EXPECT_FALSE(DataEncrypt::LoadEncryptBufferByPath((dir_ / "missing.bin").string(), out));
}

}  // namespace

namespace {

// A bundle read through the container: deciphered when it is one, straight
// from the file otherwise, across frames as well.
TEST_F(Container, BundlesFromContainersAndPlainFiles) {
    engine::BundleContents contents;
    contents.name = "ui/probe.mirel3d";
    contents.entries.push_back({"note", engine::AssetType::Text, Bytes{'h', 'i'}});
    Bytes bundle;
    std::string error;
    ASSERT_TRUE(engine::WriteBundle(contents, bundle, error)) << error;

    const std::string plain = Write("plain.mirel3d", bundle);
    const std::string sealed = Write("sealed.mirel3d", DataEncrypt::BuildContainer(bundle, wc::TextEncrypt::Key()));
    // Both files hold the same bundle, so one set of checks shows that the caller need not know
    // which kind it opens.
    for (const std::string& path : {plain, sealed}) {
        SCOPED_TRACE(path);
        auto loaded = DataEncrypt::LoadBundleFromEncryptFile(path);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->Contains("note"));
        // The bundle is unloaded before the same path is loaded again through the asynchronous
        // call.
        loaded->Unload(true);

        auto request = DataEncrypt::LoadBundleFromEncryptFileAsync(path);
        ASSERT_TRUE(request);
        // The loop is bounded, so a request that never finishes fails the check below instead of
        // hanging the test.
        for (int frame = 0; frame < 4 && !request->isDone(); ++frame) engine::AsyncOperation::UpdateAll();
        ASSERT_TRUE(request->isDone());
        ASSERT_TRUE(request->assetBundle());
        request->assetBundle()->Unload(true);
    }
    // Three bytes are too short for a container header, so they are taken as a plain file, which
    // is not a valid bundle either.
    EXPECT_FALSE(DataEncrypt::LoadBundleFromEncryptFile(Write("junk.mirel3d", Bytes{1, 2, 3})));
}

}  // namespace
