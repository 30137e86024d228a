/*
 * Runs the session's side of the exchange with the web processes, and the decoding of posted form
 * data. The command loop, the pending-page wait and the form wait are built on
 * WaitForSessionRequest, which sleeps and reports whether the session is to end; otherwise they
 * read the command from the shared WebSession record and act on it. A web process wanting a form
 * page fills that record, clears asleep and waits for busy to drop, which happens when the session
 * next goes to sleep. Methods run here may themselves wait, so these loops can nest.
 */
#include "server/web/forms/WebFormWaits.h"

#include <cctype>
#include <cstring>
#include <set>

#include "debugger/ProcessDebugger.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/HttpHelpers.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebPostedForms.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebSessions.h"
#include "server/web/protocol/WebStaticFiles.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// Longer names are cut, not refused: "a" followed by 33 digits is stored under the "a" and its
// first 30 digits.
constexpr size_t kVariableNameLimit = 31;

// Tries each start position in turn. Comparing i + n with the size, rather than subtracting, keeps
// a text shorter than the word from wrapping round the unsigned range. The UInt8 casts matter
// because tolower is undefined for negative char values.
bool HoldsNoCase(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  for (size_t i = 0; i + n <= text.size(); ++i) {
    size_t k = 0;
    while (k < n && std::tolower(UInt8(text[i + k])) == std::tolower(UInt8(word[k]))) ++k;
    if (k == n) return true;
  }
  return false;
}

// Goes through handles because URLDecodeHandle works on them; both are released here. A failed
// allocation or decoding gives an empty string, so a name that fails this way makes its pair be
// skipped.
std::string Decoded(const std::string& text) {
  Handle raw = NewHandle(Size(text.size()));
  if (raw == nullptr) return std::string();
  std::memcpy(*raw, text.data(), text.size());
  Handle decoded = URLDecodeHandle(raw);
  DisposeHandle(raw);
  if (decoded == nullptr) return std::string();
  // The length comes from the handle, not from a terminator, so zero bytes in the decoded text are
  // kept.
  std::string out(*decoded, size_t(GetHandleSize(decoded)));
  DisposeHandle(decoded);
  return out;
}

void AssignVariable(const std::string& name, const std::string& value) {
  CurrentWebFormHooks().assignVariable(name, value);
}

void DisposeParameters(Handle parameters, SInt16 count) {
  if (parameters == nullptr) return;
  auto* values = reinterpret_cast<LangValue*>(*parameters);
  // The handle's real size bounds the loop as well as count. The loop includes index count because
  // $0 comes first: with count 2, values 0, 1 and 2 are disposed.
  const Size room = GetHandleSize(parameters) / Size(sizeof(LangValue));
  for (Size i = 0; i <= count && i < room; ++i) DisposeValue(&values[i]);
  DisposeHandle(parameters);
}

void CopyOkVariable(const WebSession& s) {
  ProcessOKValue() = s.ok;
  SetOKVariable();
}

// Commands that wait for the form pages; each is logged once.
void AcknowledgeFormCommand(SInt16 command) {
  // Shared by all sessions of the program, so a code is logged once overall, not once per session.
  static std::set<SInt16> logged;
  if (logged.insert(command).second)
    platform::Logf(platform::LogLevel::kInfo,
                   "a session command %d waits for the form pages; it is acknowledged",
                   int(command));
}

// Moves the handle from the session to the task's fields. Clearing url leaves a single owner, and
// a page still pending from before is disposed first.
void TakePendingPage(WebSession& s) {
  if (s.url == nullptr) return;
  WebTaskFields* own = CurrentWebFields();
  if (own == nullptr) return;
  if (own->pendingPage != nullptr) DisposeHandle(own->pendingPage);
  own->pendingPage = s.url;
  s.url = nullptr;
}

}  // namespace

