/*
 * Runs tasks on a FiberHost and checks how they start, idle, answer messages and end. A typical
 * test queues events in host.events, spawns bodies that start, stop or message a task, calls Run,
 * and then looks at what was left behind. The spawned bodies and a CountingTask's callbacks push
 * into one shared log, so the order of its entries is the order in which the processes ran. The
 * host also records names, stack sizes, waits and delays. A task's loop ends through a queued
 * kTaskQuitEvent or through Stop, so a scenario needs one of the two.
 */
#include "framework/ui/VTask.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/ui/FiberHostForTests.h"

namespace {

using uitest::FiberHost;

// Writes each callback with the task's name to a log that it does not own; the log must outlive
// the task.
class CountingTask : public VTask {
 public:
  CountingTask(ConstStr255Param name, std::vector<std::string>* log)
      : VTask(nullptr, name, 0, false), log_(log) {}
  void OnStart() override { log_->push_back("start " + Name()); }
  void OnIdle() override { log_->push_back("idle " + Name()); }
  void OnEnd() override { log_->push_back("end " + Name()); }
  std::string Name() const {
    // fName is a length-prefixed string: byte 0 holds the count and the characters follow, so the
    // length is passed explicitly and no terminator is needed.
    return std::string(reinterpret_cast<const char*>(fName + 1), fName[0]);
  }

