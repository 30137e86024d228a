#include "server/clients/RemoteProgress.h"

#include <algorithm>
#include <cstring>
#include <exception>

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

constexpr SInt16 kProgressRequests[] = {16, 35, 36, 39, 91, 92, 93, 94, 97, 122, 166, 189};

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
    : ACadran(message, kind, flags, kInterval),
      mode_(RemoteProgressSynchronous != 0 ? kSynchronous : kAsynchronous),
      call_(std::make_unique<SteppedClientCall>()) {
  everyUpdate_ = RemoteProgressEveryUpdate != 0;
  lastActivity_ = ::TickCount();
}

ACadran_Reseau::~ACadran_Reseau() {
  // A call still pending stays with the host until the component ends it.
  (void)shell::SetProcessLowPriority(shell::GetCurrentProcessNumber(), 0);
}

void ACadran_Reseau::Finish() {
  if (finished_) return;
  finished_ = true;
  const shell::taskuser* self = shell::CurrentProcessRecord();
  // A process ended by force unwinds through here: it may not wait for its
  // client any more.
  const bool unwinding = std::uncaught_exceptions() > 0;
  if (self == nullptr || !started_ || self->appleEventClient || unwinding) return;
  FinishExchange();
  SInt16 answer = 0;
  if (Exchange(shell::LanguageErrorCode(), -1, &answer)) shell::InterruptFlag = answer == -1;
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

void ACadran_Reseau::TakeAnswer(SInt16 answer) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (answer == -1 || (self != nullptr && self->abortRequested)) shell::InterruptFlag = 1;
}

void ACadran_Reseau::StepExchange(bool newMessage) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  // A failed call marks the connection lost; the operation goes on until
  // it tests the interrupt flag, and no message goes out any more.
  auto failed = [this](SInt32 result) {
    LastNetworkError = OSErr(result);
    MarkConnectionLost();
    state_ = kIdle;
  };
  bool sent = false;
  while (!self->connectionLost) {
    if (state_ == kIdle) {
      // One message per update: an answer that came in lets the current
      // value go out at once, but no second one.
      // After a stop there is nothing more to report.
      if (sent || !newMessage || shell::InterruptFlag) return;
      UInt8 message[6];
      ProgressPutWire(message, 0, current_);
      const SInt32 result = call_->StartSend(self->connectionRef, message, 6, self->clientNumber);
      if (result < 0) return failed(result);
      sent = true;
      state_ = kProgressSent;
    } else if (state_ == kProgressSent) {
      const SInt32 sendResult = call_->Result();
      if (sendResult > 0) return;
      if (sendResult < 0) return failed(sendResult);
      const SInt32 result = call_->StartReceive(self->connectionRef, 2, self->clientNumber);
      if (result < 0) return failed(result);
      state_ = kAnswerAwaited;
    } else {
      const SInt32 result = call_->Result();
      if (result > 0) return;
      if (result < 0) return failed(result);
      state_ = kIdle;
      TakeAnswer(SInt16(UInt16(call_->bytes()[0] << 8 | call_->bytes()[1])));
    }
  }
}

void ACadran_Reseau::FinishExchange() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  // The client answers every message it was sent: the answer to the last
  // one is read before the end message goes out, or it would be taken for
  // the end's answer (and the end's for the start of the next request).
  while (state_ != kIdle && !self->connectionLost) {
    const SInt32 result = call_->Wait();
    if (result > 0) break;  // the wait ended on a lost connection
    StepExchange(false);
  }
  state_ = kIdle;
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
  } else if (mode_ == kAsynchronous) {
    StepExchange(true);
  } else {
    SInt16 answer = 0;
    if (Exchange(0, current_, &answer)) TakeAnswer(answer);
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

bool RequestExpectsProgress(SInt16 code) {
  return std::find(std::begin(kProgressRequests), std::end(kProgressRequests), code) !=
         std::end(kProgressRequests);
}

shell::ProgressIndicator* NewClientProgressIndicator(ConstStr255Param message, UInt8 mode,
                                                     UInt32 flags) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr || self->apiConnection || !RequestExpectsProgress(self->requestCode))
    return nullptr;
  return new ACadran_Reseau(message, mode, flags);
}

}  // namespace server