// The project method run the way every method of a session runs: its code
// loaded, its entry on the process's call chain.
void RunSessionProjectMethod(SInt16 method, SInt16 count, Handle parameters) {
  SInt16 codeId = 0;
  Str31 name;
  // An unknown method number ends the call quietly. The parameters are not released here;
  // RunMethodForWebRequest disposes of them after the hook returns.
  if (!language::ProjectMethodAt(method, &codeId, name)) return;
  SInt16 lines = 0;
  Handle code = language::LoadMethodResource(codeId, &lines, nullptr);
  debugger::PushProcDesc(method, false);
  language::CallMethodChecked(code, lines, count, parameters, codeId);
  debugger::PopCodeDesc();
  if (code != nullptr) language::DisposeMethodLines(code);
}

void AssignPostedValue(const std::string& name, const std::string& value) {
  AssignFormVariable(name, value, false, nullptr);
}

// One shared set, returned by reference so that a caller can replace single members or assign a
// fresh WebFormHooks to restore the defaults.
WebFormHooks& CurrentWebFormHooks() {
  static WebFormHooks hooks;
  return hooks;
}

bool WaitForSessionRequest() {
  WebSession* s = CurrentSession();
  WebTaskFields* own = CurrentWebFields();
  // An abort code left by an earlier wait is cleared first, so that it is not taken for the
  // outcome of this one.
  if (shell::LanguageErrorCode() == kWebWaitAborted) shell::LanguageErrorCode() = 0;
  if (s == nullptr || own == nullptr || s->closing || own->nonContextual != 0) {
    if (s != nullptr) {
      s->ok = 0;
      s->ending = true;
      CopyOkVariable(*s);
    }
    shell::LanguageErrorCode() = kWebWaitAborted;
    return true;
  }
  s->waitingForBrowser = true;
  // The old command is wiped before the sleep, so a wake-up that brings none is not read as a
  // repeat of the last. Dropping busy is also what releases a web process waiting in
  // AskSessionForFormPage.
  s->command = kSessionNoCommand;
  s->busy = 0;
  s->asleep = 1;
  // A limit of 0 means no time-out.
  const SInt32 limit = s->timeoutTicks == kUnlimitedPageLife ? 0 : s->timeoutTicks;
  (void)WaitOnSessionFlag(&s->asleep, limit);
  // The wait's own result is not needed: asleep still set means that nobody handed over a request
  // in time.
  if (s->asleep != 0 || s->ending) {
    // Timed out, or ended while asleep.
    if (own->pendingPage != nullptr) DisposeHandle(own->pendingPage);
    own->pendingPage = nullptr;
    s->ok = 0;
    s->ending = true;
    s->asleep = 0;
  } else {
    s->busy = 1;
  }
  s->waitingForBrowser = false;
  CopyOkVariable(*s);
  return s->ending;
}

void RunMethodForWebRequest(SInt16 command) {
  WebSession* s = CurrentSession();
  if (s == nullptr) return;
  shell::taskuser* self = shell::CurrentProcessRecord();
  void* savedObject = self != nullptr ? self->selfReference : nullptr;
  // The method runs without the current object reference; the saved one is put back once it
  // returns.
  if (self != nullptr) self->selfReference = nullptr;
  // Posted values are stored before the method starts, so that it finds them in its variables.
  if ((command == kSessionRunPostedMethod || command == kSessionRunMethodWithParameters) &&
      s->pageBuffer != nullptr)
    ApplyPostedFormValues(nullptr, s->pageBuffer);
  Handle parameters = nullptr;
  SInt16 count = 0;
  if (command == kSessionRunMethodWithParameters) {
    // The parameters are taken out of the session before the call, because the method may wait and
    // be handed another request, with its own parameters, in the same record.
    parameters = s->parameters;
    count = s->parameterCount;
    s->parameters = nullptr;
    s->parameterCount = 0;
  }
  const SInt16 method = s->method;
  if (method > 0) {
    CurrentWebFormHooks().runMethod(method, count, parameters);
  }
  if (self != nullptr) self->selfReference = savedObject;
  DisposeParameters(parameters, count);
  // An abort raised by a wait inside the method stops here. The loops learn that the session is
  // over from its ending flag instead.
  if (shell::LanguageErrorCode() == kWebWaitAborted) shell::LanguageErrorCode() = 0;
}

