// The progress a client process reports to its client: the indicator's
// throttle and message rules on the virtual clock, then the range reply,
// the raw progress and end messages with the client's answers (bytes
// written by hand), the client's stop, and how a long operation makes way
// for the other clients.
#include "server/clients/RemoteProgress.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Progress.h"

namespace server {
namespace {

using test::PutWireInt16;
using Bytes = std::vector<UInt8>;

// ---- The indicator's own rules ----

// Records the updates that fell due.
class RemoteProgressRecordingIndicator : public ACadran {
 public:
  RemoteProgressRecordingIndicator(ConstStr255Param message, UInt8 kind, UInt32 flags)
      : ACadran(message, kind, flags, 60) {}
  struct Shown {
    SInt32 current;
    SInt32 maximum;
    bool maximumChanged;
  };
  std::vector<Shown> shown;

 protected:
  void Update(bool maximumChanged) override {
    shown.push_back({current_, maximum_, maximumChanged});
  }
};

class RemoteProgressIndicatorTest : public test::ClientProcessFixture {};

TEST_F(RemoteProgressIndicatorTest, UpdatesComeWhenDueAndKeepTheirValues) {
  static const unsigned char kMessage[] = "\007Sorting";
  RemoteProgressRecordingIndicator indicator(kMessage, 0, 0);
  struct Step {
    UInt32 ticksBefore;
    SInt32 current;
    SInt32 maximum;
    UInt8 refreshOnly;
    // Expected afterwards.
    SInt32 storedCurrent;
    SInt32 storedMaximum;
    size_t shownCount;
    bool maximumChanged;  // of the last update shown
  };
  const Step steps[] = {
      // Within the interval: stored, nothing shown.
      {10, 5, 100, 0, 5, 100, 0, false},
      // The interval has passed since the indicator was made; the maximum
      // moved since the last call.
      {50, 10, 120, 0, 10, 120, 1, true},
      // -1 keeps the maximum; not due again yet.
      {30, 20, -1, 0, 20, 120, 1, false},
      // Due: the maximum kept is no change.
      {30, 30, -1, 0, 30, 120, 2, false},
      // Refresh-only stores nothing and is not due.
      {10, 99, 500, 1, 30, 120, 2, false},
      // Refresh-only when due shows the stored values, no change.
      {60, 99, 500, 1, 30, 120, 3, false},
      // A new maximum when due.
      {60, 40, 200, 0, 40, 200, 4, true},
  };
  size_t shownBefore = 0;
  for (const Step& s : steps) {
    clock_.AdvanceTicks(s.ticksBefore);
    indicator.SetProgress(s.current, s.maximum, s.refreshOnly);
    SCOPED_TRACE(s.current);
    EXPECT_EQ(indicator.current(), s.storedCurrent);
    EXPECT_EQ(indicator.maximum(), s.storedMaximum);
    ASSERT_EQ(indicator.shown.size(), s.shownCount);
    if (s.shownCount > shownBefore) {
      EXPECT_EQ(indicator.shown.back().maximumChanged, s.maximumChanged);
      EXPECT_EQ(indicator.shown.back().current, s.storedCurrent);
      EXPECT_EQ(indicator.shown.back().maximum, s.storedMaximum);
    }
    shownBefore = s.shownCount;
  }
}

TEST_F(RemoteProgressIndicatorTest, TheFlagMakesEveryUpdateDue) {
  RemoteProgressRecordingIndicator flagged(nullptr, 0, kProgressEveryUpdate);
  for (SInt32 i = 1; i <= 3; ++i) flagged.SetProgress(i, 3, 0);
  EXPECT_EQ(flagged.shown.size(), 3u);
}

TEST_F(RemoteProgressIndicatorTest, ResetAndTemporaryMessages) {
  static const unsigned char kFirst[] = "\005First";
  static const unsigned char kOther[] = "\005Other";
  static const unsigned char kInner[] = "\005Inner";
  RemoteProgressRecordingIndicator indicator(kFirst, 3, kProgressDelayedWindow);
  indicator.SetProgress(7, 9, 0);
  // A reset clears the values, raises 0x04 and keeps 0x40 from before.
  indicator.Relabel(kInner, 4, kProgressStopDisabled);
  EXPECT_EQ(indicator.current(), 0);
  EXPECT_EQ(indicator.maximum(), 0);
  EXPECT_EQ(indicator.kind(), 4);
  EXPECT_EQ(indicator.flags(), kProgressStopDisabled | kProgressWasReset | kProgressDelayedWindow);
  EXPECT_EQ(Bytes(indicator.message(), indicator.message() + 6), Bytes(kInner, kInner + 6));

  indicator.PushMessage(kOther);
  EXPECT_EQ(Bytes(indicator.message(), indicator.message() + 6), Bytes(kOther, kOther + 6));
  EXPECT_NE(indicator.flags() & kProgressTemporaryMessage, 0u);
  indicator.RestoreMessage();
  EXPECT_EQ(Bytes(indicator.message(), indicator.message() + 6), Bytes(kInner, kInner + 6));
  EXPECT_EQ(indicator.flags() & kProgressTemporaryMessage, 0u);
  // A second restore has nothing to bring back.
  indicator.RestoreMessage();
  EXPECT_EQ(Bytes(indicator.message(), indicator.message() + 6), Bytes(kInner, kInner + 6));
}

// ---- On the wire ----

// What the long operation of the test handler does and what it saw.
struct RemoteProgressRun {
  UInt32 flags = kProgressEveryUpdate;
  SInt32 steps = 3;
  SInt32 maximum = 100;
  SInt16 languageError = 0;
  // Ticks the operation works before its first update.
  SInt32 workTicks = 0;
  // A client request arrives just before the first update.
  bool requestJustArrived = false;

