// The SSL bundle: TLS sockets over OpenSSL 3, loaded by the server at run
// time. Every socket is non-blocking; OpenSSL's WANT_READ and WANT_WRITE are
// answered as "would block", and the handshake runs inside the first
// receives and sends. TLS 1.2 is the oldest version spoken, renegotiation is
// refused, and the shutdown sends its alert once and never waits.
//
// RSA keys, certificate requests, certificates and SHA-256 digests are
// objects with tables of their own. Keys encrypt and decrypt with PKCS#1
// v1.5 padding block by block, so BLOBs encrypted by other builds of the
// bundle still decrypt. Every call clears OpenSSL's error queue before it
// answers: the sockets read that queue to tell "would block" from failure.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// --- Keys, requests, certificates and digests.

// An export into the caller's buffer, by the rule of SslBundleInterface.h.
int ExportText(const std::string& text, void* buffer, std::size_t* length) {
  if (text.empty()) return -1;
  const std::size_t room = *length;
  *length = text.size();
  if (buffer == nullptr) return 0;
  if (room < text.size()) return -1;
  std::memcpy(buffer, text.data(), text.size());
  return 0;
}

// The PEM text a write routine puts into a memory BIO; empty on failure.
template <typename Write>
std::string PemText(Write write) {
  std::string text;
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio != nullptr && write(bio) == 1) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    if (size > 0) text.assign(data, static_cast<std::size_t>(size));
  }
  BIO_free(bio);
  ERR_clear_error();
  return text;
}

std::vector<unsigned char> FileBytes(const char* path) {
  std::vector<unsigned char> bytes;
  if (path == nullptr || *path == 0) return bytes;
  BIO* bio = BIO_new_file(path, "rb");
  if (bio == nullptr) {
    ERR_clear_error();
    return bytes;
  }
  unsigned char piece[4096];
  int got = 0;
  while ((got = BIO_read(bio, piece, sizeof piece)) > 0)
    bytes.insert(bytes.end(), piece, piece + got);
  BIO_free(bio);
  ERR_clear_error();
  return bytes;
}

// A key of either selection from PEM or DER, in any of the structures
// OpenSSL knows (PKCS#8, PKCS#1, SubjectPublicKeyInfo).
EVP_PKEY* DecodeKey(const void* bytes, std::size_t length, int selection) {
  if (bytes == nullptr || length == 0) return nullptr;
  EVP_PKEY* key = nullptr;
  OSSL_DECODER_CTX* decoder =
      OSSL_DECODER_CTX_new_for_pkey(&key, nullptr, nullptr, nullptr, selection, nullptr, nullptr);
  if (decoder != nullptr) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::size_t left = length;
    if (OSSL_DECODER_from_data(decoder, &data, &left) != 1) {
      EVP_PKEY_free(key);
      key = nullptr;
    }
  }
  OSSL_DECODER_CTX_free(decoder);
  ERR_clear_error();
  return key;
}

struct BundleKey {
  server::SslRsaKey base;
  EVP_PKEY* key = nullptr;
};

BundleKey* AsKey(server::SslRsaKey* key) { return reinterpret_cast<BundleKey*>(key); }

const server::SslRsaKeyOps& BundleKeyOps();

BundleKey* NewBundleKey() {
  auto* key = new BundleKey;
  key->base.ops = &BundleKeyOps();
  return key;
}

int KeySize(server::SslRsaKey* key) {
  EVP_PKEY* k = AsKey(key)->key;
  return k != nullptr ? EVP_PKEY_get_size(k) : 0;
}

// Replaces the held key; -1 (the old one kept) when nothing was decoded.
int TakeKey(server::SslRsaKey* key, EVP_PKEY* decoded) {
  if (decoded == nullptr) return -1;
  EVP_PKEY_free(AsKey(key)->key);
  AsKey(key)->key = decoded;
  return 0;
}

int KeyLoadPrivate(server::SslRsaKey* key, const void* bytes, std::size_t length) {
  return TakeKey(key, DecodeKey(bytes, length, EVP_PKEY_KEYPAIR));
}

int KeyLoadPublic(server::SslRsaKey* key, const void* bytes, std::size_t length) {
  // A private key's text holds its public half as well.
  EVP_PKEY* decoded = DecodeKey(bytes, length, EVP_PKEY_PUBLIC_KEY);
  if (decoded == nullptr) decoded = DecodeKey(bytes, length, EVP_PKEY_KEYPAIR);
  return TakeKey(key, decoded);
}

