// The SSL bundle: TLS sockets over OpenSSL 3, loaded by the server at run
// time. Every socket is non-blocking; OpenSSL's WANT_READ and WANT_WRITE are
// answered as "would block", and the handshake runs inside the first
// receives and sends. TLS 1.2 is the oldest version spoken, renegotiation is
// refused, and the shutdown sends its alert once and never waits.
//
// Keys, certificate requests, digests and certificate objects are not made
// here yet: their makers answer null.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "server/clients/SslBundleInterface.h"

#define Q7SLI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using server::SecureSocket;
using server::SecureSocketOps;

BIO_METHOD* gSocketBioMethod = nullptr;

// A BIO over the descriptor that sends with MSG_NOSIGNAL: a peer that went
// away must give an error, not end the process with SIGPIPE.
int SocketBioWrite(BIO* bio, const char* data, size_t count, size_t* written) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
  BIO_clear_retry_flags(bio);
  const ssize_t sent = ::send(fd, data, count, MSG_NOSIGNAL);
  if (sent < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) BIO_set_retry_write(bio);
    return 0;
  }
  *written = static_cast<size_t>(sent);
  return 1;
}

int SocketBioRead(BIO* bio, char* buffer, size_t count, size_t* got) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
  BIO_clear_retry_flags(bio);
  const ssize_t received = ::recv(fd, buffer, count, 0);
  if (received < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) BIO_set_retry_read(bio);
    return 0;
  }
  if (received == 0) return 0;
  *got = static_cast<size_t>(received);
  return 1;
}

long SocketBioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int SocketBioCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

BIO* NewSocketBio(int fd) {
  BIO* bio = BIO_new(gSocketBioMethod);
  if (bio != nullptr) BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  return bio;
}

struct BundleSocket {
  SecureSocket base;
  int fd = -1;
  SSL_CTX* context = nullptr;  // the listener's, shared by its accepted sockets
  SSL* ssl = nullptr;
  int lastError = server::kSslNoError;
  bool clientServer = false;
  bool handshakeDone = false;
  bool failed = false;
  int verify = 1;
  std::string caFile;
  std::string hostName;
};

BundleSocket* AsBundle(SecureSocket* socket) { return reinterpret_cast<BundleSocket*>(socket); }

SSL_CTX* NewContext(const SSL_METHOD* method) {
  SSL_CTX* context = SSL_CTX_new(method);
  if (context == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  return context;
}

// The OpenSSL answer of a failed call as the socket's error code.
int ErrorOf(BundleSocket* s, int result) {
  const int kind = SSL_get_error(s->ssl, result);
  ERR_clear_error();
  switch (kind) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE: return server::kSslWouldBlock;
    case SSL_ERROR_ZERO_RETURN: return server::kSslErrorClosed;
    default:
      // A protocol error, a certificate refused, or the peer gone mid-record:
      // the connection is over either way.
      s->failed = true;
      return s->handshakeDone ? server::kSslErrorReset : server::kSslErrorRefused;
  }
}

// Drives the handshake; true once it is complete.
bool StepHandshake(BundleSocket* s) {
  if (s->handshakeDone) return true;
  if (s->failed) return false;  // keeps the error that ended it
  if (s->ssl == nullptr) {
    s->lastError = server::kSslErrorInvalid;
    return false;
  }
  // SSL_get_error reads the thread's error queue: an error that another
  // caller left there would turn a "would block" into a failure.
  ERR_clear_error();
  const int result = SSL_do_handshake(s->ssl);
  if (result == 1) {
    s->handshakeDone = true;
    return true;
  }
  s->lastError = ErrorOf(s, result);
  return false;
}

int SocketSetNonBlocking(SecureSocket* socket) {
  BundleSocket* s = AsBundle(socket);
  if (s->fd < 0) return 0;  // made non-blocking when it is created
  const int flags = fcntl(s->fd, F_GETFL);
  return flags >= 0 && fcntl(s->fd, F_SETFL, flags | O_NONBLOCK) == 0 ? 0 : -1;
}

bool EnsureDescriptor(BundleSocket* s) {
  if (s->fd >= 0) return true;
  s->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s->fd < 0) s->lastError = server::kSslErrorInvalid;
  return s->fd >= 0;
}

