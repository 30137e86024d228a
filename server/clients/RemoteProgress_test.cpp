// The progress a client process reports to its client: the indicator's
// throttle and message rules on the virtual clock, then the range reply,
// the raw progress and end messages with the client's answers (bytes
// written by hand), the client's stop, and how a long operation makes way
// for the other clients.
#include "server/clients/RemoteProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/data/base/EngineProgress.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/LoopbackComponent.h"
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
  // The operation yields after each update, so that its client's answers
  // come in while it goes on.
  bool yieldEachStep = false;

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
// A second client's operation, when a test runs two: the one served on
// this connection.
RemoteProgressRun& OtherProgressRunState() {
  static RemoteProgressRun run;
  return run;
}
SInt32& OtherProgressRunConnection() {
  static SInt32 connection = 0;
  return connection;
}
RemoteProgressRun& ProgressRunOfThisProcess() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  const bool other = self != nullptr && OtherProgressRunConnection() != 0 &&
                     self->connectionRef == OtherProgressRunConnection();
  return other ? OtherProgressRunState() : ProgressRunState();
}

constexpr SInt16 kRemoteProgressOperationCode = 36;

void RemoteProgressLongOperation() {
  RemoteProgressRun& run = ProgressRunOfThisProcess();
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
    if (run.yieldEachStep) shell::YieldProcess();
  }
  shell::LanguageErrorCode() = run.languageError;
  shell::EndProgress();
  run.interruptAtEnd = shell::InterruptFlag;
  run.priorityAfterEnd = shell::GetProcessPriorityClass(me);
  shell::LanguageErrorCode() = 0;
  SendClientReply(nullptr, 0, 0);
}

// The same operation as the engine runs its loops: through the engine's
// progress scope, whose end comes with the scope's destructor.
void RemoteProgressEngineOperation() {
  RemoteProgressRun& run = ProgressRunOfThisProcess();
  {
    EngineProgressScope progress(kSortProgressKind);
    for (SInt32 i = 1; i <= run.steps; ++i) {
      progress.Update(i * 10, run.maximum);
      run.stepsDone = i;
      if (progress.StopRequested()) break;
    }
  }
  SendClientReply(nullptr, 0, 0);
}

class RemoteProgressWireTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    ProgressRunState() = RemoteProgressRun{};
    OtherProgressRunState() = RemoteProgressRun{};
    OtherProgressRunConnection() = 0;
    shell::InterruptFlag = 0;
    // Each message waits for its answer, unless a test says otherwise.
    RemoteProgressSynchronous = 1;
    shell::CurrentProgressServices().newClientIndicator = NewClientProgressIndicator;
    InstallHandlers({{kRemoteProgressOperationCode, RemoteProgressLongOperation}});
    channel_ = ConnectAccepted();
    MarkLoggedIn(channel_);
  }
  void TearDown() override {
    RemoteProgressEveryUpdate = 0;
    RemoteProgressSynchronous = 0;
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
  // The same in both ways of sending the messages.
  for (const UInt8 synchronous : {1, 0})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "synchronous " << int(synchronous) << ", "
                                      << c.workTicks * 10 + c.requestJustArrived);
      RemoteProgressSynchronous = synchronous;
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

// ---- The asynchronous exchange ----

TEST_F(RemoteProgressWireTest, AsynchronousUpdatesGoOnWhileTheAnswerIsAwaited) {
  RemoteProgressSynchronous = 0;
  ProgressRunState().steps = 4;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectRange();
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 20}));
  // The operation did not wait: its later updates found the answer still
  // awaited and sent nothing; its end waits for that answer.
  ASSERT_TRUE(StepUntil([] { return ProgressRunState().stepsDone == 4; }));
  EXPECT_FALSE(HasUnread(channel_));
  Answer(0);
  // Only then the end.
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  Answer(0);
  ExpectOperationReply();
  EXPECT_EQ(ProgressRunState().interruptAtEnd, 0);
}

TEST_F(RemoteProgressWireTest, AsynchronousAnswersAreCollectedAtLaterUpdates) {
  RemoteProgressSynchronous = 0;
  struct Case {
    const char* what;
    SInt16 answer;
    bool stops;
  };
  const Case cases[] = {
      {"an answer to go on lets the next value go out", 0, false},
      {"a stop is seen at a later update and ends the operation", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgressRunState() = RemoteProgressRun{};
    ProgressRunState().steps = 50;
    ProgressRunState().yieldEachStep = true;
    SendRequest(channel_, kRemoteProgressOperationCode);
    ExpectRange();
    EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 20}));
    Answer(c.answer);
    Bytes next = NextMessage();
    ASSERT_EQ(next.size(), 6u);
    const SInt32 value = SInt32(platform::ReadBE32(next.data() + 2));
    if (c.stops) {
      // No other progress message: the end, once the stop was seen.
      EXPECT_EQ(next, (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
      Answer(0);
      ExpectOperationReply();
      EXPECT_GT(ProgressRunState().stepsDone, 2);
      EXPECT_LT(ProgressRunState().stepsDone, 50);
    } else {
      // A later value, taken when the answer had come in.
      EXPECT_GT(value, 20);
      EXPECT_EQ(value % 10, 0);
      // The client goes on answering 0 to the end.
      for (Bytes m = next; SInt32(platform::ReadBE32(m.data() + 2)) != -1; m = NextMessage())
        Answer(0);
      Answer(0);
      ExpectOperationReply();
      EXPECT_EQ(ProgressRunState().stepsDone, 50);
    }
    EXPECT_EQ(ProgressRunState().interruptAtEnd, 0);
  }
}

