// What a hostile content server can make a download cost: a body that goes
// on far past what the file can be is cut at the size a list gives (or, with
// none, at the cap) before it fills memory, and a body that trickles ends as
// a time-out instead of stalling the update for ever.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/settings/Settings.h"
#include "resource/download/HttpFetch.h"
#include "resource/download/WWWDownloader2.h"
#include "tests/resource/download/DownloadFixture.h"

namespace dltest {
namespace {

// A loopback server that answers every request with a 200 announcing
// `announced` bytes and then sends them: as fast as the line takes them, or
// one byte per `trickleMs`. It counts what it managed to send.
class StreamServer {
public:
    StreamServer(std::int64_t announced, int trickleMs) : announced_(announced), trickleMs_(trickleMs) {}
    ~StreamServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listen_ >= 0) ::close(listen_);
    }
    bool Start() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 16) != 0)
            return false;
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::int64_t sent() const { return sent_.load(); }
    int answered() const { return answered_.load(); }

private:
    void Run() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            Serve(c);
            ::close(c);
        }
    }
    void Serve(int c) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<std::size_t>(n));
        }
        ++answered_;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced_) +
                                 "\r\nConnection: close\r\n\r\n";
        if (::send(c, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
        std::vector<char> chunk(trickleMs_ > 0 ? 1 : 65536, 'x');
        for (std::int64_t left = announced_; left > 0 && !stop_;) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
            ssize_t n = ::send(c, chunk.data(), want, MSG_NOSIGNAL);
            if (n <= 0) return;  // the client hung up
            sent_ += n;
            left -= n;
            if (trickleMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs_));
        }
    }

    std::int64_t announced_;
    int trickleMs_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> sent_{0};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

class DownloadBoundsTest : public DownloadTest {
protected:
    void TearDown() override {
        DownloadTest::TearDown();
        wc::Settings::Reset();
    }
    // One request of `path` listed with `size`, against `stream`; its result.
    std::shared_ptr<Outcome> Fetch(StreamServer& stream, const std::string& path, std::int64_t size) {
        UseRoots(stream.BaseUrl() + "/main", stream.BaseUrl() + "/bak");
        auto out = std::make_shared<Outcome>();
        auto r = Request(path, "", size);
        r.Callback = Recorder(out);
        q_->CreateNewLoadQuest(r);
        EXPECT_TRUE(RunUntil([&] { return out->calls == 1; }, 60000)) << path;
        return out;
    }
};

// Against a 2 GB stream: a listed size bounds the body, and a size of 0 or
// less is no size at all, so the cap does; every try is cut there, so what
// was held never passes the bound.
TEST_F(DownloadBoundsTest, UnusableListedSizeNeverLiftsTheLimit) {
    const std::int64_t cap = 256 * 1024;
    wc::Settings::Set(wc::kDownloadUnsizedLimitBytes.Key(), std::to_string(cap));
    struct Case {
        const char* path;
        std::int64_t size;
        std::int64_t bound;
        std::string error;
    };
    const std::string capped =
        "the body passes " + std::to_string(cap) + " bytes, the limit for a file of unknown size";
    const Case cases[] = {
        {"/bounded/zero.ab", 0, cap, capped},
        {"/bounded/negative.ab", -5, cap, capped},
        {"/bounded/listed.ab", 70000, 70000, "the body passes its listed size of 70000 bytes"},
    };
    svc_.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        StreamServer stream(std::int64_t{2} << 30, 0);
        ASSERT_TRUE(stream.Start());
        const std::int64_t before = q_->GetDownloadSizeForSpeed();
        auto out = Fetch(stream, c.path, c.size);
        EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED);
        EXPECT_EQ(out->last.Error, c.error);
        EXPECT_TRUE(out->last.Buffer.empty());
        EXPECT_FALSE(fs::exists(writable_ / Rel(c.path)));
        // Four tries (three retries), none of them taking more than the bound.
        EXPECT_EQ(stream.answered(), 4);
        EXPECT_LE(q_->GetDownloadSizeForSpeed() - before, 4 * c.bound);
        // Cut at once: what the server got out is the bound plus what the
        // line's buffers hold, nowhere near the 2 GB it offered.
        EXPECT_LT(stream.sent(), std::int64_t{4} * (c.bound + (64 << 20)));
    }
}

// One byte every 200 ms keeps the line from going silent, so only the rate
// floor (here 100 bytes a second over one second) ends it: with the time-out
// error, each try after about a second, with the queue's retries.
TEST_F(DownloadBoundsTest, TricklingServerEndsInTheTimeOut) {
    wc::Settings::Set(wc::kDownloadMinRateBytesPerSecond.Key(), "100");
    wc::Settings::Set(wc::kDownloadMinRateWindowMs.Key(), "1000");
    q_->m_download_max_retry_time = 0;
    svc_.Start();
    StreamServer stream(200, 200);
    ASSERT_TRUE(stream.Start());
    const auto t0 = std::chrono::steady_clock::now();
    auto out = Fetch(stream, "/slow/trickle.ab", 200);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::FAILED);
    EXPECT_EQ(out->last.Error.rfind("The operation has timed out", 0), 0u) << out->last.Error;
    EXPECT_NE(out->last.Error.find("fewer than 100 bytes per second over 1000 ms"), std::string::npos)
        << out->last.Error;
    // Well before the 40 s the whole body would take.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_LT(stream.sent(), 200);
    EXPECT_FALSE(fs::exists(writable_ / "slow/trickle.ab"));
}

// A body above the floor is untouched by it, however long it takes.
TEST_F(DownloadBoundsTest, BodyAboveTheFloorCompletes) {
    wc::Settings::Set(wc::kDownloadMinRateBytesPerSecond.Key(), "2");
    wc::Settings::Set(wc::kDownloadMinRateWindowMs.Key(), "500");
    svc_.Start();
    StreamServer stream(12, 100);  // 10 bytes a second for 1.2 s
    ASSERT_TRUE(stream.Start());
    auto out = Fetch(stream, "/slow/steady.ab", 12);
    EXPECT_EQ(out->last.Result, wc::DownloadResult::SUCCESS) << out->last.Error;
    EXPECT_EQ(ReadBytes(writable_ / "slow/steady.ab"), std::string(12, 'x'));
}

}  // namespace
}  // namespace dltest
