// The HTTP layer against a loopback server: what goes over the wire, the
// success rule and its warning line, time-outs, ids, headers, body limits,
// the script request builder and the reply parser.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/Settings.h"
#include "net/HTTPParser.h"
#include "net/HttpAccessor.h"
#include "net/HttpManager.h"
#include "tests/net/HttpTestSupport.h"
#include "core/http/HttpClientOptions.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/Multipart.h"

namespace wc::test {
namespace {

using wctest::HttpTestRequest;
using wctest::HttpTestResponse;
using wctest::HttpTestServer;

// An independent decoder of the wire form: libcurl's own unescape.
std::string Unescape(const std::string& s) {
    // The length comes back in n because decoded data may hold zero bytes. The buffer belongs to
    // libcurl and has to go back through curl_free.
    int n = 0;
    char* out = curl_easy_unescape(nullptr, s.c_str(), static_cast<int>(s.size()), &n);
    std::string r(out, static_cast<std::size_t>(n));
    curl_free(out);
    return r;
}

// A vector keeps the pairs in wire order, and the test of awkward values compares them index by
// index.
std::vector<std::pair<std::string, std::string>> SplitPairs(const std::string& text) {
    return wctest::SplitFormPairs(text, &Unescape);
}

// Answers by path: /echo gives the body back, /status/N answers N with a
// short body, /empty is 200 without a body, /slow/N waits N ms, /big gives
// 5000 bytes.
HttpTestResponse Route(const HttpTestRequest& req) {
    const std::string path = req.Path();
    // An empty body is answered with "-" because an empty 200 counts as a failed request, and the
    // callback that the tests wait for would not come.
    if (path == "/echo") return {200, req.body.empty() ? std::string("-") : req.body};
    // rfind with position 0 tests for a prefix. "/status/" has 8 characters, so substr(8) is the
    // number: "/status/404" gives 404.
    if (path.rfind("/status/", 0) == 0) {
        const int status = std::stoi(path.substr(8));
        // A 204 answer has no body by the rules of HTTP.
        return {status, status == 204 ? std::string() : "body of " + path.substr(8)};
    }
    if (path == "/empty") return {200, ""};
    if (path.rfind("/slow/", 0) == 0) {
        HttpTestResponse r{200, "late"};
        r.delayMs = std::stoi(path.substr(6));
        return r;
    }
    if (path == "/big") return {200, std::string(5000, 'x')};
    return {404, "no such path"};
}

// One closed loopback port: connections to it are refused.
int ClosedPort() {
    // The system picks a free port for the server, and stopping the server closes it. The port is
    // read while the server is still running.
    HttpTestServer s([](const HttpTestRequest&) { return HttpTestResponse{}; });
    s.Start();
    const int port = s.Port();
    s.Stop();
    return port;
}

class HttpLayer : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        ASSERT_TRUE(server.Start());
    }
    // Tests change the body limit and the CA file, so the settings and the hook are put back after
    // each one. The base class goes first, while the server still exists.
    void TearDown() override {
        HttpTest::TearDown();
        Settings::Reset();
        HttpHooks::IsConfuseLink = nullptr;
    }
    HttpTestServer server{&Route};
};

// ---- wire form ----------------------------------------------------------------------------------

const std::vector<std::string> kAwkward = {"a&b", "x=y", "#frag", "1+1", "100%", "two words", "  ", "中文", "", "plain"};

