// A reply as any web server, or anyone posing as one, could send it to the
// SOAP client: the bytes come through a scripted stream to the HTTP client's
// reply reader (the status line and heads, 100 Continue, exact lengths,
// chunks, bodies read to the close). Whatever the bytes, the reader must end,
// never hold more than the reply cap, keep a complete head ending in its
// blank line, and read no body after an incomplete head. The first byte
// picks how the stream ends: with no bytes or with an error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/services/soap/HttpReplyReader.h"
#include "server/services/soap/ScriptedHttpStream.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_http_reply: %s\n", what);
  std::abort();
}

constexpr SInt64 kFuzzReplyCap = 256 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace server;
  if (size == 0) return 0;
  ScriptedHttpStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  stream.failAtEnd = (data[0] & 1) ? OSErr(-10002) : OSErr(0);
  HttpReply reply;
  const OSErr err = ReadHttpReply(stream, kFuzzReplyCap, &reply);
  Check(SInt64(reply.head.size() + reply.body.size()) <= kFuzzReplyCap, "within the cap");
  Check(stream.largestRead <= kFuzzReplyCap, "no read past the cap was asked for");
  if (reply.headComplete) {
    Check(reply.head.size() >= 2 && reply.head.compare(reply.head.size() - 2, 2, "\r\n") == 0,
          "a complete head ends with its blank line");
    Check(HttpStatusOfHead(reply.head) != 100, "a 100 head is never kept");
  } else {
    Check(reply.body.empty(), "no body after an incomplete head");
  }
  Check(err == noErr || err == kHttpErrReplyTooLarge || err == -10002, "known results only");
  (void)GetContentLength(reply.head);
  (void)HttpStatusLineOfHead(reply.head);
  return 0;
}
