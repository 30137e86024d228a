#include "language/commands/WebRequestCommands.h"

#include <algorithm>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

bool InWebProcess() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->webProcess != 0;
}

// The request of a pooled web process serving a request of no session: the
// one whose head and whole text a method may read.
bool InNonContextualRequest() {
  const WebRequestSeams& seams = CurrentWebRequestSeams();
  return InWebProcess() && seams.isNonContextualRequest != nullptr &&
         seams.isNonContextualRequest();
}

bool HasRequestContext() {
  const WebRequestSeams& seams = CurrentWebRequestSeams();
  return InWebProcess() && seams.hasRequestContext != nullptr && seams.hasRequestContext();
}

// Appends the first `limit` bytes of the text (never half a double-byte
// character) as an element of a prepared text array.
void AppendPreparedBytes(PreparedArray* array, const std::string& text, SInt32 limit) {
  if (!array->ready) return;
  const SInt32 length =
      CharacterCutLength(text.data(), SInt32(std::min<size_t>(text.size(), 0x7FFFFFFF)), limit);
  Handle element = nullptr;
  if (PtrToHand(text.data(), &element, length) != noErr) return;
  (void)AppendTextArrayHandle(&array->value, element);
  DisposeHandle(element);
}

const char* VersionText(SInt16 version) {
  switch (version) {
    case 0x090: return "HTTP/0.9";
    case 0x110: return "HTTP/1.1";
    default: return "HTTP/1.0";
  }
}

std::string MethodText(SInt16 method, const std::string& own) {
  switch (method) {
    case 1: return "GET";
    case 2: return "POST";
    case 3: return "HEAD";
    default: return own;
  }
}

void WholeRequestIntoVariable(CommandArgs* args) {
  const UInt8 empty = 0;
  SetArgumentTextFromBuffer(*args, 1, &empty, 0);
  const WebRequestSeams& seams = CurrentWebRequestSeams();
  std::string text;
  if (!InNonContextualRequest() || seams.getWholeRequest == nullptr ||
      !seams.getWholeRequest(&text))
    return;
  // An alpha variable takes what its capacity holds; a text the first
  // 32,000 bytes, whole characters only.
  const SInt32 length = CharacterCutLength(
      text.data(), SInt32(std::min<size_t>(text.size(), 0x7FFFFFFF)), kTextResultLength);
  SetArgumentTextFromBuffer(*args, 1, text.data(), length);
}

void RequestHeadIntoArrays(CommandArgs* args) {
  PreparedArray names;
  PreparedArray values;
  if (!PrepareArrayParameter(*args, 1, FilledArrayKind::kText, &names)) return;
  if (!PrepareArrayParameter(*args, 2, FilledArrayKind::kText, &values)) {
    StorePreparedArray(&names);
    return;
  }
  const WebRequestSeams& seams = CurrentWebRequestSeams();
  SInt16 method = 0;
  SInt16 version = 0;
  std::string methodText;
  std::string url;
  std::vector<std::pair<std::string, std::string>> fields;
  if (InNonContextualRequest() && seams.getRequestHead != nullptr &&
      seams.getRequestHead(&method, &methodText, &version, &url, &fields)) {
    const auto append = [&](const std::string& name, const std::string& value) {
      AppendPreparedBytes(&names, name, kTextResultLength);
      AppendPreparedBytes(&values, value, kTextResultLength);
    };
    append("X-METHOD", MethodText(method, methodText));
    append("X-URL", url);
    append("X-VERSION", VersionText(version));
    for (const auto& [name, value] : fields)
      if (!name.empty() && !value.empty()) append(name, value);
  }
  StorePreparedArray(&names);
  StorePreparedArray(&values);
}

struct FormArrays {
  PreparedArray* names;
  PreparedArray* values;
};

void AppendFormField(const std::string& name, const std::string& value, void* data) {
  auto* arrays = static_cast<FormArrays*>(data);
  (void)AppendFormFieldToArrays(name, value, arrays->names, arrays->values);
}

}  // namespace

WebRequestSeams& CurrentWebRequestSeams() {
  static WebRequestSeams seams;
  return seams;
}

