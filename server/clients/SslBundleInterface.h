// What the SSL bundle ("Q7SLI.bundle", a shared object of ours over OpenSSL)
// exports and what its objects answer. The loader and the bundle both
// include this file; nothing else of the bundle is visible to the server.
//
// The bundle exports exactly the 13 names below. A socket object carries its
// own table of operations, so the sockets need no exported name beyond their
// makers. A maker that cannot make its object answers null, never an object
// that would later misbehave.
//
// Socket operations answer at once. Receive answers the byte count, or 0 with
// the socket's last error saying why: kSslWouldBlock (also 0, the would-block
// of an idle socket) while OpenSSL waits for the network in either direction,
// kSslErrorClosed when the peer closed, kSslErrorReset after a protocol or
// certificate failure. Send answers the count or -1 with the same errors.
// The network layer counts -1 and 0 as "would block" (35) and 61 as a reset
// (54), so every code here fits that mapping.
//
// Keys, certificate requests, certificates and digests carry their own tables
// of operations too. Texts that cross this boundary are PEM: keys as
// "PRIVATE KEY" (PKCS#8) and "PUBLIC KEY", requests as "CERTIFICATE
// REQUEST"; loading also takes the PKCS#1 forms and DER. An export into a
// buffer takes the buffer's size in *length: a null buffer asks for the size
// the export needs (answered in *length, 0), a buffer too small answers -1
// with the size needed, else the text is written and *length is its size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace server {

// The "setting 5" given to client/server sockets, and the 5 of a bundle
// listen: both values of ours.
inline constexpr int kSslSettingClientServer = 5;
inline constexpr int kSslListenBacklog = 5;

inline constexpr int kSslWouldBlock = -1;
inline constexpr int kSslNoError = 0;
inline constexpr int kSslErrorReset = 54;
inline constexpr int kSslErrorRefused = 61;  // handshake or verification failed
inline constexpr int kSslErrorClosed = 57;   // the peer closed (not connected)
inline constexpr int kSslErrorInvalid = 22;  // bad argument or state

// SHA-256 digest length of a certificate fingerprint.
inline constexpr std::size_t kSslFingerprintLength = 32;

struct SecureSocket;

struct SecureSocketOps {
  // Makes the descriptor non-blocking. 0, or -1.
  int (*setNonBlocking)(SecureSocket* socket);
  // Creates the socket's descriptor when it has none and binds it to
  // address:port (host order, 0 any). 0, or -1.
  int (*bind)(SecureSocket* socket, std::uint32_t address, std::uint16_t port);
  // Listens with the PEM private key and certificate; the server side of
  // every accepted connection uses them. 0, or -1 (the key or certificate
  // unusable, or they do not match).
  int (*listen)(SecureSocket* socket, const char* keyPem, const char* certificatePem, int backlog);
  // One waiting connection as a server-side socket whose handshake runs in
  // its first receives and sends; null with kSslWouldBlock when none waits.
  SecureSocket* (*accept)(SecureSocket* socket);
  // Connects to address:port and runs the client side of the handshake
  // inside the following receives and sends. Port 0 and address 0 start the
  // client handshake on the descriptor already held (a wrapped socket). 0,
  // or -1 with the last error (kSslWouldBlock while the TCP connect runs).
  int (*connect)(SecureSocket* socket, std::uint32_t address, std::uint16_t port);
  long (*receive)(SecureSocket* socket, void* buffer, std::size_t count);
  long (*send)(SecureSocket* socket, const void* data, std::size_t count);
  int (*lastError)(SecureSocket* socket);
  // kSslSettingClientServer: the socket serves the client/server protocol.
  int (*setting)(SecureSocket* socket, int which);
  // Decrypted bytes that wait inside the socket: they are readable although
  // the descriptor shows nothing.
  std::size_t (*pending)(SecureSocket* socket);
  // 1 once the handshake is complete, 0 before.
  int (*handshakeDone)(SecureSocket* socket);
  // The descriptor, -1 when none.
  int (*descriptor)(SecureSocket* socket);
  // The peer certificate's SHA-256 digest. 0, or -1 without a certificate.
  int (*peerFingerprint)(SecureSocket* socket, unsigned char digest[kSslFingerprintLength]);
  // Client side: verify the peer against the system's trust store and this
  // CA file (PEM) when one is given, and against hostName when given; verify 0
  // accepts any certificate. Set before the handshake. 0, or -1.
  int (*setVerification)(SecureSocket* socket, int verify, const char* caFile,
                         const char* hostName);
};

struct SecureSocket {
  const SecureSocketOps* ops;
};

// RSA sizes a key maker accepts: below the minimum a key is factorable today,
// above the maximum OpenSSL refuses it.
inline constexpr int kSslMinimumRsaBits = 1024;
inline constexpr int kSslMaximumRsaBits = 16384;
// PKCS#1 v1.5 padding takes 11 bytes of every RSA block.
inline constexpr int kSslRsaPaddingBytes = 11;

// Called between blocks of a long encryption so that other processes run; it
// never stops the work.
using SslProgressProc = void (*)(void* data);

struct SslRsaKey;

