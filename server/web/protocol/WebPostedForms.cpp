// Posted forms. A browser sends a form URL-encoded ("a=1&b=2", in the
// body or the query) or, when it uploads files, as multipart/form-data:
// parts between "--" boundary lines, each with a head of its own. The
// parser hands each field to a callback; AssignFormVariable is the one
// that stores fields into the running process's variables.
//
// Only process variables take posted values: a visitor of the site must
// not reach the interprocess variables that the server's own processes
// share, nor fields, commands or methods that a name might tokenize as.
#include "server/web/protocol/WebPostedForms.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string_view>

#include "language/core/LangValue.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/TokenizedCode.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/WebMethods.h"

namespace server {

namespace {

constexpr size_t kPostedNameLimit = 80;
constexpr std::string_view kDispositionHead = "Content-Disposition: form-data; name";
constexpr std::string_view kFileMark = "; filename";

Handle HandleOfBytes(std::string_view bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (h != nullptr && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

std::string BytesOfHandle(Handle h) {
  if (h == nullptr) return {};
  return std::string(*h, size_t(GetHandleSize(h)));
}

// %-decoded, then from the browser's character set into the program's.
std::string DecodeFormText(std::string_view text, bool urlEncoded) {
  Handle bytes = HandleOfBytes(text);
  if (bytes == nullptr) return {};
  if (urlEncoded) {
    Handle decoded = URLDecode(bytes);
    if (decoded != nullptr && decoded != bytes) {
      DisposeHandle(bytes);
      bytes = decoded;
    }
  }
  Handle converted = WebConvertIncoming(bytes);
  std::string out = BytesOfHandle(converted != nullptr ? converted : bytes);
  if (converted != nullptr && converted != bytes) DisposeHandle(converted);
  DisposeHandle(bytes);
  return out;
}

void ParseUrlEncoded(std::string_view data, FormFieldCallback callback, void* userData) {
  size_t at = 0;
  while (at < data.size()) {
    size_t end = data.find('&', at);
    if (end == std::string_view::npos) end = data.size();
    const std::string_view field = data.substr(at, end - at);
    const size_t equals = field.find('=');
    // A field without a name, or without "=", ends the form.
    if (equals == std::string_view::npos || equals == 0) return;
    std::string name(field.substr(0, equals));
    if (const size_t dot = name.find('.'); dot != std::string::npos) name[dot] = '_';
    callback(DecodeFormText(name, true), DecodeFormText(field.substr(equals + 1), true), false,
             userData);
    at = end + 1;
  }
}

void ParseMultipart(std::string_view data, std::string_view boundary, FormFieldCallback callback,
                    void* userData) {
  size_t at = data.find(boundary);
  while (at != std::string_view::npos) {
    const size_t partStart = at + boundary.size();
    const size_t next = data.find(boundary, partStart);
    if (next == std::string_view::npos) return;
    // The part runs to the last CR before the next boundary.
    const std::string_view span = data.substr(partStart, next - partStart);
    const size_t lastCr = span.rfind('\r');
    const std::string_view part = lastCr == std::string_view::npos ? span : span.substr(0, lastCr);
    size_t headEnd = part.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) headEnd = part.size();
    const std::string_view head = part.substr(0, headEnd);
    const size_t disposition = head.find(kDispositionHead);
    if (disposition == std::string_view::npos) return;
    const size_t open = part.find('"', disposition + kDispositionHead.size());
    const size_t close = open == std::string_view::npos ? open : part.find('"', open + 1);
    if (close == std::string_view::npos) return;
    const std::string name(part.substr(open + 1, close - open - 1));
    // The value starts after the head's empty line, byte for byte: an
    // uploaded file may well begin with a line end of its own.
    size_t valueStart = headEnd + 4;
    if (headEnd == part.size()) {
      valueStart = close + 1;
      while (valueStart < part.size() && (part[valueStart] == '\r' || part[valueStart] == '\n'))
        ++valueStart;
    }
    const std::string_view value = part.substr(std::min(valueStart, part.size()));
    if (head.find(kFileMark) != std::string_view::npos)
      callback(name, std::string(value), true, userData);
    else
      callback(DecodeFormText(name, false), DecodeFormText(value, false), false, userData);
    at = next;
  }
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(UInt8(x)) == std::tolower(UInt8(y));
         });
}

// The names refused once, so a form posted again and again logs them once.
std::set<std::string>& RefusedNames() {
  static std::set<std::string> names;
  return names;
}

void LogRefusedName(const std::string& name) {
  if (RefusedNames().size() > 1000 || !RefusedNames().insert(name).second) return;
  platform::Logf(platform::LogLevel::kWarning,
                 "a posted field \"%s\" names no process variable: it is ignored",
                 platform::LogTextFromStructure(name).c_str());
}

// The process variable (or element of one) a posted name designates: the
// name alone, or the name, "{", a number and "}".
bool PostedVariable(const std::string& name, VariableRef* ref) {
  Handle code = language::TokenizeText(nullptr, name.data(), SInt16(name.size()));
  if (code == nullptr) return false;
  language::CodeToken tokens[5];
  SInt16 position = 0;
  int count = 0;
  for (; count < 5; ++count) {
    language::NextToken(code, &tokens[count], &position);
    if (language::TokenKind(tokens[count].bytes) == language::kTokEndOfLine) break;
  }
  DisposeHandle(code);
  const UInt8* variable = tokens[0].bytes;
  if (count < 1 || language::TokenKind(variable) != language::kTokProcessVar) return false;
  *ref = VariableRef{};
  const UInt8 length = std::min<UInt8>(variable[2], 31);
  ref->name[0] = length;
  std::memcpy(ref->name + 1, variable + 3, length);
  ref->scope = 1;
  if (count == 1) return true;
  if (count != 4 || language::TokenKind(tokens[1].bytes) != language::kTokOpenBrace ||
      language::TokenKind(tokens[2].bytes) != language::kTokConstant ||
      language::TokenKind(tokens[3].bytes) != language::kTokCloseBrace)
    return false;
  const UInt8* number = tokens[2].bytes;
  double index = -1;
  if (number[2] == language::kConstReal)
    index = language::TokenReal(number);
  else if (number[2] == language::kConstLong)
    index = double(SInt32(platform::ReadBE32(number + 4)));
  if (!(index >= 0 && index <= 2147483647.0)) return false;
  ref->elementIndex = SInt32(index);
  return true;
}

}  // namespace