SInt32 AppendFormFieldToArrays(const std::string& name, const std::string& value,
                               PreparedArray* names, PreparedArray* values) {
  AppendPreparedBytes(names, name, kFormFieldLimit);
  AppendPreparedBytes(values, value, kFormFieldLimit);
  return 0;
}

// GET HTTP HEADER: the whole request into one text, or its head as names
// and values.
void Command697(CommandArgs* args, const CommandConstants&) {
  if (args->count >= 2)
    RequestHeadIntoArrays(args);
  else
    WholeRequestIntoVariable(args);
}

// GET WEB FORM VARIABLES.
void Command683(CommandArgs* args, const CommandConstants&) {
  PreparedArray names;
  PreparedArray values;
  if (!PrepareArrayParameter(*args, 1, FilledArrayKind::kText, &names)) return;
  if (!PrepareArrayParameter(*args, 2, FilledArrayKind::kText, &values)) {
    StorePreparedArray(&names);
    return;
  }
  const WebRequestSeams& seams = CurrentWebRequestSeams();
  if (HasRequestContext() && seams.forEachFormField != nullptr) {
    FormArrays arrays{&names, &values};
    (void)seams.forEachFormField(&AppendFormField, &arrays);
  }
  StorePreparedArray(&names);
  StorePreparedArray(&values);
}

// GET HTTP BODY: a text variable receives the first 32,000 bytes, a BLOB
// variable the whole body; any other kind is left alone.
void Command814(CommandArgs* args, const CommandConstants&) {
  const WebRequestSeams& seams = CurrentWebRequestSeams();
  if (!HasRequestContext() || seams.copyRequestBody == nullptr) return;
  const UInt8 type = GetArgumentType(*args, 1);
  if (type != kTextType && type != kBlobType) return;
  Handle body = seams.copyRequestBody();
  if (body == nullptr) return;
  if (type == kBlobType) {
    SetArgumentHandle(*args, 1, body, kBlobType);
    return;
  }
  const SInt32 length = CharacterCutLength(*body, SInt32(GetHandleSize(body)), kTextResultLength);
  (void)ResizeHandleQuiet(body, length);
  SetArgumentTextHandle(*args, 1, body);
  DisposeHandle(body);
}

// SECURED WEB CONNECTION.
void Command698(CommandArgs* args, const CommandConstants&) {
  const WebRequestSeams& seams = CurrentWebRequestSeams();
  SetBoolean(args,
             HasRequestContext() && seams.isSecureRequest != nullptr && seams.isSecureRequest());
}

// IN CONTEXTUAL MODE: a web process serving a session.
void Command657(CommandArgs* args, const CommandConstants&) {
  const WebRequestSeams& seams = CurrentWebRequestSeams();
  SetBoolean(args, InWebProcess() && seams.isNonContextualRequest != nullptr &&
                       !seams.isNonContextualRequest());
}

// GET WEB CACHE STATISTICS.
void Command658(CommandArgs* args, const CommandConstants&) {
  PreparedArray names;
  PreparedArray hits;
  if (!PrepareArrayParameter(*args, 1, FilledArrayKind::kText, &names)) return;
  if (!PrepareArrayParameter(*args, 2, FilledArrayKind::kNumber, &hits)) {
    StorePreparedArray(&names);
    return;
  }
  const WebRequestSeams& seams = CurrentWebRequestSeams();
  SInt32 count = 0;
  SInt32 percent = 0;
  if (seams.getWebCacheStats != nullptr) seams.getWebCacheStats(&count, &percent);
  SetArgumentLong(*args, 3, percent);
  for (SInt32 n = 1; n <= count && seams.getWebCacheEntry != nullptr; ++n) {
    Str255 name = {0};
    SInt32 hitCount = 0;
    if (!seams.getWebCacheEntry(n, name, &hitCount)) break;
    AppendPreparedText(&names, name);
    AppendPreparedNumber(&hits, hitCount);
  }
  StorePreparedArray(&names);
  StorePreparedArray(&hits);
}

void RegisterWebRequestCommands() {
  RegisterCommandRoutine(697, Command697);
  RegisterCommandRoutine(683, Command683);
  RegisterCommandRoutine(814, Command814);
  RegisterCommandRoutine(698, Command698);
  RegisterCommandRoutine(657, Command657);
  RegisterCommandRoutine(658, Command658);
}

}  // namespace language::commands
