// Test support: the server end of TLS for the client's tests, over OpenSSL
// directly, with the throwaway credentials of
// server/clients/SslTestCredentials.h. Only test programs include it.
//
// - TlsTestServerEnd: one socket's server side, stepped by the test in its
//   own thread between pumps of the client (a socket pair: no threads, no
//   waits, the same steps on every run).
// - TlsTestTerminator: a TLS listener on 127.0.0.1 in a thread of its own,
//   which hands each connection's plaintext to and from a plain port (the
//   plain listener of a q7server the test started). The TLS client then
//   talks to the real server through it; a server with a secure port of its
//   own makes it unnecessary.
#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "client/ClientConnection.h"
#include "platform/Endian.h"
#include "server/clients/SslTestCredentials.h"

namespace q7client::test {

// A server context over a PEM key and certificate; null when OpenSSL
// refuses them. Writes go a record at a time from a buffer that moves.
inline SSL_CTX* NewTlsTestServerContext(const server::test::TestCredentials& credentials) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  BIO* keyBio = BIO_new_mem_buf(credentials.keyPem.data(), int(credentials.keyPem.size()));
  BIO* certBio =
      BIO_new_mem_buf(credentials.certificatePem.data(), int(credentials.certificatePem.size()));
  EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
  X509* certificate = certBio ? PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr) : nullptr;
  const bool ok = context != nullptr && key != nullptr && certificate != nullptr &&
                  SSL_CTX_use_certificate(context, certificate) == 1 &&
                  SSL_CTX_use_PrivateKey(context, key) == 1;
  EVP_PKEY_free(key);
  X509_free(certificate);
  BIO_free(keyBio);
  BIO_free(certBio);
  if (!ok) {
    SSL_CTX_free(context);
    return nullptr;
  }
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  return context;
}

// The 72-byte greeting of a server named `name`, as the transport sends it
// first.
inline std::vector<UInt8> TlsTestGreeting(const std::string& name) {
  std::vector<UInt8> greeting(kGreetingLength, 0);
  platform::WriteBE32(greeting.data(), kGreetingLength);
  platform::WriteBE32(greeting.data() + 4, kProtocolVersion);
  greeting[8] = UInt8(name.size());
  std::memcpy(greeting.data() + 9, name.data(), name.size());
  return greeting;
}

// The server side of one non-blocking socket (which it owns), moved one
// step at a time.
class TlsTestServerEnd {
 public:
  TlsTestServerEnd(SSL_CTX* context, int socket) : socket_(socket) {
    (void)fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
    ssl_ = SSL_new(context);
    SSL_set_fd(ssl_, socket_);
    SSL_set_accept_state(ssl_);
  }
  ~TlsTestServerEnd() {
    SSL_free(ssl_);
    CloseSocket();
  }
  TlsTestServerEnd(const TlsTestServerEnd&) = delete;
  TlsTestServerEnd& operator=(const TlsTestServerEnd&) = delete;

  // One step: the handshake, then what is queued goes out and what arrived
  // is kept. False once the stream failed or ended.
  bool Step() {
    if (socket_ < 0 || failed_) return false;
    ERR_clear_error();
    if (!secured_) {
      const int result = SSL_accept(ssl_);
      if (result != 1) return Retryable(result);
      secured_ = true;
    }
    while (!output_.empty()) {
      size_t written = 0;
      const int result = SSL_write_ex(ssl_, output_.data(), output_.size(), &written);
      if (result != 1) {
        if (!Retryable(result)) return false;
        break;
      }
      output_.erase(output_.begin(), output_.begin() + std::ptrdiff_t(written));
    }
    for (;;) {
      UInt8 chunk[16384];
      size_t got = 0;
      const int result = SSL_read_ex(ssl_, chunk, sizeof chunk, &got);
      if (result != 1) return Retryable(result);
      received_.insert(received_.end(), chunk, chunk + got);
    }
  }
  void Queue(const std::vector<UInt8>& bytes) {
    output_.insert(output_.end(), bytes.begin(), bytes.end());
  }
  // The peer goes away at once: no close_notify, the socket closed.
  void CloseSocket() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }

  bool secured() const { return secured_; }
  size_t pendingOutput() const { return output_.size(); }
  std::vector<UInt8>& received() { return received_; }

 private:
  bool Retryable(int result) {
    const int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return true;
    failed_ = true;
    return false;
  }

  int socket_ = -1;
  SSL* ssl_ = nullptr;
  bool secured_ = false;
  bool failed_ = false;
  std::vector<UInt8> output_;
  std::vector<UInt8> received_;
};

// A TLS listener on 127.0.0.1 whose connections are carried, as plaintext,
// to and from 127.0.0.1:forwardPort, one plain connection per TLS one.
class TlsTestTerminator {
 public:
  TlsTestTerminator(const server::test::TestCredentials& credentials, UInt16 forwardPort)
      : credentials_(credentials), forwardPort_(forwardPort) {}
  ~TlsTestTerminator() {
    if (thread_.joinable()) {
      const char stop = 1;
      (void)!::write(wake_[1], &stop, 1);
      thread_.join();
    }
    for (int fd : {wake_[0], wake_[1], listener_})
      if (fd >= 0) ::close(fd);
    SSL_CTX_free(context_);
  }
  TlsTestTerminator(const TlsTestTerminator&) = delete;
  TlsTestTerminator& operator=(const TlsTestTerminator&) = delete;

