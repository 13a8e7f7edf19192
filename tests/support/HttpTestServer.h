/*
 * Answers HTTP requests from a test's handler on one background thread and keeps a copy of each
 * for the test to look at. Start opens the socket and starts Run, which on each round of poll
 * accepts, reads into a connection's input, takes whole requests off its front, passes them to the
 * handler and writes out what the socket accepts. The test's thread shares with it only the
 * request record, under a mutex, and two atomic switches. Port and Url mean something only after
 * Start has succeeded, and Stop joins the thread before it closes any socket.
 */
#pragma once
// A small HTTP/1.1 server on a free loopback port, for tests and benchmarks
// of the HTTP layer: one thread, poll() over every connection, keep-alive,
// bodies by Content-Length, "Expect: 100-continue" answered. Each request
// reaches the handler with its raw target, headers and body bytes, so tests
// can look at exactly what went over the wire. An answer may be delayed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wctest {

struct HttpTestRequest {
    std::string method;
    std::string target;  // path and query as sent
    // When a name is sent more than once, the last value is kept.
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    // The name must be given in lower case, as the keys are stored so. A missing header and one
    // sent empty both read as the empty string.
    std::string Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
    // Without a '?' the find gives npos and the whole target is returned; "/a/b?x=1" gives "/a/b".
    std::string Path() const { return target.substr(0, target.find('?')); }
};

struct HttpTestResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    // The answer waits in its connection while the thread goes on serving the others.
    int delayMs = 0;
    bool close = false;  // close the connection after the answer
};

class HttpTestServer {
public:
    using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

    explicit HttpTestServer(Handler handler) : handler_(std::move(handler)) {}
    ~HttpTestServer() { Stop(); }

