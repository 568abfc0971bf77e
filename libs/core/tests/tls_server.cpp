/*
 * Runs a small HTTPS server on loopback for tests. The constructor loads the certificate, binds to
 * a port the kernel picks, and starts a thread running `serve`. That thread takes one connection
 * at a time: it completes the handshake, reads the request head and as much body as Content-Length
 * announces, and records the request under `mutex_`. It then sends the fixed reply and closes the
 * connection. The destructor sets `stop_` and joins the thread before freeing the socket and
 * context the thread uses.
 */
#include "tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace zorvik::test {
namespace {

// Bounds how long the destructor's join waits after `stop_` is set.
constexpr int kPollMs = 50;
// A client that stops sending makes `SSL_read` fail after 5 s instead of blocking the serve loop.
constexpr timeval kReadTimeout{5, 0};

// ASCII-only lowercasing, so header names match in any case.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The leading CRLF keeps the request line from matching, and 17 is the length of the searched
// text. `strtoul` skips the space, so "Content-Length: 12" gives 12. With no such header the
// length is 0.
size_t content_length(const std::string& head) {
    const std::string h = lower(head);
    const size_t at = h.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::strtoul(h.c_str() + at + 17, nullptr, 10);
}

}  // namespace

TlsServer::TlsServer(const std::filesystem::path& certificate, const std::filesystem::path& key, std::string reply)
    : reply_(std::move(reply)) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("cannot load the test certificate");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // `sin_port` is zero, so the kernel assigns a free port and `getsockname` reads it back.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    // The thread starts last, once every member it reads is set.
    thread_ = std::thread([this] { serve(); });
}

TlsServer::~TlsServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(ctx_);
}

std::vector<TlsServer::Request> TlsServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void TlsServer::serve() {
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &kReadTimeout, sizeof kReadTimeout);
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, client);
        // A failed handshake is counted, and the connection is closed without being recorded.
        if (SSL_accept(ssl) != 1) {
            ++failed_handshakes_;
        } else {
            Request request;
            std::string data;
            char buf[4096];
            size_t body_at = std::string::npos;
            for (;;) {
                // The head is extracted only once. For "GET / HTTP/1.1\r\nHost: x\r\n\r\n" the
                // head ends before the blank line, `body_at` points past it, the length is 0, and
                // the loop ends without another read.
                if (body_at == std::string::npos && (body_at = data.find("\r\n\r\n")) != std::string::npos) {
                    request.head = data.substr(0, body_at);
                    body_at += 4;
                }
                if (body_at != std::string::npos && data.size() - body_at >= content_length(request.head)) break;
                const int n = SSL_read(ssl, buf, sizeof buf);
                // Peer close, an error or the read timeout ends reading, even if the body is still
                // short.
                if (n <= 0) break;
                data.append(buf, static_cast<size_t>(n));
            }
            // A connection that closed before the blank line gets no record and no reply.
            if (body_at != std::string::npos) {
                request.body = data.substr(body_at);
                {
                    const std::lock_guard lock(mutex_);
                    requests_.push_back(std::move(request));
                }
                SSL_write(ssl, reply_.data(), static_cast<int>(reply_.size()));
                SSL_shutdown(ssl);
            }
        }
        SSL_free(ssl);
        // Clears queued OpenSSL errors so they do not carry over to the next connection.
        ERR_clear_error();
        ::close(client);
    }
}

// `set -e` turns any failing openssl step into a nonzero status. The CA is self-signed, and both
// keys are P-256 and valid for two days. The server certificate carries an IP subjectAltName so it
// verifies against 127.0.0.1.
void make_certificates(const std::filesystem::path& dir, const std::string& name) {
    const std::string d = dir.string() + "/" + name;
    const std::string script =
        "set -e; cd '" + dir.string() + "'; "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj '/CN=" + name + " test authority' -keyout '" + d + "-ca.key' -out '" + d + "-ca.pem' 2>/dev/null; "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1'"
        " -keyout '" + d + "-server.key' -out '" + d + "-server.csr' 2>/dev/null; "
        "printf 'subjectAltName=IP:127.0.0.1\\n' > '" + d + "-ext.cnf'; "
        "openssl x509 -req -days 2 -in '" + d + "-server.csr' -CA '" + d + "-ca.pem' -CAkey '" + d + "-ca.key'"
        " -CAcreateserial -extfile '" + d + "-ext.cnf' -out '" + d + "-server.pem' 2>/dev/null";
    if (std::system(script.c_str()) != 0)
        throw std::runtime_error("openssl could not make the test certificates");
}

}  // namespace zorvik::test