  ::testing::AssertionResult Start() {
    context_ = NewTlsTestServerContext(credentials_);
    if (context_ == nullptr) return ::testing::AssertionFailure() << "no TLS server context";
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
      return ::testing::AssertionFailure() << "no pipe";
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return ::testing::AssertionFailure() << "no listener: " << std::strerror(errno);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
    return ::testing::AssertionSuccess();
  }

  UInt16 port() const { return port_; }
  // TLS handshakes completed so far.
  int handshakes() const { return handshakes_.load(); }

 private:
  struct Link {
    int secureFd = -1;
    int plainFd = -1;
    SSL* ssl = nullptr;
    bool secured = false;
    bool wantsWrite = false;
    bool ended = false;
    std::string toPlain, toSecure;
  };

  void Run() {
    // A client that went away must not end the test program through our
    // writes to it: SIGPIPE stays blocked (and pending) in this thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::list<Link> links;
    for (;;) {
      std::vector<pollfd> watch = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const Link& link : links) {
        const bool out = link.wantsWrite || !link.toSecure.empty();
        watch.push_back({link.secureFd, short(POLLIN | (out ? POLLOUT : 0)), 0});
        watch.push_back({link.plainFd, short(POLLIN | (link.toPlain.empty() ? 0 : POLLOUT)), 0});
      }
      if (::poll(watch.data(), watch.size(), -1) < 0 && errno != EINTR) break;
      if (watch[0].revents != 0) break;
      if (watch[1].revents != 0) Accept(&links);
      for (Link& link : links) Service(&link);
      for (auto it = links.begin(); it != links.end();) {
        if (!it->ended) {
          ++it;
          continue;
        }
        End(&*it);
        it = links.erase(it);
      }
    }
    for (Link& link : links) End(&link);
  }

  void Accept(std::list<Link>* links) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Link& link = links->emplace_back();
    link.secureFd = fd;
    link.ssl = SSL_new(context_);
    SSL_set_fd(link.ssl, fd);
    SSL_set_accept_state(link.ssl);
  }

  int ConnectPlain() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(forwardPort_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (fd >= 0) ::close(fd);
      return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
  }

  // SSL_ERROR_WANT_*: wait; anything else ends the link.
  bool Wait(Link* link, int result) {
    const int error = SSL_get_error(link->ssl, result);
    if (error == SSL_ERROR_WANT_WRITE) link->wantsWrite = true;
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return true;
    link->ended = true;
    return false;
  }

  void Service(Link* link) {
    ERR_clear_error();
    link->wantsWrite = false;
    if (!link->secured) {
      const int result = SSL_accept(link->ssl);
      if (result != 1) {
        Wait(link, result);
        return;
      }
      link->secured = true;
      ++handshakes_;
      link->plainFd = ConnectPlain();
      if (link->plainFd < 0) {
        link->ended = true;
        return;
      }
    }
    char chunk[16384];
    for (;;) {
      size_t got = 0;
      const int result = SSL_read_ex(link->ssl, chunk, sizeof chunk, &got);
      if (result != 1) {
        if (!Wait(link, result)) return;
        break;
      }
      link->toPlain.append(chunk, got);
    }
    bool plainEnded = false;
    for (;;) {
      const ssize_t got = ::recv(link->plainFd, chunk, sizeof chunk, 0);
      if (got > 0) {
        link->toSecure.append(chunk, size_t(got));
        continue;
      }
      plainEnded = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
      break;
    }
    while (!link->toPlain.empty()) {
      const ssize_t sent =
          ::send(link->plainFd, link->toPlain.data(), link->toPlain.size(), MSG_NOSIGNAL);
      if (sent <= 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) link->ended = true;
        break;
      }
      link->toPlain.erase(0, size_t(sent));
    }
    while (!link->toSecure.empty()) {
      size_t written = 0;
      const int result =
          SSL_write_ex(link->ssl, link->toSecure.data(), link->toSecure.size(), &written);
      if (result != 1) {
        Wait(link, result);
        break;
      }
      link->toSecure.erase(0, written);
    }
    // The server closed its end: what it sent goes out first.
    if (plainEnded && link->toSecure.empty()) {
      (void)SSL_shutdown(link->ssl);
      link->ended = true;
    }
  }

  static void End(Link* link) {
    SSL_free(link->ssl);
    for (int fd : {link->secureFd, link->plainFd})
      if (fd >= 0) ::close(fd);
  }

  server::test::TestCredentials credentials_;
  UInt16 forwardPort_ = 0;
  SSL_CTX* context_ = nullptr;
  int wake_[2] = {-1, -1};
  int listener_ = -1;
  UInt16 port_ = 0;
  std::thread thread_;
  std::atomic<int> handshakes_{0};
};

}  // namespace q7client::test
