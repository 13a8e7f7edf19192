/*
 * Runs the hooks that DefaultUpdateResources builds over the shared ResService and checks their
 * results against real files. SetUp makes a fresh temporary directory and points the process-wide
 * persistent data path at a folder inside it; the tests then pass relative paths to the hooks and
 * read the disk directly to see what happened. TearDown restores the saved path before deleting
 * the directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/update/UpdateHooks.h"
#include "resource/ResService.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"

namespace {

namespace fs = std::filesystem;

// The writable files of the finish state, on a fresh writable folder.
class DefaultResourcesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a mutable, null-terminated
        // copy of the pattern.
        std::string pattern = testing::TempDir() + "update_res_XXXXXX";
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
    // Goes around the hooks. A missing file reads as an empty string, so compare only with
    // non-empty text.
    std::string Read(const std::string& relative) {
        std::ifstream in(root_ + "/writable/" + relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string root_, oldRoot_;
    // Built with the fixture, before SetUp changes the data path, so the hooks have to look the
    // path up at each call.
    wc::UpdateResourcesHooks res = wc::DefaultUpdateResources(wc::ResService::GetInstance());
};

TEST_F(DefaultResourcesTest, WriteMoveDelete) {
    EXPECT_FALSE(res.WritableExists("misc/android/w4k.bytes"));
    ASSERT_TRUE(res.WriteWritableText("misc/android/w4k.bytes", "module"));
    EXPECT_TRUE(res.WritableExists("misc/android/w4k.bytes"));
    ASSERT_TRUE(res.WriteWritableText("dll_status.txt", "first"));
    ASSERT_TRUE(res.WriteWritableText("dll_status.txt", "second"));
    EXPECT_EQ(Read("dll_status.txt"), "second") << "replaced as a whole";

    EXPECT_TRUE(res.MoveWritable("misc/android/w4k.bytes", "misc/android/w4k.bytes.new"));
    EXPECT_FALSE(res.WritableExists("misc/android/w4k.bytes"));
    EXPECT_EQ(Read("misc/android/w4k.bytes.new"), "module");
    EXPECT_FALSE(res.MoveWritable("misc/android/missing", "misc/android/other"));
    EXPECT_TRUE(res.DeleteWritable("misc/android/w4k.bytes.new"));
    EXPECT_FALSE(res.DeleteWritable("misc/android/w4k.bytes.new"));
}

TEST_F(DefaultResourcesTest, PathsLeavingTheWritableFolderAreRefused) {
    // The second path goes down one folder and up two, which ends beside the writable folder. The
    // third shows that a backslash counts as a separator too.
    for (const char* bad : {"../outside.txt", "misc/../../outside.txt", "..\\outside.txt"}) {
        EXPECT_FALSE(res.WriteWritableText(bad, "x")) << bad;
        EXPECT_FALSE(res.WritableExists(bad)) << bad;
        EXPECT_FALSE(res.DeleteWritable(bad)) << bad;
        EXPECT_FALSE(res.MoveWritable(bad, "inside.txt")) << bad;
    }
    EXPECT_FALSE(fs::exists(root_ + "/outside.txt"));
}

}  // namespace
