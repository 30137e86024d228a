/*
 * Runs the client side of a TLS connection over a socket the caller has already connected, through
 * OpenSSL and a small socket BIO of its own. Start must succeed first: until it has built the
 * session, Handshake, Read and Write answer kFailed. Each of those three tries its operation once
 * and reports done, or lets Classify turn the failure into a direction to wait for, a close or an
 * error text. The server certificate's fingerprint is noted along the way, from the verification
 * callback or after a handshake try.
 */
#include "client/TlsClientStream.h"

#include <arpa/inet.h>
#include <errno.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>

namespace q7client {

namespace {

// The socket method of our BIO: OpenSSL's own socket BIO writes with
// write(2), which raises SIGPIPE on a connection the peer has reset.
int TlsSocket(BIO* bio) { return int(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

// The retry flag is what makes OpenSSL report a full socket as "want write"; a -1 without it
// counts as a real failure. With MSG_NOSIGNAL a reset peer shows up as EPIPE, which Classify takes
// for a close.
int TlsSocketWrite(BIO* bio, const char* data, int length) {
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t sent = ::send(TlsSocket(bio), data, size_t(length), MSG_NOSIGNAL);
    if (sent >= 0) return int(sent);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
    return -1;
  }
}

// A 0 from recv is the peer's end of stream and is passed on without a retry flag, so it is not
// mistaken for "want read".
int TlsSocketRead(BIO* bio, char* buffer, int capacity) {
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t got = ::recv(TlsSocket(bio), buffer, size_t(capacity), 0);
    if (got >= 0) return int(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(bio);
    return -1;
  }
}

int TlsSocketPuts(BIO* bio, const char* text) {
  return TlsSocketWrite(bio, text, int(std::strlen(text)));
}

long TlsSocketControl(BIO*, int command, long, void*) {
  // Writes are never buffered here: a flush has nothing to do.
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// With a create callback installed, OpenSSL leaves the init flag to it, and refuses to read or
// write through a BIO that lacks the flag. No destroy callback is set, so freeing the BIO leaves
// the socket open for its owner.
int TlsSocketCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// The last error OpenSSL queued, as its reason alone ("wrong version
// number"), or `fallback` when none is queued.
std::string OpenSslReason(const char* fallback) {
  // Peeking leaves the error queued, so Classify and this function can both look at it; the
  // operations clear the queue before they start.
  const unsigned long code = ERR_peek_last_error();
  if (code == 0) return fallback;
  const char* reason = ERR_reason_error_string(code);
  if (reason != nullptr) return reason;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Called for every certificate of the chain as it is checked; the server's
// own (the one the chain is built for) is noted, so that a refused one still
// shows who it was.
int NoteCertificateDuringVerification(int preverified, X509_STORE_CTX* store) {
  SSL* session =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* stream = session ? static_cast<TlsClientStream*>(SSL_get_app_data(session)) : nullptr;
  // The verdict in `preverified` is returned unchanged: this callback only observes.
  if (stream != nullptr) stream->NoteServerCertificate(X509_STORE_CTX_get0_cert(store));
  return preverified;
}

bool IsNumericAddress(const std::string& name) {
  unsigned char bytes[16];
  return inet_pton(AF_INET, name.c_str(), bytes) == 1 ||
         inet_pton(AF_INET6, name.c_str(), bytes) == 1;
}

}  // namespace

// The method table goes last because the BIO still uses it while being freed. Each of these calls
// accepts null, so a Start that gives up halfway is cleaned up too.
struct TlsClientStream::OpenSsl {
  SSL_CTX* context = nullptr;
  SSL* session = nullptr;
  BIO_METHOD* method = nullptr;
  ~OpenSsl() {
    SSL_free(session);  // frees the BIO with it
    SSL_CTX_free(context);
    BIO_meth_free(method);
  }
};

// The bytes 0x0A 0xF3 give "0A:F3"; a length of 0 gives an empty text.
std::string FingerprintText(const unsigned char* digest, size_t length) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    if (i > 0) text.push_back(':');
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 15]);
  }
  return text;
}