int KeyLoadFile(server::SslRsaKey* key, const char* path) {
  const std::vector<unsigned char> bytes = FileBytes(path);
  return KeyLoadPrivate(key, bytes.data(), bytes.size());
}

int KeyExportPublic(server::SslRsaKey* key, void* buffer, std::size_t* length) {
  EVP_PKEY* k = AsKey(key)->key;
  if (k == nullptr) return -1;
  return ExportText(PemText([k](BIO* bio) { return PEM_write_bio_PUBKEY(bio, k); }), buffer,
                    length);
}

int KeyExportPrivate(server::SslRsaKey* key, void* buffer, std::size_t* length) {
  EVP_PKEY* k = AsKey(key)->key;
  if (k == nullptr) return -1;
  return ExportText(PemText([k](BIO* bio) {
                      return PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr,
                                                      nullptr);
                    }),
                    buffer, length);
}

enum class RsaStep { kSign, kEncrypt, kDecrypt, kRecover };

// One block through the primitive; the bytes written, or -1.
long RsaBlock(EVP_PKEY_CTX* context, RsaStep step, const unsigned char* in, std::size_t inLength,
              unsigned char* out, std::size_t room) {
  std::size_t written = room;
  int result = 0;
  switch (step) {
    case RsaStep::kSign: result = EVP_PKEY_sign(context, out, &written, in, inLength); break;
    case RsaStep::kEncrypt: result = EVP_PKEY_encrypt(context, out, &written, in, inLength); break;
    case RsaStep::kDecrypt: result = EVP_PKEY_decrypt(context, out, &written, in, inLength); break;
    case RsaStep::kRecover:
      result = EVP_PKEY_verify_recover(context, out, &written, in, inLength);
      break;
  }
  return result == 1 ? static_cast<long>(written) : -1;
}

EVP_PKEY_CTX* RsaContext(EVP_PKEY* key, RsaStep step) {
  if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
  if (context == nullptr) return nullptr;
  int ready = 0;
  switch (step) {
    case RsaStep::kSign: ready = EVP_PKEY_sign_init(context); break;
    case RsaStep::kEncrypt: ready = EVP_PKEY_encrypt_init(context); break;
    case RsaStep::kDecrypt: ready = EVP_PKEY_decrypt_init(context); break;
    case RsaStep::kRecover: ready = EVP_PKEY_verify_recover_init(context); break;
  }
  if (ready != 1 || EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) != 1) {
    EVP_PKEY_CTX_free(context);
    return nullptr;
  }
  return context;
}

// Runs the input through the primitive block by block. Encrypting steps take
// blocks of size - 11 bytes, decrypting steps blocks of the key's size.
void RsaRun(server::SslRsaKey* key, RsaStep step, server::SslProgressProc progress,
            void* progressData, const void* input, std::size_t inputLength, void* output,
            std::size_t* outputLength) {
  const std::size_t room = *outputLength;
  *outputLength = 0;
  EVP_PKEY_CTX* context = RsaContext(AsKey(key)->key, step);
  const int size = KeySize(key);
  const bool encrypting = step == RsaStep::kSign || step == RsaStep::kEncrypt;
  const long block = encrypting ? size - server::kSslRsaPaddingBytes : size;
  if (context == nullptr || block <= 0 || input == nullptr || inputLength == 0 ||
      output == nullptr || (!encrypting && inputLength % static_cast<std::size_t>(block) != 0)) {
    EVP_PKEY_CTX_free(context);
    ERR_clear_error();
    return;
  }
  const auto* in = static_cast<const unsigned char*>(input);
  auto* out = static_cast<unsigned char*>(output);
  std::size_t done = 0;
  std::size_t written = 0;
  std::vector<unsigned char> scratch(static_cast<std::size_t>(size));
  bool failed = false;
  while (done < inputLength && !failed) {
    const std::size_t piece = std::min(inputLength - done, static_cast<std::size_t>(block));
    const long got = RsaBlock(context, step, in + done, piece, scratch.data(), scratch.size());
    if (got < 0 || written + static_cast<std::size_t>(got) > room) {
      failed = true;
    } else {
      std::memcpy(out + written, scratch.data(), static_cast<std::size_t>(got));
      written += static_cast<std::size_t>(got);
      done += piece;
      if (progress != nullptr) progress(progressData);
    }
  }
  OPENSSL_cleanse(scratch.data(), scratch.size());
  EVP_PKEY_CTX_free(context);
  ERR_clear_error();
  *outputLength = failed ? 0 : written;
}

