/*
 * Builds packages in memory and reads them back, either through a reader handle and files in a
 * temporary folder or by opening the bytes directly as an archive. Good packages come from
 * BuildPackage. Faulty ones are made in two ways: by altering finished bytes, or by sealing a
 * wrong record with the right seed, so that the tags match and later checks must find the fault.
 * The fixture sets the seed before a test parses anything. Lookups go by exact path across the
 * open packages, and a later package hides an equal path in an earlier one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

#include "native/pak/PackageAnalyser.h"
#include "native/pak/PakArchive.h"
#include "native/pak/PakWriter.h"
#include "tests/native/pak/PakTestUtil.h"

namespace {

using namespace native;
using namespace native::pak;
using paktest::Bytes;

constexpr const char* kSeed = "0A1B2C3D";

// The fixed generator seed gives the same bytes on each run, and such bytes do not shrink under
// deflate, so the writer has to store them.
std::vector<std::uint8_t> Noise(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

// The inputs take different ways through the writer: long repetitive text that compresses, noise
// that does not, an empty file, and a file with zero bytes inside, which would be cut short if its
// content were handled as a C string.
std::vector<PakInput> SampleInputs() {
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "local value" + std::to_string(i) + " = " + std::to_string(i * 7) + "\n";
    return {
        {"lua_source/main.lua", Bytes("print('main')\n")},
        {"lua_source/empty.lua", {}},
        {"lua_source/ui/big.lua", Bytes(big)},
        {"lua_source/data/noise.bytes", Noise(3000, 1)},
        {"lua_source/zero.bytes", std::vector<std::uint8_t>{0, 0, 0, 'x', 0}},
    };
}

std::vector<std::uint8_t> Build(const std::vector<PakInput>& inputs, const char* seed = kSeed) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildPackage(inputs, seed, out, error)) << error;
    return out;
}

// Takes ownership of the returned buffer at once, so it is released on each way out. length starts
// at -1 to show that a failed call sets it to 0. An empty file and a failure both return an empty
// vector; ok tells them apart, and an empty file still comes with a non-null buffer.
std::vector<std::uint8_t> ReadVia(PackageAnalyser* reader, const std::string& path, bool& ok) {
    std::uint8_t* buffer = nullptr;
    int length = -1;
    ok = GetFileBuff(reader, path, buffer, length);
    FileBuffPtr owned(buffer);
    if (!ok) {
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(length, 0);
        return {};
    }
    EXPECT_NE(buffer, nullptr);
    return std::vector<std::uint8_t>(buffer, buffer + length);
}

class PakReader : public testing::Test {
protected:
    void SetUp() override {
        dir_ = paktest::FreshDir("reader");
        reader_ = PackageAnalyserNew();
        SetEncryptSeed(reader_.get(), kSeed);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = dir_ + "/" + name;
        paktest::WriteBytes(path, bytes);
        return path;
    }
    bool Parse(const std::string& path) { return ParsePackageFile(reader_.get(), path); }

    std::string dir_;
    PackageAnalyserPtr reader_;
};

TEST_F(PakReader, RoundTripKeepsEveryByte) {
    auto inputs = SampleInputs();
    ASSERT_TRUE(Parse(Put("a.pak", Build(inputs)))) << LastPackageError(reader_.get());
    for (const auto& in : inputs) {
        EXPECT_TRUE(IsFileExist(reader_.get(), in.path)) << in.path;
        bool ok = false;
        EXPECT_EQ(ReadVia(reader_.get(), in.path, ok), in.bytes) << in.path;
        EXPECT_TRUE(ok) << in.path;
    }
    // A different case, a missing folder, a folder name alone or a trailing space finds nothing.
    // ok starts as true, so the failed read has to clear it.
    for (const char* missing : {"lua_source/Main.lua", "main.lua", "lua_source", "lua_source/main.lua ", ""}) {
        EXPECT_FALSE(IsFileExist(reader_.get(), missing)) << missing;
        bool ok = true;
        ReadVia(reader_.get(), missing, ok);
        EXPECT_FALSE(ok) << missing;
    }
}

TEST_F(PakReader, CompressesWhatShrinksAndStoresTheRest) {
    auto inputs = SampleInputs();
    std::string error;
    auto archive = PakArchive::OpenMemory(Build(inputs), kSeed, error);
    ASSERT_TRUE(archive) << error;
    // The text must shrink below a quarter of its size. Noise and the empty file gain nothing from
    // deflate and are kept as they are; the method of the two other short files is not fixed here.
    for (const auto& e : archive->Entries()) {
        if (e.path == "lua_source/ui/big.lua") {
            EXPECT_EQ(e.method, Method::Deflate);
            EXPECT_LT(e.storedSize, e.originalSize / 4);
        }
        if (e.path == "lua_source/data/noise.bytes" || e.path == "lua_source/empty.lua") {
            EXPECT_EQ(e.method, Method::Stored);
        }
    }
}

TEST_F(PakReader, SameInputSameBytesAndTheSeedMatters) {
    auto inputs = SampleInputs();
    // Two builds match byte for byte, so nothing in the package, the salt in the header included,
    // may be drawn afresh for each build.
    EXPECT_EQ(Build(inputs), Build(inputs));
    EXPECT_NE(Build(inputs, "0A1B2C3E"), Build(inputs));

    std::string path = Put("a.pak", Build(inputs, "0A1B2C3E"));
    EXPECT_FALSE(Parse(path));
    EXPECT_FALSE(IsFileExist(reader_.get(), "lua_source/main.lua"));
    SetEncryptSeed(reader_.get(), "0A1B2C3E");
    EXPECT_TRUE(Parse(path)) << "the seed applies to packages opened after it is set";
    // A new seed does not reach packages already open; they go on decoding under the one they were
    // opened with.
    SetEncryptSeed(reader_.get(), "other");
    EXPECT_TRUE(IsFileExist(reader_.get(), "lua_source/main.lua")) << "an open package stays readable";
    bool ok = false;
    EXPECT_EQ(ReadVia(reader_.get(), "lua_source/main.lua", ok), Bytes("print('main')\n"));
}

TEST_F(PakReader, LaterPackageWinsAndClearForgetsAll) {
    std::string first = Put("first.pak", Build({{"lua_source/a.lua", Bytes("first a")},
                                                {"lua_source/only_first.lua", Bytes("f")}}));
    std::string second = Put("second.pak", Build({{"lua_source/a.lua", Bytes("second a")}}));
    ASSERT_TRUE(Parse(first));
    ASSERT_TRUE(Parse(second));
    bool ok = false;
    EXPECT_EQ(ReadVia(reader_.get(), "lua_source/a.lua", ok), Bytes("second a"));
    EXPECT_TRUE(IsFileExist(reader_.get(), "lua_source/only_first.lua"));

    ClearLuaPak(reader_.get());
    EXPECT_FALSE(IsFileExist(reader_.get(), "lua_source/a.lua"));
    EXPECT_FALSE(IsFileExist(reader_.get(), "lua_source/only_first.lua"));
    ASSERT_TRUE(Parse(first)) << "a package can be opened again after a clear";
    EXPECT_EQ(ReadVia(reader_.get(), "lua_source/a.lua", ok), Bytes("first a"));
}

TEST_F(PakReader, NameMustBeOneTextWithoutZeroBytes) {
    std::string path = Put("a.pak", Build(SampleInputs()));
    std::string inner = path;
    // The zero byte goes just before the last slash, so the name read as a C string would be the
    // folder. With the zero byte at the end it would be the real package, so the name has to be
    // checked over its full length.
    inner.insert(inner.begin() + static_cast<long>(path.rfind('/')), '\0');
    EXPECT_FALSE(ParsePackageFile(reader_.get(), inner)) << "a zero byte inside the name";
    EXPECT_FALSE(ParsePackageFile(reader_.get(), path + std::string(1, '\0'))) << "a final zero byte";
    EXPECT_FALSE(ParsePackageFile(reader_.get(), std::string_view()));
    EXPECT_FALSE(ParsePackageFile(reader_.get(), dir_)) << "a folder is no package";
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the reader has to learn the file type without waiting.
    ASSERT_EQ(::mkfifo((dir_ + "/pipe.pak").c_str(), 0600), 0);
    EXPECT_FALSE(ParsePackageFile(reader_.get(), dir_ + "/pipe.pak")) << "a pipe is refused, not waited on";
    EXPECT_FALSE(ParsePackageFile(reader_.get(), dir_ + "/missing.pak"));
    EXPECT_FALSE(LastPackageError(reader_.get()).empty());
    EXPECT_TRUE(ParsePackageFile(reader_.get(), path));
}

TEST_F(PakReader, OpenedPackageIsASnapshotOfItsFile) {
    std::string path = Put("a.pak", Build({{"lua_source/a.lua", Bytes("old")}}));
    ASSERT_TRUE(Parse(path));
    // An update replaces (or removes) the file while the reader holds it.
    paktest::WriteBytes(path, Build({{"lua_source/a.lua", Bytes("new")}}));
    // WriteBytes truncates and rewrites the same file in place, so a reader that went back to the
    // file for its entries would meet the new bytes.
    bool ok = false;
    EXPECT_EQ(ReadVia(reader_.get(), "lua_source/a.lua", ok), Bytes("old"));
    std::filesystem::remove(path);
    EXPECT_EQ(ReadVia(reader_.get(), "lua_source/a.lua", ok), Bytes("old"));
}

// The writer refuses paths that the reader would refuse on opening, and a repeated path too, since
// a lookup by path could reach only one of the two entries.
TEST(PakWriter, RefusesWhatNoReaderWouldAccept) {
    struct Case {
        const char* name;
        std::vector<PakInput> inputs;
    };
    const Case cases[] = {
        {"parent folder", {{"../x.lua", Bytes("x")}}},
        {"absolute", {{"/x.lua", Bytes("x")}}},
        {"backslash", {{"lua_source\\x.lua", Bytes("x")}}},
        {"empty path", {{"", Bytes("x")}}},
        {"repeated path", {{"a.lua", Bytes("1")}, {"a.lua", Bytes("2")}}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        std::string error;
        EXPECT_FALSE(BuildPackage(c.inputs, kSeed, out, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildPackage(std::vector<PakInput>{}, kSeed, out, error)) << "an empty package is a package";
    EXPECT_TRUE(PakArchive::OpenMemory(out, kSeed, error)) << error;
}

TEST(PakHandle, NullHandleAndNullBufferAreHarmless) {
    FreeHGlobal(nullptr);
    SetEncryptSeed(nullptr, "x");
    ClearLuaPak(nullptr);
    EXPECT_FALSE(ParsePackageFile(nullptr, "/nonexistent.pak"));
    EXPECT_FALSE(IsFileExist(nullptr, "lua_source/main.lua"));
    // The bogus address and length show that even a call on a null handle resets both outputs, so
    // a caller can free the buffer without looking at the result.
    std::uint8_t* buffer = reinterpret_cast<std::uint8_t*>(1);
    int length = 5;
    EXPECT_FALSE(GetFileBuff(nullptr, "lua_source/main.lua", buffer, length));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(LastPackageError(nullptr).empty());
}

// Damage done to the bytes of a good package after it was made. Every one
// must be refused as a whole, leaving what was open before untouched.
TEST_F(PakReader, DamagedOrTruncatedPackagesAreRefused) {
    const auto good = Build(SampleInputs());
    const std::size_t indexAt = kHeaderSize;
    const std::size_t lastByte = good.size() - 1;
    // The index size sits at byte 12 of the header, lowest byte first. The index is followed by
    // its tag and then by the entries, so indexAt + indexSize + 5 falls inside that tag.
    const std::size_t indexSize = good[12] | (good[13] << 8) | (good[14] << 16);
    using Bytes_ = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        std::function<void(Bytes_&)> damage;
    };
    auto flip = [](std::size_t at) { return [at](Bytes_& b) { b[at] ^= 0x01; }; };
    auto cut = [](std::size_t size) { return [size](Bytes_& b) { b.resize(size); }; };
    const Case cases[] = {
        {"empty file", cut(0)},
        {"cut inside the header", cut(kHeaderSize - 1)},
        {"only the header", cut(kHeaderSize)},
        {"cut inside the index", cut(indexAt + 10)},
        {"cut inside an entry", cut(good.size() / 2)},
        {"last byte missing", cut(good.size() - 1)},
        {"one byte too many", [](Bytes_& b) { b.push_back(0); }},
        {"magic", flip(0)},
        {"version", flip(4)},
        {"entry count", flip(8)},
        {"index size", flip(12)},
        {"entry area size", flip(16)},
        {"salt", flip(30)},
        {"reserved", flip(47)},
        {"index byte", flip(indexAt + 3)},
        {"index tag", flip(indexAt + indexSize + 5)},
        {"entry byte", flip(good.size() / 2)},
        {"last entry's tag", flip(lastByte)},
        {"zeroed tail", [](Bytes_& b) { std::fill(b.end() - 40, b.end(), 0); }},
    };
    // This package stays open through the loop. A bad one must add nothing and remove nothing:
    // main.lua stays absent and keep.lua stays present.
    ASSERT_TRUE(Parse(Put("keep.pak", Build({{"lua_source/keep.lua", Bytes("kept")}}))));
    for (const auto& c : cases) {
        Bytes_ bad = good;
        c.damage(bad);
        ASSERT_NE(bad, good) << c.name;
        EXPECT_FALSE(Parse(Put("bad.pak", bad))) << c.name;
        EXPECT_FALSE(LastPackageError(reader_.get()).empty()) << c.name;
        EXPECT_FALSE(IsFileExist(reader_.get(), "lua_source/main.lua")) << c.name;
        EXPECT_TRUE(IsFileExist(reader_.get(), "lua_source/keep.lua")) << c.name;

        std::string error;
        EXPECT_EQ(PakArchive::OpenMemory(bad, kSeed, error), nullptr) << c.name;
    }
}

// Packages sealed with the right seed but holding a wrong index: only a
// maker who knows the seed can produce them, and the reader still refuses.
TEST_F(PakReader, AuthenticPackagesWithABadIndexAreRefused) {
    struct Case {
        const char* name;
        std::vector<IndexEntry> index;
        std::uint32_t count;  // 0: the number of records
        std::vector<std::uint8_t> extraIndexBytes;
    };
    // crc32 is not set here, because these packages are to be refused on the index alone, before a
    // file is read. The offset counts from the start of the entry area.
    auto entry = [](std::string path, std::uint32_t size, std::uint64_t offset) {
        IndexEntry e;
        e.path = std::move(path);
        e.method = Method::Stored;
        e.storedSize = size;
        e.originalSize = size;
        e.offset = offset;
        return e;
    };
    const std::uint64_t second = 4 + kTagSize;  // where entry 2 starts after a 4-byte entry 1
    auto withMethod = [&](std::uint8_t m) {
        IndexEntry e = entry("lua_source/b.lua", 4, second);
        e.method = static_cast<Method>(m);
        return e;
    };
    auto deflated = [&](std::uint32_t original) {
        IndexEntry e = entry("lua_source/b.lua", 4, second);
        e.method = Method::Deflate;
        e.originalSize = original;
        return e;
    };
    // Entry 1 takes 4 bytes and its tag, so entry 2 must start exactly at second: offset 2
    // overlaps entry 1, and second + 4 leaves a gap. A stored size of 40 runs past the 4 bytes
    // given, and an index with only a.lua leaves the other sealed part unlisted. A count of 3 asks
    // for a record that is not there, while a count of 1 leaves one over.
    const Case cases[] = {
        {"parent folder path", {entry("lua_source/a.lua", 4, 0), entry("../b.lua", 4, second)}, 0, {}},
        {"absolute path", {entry("lua_source/a.lua", 4, 0), entry("/tmp/b.lua", 4, second)}, 0, {}},
        {"backslash path", {entry("lua_source/a.lua", 4, 0), entry("..\\b.lua", 4, second)}, 0, {}},
        {"repeated path", {entry("lua_source/a.lua", 4, 0), entry("lua_source/a.lua", 4, second)}, 0, {}},
        {"overlapping entries", {entry("lua_source/a.lua", 4, 0), entry("lua_source/b.lua", 4, 2)}, 0, {}},
        {"gap between entries", {entry("lua_source/a.lua", 4, 0), entry("lua_source/b.lua", 4, second + 4)}, 0, {}},
        {"entry past the end", {entry("lua_source/a.lua", 4, 0), entry("lua_source/b.lua", 40, second)}, 0, {}},
        {"unlisted bytes at the end", {entry("lua_source/a.lua", 4, 0)}, 0, {}},
        {"unknown method", {entry("lua_source/a.lua", 4, 0), withMethod(7)}, 0, {}},
        {"stored size differs from the original", {entry("lua_source/a.lua", 4, 0), [&] {
             // A stored entry is not compressed, so its two sizes must agree; here 4 stored bytes
             // claim an original of 5.
             IndexEntry e = entry("lua_source/b.lua", 4, second);
             e.originalSize = 5;
             return e;
         }()}, 0, {}},
        {"original size past the bound", {entry("lua_source/a.lua", 4, 0), deflated(kMaxEntrySize + 1)}, 0, {}},
        {"count larger than the records", {entry("lua_source/a.lua", 4, 0), entry("lua_source/b.lua", 4, second)}, 3, {}},
        {"count smaller than the records", {entry("lua_source/a.lua", 4, 0), entry("lua_source/b.lua", 4, second)}, 1, {}},
        {"trailing index bytes", {entry("lua_source/a.lua", 4, 0), entry("lua_source/b.lua", 4, second)}, 0, {0, 0, 0}},
    };
    const std::vector<std::vector<std::uint8_t>> parts{Bytes("aaaa"), Bytes("bbbb")};
    const std::array<std::uint8_t, kSaltSize> salt{1, 2, 3};
    for (const auto& c : cases) {
        auto plain = EncodeIndex(c.index);
        // The extra bytes are added before sealing, so the index tag covers them and matches; the
        // parser has to notice that they belong to no record.
        plain.insert(plain.end(), c.extraIndexBytes.begin(), c.extraIndexBytes.end());
        const std::uint32_t count = c.count ? c.count : static_cast<std::uint32_t>(c.index.size());
        auto bytes = SealPackage(count, salt, plain, parts, kSeed);
        EXPECT_FALSE(Parse(Put("forged.pak", bytes))) << c.name;
        EXPECT_FALSE(IsFileExist(reader_.get(), "lua_source/a.lua")) << c.name;
    }
    // The same two entries with a sound index open, so the cases above fail
    // for their one fault.
    std::vector<IndexEntry> sound{entry("lua_source/a.lua", 4, 0), entry("lua_source/b.lua", 4, second)};
    sound[0].crc32 = Crc32(parts[0]);
    sound[1].crc32 = Crc32(parts[1]);
    auto plain = EncodeIndex(sound);
    ASSERT_TRUE(Parse(Put("sound.pak", SealPackage(2, salt, plain, parts, kSeed))))
        << LastPackageError(reader_.get());
    bool ok = false;
    EXPECT_EQ(ReadVia(reader_.get(), "lua_source/b.lua", ok), Bytes("bbbb"));
}

// An authentic entry whose stored bytes do not decode to what its record
// says: the package opens, but that file is never served, not even in part.
TEST_F(PakReader, EntryThatDoesNotDecodeIsNotServed) {
    const std::vector<std::uint8_t> text = Bytes(std::string(500, 'z') + "end");
    // A raw deflate stream of the text, as the writer makes it.
    std::vector<std::uint8_t> deflated(1024);
    {
        // Negative window bits give a raw stream without zlib's header and checksum trailer, so
        // the length and checksum of the decoded text can be held only against the record.
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
        z.next_in = const_cast<Bytef*>(text.data());
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = deflated.data();
        z.avail_out = static_cast<uInt>(deflated.size());
        // Z_STREAM_END after one call proves that the 1024-byte buffer held the whole stream, so
        // total_out is its full size.
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        deflated.resize(z.total_out);
        deflateEnd(&z);
    }

    IndexEntry record;
    record.path = "lua_source/z.lua";
    record.method = Method::Deflate;
    record.originalSize = static_cast<std::uint32_t>(text.size());
    record.crc32 = Crc32(text);

    struct Case {
        const char* name;
        std::function<void(IndexEntry&, std::vector<std::uint8_t>&)> change;
    };
    // The text has 503 bytes, so a record of 504 or 502 must fail, just like a stream that ends
    // early or has a byte left over. The decoded length, the end of the stream and the checksum
    // must agree with the record together.
    const Case cases[] = {
        {"nothing changed", [](IndexEntry&, std::vector<std::uint8_t>&) {}},
        {"checksum differs", [](IndexEntry& e, std::vector<std::uint8_t>&) { e.crc32 ^= 1; }},
        {"stream shorter than recorded", [](IndexEntry& e, std::vector<std::uint8_t>&) { e.originalSize += 1; }},
        {"stream longer than recorded", [](IndexEntry& e, std::vector<std::uint8_t>&) { e.originalSize -= 1; }},
        {"stream is not deflate", [](IndexEntry&, std::vector<std::uint8_t>& s) { s[0] ^= 0xFF; }},
        {"stream cut short", [](IndexEntry&, std::vector<std::uint8_t>& s) { s.erase(s.end() - 3, s.end()); }},
        {"bytes after the stream", [](IndexEntry&, std::vector<std::uint8_t>& s) { s.push_back(0); }},
    };
    const std::array<std::uint8_t, kSaltSize> salt{9};
    for (const auto& c : cases) {
        IndexEntry e = record;
        std::vector<std::uint8_t> stream = deflated;
        c.change(e, stream);
        // Set after the change, so the stored size matches the stream and the package opens; the
        // fault then shows only when the entry is decoded.
        e.storedSize = static_cast<std::uint32_t>(stream.size());
        auto plain = EncodeIndex(std::vector<IndexEntry>{e});
        auto bytes = SealPackage(1, salt, plain, std::vector<std::vector<std::uint8_t>>{stream}, kSeed);
        // Forgets the package of the previous case, so that the intact z.lua from the first one
        // cannot answer in place of a faulty one.
        ClearLuaPak(reader_.get());
        ASSERT_TRUE(Parse(Put("z.pak", bytes))) << c.name << ": " << LastPackageError(reader_.get());
        bool ok = false;
        auto got = ReadVia(reader_.get(), "lua_source/z.lua", ok);
        const bool intact = std::string(c.name) == "nothing changed";
        EXPECT_EQ(ok, intact) << c.name;
        if (intact) {
            EXPECT_EQ(got, text);
        } else {
            EXPECT_FALSE(LastPackageError(reader_.get()).empty()) << c.name;
        }
    }
}

}  // namespace