TEST_F(RemoteProgressWireTest, TheEndWaitsForTheAnswerOfAMessageStillBeingSent) {
  RemoteProgressSynchronous = 0;
  // Sends finish at the next pass: the last message is still going out when
  // the operation ends.
  SetLoopbackDeferred(true);
  ProgressRunState().steps = 2;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectRange();
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 20}));
  EXPECT_FALSE(HasUnread(channel_));
  // Its answer is read before the end goes out, never taken for the end's.
  Answer(-1);
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  Answer(0);
  ExpectOperationReply();
  SetLoopbackDeferred(false);
  EXPECT_EQ(ProgressRunState().interruptAtEnd, 0);
  // The connection is in step: the next request is served as usual.
  ProgressRunState() = RemoteProgressRun{};
  ProgressRunState().flags = 0;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectOperationReply();
}

TEST_F(RemoteProgressWireTest, AFailedExchangeMarksTheConnectionLostAndTheOperationGoesOn) {
  RemoteProgressSynchronous = 0;
  ProgressRunState().steps = 4;
  ProgressRunState().yieldEachStep = true;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectRange();
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 20}));
  DropLoopbackClient(MachineOf(channel_));
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel_); }));
  EXPECT_EQ(ProgressRunState().stepsDone, 4);
}