  SInt32 stepsDone = 0;
  UInt8 interruptAtEnd = 0;
  UInt32 firstUpdateTicks = 0;
  SInt16 priorityInUpdate = -1;
  SInt16 priorityAfterEnd = -1;
};
RemoteProgressRun& ProgressRunState() {
  static RemoteProgressRun run;
  return run;
}

constexpr SInt16 kRemoteProgressOperationCode = 36;

void RemoteProgressLongOperation() {
  RemoteProgressRun& run = ProgressRunState();
  const SInt16 me = shell::GetCurrentProcessNumber();
  shell::BeginProgress(nullptr, 0, run.flags, 255);
  if (run.workTicks > 0) {
    shell::DelayProcess(me, run.workTicks);
    shell::YieldProcess();
  }
  for (SInt32 i = 1; i <= run.steps; ++i) {
    if (i == 1 && run.requestJustArrived) LastClientRequestTick = ::TickCount();
    const UInt32 before = ::TickCount();
    shell::UpdateProgress(i * 10, run.maximum, 0);
    if (i == 1) {
      run.firstUpdateTicks = ::TickCount() - before;
      run.priorityInUpdate = shell::GetProcessPriorityClass(me);
    }
    run.stepsDone = i;
    if (shell::InterruptFlag) break;
  }
  shell::LanguageErrorCode() = run.languageError;
  shell::EndProgress();
  run.interruptAtEnd = shell::InterruptFlag;
  run.priorityAfterEnd = shell::GetProcessPriorityClass(me);
  shell::LanguageErrorCode() = 0;
  SendClientReply(nullptr, 0, 0);
}

class RemoteProgressWireTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    ProgressRunState() = RemoteProgressRun{};
    shell::InterruptFlag = 0;
    shell::CurrentProgressServices().newClientIndicator = NewClientProgressIndicator;
    InstallHandlers({{kRemoteProgressOperationCode, RemoteProgressLongOperation}});
    channel_ = ConnectAccepted();
    MarkLoggedIn(channel_);
  }
  void TearDown() override {
    RemoteProgressEveryUpdate = 0;
    shell::CurrentProgressServices().newClientIndicator = nullptr;
    shell::InterruptFlag = 0;
    ClientProcessFixture::TearDown();
  }
  Bytes NextMessage() {
    Bytes message;
    EXPECT_TRUE(ReadRawMessage(channel_, &message));
    return message;
  }
  void Answer(SInt16 answer) {
    Bytes bytes;
    PutWireInt16(&bytes, answer);
    SendRaw(channel_, bytes);
  }
  // The range: a reply header of its own message (error 0, 4 bytes), then
  // the maximum, 100.
  void ExpectRange() {
    EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 4}));
    EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 100}));
  }
  // The handler's own reply after the end message.
  void ExpectOperationReply() { EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 0})); }
  SInt32 channel_ = 0;
};

