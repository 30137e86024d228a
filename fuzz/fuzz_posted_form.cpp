// A posted form as a visitor could send it: the first byte says whether the
// body is URL-encoded (even) or multipart (odd), and for multipart the next
// bytes up to the first NUL are the boundary; the rest is the body. The
// parser must end, read nothing outside the body and hand over only what
// the body holds: every multipart field's name and every uploaded file are
// bytes of the body, and there are never more fields than separators.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Memory.h"
#include "server/web/protocol/WebPostedForms.h"

namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_posted_form: %s\n", what);
  std::abort();
}

struct Seen {
  const std::string* body = nullptr;
  bool multipart = false;
  size_t fields = 0;
};

void Receive(const std::string& name, const std::string& value, bool isFile, void* data) {
  Seen& seen = *static_cast<Seen*>(data);
  ++seen.fields;
  if (!seen.multipart) {
    Check(!isFile, "a URL-encoded field is never a file");
    return;
  }
  Check(seen.body->find(name) != std::string::npos, "a part's name is in the body");
  if (isFile) Check(seen.body->find(value) != std::string::npos, "a file is in the body");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool multipart = (data[0] & 1) != 0;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  Handle boundary = nullptr;
  if (multipart) {
    const size_t end = rest.find('\0');
    const std::string marker = rest.substr(0, std::min<size_t>(end, 255));
    if (marker.empty()) return 0;
    rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
    boundary = NewHandle(Size(marker.size()));
    if (boundary == nullptr) return 0;
    std::memcpy(*boundary, marker.data(), marker.size());
  }
  Seen seen;
  seen.body = &rest;
  seen.multipart = multipart;
  server::ParseMultipartForm(rest, boundary, Receive, &seen);
  const size_t separators = multipart ? size_t(std::count(rest.begin(), rest.end(), (*boundary)[0]))
                                      : size_t(std::count(rest.begin(), rest.end(), '&')) + 1;
  Check(seen.fields <= separators, "no more fields than separators");
  if (boundary != nullptr) DisposeHandle(boundary);
  return 0;
}
