// Test support over OpenSSL: a relay on a loopback port that carries each
// plain connection made to it over TLS to a target port (the client side of
// the handshake, verifying the server against a CA file), or passes the bytes
// as they are, one byte per write when asked; and a TLS client hello as bytes,
// for peers that send part of one. Header only: test programs alone include
// it. Every wait is a poll on the relay's sockets.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server::test {

// A blocking TCP connection to 127.0.0.1:port whose calls give up after
// 10 s; -1 when it cannot be made.
inline int ConnectLoopbackWithTimeouts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval limit{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The first flight of a TLS client (its hello), as it goes on the wire.
inline std::vector<std::uint8_t> TestClientHello() {
  std::vector<std::uint8_t> hello;
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL* ssl = context != nullptr ? SSL_new(context) : nullptr;
  if (ssl != nullptr) {
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl);  // stops, wanting the server's answer
    char* data = nullptr;
    const long length = BIO_get_mem_data(out, &data);
    if (length > 0) hello.assign(data, data + length);
  }
  SSL_free(ssl);
  SSL_CTX_free(context);
  ERR_clear_error();
  return hello;
}

class TestRelay {
 public:
  struct Options {
    bool tls = true;
    // The server's certificate is checked against this file, and against
    // 127.0.0.1; empty: against nothing (the handshake then fails).
    std::string caFile;
    bool oneBytePerWrite = false;
  };

  TestRelay() = default;
  TestRelay(const TestRelay&) = delete;
  TestRelay& operator=(const TestRelay&) = delete;
  ~TestRelay() { Stop(); }

  // Listens on a free loopback port; false when it cannot.
  bool Start(std::uint16_t target, Options options) {
    target_ = target;
    options_ = std::move(options);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length) != 0)
      return false;
    port_ = ntohs(where.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
  }

  void Stop() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> pumps;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      pumps.swap(pumps_);
    }
    for (std::thread& pump : pumps) pump.join();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

  std::uint16_t port() const { return port_; }
  int handshakesDone() const { return handshakesDone_; }
  int handshakesFailed() const { return handshakesFailed_; }

 private:
  static constexpr int kPollMs = 50;

  void AcceptLoop() {
    while (!stop_) {
      pollfd ready{listener_, POLLIN, 0};
      if (::poll(&ready, 1, kPollMs) != 1) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::lock_guard<std::mutex> hold(mutex_);
      pumps_.emplace_back([this, client] { Carry(client); });
    }
  }

  // One connection, until either side ends it or the relay stops.
  void Carry(int client) {
    const int upstream = ConnectLoopbackWithTimeouts(target_);
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    bool ready = upstream >= 0;
    if (ready && options_.tls) {
      context = SSL_CTX_new(TLS_client_method());
      ssl = context != nullptr ? SSL_new(context) : nullptr;
      ready = ssl != nullptr;
      if (ready) {
        SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
        if (!options_.caFile.empty())
          SSL_CTX_load_verify_locations(context, options_.caFile.c_str(), nullptr);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
        SSL_set_fd(ssl, upstream);
        ready = SSL_connect(ssl) == 1;
        (ready ? handshakesDone_ : handshakesFailed_)++;
        // From here on nothing blocks: a record that holds no data (a
        // session ticket) must not hold the other direction.
        if (ready) fcntl(upstream, F_SETFL, fcntl(upstream, F_GETFL) | O_NONBLOCK);
      }
    }
    if (ready) Pump(client, upstream, ssl);
    if (ssl != nullptr) SSL_free(ssl);
    SSL_CTX_free(context);
    ERR_clear_error();
    if (upstream >= 0) ::close(upstream);
    ::close(client);
  }

  // Whether a failed SSL call only waits for the network.
  static bool SslWaits(SSL* ssl, int result) {
    const int kind = SSL_get_error(ssl, result);
    return kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE;
  }

  bool Forward(int to, SSL* ssl, const char* data, size_t count) {
    if (ssl != nullptr) {
      for (size_t at = 0; at < count && !stop_;) {
        const int sent = SSL_write(ssl, data + at, int(count - at));
        if (sent > 0) {
          at += size_t(sent);
          continue;
        }
        if (!SslWaits(ssl, sent)) return false;
        pollfd ready{SSL_get_fd(ssl), POLLIN | POLLOUT, 0};
        ::poll(&ready, 1, kPollMs);
      }
      return true;
    }
    const size_t step = options_.oneBytePerWrite ? 1 : count;
    for (size_t at = 0; at < count; at += step)
      if (::send(to, data + at, std::min(step, count - at), MSG_NOSIGNAL) <= 0) return false;
    return true;
  }

  void Pump(int client, int upstream, SSL* ssl) {
    char buffer[16384];
    while (!stop_) {
      const bool buffered = ssl != nullptr && SSL_pending(ssl) > 0;
      pollfd ready[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
      if (!buffered && ::poll(ready, 2, kPollMs) <= 0) continue;
      if (buffered || ready[1].revents != 0) {
        const long got = ssl != nullptr ? SSL_read(ssl, buffer, sizeof buffer)
                                        : ::recv(upstream, buffer, sizeof buffer, 0);
        if (got <= 0 && ssl != nullptr && SslWaits(ssl, int(got))) continue;
        if (got <= 0 || !Forward(client, nullptr, buffer, size_t(got))) return;
      }
      if (ready[0].revents != 0) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0 || !Forward(upstream, ssl, buffer, size_t(got))) return;
      }
    }
  }

  std::uint16_t target_ = 0;
  Options options_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> handshakesDone_{0};
  std::atomic<int> handshakesFailed_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> pumps_;
};

}  // namespace server::test