TEST_F(HttpLayer, GetAndPostCarryAwkwardKeysAndValuesUnchangedAfterDecoding) {
    for (bool post : {false, true}) {
        // Both rounds use the same server, so the GET has to be forgotten before the POST can be
        // expected as the only request.
        server.ClearRequests();
        auto m = HttpManager::Create();
        m->SetUrl(server.Url("/echo"));
        m->SetIsPost(post);
        // The index makes each key unique and puts awkward text into the key as well: entry 0 is
        // "ka&b0" with the value "a&b", and the empty entry 8 has the key "k8".
        for (std::size_t i = 0; i < kAwkward.size(); ++i) m->SetParams("k" + kAwkward[i] + std::to_string(i), kAwkward[i]);
        std::optional<std::string> answer;
        m->hostCallback = [&](int code, const std::optional<std::string>& text, std::int64_t, bool) {
            EXPECT_EQ(code, 1);
            // An optional marks that the callback ran, even if the text itself is missing or
            // empty.
            answer = text.value_or("");
        };
        m->AsyncHttpRequest();
        ASSERT_TRUE(DriveUntil([&] { return answer.has_value(); })) << (post ? "POST" : "GET");
        auto reqs = server.Requests();
        ASSERT_EQ(reqs.size(), 1u);
        const HttpTestRequest& r = reqs[0];
        EXPECT_EQ(r.method, post ? "POST" : "GET");
        std::string wire;
        if (post) {
            EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded");
            EXPECT_EQ(r.target, "/echo");
            wire = r.body;
        } else {
            // Must hold before the cut below: with no question mark, npos + 1 wraps to 0 and the
            // whole target would pass for the query.
            ASSERT_NE(r.target.find('?'), std::string::npos);
            wire = r.target.substr(r.target.find('?') + 1);
        }
        auto pairs = SplitPairs(wire);
        // The count alone catches a missing escape, since a bare ampersand in "a&b" would split
        // one pair into two.
        ASSERT_EQ(pairs.size(), kAwkward.size());
        for (std::size_t i = 0; i < kAwkward.size(); ++i) {
            EXPECT_EQ(pairs[i].first, "k" + kAwkward[i] + std::to_string(i));
            EXPECT_EQ(pairs[i].second, kAwkward[i]);
        }
        // Ordinary values go as they are.
        EXPECT_NE(wire.find("plain9=plain"), std::string::npos) << wire;
    }
}

TEST_F(HttpLayer, ParameterSetAgainKeepsItsPlace) {
    auto m = HttpManager::Create();
    m->SetUrl(server.Url("/echo"));
    m->SetParams("a", "1");
    m->SetParams("b", "2");
    m->SetParams("a", "3");
    bool called = false;
    m->hostCallback = [&](int, const std::optional<std::string>&, std::int64_t, bool) { called = true; };
    m->AsyncHttpRequest();
    ASSERT_TRUE(DriveUntil([&] { return called; }));
    // The second value for a replaces the first but stays ahead of b, and a is sent only once.
    EXPECT_EQ(server.Requests().at(0).target, "/echo?a=3&b=2");
}

TEST_F(HttpLayer, PostSendsItsHeadersAndDropsOnesThatWouldSplitTheHead) {
    auto m = HttpManager::Create();
    m->SetUrl(server.Url("/echo"));
    m->SetIsPost(true);
    m->SetHeadParams("X-Token", "abc");
    // Written out as it is, this value would end its line and add X-Injected as a header of its
    // own. The whole header has to go, not just the part after the line break.
    m->SetHeadParams("X-Evil", "1\r\nX-Injected: yes");
    bool called = false;
    m->hostCallback = [&](int, const std::optional<std::string>&, std::int64_t, bool) { called = true; };
    // The capture begins after the headers were set, so the line about the dropped one has to come
    // from sending the request and not from SetHeadParams.
    wctest::LogCapture log;
    m->AsyncHttpRequest();
    ASSERT_TRUE(DriveUntil([&] { return called; }));
    const HttpTestRequest r = server.Requests().at(0);
    EXPECT_EQ(r.Header("x-token"), "abc");
    EXPECT_EQ(r.Header("x-injected"), "");
    EXPECT_EQ(r.Header("x-evil"), "");
    EXPECT_TRUE(log.Has("header X-Evil dropped"));
    EXPECT_EQ(r.body, "");  // a POST without parameters has an empty body
}

// ---- success rule -------------------------------------------------------------------------------

