// What the SSL bundle ("Q7SLI.bundle", a shared object of ours over OpenSSL)
// exports and what its objects answer. The loader and the bundle both
// include this file; nothing else of the bundle is visible to the server.
//
// The bundle exports exactly the 13 names below. A socket object carries its
// own table of operations, so the sockets need no exported name beyond their
// makers. Functions the bundle does not provide yet answer failure (a null
// object), never an object that would later misbehave.
//
// Socket operations answer at once. Receive answers the byte count, or 0 with
// the socket's last error saying why: kSslWouldBlock (also 0, the would-block
// of an idle socket) while OpenSSL waits for the network in either direction,
// kSslErrorClosed when the peer closed, kSslErrorReset after a protocol or
// certificate failure. Send answers the count or -1 with the same errors.
// The network layer counts -1 and 0 as "would block" (35) and 61 as a reset
// (54), so every code here fits that mapping.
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

// The arguments of "SLCTSSLSocketFromSock": a descriptor that the new socket
// takes over (it closes it when released).
struct SslSocketFromSockArgs {
  int descriptor;
};

extern "C" {
using SslInitializeProc = int (*)();
using SslReleaseProc = void (*)();
using SslMakeRsaKeyProc = void* (*)(int bits);
using SslFreeProc = void (*)(void* object);
using SslMakeObjectProc = void* (*)();
using SslMakeSocketProc = SecureSocket* (*)();
using SslMakeSocketFromSockProc = SecureSocket* (*)(const SslSocketFromSockArgs* args);
using SslFreeSocketProc = void (*)(SecureSocket* socket);
using SslMakeCertificateProc = void* (*)(int zero, const void* arguments);
}

// The exported names in the order they are resolved.
inline constexpr const char* kSslBundleNames[13] = {
    "SLInitialize",  "SLRelease",  "SLCTRSAKey", "SLDTRSAKey",    "SLCTx509CSR",
    "SLDTx509CSR",   "SLCTDigest", "SLDTDigest", "SLCTSSLSocket", "SLCTSSLSocketFromSock",
    "SLDTSSLSocket", "SLCTx509",   "SLDTx509"};

}  // namespace server
