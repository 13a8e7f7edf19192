// Whole-file transfers: retries to the backup root, checksums, broken
// answers, and abort at quit.
#include <gtest/gtest.h>

#include "core/crypto/Md5.h"
#include "core/crypto/SignedList.h"
#include "tests/resource/download/DownloadFixture.h"

namespace dltest {
namespace {

// Runs whole-file transfers end to end and checks what each outcome leaves behind: the result in
// the callback, the requests the server saw, the stored file and the version in the local
// database. A typical test serves content, sets server faults, queues a request with a Recorder
// and waits for its one callback. Retries happen before that callback, so a download that keeps
// failing shows four requests but one call. Files with a large listed size take the resumable
// path, and several tests run the same check on both paths.
TEST_F(DownloadTest, NotFoundIsRetriedThreeTimesOnTheBackupRootThenFails) {
    restest::LogCapture log;
    auto out = std::make_shared<Outcome>();
    auto r = Request("gone/file.ab", "");
    r.Callback = Recorder(out);
    q_->CreateNewLoadQuest(r);
    svc_.Start();
    ASSERT_TRUE(RunUntil([&] { return out->calls == 1; }));
    Frames(20);
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED);
    EXPECT_FALSE(out->last.Error.empty());
    EXPECT_EQ(log.Count("[key-path] Retry_Download_Resource: /gone/file.ab"), 3u);
    // The first try goes to the main root and the three retries to the backup root. The double
    // slash belongs to the plain address form: the queue keeps the path as /gone/file.ab, and it
    // follows the root and a further slash.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/main//gone/file.ab", "/bak//gone/file.ab", "/bak//gone/file.ab",
                                                 "/bak//gone/file.ab"}));
}

TEST_F(DownloadTest, RewriteAddressFormIsServed) {
    wc::Util::hooks.resRoots = [this] {
        wc::Util::ResRoots r;
        r.resRoot = server_->BaseUrl() + "/main";
        r.resRootBak = r.resRoot;
        r.remoteResVersion = 12;
        r.bOpenUrlRewrite = true;
        return r;
    };
    Serve("a/b.ab", "rewritten");
    auto out = std::make_shared<Outcome>();
    q_->CreateNewLoadQuest("a/b.ab", 3, Recorder(out));
    svc_.Start();
    ASSERT_TRUE(RunUntil([&] { return out->calls == 1; }));
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
    // In this form the version from the hook, 12, becomes part of a folder name between root and
    // path, and the path joins with a single slash, unlike the plain form with its double one.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/main/_res_md5_12_/a/b.ab"}));
    EXPECT_EQ(ReadBytes(writable_ / "a/b.ab"), "rewritten");
}

// Which files must match their expected checksum.
TEST_F(DownloadTest, ChecksumRuleByKindAndSwitch) {
    const std::string body = "function f() return 1 end";
    const std::string good = Md5Of(body);
    const std::string bad = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* path;
        bool checkSwitch;
        std::string expected;
        wc::DownloadResult result;
        int requests;
    };
    // With the switch off, a wrong checksum still fails the .lua and .PAK rows but not the .ab
    // row; with it on, the .ab row fails too. The .PAK row shows that an upper-case extension is
    // recognised. A mismatch costs four requests, the first try and three retries.
    const Case cases[] = {
        {"c/a.lua", false, bad, wc::DownloadResult::MD5_NOT_MATCH, 4},
        {"c/b.PAK", false, bad, wc::DownloadResult::MD5_NOT_MATCH, 4},
        {"c/c.lua", false, "", wc::DownloadResult::SUCCESS, 1},
        {"c/d.ab", false, bad, wc::DownloadResult::SUCCESS, 1},
        {"c/e.ab", true, bad, wc::DownloadResult::MD5_NOT_MATCH, 4},
        {"c/f.ab", true, good, wc::DownloadResult::SUCCESS, 1},
        {"c/g.lua", false, good, wc::DownloadResult::SUCCESS, 1},
    };
    svc_.Start();
    for (const auto& c : cases) {
        Serve(c.path, body);
        server_->ClearRequests();
        svc_.BCheckMd5 = c.checkSwitch;
        auto out = std::make_shared<Outcome>();
        auto r = Request(c.path, c.expected);
        r.Callback = Recorder(out);
        q_->CreateNewLoadQuest(r);
        ASSERT_TRUE(RunUntil([&] { return out->calls == 1; })) << c.path;
        EXPECT_EQ(out->last.Result, c.result) << c.path;
        EXPECT_EQ(static_cast<int>(server_->Requests().size()), c.requests) << c.path;
        const bool stored = fs::exists(writable_ / c.path);
        EXPECT_EQ(stored, c.result == wc::DownloadResult::SUCCESS) << c.path;
        if (c.result == wc::DownloadResult::SUCCESS) {
            // The reported md5 is that of the received bytes, not the expected one: c/d.ab passes
            // with a wrong expected value and still reports the true digest.
            EXPECT_EQ(out->last.md5, good) << c.path;
        }
    }
}