void KeyEncryptPrivate(server::SslRsaKey* key, server::SslProgressProc progress, void* data,
                       const void* in, std::size_t inLength, void* out, std::size_t* outLength) {
  RsaRun(key, RsaStep::kSign, progress, data, in, inLength, out, outLength);
}
void KeyEncryptPublic(server::SslRsaKey* key, server::SslProgressProc progress, void* data,
                      const void* in, std::size_t inLength, void* out, std::size_t* outLength) {
  RsaRun(key, RsaStep::kEncrypt, progress, data, in, inLength, out, outLength);
}
void KeyDecryptPrivate(server::SslRsaKey* key, server::SslProgressProc progress, void* data,
                       const void* in, std::size_t inLength, void* out, std::size_t* outLength) {
  RsaRun(key, RsaStep::kDecrypt, progress, data, in, inLength, out, outLength);
}
void KeyDecryptPublic(server::SslRsaKey* key, server::SslProgressProc progress, void* data,
                      const void* in, std::size_t inLength, void* out, std::size_t* outLength) {
  RsaRun(key, RsaStep::kRecover, progress, data, in, inLength, out, outLength);
}

const server::SslRsaKeyOps& BundleKeyOps() {
  static const server::SslRsaKeyOps ops = {
      KeySize,       KeyLoadFile,       KeyExportPublic,  KeyExportPrivate,  KeyLoadPrivate,
      KeyLoadPublic, KeyEncryptPrivate, KeyEncryptPublic, KeyDecryptPrivate, KeyDecryptPublic};
  return ops;
}

struct BundleRequest {
  server::SslCertificateRequest base;
  X509_REQ* request = nullptr;
};

BundleRequest* AsRequest(server::SslCertificateRequest* r) {
  return reinterpret_cast<BundleRequest*>(r);
}

int RequestAddEntry(server::SslCertificateRequest* request, int code, const char* text,
                    std::size_t length) {
  X509_NAME* name = X509_REQ_get_subject_name(AsRequest(request)->request);
  if (name == nullptr || text == nullptr || length > INT32_MAX || OBJ_nid2obj(code) == nullptr) {
    ERR_clear_error();
    return -1;
  }
  const int added = X509_NAME_add_entry_by_NID(name, code, MBSTRING_UTF8,
                                               reinterpret_cast<const unsigned char*>(text),
                                               static_cast<int>(length), -1, 0);
  ERR_clear_error();
  return added == 1 ? 0 : -1;
}

int RequestSign(server::SslCertificateRequest* request, server::SslRsaKey* key) {
  X509_REQ* r = AsRequest(request)->request;
  EVP_PKEY* k = key != nullptr ? AsKey(key)->key : nullptr;
  const bool signedOk =
      k != nullptr && X509_REQ_set_pubkey(r, k) == 1 && X509_REQ_sign(r, k, EVP_sha256()) > 0;
  ERR_clear_error();
  return signedOk ? 0 : -1;
}

int RequestExport(server::SslCertificateRequest* request, void* buffer, std::size_t* length) {
  X509_REQ* r = AsRequest(request)->request;
  return ExportText(PemText([r](BIO* bio) { return PEM_write_bio_X509_REQ(bio, r); }), buffer,
                    length);
}

const server::SslCertificateRequestOps& BundleRequestOps() {
  static const server::SslCertificateRequestOps ops = {RequestAddEntry, RequestSign, RequestExport};
  return ops;
}

struct BundleCertificate {
  server::SslCertificate base;
  X509* certificate = nullptr;
};

BundleCertificate* AsCertificate(server::SslCertificate* c) {
  return reinterpret_cast<BundleCertificate*>(c);
}

int CertificateLoadBytes(server::SslCertificate* certificate, const void* bytes,
                         std::size_t length) {
  if (bytes == nullptr || length == 0 || length > INT32_MAX) return -1;
  BIO* bio = BIO_new_mem_buf(bytes, static_cast<int>(length));
  X509* loaded = bio != nullptr ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  if (loaded == nullptr) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    loaded = d2i_X509(nullptr, &data, static_cast<long>(length));
  }
  ERR_clear_error();
  if (loaded == nullptr) return -1;
  X509_free(AsCertificate(certificate)->certificate);
  AsCertificate(certificate)->certificate = loaded;
  return 0;
}

