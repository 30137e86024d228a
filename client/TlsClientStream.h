// The client side of TLS over one connected, non-blocking socket, for the
// transport of ClientConnection.h: OpenSSL 3 (libssl) directly.
//
// What it enforces, whatever the caller asks: TLS 1.2 at least and no
// renegotiation. By default the server's certificate must chain to the
// system's trust store or to the CA file given, and must name the host the
// caller meant (its DNS name, or its IP address when the caller gave a
// numeric one). With verification off every certificate is accepted, but its
// SHA-256 fingerprint is still known, so that a person can compare it with
// the one the server's operator publishes.
//
// Every call returns at once: the steps tell the caller whether the socket
// must become readable or writable before the call is worth repeating.
// Writes go out with MSG_NOSIGNAL through a socket method of our own, so a
// peer that went away gives an error and never SIGPIPE.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct x509_st;  // OpenSSL's X509

namespace q7client {

struct TlsClientOptions {
  // False: accept any certificate (no chain, no name check).
  bool verify = true;
  // A PEM file of certificates trusted besides the system's store (a
  // private CA, or a server's self-signed certificate); empty: none.
  std::string caFile;
  // What the certificate must name: a host name, or a dotted IPv4 address.
  // Empty: the address connected to.
  std::string serverName;
};

enum class TlsStep {
  kDone,       // the call did its work
  kWantRead,   // repeat once the socket is readable
  kWantWrite,  // repeat once the socket is writable
  kClosed,     // the peer ended the stream (cleanly or not)
  kFailed,     // a protocol error or a refused certificate: see error()
};

class TlsClientStream {
 public:
  TlsClientStream();
  ~TlsClientStream();
  TlsClientStream(const TlsClientStream&) = delete;
  TlsClientStream& operator=(const TlsClientStream&) = delete;

  // Makes the context and the session over `socket` (which stays the
  // caller's). False, with error() set, when the CA file cannot be read or
  // OpenSSL cannot be set up; nothing has been sent then.
  [[nodiscard]] bool Start(int socket, const TlsClientOptions& options);
  // Moves the handshake on; kDone once it is complete and the certificate
  // accepted.
  TlsStep Handshake();
  // Reads decrypted bytes (*got of them on kDone, never 0 then).
  TlsStep Read(void* buffer, size_t capacity, size_t* got);
  // Writes up to `length` bytes (*written of them on kDone). A repeated
  // call after kWant... must offer at least the bytes offered before, in the
  // same order; the buffer may have moved.
  TlsStep Write(const void* data, size_t length, size_t* written);
  // One close_notify, if the socket takes it at once; nothing waits.
  void Shutdown();
  // Decrypted or undecrypted bytes held inside the stream, which a poll of
  // the socket does not see.
  bool HasBufferedInput() const;

  // Why the last kFailed came (or Start failed), in words.
  const std::string& error() const { return error_; }
  // True when that failure was the certificate's.
  bool certificateRefused() const { return certificateRefused_; }
  // The server certificate's SHA-256 as "AB:CD:..." (empty until the
  // server sent one); kept when the certificate was refused too.
  const std::string& fingerprint() const { return fingerprint_; }

  // For the verification callback: notes the server's own certificate.
  void NoteServerCertificate(x509_st* certificate);

 private:
  struct OpenSsl;
  TlsStep Classify(int result, const char* during);
  void NoteFingerprint();

  std::unique_ptr<OpenSsl> ssl_;
  bool verify_ = true;
  std::string error_;
  bool certificateRefused_ = false;
  std::string fingerprint_;
};

// Whether a CA file holds at least one certificate that OpenSSL reads; the
// reason when not. For a caller that checks what a person named before it
// connects.
[[nodiscard]] bool CheckCaFile(const std::string& path, std::string* error);

// SHA-256 bytes as the openssl command line prints a fingerprint:
// upper-case hex pairs joined by ':'.
std::string FingerprintText(const unsigned char* digest, size_t length);

}  // namespace q7client