int SocketBind(SecureSocket* socket, std::uint32_t address, std::uint16_t port) {
  BundleSocket* s = AsBundle(socket);
  if (!EnsureDescriptor(s)) return -1;
  const int on = 1;
  setsockopt(s->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(address);
  if (::bind(s->fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
    s->lastError = errno;
    return -1;
  }
  return 0;
}

int SocketListen(SecureSocket* socket, const char* keyPem, const char* certificatePem,
                 int backlog) {
  BundleSocket* s = AsBundle(socket);
  if (keyPem == nullptr || certificatePem == nullptr || !EnsureDescriptor(s)) return -1;
  SSL_CTX* context = NewContext(TLS_server_method());
  bool usable = context != nullptr;
  if (usable) {
    BIO* keyBio = BIO_new_mem_buf(keyPem, -1);
    EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(keyBio);
    BIO* certBio = BIO_new_mem_buf(certificatePem, -1);
    X509* certificate = certBio ? PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(certBio);
    usable = key != nullptr && certificate != nullptr &&
             SSL_CTX_use_certificate(context, certificate) == 1 &&
             SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    EVP_PKEY_free(key);
    X509_free(certificate);
  }
  ERR_clear_error();
  if (!usable || ::listen(s->fd, backlog) != 0) {
    SSL_CTX_free(context);
    s->lastError = server::kSslErrorInvalid;
    return -1;
  }
  SSL_CTX_free(s->context);
  s->context = context;
  return 0;
}

const SecureSocketOps& BundleSocketOps();

BundleSocket* NewBundleSocket(int fd) {
  auto* s = new BundleSocket;
  s->base.ops = &BundleSocketOps();
  s->fd = fd;
  return s;
}

// Attaches an SSL object to the descriptor, in the given role.
bool AttachSsl(BundleSocket* s, SSL_CTX* context, bool server) {
  s->ssl = SSL_new(context);
  BIO* bio = s->ssl ? NewSocketBio(s->fd) : nullptr;
  if (bio == nullptr) {
    SSL_free(s->ssl);
    s->ssl = nullptr;
    return false;
  }
  SSL_set_bio(s->ssl, bio, bio);
  if (server)
    SSL_set_accept_state(s->ssl);
  else
    SSL_set_connect_state(s->ssl);
  return true;
}

SecureSocket* SocketAccept(SecureSocket* socket) {
  BundleSocket* s = AsBundle(socket);
  if (s->context == nullptr) {
    s->lastError = server::kSslErrorInvalid;
    return nullptr;
  }
  const int fd = ::accept4(s->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    s->lastError = (errno == EAGAIN || errno == EWOULDBLOCK) ? server::kSslWouldBlock : errno;
    return nullptr;
  }
  BundleSocket* accepted = NewBundleSocket(fd);
  accepted->clientServer = s->clientServer;
  if (!AttachSsl(accepted, s->context, true)) {
    ::close(fd);
    delete accepted;
    s->lastError = server::kSslErrorInvalid;
    return nullptr;
  }
  return &accepted->base;
}

bool StartClientHandshake(BundleSocket* s) {
  SSL_CTX* context = NewContext(TLS_client_method());
  if (context == nullptr) return false;
  bool ready = true;
  if (s->verify) {
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // The CA file is trusted besides the system's store, not instead.
    ready = SSL_CTX_set_default_verify_paths(context) == 1 &&
            (s->caFile.empty() ||
             SSL_CTX_load_verify_locations(context, s->caFile.c_str(), nullptr) == 1);
  }
  if (ready && AttachSsl(s, context, false) && !s->hostName.empty()) {
    SSL_set_tlsext_host_name(s->ssl, s->hostName.c_str());
    if (s->verify) {
      in_addr numeric{};
      X509_VERIFY_PARAM* param = SSL_get0_param(s->ssl);
      ready = inet_pton(AF_INET, s->hostName.c_str(), &numeric) == 1
                  ? X509_VERIFY_PARAM_set1_ip_asc(param, s->hostName.c_str()) == 1
                  : SSL_set1_host(s->ssl, s->hostName.c_str()) == 1;
    }
  }
  ERR_clear_error();
  // The SSL object holds its own reference to the context.
  SSL_CTX_free(context);
  return ready && s->ssl != nullptr;
}

int SocketConnect(SecureSocket* socket, std::uint32_t address, std::uint16_t port) {
  BundleSocket* s = AsBundle(socket);
  if (s->ssl != nullptr) return 0;
  if (address != 0 || port != 0) {
    if (!EnsureDescriptor(s)) return -1;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(address);
    if (::connect(s->fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 &&
        errno != EISCONN) {
      s->lastError = (errno == EINPROGRESS || errno == EALREADY) ? server::kSslWouldBlock : errno;
      return -1;
    }
  } else if (s->fd < 0) {
    s->lastError = server::kSslErrorInvalid;
    return -1;
  }
  if (!StartClientHandshake(s)) {
    s->lastError = server::kSslErrorInvalid;
    return -1;
  }
  return 0;
}

long SocketReceive(SecureSocket* socket, void* buffer, std::size_t count) {
  BundleSocket* s = AsBundle(socket);
  if (!StepHandshake(s)) return 0;
  if (count == 0) return 0;
  ERR_clear_error();
  const int result =
      SSL_read(s->ssl, buffer, static_cast<int>(std::min<std::size_t>(count, 1 << 30)));
  if (result > 0) {
    s->lastError = server::kSslNoError;
    return result;
  }
  s->lastError = ErrorOf(s, result);
  return 0;
}

long SocketSend(SecureSocket* socket, const void* data, std::size_t count) {
  BundleSocket* s = AsBundle(socket);
  if (!StepHandshake(s)) return -1;
  if (count == 0) return 0;
  ERR_clear_error();
  const int result =
      SSL_write(s->ssl, data, static_cast<int>(std::min<std::size_t>(count, 1 << 30)));
  if (result > 0) {
    s->lastError = server::kSslNoError;
    return result;
  }
  s->lastError = ErrorOf(s, result);
  return -1;
}

int SocketLastError(SecureSocket* socket) { return AsBundle(socket)->lastError; }

int SocketSetting(SecureSocket* socket, int which) {
  if (which != server::kSslSettingClientServer) return -1;
  AsBundle(socket)->clientServer = true;
  return 0;
}

std::size_t SocketPending(SecureSocket* socket) {
  BundleSocket* s = AsBundle(socket);
  if (s->ssl == nullptr || !s->handshakeDone) return 0;
  const int pending = SSL_pending(s->ssl);
  return pending > 0 ? static_cast<std::size_t>(pending) : 0;
}

int SocketHandshakeDone(SecureSocket* socket) { return AsBundle(socket)->handshakeDone ? 1 : 0; }

int SocketDescriptor(SecureSocket* socket) { return AsBundle(socket)->fd; }

int SocketPeerFingerprint(SecureSocket* socket,
                          unsigned char digest[server::kSslFingerprintLength]) {
  BundleSocket* s = AsBundle(socket);
  if (s->ssl == nullptr || !s->handshakeDone) return -1;
  X509* peer = SSL_get1_peer_certificate(s->ssl);
  if (peer == nullptr) return -1;
  unsigned int length = 0;
  const int ok = X509_digest(peer, EVP_sha256(), digest, &length);
  X509_free(peer);
  return ok == 1 && length == server::kSslFingerprintLength ? 0 : -1;
}

int SocketSetVerification(SecureSocket* socket, int verify, const char* caFile,
                          const char* hostName) {
  BundleSocket* s = AsBundle(socket);
  if (s->ssl != nullptr) return -1;  // the handshake has started
  s->verify = verify;
  s->caFile = caFile ? caFile : "";
  s->hostName = hostName ? hostName : "";
  return 0;
}

const SecureSocketOps& BundleSocketOps() {
  static const SecureSocketOps ops = {
      SocketSetNonBlocking,  SocketBind,           SocketListen,        SocketAccept,
      SocketConnect,         SocketReceive,        SocketSend,          SocketLastError,
      SocketSetting,         SocketPending,        SocketHandshakeDone, SocketDescriptor,
      SocketPeerFingerprint, SocketSetVerification};
  return ops;
}

}  // namespace

Q7SLI_EXPORT int SLInitialize() {
  if (gSocketBioMethod != nullptr) return 0;
  if (OPENSSL_init_ssl(0, nullptr) != 1) return -1;
  BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "q7 socket");
  if (method == nullptr || BIO_meth_set_write_ex(method, SocketBioWrite) != 1 ||
      BIO_meth_set_read_ex(method, SocketBioRead) != 1 ||
      BIO_meth_set_ctrl(method, SocketBioControl) != 1 ||
      BIO_meth_set_create(method, SocketBioCreate) != 1) {
    BIO_meth_free(method);
    return -1;
  }
  gSocketBioMethod = method;
  return 0;
}

Q7SLI_EXPORT void SLRelease() {
  BIO_meth_free(gSocketBioMethod);
  gSocketBioMethod = nullptr;
}

// Not made by this bundle yet: every maker answers failure.
Q7SLI_EXPORT void* SLCTRSAKey(int) { return nullptr; }
Q7SLI_EXPORT void SLDTRSAKey(void*) {}
Q7SLI_EXPORT void* SLCTx509CSR() { return nullptr; }
Q7SLI_EXPORT void SLDTx509CSR(void*) {}
Q7SLI_EXPORT void* SLCTDigest() { return nullptr; }
Q7SLI_EXPORT void SLDTDigest(void*) {}
Q7SLI_EXPORT void* SLCTx509(int, const void*) { return nullptr; }
Q7SLI_EXPORT void SLDTx509(void*) {}

Q7SLI_EXPORT SecureSocket* SLCTSSLSocket() {
  if (gSocketBioMethod == nullptr) return nullptr;
  return &NewBundleSocket(-1)->base;
}

Q7SLI_EXPORT SecureSocket* SLCTSSLSocketFromSock(const server::SslSocketFromSockArgs* args) {
  if (gSocketBioMethod == nullptr || args == nullptr || args->descriptor < 0) return nullptr;
  return &NewBundleSocket(args->descriptor)->base;
}

Q7SLI_EXPORT void SLDTSSLSocket(SecureSocket* socket) {
  if (socket == nullptr) return;
  BundleSocket* s = AsBundle(socket);
  if (s->ssl != nullptr) {
    // One close alert if it can go now; a peer that never reads it costs
    // nothing.
    if (s->handshakeDone && !s->failed) SSL_shutdown(s->ssl);
    SSL_free(s->ssl);
    ERR_clear_error();
  }
  SSL_CTX_free(s->context);
  if (s->fd >= 0) ::close(s->fd);
  delete s;
}