 private:
  std::vector<std::string>* log_;
};

class VTaskTest : public FrameworkTest {};

// Builds a length-prefixed string in one of four static buffers used in turn. A result stays
// intact for three more calls and the fourth overwrites it, so two names in one declaration do not
// clash. The length is kept in one byte, so s must be at most 255 characters long.
const unsigned char* P(const char* s) {
  static unsigned char buf[4][256];
  static int next = 0;
  unsigned char* out = buf[next++ % 4];
  out[0] = static_cast<unsigned char>(std::strlen(s));
  std::memcpy(out + 1, s, out[0]);
  return out;
}

TEST_F(VTaskTest, StartWaitsForTheBodyAndTheLoopEndsOnItsQuitEvent) {
  FiberHost host(FakeHost::Instance());
  std::vector<std::string> log;
  auto task = std::make_unique<CountingTask>(P("Palette"), &log);
  // The blank record is a null event and gives the one idle pass; the second record then ends the
  // loop.
  host.events = {EventRecord{}, EventRecord{kTaskQuitEvent, 0, 0, {0, 0}, 0}};
  host.Spawn([&] {
    task->Start();
    log.push_back("creator resumes");
  });
  host.Run();
  ASSERT_EQ(host.names.size(), 1u);
  EXPECT_EQ(host.names[0], "Palette");
  EXPECT_EQ(host.stackSizes[0], 16000);
  // The creator's entry stands between start and idle: Start returns once OnStart has run, but
  // before the loop handles its first event.
  EXPECT_EQ(log, (std::vector<std::string>{"start Palette", "creator resumes", "idle Palette",
                                           "end Palette"}));
  EXPECT_EQ(task->GetState(), kTaskEnding);
  EXPECT_EQ(task->GetProcessNumber(), 0);  // ended, kept
  EXPECT_EQ(VEngineTaskRunner::Current(), nullptr);
}

TEST_F(VTaskTest, ASecondCreatorWaitsForTheFirstRunner) {
  FiberHost host(FakeHost::Instance());
  std::vector<std::string> log;
  CountingTask a(P("A"), &log), b(P("B"), &log);
  host.events = {EventRecord{kTaskQuitEvent, 0, 0, {0, 0}, 0},
                 EventRecord{kTaskQuitEvent, 0, 0, {0, 0}, 0}};
  host.Spawn([&] {
    a.Start();
    log.push_back("A started");
  });
  host.Spawn([&] {
    b.Start();
    log.push_back("B started");
  });
  host.Run();
  // B's creator could not make its runner before A's was gone.
  const auto at = [&](const char* s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
  // Positions in the log are compared; a string that is not found counts as log.size(), behind all
  // real entries.
  EXPECT_LT(at("A started"), at("start B"));
  EXPECT_LT(at("start A"), at("start B"));
  EXPECT_EQ(host.names, (std::vector<std::string>{"A", "B"}));
}

// The loop offers each event to the form dialogs before the task sees it,
// a null one too (a modeless dialog's idle and timer); an event a dialog
// took goes no further, a null one still idles the task.
TEST_F(VTaskTest, EveryEventGoesToTheFormDialogsFirst) {
  FiberHost host(FakeHost::Instance());
  std::vector<std::string> log;
  std::vector<UInt16> offered;
  FakeHost::Instance().handlers[kHostSelOfferFormDialogs] = [&](HostParamBlock* b) {
    const auto* event = static_cast<const EventRecord*>(b->handleOrPtr);
    offered.push_back(event->what);
    // The dialogs claim the key and the null event and leave only the quit event, which must reach
    // the task or its loop would not end.
    b->answer = event->what == kTaskQuitEvent ? 0 : 1;
  };
  CountingTask task(P("T"), &log);
  host.events = {EventRecord{keyDown, 'a', 0, {0, 0}, 0}, EventRecord{},
                 EventRecord{kTaskQuitEvent, 0, 0, {0, 0}, 0}};
  host.Spawn([&] { task.Start(); });
  host.Run();
  // The handler captures this test's locals by reference while the FakeHost instance outlives
  // them, so it has to be removed before the test returns.
  FakeHost::Instance().handlers.erase(kHostSelOfferFormDialogs);
  EXPECT_EQ(offered, (std::vector<UInt16>{keyDown, nullEvent, kTaskQuitEvent}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "idle T"), 1) << "the null event idles the task";
  EXPECT_EQ(host.waits.front(), task.GetWaitTicks()) << "the wait goes in the third word";
}

TEST_F(VTaskTest, FloatersHideTheirNameAndWaitTenTicks) {
  FiberHost host(FakeHost::Instance());
  VFloaterTask floater(nullptr, P("Tools"));
  host.events = {EventRecord{kTaskQuitEvent, 0, 0, {0, 0}, 0}};
  host.Spawn([&] { floater.Start(); });
  host.Run();
  ASSERT_EQ(host.names.size(), 1u);
  // The task was named Tools; the host sees it with a dollar sign in front.
  EXPECT_EQ(host.names[0], "$Tools");
  EXPECT_EQ(host.waits.front(), 10);
}

TEST_F(VTaskTest, SleepDelaysByTicks) {
  FiberHost host(FakeHost::Instance());
  std::vector<std::string> log;
  CountingTask task(P("T"), &log);
  // Ticks are sixtieths of a second, rounded down: 17 ms is 1.02 ticks and gives 1, while 10 ms is
  // 0.6 and gives 0. The zero delay still reaches the host, which is why four delays are expected.
  struct {
    SInt32 ms, ticks;
  } cases[] = {{1000, 60}, {10, 0}, {100, 6}, {17, 1}};
  for (const auto& c : cases) task.Sleep(c.ms);
  ASSERT_EQ(host.delays.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(host.delays[i].second, cases[i].ticks) << cases[i].ms;
    EXPECT_EQ(host.delays[i].first, 0);  // no process of its own: the running one (main)
  }
}

// Stop is called from inside OnIdle, on the process that would have to finish first. If it waited
// there, OnIdle could not return and stopped would stay false. No quit event is queued, so it is
// Stop that ends the loop.
TEST_F(VTaskTest, StopFromTheTasksOwnProcessReturnsAtOnce) {
  FiberHost host(FakeHost::Instance());
  struct SelfStopping : CountingTask {
    using CountingTask::CountingTask;
    void OnIdle() override {
      Stop();
      stopped = true;
    }
    bool stopped = false;
  };
  std::vector<std::string> log;
  SelfStopping task(P("T"), &log);
  host.events = {EventRecord{}};
  host.Spawn([&] { task.Start(); });
  host.Run(50);
  EXPECT_TRUE(task.stopped);
  EXPECT_EQ(task.GetState(), kTaskEnding);
  EXPECT_EQ(task.GetProcessNumber(), 0);  // the loop ended after that pass
  // A task that never started only changes its state.
  CountingTask idle(P("U"), &log);
  idle.Stop();
  EXPECT_EQ(idle.GetState(), kTaskEnding);
}

// A task whose memory is poisoned, never handed back, when it is deleted:
// a Stop that reads the task after its end sees a process number that
// never clears.
alignas(std::max_align_t) unsigned char gTaskStorage[4096];

class PoisonedOnDelete : public CountingTask {
 public:
  PoisonedOnDelete(std::vector<std::string>* log, bool deleteWhenDone, bool deleteInOnEnd)
      : CountingTask(P("T"), log), deleteInOnEnd_(deleteInOnEnd) {
    fDeleteWhenDone = deleteWhenDone ? 1 : 0;
  }
  // Hands out the same static storage each time, so only one object may live at once; every case
  // below must be rid of its task before the next one creates another.
  static void* operator new(std::size_t size) {
    // Inside a member function's body the class counts as complete, so sizeof can be used here.
    static_assert(sizeof(PoisonedOnDelete) <= sizeof gTaskStorage);
    (void)size;
    return gTaskStorage;
  }
  // Runs after the destructor and fills the object with 0xA5, so a late read of a field finds a
  // nonzero value instead of plausible old contents.
  static void operator delete(void* p, std::size_t size) { std::memset(p, 0xA5, size); }
  void OnEnd() override {
    // The log entry reads the task's name, so it must be written before the delete; after delete
    // this no member may be touched.
    CountingTask::OnEnd();
    if (deleteInOnEnd_) delete this;
  }

 private:
  bool deleteInOnEnd_;
};

TEST_F(VTaskTest, StopFromAnotherProcessReturnsOnceTheTaskEndedHoweverItEnds) {
  struct Case {
    const char* what;
    bool deleteWhenDone, deleteInOnEnd;
  } cases[] = {{"kept", false, false},
               {"deleted when done", true, false},
               {"deleted by its own end", false, true}};
  for (const Case& c : cases) {
    FiberHost host(FakeHost::Instance());
    std::vector<std::string> log;
    auto* task = new PoisonedOnDelete(&log, c.deleteWhenDone, c.deleteInOnEnd);
    // Only a kept task may be looked at after Stop returns; in the other two cases its memory is
    // already poisoned.
    const bool kept = !c.deleteWhenDone && !c.deleteInOnEnd;
    bool returned = false;
    host.Spawn([&] {
      task->Start();
      task->Stop();
      returned = true;
      log.push_back("stopper resumes");
      if (kept) {
        EXPECT_EQ(task->GetProcessNumber(), 0) << c.what;
        EXPECT_EQ(task->GetState(), kTaskEnding) << c.what;
      }
    });
    host.Run(200);
    EXPECT_TRUE(returned) << c.what;
    ASSERT_FALSE(log.empty()) << c.what;
    EXPECT_EQ(log.front(), "start T") << c.what;
    EXPECT_EQ(log.back(), "stopper resumes") << c.what;
    // The last two entries must be the task's end and then the stopper, which shows that Stop did
    // not return early.
    EXPECT_EQ(log[log.size() - 2], "end T") << c.what;
    // The other two cases have deleted the task already, so a delete here would be a second one.
    if (kept) delete task;
  }
}

TEST_F(VTaskTest, AStopperEndedWhileItWaitsLeavesNothingForTheTasksEnd) {
  FiberHost host(FakeHost::Instance());
  std::vector<std::string> log;
  SInt32 stopper = 0;
  // The task's end takes a while: the stopper's process is ended meanwhile.
  struct SlowEnd : CountingTask {
    using CountingTask::CountingTask;
    void OnEnd() override {
      host->End(*stopper);
      // Gives up the processor three times with the stopper already ended, so other processes get
      // turns before the task finishes its end.
      for (int i = 0; i < 3; ++i) {
        HostParamBlock block;
        CallHost(kHostSelYieldOnce, &block);
      }
      CountingTask::OnEnd();
    }
    FiberHost* host = nullptr;
    // Points to the test's variable because the process id is known only once Spawn has returned;
    // it is read later, when OnEnd runs.
    SInt32* stopper = nullptr;
  };
  SlowEnd task(P("T"), &log);
  task.host = &host;
  task.stopper = &stopper;
  bool returned = false;
  stopper = host.Spawn([&] {
    task.Start();
    task.Stop();
    returned = true;
  });
  host.Run(50);
  EXPECT_FALSE(returned) << "its process ended inside the wait";
  EXPECT_EQ(log.back(), "end T");
  EXPECT_EQ(task.GetProcessNumber(), 0);
}

TEST_F(VTaskTest, MessagesAreAnsweredByTheTasksFirstFrame) {
  FiberHost host(FakeHost::Instance());
  struct Frame : VTaskFrame {
    WindowRef GetWindow() override { return nullptr; }
    // The answer depends on both arguments: code 5 with p1 2 gives 7.
    UInt8 HandleMessage(SInt32 code, SInt32 p1, SInt32) override { return UInt8(code + p1); }
  } frame;
  std::vector<std::string> log;
  CountingTask task(P("T"), &log);
  task.AddWindow(&frame);
  // skipped starts at 9 so that the 0 expected later must come from SendTaskMessage; had the frame
  // run code 31 with p1 2, the answer would be 33.
  UInt8 answer = 0, skipped = 9;
  host.events = {EventRecord{}, EventRecord{}, EventRecord{},
                 EventRecord{kTaskQuitEvent, 0, 0, {0, 0}, 0}};
  host.Spawn([&] {
    task.Start();
    answer = SendTaskMessage(&task, 5, 2, 0);
    skipped = SendTaskMessage(&task, 31, 2, 0);  // codes 31 and 32 are not run
  });
  host.Run();
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(skipped, 0);
}

TEST_F(VTaskTest, SendersTakeTurnsWithOneMessageAtATime) {
  FiberHost host(FakeHost::Instance());
  std::vector<SInt32> pendingSeen;
  std::vector<SInt32> codesSeen;
  // The frame's handler is set up before the task exists, so it reaches the task through this
  // pointer, which is filled in before Run.
  CountingTask* running = nullptr;
  struct Frame : VTaskFrame {
    std::function<UInt8(SInt32, SInt32)> handle;
    WindowRef GetWindow() override { return nullptr; }
    UInt8 HandleMessage(SInt32 code, SInt32 p1, SInt32) override { return handle(code, p1); }
  } frame;
  frame.handle = [&](SInt32 code, SInt32 p1) {
    codesSeen.push_back(code);
    // Counted while a message is being handled: 0 means that no other message is queued behind it.
    pendingSeen.push_back(running->CountMessages());
    // Each sender gets an answer of its own, 1 * 10 + 1 = 11 and 2 * 10 + 2 = 22, so answers
    // handed to the wrong sender would show.
    return UInt8(code * 10 + p1);
  };
  std::vector<std::string> log;
  CountingTask task(P("T"), &log);
  running = &task;
  task.AddWindow(&frame);
  host.events.assign(12, EventRecord{});
  host.events.push_back(EventRecord{kTaskQuitEvent, 0, 0, {0, 0}, 0});
  UInt8 first = 0, second = 0;
  host.Spawn([&] {
    task.Start();
    first = SendTaskMessage(&task, 1, 1, 0);
  });
  host.Spawn([&] { second = SendTaskMessage(&task, 2, 2, 0); });
  host.Run();
  EXPECT_EQ(first, 11);
  EXPECT_EQ(second, 22);
  EXPECT_EQ(codesSeen.size(), 2u);
  EXPECT_EQ(pendingSeen, (std::vector<SInt32>{0, 0})) << "the second sender waited for the first";
  EXPECT_FALSE(task.IsMessageBusy());
}

TEST_F(VTaskTest, MessageRecordsItsAnswer) {
  VMessage m(12, 34, 56, 1);
  SInt32 code = 0, p1 = 0, p2 = 0;
  m.GetAll(&code, &p1, &p2);
  EXPECT_EQ(code, 12);
  EXPECT_EQ(p1, 34);
  EXPECT_EQ(p2, 56);
  EXPECT_FALSE(m.IsAnswered());
  // An answer of 0 still counts as answered, so IsAnswered cannot be judged from the answer's
  // value.
  m.SetAnswer(0);
  EXPECT_TRUE(m.IsAnswered());
  EXPECT_EQ(m.GetAnswer(), 0);
}

}  // namespace