void ServeSessionCommands(WebSession& session) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  while (session.live && !session.ending) {
    if (WaitForSessionRequest()) break;
    if (self != nullptr && self->abortRequested) break;
    const SInt16 command = session.command;
    switch (command) {
      case kSessionRunMenuMethod:
      case kSessionRunMethod: RunMethodForWebRequest(kSessionRunMethod); break;
      case kSessionRunMethodWithParameters:
      case kSessionRunPostedMethod: RunMethodForWebRequest(command); break;
      case kSessionOpenPage: TakePendingPage(session); break;
      case kSessionResync:
      case kSessionNoCommand: break;
      default: AcknowledgeFormCommand(command); break;
    }
    // The buffer belongs to the web process that made the request, so the pointer must not outlive
    // the command.
    session.pageBuffer = nullptr;
  }
}

void WaitWhilePagePending(Handle page) {
  WebTaskFields* own = CurrentWebFields();
  if (own == nullptr) return;
  if (page != nullptr) {
    // The comparison keeps a page that is already pending from being disposed and then stored
    // again.
    if (own->pendingPage != nullptr && own->pendingPage != page) DisposeHandle(own->pendingPage);
    own->pendingPage = page;
  }
  WebSession* s = CurrentSession();
  if (s == nullptr || own->nonContextual != 0) return;
  // A page chosen while the session starts (its web-connection method
  // runs): the start is over, and the opener, which waits for it, sends
  // the page.
  if (own->pendingPage != nullptr && s->started != 0) s->started = 0;
  // Commands other than these three are passed over, and the process sleeps again while the page
  // is still pending.
  while (own->pendingPage != nullptr && !s->ending) {
    if (WaitForSessionRequest()) break;
    const SInt16 command = s->command;
    if (command == kSessionRunMethodWithParameters || command == kSessionRunPostedMethod ||
        command == kSessionRunMethod)
      RunMethodForWebRequest(command);
  }
}

SInt16 WaitWebFormAnswer(void* formContext, bool dialogMode) {
  WebSession* s = CurrentSession();
  WebTaskFields* own = CurrentWebFields();
  if (s == nullptr || (own != nullptr && own->nonContextual != 0)) {
    // Nobody will post an answer: a dialog goes out once as the reply.
    const WebFormHooks& hooks = CurrentWebFormHooks();
    if (own != nullptr && dialogMode && !own->replySent &&
        (own->context == nullptr || !own->context->IsSoapRequest()) && hooks.renderFormPage) {
      (void)ClearReplyBuffer(*own);
      hooks.renderFormPage(formContext, &own->reply);
      if (GetBufferLength(&own->reply) > 0 && own->connection != 0 && SendWebReply(*own) != noErr)
        platform::Log(platform::LogLevel::kWarning, "a dialog page could not be sent");
    }
    if (s != nullptr) s->ending = true;
    shell::LanguageErrorCode() = kWebWaitAborted;
    return 0;
  }
  // Forms can nest: a method run from this loop may show another form, whose wait puts this one
  // back when it ends.
  void* saved = s->currentForm;
  s->currentForm = formContext;
  SInt16 answer = 0;
  while (!s->ending) {
    if (WaitForSessionRequest()) break;
    const SInt16 command = s->command;
    const WebFormHooks& hooks = CurrentWebFormHooks();
    if (command == kSessionRunMethodWithParameters || command == kSessionRunMethod) {
      RunMethodForWebRequest(command);
    } else if (command == kSessionOpenPage) {
      TakePendingPage(*s);
      // Null adds no page: the one just taken is already pending, and without one the call returns
      // at once.
      WaitWhilePagePending(nullptr);
    } else if (command == kSessionRenderFormPage) {
      if (hooks.renderFormPage && s->pageBuffer) hooks.renderFormPage(formContext, s->pageBuffer);
    } else if (command == kSessionRenderSelectionPage) {
      if (hooks.renderSelectionPage && s->pageBuffer)
        hooks.renderSelectionPage(formContext, s->pageBuffer);
    } else {
      answer = command;
      break;
    }
  }
  s->currentForm = saved;
  return answer;
}