TEST_F(DownloadTest, WrongBytesAreRetriedThenReportedAsMismatch) {
    const std::string body = Content(10000);
    Serve("w.ab", body);
    wc::ContentServer::Faults f;
    // With no count set, the fault spoils every answer, so all four tries end in a mismatch.
    f.wrongBytes = true;
    server_->SetFaults(f);
    svc_.BCheckMd5 = true;
    restest::LogCapture log;
    auto out = std::make_shared<Outcome>();
    auto r = Request("w.ab", Md5Of(body));
    r.Callback = Recorder(out);
    q_->CreateNewLoadQuest(r);
    svc_.Start();
    ASSERT_TRUE(RunUntil([&] { return out->calls == 1; }));
    EXPECT_EQ(out->last.Result, wc::DownloadResult::MD5_NOT_MATCH);
    EXPECT_EQ(log.Count("[KeyPath]md5 error    path[/w.ab]"), 4u);
    EXPECT_FALSE(fs::exists(writable_ / "w.ab"));
    // Version 0 stands for no record of the file: rejected bytes must not reach the local database
    // either.
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("w.ab"), 0);
}

TEST_F(DownloadTest, WrongBytesOnceThenARetrySucceeds) {
    const std::string body = Content(10000, 2);
    Serve("w1.ab", body);
    wc::ContentServer::Faults f;
    f.wrongBytes = true;
    // Only the first answer is spoiled; the first retry gets the right bytes, hence RetryTime 1
    // below.
    f.count = 1;
    server_->SetFaults(f);
    svc_.BCheckMd5 = true;
    auto out = std::make_shared<Outcome>();
    auto r = Request("w1.ab", Md5Of(body));
    r.Callback = Recorder(out);
    q_->CreateNewLoadQuest(r);
    svc_.Start();
    ASSERT_TRUE(RunUntil([&] { return out->calls == 1; }));
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS);
    EXPECT_EQ(out->last.RetryTime, 1);
    EXPECT_EQ(ReadBytes(writable_ / "w1.ab"), body);
}

TEST_F(DownloadTest, BrokenAnswersFailWithoutStoringAnything) {
    struct Case {
        const char* name;
        wc::ContentServer::Faults faults;
    };
    wc::ContentServer::Faults drop;
    // The connection ends after 5000 of the 20000 bytes; a short body must not pass for a whole
    // one.
    drop.dropAfter = 5000;
    wc::ContentServer::Faults status500;
    status500.status = 500;
    wc::ContentServer::Faults partialAnswer;  // a 206 for a request that asked for the whole file
    partialAnswer.status = 206;
    const Case cases[] = {{"drop", drop}, {"500", status500}, {"206", partialAnswer}};
    svc_.Start();
    for (const auto& c : cases) {
        const std::string rel = std::string("broken/") + c.name + ".ab";
        Serve(rel, Content(20000, 3));
        server_->SetFaults(c.faults);
        server_->ClearRequests();
        auto out = std::make_shared<Outcome>();
        auto r = Request(rel, "");
        r.Callback = Recorder(out);
        q_->CreateNewLoadQuest(r);
        ASSERT_TRUE(RunUntil([&] { return out->calls == 1; })) << c.name;
        EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED) << c.name;
        EXPECT_EQ(server_->Requests().size(), 4u) << c.name;
        EXPECT_FALSE(fs::exists(writable_ / rel)) << c.name;
    }
}

