/*
 * Turns the part of a session URL after its keyword, or a posted form, into one command for the
 * session's process. An action cuts its piece out of the path, stores what the command needs in
 * the session record (page, number, method, parameters or posted body) and hands the command over
 * only after that. Method names pass through FindSessionMethod, which checks the access group of
 * the session's user. The URL actions go through HandOver and wait; a post sets its command and
 * returns at once.
 */
#include "server/web/protocol/WebSessionActions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/PStrings.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/web/pages/ContextualPages.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebSessionDispatch.h"
#include "server/web/protocol/WebSessions.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {

namespace {

constexpr size_t kSessionSegmentLimit = 80;
constexpr size_t kSessionMethodNameLimit = 31;

// The text from after *position up to the next "/" (a "/" at *position is
// passed over); *position moves to that "/" or the end.
std::string NextSegment(const std::string& path, SInt32* position) {
  // A negative position counts as 0, and one past the end gives an empty text. For
  // "/Q7Method/Foo/a" and position 9 the slash is passed over, "Foo" is returned and position
  // becomes 13, where the next call starts.
  size_t at = size_t(std::max<SInt32>(*position, 0));
  if (at < path.size() && path[at] == '/') ++at;
  const size_t end = std::min(path.find('/', at), path.size());
  *position = SInt32(end);
  return path.substr(std::min(at, path.size()), end - std::min(at, path.size()));
}

bool ContainsNoCase(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  if (text.size() < n) return false;
  for (size_t i = 0; i + n <= text.size(); ++i) {
    size_t k = 0;
    while (k < n && std::tolower(UInt8(text[i + k])) == std::tolower(UInt8(word[k]))) ++k;
    if (k == n) return true;
  }
  return false;
}

// Two language values, $0 undefined and $1 the text.
Handle MethodTextParameter(const std::string& text) {
  // The values are constructed in place in the cleared handle, which then belongs to the caller.
  // When there is no memory for the text, $1 stays as constructed and the handle is still
  // returned.
  Handle values = NewHandleClear(Size(2 * sizeof(LangValue)));
  if (values == nullptr) return nullptr;
  auto* v = reinterpret_cast<LangValue*>(*values);
  new (&v[0]) LangValue;
  new (&v[1]) LangValue;
  Handle bytes = NewHandle(Size(text.size()));
  if (bytes != nullptr) {
    std::memcpy(*bytes, text.data(), text.size());
    v[1].type = kTextType;
    ConvertPostedValue(bytes, &v[1]);
    DisposeHandle(bytes);
  }
  return values;
}

// The session hands a command over; the holder waits for it.
void HandOver(WebSession& session, SInt16 command) {
  // A failed hand-over is only logged, so RunSessionMethod answers 0 even then.
  if (!HandSessionCommand(session, command))
    platform::Log(platform::LogLevel::kWarning, "a session ended before its command was served");
}

}  // namespace

// Looks the cut name up in the project's method list and returns its number only when every test
// passes; 0 covers an empty name, an unknown one and a refusal alike. A name of 40 characters is
// looked up by its first 31.
SInt16 FindSessionMethod(const WebSession& session, const std::string& segment,
                         bool checkReserved) {
  std::string name = segment.substr(0, kSessionSegmentLimit);
  if (name.size() > kSessionMethodNameLimit) name.resize(kSessionMethodNameLimit);
  if (name.empty()) return 0;
  Str255 pascal;
  pascal[0] = UInt8(name.size());
  std::memcpy(pascal + 1, name.data(), name.size());
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  const SInt16 method = language::FindMethodByName(list.table, list.count, pascal, false);
  if (method == 0) return 0;
  if (checkReserved &&
      (language::ProjectMethodAttributes(method) & language::kMethodReservedFromWeb) != 0)
    return 0;
  // The group is tested for the user of the session's process, not for the web process that runs
  // this code.
  if (!ProcessUserBelongsToGroup(language::ProjectMethodAccessGroup(method), session.process))
    return 0;
  return method;
}

void OpenSessionFile(WebSession& session, const std::string& path, SInt32* position) {
  std::string rest = path.substr(std::min(size_t(std::max<SInt32>(*position, 0)), path.size()));
  if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  // The suffix is cut in its encoded and its plain form, so "/docs/a.htm/##12" leaves
  // "docs/a.htm". The leading slash is gone by then.
  const size_t suffix = rest.find("/%23%23");
  if (suffix != rest.npos) rest.resize(suffix);
  const size_t decoded = rest.find("/##");
  if (decoded != rest.npos) rest.resize(decoded);
  *position = SInt32(path.size());
  if (session.url != nullptr) DisposeHandle(session.url);
  session.url = NewHandle(Size(rest.size()));
  // Without memory the old page name is already released and no command is handed over.
  if (session.url == nullptr) return;
  std::memcpy(*session.url, rest.data(), rest.size());
  HandOver(session, kSessionOpenPage);
}

