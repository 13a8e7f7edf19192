// The encrypted-link mode: the parameter record, its cipher checked against
// the openssl command line, the interface-name replacement, the answer's
// reading, and a whole request through a loopback gateway.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/settings/Settings.h"
#include "net/ConfuseParamUtil.h"
#include "net/HttpManager.h"
#include "tests/net/HttpTestSupport.h"
#include "tests/support/LogCapture.h"

namespace wc::test {
namespace {

using C = ConfuseParamUtil;

// The key has 32 characters and the IV 16, the sizes AES-256-CBC takes, so their characters serve
// directly as the raw bytes.
const std::string kKey = "0123456789abcdef0123456789ABCDEF";
const std::string kIV = "fedcba9876543210";

// Gives two lowercase hex digits per byte, the form openssl expects after -K and -iv; 'A' (0x41)
// becomes "41". Reading each byte as unsigned char keeps c >> 4 within 0 to 15, where a negative
// char would index outside the table.
std::string Hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class LinkKeys : public ::testing::Test {
protected:
    // Link functions that take no key argument read the key and IV from Settings, so both must be
    // stored before such a call.
    void SetUp() override {
        Settings::Set(kLinkKey.Key(), kKey);
        Settings::Set(kLinkIV.Key(), kIV);
    }
    // Settings and the hook are global. Both are put back here so that the mode switched on by the
    // gateway test does not leak into later tests.
    void TearDown() override {
        Settings::Reset();
        HttpHooks::IsConfuseLink = nullptr;
    }
};

TEST_F(LinkKeys, RecordMembersInOrderWithTheRequestTime) {
    struct Case {
        std::string url;
        std::string record;
    };
    // The interface name is the last path segment without its extension and comes first; the query
    // pairs follow in their order, and the time closes the record as a string. The time is passed
    // in as 77 so that the whole text can be compared exactly.
    const std::vector<Case> cases = {
        {"http://h/api/config.php", R"({"ts_module":"config","request_time":"77"})"},
        {"http://h/api/config.php?", R"({"ts_module":"config","request_time":"77"})"},
        {"http://h/api/config.php?a=1&b=2", R"({"ts_module":"config","a":"1","b":"2","request_time":"77"})"},
        // A pair without '=' has the empty value; a value stops at a second '='.
        {"http://h/login?flag&x=1=2", R"({"ts_module":"login","flag":"","x":"1","request_time":"77"})"},
        // Encoded values are carried as the values themselves.
        {"http://h/p.php?name=two%20words&t=%26", R"({"ts_module":"p","name":"two words","t":"&","request_time":"77"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(C::BuildLinkRecord(c.url, 77), c.record) << c.url;
}

TEST_F(LinkKeys, AValueCannotAddOrOverrideMembers) {
    // Pasted in unescaped, this value would close its own string and bring in a second ts_module
    // and request_time. It holds neither '&' nor '=', so query splitting leaves it in one piece,
    // and the parsed record must have just ts_module, v and request_time.
    const std::string evil = R"(x","ts_module":"admin","request_time":"0)";
    const std::string record = C::BuildLinkRecord("http://h/api/login.php?v=" + evil, 5);
    const auto j = nlohmann::json::parse(record);
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(j["ts_module"], "login");
    EXPECT_EQ(j["v"], evil);
    EXPECT_EQ(j["request_time"], "5");
}

TEST_F(LinkKeys, CipherMatchesTheOpensslCommandLine) {
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("wc_link_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    // The first text fills exactly one block, the case where padding adds a whole further block;
    // the second is a real record with multi-byte UTF-8 in it.
    for (const std::string& plain : {std::string("0123456789abcdef"), C::BuildLinkRecord("http://h/api/a.php?k=中文", 1)}) {
        const auto in = dir / "in.bin";
        const auto out = dir / "out.bin";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before openssl opens it.
        std::ofstream(in, std::ios::binary) << plain;
        // With the key and IV given directly, openssl derives nothing from a password and writes
        // no salt header, so its output can be compared byte for byte with AESEncrypt.
        const std::string cmd = "openssl enc -aes-256-cbc -K " + Hex(kKey) + " -iv " + Hex(kIV) + " -in " +
                                in.string() + " -out " + out.string();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream got(out, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<std::uint8_t> expected((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
        const auto mine = C::AESEncrypt(plain, kKey, kIV);
        ASSERT_TRUE(mine.has_value());
        EXPECT_EQ(*mine, expected);
        EXPECT_EQ(C::AESDecrypt(*mine, kKey, kIV), plain);
    }
    // A 16-byte text gets a whole block of padding.
    EXPECT_EQ(C::AESEncrypt("0123456789abcdef", kKey, kIV)->size(), 32u);
    std::filesystem::remove_all(dir);
}

TEST_F(LinkKeys, UnusableKeysAndBrokenBlocksGiveNothing) {
    wctest::LogCapture log;
    EXPECT_FALSE(C::AESEncrypt("x", "short", kIV).has_value());
    EXPECT_FALSE(log.Has("short")) << "the key never reaches the log";
    // Eleven bytes are not a multiple of the 16-byte block, so there is nothing to decrypt.
    EXPECT_FALSE(C::AESDecrypt(Bytes("not a block"), kKey, kIV).has_value());
    // "hello" and its 11 bytes of padding make a single block. Changing one byte of that block
    // scrambles all of its decrypted text, so the padding no longer checks out.
    auto block = *C::AESEncrypt("hello", kKey, kIV);
    block.back() ^= 0x5a;
    EXPECT_FALSE(C::AESDecrypt(block, kKey, kIV).has_value());
    EXPECT_FALSE(C::EncryptLinkParametersPost("").has_value());
    // The key is looked up at call time, so emptying the setting makes the next encryption fail
    // even though the URL is good.
    Settings::Set(kLinkKey.Key(), "");
    EXPECT_FALSE(C::EncryptLinkParametersPost("http://h/api/a.php?x=1").has_value());
}

TEST_F(LinkKeys, AnswerReading) {
    wctest::LogCapture log;
    // A plain-text warning is not treated as a cipher block: it comes back in lower case and is
    // logged as an error. The next two checks cover a real block, which is decrypted with the
    // stored key, and eight bytes that are neither a block nor a warning.
    EXPECT_EQ(C::GetResultFromBinaryEncryptData(Bytes("Server WARN: slow down")), "server warn: slow down");
    EXPECT_TRUE(log.Has("ConfuseParamUtil decryption error:server warn: slow down"));
    EXPECT_EQ(C::GetResultFromBinaryEncryptData(*C::AESEncrypt("{\"ok\":1}", kKey, kIV)), "{\"ok\":1}");
    EXPECT_FALSE(C::GetResultFromBinaryEncryptData(Bytes("garbage!")).has_value());
}

TEST(LinkNames, InterfaceNameAndItsReplacementInTheLastSegmentOnly) {
    EXPECT_EQ(C::GetTsModel("http://h/a/config.php"), "config");
    EXPECT_EQ(C::GetTsModel("http://h/a/"), "");
    struct Case {
        std::string in;
        std::string out;
    };
    // Only the file name is swapped and its extension, if present, stays. The second case repeats
    // the name in host and directory to catch a plain text replace; URLs without a last segment
    // come back unchanged.
    const std::vector<Case> cases = {
        {"http://h/a/config.php", "http://h/a/gateway_v2.php"},
        {"http://config.example/config/config.php", "http://config.example/config/gateway_v2.php"},
        {"http://h/api/login", "http://h/api/gateway_v2"},
        {"http://h/a/", "http://h/a/"},
        {"http://config", "http://config"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(C::ReplaceLinkInterfaceName(c.in), c.out) << c.in;
}

// The whole mode: the block goes to the gateway as the body, the gateway's
// encrypted answer reaches the script callback as text, an answer that
// does not decrypt is a failed request.
TEST_F(LinkKeys, EncryptedRequestThroughALoopbackGateway) {
    HttpAccessor::GetInstance().ResetForTests();
    std::optional<nlohmann::json> seen;
    bool garbage = false;
    // Acts as the far end: it accepts only the replaced path and the binary content type, then
    // decrypts the body with the same key. The client asks for login.php, so reaching the 200
    // answers proves that the name was replaced.
    wctest::HttpTestServer gateway([&](const wctest::HttpTestRequest& req) {
        wctest::HttpTestResponse r;
        if (req.Path() != "/game/api/gateway_v2.php" || req.Header("content-type") != "application/octet-stream")
            return wctest::HttpTestResponse{404, "wrong place"};
        auto plain = C::AESDecrypt(std::vector<std::uint8_t>(req.body.begin(), req.body.end()), kKey, kIV);
        if (!plain) return wctest::HttpTestResponse{400, "bad block"};
        seen = nlohmann::json::parse(*plain);
        // Sixteen bytes have the length of a proper block, so the failure must come from the
        // contents and not from a size check.
        if (garbage) return wctest::HttpTestResponse{200, "0123456789abcdef"};
        auto answer = *C::AESEncrypt("welcome 中", kKey, kIV);
        r.body.assign(answer.begin(), answer.end());
        return r;
    });
    ASSERT_TRUE(gateway.Start());
    HttpHooks::IsConfuseLink = [] { return true; };
    // Debug lines on: they name the record and the decrypted answer too.
    auto oldDebug = ZLog::getOpenLogDebug;
    ZLog::getOpenLogDebug = [] { return true; };
    wctest::LogCapture log;
    // Held in an optional so that the capture can be ended by reset() before the checks below run.
    std::optional<wctest::FileLogCapture> file(std::in_place);  // debug lines reach the file only
    // Both settings of SetIsPost must lead to the same encrypted request at the gateway.
    for (bool post : {false, true}) {
        seen.reset();
        auto m = HttpManager::Create();
        m->SetUrl(gateway.Url("/game/api/login.php"));
        m->SetIsPost(post);
        m->SetParams("uid", "7");
        m->SetParams("token", "s3cret");
        // Stays empty until the callback runs, so it also serves as the signal that ends the wait.
        std::optional<std::string> text;
        std::int64_t length = 0;
        m->hostCallback = [&](int code, const std::optional<std::string>& t, std::int64_t n, bool) {
            EXPECT_EQ(code, 1);
            text = t;
            length = n;
        };
        m->AsyncHttpRequest();
        ASSERT_TRUE(DriveUntil([&] { return text.has_value(); })) << log.Text();
        EXPECT_EQ(*text, "welcome 中");
        // Eight ASCII characters, the space included, and one Chinese character make 9. The length
        // therefore counts characters; in UTF-8 the text takes 11 bytes.
        EXPECT_EQ(length, 9);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ((*seen)["ts_module"], "login");
        EXPECT_EQ((*seen)["uid"], "7");
        EXPECT_EQ((*seen)["token"], "s3cret");
        EXPECT_TRUE(seen->contains("request_time"));
        EXPECT_FALSE(m->needConfuseLink);
    }
    EXPECT_FALSE(log.Has("s3cret")) << "neither the query nor the record is logged at Info";
    EXPECT_FALSE(log.Has(kKey));
    const std::string fileText = file->Text();
    file.reset();
    ZLog::getOpenLogDebug = oldDebug;
    for (const std::string& secret : {std::string("s3cret"), kKey, std::string("welcome")})
        EXPECT_EQ(fileText.find(secret), std::string::npos) << secret << " not at debug either\n" << fileText;
    // Each debug line must appear once per round, so twice in all. The answer is logged only as
    // its ValueSummary, which is how the line can exist while "welcome" stays out of the file.
    for (const std::string& line : {std::string("Link parameters -->("),
                                    "ConfuseUrl decode data from returning ---> " + ValueSummary("welcome 中")}) {
        std::size_t n = 0;
        for (auto at = fileText.find(line); at != std::string::npos; at = fileText.find(line, at + 1)) ++n;
        EXPECT_EQ(n, 2u) << line << "\n" << fileText;
    }

    garbage = true;
    auto m = HttpManager::Create();
    m->SetUrl(gateway.Url("/game/api/login.php"));
    bool called = false;
    m->hostCallback = [&](int, const std::optional<std::string>&, std::int64_t, bool) { called = true; };
    m->AsyncHttpRequest();
    // The wait is on the log line, because a failed request is expected to leave the callback
    // uncalled and so gives no other signal.
    ASSERT_TRUE(DriveUntil([&] { return log.Has("the answer does not decrypt"); }));
    EXPECT_FALSE(called);
    HttpAccessor::GetInstance().ResetForTests();
    engine::Tasks::Clear();
}

}  // namespace
}  // namespace wc::test
