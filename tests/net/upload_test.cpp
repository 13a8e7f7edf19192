// Image uploads and downloads against a loopback server: the multipart
// bytes, the texture sent as a JPEG, downloads of PNG and JPEG bodies into
// PNG files, the retry, and two transfers at once keeping their callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/util/Util.h"
#include "engine/render/Jpeg.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "net/UploadFile.h"
#include "tests/net/HttpTestSupport.h"
#include "tests/support/LogCapture.h"

namespace wc::test {
namespace {

namespace fs = std::filesystem;
using wctest::HttpTestRequest;
using wctest::HttpTestResponse;
using wctest::HttpTestServer;

// Every test here starts transfers on an UploadFile and then drives the HTTP layer until a
// callback or log line shows the result. The fixture points the persistent data path at a fresh
// folder and runs a loopback server whose Route picks the answer by path. The helpers below build
// pixels to encode and decode the files a download leaves behind, so results are judged by image
// size and not by raw bytes.
std::string ToText(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Builds opaque RGBA pixels, four bytes each, with red changing by 28 from pixel to pixel and
// wrapping at 256: pixel 1 has red 28, and pixel 10 (i = 40) has 280 - 256 = 24.
std::vector<std::uint8_t> Pixels(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<std::uint8_t>(i * 7);
        rgba[i + 1] = 128;
        rgba[i + 2] = 30;
        rgba[i + 3] = 255;
    }
    return rgba;
}

// Gives nullopt both for a file that cannot be opened and for one that does not decode as PNG. A
// JPEG body saved unconverted under a .png name would therefore fail the check too.
std::optional<engine::DecodedImage> ReadPng(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::DecodedImage img;
    std::string error;
    if (!engine::DecodePng(bytes, img, error)) return std::nullopt;
    return img;
}

class ImageTransfers : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        std::random_device rd;
        // A random folder name keeps tests running at the same time out of each other's files.
        root = fs::temp_directory_path() / ("wc_upload_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root);
        // The path is shared by the whole process, so the old value is kept here and put back in
        // TearDown.
        savedRoot = Util::m_persistent_data_path;
        Util::m_persistent_data_path = root.string();
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override {
        // The base class finishes first, while the folder and the redirected path are still in
        // place.
        HttpTest::TearDown();
        Util::m_persistent_data_path = savedRoot;
        // With an error code remove_all does not throw, so a leftover file cannot fail a test that
        // has passed.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Answers by path without the query: the download test asks for /png?id=a%20b and must still
    // get the PNG.
    HttpTestResponse Route(const HttpTestRequest& req) {
        const std::string path = req.Path();
        // The two images differ in size, 4x3 for PNG and 5x2 for JPEG, so a test can tell from the
        // decoded width which body ended up in a file.
        const auto png = engine::EncodePng(4, 3, Pixels(4, 3));
        const auto jpeg = engine::EncodeJpeg(5, 2, Pixels(5, 2));
        HttpTestResponse r;
        if (path == "/png") r.body = ToText(png);
        else if (path == "/jpeg") r.body = ToText(jpeg);
        else if (path == "/text") r.body = "no image here";
        else if (path == "/flaky") {
            // fails the first time, then answers the image
            if (flaky++ == 0) return HttpTestResponse{500, "try later"};
            r.body = ToText(png);
        } else if (path.rfind("/up", 0) == 0) {
            // The answer repeats the path, which shows which upload a callback's text belongs to.
            // The slow paths wait 600 ms so that a transfer started later can finish first.
            r.body = "stored " + path;
            if (path == "/up-slow") r.delayMs = 600;
        } else if (path == "/png-slow") {
            r.body = ToText(png);
            r.delayMs = 600;
        } else {
            // A path with no route, such as /nowhere, is the tests' way to get an HTTP failure.
            return HttpTestResponse{404, "none"};
        }
        return r;
    }

    fs::path root;
    std::string savedRoot;
    // Counts requests to /flaky. Each test gets a new fixture, so the first such request in a test
    // is the one that fails.
    std::atomic<int> flaky{0};
    // Declared last so that it is destroyed first: its handler uses this object and the counter
    // above.
    HttpTestServer server{[this](const HttpTestRequest& r) { return Route(r); }};
};

// ---- uploads ------------------------------------------------------------------------------------

TEST_F(ImageTransfers, UploadSendsTheFieldsInOrderThenTheFilePart) {
    const fs::path file = root / "pic.bin";
    // The length is given because the content starts with a zero byte; without it the string would
    // end there and be empty. Two control bytes, seven letters and 0xff make 10.
    std::ofstream(file, std::ios::binary) << std::string("\x00\x01picture\xff", 10);
    auto up = UploadFile::Create();
    up->SetParams("uid", "7");
    up->SetParams("sign", "x");
    up->SetParams("uid", "8");  // replaced in place
    std::optional<std::string> answer;
    up->StartUploadFile(server.Url("/up"), file.string(), [&](bool ok, const std::string& text) {
        EXPECT_TRUE(ok);
        answer = text;
    });
    ASSERT_TRUE(DriveUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, "stored /up");

    const HttpTestRequest req = server.Requests().at(0);
    EXPECT_EQ(req.method, "POST");
    const std::string type = req.Header("content-type");
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
    // In the body a delimiter is the header's boundary value with two hyphens in front.
    const std::string boundary = "--" + type.substr(type.find('=') + 1);
    const std::string& body = req.body;
    const auto uid = body.find("Content-Disposition: form-data; name=\"uid\"\r\n\r\n8\r\n");
    const auto sign = body.find("Content-Disposition: form-data; name=\"sign\"\r\n\r\nx\r\n");
    // The part carries the fixed name head.jpg and type image/jpg although the file is pic.bin.
    // The match runs on into the closing delimiter, so it also proves that the bytes end where the
    // file ends.
    const auto filePart = body.find(
        "Content-Disposition: form-data; name=\"myFile\"; filename=\"head.jpg\"\r\nContent-Type: image/jpg\r\n\r\n" +
        std::string("\x00\x01picture\xff", 10) + "\r\n" + boundary + "--");
    // These checks must come before the order checks: npos is the largest value, so a missing
    // "sign" would still satisfy uid < sign.
    ASSERT_NE(uid, std::string::npos) << body;
    ASSERT_NE(sign, std::string::npos) << body;
    ASSERT_NE(filePart, std::string::npos) << body;
    EXPECT_LT(uid, sign);
    EXPECT_LT(sign, filePart);
    // A search backwards from position 0 can match only there, so this means the body begins with
    // the delimiter.
    EXPECT_EQ(body.rfind(boundary, 0), 0u);
}

TEST_F(ImageTransfers, TextureGoesAsAJpegOfItsPixels) {
    engine::Texture2D tex(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) tex.SetPixel32(x, y, engine::Color32(200, 10, 10, 255));
    auto up = UploadFile::Create();
    bool done = false;
    up->StartUploadFile(server.Url("/up"), &tex, [&](bool, const std::string&) { done = true; });
    ASSERT_TRUE(DriveUntil([&] { return done; }));
    const std::string body = server.Requests().at(0).body;
    const std::string head = "Content-Type: image/jpg\r\n\r\n";
    const auto at = body.find(head);
    ASSERT_NE(at, std::string::npos);
    const std::string rest = body.substr(at + head.size());
    // The JPEG runs from the end of the part's header to the closing delimiter. The search goes
    // from the back because compressed bytes may contain the same four characters.
    std::vector<std::uint8_t> jpeg(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(rest.rfind("\r\n--")));
    engine::DecodedImage img;
    std::string error;
    ASSERT_TRUE(engine::DecodeJpeg(jpeg, img, error)) << error;
    EXPECT_EQ(img.width, 6u);
    EXPECT_EQ(img.height, 4u);
    // JPEG is lossy, so a red of 200 may come back as anything from 188 to 212.
    EXPECT_NEAR(img.rgba[0], 200, 12);
}

TEST_F(ImageTransfers, MissingFileOrTextureWarnsAndSendsNothing) {
    wctest::LogCapture log;
    auto up = UploadFile::Create();
    up->StartUploadFile(server.Url("/up"), (root / "none.jpg").string(), UploadFile::Reply{});
    up->StartUploadFile(server.Url("/up"), static_cast<const engine::Texture2D*>(nullptr), UploadFile::Reply{});
    // The third case is a texture that exists but whose pixels can no longer be read after these
    // calls.
    engine::Texture2D locked(2, 2);
    locked.Apply(false, true);
    locked.ReleaseUploadedPixels();
    up->StartUploadFile(server.Url("/up"), &locked, UploadFile::Reply{});
    EXPECT_TRUE(log.Has("Warning file:" + (root / "none.jpg").string() + " is null"));
    // Two, one for the null texture and one for the locked one; the missing file has its own
    // message.
    EXPECT_EQ(log.Count("StartUploadFile failed, texture is null or not readable. texture = "), 2u);
    // Checked with no frame driven in between, so a request that had been started would still be
    // counted.
    EXPECT_EQ(HttpAccessor::GetInstance().InFlight(), 0u);
}

TEST_F(ImageTransfers, FailedUploadIsLoggedAndNeverCallsBack) {
    wctest::LogCapture log;
    const fs::path file = root / "pic.bin";
    std::ofstream(file) << "x";
    auto up = UploadFile::Create();
    bool called = false;
    up->StartUploadFile(server.Url("/nowhere"), file.string(), [&](bool, const std::string&) { called = true; });
    // The wait is on the log line, since no callback will come to end it.
    ASSERT_TRUE(DriveUntil([&] { return log.Has("UploadFile error : "); }));
    EXPECT_FALSE(called);
}

TEST_F(ImageTransfers, TwoUploadsAtOnceEachKeepTheirCallback) {
    const fs::path file = root / "pic.bin";
    std::ofstream(file) << "x";
    // One object carries both uploads. If it held a single callback, the second start would
    // replace the first and both answers would land in one list.
    auto up = UploadFile::Create();
    std::vector<std::string> first, second;
    up->StartUploadFile(server.Url("/up-slow"), file.string(), [&](bool, const std::string& t) { first.push_back(t); });
    up->StartUploadFile(server.Url("/up-fast"), file.string(), [&](bool, const std::string& t) { second.push_back(t); });
    ASSERT_TRUE(DriveUntil([&] { return first.size() + second.size() == 2; }));
    EXPECT_EQ(first, std::vector<std::string>{"stored /up-slow"});
    EXPECT_EQ(second, std::vector<std::string>{"stored /up-fast"});
}

// ---- downloads ----------------------------------------------------------------------------------

TEST_F(ImageTransfers, DownloadsPngAndJpegIntoPngFilesAndCallsBackAFrameLater) {
    wctest::LogCapture log;
    struct Case {
        std::string path;
        std::string target;
        std::uint32_t w, h;
    };
    // A relative target is placed under the writable folder and an absolute one inside it is used
    // as given. Neither heads nor deep exists beforehand, so the download has to create them.
    for (const Case& c : {Case{"/png", "heads/a.png", 4, 3}, Case{"/jpeg", (root / "deep/b.png").string(), 5, 2}}) {
        auto down = UploadFile::Create();
        down->SetParams("id", "a b");
        std::optional<bool> result;
        down->StartDownLoadFile(server.Url(c.path), [&](bool ok, const std::string&) { result = ok; }, c.target);
        // Nothing in flight is also true before a request has gone out, so the wait asks for a
        // received request as well. The callback may come later and has its own wait below.
        ASSERT_TRUE(DriveUntil([&] { return HttpAccessor::GetInstance().InFlight() == 0 && !server.Requests().empty(); }));
        DriveUntil([&] { return result.has_value(); }, 2000);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(*result);
        const fs::path written = fs::path(c.target).is_absolute() ? fs::path(c.target) : root / c.target;
        auto img = ReadPng(written);
        ASSERT_TRUE(img.has_value()) << written;
        EXPECT_EQ(img->width, c.w);
        EXPECT_EQ(img->height, c.h);
        EXPECT_TRUE(log.Has("Do callback when LoadData for " + c.target + " success"));
        EXPECT_EQ(server.Requests().back().target, c.path + "?id=a%20b");
        // The wait above tests for a non-empty request list, so the next case must start with an
        // empty one.
        server.ClearRequests();
    }
}

TEST_F(ImageTransfers, NoImageFailsAfterOneRetryWithTheErrorText) {
    wctest::LogCapture log;
    auto down = UploadFile::Create();
    std::vector<std::pair<bool, std::string>> calls;
    down->StartDownLoadFile(server.Url("/text"), [&](bool ok, const std::string& t) { calls.emplace_back(ok, t); },
                            "x.png");
    ASSERT_TRUE(DriveUntil([&] { return !calls.empty(); }));
    // Extra frames give a second callback the chance to show itself before the count is checked.
    DriveFrames(3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].first);
    EXPECT_EQ(calls[0].second, "the answer holds no PNG or JPEG image");
    // The first try and one retry, both answered with text.
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_TRUE(log.Has("DownLoadFile failed will try again; error : "));
    EXPECT_TRUE(log.Has("Try download file again still failed; error : "));
    EXPECT_FALSE(fs::exists(root / "x.png"));
}

TEST_F(ImageTransfers, OneFailureThenSuccessWritesTheFile) {
    auto down = UploadFile::Create();
    std::optional<bool> result;
    down->StartDownLoadFile(server.Url("/flaky"), [&](bool ok, const std::string&) { result = ok; }, "f.png");
    // The wait ends at the first callback, so a true result also shows that the failed first try
    // was not reported.
    ASSERT_TRUE(DriveUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_TRUE(ReadPng(root / "f.png").has_value());
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(ImageTransfers, TwoDownloadsAtOnceWriteTheirOwnFilesAndCallTheirOwnCallbacks) {
    auto down = UploadFile::Create();
    std::vector<std::string> calls;
    down->StartDownLoadFile(server.Url("/png-slow"), [&](bool ok, const std::string&) { calls.push_back(ok ? "slow" : "!"); },
                            "one.png");
    down->StartDownLoadFile(server.Url("/jpeg"), [&](bool ok, const std::string&) { calls.push_back(ok ? "fast" : "!"); },
                            "two.png");
    // The member holds only the latest target while the first download is still waiting, so the
    // first must finish with a path of its own.
    EXPECT_EQ(down->DownloadPath, "two.png");
    ASSERT_TRUE(DriveUntil([&] { return calls.size() == 2; }));
    // The JPEG is started second but answered at once, while the PNG waits 600 ms, so the
    // callbacks come in the reverse order of the starts.
    EXPECT_EQ(calls, (std::vector<std::string>{"fast", "slow"}));
    EXPECT_EQ(ReadPng(root / "one.png")->width, 4u);
    EXPECT_EQ(ReadPng(root / "two.png")->width, 5u);
}

TEST_F(ImageTransfers, TargetOutsideTheWritableFolderIsRefused) {
    // Both spellings lead to the same file beside the writable folder, one by climbing out of it
    // and one by an absolute path.
    for (const std::string& target : {std::string("../escape.png"), (root.parent_path() / "escape.png").string()}) {
        auto down = UploadFile::Create();
        std::optional<std::pair<bool, std::string>> result;
        down->StartDownLoadFile(server.Url("/png"), [&](bool ok, const std::string& t) { result.emplace(ok, t); }, target);
        // A refusal is reported through the callback like any other failure, so the caller is not
        // left waiting.
        ASSERT_TRUE(DriveUntil([&] { return result.has_value(); })) << target;
        EXPECT_FALSE(result->first);
        EXPECT_FALSE(fs::exists(root.parent_path() / "escape.png"));
    }
}

}  // namespace
}  // namespace wc::test
