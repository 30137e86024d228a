// Reading one HTTP/1.1 reply: the head line by line (a 100 Continue head is
// dropped and the next one read), then the body by the head's rules: an
// exact Content-Length, chunks, or everything until the peer closes.
//
// The reader works on an HttpStream, so the network host's streams and the
// tests' scripted ones drive the same code. Every size the peer announces
// (a Content-Length, a chunk size) and every byte that arrives is checked
// against the reply cap before anything is allocated for it: a server can
// never make the client hold more than the cap.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

// A reply that would pass the cap; the exchange ends with it and closes the
// connection.
inline constexpr OSErr kHttpErrReplyTooLarge = -10040;
// A proxy that did not answer its tunnel request with 200.
inline constexpr OSErr kHttpErrTunnelRefused = -10041;

// The receive buffer's size and the largest piece a read asks for; chunks
// at least this big get a block of their own.
inline constexpr SInt32 kHttpReceivePiece = 32768;
// The largest line one line read answers.
inline constexpr SInt32 kHttpLineCapacity = 30000;

// The bytes of one reply as they arrive.
class HttpStream {
 public:
  virtual ~HttpStream() = default;
  // As the network host reads: *length 0 one line up to and including CR LF
  // (buffer holds kHttpLineCapacity bytes), N above 0 exactly N bytes, -N
  // what has arrived, at most N. *length receives the bytes read; 0 at the
  // end of the stream.
  [[nodiscard]] virtual OSErr Receive(void* buffer, SInt32* length) = 0;
};

struct HttpReply {
  std::string head;  // status line and fields up to and including the blank line
  std::string body;
  bool headComplete = false;
};

// The body length the head announces: -1 for chunked coding or no
// "Content-Length:"; -1 too when the value is longer than 80 characters or
// no CR follows it; else the value read by PStringToLong's rules.
SInt32 GetContentLength(const std::string& head);
// A chunk-size line: leading spaces skipped, an optional "0x", then hex
// digits in either case up to the first other character; no digits give 0.
// The value saturates at 2^40, beyond any cap.
SInt64 ParseChunkSize(const std::string& line);
// The three characters after the head's first space as a number; 0 when
// they are not there.
SInt32 HttpStatusOfHead(const std::string& head);
// The head's bytes before its first CR (at most 254); empty without one.
std::string HttpStatusLineOfHead(const std::string& head);

// Reads head and body into *reply. Answers 0 (a head the peer ended early is
// still 0, without a body), the stream's error while reading the head or an
// exact body, or kHttpErrReplyTooLarge once the reply (head and body) would
// pass maxBytes. Errors ending a chunked or read-to-the-end body are not
// reported: the reply keeps what came.
[[nodiscard]] OSErr ReadHttpReply(HttpStream& stream, SInt64 maxBytes, HttpReply* reply);

// Reads a proxy's answer to a tunnel request up to its blank line (or the
// end of the stream). Answers the stream's error or 0 with *statusLine the
// answer's first line.
[[nodiscard]] OSErr ReadTunnelReply(HttpStream& stream, std::string* statusLine, SInt32* status);

}  // namespace server
