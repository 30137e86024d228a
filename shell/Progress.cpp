/*
 * Keeps a nesting count and at most one progress indicator for each process, and one such pair for
 * the main fiber, and forwards progress calls to that indicator. The outermost BeginProgress picks
 * a client or a screen indicator through the installed services; inner calls relabel it, and the
 * EndProgress that brings the count to 0 finishes and frees it. Each BeginProgress therefore needs
 * its EndProgress in the same process.
 */
#include "shell/Progress.h"

#include <cstring>
#include <memory>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace shell {

namespace {

// Points into the process entry or at the main pair, so it must not be kept beyond the life of
// that entry.
struct ProgressState {
  SInt16* nesting;
  std::unique_ptr<ProgressIndicator>* indicator;
};

SInt16 gMainNesting = 0;
std::unique_ptr<ProgressIndicator> gMainIndicator;

ProgressState Current() {
  if (ProcessEntry* e = GetProcessEntry(GetCurrentProcessNumber()))
    return {&e->progressNesting, &e->progressIndicator};
  return {&gMainNesting, &gMainIndicator};
}

taskuser* CurrentContext() { return GetProcessContext(GetCurrentProcessNumber()); }

// An installed hook decides alone; the client number of the context counts only without one.
bool ServesClient() {
  const ProgressServices& s = CurrentProgressServices();
  if (s.servesClient) return s.servesClient();
  const taskuser* context = CurrentContext();
  return context && context->clientNumber > 0;
}

bool ShowsProgressOnScreen() {
  const taskuser* context = CurrentContext();
  return context && context->showProgress;
}

}  // namespace

ProgressServices& CurrentProgressServices() {
  static ProgressServices services;
  return services;
}

void BeginProgress(ConstStr255Param message, UInt8 mode, UInt32 flags, UInt8 option) {
  ++ProgressNesting;
  ProgressState st = Current();
  const ProgressServices& s = CurrentProgressServices();
  // A nested call never creates an indicator, even if the outermost one got none. The screen-only
  // flag reaches new screen indicators alone.
  if (*st.nesting != 0) {
    if (*st.indicator) (*st.indicator)->Relabel(message, mode, flags & ~kProgressScreenOnlyFlag);
  } else if (ServesClient()) {
    if (s.newClientIndicator)
      st.indicator->reset(s.newClientIndicator(message, mode, flags & ~kProgressScreenOnlyFlag));
  } else if (ShowsProgressOnScreen()) {
    if (s.newScreenIndicator)
      st.indicator->reset(s.newScreenIndicator(message, mode, flags, option));
  }
  // Counted even when no indicator was made, so that EndProgress still pairs up.
  ++*st.nesting;
}

void BeginProgressMessage(ConstStr255Param message, UInt8 mode) {
  BeginProgress(message, mode, mode == 1 ? 3 : 0, 255);
}

void EndProgress() {
  ProgressState st = Current();
  --ProgressNesting;
  // At depth 2 the first call leaves 1 and returns; the second reaches 0 and goes on. A count
  // below 0 is set back to 0.
  if (--*st.nesting > 0) return;
  *st.nesting = 0;
  // The counts are right before Finish, which may wait for a client: a
  // process ended by force meanwhile leaves nothing counted.
  if (*st.indicator) (*st.indicator)->Finish();
  st.indicator->reset();
}

void UpdateProgress(SInt32 current, SInt32 maximum, UInt8 option) {
  ProgressState st = Current();
  if (*st.indicator)
    (*st.indicator)->SetProgress(current, maximum, option);
  else
    YieldIfSliceExpired();
}

void UpdateProgress64(SInt64 current, SInt64 maximum, UInt8 option) {
  // Halving both keeps their ratio while the maximum comes into 32-bit range: 2^30 of 2^32 becomes
  // 2^28 of 2^30 after two rounds. current must not exceed maximum, or it may not fit.
  while (maximum > 0x7FFFFFFF) {
    current >>= 1;
    maximum >>= 1;
  }
  UpdateProgress(SInt32(current), SInt32(maximum), option);
}

void PushProgressMessage(ConstStr255Param message) {
  if (ProgressIndicator* i = Current().indicator->get()) i->PushMessage(message);
}

void PopProgressMessage() {
  if (ProgressIndicator* i = Current().indicator->get()) i->RestoreMessage();
}

void PingClient() {
  if (ServesClient() && CurrentProgressServices().sendEmptyClientReply)
    CurrentProgressServices().sendEmptyClientReply();
}

void CallDialResourceProc(SInt32 first, SInt32 second, ConstStr255Param title, SInt32 third,
                          SInt32 fourth, SInt16 fifth, SInt32 last) {
  const auto& invoke = CurrentProgressServices().invokeExternalCallback;
  if (!invoke) {
    platform::Logf(platform::LogLevel::kDebug, "activity dial %d: no external code to call",
                   int(first));
    return;
  }
  Str255 titleCopy = {0};
  // A Pascal string: the length byte plus that many characters, at most 256 bytes. A null title
  // stays empty.
  if (title) std::memcpy(titleCopy, title, size_t(title[0]) + 1);
  const SInt16 savedFile = CurResFile();
  // The code resource is loaded and called with the application's file current; the caller's file
  // is restored afterwards.
  UseResFile(AppGlobals().applicationResFile);
  if (DialCodeResource) LoadResource(DialCodeResource);
  // Holds addresses of this call's parameters, so it is valid only until the function returns.
  DialCallBlock block{first, second, titleCopy, &third, &fourth, &fifth, last, DialCodeResource};
  invoke(&block, kDialCallbackRequest);
  UseResFile(savedFile);
}

SInt16 CurrentProgressCount() { return *Current().nesting; }
ProgressIndicator* CurrentProgressIndicator() { return Current().indicator->get(); }

void ResetMainProgress() {
  // Drops the main fiber's indicator without Finish; the processes' own counts and indicators are
  // untouched.
  gMainNesting = 0;
  gMainIndicator.reset();
  InterruptFlag = 0;
}

}  // namespace shell