TEST_F(DownloadTest, QuitAbortsARunningTransferPromptly) {
    Serve("hang.ab", "never");
    Serve("big/hang.pack", Content(11 * 1024 * 1024, 4));
    wc::ContentServer::Faults f;
    f.delayMs = 60000;
    server_->SetFaults(f);
    auto a = std::make_shared<Outcome>(), b = std::make_shared<Outcome>();
    auto r = Request("hang.ab", "");
    r.Callback = Recorder(a);
    q_->CreateNewLoadQuest(r);
    // The listed size of 11 MiB puts this one on the resumable path while hang.ab stays in memory,
    // so the abort is checked on both.
    auto big = Request("big/hang.pack", "", 11 * 1024 * 1024);
    big.Callback = Recorder(b);
    q_->CreateNewLoadQuest(big);
    svc_.Start();
    // Both transfers must be held by the server at once, which takes at least two front workers;
    // if one were still queued, the abort of only one path would be tested.
    ASSERT_TRUE(RunUntil([&] { return server_->Arrivals() == 2; }));
    auto t0 = std::chrono::steady_clock::now();
    svc_.OnDestroy();
    auto took = std::chrono::steady_clock::now() - t0;
    // Far below both the server's delay and the request time-out.
    EXPECT_LT(took, std::chrono::seconds(10));
    // OnDestroy has to wait for the workers to end, so none may be alive once it has returned.
    EXPECT_EQ(q_->FrontPool().AliveCount(), 0u);
}

// A body longer than its listed size stops as soon as it passes it, in
// memory and on the resumable path alike; nothing is stored.
TEST_F(DownloadTest, BodyPastItsListedSizeIsRefused) {
    struct Case {
        const char* path;
        std::size_t served;
        std::int64_t listed;
    };
    // The first row stays in memory: 300000 bytes served against 1343 listed. The second lists one
    // byte more than the resumable limit, which selects the other path, and serves 299999 bytes
    // beyond that.
    const Case cases[] = {
        {"long/small.ab", 300000, 1343},
        {"long/resumable.pack", wc::WWWDownloader2::sizeAllowResumeDownload + 300000,
         wc::WWWDownloader2::sizeAllowResumeDownload + 1},
    };
    svc_.Start();
    restest::LogCapture log;
    for (const auto& c : cases) {
        Serve(c.path, Content(c.served, 5));
        auto out = std::make_shared<Outcome>();
        auto r = Request(c.path, "", c.listed);
        r.Callback = Recorder(out);
        q_->CreateNewLoadQuest(r);
        ASSERT_TRUE(RunUntil([&] { return out->calls == 1; })) << c.path;
        EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED) << c.path;
        // The exact text shows that the size rule ended the transfer and not a dropped connection
        // or a time-out, and that both paths report it alike.
        EXPECT_EQ(out->last.Error, "the body passes its listed size of " + std::to_string(c.listed) + " bytes");
        // The resumable path keeps the part of a cut transfer for the next run; a body past its
        // listed size must not leave one.
        EXPECT_FALSE(fs::exists(writable_ / c.path)) << c.path;
        EXPECT_EQ(svc_.GetLocalInfoDBResVersion(c.path), 0) << c.path;
    }
}

// The content server stays inside its root: a link out of it (to a file or a
// folder) is answered 404 like a traversal; a link inside it is served.
TEST_F(DownloadTest, ContentServerDoesNotFollowLinksOutOfItsRoot) {
    WriteBytes(base_ / "secret.txt", "secret");
    fs::create_directories(base_ / "outside");
    WriteBytes(base_ / "outside" / "f.txt", "secret");
    Serve("inside.txt", "inside");
    // Both roots get the links, because retries go to the backup root: with links only under main,
    // the later 404 answers would merely mean that the file is missing there.
    for (const char* root : {"main", "bak"}) {
        fs::create_symlink(base_ / "secret.txt", srv_ / root / "file-link.txt");
        fs::create_symlink(base_ / "outside", srv_ / root / "dir-link");
        fs::create_symlink(srv_ / root / "inside.txt", srv_ / root / "inner-link.txt");
    }
    svc_.Start();
    struct Case {
        const char* path;
        wc::DownloadResult result;
    };
    const Case cases[] = {{"file-link.txt", wc::DownloadResult::FAILED},
                          {"dir-link/f.txt", wc::DownloadResult::FAILED},
                          {"inner-link.txt", wc::DownloadResult::SUCCESS}};
    for (const auto& c : cases) {
        server_->ClearRequests();
        auto out = std::make_shared<Outcome>();
        auto r = Request(c.path, "");
        r.Callback = Recorder(out);
        q_->CreateNewLoadQuest(r);
        ASSERT_TRUE(RunUntil([&] { return out->calls == 1; })) << c.path;
        EXPECT_EQ(out->last.Result, c.result) << c.path;
        if (c.result == wc::DownloadResult::FAILED) {
            EXPECT_FALSE(fs::exists(writable_ / c.path)) << c.path;
            for (const auto& req : server_->Requests()) EXPECT_EQ(req.status, 404) << c.path;
        } else {
            EXPECT_EQ(ReadBytes(writable_ / c.path), "inside");
        }
    }
}

}  // namespace
}  // namespace dltest