struct SslRsaKeyOps {
  // The modulus size in bytes; 0 while the object holds no key.
  int (*size)(SslRsaKey* key);
  // Loads a private key (PEM or DER) from a file. 0, or -1.
  int (*loadFile)(SslRsaKey* key, const char* path);
  int (*exportPublic)(SslRsaKey* key, void* buffer, std::size_t* length);
  int (*exportPrivate)(SslRsaKey* key, void* buffer, std::size_t* length);
  // Loads a private or a public key from bytes (PEM or DER). 0, or -1.
  int (*loadPrivate)(SslRsaKey* key, const void* bytes, std::size_t length);
  int (*loadPublic)(SslRsaKey* key, const void* bytes, std::size_t length);
  // RSA with PKCS#1 v1.5 padding, block by block: encryption cuts the input
  // into blocks of size - 11 bytes and writes one block of `size` bytes for
  // each; decryption takes blocks of `size` bytes. *outputLength holds the
  // buffer's size and becomes the bytes written, 0 on any failure (the
  // output is then undefined). Encrypting with the private key is the
  // signature primitive, which a public key recovers.
  void (*encryptPrivate)(SslRsaKey* key, SslProgressProc progress, void* progressData,
                         const void* input, std::size_t inputLength, void* output,
                         std::size_t* outputLength);
  void (*encryptPublic)(SslRsaKey* key, SslProgressProc progress, void* progressData,
                        const void* input, std::size_t inputLength, void* output,
                        std::size_t* outputLength);
  void (*decryptPrivate)(SslRsaKey* key, SslProgressProc progress, void* progressData,
                         const void* input, std::size_t inputLength, void* output,
                         std::size_t* outputLength);
  void (*decryptPublic)(SslRsaKey* key, SslProgressProc progress, void* progressData,
                        const void* input, std::size_t inputLength, void* output,
                        std::size_t* outputLength);
};

struct SslRsaKey {
  const SslRsaKeyOps* ops;
};

struct SslCertificateRequest;

struct SslCertificateRequestOps {
  // Adds a subject entry: code is the OpenSSL object number of the name's
  // attribute (13 common name, 14 country, 15 locality, 16 state or
  // province, 17 organisation, 18 organisational unit, 48 e-mail address),
  // the text UTF-8. 0, or -1 for an unknown code or a text the attribute
  // refuses.
  int (*addEntry)(SslCertificateRequest* request, int code, const char* text, std::size_t length);
  // Signs with the key (SHA-256), which also becomes the request's public
  // key. 0, or -1.
  int (*sign)(SslCertificateRequest* request, SslRsaKey* key);
  int (*exportPem)(SslCertificateRequest* request, void* buffer, std::size_t* length);
};

struct SslCertificateRequest {
  const SslCertificateRequestOps* ops;
};

struct SslCertificate;

struct SslCertificateOps {
  // Loads a certificate (PEM or DER) from a file or from bytes. 0, or -1.
  int (*loadFile)(SslCertificate* certificate, const char* path);
  int (*loadBytes)(SslCertificate* certificate, const void* bytes, std::size_t length);
  int (*exportPem)(SslCertificate* certificate, void* buffer, std::size_t* length);
};

struct SslCertificate {
  const SslCertificateOps* ops;
};

// "SLCTx509"'s arguments: bytes the new certificate is loaded from (none:
// an empty certificate object, to be loaded by its operations).
struct SslCertificateArgs {
  const void* bytes;
  std::size_t length;
};

// SHA-256 over the bytes given, in any number of pieces.
inline constexpr std::size_t kSslDigestLength = 32;
struct SslDigest;

struct SslDigestOps {
  int (*update)(SslDigest* digest, const void* bytes, std::size_t length);
  // Writes the digest and starts a new one. 0, or -1.
  int (*finish)(SslDigest* digest, unsigned char out[kSslDigestLength]);
};

struct SslDigest {
  const SslDigestOps* ops;
};

// The arguments of "SLCTSSLSocketFromSock": a descriptor that the new socket
// takes over (it closes it when released).
struct SslSocketFromSockArgs {
  int descriptor;
};

extern "C" {
using SslInitializeProc = int (*)();
using SslReleaseProc = void (*)();
// bits 0: an empty key object, to be loaded; else a new key pair of that
// many bits, null outside kSslMinimumRsaBits..kSslMaximumRsaBits.
using SslMakeRsaKeyProc = SslRsaKey* (*)(int bits);
using SslFreeRsaKeyProc = void (*)(SslRsaKey* key);
using SslMakeRequestProc = SslCertificateRequest* (*)();
using SslFreeRequestProc = void (*)(SslCertificateRequest* request);
using SslMakeDigestProc = SslDigest* (*)();
using SslFreeDigestProc = void (*)(SslDigest* digest);
using SslMakeSocketProc = SecureSocket* (*)();
using SslMakeSocketFromSockProc = SecureSocket* (*)(const SslSocketFromSockArgs* args);
using SslFreeSocketProc = void (*)(SecureSocket* socket);
// zero is 0; arguments may be null. Null when the bytes do not load.
using SslMakeCertificateProc = SslCertificate* (*)(int zero, const SslCertificateArgs* arguments);
using SslFreeCertificateProc = void (*)(SslCertificate* certificate);
}

// The exported names in the order they are resolved.
inline constexpr const char* kSslBundleNames[13] = {
    "SLInitialize",  "SLRelease",  "SLCTRSAKey", "SLDTRSAKey",    "SLCTx509CSR",
    "SLDTx509CSR",   "SLCTDigest", "SLDTDigest", "SLCTSSLSocket", "SLCTSSLSocketFromSock",
    "SLDTSSLSocket", "SLCTx509",   "SLDTx509"};

}  // namespace server