int CertificateLoadFile(server::SslCertificate* certificate, const char* path) {
  const std::vector<unsigned char> bytes = FileBytes(path);
  return CertificateLoadBytes(certificate, bytes.data(), bytes.size());
}

int CertificateExport(server::SslCertificate* certificate, void* buffer, std::size_t* length) {
  X509* c = AsCertificate(certificate)->certificate;
  if (c == nullptr) return -1;
  return ExportText(PemText([c](BIO* bio) { return PEM_write_bio_X509(bio, c); }), buffer, length);
}

const server::SslCertificateOps& BundleCertificateOps() {
  static const server::SslCertificateOps ops = {CertificateLoadFile, CertificateLoadBytes,
                                                CertificateExport};
  return ops;
}

struct BundleDigest {
  server::SslDigest base;
  EVP_MD_CTX* context = nullptr;
};

BundleDigest* AsDigest(server::SslDigest* d) { return reinterpret_cast<BundleDigest*>(d); }

int DigestUpdate(server::SslDigest* digest, const void* bytes, std::size_t length) {
  const bool ok = EVP_DigestUpdate(AsDigest(digest)->context, bytes, length) == 1;
  ERR_clear_error();
  return ok ? 0 : -1;
}

int DigestFinish(server::SslDigest* digest, unsigned char out[server::kSslDigestLength]) {
  EVP_MD_CTX* context = AsDigest(digest)->context;
  unsigned int length = 0;
  const bool ok = EVP_DigestFinal_ex(context, out, &length) == 1 &&
                  length == server::kSslDigestLength &&
                  EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
  ERR_clear_error();
  return ok ? 0 : -1;
}

const server::SslDigestOps& BundleDigestOps() {
  static const server::SslDigestOps ops = {DigestUpdate, DigestFinish};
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

Q7SLI_EXPORT server::SslRsaKey* SLCTRSAKey(int bits) {
  if (bits != 0 && (bits < server::kSslMinimumRsaBits || bits > server::kSslMaximumRsaBits))
    return nullptr;
  BundleKey* key = NewBundleKey();
  if (bits != 0) {
    key->key = EVP_RSA_gen(static_cast<unsigned int>(bits));
    ERR_clear_error();
    if (key->key == nullptr) {
      delete key;
      return nullptr;
    }
  }
  return &key->base;
}

Q7SLI_EXPORT void SLDTRSAKey(server::SslRsaKey* key) {
  if (key == nullptr) return;
  EVP_PKEY_free(AsKey(key)->key);
  delete AsKey(key);
}

Q7SLI_EXPORT server::SslCertificateRequest* SLCTx509CSR() {
  auto* request = new BundleRequest;
  request->base.ops = &BundleRequestOps();
  request->request = X509_REQ_new();
  if (request->request == nullptr || X509_REQ_set_version(request->request, 0) != 1) {
    X509_REQ_free(request->request);
    delete request;
    ERR_clear_error();
    return nullptr;
  }
  return &request->base;
}

Q7SLI_EXPORT void SLDTx509CSR(server::SslCertificateRequest* request) {
  if (request == nullptr) return;
  X509_REQ_free(AsRequest(request)->request);
  delete AsRequest(request);
}

Q7SLI_EXPORT server::SslDigest* SLCTDigest() {
  auto* digest = new BundleDigest;
  digest->base.ops = &BundleDigestOps();
  digest->context = EVP_MD_CTX_new();
  if (digest->context == nullptr ||
      EVP_DigestInit_ex(digest->context, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(digest->context);
    delete digest;
    ERR_clear_error();
    return nullptr;
  }
  return &digest->base;
}

Q7SLI_EXPORT void SLDTDigest(server::SslDigest* digest) {
  if (digest == nullptr) return;
  EVP_MD_CTX_free(AsDigest(digest)->context);
  delete AsDigest(digest);
}

Q7SLI_EXPORT server::SslCertificate* SLCTx509(int, const server::SslCertificateArgs* arguments) {
  auto* certificate = new BundleCertificate;
  certificate->base.ops = &BundleCertificateOps();
  if (arguments != nullptr && arguments->bytes != nullptr &&
      CertificateLoadBytes(&certificate->base, arguments->bytes, arguments->length) != 0) {
    delete certificate;
    return nullptr;
  }
  return &certificate->base;
}

Q7SLI_EXPORT void SLDTx509(server::SslCertificate* certificate) {
  if (certificate == nullptr) return;
  X509_free(AsCertificate(certificate)->certificate);
  delete AsCertificate(certificate);
}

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