// `error` is written only on failure, and before the queue is cleared, since its text comes from
// there.
bool CheckCaFile(const std::string& path, std::string* error) {
  ERR_clear_error();
  X509_STORE* store = X509_STORE_new();
  const bool loaded = store != nullptr && X509_STORE_load_file(store, path.c_str()) == 1;
  if (!loaded)
    *error = "the CA file " + path + " cannot be read: " + OpenSslReason("no certificate in it");
  X509_STORE_free(store);
  ERR_clear_error();
  return loaded;
}

TlsClientStream::TlsClientStream() = default;
TlsClientStream::~TlsClientStream() = default;

// Sends nothing yet. Everything is built in a local object and moved to ssl_ at the end, so a
// failed Start leaves ssl_ as it was.
bool TlsClientStream::Start(int socket, const TlsClientOptions& options) {
  ERR_clear_error();
  verify_ = options.verify;
  auto ssl = std::make_unique<OpenSsl>();
  ssl->context = SSL_CTX_new(TLS_client_method());
  if (ssl->context == nullptr) {
    error_ = "TLS cannot be set up: " + OpenSslReason("no context");
    return false;
  }
  SSL_CTX* context = ssl->context;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
  // The transport's output buffer grows and moves between the tries of one
  // write, and takes what went out a record at a time.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (options.verify) {
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, NoteCertificateDuringVerification);
    // A system without a store still trusts the CA file.
    (void)SSL_CTX_set_default_verify_paths(context);
    // The CA file adds to the system's certificates and does not replace them.
    if (!options.caFile.empty() && SSL_CTX_load_verify_file(context, options.caFile.c_str()) != 1) {
      error_ = "the CA file " + options.caFile +
               " cannot be read: " + OpenSslReason("no certificate in it");
      return false;
    }
  } else {
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  }

  ssl->method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "q7 socket");
  ssl->session = SSL_new(context);
  if (ssl->method == nullptr || ssl->session == nullptr) {
    error_ = "TLS cannot be set up: " + OpenSslReason("no session");
    return false;
  }
  BIO_meth_set_write(ssl->method, TlsSocketWrite);
  BIO_meth_set_read(ssl->method, TlsSocketRead);
  BIO_meth_set_puts(ssl->method, TlsSocketPuts);
  BIO_meth_set_ctrl(ssl->method, TlsSocketControl);
  BIO_meth_set_create(ssl->method, TlsSocketCreate);
  // BIO_new runs the create callback, so the method must be filled in before this.
  BIO* bio = BIO_new(ssl->method);
  if (bio == nullptr) {
    error_ = "TLS cannot be set up: " + OpenSslReason("no socket method");
    return false;
  }
  BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(socket)));
  // One BIO serves both directions and the session takes over its single reference.
  SSL_set_bio(ssl->session, bio, bio);
  // The verification callback finds this object through the stored pointer, so the stream must
  // stay at its address while the session lives.
  SSL_set_app_data(ssl->session, this);

  const std::string& name = options.serverName;
  if (!name.empty()) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl->session);
    bool named = false;
    if (IsNumericAddress(name)) {
      named = X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str()) == 1;
    } else {
      // "*.example.com" can still match a host, "www*.example.com" cannot.
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      // The name goes in the hello too, for a server that holds several.
      named = SSL_set1_host(ssl->session, name.c_str()) == 1 &&
              SSL_set_tlsext_host_name(ssl->session, name.c_str()) == 1;
    }
    if (!named && options.verify) {
      error_ = "the server name \"" + name + "\" cannot be checked";
      return false;
    }
  }
  SSL_set_connect_state(ssl->session);
  ssl_ = std::move(ssl);
  return true;
}