void ParseMultipartForm(const std::string& data, Handle boundary, FormFieldCallback callback,
                        void* userData) {
  if (callback == nullptr) return;
  std::string_view text(data);
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  const std::string marker = BytesOfHandle(boundary);
  if (marker.empty())
    ParseUrlEncoded(text, callback, userData);
  else
    ParseMultipart(text, marker, callback, userData);
}

void AssignFormVariable(const std::string& field, const std::string& value, bool isFile,
                        void* userData) {
  (void)isFile;
  (void)userData;
  const std::string name = field.substr(0, kPostedNameLimit);
  if (SameLetters(name, "OK")) {
    ProcessOKValue() = value.empty() ? 0 : 1;
    return;
  }
  VariableRef ref;
  if (name.empty() || !PostedVariable(name, &ref)) {
    LogRefusedName(name);
    return;
  }
  LangValue current;
  GetVariableRefValue(&ref, &current);
  const bool element = ref.elementIndex >= 0;
  LangValue posted;
  CopyValue(&current, &posted);
  if (element) DisposeValue(&current);
  // A whole array takes no single posted text.
  if (IsArrayType(posted.type)) {
    DisposeValue(&posted);
    return;
  }
  if (posted.type == kUndefinedType) {
    auto* native = CurrentWebMethodHooks().nativeCodeLoaded;
    if (native != nullptr && native()) return;
  }
  Handle text = HandleOfBytes(value);
  ConvertPostedValue(text, &posted);
  if (text != nullptr) DisposeHandle(text);
  SetVariableRefValue(&ref, &posted);
  if (element) DisposeValue(&posted);
}

}  // namespace server