SInt16 AskSessionForFormPage(WebTaskFields& web, WebSession& session, bool selection) {
  ++session.waiters;
  SInt16 result = 0;
  if (WaitOnSessionFlag(&session.busy, 0) && session.live && !session.ending) {
    (void)ClearReplyBuffer(web);
    // Buffer and command are in place before asleep is cleared, since that lets the session run.
    // Setting busy here keeps the second wait from ending before the session has started
    // rendering.
    session.pageBuffer = &web.reply;
    session.command = selection ? kSessionRenderSelectionPage : kSessionRenderFormPage;
    session.asleep = 0;
    session.busy = 1;
    (void)WaitOnSessionFlag(&session.busy, 0);
    session.pageBuffer = nullptr;
    // Checked again because the session may have ended during the rendering wait; then nothing is
    // sent and the result stays 0.
    if (session.live && !session.ending) result = SInt16(SendWebReply(web));
  }
  --session.waiters;
  return result;
}

void ApplyPostedFormValues(WebPostedForm* form, const HandleBuffer* body) {
  if (body == nullptr || body->data == nullptr) return;
  if (form != nullptr) form->BeginPostedValues();
  std::string text(reinterpret_cast<const char*>(*body->data), size_t(body->length));
  if (text.size() >= 2 && ((text.compare(text.size() - 2, 2, "\r\n") == 0) ||
                           text.compare(text.size() - 2, 2, "\n\r") == 0))
    text.resize(text.size() - 2);
  else if (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  bool sawCancel = false;
  bool sawAccept = false;
  size_t at = 0;
  // With "a=1&b=two" (9 characters) at goes 0, 4, 10 and the loop stops. An empty body makes one
  // pass with an empty pair, which is skipped.
  while (at <= text.size()) {
    const size_t end = std::min(text.find('&', at), text.size());
    const std::string pair = text.substr(at, end - at);
    at = end + 1;
    // The reserved words count anywhere in the pair, name or value, as
    // posted: a button named "bCancel" cancels.
    if (HoldsNoCase(pair, "cancel")) sawCancel = true;
    if (HoldsNoCase(pair, "accept")) sawAccept = true;
    const size_t equals = pair.find('=');
    // Splitting comes before decoding, so an encoded "&" or "=" stays part of the value:
    // "a%26b%3Dc" becomes "a&b=c". A pair without "=" gets an empty name.
    std::string name = equals == pair.npos ? std::string() : Decoded(pair.substr(0, equals));
    const std::string value = Decoded(equals == pair.npos ? pair : pair.substr(equals + 1));
    if (name.empty()) continue;
    const size_t dash = name.find('-');
    // A dash wins over a dot and marks the variable as interprocess. "Q7Field-0-3" splits at its
    // first dash, leaving "0-3" as the field's specification.
    const size_t separator = dash != name.npos ? dash : name.find('.');
    if (separator == name.npos) {
      AssignVariable(name.substr(0, kVariableNameLimit), value);
      continue;
    }
    const bool interprocess = dash != name.npos;
    const std::string after = name.substr(separator + 1);
    // The form pages' own names mean nothing without a form.
    if (HoldsNoCase(name, "Q7radio")) {
      // Name and value swap roles for a radio button: "q7radio.r=r2" sets variable r2 to "r".
      if (form != nullptr) form->ApplyPostedVariable(value, interprocess, after);
      continue;
    }
    if (HoldsNoCase(name, "Q7var")) {
      if (form != nullptr) form->ApplyPostedVariable(after, interprocess, value);
      continue;
    }
    if (HoldsNoCase(name, "Q7field")) {
      if (form != nullptr) form->ApplyPostedField(after, value);
      continue;
    }
    // The form is offered the name with its dots intact, as in "12.x"; only a name it declines is
    // rewritten and stored as a variable.
    if (form != nullptr && form->ApplyImageClick(name, value)) continue;
    for (char& c : name)
      if (c == '.') c = '_';
    AssignVariable(name.substr(0, kVariableNameLimit), value);
  }
  // Called after the last pair, so the form learns of cancel or accept only when all its values
  // are in.
  if (form != nullptr) form->EndPostedValues(sawCancel, sawAccept);
}

// Sets just these two members; the other session hooks keep what they hold.
void InstallWebFormWaits() {
  WebSessionHooks& hooks = CurrentWebSessionHooks();
  hooks.serveCommands = ServeSessionCommands;
  hooks.askForFormPage = AskSessionForFormPage;
}

}  // namespace server