// Expects a failed result from the session's latest call. SSL_get_error also consults the error
// queue, and errno is read below, which is why callers reset both beforehand.
TlsStep TlsClientStream::Classify(int result, const char* during) {
  const int code = SSL_get_error(ssl_->session, result);
  switch (code) {
    case SSL_ERROR_WANT_READ: return TlsStep::kWantRead;
    case SSL_ERROR_WANT_WRITE: return TlsStep::kWantWrite;
    case SSL_ERROR_ZERO_RETURN:
      error_ = std::string("the server closed the connection ") + during;
      return TlsStep::kClosed;
    case SSL_ERROR_SYSCALL:
      // An errno still 0 means the stream ended without a TLS close message: recv returned 0 and
      // set nothing. ETIMEDOUT, for one, goes on to kFailed.
      if (errno == 0 || errno == ECONNRESET || errno == EPIPE) {
        error_ = std::string("the server closed the connection ") + during;
        return TlsStep::kClosed;
      }
      error_ = std::string("the connection failed ") + during + ": " + std::strerror(errno);
      return TlsStep::kFailed;
    default: break;
  }
  const unsigned long last = ERR_peek_last_error();
  if (ERR_GET_LIB(last) == ERR_LIB_SSL &&
      ERR_GET_REASON(last) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
    error_ = std::string("the server closed the connection ") + during;
    return TlsStep::kClosed;
  }
  const long verified = SSL_get_verify_result(ssl_->session);
  // Without verification the stored result may be bad although it stopped nothing, so it is blamed
  // only when verify_ is set.
  if (verify_ && verified != X509_V_OK) {
    certificateRefused_ = true;
    error_ = std::string("the server's certificate was not accepted: ") +
             X509_verify_cert_error_string(verified);
  } else {
    error_ = std::string("TLS failed ") + during + ": " + OpenSslReason("protocol error");
  }
  return TlsStep::kFailed;
}

void TlsClientStream::NoteFingerprint() {
  NoteServerCertificate(SSL_get0_peer_certificate(ssl_->session));
}

void TlsClientStream::NoteServerCertificate(X509* certificate) {
  // The first certificate noted wins. A null one leaves the text empty for a later call to fill;
  // SHA-256 gives 32 bytes, so 95 characters.
  if (!fingerprint_.empty()) return;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (certificate != nullptr && X509_digest(certificate, EVP_sha256(), digest, &length) == 1)
    fingerprint_ = FingerprintText(digest, length);
}

TlsStep TlsClientStream::Handshake() {
  if (!ssl_) return TlsStep::kFailed;
  ERR_clear_error();
  errno = 0;
  const int result = SSL_do_handshake(ssl_->session);
  NoteFingerprint();
  if (result == 1) return TlsStep::kDone;
  return Classify(result, "during the TLS handshake");
}

// kDone may bring fewer bytes than `capacity`. kWantWrite is possible here too, so the caller
// should wait for the direction named.
TlsStep TlsClientStream::Read(void* buffer, size_t capacity, size_t* got) {
  *got = 0;
  if (!ssl_) return TlsStep::kFailed;
  ERR_clear_error();
  errno = 0;
  const int result = SSL_read_ex(ssl_->session, buffer, capacity, got);
  if (result == 1) return TlsStep::kDone;
  return Classify(result, "while reading");
}

// kDone can cover only part of the data: of 40000 bytes, one record takes at most 16384, and the
// caller offers the rest again. After a want answer, the retry must begin with the same bytes and
// be no shorter.
TlsStep TlsClientStream::Write(const void* data, size_t length, size_t* written) {
  *written = 0;
  if (!ssl_) return TlsStep::kFailed;
  ERR_clear_error();
  errno = 0;
  const int result = SSL_write_ex(ssl_->session, data, length, written);
  if (result == 1) return TlsStep::kDone;
  return Classify(result, "while writing");
}

// Makes one attempt to send the close message and does not wait for the server's; the socket stays
// open.
void TlsClientStream::Shutdown() {
  if (!ssl_) return;
  ERR_clear_error();
  (void)SSL_shutdown(ssl_->session);
  ERR_clear_error();
}

// Bytes already decrypted inside the session no longer show on the socket, so a caller that polls
// must read these first.
bool TlsClientStream::HasBufferedInput() const { return ssl_ && SSL_pending(ssl_->session) > 0; }

}  // namespace q7client
