/*
 * Runs the request and reply bytes of contextual sessions through a plug-in's filters. On the way
 * in, the request buffer is refilled with what the request filter gives; on the way out, the reply
 * passes the reply filter and the outgoing conversion, in an order set by the raw flag, and ends
 * in SendRaw. A filter call borrows the session's identity through one scoped object, and the
 * buffer it returns is held by another, which releases it when its scope ends.
 */
#include "server/web/protocol/WebFilters.h"

#include <optional>

#include "framework/system/HandleBuffer.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/WebMethods.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebSessions.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// Answers a copy, so a caller keeps one matching set of filter, release and raw flag even if the
// plug-in installs others while its filter runs.
WebFilterHooks FiltersInForce() {
  const auto current = CurrentWebFilterSeams().current;
  return current != nullptr ? current() : WebFilterHooks{};
}

// For one filter call: the session's variables and token, the filter's
// process kind, and no dialogs nor interface; all put back afterwards.
class RunAsSessionForFilter {
 public:
  explicit RunAsSessionForFilter(const WebSession& session)
      : privileges_(session.process), self_(shell::CurrentProcessRecord()) {
    // The variables are lent only while the session's process still has a record; the rest of the
    // switch is made without them.
    if (shell::taskuser* owner = shell::GetContextAt(session.process)) lent_.emplace(owner);
    if (self_ == nullptr) return;
    savedKind_ = self_->kind;
    savedDialogs_ = self_->dialogsAllowed;
    savedInterface_ = self_->interfaceFlag;
    savedDialogContext_ = self_->inFormDialog;
    self_->kind = kWebFilterProcessKind;
    self_->dialogsAllowed = 0;
    self_->interfaceFlag = 0;
    self_->inFormDialog = 0;
  }
  // The fields are put back first; then the members go in reverse order, the lent variables before
  // the privileges.
  ~RunAsSessionForFilter() {
    if (self_ == nullptr) return;
    self_->kind = savedKind_;
    self_->dialogsAllowed = savedDialogs_;
    self_->interfaceFlag = savedInterface_;
    self_->inFormDialog = savedDialogContext_;
  }
  RunAsSessionForFilter(const RunAsSessionForFilter&) = delete;
  RunAsSessionForFilter& operator=(const RunAsSessionForFilter&) = delete;

 private:
  PrivilegeSwitcher privileges_;
  std::optional<LentProcessVariables> lent_;
  shell::taskuser* self_;
  SInt32 savedKind_ = 0;
  UInt8 savedDialogs_ = 0;
  UInt8 savedInterface_ = 0;
  UInt8 savedDialogContext_ = 0;
};

// The filter's own buffer, given back to the plug-in when we are done.
class FilteredBytes {
 public:
  FilteredBytes(char* bytes, SInt32 length, WebFilterHooks::Release release)
      : bytes_(bytes), length_(length), release_(release) {}
  // Runs for refused buffers too: a length that is not believed does not free us from giving the
  // bytes back.
  ~FilteredBytes() {
    if (bytes_ != nullptr && release_ != nullptr) release_(bytes_);
  }
  FilteredBytes(const FilteredBytes&) = delete;
  FilteredBytes& operator=(const FilteredBytes&) = delete;
  // Whether the filter gave bytes whose length can be believed.
  bool Usable(const char* which) const {
    if (bytes_ == nullptr) return false;
    // Both bounds count as usable: a length of 0 replaces the bytes with nothing, which differs
    // from a null answer.
    if (length_ >= 0 && SInt64(length_) <= CurrentWebSettings().MaxBodyBytes()) return true;
    platform::Logf(platform::LogLevel::kWarning,
                   "the %s filter answered a length of %ld bytes: its bytes are ignored", which,
                   long(length_));
    return false;
  }
  const char* Bytes() const { return bytes_; }
  SInt32 Length() const { return length_; }

 private:
  char* bytes_;
  SInt32 length_;
  WebFilterHooks::Release release_;
};

