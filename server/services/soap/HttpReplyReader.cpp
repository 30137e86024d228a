#include "server/services/soap/HttpReplyReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "framework/system/PStrings.h"

namespace server {

namespace {

// Position of text in block, letters compared without regard to case (the
// fields' names are case-insensitive); npos when absent.
size_t FindHttpText(const std::string& block, std::string_view text) {
  auto it = std::search(block.begin(), block.end(), text.begin(), text.end(), [](char a, char b) {
    return std::tolower(UInt8(a)) == std::tolower(UInt8(b));
  });
  return it == block.end() ? std::string::npos : size_t(it - block.begin());
}

bool HoldsChunkedCoding(const std::string& head) {
  return FindHttpText(head, "transfer-encoding: chunked") != std::string::npos;
}

// Reading through one reused buffer, counting every byte against the cap.
class ReplyPieces {
 public:
  ReplyPieces(HttpStream& stream, SInt64 maxBytes, HttpReply* reply)
      : stream_(stream), maxBytes_(maxBytes), reply_(reply), buffer_(kHttpReceivePiece + 1) {}

  // One line into *line; an empty line at the end of the stream.
  OSErr Line(std::string* line) {
    SInt32 length = 0;
    const OSErr err = stream_.Receive(buffer_.data(), &length);
    line->clear();
    if (err != noErr) return err;
    length = std::clamp<SInt32>(length, 0, kHttpLineCapacity);
    if (Passes(length)) return kHttpErrReplyTooLarge;
    line->assign(buffer_.data(), size_t(length));
    return noErr;
  }

  // Exactly `count` bytes appended to the body; a count at least a piece
  // long is read into a block of its own.
  OSErr Exact(SInt64 count, bool* ended) {
    *ended = false;
    if (Passes(count)) return kHttpErrReplyTooLarge;
    std::vector<char> own;
    char* into = buffer_.data();
    if (count >= kHttpReceivePiece) {
      own.resize(size_t(count));
      into = own.data();
    }
    SInt32 length = SInt32(count);
    const OSErr err = stream_.Receive(into, &length);
    if (err != noErr) return err;
    length = std::clamp<SInt32>(length, 0, SInt32(count));
    *ended = length == 0;
    reply_->body.append(into, size_t(length));
    return noErr;
  }

  // What has arrived, at most one piece; *ended at the end of the stream.
  OSErr Available(bool* ended) {
    SInt32 length = -kHttpReceivePiece;
    const OSErr err = stream_.Receive(buffer_.data(), &length);
    *ended = true;
    if (err != noErr) return err;
    length = std::clamp<SInt32>(length, 0, kHttpReceivePiece);
    if (length == 0) return noErr;
    if (Passes(length)) return kHttpErrReplyTooLarge;
    *ended = false;
    reply_->body.append(buffer_.data(), size_t(length));
    return noErr;
  }

 private:
  bool Passes(SInt64 more) const {
    return SInt64(reply_->head.size()) + SInt64(reply_->body.size()) + more > maxBytes_;
  }

  HttpStream& stream_;
  SInt64 maxBytes_;
  HttpReply* reply_;
  std::vector<char> buffer_;
};

OSErr ReadHttpHead(ReplyPieces& pieces, HttpReply* reply) {
  std::string line;
  for (;;) {
    const OSErr err = pieces.Line(&line);
    // A peer that closes inside the head ends it early, whether its stream
    // says so with no bytes or with an error: what came is kept, no body
    // is read.
    if (err == kHttpErrReplyTooLarge) return err;
    if (err != noErr) return reply->head.empty() ? err : OSErr(noErr);
    if (line.empty()) return noErr;
    reply->head += line;
    if (line != "\r\n") continue;
    if (HttpStatusOfHead(reply->head) != 100) {
      reply->headComplete = true;
      return noErr;
    }
    reply->head.clear();
  }
}

OSErr ReadChunkedBody(ReplyPieces& pieces) {
  std::string line;
  for (;;) {
    OSErr err = pieces.Line(&line);
    if (err == noErr && line == "\r\n") err = pieces.Line(&line);
    if (err != noErr) return err;
    if (line.empty()) return noErr;
    const SInt64 size = ParseChunkSize(line);
    if (size == 0) return noErr;  // trailers are not read
    bool ended = false;
    err = pieces.Exact(size, &ended);
    if (err != noErr || ended) return err;
  }
}

OSErr ReadBodyToEnd(ReplyPieces& pieces) {
  bool ended = false;
  OSErr err = noErr;
  while (!ended && err == noErr) err = pieces.Available(&ended);
  return err;
}

}  // namespace

SInt32 GetContentLength(const std::string& head) {
  if (HoldsChunkedCoding(head)) return -1;
  constexpr std::string_view kField = "Content-Length:";
  const size_t at = FindHttpText(head, kField);
  if (at == std::string::npos) return -1;
  const size_t start = at + kField.size();
  const size_t cr = head.find('\r', start);
  if (cr == std::string::npos || cr - start > 80) return -1;
  Str255 text;
  text[0] = UInt8(cr - start);
  std::memcpy(text + 1, head.data() + start, text[0]);
  return PStringToLong(text);
}

SInt64 ParseChunkSize(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) i += 2;
  constexpr SInt64 kSaturated = SInt64(1) << 40;
  SInt64 value = 0;
  for (; i < line.size() && std::isxdigit(UInt8(line[i])); ++i) {
    const char c = char(std::tolower(UInt8(line[i])));
    value = std::min(kSaturated, value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10));
  }
  return value;
}

SInt32 HttpStatusOfHead(const std::string& head) {
  const size_t space = head.find(' ');
  if (space == std::string::npos || space + 4 > head.size()) return 0;
  SInt32 status = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    if (!std::isdigit(UInt8(head[i]))) return 0;
    status = status * 10 + (head[i] - '0');
  }
  return status;
}

std::string HttpStatusLineOfHead(const std::string& head) {
  const size_t cr = head.find('\r');
  if (cr == std::string::npos) return {};
  return head.substr(0, std::min<size_t>(cr, 254));
}

OSErr ReadHttpReply(HttpStream& stream, SInt64 maxBytes, HttpReply* reply) {
  *reply = HttpReply{};
  ReplyPieces pieces(stream, maxBytes, reply);
  OSErr err = ReadHttpHead(pieces, reply);
  if (err != noErr || !reply->headComplete) return err;
  const SInt32 length = GetContentLength(reply->head);
  if (length > 0) {
    bool ended = false;
    return pieces.Exact(length, &ended);
  }
  if (length == 0) return noErr;
  // A chunked body or one read to the close keeps what came before a
  // failing read; only the cap is reported.
  err = HoldsChunkedCoding(reply->head) ? ReadChunkedBody(pieces) : ReadBodyToEnd(pieces);
  return err == kHttpErrReplyTooLarge ? err : OSErr(noErr);
}

OSErr ReadTunnelReply(HttpStream& stream, std::string* statusLine, SInt32* status) {
  HttpReply reply;
  // A proxy's answer to CONNECT has no body worth keeping: a small cap.
  ReplyPieces pieces(stream, 64 * 1024, &reply);
  const OSErr err = ReadHttpHead(pieces, &reply);
  *statusLine = HttpStatusLineOfHead(reply.head);
  *status = HttpStatusOfHead(reply.head);
  return err;
}

}  // namespace server
