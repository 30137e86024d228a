/*
 * Answers the language's web commands from a table of function pointers obtained through
 * WebServices(), each tested for null before it is called. Small gate functions decide whether
 * this is a web process, whether it serves no session and whether a request is at hand, and the
 * request commands read only behind them. Commands that fill arrays prepare both parameters,
 * append pairs, then store both, so a closed gate still yields stored arrays. The cache command
 * asks no gate, as its numbers do not belong to a request.
 */
#include "language/commands/WebRequestCommands.h"

#include <algorithm>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"

namespace language::commands {

namespace {

bool ReadsInWebProcess() {
  // With an empty table the pointer is null and the answer is false, which closes the two gates
  // built on this one.
  const WebCommandServices& web = WebServices();
  return web.isWebProcess != nullptr && web.isWebProcess();
}

// The request of a pooled web process serving a request of no session: the
// one whose head and whole text a method may read.
bool InNonContextualRequest() {
  const WebCommandServices& web = WebServices();
  return ReadsInWebProcess() && web.isNonContextual != nullptr && web.isNonContextual();
}

bool HasRequestContext() {
  const WebCommandServices& web = WebServices();
  return ReadsInWebProcess() && web.hasRequestContext != nullptr && web.hasRequestContext();
}

// Appends the first `limit` bytes of the text (never half a double-byte
// character) as an element of a prepared text array.
void AppendPreparedBytes(PreparedArray* array, const std::string& text, SInt32 limit) {
  // An array that was not made ready takes no elements.
  if (!array->ready) return;
  // The size is capped before the cast, so a huge text cannot turn into a negative length. With
  // limit 32,000 and a double-byte character starting at offset 31,999, the length becomes 31,999.
  const SInt32 length =
      WholeCharacterLength(text.data(), SInt32(std::min<size_t>(text.size(), 0x7FFFFFFF)), limit);
  Handle element = nullptr;
  if (PtrToHand(text.data(), &element, length) != noErr) return;
  (void)AppendTextArrayHandle(&array->value, element);
  // The handle is this function's own and goes away whether or not the append succeeded.
  DisposeHandle(element);
}

// Versions are coded in hexadecimal digits: 0x110 gives 1.1. Every value without a case, 0x100
// included, reads as 1.0.
const char* VersionText(SInt16 version) {
  switch (version) {
    case 0x090: return "HTTP/0.9";
    case 0x110: return "HTTP/1.1";
    default: return "HTTP/1.0";
  }
}

// Only codes 1 to 3 have fixed names; for any other code the request's own text is passed through,
// such as PROPFIND with code 4.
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
  // Emptied first, so each early return below leaves an empty text and not the old value.
  SetArgumentTextFromBuffer(*args, 1, &empty, 0);
  const WebCommandServices& web = WebServices();
  if (!InNonContextualRequest() || web.wholeRequest == nullptr) return;
  const std::string text = web.wholeRequest();
  if (text.empty()) return;
  // An alpha variable takes what its capacity holds; a text the first
  // 32,000 bytes, whole characters only.
  const SInt32 length = WholeCharacterLength(
      text.data(), SInt32(std::min<size_t>(text.size(), 0x7FFFFFFF)), kTextResultLength);
  SetArgumentTextFromBuffer(*args, 1, text.data(), length);
}

void RequestHeadIntoArrays(CommandArgs* args) {
  PreparedArray names;
  PreparedArray values;
  if (!PrepareArrayParameter(*args, 1, FilledArrayKind::kText, &names)) return;
  if (!PrepareArrayParameter(*args, 2, FilledArrayKind::kText, &values)) {
    // The first array is already prepared and must be stored even though the second parameter was
    // refused.
    StorePreparedArray(&names);
    return;
  }
  const WebCommandServices& web = WebServices();
  // All six readers must be present; a partly filled table gives no head at all.
  if (InNonContextualRequest() && HasRequestContext() && web.requestMethod != nullptr &&
      web.requestMethodText != nullptr && web.requestVersion != nullptr && web.fullUrl != nullptr &&
      web.countHeaderFields != nullptr && web.headerFieldAt != nullptr) {
    const auto append = [&](const std::string& name, const std::string& value) {
      AppendPreparedBytes(&names, name, kTextResultLength);
      AppendPreparedBytes(&values, value, kTextResultLength);
    };
    // These three entries precede the header fields, so the first usable field lands in element 4.
    append("X-METHOD", MethodText(web.requestMethod(), web.requestMethodText()));
    append("X-URL", web.fullUrl());
    append("X-VERSION", VersionText(web.requestVersion()));
    const SInt32 count = web.countHeaderFields();
    // Fields count from 1. One with an empty name or value is skipped in both arrays, which keeps
    // the pairs aligned.
    for (SInt32 i = 1; i <= count; ++i) {
      std::string name;
      std::string value;
      if (web.headerFieldAt(i, &name, &value) && !name.empty() && !value.empty())
        append(name, value);
    }
  }
  StorePreparedArray(&names);
  StorePreparedArray(&values);
}

// Carries both arrays through the single untyped pointer the field enumeration hands back to its
// callback.
struct FormArrays {
  PreparedArray* names;
  PreparedArray* values;
};

void AppendFormField(const std::string& name, const std::string& value, void* data) {
  auto* arrays = static_cast<FormArrays*>(data);
  (void)AppendFormFieldToArrays(name, value, arrays->names, arrays->values);
}

}  // namespace

