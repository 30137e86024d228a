// The progress indicators of processes that serve a client workstation.
// ACadran holds what every indicator keeps (message, kind, flags, the
// current value and maximum, the update throttle); ACadran_Reseau sends the
// progress to the client as raw messages on the process's connection and
// reads back whether the user wants the operation stopped.
//
// On the wire (big-endian): first a normal reply, error 0 with the int32
// maximum; then per update 6 raw bytes, int16 0 and the int32 current
// value; at the end 6 raw bytes, int16 the language error and int32 -1.
// The client answers each raw message with an int16, -1 to stop.
//
// Only the requests whose full clients read progress ahead of their answer
// get an indicator (RequestExpectsProgress); the long work of any other
// request (a query in the trigger of a save) reports to none.
#pragma once

#include <memory>

#include "platform/MacTypes.h"
#include "shell/ProgressIndicator.h"

namespace server {

class SteppedClientCall;

// Indicator flags.
enum : UInt32 {
  kProgressAtBottomRight = 0x01,
  kProgressBehind = 0x02,
  kProgressWasReset = 0x04,
  kProgressStopDisabled = 0x08,
  kProgressTemporaryMessage = 0x10,
  kProgressEveryUpdate = 0x20,
  kProgressDelayedWindow = 0x40,
  kProgressMovableModal = 0x80,
};

class ACadran : public shell::ProgressIndicator {
 public:
  ACadran(ConstStr255Param message, UInt8 kind, UInt32 flags, SInt32 interval);
  ~ACadran() override = default;

  // ProgressIndicator: Relabel is Reset, PushMessage SetTemporaryMessage.
  void Relabel(ConstStr255Param message, UInt8 mode, UInt32 flags) override;
  void SetProgress(SInt32 current, SInt32 maximum, UInt8 option) override;
  void PushMessage(ConstStr255Param message) override;
  void RestoreMessage() override;

  // The message of `kind` when none is given (empty for most kinds).
  static void DefaultMessage(UInt8 kind, Str255 message);

  UInt32 flags() const { return flags_; }
  UInt8 kind() const { return kind_; }
  SInt32 current() const { return current_; }
  SInt32 maximum() const { return maximum_; }
  const unsigned char* message() const { return message_; }

 protected:
  // Shows the progress; `maximumChanged` when the last call moved it.
  virtual void Update(bool maximumChanged) { (void)maximumChanged; }
  void Reset(ConstStr255Param message, UInt8 kind, UInt32 flags);

  UInt32 flags_ = 0;
  UInt8 kind_ = 0;
  UInt32 lastUpdate_ = 0;
  SInt32 interval_ = 30;
  SInt32 current_ = 0;
  SInt32 maximum_ = 0;
  Str255 message_ = {0};
  // The message a temporary one replaced (valid while hasSaved_).
  Str255 savedMessage_ = {0};
  bool hasSaved_ = false;
  // Every update is due, whatever the flags (a setting of the server).
  bool everyUpdate_ = false;
};

class ACadran_Reseau : public ACadran {
 public:
  // Ticks between two messages to the client.
  static constexpr SInt32 kInterval = 60;
  // Work longer than this without a pause lowers the process's priority.
  static constexpr UInt32 kLowPriorityAfterTicks = 60;
  // A client request this recent makes the process step aside that long.
  static constexpr UInt32 kRecentRequestTicks = 5;
  static constexpr SInt32 kStepAsideTicks = 120;

  // How progress messages go out. Asynchronous: an update starts the send
  // and the receive of the answer through the network component and goes
  // on; a later update collects the answer (one message is out at a time).
  // Synchronous: each update sends its message and waits for the answer.
  enum Mode : UInt8 { kSynchronous = 0, kAsynchronous = 1 };
  // Where the asynchronous exchange stands.
  enum State : UInt8 { kIdle = 0, kProgressSent = 1, kAnswerAwaited = 2 };

  // Asynchronous, unless the server's setting asks for waiting exchanges.
  ACadran_Reseau(ConstStr255Param message, UInt8 kind, UInt32 flags);
  // Gives the process its normal priority back; waits for nothing.
  ~ACadran_Reseau() override;

  // Finishes the exchange under way, then sends the end message (when the
  // range went out) and reads its answer. A process being unwound sends
  // nothing more.
  void Finish() override;

  Mode mode() const { return mode_; }
  void SetMode(Mode mode) { mode_ = mode; }
  State state() const { return state_; }

 protected:
  void Update(bool maximumChanged) override;

 private:
  // Sends 6 raw bytes and reads the client's int16 answer; false when the
  // connection failed (it is then marked lost).
  bool Exchange(SInt16 word, SInt32 value, SInt16* answer);
  // Moves the asynchronous exchange on as far as its calls end at once;
  // with newMessage, a message of the current value may start.
  void StepExchange(bool newMessage);
  // Waits for the exchange under way to end, answer included.
  void FinishExchange();
  // The client's answer to a progress message.
  void TakeAnswer(SInt16 answer);

  bool started_ = false;
  bool finished_ = false;
  Mode mode_ = kAsynchronous;
  State state_ = kIdle;
  std::unique_ptr<SteppedClientCall> call_;
  UInt32 lastActivity_ = 0;
};

// Whether a full client reads progress ahead of the answer to a request:
// queries, sorts, relations, distinct values, deletions of a selection and
// column transfers (16, 35, 36, 39, 91, 92, 93, 94, 97, 122, 166, 189).
bool RequestExpectsProgress(SInt16 code);

// ProgressServices::newClientIndicator: null for a client of the
// programming interface, which expects no progress, and for a request whose
// client expects none.
shell::ProgressIndicator* NewClientProgressIndicator(ConstStr255Param message, UInt8 mode,
                                                     UInt32 flags);

// When set, every update of a client's indicator is due (as flag 0x20):
// tests see progress without waiting for the interval.
inline UInt8 RemoteProgressEveryUpdate = 0;
// When set, the indicators made from then on are synchronous: each message
// waits for its answer, so a stop takes effect at the operation's next test
// (tests).
inline UInt8 RemoteProgressSynchronous = 0;

}  // namespace server
