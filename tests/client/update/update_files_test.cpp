/*
 * Checks the helpers that write, find, move and delete files by a path relative to the writable
 * folder, on real files in a temporary directory. The fixture points the process-wide data path at
 * a subfolder of that directory and restores it afterwards, so a file that escapes the subfolder
 * would still land where the test can see it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/update/UpdateFiles.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"

namespace {

namespace fs = std::filesystem;

// The writable files of the finish state, on a fresh writable folder.
class WritableFilesTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "update_res_XXXXXX";
        // mkdtemp fills in the X characters in place, so it needs a writable, null-terminated copy
        // of the pattern.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        root_ = ::mkdtemp(buf.data());
        oldRoot_ = wc::Util::m_persistent_data_path;
        wc::WebGL_Confing::IsWebglRuntime = false;
        wc::Util::m_persistent_data_path = root_ + "/writable";
        fs::create_directories(root_ + "/writable");
    }
    void TearDown() override {
        wc::Util::m_persistent_data_path = oldRoot_;
        fs::remove_all(root_);
    }
    std::string Read(const std::string& relative) {
        // A missing file reads as an empty string here, so absence is checked with WritableExists.
        std::ifstream in(root_ + "/writable/" + relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string root_, oldRoot_;
};

TEST_F(WritableFilesTest, WriteMoveDelete) {
    EXPECT_FALSE(wc::WritableExists("misc/android/w4k.bytes"));
    // The folder is new, so the write also has to create misc/android.
    ASSERT_TRUE(wc::WriteWritableText("misc/android/w4k.bytes", "module"));
    EXPECT_TRUE(wc::WritableExists("misc/android/w4k.bytes"));
    ASSERT_TRUE(wc::WriteWritableText("dll_status.txt", "first"));
    ASSERT_TRUE(wc::WriteWritableText("dll_status.txt", "second"));
    EXPECT_EQ(Read("dll_status.txt"), "second") << "replaced as a whole";

    EXPECT_TRUE(wc::MoveWritable("misc/android/w4k.bytes", "misc/android/w4k.bytes.new"));
    EXPECT_FALSE(wc::WritableExists("misc/android/w4k.bytes"));
    EXPECT_EQ(Read("misc/android/w4k.bytes.new"), "module");
    EXPECT_FALSE(wc::MoveWritable("misc/android/missing", "misc/android/other"));
    EXPECT_TRUE(wc::DeleteWritable("misc/android/w4k.bytes.new"));
    EXPECT_FALSE(wc::DeleteWritable("misc/android/w4k.bytes.new"));
}

TEST_F(WritableFilesTest, PathsLeavingTheWritableFolderAreRefused) {
    // The second path enters misc and then climbs two levels; the third uses backslashes, which
    // POSIX itself does not treat as separators.
    for (const char* bad : {"../outside.txt", "misc/../../outside.txt", "..\\outside.txt"}) {
        EXPECT_FALSE(wc::WriteWritableText(bad, "x")) << bad;
        EXPECT_FALSE(wc::WritableExists(bad)) << bad;
        EXPECT_FALSE(wc::DeleteWritable(bad)) << bad;
        EXPECT_FALSE(wc::MoveWritable(bad, "inside.txt")) << bad;
    }
    EXPECT_FALSE(fs::exists(root_ + "/outside.txt"));
}

}  // namespace
