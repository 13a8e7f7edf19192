// A script run by the client program makes a GET and a POST through the
// bound request builder, downloads an image and uploads a file against a
// loopback server, and prints the answers.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bindings/ScriptRunner.h"
#include "core/settings/Settings.h"
#include "engine/render/Png.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "net/HttpAccessor.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"

namespace {

namespace fs = std::filesystem;

TEST(HttpScript, GetAndPostFromAScriptRunByTheClient) {
    // 3 by 2 pixels at four bytes each, so the download is a real image and not just any bytes.
    const std::vector<std::uint8_t> png = engine::EncodePng(3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 90));
    // The paths /img and /up are matched before the method. Of the rest, a GET gets its target
    // back, and a POST gets its body and X-Test header back, so the script's output shows what
    // went over the wire.
    wctest::HttpTestServer server([&png](const wctest::HttpTestRequest& req) {
        if (req.Path() == "/img") return wctest::HttpTestResponse{200, std::string(png.begin(), png.end())};
        if (req.Path() == "/up") {
            // The file sent is http.lua, but the form must name it head.jpg: the name comes from
            // the client and not from the path.
            const bool named = req.body.find("filename=\"head.jpg\"") != std::string::npos;
            return wctest::HttpTestResponse{200, named ? "upload ok" : "upload without file"};
        }
        if (req.method == "GET") return wctest::HttpTestResponse{200, "got " + req.target};
        if (req.Path() == "/made") return wctest::HttpTestResponse{201, "made"};
        return wctest::HttpTestResponse{200, "posted " + req.body + " with " + req.Header("x-test")};
    });
    ASSERT_TRUE(server.Start());
    std::random_device rd;
    // The random suffix keeps runs that overlap from sharing a directory.
    const fs::path dir = fs::temp_directory_path() / ("wc_http_script_" + std::to_string(rd()));
    fs::create_directories(dir);
    const fs::path script = dir / "http.lua";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the client reads it. The raw string is broken off at each address because the
    // server's port is known only at run time.
    std::ofstream(script) << R"(
local function show(tag)
    return function(code, text, len, last)
        print(tag .. " " .. code .. " [" .. tostring(text) .. "] " .. len .. " " .. tostring(last))
    end
end
local get = HttpManager.New()
get:SetUrl(")" << server.Url("/q") << R"(")
get:SetParams("name", "a b&c")
get:SetCallBackFunc(show("GET"))
get:AsyncHttpRequest()
local post = HttpManager.New()
post:SetUrl(")" << server.Url("/p") << R"(")
post:SetIsPost(true)
post:SetParams("city", "中文")
post:SetHeadParams("X-Test", "yes")
post:SetCallBackFunc(show("POST"))
post:AsyncHttpRequest()
local made = HttpManager.New()
made:SetUrl(")" << server.Url("/made") << R"(")
made:SetIsPost(true)
made:SetCallBackFunc(show("MADE"))
made:AsyncHttpRequest()
local img = UploadFile.New()
img:StartDownLoadFile(")" << server.Url("/img") << R"(", function(ok) print("DOWN " .. tostring(ok)) end, "faces/me.png")
local up = UploadFile.New()
up:SetParams("uid", "7")
up:StartUploadFile(")" << server.Url("/up") << R"(", ")" << (dir / "http.lua").string() << R"(",
    function(ok, text) print("UP " .. tostring(ok) .. " " .. text) end)
)";
    // Both output streams go to one file, so the script's prints and the client's own messages can
    // be shown when a check fails.
    const std::string command = std::string(WCLIENT_PATH) + " --script '" + script.string() + "' --writable '" +
                                (dir / "writable").string() + "' > '" + (dir / "out.txt").string() + "' 2>&1";
    // Blocks this thread until the client exits, while the server goes on answering it.
    const int status = std::system(command.c_str());
    std::ifstream out(dir / "out.txt");
    const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    // The exit code means something only if the process ended by itself and not by a signal, so
    // this has to hold before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    // The space and the ampersand arrive escaped, and the answer is 21 bytes long: 4 for "got ", 8
    // for "/q?name=" and 9 for the value.
    EXPECT_NE(text.find("GET 1 [got /q?name=a%20b%26c] 21 true"), std::string::npos) << text;
    // Each of the two characters becomes three escaped bytes, 18 characters in all, which gives 7
    // + 5 + 18 + 9 = 39.
    EXPECT_NE(text.find("POST 1 [posted city=%E4%B8%AD%E6%96%87 with yes] 39 true"), std::string::npos) << text;
    // A 201 still calls the script back, but with -1, no text and length 0, although the server
    // sent a body.
    EXPECT_NE(text.find("MADE -1 [nil] 0 true"), std::string::npos) << text;
    EXPECT_NE(text.find("DOWN true"), std::string::npos) << text;
    EXPECT_NE(text.find("UP true upload ok"), std::string::npos) << text;
    // The relative name given by the script is placed under the directory passed as --writable.
    EXPECT_TRUE(fs::is_regular_file(dir / "writable" / "faces" / "me.png"));
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A request still unanswered when the runner gives up is dropped with the
// run: its script callback never runs against the state that is gone.
TEST(HttpScript, UnansweredRequestIsDroppedWhenTheRunEnds) {
    // The answer is held back for 1500 ms, well past the 200 ms that the runner is told to wait
    // below.
    wctest::HttpTestServer server([](const wctest::HttpTestRequest&) {
        wctest::HttpTestResponse r{200, "too late"};
        r.delayMs = 1500;
        return r;
    });
    ASSERT_TRUE(server.Start());
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("wc_http_script_" + std::to_string(rd()));
    fs::create_directories(dir);
    const fs::path script = dir / "slow.lua";
    std::ofstream(script) << "local m = HttpManager.New()\nm:SetUrl(\"" << server.Url("/slow")
                          << "\")\nm:SetCallBackFunc(function() print('LATE') end)\nm:AsyncHttpRequest()\n";
    wc::Settings::Set("script.http_wait_ms", "200");
    wctest::LogCapture log;
    // An unanswered request is logged but is not a failure of the script, so the result is still
    // 0.
    EXPECT_EQ(wc::RunScriptFile(script.string(), (dir / "writable").string()), 0);
    EXPECT_FALSE(wc::HttpAccessor::GetInstance().Busy());
    // Keeps frames turning after the run is over. A callback that was still queued would run here
    // and print LATE.
    for (int i = 0; i < 100; ++i) {
        wc::HttpAccessor::GetInstance().WaitForActivity(20);
        engine::Time::BeginFrame();
        engine::Tasks::ResumeFrame();
    }
    EXPECT_FALSE(log.Has("LATE"));
    EXPECT_TRUE(log.Has("got no answer in time"));
    // The short wait is a global setting and would otherwise carry over into later tests in this
    // process.
    wc::Settings::Reset();
    fs::remove_all(dir);
}

}  // namespace
