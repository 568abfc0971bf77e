#pragma once
// A one-request-at-a-time HTTPS server on 127.0.0.1 that records what it is sent.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace zorvik::test {

class TlsServer {
public:
    struct Request {
        std::string head;  // request line and headers, up to the empty line
        std::string body;
    };

    static constexpr std::string_view kOk = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

    // Serves with a certificate chain and key (PEM) on a free port, answering
    // every request with `reply`.
    TlsServer(const std::filesystem::path& certificate, const std::filesystem::path& key,
              std::string reply = std::string(kOk));
    ~TlsServer();

    int port() const { return port_; }
    std::vector<Request> requests() const;
    int failed_handshakes() const { return failed_handshakes_.load(); }

private:
    void serve();

    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::string reply_;
    std::atomic<bool> stop_{false};
    std::atomic<int> failed_handshakes_{0};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

// Makes a certificate authority and a server certificate for 127.0.0.1 signed by
// it, in `dir`: "<name>-ca.pem", "<name>-server.pem", "<name>-server.key".
void make_certificates(const std::filesystem::path& dir, const std::string& name);

}  // namespace zorvik::test
