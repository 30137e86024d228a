// A request head as a browser, or anyone, could send it: the input is the
// request buffer that the web process hands to the parser. The parse must
// end, allocate within the head's bounds and leave a context that holds to
// its rules whatever the bytes: no more fields than a head may carry, a body
// length that is absent (-1) or within the body limit (none when the request
// is refused, whose status names its reason), a path without the
// session suffix, credentials of at most 31 bytes. The same bytes then go
// through the reader of the heads that methods write in front of their
// output, and the reply head is written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/system/HandleBuffer.h"
#include "platform/Memory.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "server/web/protocol/WebTaskFields.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_web_request: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace server;
  if (size > size_t(kMaxRequestHead)) return 0;
  VWebContext context;
  const bool valid = context.ParseRequest(data, SInt32(size));
  Check(context.GetRequestCount() == 1, "one request counted");
  Check(valid == context.RequestLineValid(), "the answer is the flag");
  Check(valid || context.GetMethod() == kWebMethodInvalid, "an invalid request has no method");
  Check(context.CountHeaderFields() <= kMaxRequestFields, "at most a hundred fields");
  const WebRequestSettings& settings = CurrentWebRequestSettings();
  Check(context.GetContentLength() >= -1 && context.GetContentLength() <= settings.maxBody,
        "body length within its limit");
  const SInt16 refusal = context.RefusalStatus();
  Check(refusal == 0 || refusal == 400 || refusal == 411 || refusal == 413 || refusal == 431,
        "a refusal answers with the status of its reason");
  Check(refusal == 0 || context.GetContentLength() == -1, "a refused request has no body to read");
  Check(context.GetPath().find("##") == std::string::npos, "the suffix is cut out of the path");
  Check(context.GetUserName().size() <= 31 && context.GetPassword().size() <= 31,
        "credentials of at most 31 bytes");
  (void)context.GetFullUrl();
  (void)context.GetSoapKind();
  (void)context.GetFormData();
  for (SInt32 i = 0; i < context.CountHeaderFields(); ++i) {
    std::string name, value;
    Check(context.GetHeaderFieldAt(i, &name, &value), "every counted field is there");
    DateTimeRec date;
    (void)ParseHttpDate(value, &date);
  }
  if (Handle boundary = GetMultipartBoundary(data, SInt32(size))) {
    Check(GetHandleSize(boundary) < 256, "a boundary under 256 bytes");
    DisposeHandle(boundary);
  }

  VHTTPHeader& head = context.ReplyHead();
  const SInt32 used = head.ParseReplyHead(data, SInt32(size));
  Check(used >= 0 && size_t(used) <= size, "a reply head uses bytes it was given");
  HandleBuffer buffer;
  if (InitHandleBuffer(&buffer, 0, 1) == noErr) {
    (void)head.WriteReplyHead(&buffer);
    const std::string written(reinterpret_cast<const char*>(LockBufferData(&buffer)),
                              size_t(GetBufferLength(&buffer)));
    Check(written.find("\r\n\r\n") == written.size() - 4, "the head ends once, at its end");
    DisposeHandleBuffer(&buffer);
  }
  context.Reset();
  Check(context.GetRequestCount() == 1, "the count survives a reset");
  return 0;
}