FilteredBytes RunFilter(const WebSession& session, const WebFilterHooks& hooks,
                        WebFilterHooks::Filter filter, const void* bytes, SInt32 length) {
  // Starts below 0 so that a filter which gives a buffer but never sets its length is refused by
  // Usable.
  SInt32 newLength = -1;
  char* result = nullptr;
  {
    // The inner block ends the borrowed identity as soon as the filter returns; the release, made
    // later by the caller's FilteredBytes, runs as the process itself.
    const RunAsSessionForFilter as(session);
    result = filter(static_cast<const char*>(bytes), length, &newLength);
  }
  // The filter's own bytes handed back stand for "unchanged" too.
  if (result == static_cast<const char*>(bytes)) result = nullptr;
  // With result null the destructor releases nothing, so our own bytes never reach the plug-in's
  // release.
  return FilteredBytes(result, newLength, hooks.release);
}

}  // namespace

WebFilterSeams& CurrentWebFilterSeams() {
  static WebFilterSeams seams;
  return seams;
}

bool FilterWebRequest(WebTaskFields& web, WebSession& session) {
  if (web.nonContextual != 0 || !session.live || session.process <= 0) return false;
  const WebFilterHooks hooks = FiltersInForce();
  if (hooks.requestFilter == nullptr) return false;
  const FilteredBytes filtered =
      RunFilter(session, hooks, hooks.requestFilter, LockBufferData(&web.request),
                GetBufferLength(&web.request));
  if (!filtered.Usable("request")) return false;
  // Emptied first so that the filtered bytes take the place of the request instead of following
  // it.
  web.request.length = web.request.position = 0;
  if (PutBufferBytes(&web.request, filtered.Bytes(), filtered.Length()) != noErr) {
    web.lastWebError = memFullErr;
    return false;
  }
  return true;
}

WebSession* ReplyFilterSession(const WebTaskFields& web) {
  // An index of 0 or below names no session: 0 is none, and -2 a contextual request that needs
  // none.
  if (web.nonContextual != 0 || web.sessionIndex <= 0) return nullptr;
  if (FiltersInForce().replyFilter == nullptr) return nullptr;
  WebSession* session = FindSessionOfProcess(SInt16(web.sessionIndex));
  return session != nullptr && session->live && session->process > 0 ? session : nullptr;
}

OSErr SendFilteredWebReply(WebTaskFields& web, WebSession& session, const void* bytes,
                           SInt32 length) {
  const WebFilterHooks hooks = FiltersInForce();
  Handle converted = nullptr;
  if (!hooks.raw) {
    converted = WebConvertOutgoing(bytes, length);
    if (converted == nullptr) return OSErr(web.lastWebError = memFullErr);
    // Locked because bytes points into the handle from here on, through the filter call and the
    // send.
    HLock(converted);
    bytes = *converted;
    length = SInt32(GetHandleSize(converted));
  }
  OSErr err = noErr;
  {
    // The hooks were read again here, so the reply filter may be gone since the session was
    // picked; the reply then goes out unfiltered. The block keeps the filter's buffer alive until
    // the send is over.
    const FilteredBytes filtered = hooks.replyFilter != nullptr
                                       ? RunFilter(session, hooks, hooks.replyFilter, bytes, length)
                                       : FilteredBytes(nullptr, 0, nullptr);
    // Otherwise bytes and length still describe the reply as it came in, converted already unless
    // raw.
    if (filtered.Usable("reply")) {
      bytes = filtered.Bytes();
      length = filtered.Length();
    }
    if (hooks.raw) {
      Handle out = WebConvertOutgoing(bytes, length);
      if (out == nullptr) {
        err = OSErr(web.lastWebError = memFullErr);
      } else {
        err = SendRaw(web, *out, SInt32(GetHandleSize(out)));
        DisposeHandle(out);
      }
    } else {
      err = SendRaw(web, bytes, length);
    }
  }
  // Disposed after the block, since bytes may still point into it during the send.
  if (converted != nullptr) DisposeHandle(converted);
  return err;
}

}  // namespace server