TEST_F(RemoteProgressWireTest, RangeProgressAndEndGoOutAsWrittenAndAreAnswered) {
  ProgressRunState().languageError = 7;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectRange();
  // Each progress message waits for its answer.
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 20}));
  EXPECT_FALSE(HasUnread(channel_));
  Pass(5);
  EXPECT_FALSE(HasUnread(channel_));
  Answer(0);
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 30}));
  Answer(1);
  // The end: the language error, then -1.
  EXPECT_EQ(NextMessage(), (Bytes{0, 7, 0xFF, 0xFF, 0xFF, 0xFF}));
  Answer(0);
  ExpectOperationReply();
  EXPECT_EQ(ProgressRunState().stepsDone, 3);
  EXPECT_EQ(ProgressRunState().interruptAtEnd, 0);
}

TEST_F(RemoteProgressWireTest, ClientStopRaisesTheFlagAndTheEndStillGoesOut) {
  ProgressRunState().steps = 10;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectRange();
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 20}));
  Answer(-1);
  // The operation stops at its next test of the flag: no third update.
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  Answer(0);
  ExpectOperationReply();
  EXPECT_EQ(ProgressRunState().stepsDone, 2);
  // The end's answer (0) clears the flag again.
  EXPECT_EQ(ProgressRunState().interruptAtEnd, 0);

  // A stop given as the answer to the end leaves the flag raised.
  ProgressRunState() = RemoteProgressRun{};
  ProgressRunState().steps = 1;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectRange();
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  Answer(-1);
  ExpectOperationReply();
  EXPECT_EQ(ProgressRunState().interruptAtEnd, 1);
}

TEST_F(RemoteProgressWireTest, TheServerSettingMakesEveryUpdateDue) {
  ProgressRunState().flags = 0;
  ProgressRunState().steps = 2;
  RemoteProgressEveryUpdate = 1;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectRange();
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 20}));
  Answer(0);
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  Answer(0);
  ExpectOperationReply();
  RemoteProgressEveryUpdate = 0;
}

TEST_F(RemoteProgressWireTest, NothingGoesToAnInterfaceClientOrWithoutADueUpdate) {
  // Throttled: three quick updates are not due, and without a range there
  // is no end message either.
  ProgressRunState().flags = 0;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectOperationReply();
  EXPECT_EQ(ProgressRunState().stepsDone, 3);

  ProgressRunState() = RemoteProgressRun{};
  ContextOf(channel_)->apiConnection = 1;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectOperationReply();
  EXPECT_EQ(ProgressRunState().stepsDone, 3);
}

TEST_F(RemoteProgressWireTest, LongWorkLowersPriorityAndStepsAsideForNewRequests) {
  struct Case {
    SInt32 workTicks;
    bool requestJustArrived;
    SInt16 priorityInUpdate;
    bool steppedAside;
  };
  const Case cases[] = {
      {10, true, 0, false},   // not long yet: nothing changes
      {61, false, 1, false},  // long: low priority
      {61, true, 1, true},    // long, and a request just came: 120 ticks aside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workTicks * 10 + c.requestJustArrived);
    ProgressRunState() = RemoteProgressRun{};
    ProgressRunState().steps = 1;
    ProgressRunState().workTicks = c.workTicks;
    ProgressRunState().requestJustArrived = c.requestJustArrived;
    SendRequest(channel_, kRemoteProgressOperationCode);
    ExpectRange();
    EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    Answer(0);
    ExpectOperationReply();
    EXPECT_EQ(ProgressRunState().priorityInUpdate, c.priorityInUpdate);
    if (c.steppedAside)
      EXPECT_GE(ProgressRunState().firstUpdateTicks, UInt32(ACadran_Reseau::kStepAsideTicks));
    else
      EXPECT_LT(ProgressRunState().firstUpdateTicks, UInt32(ACadran_Reseau::kStepAsideTicks));
    // The end gives the process its normal priority back.
    EXPECT_EQ(ProgressRunState().priorityAfterEnd, 0);
  }
}

}  // namespace
}  // namespace server