TEST_F(RemoteProgressWireTest, AProcessEndedWhileItsAnswerIsAwaitedSendsNothingMore) {
  // The engine's hook over the shell's calls, as the server installs it.
  EngineProgressHooks& hooks = ProgressHooks();
  hooks.begin = [](UInt8 kind) { shell::BeginProgress(nullptr, kind, 0, 255); };
  hooks.update = [](SInt32 current, SInt32 maximum) { shell::UpdateProgress(current, maximum, 0); };
  hooks.end = [] { shell::EndProgress(); };
  hooks.stopRequested = [] { return shell::InterruptFlag != 0; };
  RemoteProgressEveryUpdate = 1;
  struct Case {
    const char* what;
    ClientRequestHandler operation;
    UInt8 synchronous;
    // The server closes the connection before it ends a client process by
    // force; a synchronous answer is read into the process's own stack, so
    // only that close makes the end safe. The asynchronous answer is read
    // into host memory, which outlives the process even without it.
    bool closedFirst;
  };
  const Case cases[] = {
      {"the shell's calls, asynchronous", RemoteProgressLongOperation, 0, false},
      {"the engine's scope, asynchronous", RemoteProgressEngineOperation, 0, false},
      {"the engine's scope, asynchronous, closed first", RemoteProgressEngineOperation, 0, true},
      {"the engine's scope, synchronous, closed first", RemoteProgressEngineOperation, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SInt32 channel = ConnectAccepted();
    MarkLoggedIn(channel);
    RemoteProgressSynchronous = c.synchronous;
    ProgressRunState() = RemoteProgressRun{};
    ProgressRunState().steps = c.synchronous ? 2 : 4;
    InstallHandlers({{kRemoteProgressOperationCode, c.operation}});
    SendRequest(channel, kRemoteProgressOperationCode);
    Bytes message;
    ASSERT_TRUE(ReadRawMessage(channel, &message));
    ASSERT_TRUE(ReadRawMessage(channel, &message));
    ASSERT_TRUE(ReadRawMessage(channel, &message));
    EXPECT_EQ(message, (Bytes{0, 0, 0, 0, 0, 20}));
    if (c.synchronous) {
      // The last value answered: the end message waits for its answer.
      SendRaw(channel, {0, 0});
      ASSERT_TRUE(ReadRawMessage(channel, &message));
      EXPECT_EQ(message, (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    }
    // The operation is done and its end waits for an answer.
    ASSERT_TRUE(StepUntil([&] { return ProgressRunState().stepsDone == (c.synchronous ? 2 : 4); }));
    ASSERT_TRUE(LoopbackReceivePending(channel));
    // Ended by force: the unwinding indicator neither waits nor sends its
    // end; a receive it leaves pending ends later in host memory.
    if (c.closedFirst) {
      const shell::taskuser* ctx = ContextOf(channel);
      ASSERT_NE(ctx, nullptr);
      IgnoreError(CloseClientConnection(ctx->connectionRef, ctx->clientNumber),
                  "the process ends whatever the close answers");
    }
    shell::DestroyOtherProcessEntry(ProcessOf(channel));
    Pass(2);
    EXPECT_FALSE(HasUnread(channel));
    if (!c.closedFirst) SendRaw(channel, {0, 0});
    Pass(2);
    EXPECT_FALSE(LoopbackReceivePending(channel));
    EXPECT_FALSE(HasUnread(channel));
    EXPECT_EQ(shell::ProgressNesting, 0) << "nothing stays counted";
  }
  hooks = EngineProgressHooks{};
}

// ---- Which requests get progress, and whose stop it is ----

TEST_F(RemoteProgressWireTest, OnlyTheRequestsWhoseClientsExpectProgressGetIt) {
  struct Case {
    SInt16 code;
    bool progress;
  };
  const Case cases[] = {
      {16, true},
      {35, true},
      {36, true},
      {39, true},
      {91, true},
      {92, true},
      {93, true},
      {94, true},
      {97, true},
      {122, true},
      {166, true},
      {189, true},
      // A save whose trigger runs a query, a selection, a record load, an
      // aggregate, a stored procedure: their clients read one reply.
      {4, false},
      {2, false},
      {17, false},
      {103, false},
      {146, false},
      {184, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ProgressRunState() = RemoteProgressRun{};
    ProgressRunState().steps = 1;
    InstallHandlers({{c.code, RemoteProgressLongOperation}});
    SendRequest(channel_, c.code);
    if (c.progress) {
      ExpectRange();
      EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
      Answer(0);
    }
    ExpectOperationReply();
    EXPECT_FALSE(HasUnread(channel_));
    EXPECT_EQ(ProgressRunState().stepsDone, 1);
  }
  for (SInt16 code = -1; code <= 201; ++code)
    EXPECT_EQ(RequestExpectsProgress(code),
              std::any_of(std::begin(cases), std::end(cases),
                          [code](const Case& c) { return c.code == code && c.progress; }))
        << code;
}

TEST_F(RemoteProgressWireTest, OneClientsStopNeverEndsAnotherClientsOperation) {
  const SInt32 other = ConnectAccepted();
  MarkLoggedIn(other);
  OtherProgressRunConnection() = other;
  ProgressRunState().steps = 10;
  ProgressRunState().yieldEachStep = true;
  OtherProgressRunState().steps = 5;
  OtherProgressRunState().yieldEachStep = true;
  // Both operations run; each waits for its first answer.
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectRange();
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0, 0, 0, 20}));
  SendRequest(other, kRemoteProgressOperationCode);
  Bytes message;
  ASSERT_TRUE(ReadRawMessage(other, &message));
  EXPECT_EQ(message, (Bytes{0, 0, 0, 0, 0, 4}));
  ASSERT_TRUE(ReadRawMessage(other, &message));
  ASSERT_TRUE(ReadRawMessage(other, &message));
  EXPECT_EQ(message, (Bytes{0, 0, 0, 0, 0, 20}));
  // The first client stops its operation, and answers its end with a stop
  // too: its process keeps the flag raised.
  Answer(-1);
  EXPECT_EQ(NextMessage(), (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  Answer(-1);
  ExpectOperationReply();
  EXPECT_EQ(ProgressRunState().stepsDone, 2);
  EXPECT_EQ(ProgressRunState().interruptAtEnd, 1);
  // The second goes on to its end.
  const Bytes zero = {0, 0};
  for (SInt32 value = 30; value <= 50; value += 10) {
    SendRaw(other, zero);
    ASSERT_TRUE(ReadRawMessage(other, &message));
    EXPECT_EQ(SInt32(platform::ReadBE32(message.data() + 2)), value);
  }
  SendRaw(other, zero);
  ASSERT_TRUE(ReadRawMessage(other, &message));
  EXPECT_EQ(message, (Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  SendRaw(other, zero);
  ASSERT_TRUE(ReadRawMessage(other, &message));
  EXPECT_EQ(message, (Bytes{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(OtherProgressRunState().stepsDone, 5);
  EXPECT_EQ(OtherProgressRunState().interruptAtEnd, 0);
  // The stop answered at the end of a request is not the next request's.
  ProgressRunState() = RemoteProgressRun{};
  ProgressRunState().flags = 0;
  SendRequest(channel_, kRemoteProgressOperationCode);
  ExpectOperationReply();
  EXPECT_EQ(ProgressRunState().stepsDone, 3);
}

}  // namespace
}  // namespace server