void DisplaySessionRecord(WebSession& session, const std::string& path, SInt32* position) {
  // The cut to 80 characters keeps the length within the one length byte of a Str255.
  const std::string segment = NextSegment(path, position).substr(0, kSessionSegmentLimit);
  Str255 number;
  number[0] = UInt8(segment.size());
  std::memcpy(number + 1, segment.data(), segment.size());
  session.number = PStringToLong(number);
  HandOver(session, kSessionPickRecord);
}

SInt16 RunSessionMethod(WebSession& session, const std::string& path, SInt32* position,
                        const std::string& formData) {
  const SInt16 method = FindSessionMethod(session, NextSegment(path, position), true);
  if (method == 0) return kWebNotFound;
  // The rest keeps its leading slash: for "/Q7Method/Foo/a/b" the method gets "/a/b" as $1.
  const std::string rest = path.substr(std::min(size_t(*position), path.size()));
  if (session.parameters != nullptr) DisposeHandle(session.parameters);
  session.parameters = MethodTextParameter(rest);
  session.parameterCount = session.parameters != nullptr ? 1 : 0;
  session.method = method;
  // The body of an earlier request goes first, and pageBuffer is cleared with it so that it never
  // points at released bytes. It is set again only once the new form data is stored in full.
  DisposeHandleBuffer(&session.postedBody);
  session.pageBuffer = nullptr;
  if (!formData.empty() && InitHandleBuffer(&session.postedBody, 0, 0) == noErr &&
      PutBufferBytes(&session.postedBody, formData.data(), SInt32(formData.size())) == noErr)
    session.pageBuffer = &session.postedBody;
  HandOver(session, kSessionRunMethodWithParameters);
  return 0;
}

void SelectSessionMenu(WebSession& session, const std::string& path, SInt32* position) {
  const std::string segment = NextSegment(path, position);
  SInt32 numbers[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = std::min(segment.find('-', at), segment.size());
    Str255 text;
    const std::string part = segment.substr(at, std::min<size_t>(end - at, 80));
    text[0] = UInt8(part.size());
    std::memcpy(text + 1, part.data(), part.size());
    numbers[i] = PStringToLong(text);
    at = end + 1;
    // All three numbers are needed: "1-2" ends at its second part and selects nothing, while
    // "1-2-3" means bar 1, menu 2, item 3. Anything after a third dash is ignored.
    if (end == segment.size() && i < 2) return;
  }
  ContextualMenuBar bar;
  if (!ReadContextualMenuBar(SInt16(numbers[0]), &bar)) return;
  // Menus and items are numbered from 1, hence the range tests before 1 is taken off for the
  // index.
  if (numbers[1] < 1 || numbers[1] > SInt32(bar.menus.size())) return;
  const ContextualMenu& menu = bar.menus[size_t(numbers[1] - 1)];
  if (numbers[2] < 1 || numbers[2] > SInt32(menu.items.size())) return;
  const SInt16 method =
      FindSessionMethod(session, menu.items[size_t(numbers[2] - 1)].method, false);
  if (method == 0) return;
  session.method = method;
  HandOver(session, kSessionRunMenuMethod);
}

void HandleSessionPost(WebTaskFields& web, WebSession& session, const std::string& path,
                       HandleBuffer* body) {
  // The caller must hold the session here, as DispatchContextualPost does: the record's fields are
  // replaced below without a further check.
  session.asleep = 0;
  SInt32 position = 0;
  const std::string first = NextSegment(path, &position);
  SInt16 command = 0;
  SInt16 method = 0;
  if (ContainsNoCase(first, "Q7dataentry")) {
    if (!CheckPageCounter(web, false)) return;
    command = kSessionFormAnswer;
  } else {
    if (!CheckPageCounter(web, true)) return;
    command = kSessionRunPostedMethod;
    if (ContainsNoCase(first, "q7method")) {
      method = FindSessionMethod(session, NextSegment(path, &position), false);
      if (method == 0) command = 0;
    }
  }
  // Set also when the named method was not found and no command follows.
  session.formPosted = true;
  if (command == 0) return;
  // The body is copied into the session's own buffer, because the command is served after this
  // returns and the caller disposes its buffer.
  DisposeHandleBuffer(&session.postedBody);
  session.pageBuffer = nullptr;
  if (body != nullptr && InitHandleBuffer(&session.postedBody, 0, 0) == noErr &&
      PutBufferBytes(&session.postedBody, LockBufferData(body), GetBufferLength(body)) == noErr)
    session.pageBuffer = &session.postedBody;
  session.method = method;
  PostSessionCommandNoWait(session, command);
}

}  // namespace server