SInt32 AppendFormFieldToArrays(const std::string& name, const std::string& value,
                               PreparedArray* names, PreparedArray* values) {
  // Unlike the request head, a form field with an empty name or value is still appended.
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
  const WebCommandServices& web = WebServices();
  // Sessions are not excluded here: form fields need only a request context.
  if (HasRequestContext() && web.forEachFormField != nullptr) {
    // Lives in this frame, so the pointer is good only until the enumeration returns.
    FormArrays arrays{&names, &values};
    (void)web.forEachFormField(&AppendFormField, &arrays);
  }
  StorePreparedArray(&names);
  StorePreparedArray(&values);
}

// GET HTTP BODY: a text variable receives the first 32,000 bytes, a BLOB
// variable the whole body; any other kind is left alone.
void Command814(CommandArgs* args, const CommandConstants&) {
  const WebCommandServices& web = WebServices();
  if (!HasRequestContext() || web.requestBody == nullptr) return;
  const UInt8 type = GetArgumentType(*args, 1);
  // Tested before the body is fetched, so no copy is made for a variable that cannot take it.
  if (type != kTextType && type != kBlobType) return;
  const std::string bytes = web.requestBody();
  // An empty body leaves the variable's old value, where the whole-request command would empty it.
  if (bytes.empty()) return;
  Handle body = nullptr;
  if (PtrToHand(bytes.data(), &body, Size(bytes.size())) != noErr) return;
  // The BLOB branch passes the handle on and returns without disposing of it; the text branch
  // disposes of its own.
  if (type == kBlobType) {
    SetArgumentHandle(*args, 1, body, kBlobType);
    return;
  }
  const SInt32 length = WholeCharacterLength(*body, SInt32(GetHandleSize(body)), kTextResultLength);
  (void)ResizeHandleQuiet(body, length);
  SetArgumentTextHandle(*args, 1, body);
  DisposeHandle(body);
}

// SECURED WEB CONNECTION.
void Command698(CommandArgs* args, const CommandConstants&) {
  const WebCommandServices& web = WebServices();
  SetBoolean(args, HasRequestContext() && web.isSecure != nullptr && web.isSecure());
}

// IN CONTEXTUAL SESSION: a web process serving a session.
void Command657(CommandArgs* args, const CommandConstants&) {
  const WebCommandServices& web = WebServices();
  // The null test comes before the negation, so a missing reader answers false and not true.
  SetBoolean(args, ReadsInWebProcess() && web.isNonContextual != nullptr && !web.isNonContextual());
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
  const WebCommandServices& web = WebServices();
  SInt32 count = 0;
  SInt32 percent = 0;
  // Both numbers start at 0, so without this reader the ratio is 0 and the loop never runs.
  if (web.pageCacheStats != nullptr) web.pageCacheStats(&count, &percent);
  SetArgumentLong(*args, 3, percent);
  for (SInt32 n = 1; n <= count && web.pageCacheEntry != nullptr; ++n) {
    Str255 name = {0};
    SInt32 hitCount = 0;
    // The first entry that cannot be read ends the list, even if the count promised more.
    if (!web.pageCacheEntry(n, name, &hitCount)) break;
    AppendPreparedText(&names, name);
    AppendPreparedNumber(&hits, hitCount);
  }
  StorePreparedArray(&names);
  StorePreparedArray(&hits);
}

// Binds each command number to its routine.
void RegisterWebRequestCommands() {
  RegisterCommandRoutine(697, Command697);
  RegisterCommandRoutine(683, Command683);
  RegisterCommandRoutine(814, Command814);
  RegisterCommandRoutine(698, Command698);
  RegisterCommandRoutine(657, Command657);
  RegisterCommandRoutine(658, Command658);
}

}  // namespace language::commands