TEST_F(HttpLayer, SuccessRuleWarningLineAndScriptCallbackForms) {
    // Each address is asked twice, first through HttpAccessor and then through HttpManager,
    // because the two layers report differently.
    const int closed = ClosedPort();
    struct Case {
        std::string url;
        bool transportCalls;  // HttpAccessor's completion function runs
        std::string warning;  // part of the warning line when it does not
        int code;             // HttpManager's first callback value (0: none)
        std::optional<std::string> text;
    };
    // A 2xx answer with a body reaches the completion function. An empty 200 and a 204 do not,
    // although their warning says Success. HttpManager is stricter still: 201 passes the transport
    // but gives -1 without text. The other failures give the script no call at all.
    const std::vector<Case> cases = {
        {server.Url("/status/200"), true, "", 1, "body of 200"},
        {server.Url("/empty"), false, "result: Success , responseCode: 200 ", 0, std::nullopt},
        {server.Url("/status/201"), true, "", -1, std::nullopt},
        {server.Url("/status/204"), false, "result: Success , responseCode: 204 ", 0, std::nullopt},
        {server.Url("/status/404"), false, "result: ProtocolError , responseCode: 404 ", 0, std::nullopt},
        {"http://127.0.0.1:" + std::to_string(closed) + "/x?token=secret", false,
         "result: ConnectionError , responseCode: 0 ", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        wctest::LogCapture log;
        bool transport = false;
        HttpAccessor::GetInstance().StartRequestGetEx(
            c.url, [&](const HttpRequestResult&) { transport = true; }, 3000, 1, {}, {});
        // Either outcome ends the wait, so a wrong one fails the comparison below at once and not
        // by running out of time.
        ASSERT_TRUE(DriveUntil([&] { return transport || log.Has("request error:"); }));
        EXPECT_EQ(transport, c.transportCalls);
        if (!c.transportCalls) {
            EXPECT_TRUE(log.Has(c.warning)) << log.Text();
            EXPECT_FALSE(log.Has("secret")) << "the query stays out of the log";
        }

        auto m = HttpManager::Create();
        m->SetUrl(c.url);
        std::optional<int> code;
        std::optional<std::string> text;
        // Starts at -1, a value that no case expects, so a length of 0 has to come from the
        // callback.
        std::int64_t length = -1;
        m->hostCallback = [&](int k, const std::optional<std::string>& t, std::int64_t n, bool last) {
            code = k;
            text = t;
            length = n;
            EXPECT_TRUE(last);
        };
        m->AsyncHttpRequest();
        // With code 0 silence is the expected result, so the wait is short and its return value is
        // ignored. Elsewhere the longer limit applies and the loop ends as soon as the callback
        // has run.
        DriveUntil([&] { return code.has_value(); }, c.code == 0 ? 400 : 5000);
        if (c.code == 0) {
            EXPECT_FALSE(code.has_value());
        } else {
            ASSERT_TRUE(code.has_value());
            EXPECT_EQ(*code, c.code);
            EXPECT_EQ(text, c.text);
            // The length counts bytes: "body of 200" gives 11, and a callback without text gives
            // 0.
            EXPECT_EQ(length, c.text ? static_cast<std::int64_t>(c.text->size()) : 0);
        }
    }
}

TEST_F(HttpLayer, ResultCarriesIdStatusBytesAndText) {
    HttpRequestResult got;
    bool called = false;
    // Broken UTF-8 stays in the bytes and becomes U+FFFD in the text.
    HttpTestServer bytes([](const HttpTestRequest&) { return HttpTestResponse{200, std::string("ok\xff", 3)}; });
    ASSERT_TRUE(bytes.Start());
    // The id returned here must come back in the result. The 3 is the retry count, which is read
    // again from the request that the result carries.
    const std::int32_t id = HttpAccessor::GetInstance().StartRequestGetEx(
        bytes.Url("/b"), [&](const HttpRequestResult& r) { got = r, called = true; }, 0, 3, {}, {});
    ASSERT_TRUE(DriveUntil([&] { return called; }));
    EXPECT_EQ(got.Id, id);
    EXPECT_EQ(got.Status, 200);
    EXPECT_EQ(got.Buffer, (std::vector<std::uint8_t>{'o', 'k', 0xff}));
    // The one bad byte becomes the three bytes of U+FFFD, so the text has 5 bytes where the buffer
    // has 3.
    EXPECT_EQ(got.Content, "ok\xEF\xBF\xBD");
    ASSERT_NE(got.Request, nullptr);
    EXPECT_EQ(got.Request->RetryTime, 3);
    EXPECT_EQ(got.Url, bytes.Url("/b"));
}

TEST_F(HttpLayer, IdsCountUpFromZeroInRequestOrder) {
    auto& http = HttpAccessor::GetInstance();
    EXPECT_EQ(http.StartRequestGetEx(server.Url("/echo"), {}, 0, 1, {}, {}), 0);
    EXPECT_EQ(http.StartRequestPostEx(server.Url("/echo"), {}, 0, 1, {}, {}, {}), 1);
    // Asking for an id uses one up: this call takes 2, so the next request gets 3.
    EXPECT_EQ(http.GetRequestId(), 2);
    EXPECT_EQ(http.StartRequestGetEx(server.Url("/echo"), {}, 0, 1, {}, {}), 3);
    // The requests have no completion functions, so the count of those in flight is the only sign
    // that they are done.
    EXPECT_TRUE(DriveUntil([&] { return http.InFlight() == 0; }));
}

TEST_F(HttpLayer, CallbackComesInALaterFrameNeverInsideTheStartCall) {
    bool called = false;
    HttpAccessor::GetInstance().StartRequestGetEx(
        server.Url("/echo"), [&](const HttpRequestResult&) { called = true; }, 0, 1, {}, {});
    // Checked before any frame is driven. Callers can rely on the start call returning before
    // their function runs.
    EXPECT_FALSE(called);
    EXPECT_TRUE(DriveUntil([&] { return called; }));
}

// ---- time-outs and limits -----------------------------------------------------------------------

TEST_F(HttpLayer, TimeOutEndsTheRequestWithTheWarningAndNoCallback) {
    wctest::LogCapture log;
    auto m = HttpManager::Create();
    m->SetUrl(server.Url("/slow/4000"));
    m->SetConnectTimeOut(1);
    // The setter takes seconds and the field holds milliseconds.
    EXPECT_EQ(m->connect_time_out, 1000);
    bool called = false;
    m->hostCallback = [&](int, const std::optional<std::string>&, std::int64_t, bool) { called = true; };
    m->AsyncHttpRequest();
    // The wait of 3500 ends before the server's 4000 ms are over, so the warning can only come
    // from the limit. The server accepts the connection and is merely late, which means the limit
    // covers the wait for the answer too, not just connecting.
    ASSERT_TRUE(DriveUntil([&] { return log.Has("request error:"); }, 3500)) << "the 1 s limit ends it first";
    EXPECT_TRUE(log.Has("result: ConnectionError")) << log.Text();
    EXPECT_FALSE(called);
}

TEST_F(HttpLayer, NoTimeOutWaitsForALateAnswer) {
    auto m = HttpManager::Create();
    // 1200 ms is longer than the 1 s limit of the test above, and no limit is set here.
    m->SetUrl(server.Url("/slow/1200"));
    std::optional<std::string> text;
    m->hostCallback = [&](int, const std::optional<std::string>& t, std::int64_t, bool) { text = t; };
    m->AsyncHttpRequest();
    ASSERT_TRUE(DriveUntil([&] { return text.has_value(); }, 5000));
    EXPECT_EQ(*text, "late");
}

TEST_F(HttpLayer, OversizedBodyFailsTheRequestWithALogLine) {
    // The body of /big has 5000 bytes, five times this limit.
    Settings::Set(kHttpMaxBodyBytes.Key(), "1000");
    wctest::LogCapture log;
    bool called = false;
    HttpAccessor::GetInstance().StartRequestGetEx(
        server.Url("/big"), [&](const HttpRequestResult&) { called = true; }, 0, 1, {}, {});
    ASSERT_TRUE(DriveUntil([&] { return log.Has("request error:"); }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.Has("is over 1000 bytes")) << log.Text();
    // The status was 200, so this word is what tells an oversized body from a failed connection or
    // an error status.
    EXPECT_TRUE(log.Has("result: DataProcessingError")) << log.Text();
}

TEST_F(HttpLayer, AFailingCompletionFunctionEndsOnlyItsOwnRequest) {
    int good = 0;
    auto& http = HttpAccessor::GetInstance();
    // The failing request is started first. Its exception must be caught inside the frame loop: if
    // it got out, it would leave DriveUntil and end the test.
    http.StartRequestGetEx(server.Url("/echo"), [](const HttpRequestResult&) { throw std::runtime_error("boom"); }, 0, 1,
                           {}, {});
    http.StartRequestGetEx(server.Url("/echo"), [&](const HttpRequestResult&) { ++good; }, 0, 1, {}, {});
    http.StartRequestGetEx(server.Url("/echo"), [&](const HttpRequestResult&) { ++good; }, 0, 1, {}, {});
    EXPECT_TRUE(DriveUntil([&] { return good == 2; }));
}

// ---- redirects ----------------------------------------------------------------------------------

// What was asked over TLS is never handed down to plain HTTP by a redirect;
// redirects that stay on https are still followed.
TEST_F(HttpLayer, HttpsRequestsFollowRedirectsToHttpsOnly) {
    wctest::TestCertificates certs;
    // Makes the client accept the test server's certificate. Without it both cases would fail in
    // the handshake, and the first would pass for the wrong reason.
    Settings::Set(kTlsCaFile.Key(), certs.CaFile());
    // The handler below holds this string by reference, so it is declared before the TLS server
    // and outlives it.
    const std::string plain = server.Url("/echo");
    wctest::HttpsTestServer tls(certs.CertFile(), certs.KeyFile(), [&](const std::string& target) {
        if (target == "/to-plain") return wctest::HttpsTestResponse{302, "Location: " + plain + "\r\n", ""};
        // A Location without scheme or host stays on the server that sent it, and so on https.
        if (target == "/to-tls") return wctest::HttpsTestResponse{302, "Location: /final\r\n", ""};
        return wctest::HttpsTestResponse{200, "", "over tls"};
    });
    ASSERT_TRUE(tls.Start());
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> answer;  // nullopt: the request fails
    };
    const Case cases[] = {
        {"https_to_http", tls.Url("/to-plain"), std::nullopt},
        {"https_to_https", tls.Url("/to-tls"), "over tls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain server is shared by both cases, so its list has to start empty for the check
        // at the end of the round.
        server.ClearRequests();
        wctest::LogCapture log;
        std::optional<std::string> text;
        HttpAccessor::GetInstance().StartRequestGetEx(
            c.url, [&](const HttpRequestResult& r) { text = r.Content; }, 0, 1, {}, {});
        ASSERT_TRUE(DriveUntil([&] { return text.has_value() || log.Has("request error:"); }));
        EXPECT_EQ(text, c.answer) << log.Text();
        // The failed answer alone would not prove this: the client could have followed the
        // redirect and then thrown the reply away.
        EXPECT_TRUE(server.Requests().empty()) << "nothing reaches the plain server";
    }
}

// ---- reply parser -------------------------------------------------------------------------------

TEST(HTTPParserTest, CutsThePartsBetweenTheFirstMarkers) {
    // nullopt means that no complete pair of markers was found, while an empty string means a pair
    // with nothing in between.
    struct Case {
        std::string reply;
        std::optional<std::string> lua;
        std::optional<std::string> json;
    };
    // The first start marker and the first end marker count: with two Lua parts only "x=1" is
    // returned, and a second end marker after X changes nothing. An end marker that stands before
    // the start does not close it.
    const std::vector<Case> cases = {
        {"zerlith_json_start:{\"a\":1}zerlith_json_end\nzerlith_lua_start:MobileTable={}zerlith_lua_end", "MobileTable={}",
         "{\"a\":1}"},
        {"zerlith_lua_start:x=1zerlith_lua_end zerlith_lua_start:y=2zerlith_lua_end", "x=1", std::nullopt},
        {"head zerlith_json_start:Xzerlith_json_end tail zerlith_json_end", std::nullopt, "X"},
        {"{}zerlith_json_end", std::nullopt, std::nullopt},
        {"zerlith_lua_start:", std::nullopt, std::nullopt},
        {"zerlith_lua_endzerlith_lua_start:x", std::nullopt, std::nullopt},
        {"zerlith_json_start:zerlith_json_end", std::nullopt, ""},
        {"", std::nullopt, std::nullopt},
    };
    // Both parsers read each reply, so a part of one kind must not be taken for the other.
    for (const Case& c : cases) {
        EXPECT_EQ(HTTPParser::ParseZerlithLua(c.reply), c.lua) << c.reply;
        EXPECT_EQ(HTTPParser::ParseZerlithJson(c.reply), c.json) << c.reply;
    }
}

TEST(HttpText, Utf8LengthAndRepair) {
    // Counts characters and not bytes: the text has 6 characters in 9 bytes.
    EXPECT_EQ(Utf8Length("héllo中"), 6u);
    // The length of 4 is passed along with the bytes, and both bad bytes are replaced one by one.
    // The literal is split because the b would otherwise be read as another hex digit of the
    // escape.
    EXPECT_EQ(DecodeUtf8(std::string("a\xC0\xAF" "b", 4)), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");  // overlong '/'
    EXPECT_EQ(DecodeUtf8("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
    // A percent sign without two hex digits behind it stays as it is, and decoding goes on after
    // it: "%zz" is kept while "%41" becomes A.
    EXPECT_EQ(UrlDecode("100%"), "100%");
    EXPECT_EQ(UrlDecode("%zz%41"), "%zzA");
}

}  // namespace
}  // namespace wc::test
