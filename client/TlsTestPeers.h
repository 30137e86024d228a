// Test support: the server end of TLS for the client's tests, over OpenSSL
// directly, with the throwaway credentials of
// server/clients/SslTestCredentials.h. Only test programs include it.
//
// TlsTestServerEnd is one socket's server side, stepped by the test in its
// own thread between pumps of the client (a socket pair: no threads, no
// waits, the same steps on every run).
#pragma once

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <cstring>
#include <string>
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

}  // namespace q7client::test
