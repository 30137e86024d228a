#include "server/clients/RemoteProgress.h"

#include <cstring>

#include "framework/system/StringLists.h"
#include "platform/Clock.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/NetComponentHost.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Progress.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

struct ProgressDefaultMessage {
  UInt8 kind;
  SInt16 list;
  SInt16 item;
};
constexpr ProgressDefaultMessage kProgressDefaultMessages[] = {
    {6, 58, 1},   {7, 25, 5},   {8, 25, 6},    {22, 25, 6},  {10, 39, 7},
    {12, 144, 1}, {15, 101, 9}, {18, 138, 5},  {19, 138, 7}, {20, 171, 1},
    {21, 178, 2}, {23, 175, 2}, {24, 2000, 5}, {25, 25, 20}, {27, 25, 21},
};

void ProgressCopyMessage(Str255 dest, ConstStr255Param source) {
  std::memcpy(dest, source, size_t(source[0]) + 1);
}

void ProgressPutWire(UInt8* out, SInt16 word, SInt32 value) {
  const UInt32 v = UInt32(value);
  out[0] = UInt8(UInt16(word) >> 8);
  out[1] = UInt8(word);
  out[2] = UInt8(v >> 24);
  out[3] = UInt8(v >> 16);
  out[4] = UInt8(v >> 8);
  out[5] = UInt8(v);
}

}  // namespace

// ---- ACadran ----

ACadran::ACadran(ConstStr255Param message, UInt8 kind, UInt32 flags, SInt32 interval)
    : flags_(flags), interval_(interval) {
  lastUpdate_ = ::TickCount();
  Reset(message, kind, flags);
}

void ACadran::DefaultMessage(UInt8 kind, Str255 message) {
  message[0] = 0;
  for (const ProgressDefaultMessage& m : kProgressDefaultMessages)
    if (m.kind == kind) GetIndStringText(message, m.list, m.item);
}

void ACadran::Reset(ConstStr255Param message, UInt8 kind, UInt32 flags) {
  current_ = 0;
  maximum_ = 0;
  flags_ = flags | kProgressWasReset | (flags_ & kProgressDelayedWindow);
  kind_ = kind;
  if (message != nullptr)
    ProgressCopyMessage(message_, message);
  else
    DefaultMessage(kind, message_);
}

void ACadran::Relabel(ConstStr255Param message, UInt8 mode, UInt32 flags) {
  Reset(message, mode, flags);
}

void ACadran::SetProgress(SInt32 current, SInt32 maximum, UInt8 option) {
  if (maximum == -1) maximum = maximum_;
  bool maximumChanged = false;
  if (option == 0) {
    maximumChanged = maximum != maximum_;
    maximum_ = maximum;
    current_ = current;
  }
  const UInt32 now = ::TickCount();
  const bool due = (flags_ & kProgressEveryUpdate) != 0 || everyUpdate_ ||
                   SInt32(now - lastUpdate_) >= interval_;
  if (due) {
    lastUpdate_ = now;
    Update(maximumChanged);
  }
  shell::YieldIfSliceExpired();
}

void ACadran::PushMessage(ConstStr255Param message) {
  ProgressCopyMessage(savedMessage_, message_);
  hasSaved_ = true;
  if (message != nullptr) ProgressCopyMessage(message_, message);
  flags_ |= kProgressTemporaryMessage;
}

void ACadran::RestoreMessage() {
  flags_ &= ~UInt32(kProgressTemporaryMessage);
  if (!hasSaved_) return;
  ProgressCopyMessage(message_, savedMessage_);
  hasSaved_ = false;
}

// ---- ACadran_Reseau ----

ACadran_Reseau::ACadran_Reseau(ConstStr255Param message, UInt8 kind, UInt32 flags)
    : ACadran(message, kind, flags, kInterval) {
  everyUpdate_ = RemoteProgressEveryUpdate != 0;
  lastActivity_ = ::TickCount();
}

ACadran_Reseau::~ACadran_Reseau() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self != nullptr && started_ && !self->appleEventClient) {
    SInt16 answer = 0;
    if (Exchange(shell::LanguageErrorCode(), -1, &answer)) shell::InterruptFlag = answer == -1;
  }
  (void)shell::SetProcessLowPriority(shell::GetCurrentProcessNumber(), 0);
}

bool ACadran_Reseau::Exchange(SInt16 word, SInt32 value, SInt16* answer) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr || self->connectionLost) return false;
  UInt8 message[6];
  ProgressPutWire(message, word, value);
  // Both calls mark the connection lost when they fail.
  OSErr err = SendClientData(self->connectionRef, message, 6, self->clientNumber);
  UInt8 reply[2] = {0, 0};
  if (err == noErr) err = ReceiveClientData(self->connectionRef, reply, 2, self->clientNumber);
  if (err != noErr) {
    LastNetworkError = err;
    return false;
  }
  *answer = SInt16(UInt16(reply[0] << 8 | reply[1]));
  return true;
}

void ACadran_Reseau::Update(bool maximumChanged) {
  (void)maximumChanged;
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr || self->appleEventClient) return;
  if (!started_) {
    const UInt32 m = UInt32(maximum_);
    const UInt8 range[4] = {UInt8(m >> 24), UInt8(m >> 16), UInt8(m >> 8), UInt8(m)};
    SendClientReply(range, 4, 0);
    started_ = true;
  } else {
    SInt16 answer = 0;
    if (Exchange(0, current_, &answer) && (answer == -1 || self->abortRequested))
      shell::InterruptFlag = 1;
  }
  // A long operation of one client must not starve the network polling of
  // the others: it drops to low priority, and steps aside while requests
  // are arriving.
  const UInt32 now = ::TickCount();
  if (now - lastActivity_ > kLowPriorityAfterTicks) {
    const SInt16 me = shell::GetCurrentProcessNumber();
    (void)shell::SetProcessLowPriority(me, 1);
    if (now - LastClientRequestTick < kRecentRequestTicks) {
      shell::DelayProcess(me, kStepAsideTicks);
      shell::YieldProcess();
    }
    lastActivity_ = ::TickCount();
  }
}

shell::ProgressIndicator* NewClientProgressIndicator(ConstStr255Param message, UInt8 mode,
                                                     UInt32 flags) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self != nullptr && self->apiConnection) return nullptr;
  return new ACadran_Reseau(message, mode, flags);
}

}  // namespace server
