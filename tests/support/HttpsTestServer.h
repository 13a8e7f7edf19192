/*
 * Serves a test's handler over TLS from one background thread. The constructor loads the
 * certificate and key, Start opens the socket and starts Run, and Run accepts a client, makes the
 * handshake, lets Serve answer one request and closes the connection before it takes the next. The
 * handler runs on that thread, so its calls never overlap. The stop switch and the request count
 * are atomic, because the test's thread uses them too.
 */
#pragma once
// A tiny HTTPS server on a free loopback port for tests: one thread, one
// connection at a time, one request per connection (answered with
// "Connection: close"). The handler gets the request target and answers the
// status line's code, extra header lines and the body.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace wctest {

struct HttpsTestResponse {
    int status = 200;
    std::string headers;  // extra header lines, each ending in "\r\n"
    std::string body;
};

class HttpsTestServer {
public:
    using Handler = std::function<HttpsTestResponse(const std::string& target)>;

    // Bad files do not throw here; they show as Start returning false.
    HttpsTestServer(const std::string& certFile, const std::string& keyFile, Handler handler)
        : handler_(std::move(handler)) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        ok_ = ctx_ && SSL_CTX_use_certificate_chain_file(ctx_, certFile.c_str()) == 1 &&
              SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) == 1;
    }
    ~HttpsTestServer() {
        Stop();
        // Freed only after Stop has joined the thread, which makes its sessions from this context.
        SSL_CTX_free(ctx_);
    }

    bool Start() {
        if (!ok_) return false;
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0 from the zeroed address, so the kernel picks a free one.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0)
            return false;
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    void Stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    int Port() const { return port_; }
    // host "localhost" matches the test certificate's name.
    std::string Url(const std::string& path) const { return "https://localhost:" + std::to_string(port_) + path; }
    int Requests() const { return requests_; }

private:
    void Run() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The short timeout is how the loop comes to see the stop switch, as nothing else
            // wakes it.
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            // Each receive gives up after 2 seconds, so a silent client cannot hold the only
            // thread forever.
            timeval tv{2, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) Serve(ssl);
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(fd);
        }
    }
    // Reads up to the blank line after the headers and looks at no body. A client that ends or
    // fails before that gets no answer and is not counted.
    void Serve(SSL* ssl) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return;
            head.append(buf, static_cast<std::size_t>(n));
        }
        ++requests_;
        // For "GET /x HTTP/1.1" the blanks are at 3 and 6, so the target is the 2 characters from
        // index 4.
        const std::size_t a = head.find(' ');
        const std::size_t b = head.find(' ', a + 1);
        HttpsTestResponse r = handler_(head.substr(a + 1, b - a - 1));
        // The extra header lines bring their own line ends, so the "\r\n" after them forms the
        // blank line before the body.
        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\nContent-Length: " +
                          std::to_string(r.body.size()) + "\r\n" + r.headers + "\r\n" + r.body;
        SSL_write(ssl, out.data(), static_cast<int>(out.size()));
    }

    Handler handler_;
    SSL_CTX* ctx_ = nullptr;
    bool ok_ = false;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace wctest