namespace dltest {
namespace {

// A signed update: the SHA-256 the verified list names decides, on both
// the in-memory path and the resumable one (past 10 MiB), before anything
// is stored or recorded; a file the list does not name is never stored.
TEST_F(DownloadTest, SignedUpdateChecksEverySha256BeforeStoring) {
    const std::string small = Content(5000, 3), large = Content(11 * 1024 * 1024, 4);
    const std::string other = Content(5000, 5);
    Serve("s/ok.ab", small);
    Serve("s/changed.ab", other);
    Serve("s/unnamed.lua", small);
    Serve("l/ok.pack", large);
    Serve("l/changed.pack", large);
    std::string changedLarge = large;
    // One flipped bit at byte 7 gives a digest the served file cannot meet while the length stays
    // equal, so the size cannot tell the two apart and only the SHA-256 can.
    changedLarge[7] ^= 1;
    auto sha = [](const std::string& s) { return wc::Sha256::Of(s.data(), s.size()); };
    // The list is built as text because its size and digest are signed over these exact bytes, and
    // VerifySignedList gets the same string. The path /s/unnamed.lua is absent from it, which is
    // what gets that file refused below.
    const std::string list = "{\"/s/ok.ab\":{\"sha256\":\"" + sha(small) + "\"},\"/s/changed.ab\":{\"sha256\":\"" +
                             sha(small) + "\"},\"/l/ok.pack\":{\"sha256\":\"" + sha(large) +
                             "\"},\"/l/changed.pack\":{\"sha256\":\"" + sha(changedLarge) + "\"}}";
    std::string privatePem, publicPem, error;
    ASSERT_TRUE(wc::UpdateKey::Generate(privatePem, publicPem, error));
    auto priv = wc::UpdateKey::ReadPrivate(privatePem, error);
    auto pub = wc::UpdateKey::ReadPublic(publicPem, error);
    auto doc = wc::MakeSignedList("/l.json", {static_cast<std::int64_t>(list.size()), sha(list)}, {}, *priv, error);
    ASSERT_TRUE(doc) << error;
    auto verified = wc::VerifySignedList(*doc, list, *pub, error);
    ASSERT_TRUE(verified) << error;
    // The key goes in first and the list after it; the end of this test calls SetUpdateKey again
    // to get a run without a verified list.
    svc_.SetUpdateKey(pub, true);
    svc_.SetVerifiedList(std::make_shared<const wc::VerifiedList>(std::move(*verified)));
    struct Case {
        const char* path;
        std::int64_t size;
        wc::DownloadResult result;
    };
    // MD5_NOT_MATCH also reports a SHA-256 mismatch and a name absent from the list. The large
    // files carry their real size, since the listed size selects the resumable path.
    const Case cases[] = {
        {"s/ok.ab", 0, wc::DownloadResult::SUCCESS},
        {"s/changed.ab", 0, wc::DownloadResult::MD5_NOT_MATCH},
        {"s/unnamed.lua", 0, wc::DownloadResult::MD5_NOT_MATCH},
        {"l/ok.pack", static_cast<std::int64_t>(large.size()), wc::DownloadResult::SUCCESS},
        {"l/changed.pack", static_cast<std::int64_t>(large.size()), wc::DownloadResult::MD5_NOT_MATCH},
    };
    svc_.Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto out = std::make_shared<Outcome>();
        auto r = Request(c.path, "", c.size);
        r.Callback = Recorder(out);
        q_->CreateNewLoadQuest(r);
        ASSERT_TRUE(RunUntil([&] { return out->calls == 1; }));
        EXPECT_EQ(out->last.Result, c.result);
        EXPECT_EQ(fs::exists(writable_ / c.path), c.result == wc::DownloadResult::SUCCESS);
        // File and record go together: a version above 0 exists exactly when the file was stored.
        EXPECT_EQ(svc_.GetLocalInfoDBResVersion(c.path) > 0, c.result == wc::DownloadResult::SUCCESS);
    }
    // Without a verified list in the run, script code is never fetched.
    svc_.SetUpdateKey(pub, true);
    auto out = std::make_shared<Outcome>();
    auto r = Request("s/unnamed.lua", "");
    r.Callback = Recorder(out);
    q_->CreateNewLoadQuest(r);
    ASSERT_TRUE(RunUntil([&] { return out->calls == 1; }));
    // The refusal has the same result as a mismatch, so a caller cannot tell the two apart by
    // Result alone.
    EXPECT_EQ(out->last.Result, wc::DownloadResult::MD5_NOT_MATCH);
}

}  // namespace
}  // namespace dltest