    bool Start() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listen_ < 0) return false;
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname reads back below for Port and
        // Url.
        addr.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
        if (::listen(listen_, 512) != 0) return false;
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::fcntl(listen_, F_SETFL, O_NONBLOCK);
        // Run polls the read end of this pipe, so one byte from Stop ends a wait that could
        // otherwise last a second.
        if (::pipe(wake_) != 0) return false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop() {
        // Makes a second Stop, such as the destructor's after an explicit one, do nothing.
        if (!thread_.joinable()) return;
        // Set before the byte is written, so that the woken thread finds it true.
        stop_ = true;
        (void)!::write(wake_[1], "x", 1);
        thread_.join();
        // The connections belong to the server thread and may be touched here only because it has
        // been joined.
        for (auto& c : conns_) ::close(c.fd);
        conns_.clear();
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Gives a copy taken under the lock, so the caller can walk it while the server goes on
    // recording.
    std::vector<HttpTestRequest> Requests() {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }
    void ClearRequests() {
        std::lock_guard<std::mutex> g(lock_);
        requests_.clear();
    }
    // Keep no record of the requests (benchmarks).
    void SetRecording(bool on) { recording_ = on; }

private:
    using Clock = std::chrono::steady_clock;
    // One client's state between rounds of poll. The input may hold part of a request or several
    // in a row; the output holds what the socket has not taken yet.
    struct Conn {
        int fd = -1;
        std::string in;
        std::string out;
        // The interim "100 Continue" has gone out for the request now arriving; it keeps later
        // partial reads from sending it again.
        bool continued = false;
        bool closeAfter = false;
        bool waiting = false;  // an answer is held back until `due`
        Clock::time_point due;
        std::string pending;
    };

    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    static const char* Reason(int status) {
        switch (status) {
            case 200: return "OK";
            case 201: return "Created";
            case 204: return "No Content";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default: return "Status";
        }
    }

    // Parses one complete request off the front of c.in; false when more
    // bytes are needed.
    bool TakeRequest(Conn& c, HttpTestRequest& req) {
        const auto end = c.in.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        std::string head = c.in.substr(0, end);
        std::size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        // For "GET /a?b HTTP/1.1" the blanks are at 3 and 8, so the method is the first 3
        // characters and the target the 4 from index 4.
        auto sp1 = first.find(' ');
        auto sp2 = first.find(' ', sp1 + 1);
        req.method = first.substr(0, sp1);
        req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        req.headers.clear();
        // A head that is only a request line has no line end in it, so the header loop is skipped.
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            auto next = head.find("\r\n", pos);
            std::string line = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
            pos = next == std::string::npos ? head.size() : next + 2;
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(value.begin());
            req.headers[Lower(line.substr(0, colon))] = value;
        }
        std::size_t length = 0;
        if (auto it = req.headers.find("content-length"); it != req.headers.end()) length = std::stoul(it->second);
        // The 4 is the length of the blank line's "\r\n\r\n". Until the body is whole nothing is
        // removed from the input, and the head is parsed anew on the next call.
        if (c.in.size() < end + 4 + length) {
            // Such a client may hold its body back until it sees this interim reply, which Run
            // writes in the same pass.
            if (!c.continued && Lower(req.Header("expect")) == "100-continue") {
                c.out += "HTTP/1.1 100 Continue\r\n\r\n";
                c.continued = true;
            }
            return false;
        }
        req.body = c.in.substr(end + 4, length);
        // Removes just this request, so one sent right behind it is next at the front.
        c.in.erase(0, end + 4 + length);
        c.continued = false;
        return true;
    }

    // Runs the handler on the server thread, so a slow handler holds up all connections. The lock
    // is not held meanwhile, and the request is recorded only after the handler returns.
    void Answer(Conn& c, const HttpTestRequest& req) {
        HttpTestResponse r = handler_(req);
        if (recording_) {
            std::lock_guard<std::mutex> g(lock_);
            requests_.push_back(req);
        }
        std::string text = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
        text += "Content-Type: " + r.contentType + "\r\n";
        // A 204 answer has no body in HTTP, so neither a length nor the handler's body is sent.
        if (r.status != 204) text += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        if (r.close) text += "Connection: close\r\n";
        text += "\r\n";
        if (r.status != 204) text += r.body;
        c.closeAfter = r.close;
        if (r.delayMs > 0) {
            c.waiting = true;
            c.due = Clock::now() + std::chrono::milliseconds(r.delayMs);
            c.pending = std::move(text);
        } else {
            c.out += text;
        }
    }

    void Run() {
        std::vector<pollfd> fds;
        while (!stop_) {
            fds.clear();
            fds.push_back({listen_, POLLIN, 0});
            fds.push_back({wake_[0], POLLIN, 0});
            int timeout = 1000;
            const auto now = Clock::now();
            for (auto& c : conns_) {
                short ev = POLLIN;
                // Asked for only while output is left; an idle socket is nearly always writable
                // and would make poll return at once.
                if (!c.out.empty()) ev |= POLLOUT;
                fds.push_back({c.fd, ev, 0});
                if (c.waiting) {
                    // Shortens the wait to the nearest due answer: one due in 250 ms lowers 1000
                    // to 250. An overdue one counts as 0, since a negative timeout would make poll
                    // wait without end.
                    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c.due - now).count();
                    timeout = std::min<int>(timeout, static_cast<int>(std::max<long long>(0, ms)));
                }
            }
            ::poll(fds.data(), fds.size(), timeout);
            if (stop_) break;
            if (fds[0].revents & POLLIN) {
                // Takes all waiting clients; the listening socket is non-blocking, so accept fails
                // once none is left.
                for (;;) {
                    int fd = ::accept(listen_, nullptr, nullptr);
                    if (fd < 0) break;
                    ::fcntl(fd, F_SETFL, O_NONBLOCK);
                    int one = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    Conn c;
                    c.fd = fd;
                    conns_.push_back(std::move(c));
                }
            }
            // Connections accepted in this round have no poll entry yet. With 3 older ones there
            // are 5 entries, so known is 3 and index 3 onwards gets no events until the next
            // round.
            const std::size_t known = fds.size() - 2;
            std::vector<bool> dead(conns_.size(), false);
            for (std::size_t i = 0; i < conns_.size(); ++i) {
                Conn& c = conns_[i];
                const short rev = i < known ? fds[i + 2].revents : 0;
                if (rev & POLLIN) {
                    char buf[65536];
                    // Reads until the non-blocking socket has no more to give; 0 means that the
                    // peer has closed its side.
                    for (;;) {
                        ssize_t n = ::read(c.fd, buf, sizeof buf);
                        if (n > 0) {
                            c.in.append(buf, static_cast<std::size_t>(n));
                            continue;
                        }
                        if (n == 0) dead[i] = true;
                        break;
                    }
                }
                if (rev & (POLLERR | POLLHUP)) dead[i] = true;
                if (c.waiting && Clock::now() >= c.due) {
                    c.waiting = false;
                    c.out += c.pending;
                    c.pending.clear();
                }
                // A delayed answer stops the taking of further requests, so answers leave in the
                // order the requests came.
                HttpTestRequest req;
                while (!c.waiting && TakeRequest(c, req)) Answer(c, req);
                // What the socket does not take now stays in the output and is tried again in the
                // next round.
                while (!c.out.empty()) {
                    ssize_t n = ::write(c.fd, c.out.data(), c.out.size());
                    if (n <= 0) break;
                    c.out.erase(0, static_cast<std::size_t>(n));
                }
                // Closes only when the last byte of the answer has been handed to the socket.
                if (c.out.empty() && !c.waiting && c.closeAfter) dead[i] = true;
            }
            // Goes from the back, so that erasing one connection leaves the lower indexes matching
            // their dead flags.
            for (std::size_t i = conns_.size(); i-- > 0;) {
                if (!dead[i]) continue;
                ::close(conns_[i].fd);
                conns_.erase(conns_.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }

    Handler handler_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> recording_{true};
    std::thread thread_;
    std::vector<Conn> conns_;
    // Guards the request record alone.
    std::mutex lock_;
    std::vector<HttpTestRequest> requests_;
};

}  // namespace wctest
