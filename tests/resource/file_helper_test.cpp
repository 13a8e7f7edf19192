/*
 * Exercises reading and writing through FileHelperEx over two roots held by the fixture, a
 * writable one and a packaged one. A test plants files under a root, calls the helper, then
 * compares the bytes returned, the bytes on disk and the captured log lines. Reads try the
 * writable copy first and then the packaged one, while a write must leave either the complete new
 * file or the untouched old one. TextEncrypt::Enabled is static state that outlives a test, so
 * whoever turns it on has to turn it off again.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "core/crypto/TextEncrypt.h"
#include "resource/FileHelperEx.h"
#include "tests/resource/TestSupport.h"

namespace {

using restest::AsBytes;
using restest::AsText;
using restest::LogCapture;
using restest::ReadBytes;
using wc::FileHelperEx;
namespace fs = std::filesystem;

class FileHelperTest : public restest::RootsTest {
protected:
    // Temporary files left behind in dir.
    std::vector<std::string> Leftovers(const fs::path& dir) {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".tmp") out.push_back(e.path().filename().string());
        return out;
    }
};

TEST_F(FileHelperTest, ReadPrefersTheWritableCopyElseThePackagedOne) {
    struct Case {
        const char* name;
        const char* writable;  // null: no writable copy
        const char* packaged;  // null: no packaged copy
        const char* expected;
    } cases[] = {
        {"both copies", "new", "old", "new"},
        {"packaged only", nullptr, "old", "old"},
        {"writable only", "new", nullptr, "new"},
        {"empty writable copy wins", "", "old", ""},
        {"neither", nullptr, nullptr, "<null>"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The counter gives each case its own path, f0.txt to f4.txt, so a file planted for one
        // case cannot answer a later one.
        std::string rel = "/version/f" + std::to_string(i++) + ".txt";
        // Tests the pointer, not the text: "" is non-null and plants an empty file, which must
        // still win over the packaged "old".
        if (c.writable) Writable(rel, c.writable);
        if (c.packaged) Packaged(rel, c.packaged);
        EXPECT_EQ(AsText(FileHelperEx::Instance().ReadFileByPath(rel)), c.expected) << c.name;
        EXPECT_EQ(AsText(FileHelperEx::Instance().ReadAllBytes(rel)), c.expected) << c.name;
    }
}

TEST_F(FileHelperTest, PackagedReadUsesTheAssetPathWithoutTheLeadingSlash) {
    Packaged("a/b.txt", "x");
    EXPECT_EQ(AsText(FileHelperEx::Instance().ReadAllBytesInStreamingAsset("/a//b.txt")), "x");
    ASSERT_FALSE(packagedReads_.empty());
    EXPECT_EQ(packagedReads_.back(), "a/b.txt");
}

TEST_F(FileHelperTest, TextWithNeitherCopyIsEmptyWithoutAnErrorLine) {
    LogCapture log;
    EXPECT_EQ(FileHelperEx::Instance().ReadAllText("/nothing/here.json"), "");
    EXPECT_EQ(FileHelperEx::Instance().ReadAllTextInStreamingAsset("/nothing/here.json"), "");
    EXPECT_FALSE(log.Has("error")) << log.Text();
}

TEST_F(FileHelperTest, UnreadableWritableCopyLogsOnceAndFallsBackToThePackagedCopy) {
    fs::create_directories(writable_ / "cfg" / "x.json");  // exists, but is no file
    Packaged("cfg/x.json", "{\"a\":1}");
    LogCapture log;
    EXPECT_EQ(FileHelperEx::Instance().ReadAllText("/cfg/x.json"), "{\"a\":1}");
    EXPECT_EQ(log.Count("ReadFileByPath /cfg/x.json error, trying to read origin file: "), 1u) << log.Text();
}

TEST_F(FileHelperTest, ContainerWithTheCiphersOffIsReturnedAsStored) {
    // Twelve header bytes and three of payload. The length 15 is given because the text holds zero
    // bytes, where a plain char pointer would end it after two characters. The literal is split
    // before abc since a hex escape takes every hex digit that follows, and a, b and c are hex
    // digits.
    std::string container("\xB8\x22\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00" "abc", 15);
    Writable("c.bin", container);
    EXPECT_EQ(AsText(FileHelperEx::Instance().ReadFileByPath("/c.bin")), container);
}

TEST_F(FileHelperTest, ContainerWrittenWithTheCiphersOnReadsBackAsWritten) {
    const std::string payload = "settings payload of 29 bytes!";
    wc::TextEncrypt::Enabled = true;
    bool written = FileHelperEx::WriteFile(AsBytes(payload), (writable_ / "cfg/enc.bin").string(), true);
    std::string stored = ReadBytes(writable_ / "cfg/enc.bin");
    std::string readBack = AsText(FileHelperEx::Instance().ReadFileByPath("/cfg/enc.bin"));
    // Cleared before the first ASSERT, which returns from the test when it fails and would leave
    // the ciphers on for later tests.
    wc::TextEncrypt::Enabled = false;
    ASSERT_TRUE(written);
    ASSERT_EQ(stored.size(), 12 + payload.size());
    // The length sits in bytes 8 to 11, lowest byte first: 0x1D is 29, the payload size.
    EXPECT_EQ(stored.substr(0, 12), std::string("\xB8\x22\x00\x00\x00\x00\x00\x00\x1D\x00\x00\x00", 12));
    // 29 bytes are seven whole words of 4 bytes, 28 in all, and one byte over, the final '!',
    // which stays plain.
    EXPECT_NE(stored.substr(12, 28), payload.substr(0, 28)) << "whole words are enciphered";
    EXPECT_EQ(stored.substr(12 + 28), payload.substr(28)) << "the last (length mod 4) bytes stay";
    EXPECT_EQ(readBack, payload);
    EXPECT_EQ(AsText(FileHelperEx::Instance().ReadFileByPath("/cfg/enc.bin")), stored) << "ciphers off: as stored";
}

TEST_F(FileHelperTest, WriteFileTrimsTheDestinationCreatesItsFolderAndReplaces) {
    fs::path dst = writable_ / "deep" / "er" / "file.bin";
    ASSERT_TRUE(FileHelperEx::WriteFile(AsBytes("first"), "  " + dst.string() + " \t", false));
    EXPECT_EQ(ReadBytes(dst), "first");
    ASSERT_TRUE(FileHelperEx::WriteFile(AsBytes("2nd"), dst.string(), true));  // ciphers off: plain
    EXPECT_EQ(ReadBytes(dst), "2nd");
    EXPECT_TRUE(Leftovers(dst.parent_path()).empty());
    EXPECT_FALSE(fs::exists(fs::path(std::string(" ").append(dst.string()))));
}

TEST_F(FileHelperTest, WriteFileFailureLogsTheLineAndKeepsTheOldFile) {
    fs::path dir = writable_ / "taken";
    fs::create_directories(dir / "child");  // a non-empty folder cannot be replaced by a file
    LogCapture log;
    EXPECT_FALSE(FileHelperEx::WriteFile(AsBytes("x"), dir.string(), false));
    EXPECT_TRUE(log.Has("WriteFile error   file[" + dir.string() + "]   error[")) << log.Text();
    EXPECT_TRUE(fs::is_directory(dir / "child"));
    EXPECT_TRUE(Leftovers(writable_).empty());
}

TEST_F(FileHelperTest, CreateParentDirectoryReportsAFileInTheWay) {
    restest::WriteBytes(writable_ / "plain", "I am a file");
    fs::path file = writable_ / "plain" / "sub" / "x.bin";
    LogCapture log;
    EXPECT_FALSE(FileHelperEx::CreateParentDirectory(file.string()));
    EXPECT_FALSE(FileHelperEx::WriteFile(AsBytes("x"), file.string(), false));
    EXPECT_TRUE(log.Has("CreateParentDirectory error   file[" + file.string() + "]    error[")) << log.Text();
    EXPECT_TRUE(FileHelperEx::CreateParentDirectory((writable_ / "new" / "x").string()));
    // std::filesystem::create_directories returns false when there was nothing to create, so its
    // result alone cannot tell failure from a folder that exists.
    EXPECT_TRUE(FileHelperEx::CreateParentDirectory((writable_ / "new" / "x").string())) << "existing folder";
}

// A source that records the size of every read it is asked for and can fail
// after a number of bytes.
class RecordingSource : public std::streambuf {
public:
    RecordingSource(std::string data, size_t failAfter = std::string::npos)
        : data_(std::move(data)), failAfter_(failAfter) {}
    std::vector<std::streamsize> requests;

protected:
    // Serves block reads, the route istream::read takes to its buffer. A read past the end returns
    // fewer bytes than asked, which the stream turns into eofbit and failbit.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        requests.push_back(n);
        // A request that would cross the limit fails whole, with nothing copied. istream::read
        // catches the exception and sets badbit, so by default a caller sees a bad stream and not
        // a throw.
        if (failAfter_ != std::string::npos && pos_ + static_cast<size_t>(n) > failAfter_)
            throw std::runtime_error("source broke");
        size_t take = std::min<size_t>(static_cast<size_t>(n), data_.size() - pos_);
        std::copy_n(data_.data() + pos_, take, s);
        pos_ += take;
        return static_cast<std::streamsize>(take);
    }
    int_type underflow() override { return traits_type::eof(); }

private:
    std::string data_;
    size_t failAfter_;
    size_t pos_ = 0;
};

TEST_F(FileHelperTest, StreamCopyUsesFourKilobytePiecesAndLeavesTheStreamOpen) {
    std::string data(10000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    RecordingSource src(data);
    std::istream in(&src);
    fs::path dst = writable_ / "s" / "copy.bin";
    ASSERT_TRUE(FileHelperEx::WriteFile(in, dst.string(), nullptr));
    EXPECT_EQ(ReadBytes(dst), data);
    ASSERT_FALSE(src.requests.empty());
    // 10000 bytes are two pieces of 4096 and a rest of 1808, yet the request for the rest still
    // asks for the full 4096.
    for (auto r : src.requests) EXPECT_EQ(r, 4096);

    RecordingSource src2(data);
    std::istream in2(&src2);
    wc::Bytes own(1000);
    ASSERT_TRUE(FileHelperEx::WriteFile(in2, dst.string(), &own));
    EXPECT_EQ(src2.requests.front(), 1000);
    EXPECT_EQ(ReadBytes(dst), data);
}

TEST_F(FileHelperTest, StreamThatBreaksHalfwayLeavesTheOldFileWhole) {
    fs::path dst = writable_ / "keep.bin";
    restest::WriteBytes(dst, "old content");
    // With pieces of 4096 the first read succeeds and the second would reach 8192, past 5000, so
    // the source breaks after some data has been delivered.
    RecordingSource src(std::string(20000, 'n'), 5000);
    std::istream in(&src);
    LogCapture log;
    EXPECT_FALSE(FileHelperEx::WriteFile(in, dst.string(), nullptr));
    EXPECT_TRUE(log.Has("WriteFile error   file[" + dst.string() + "]   error[")) << log.Text();
    EXPECT_EQ(ReadBytes(dst), "old content");
    EXPECT_TRUE(Leftovers(writable_).empty());
}

TEST_F(FileHelperTest, WriteAllTextReplacesTheWritableCopy) {
    FileHelperEx::Instance().WriteAllText("/version/remote/x.json", "[1]");
    // Without the leading slash the path still names the same file, so this replaces [1]. The two
    // bytes C3 A9 are one UTF-8 character and must pass through unchanged.
    FileHelperEx::Instance().WriteAllText("version/remote/x.json", "[\"\xC3\xA9\"]");
    EXPECT_EQ(ReadBytes(writable_ / "version/remote/x.json"), "[\"\xC3\xA9\"]");
    EXPECT_EQ(FileHelperEx::Instance().ReadAllText("/version/remote/x.json"), "[\"\xC3\xA9\"]");
}

TEST_F(FileHelperTest, ExportFileCopiesAPackagedFileAndFailsForAMissingOne) {
    Packaged("scriptspak/android/main.pak", "PAK");
    fs::path dst = writable_ / "scriptspak_source/android/main.pak";
    EXPECT_TRUE(FileHelperEx::Instance().ExportFile("/scriptspak/android/main.pak", dst.string(), false));
    EXPECT_EQ(ReadBytes(dst), "PAK");
    LogCapture log;
    EXPECT_FALSE(FileHelperEx::Instance().ExportFile("/missing.pak", dst.string(), false));
    EXPECT_TRUE(log.Has("WriteFile error   file[" + dst.string() + "]   error[")) << log.Text();
    EXPECT_EQ(ReadBytes(dst), "PAK");
}

TEST_F(FileHelperTest, PathsLeavingTheirRootAreRefused) {
    restest::WriteBytes(base_ / "secret.txt", "outside");
    // The third path enters a and then climbs two levels, ending one above the root. The fourth
    // does it with backslashes, which count as separators too.
    const char* paths[] = {"/../secret.txt", "../secret.txt", "/a/../../secret.txt", "/a\\..\\..\\secret.txt"};
    for (const char* p : paths) {
        LogCapture log;
        // Emptied for each path, so that the check below proves this path was refused before the
        // packaged root was asked.
        packagedReads_.clear();
        EXPECT_EQ(AsText(FileHelperEx::Instance().ReadFileByPath(p)), "<null>") << p;
        EXPECT_TRUE(packagedReads_.empty()) << p;
        FileHelperEx::Instance().WriteAllText(p, "overwritten");
        EXPECT_TRUE(log.Has("refused")) << p << log.Text();
    }
    EXPECT_EQ(ReadBytes(base_ / "secret.txt"), "outside");
    EXPECT_EQ(AsText(FileHelperEx::Instance().ReadFileByPath("/a/..b/c")), "<null>") << "'..b' is a plain name";
}

}  // namespace
