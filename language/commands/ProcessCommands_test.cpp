// The process and semaphore commands run as method lines against real
// processes of the scheduler.
#include "language/commands/ProcessCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/jobs/IndexJobs.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodLookup.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/Semaphores.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeText;
using language::test::TextOf;

// Base for the process and semaphore tests: each test writes a method line, runs it in the
// fixture's frame and compares the answer with what the shell calls report about the same
// processes.
class ProcessCommandsTest : public test::PackCommandFixture {
 protected:
  ProcessCommandsTest() : source_(clock_) {}
  // The manual clock and event source go in before InitScheduler, so the scheduler never starts
  // with another time source installed.
  void SetUp() override {
    PackCommandFixture::SetUp();
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    shell::InitScheduler();
    // Needed by the semaphore tests: with no list SEMAPHORE answers True even for a name nobody
    // holds.
    shell::CreateSemaphoreList();
  }
  // The semaphores and the process table go before the language fixture. The clock and event
  // source pointers are cleared last, because both point at members of this fixture that are
  // destroyed right after.
  void TearDown() override {
    shell::ResetSemaphoresForTests();
    shell::DisposeProcessTable();
    PackCommandFixture::TearDown();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
  }
  // A process that only yields.
  SInt16 StartIdle(const char* name) {
    // Builds a length-prefixed name without a terminating zero, so the name may have at most 255
    // characters. The result indexes the contexts, not the process table: callers that need the
    // number the commands take convert it with GetContextAt(n)->processNumber.
    Str255 pname;
    pname[0] = UInt8(std::strlen(name));
    std::memcpy(pname + 1, name, pname[0]);
    const SInt16 n = shell::StartProcess(
        [] {
          // The body must not return: the endless yield keeps the process alive until TearDown
          // disposes of the process table.
          shell::ClearWaitForStart();
          for (;;) shell::YieldProcess();
        },
        1, 0, pname, 0, shell::kDefaultProcessKind);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_GT(n, 0);
    return n;
  }
  // Runs `r:=<call>` and answers r as a number (longint or real).
  double Number(const std::string& call) {
    // Resetting r first keeps a failed line from passing on the answer of the call before it.
    Put("r", MakeLongint(0));
    EXPECT_EQ(Run("r:=" + call), 0) << call;
    const LangValue r = Get("r");
    // Only the field that matches the type holds the answer, so the type is tested before either
    // is read.
    return r.type == kLongintType ? double(r.longint) : r.real;
  }
  // r starts as a longint, so the type check proves that the command itself stored a Boolean and
  // did not leave the old value behind.
  bool Boolean(const std::string& call) {
    Put("r", MakeLongint(0));
    EXPECT_EQ(Run("r:=" + call), 0) << call;
    EXPECT_EQ(Get("r").type, kBooleanType) << call;
    return Get("r").boolean != 0;
  }

  // x as a number, whichever numeric type the assignments left.
  SInt32 XValue() {
    // A calculation such as x:=x*2 may leave a real, which the cast truncates toward zero. Whole
    // numbers like the 10 expected here pass through unchanged.
    const LangValue x = Get("x");
    return x.type == kLongintType ? x.longint : SInt32(x.real);
  }

  // Must stay declared above source_, which is constructed from it: members are initialized in the
  // order of their declaration.
  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
};

TEST_F(ProcessCommandsTest, StatesNumbersAndDelays) {
  StartIdle("Other");
  const SInt16 first = StartIdle("Worker");
  // Two processes share the name, so that looking it up must choose between them. The expected
  // choice is this later one.
  const SInt16 last = StartIdle("Worker");
  // The process table entry that runs the context.
  const SInt16 entry = shell::GetContextAt(last)->processNumber;
  // Process 2 is exempt from delays, as checked below, so the process that is to be delayed must
  // have a higher number.
  ASSERT_GE(entry, 3);
  const std::string w = std::to_string(entry);
  // The state -100 means that there is no such process. It is the answer for a number beyond the
  // table as well as for 0, and neither raises a language error.
  EXPECT_EQ(Number("Process state(9999)"), -100);
  EXPECT_EQ(Number("Process state(0)"), -100);
  EXPECT_GE(Number("Process state(" + w + ")"), 0);
  EXPECT_EQ(Number("Process number(\"Worker\")"), entry)
      << "the process table number of the last of that name, as Process state takes it";
  EXPECT_NE(first, last);
  EXPECT_EQ(Number("Process number(\"Nobody\")"), 0);

  // Delaying the exempt process is ignored silently: the line still ends with 0 and the entry
  // keeps 0 ticks.
  ASSERT_EQ(Run("DELAY PROCESS(2;500)"), 0);
  EXPECT_EQ(shell::GetProcessEntry(2)->delayTicks, 0) << "process 2 is never delayed";
  ASSERT_EQ(Run("DELAY PROCESS(" + w + ";500)"), 0);
  EXPECT_EQ(shell::GetProcessEntry(entry)->delayTicks, 500);
  EXPECT_EQ(Number("Process state(" + w + ")"), shell::kProcessDelayed);
}

TEST_F(ProcessCommandsTest, LiveProcessesLeaveOutTheRunningOneAndTheIndexer) {
  // The test compares differences from this count, so it does not depend on which processes the
  // scheduler already has.
  const double before = Number("Number of live processes");
  const SInt16 indexer = shell::GetContextAt(StartIdle("Indexer"))->processNumber;
  StartIdle("Other");
  // Both new processes count here, although one is called Indexer: the name alone excludes
  // nothing.
  EXPECT_EQ(Number("Number of live processes"), before + 2);
  ::BackgroundIndexProcessNumber() = indexer;
  // Once the engine names the process as its indexer, the count drops from before + 2 to before +
  // 1. The number is global and is put back to 0 afterwards, so that it cannot exclude a process
  // of a later test.
  EXPECT_EQ(Number("Number of live processes"), before + 1);
  ::BackgroundIndexProcessNumber() = 0;
}

TEST_F(ProcessCommandsTest, PropertiesOfAProcessAndOfNone) {
  const SInt16 n = shell::GetContextAt(StartIdle("Worker"))->processNumber;
  // Numbers without a process still give results: empty name, state -100 and not visible. Only the
  // time keeps what the variable held.
  struct Case {
    SInt32 process;
    std::string name;
    SInt32 state;
    bool visible;
    bool timeWritten;
  } cases[] = {
      {0, "", -100, false, false},
      {9999, "", -100, false, false},
      {n, "Worker", shell::GetProcessState(n), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.process);
    // Every variable gets a value the command would not answer in these cases, so a result that
    // was not written shows up. The time's -42 has to survive for processes 0 and 9999 and be
    // replaced for the live one.
    Put("name", MakeText("old"));
    Put("state", MakeLongint(7));
    Put("time", MakeLongint(-42));
    Put("visible", MakeLongint(7));
    Put("unique", MakeLongint(7));
    Put("origin", MakeLongint(7));
    ASSERT_EQ(Run("GET PROCESS PROPERTIES(" + std::to_string(c.process) +
                  ";name;state;time;visible;unique;origin)"),
              0);
    EXPECT_EQ(TextOf(Get("name")), c.name);
    EXPECT_EQ(Get("state").longint, c.state);
    EXPECT_EQ(Get("time").longint != -42, c.timeWritten) << "the time is left alone for none";
    EXPECT_EQ(Get("visible").boolean != 0, c.visible);
    // The unique number is the process's serial, not its table number, and becomes 0 when there is
    // no such process.
    EXPECT_EQ(Get("unique").longint, c.process == n ? SInt32(shell::GetProcessSerial(n)) : 0);
    EXPECT_EQ(Get("origin").longint, 0);
  }
  // The optional variables are written only when given.
  Put("visible", MakeLongint(7));
  ASSERT_EQ(Run("GET PROCESS PROPERTIES(0;name;state;time)"), 0);
  EXPECT_EQ(Get("visible").longint, 7);
}

TEST_F(ProcessCommandsTest, SemaphoresHeldByAnotherProcess) {
  // Here the number from StartProcess is used as it is: the semaphore calls get the holder's
  // context number, not its process table number.
  const SInt16 holder = StartIdle("Holder");
  const UInt8 lock[] = "\x04Lock";
  ASSERT_NE(shell::NewSemaphore(lock, holder), nullptr);
  EXPECT_TRUE(Boolean("Semaphore(\"Lock\")")) << "held by another, no wait";
  EXPECT_TRUE(Boolean("Semaphore in use(\"Lock\")"));
  // Asking about a name nobody has created answers False.
  EXPECT_FALSE(Boolean("Semaphore in use(\"Other\")"));
  // A 40-character name means its first 31.
  const std::string longName(40, 'q');
  // The semaphore is created under exactly 31 characters and then asked for with 40, so the
  // command finds it only if it cuts the name to the same length.
  Str255 cut;
  cut[0] = 31;
  std::memset(cut + 1, 'q', 31);
  ASSERT_NE(shell::NewSemaphore(cut, holder), nullptr);
  EXPECT_TRUE(Boolean("Semaphore in use(\"" + longName + "\")"));
  EXPECT_TRUE(shell::ReleaseSemaphore(lock, holder));
  EXPECT_FALSE(Boolean("Semaphore in use(\"Lock\")"));
  // From here the two commands disagree about the same name: SEMAPHORE answers True, as if another
  // process held it, while SEMAPHORE IN USE answers False.
  shell::EmptySemaphoreList();
  EXPECT_TRUE(Boolean("Semaphore(\"Lock\")")) << "no list: answered as held";
  EXPECT_FALSE(Boolean("Semaphore in use(\"Lock\")"));
}

// Two registered clients as the registry lists them: "Front desk" with 3
// and a 40-character name with 70000.
std::vector<UInt8> TwoClients() {
  // Starts with the 16-bit big-endian count. With two entries of 36 bytes the list is 2 + 2 * 36 =
  // 74 bytes long.
  std::vector<UInt8> list = {0, 2};
  const auto add = [&list](const std::string& name, SInt32 number) {
    UInt8 entry[36] = {};
    // The length byte takes the first of the 32 name bytes, which leaves room for 31 characters.
    // The 40-character name is therefore stored with length 31.
    entry[0] = UInt8(std::min<size_t>(name.size(), 31));
    std::memcpy(entry + 1, name.data(), entry[0]);
    // Writes the highest byte first: 70000 is 0x00011170 and becomes 00 01 11 70. It does not fit
    // in 16 bits, so reading only half of the field would be noticed.
    for (int b = 0; b < 4; ++b) entry[32 + b] = UInt8(UInt32(number) >> (24 - 8 * b));
    list.insert(list.end(), entry, entry + 36);
  };
  add("Front desk", 3);
  add(std::string(40, 'n'), 70000);
  return list;
}

TEST_F(ProcessCommandsTest, RegisteredClientsFillTheArrays) {
  // The case without a hook comes last on purpose of its effect: it leaves connectedClients null
  // again, so no list stays installed for later tests.
  struct Case {
    std::vector<UInt8> (*list)();
    std::vector<std::string> names;
    std::vector<SInt32> numbers;
  } cases[] = {
      {&TwoClients, {"Front desk", std::string(31, 'n')}, {3, 70000}},
      {nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    ClientRegistryCalls().connectedClients = c.list;
    // One variable starts as an array with an old element and the other as a plain longint. The
    // command has to turn both into arrays of the new size, which is 0 without the hook.
    Put("names", language::test::MakeTextArray({"old"}));
    Put("numbers", MakeLongint(0));
    // OK is cleared first, so the 1 must come from the command. An empty list counts as success
    // too.
    ProcessOKValue() = 0;
    ASSERT_EQ(Run("GET REGISTERED CLIENTS(names;numbers)"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    const LangValue names = Get("names");
    const LangValue numbers = Get("numbers");
    ASSERT_EQ(names.array.count, SInt32(c.names.size()));
    ASSERT_EQ(numbers.array.count, SInt32(c.numbers.size()));
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(language::test::ElementText(names, SInt32(i) + 1), c.names[i]);
      EXPECT_EQ(GetArrayElementAsReal(&numbers, SInt32(i) + 1), c.numbers[i]);
    }
  }
}

// At namespace level because the hook is a plain function pointer: a lambda converts to one only
// if it captures nothing.
std::vector<std::vector<UInt8>> gQueuedMessages;

// The message EXECUTE ON CLIENT queues, byte for byte.
TEST_F(ProcessCommandsTest, ExecuteOnClientQueuesItsMessage) {
  // Copies the bytes during the call, so the checks do not depend on how long the message itself
  // lives.
  ClientRegistryCalls().queueClientProcedure = [](const UInt8* message, SInt32 length) {
    gQueuedMessages.emplace_back(message, message + length);
  };
  gQueuedMessages.clear();
  Put("n", MakeLongint(5));
  Put("t", MakeText("hi"));
  ProcessOKValue() = 0;
  ASSERT_EQ(Run("EXECUTE ON CLIENT(\"Front desk\";\"Greet\";n;t)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  // The expected size adds up to 134 for the head, 46 + 5 for n and 46 + 5 for t, 236 bytes in
  // all.
  std::vector<UInt8> want(134, 0);
  // The message holds the method name first and the client name at 32, while the command takes the
  // client first. The 6 bytes are the length and five letters.
  std::memcpy(want.data(), "\x05Greet", 6);
  // The literal is split because F is a hexadecimal digit: written in one piece, the escape would
  // swallow it. The 11 bytes are the length 10 and the ten characters.
  std::memcpy(want.data() + 32,
              "\x0A"
              "Front desk",
              11);
  // The low byte of the big-endian parameter count at 132.
  want[133] = 2;
  // A nameless variable's descriptor: element indexes -1, scope 3.
  std::vector<UInt8> descriptor(46, 0);
  std::fill(descriptor.begin() + 32, descriptor.begin() + 40, 0xFF);
  descriptor[40] = 3;
  want.insert(want.end(), descriptor.begin(), descriptor.end());
  // A longint value is its type byte followed by four big-endian bytes.
  want.insert(want.end(), {kLongintType, 0, 0, 0, 5});
  want.insert(want.end(), descriptor.begin(), descriptor.end());
  // A text value is its type byte, a 16-bit length and then the characters, with no terminator.
  want.insert(want.end(), {kTextType, 0, 2, 'h', 'i'});
  ASSERT_EQ(gQueuedMessages.size(), 1u);
  EXPECT_EQ(gQueuedMessages[0], want);

  // Names are cut to 31 characters; without parameters the head alone.
  gQueuedMessages.clear();
  const std::string longName(40, 'c');
  ASSERT_EQ(Run("EXECUTE ON CLIENT(\"" + longName + "\";\"" + longName + "\")"), 0);
  ASSERT_EQ(gQueuedMessages.size(), 1u);
  // Has to stop the test on a mismatch, since the checks below index up to byte 133.
  ASSERT_EQ(gQueuedMessages[0].size(), 134u);
  EXPECT_EQ(gQueuedMessages[0][0], 31);
  EXPECT_EQ(gQueuedMessages[0][32], 31);
  EXPECT_EQ(gQueuedMessages[0][133], 0);
  // Without this, later tests would still add their messages to gQueuedMessages.
  ClientRegistryCalls().queueClientProcedure = nullptr;
}

TEST_F(ProcessCommandsTest, ExecuteTextRunsInTheRunningFrame) {
  // The cases depend on their order, since x carries over: it goes from 1 to 5, then to 10, and
  // stays 10 through the empty text and the failing one.
  struct Case {
    const char* text;
    bool fails;  // the line ends with a language error
    SInt32 x;    // x afterwards
  } cases[] = {
      {"x:=5", false, 5},
      {"x:=x*2", false, 10},
      {"", false, 10},
      {"x:=nosuchvariable+1", true, 10},  // fails inside the text
  };
  Put("x", MakeLongint(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Put("t", MakeText(c.text));
    EXPECT_EQ(Run("EXECUTE TEXT(t)") != 0, c.fails);
    EXPECT_EQ(XValue(), c.x);
    EXPECT_EQ(ExecuteTextGlobals().nesting, 0) << "lowered on every way out";
    // The text runs in the caller's frame, and that frame must be current again even after a text
    // that failed.
    EXPECT_EQ(CurrentMethodFrame(), &frame_);
  }
  // Nested: the text runs EXECUTE TEXT itself.
  Put("t", MakeText("EXECUTE TEXT(\"x:=42\")"));
  EXPECT_EQ(Run("EXECUTE TEXT(t)"), 0);
  EXPECT_EQ(XValue(), 42);
  EXPECT_EQ(ExecuteTextGlobals().nesting, 0);
}

}  // namespace
}  // namespace language::commands

namespace language::commands {
namespace {

// The project's method list holds "Worker", whose code the structure lacks:
// its process starts, runs nothing and ends.
class NewProcessTest : public ProcessCommandsTest {
 protected:
  // The index is built last, once the list has its table and count. The single entry holds a
  // length-prefixed name and a big-endian code id.
  void SetUp() override {
    ProcessCommandsTest::SetUp();
    methods_ = NewHandleClear(kMethodEntrySize);
    auto* entry = reinterpret_cast<UInt8*>(*methods_);
    std::memcpy(entry, "\x06Worker", 7);
    platform::WriteBE16(entry + kMethodEntryCodeId, 200);
    ProjectMethodList().table = methods_;
    ProjectMethodList().count = 1;
    BuildMethodIndex(true);
  }
  // The list is detached and the index rebuilt before the handle is disposed of, so neither still
  // refers to freed memory.
  void TearDown() override {
    ProjectMethodList().table = nullptr;
    ProjectMethodList().count = 0;
    BuildMethodIndex(false);
    DisposeHandle(methods_);
    ProcessCommandsTest::TearDown();
  }
  // Owned by the fixture; ProjectMethodList only borrows it for the length of a test.
  Handle methods_ = nullptr;
};

TEST_F(NewProcessTest, UnknownMethodsAndUniqueNamesStartNothing) {
  const SInt16 running = shell::GetContextAt(StartIdle("Busy"))->processNumber;
  const SInt16 before = shell::GetProcessCount();
  const std::string r = std::to_string(running);
  // An unknown method answers 0 with or without parameters. With the asterisk, a name already in
  // use answers the number of the live process instead, and the asterisk is recognized between
  // parameters as well as at the end.
  const std::pair<std::string, std::string> cases[] = {
      {"New process(\"Nobody\";1000)", "0"},
      {"New process(\"Nobody\";1000;\"Other\";1;2)", "0"},
      {"Start process(\"Worker\";1000;\"Busy\";*)", r},
      {"New process(\"Worker\";1000;\"Busy\";1;*;2)", r},
  };
  for (const auto& [call, answer] : cases) {
    SCOPED_TRACE(call);
    EXPECT_EQ(std::to_string(SInt32(Number(call))), answer);
    EXPECT_EQ(shell::GetProcessCount(), before) << "nothing started";
    // An unknown method is reported by the answer 0 alone, not by a language error.
    EXPECT_EQ(shell::LanguageErrorCode(), 0);
  }
}

// Client processes are those that mark themselves so: client connections,
// client procedures and the processes NEW PROCESS starts; the command
// leaves out 2 of them, or 1 when the running process's flag says so.
TEST_F(NewProcessTest, ClientProcessesCountTheMarkedOnes) {
  const SInt16 idle = StartIdle("Idle");
  const SInt16 marked = StartIdle("Marked");
  // Marks the process by hand, as StartIdle does not set the flag. This makes the base count 1.
  shell::GetContextAt(marked)->countedClientProcess = 1;
  const double base = shell::GetClientProcessCount();
  EXPECT_EQ(base, 1) << "the idle process is not counted";
  // The result is not held at zero: 1 - 2 gives -1. After the start below it is 2 - 2 = 0, and
  // with the flag set 2 - 1 = 1.
  EXPECT_EQ(Number("Number of client processes"), base - 2);
  ASSERT_GT(Number("New process(\"Worker\";16000;\"Counted\")"), 0);
  EXPECT_EQ(Number("Number of client processes"), base + 1 - 2) << "the new process counts";
  shell::CurrentProcessRecord()->clientCountFlag = 1;
  EXPECT_EQ(Number("Number of client processes"), base + 1 - 1);
  shell::CurrentProcessRecord()->clientCountFlag = 0;
  EXPECT_EQ(shell::GetContextAt(idle)->countedClientProcess, 0);
}

TEST_F(NewProcessTest, StartsALanguageProcessWithAtLeastTheLeastStack) {
  // The stack the process was given, read before another start can take
  // over its ended entry.
  const auto stackOf = [this](const std::string& call) {
    // The command answers a process table number, so it goes to GetProcessEntry without the
    // conversion that StartIdle's result needs.
    const SInt16 n = SInt16(Number(call));
    EXPECT_GT(n, 0) << call;
    const shell::ProcessEntry* entry = n > 0 ? shell::GetProcessEntry(n) : nullptr;
    EXPECT_NE(entry, nullptr) << call;
    EXPECT_NE(shell::GetProcessState(n), shell::kProcessNoSuch) << call;
    return entry ? entry->stackSize : 0;
  };
  // 1000 is raised to the minimum, so this stack must equal that of the request for 16000. The
  // larger request is only compared, not tied to an exact size.
  const SInt32 small = stackOf("New process(\"Worker\";1000;\"Small\";1;\"two\")");
  const SInt32 least = stackOf("Start process(\"Worker\";16000;\"Least\")");
  const SInt32 large = stackOf("New process(\"Worker\";400000;\"Large\")");
  EXPECT_EQ(small, least) << "a stack below 16,000 bytes is raised to it";
  EXPECT_GT(large, least);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
}

}  // namespace
}  // namespace language::commands

namespace language::commands {
namespace {

// The process the engine takes as running: locks are taken in its name.
SInt16 gLockTestProcess = 0;

// GET RECORD LOCK OWNER over a real data file ("People", records 0 and 1
// stored) while the scheduler runs an idle process "Locker".
class RecordLockOwnerTest : public test::EngineCommandFixture {
 protected:
  RecordLockOwnerTest() : source_(clock_) {}
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so this one has to check
    // and stop by itself.
    if (HasFatalFailure()) return;
    people_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
    test::StartPackCommands();
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    shell::InitScheduler();
    Str255 name = "\x06Locker";
    locker_ = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          for (;;) shell::YieldProcess();
        },
        1, 0, name, 0, shell::kDefaultProcessKind);
    ASSERT_GT(locker_, 0);
    // From here locker_ is the process table number, which is what the locks record and the
    // command answers.
    locker_ = shell::GetContextAt(locker_)->processNumber;
    // No process of the scheduler has this number, so the command can report the owner but finds
    // no name for it.
    gLockTestProcess = 40;
    // Reads the variable at each call, so assigning gLockTestProcess changes whose name the next
    // lock is taken in.
    YieldHooks().processNumber = [] { return gLockTestProcess; };
    for (int i = 0; i < 2; ++i) {
      // Each pass creates, saves and unloads a record, so the test begins with records 0 and 1
      // stored and none current.
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
      ASSERT_EQ(SaveNewRecord(people_), noErr);
      UnloadCurrentRecord(people_);
    }
  }
  void TearDown() override {
    UnloadCurrentRecord(people_);
    // Locks taken in Locker's name are not covered by the unload above and are released
    // separately, while the engine is still running.
    ReleaseProcessRecordLocks(0, locker_);
    shell::DisposeProcessTable();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
    StopEngineAndLanguage();
  }
  // Runs the command with variables pre-filled; answers "owner user machine
  // name" with the texts in brackets.
  std::string Owner(const std::string& line) {
    // The values 99 and x show whether the command wrote at all: "99 [x][x][x]" means it left
    // every variable alone.
    Put("p", language::test::MakeLongint(99));
    for (const char* v : {"u", "m", "n"}) Put(v, language::test::MakeText("x"));
    EXPECT_EQ(test::RunPackLine(line, &frame_), 0) << line;
    return std::to_string(Get("p").longint) + " [" + language::test::TextOf(Get("u")) + "][" +
           language::test::TextOf(Get("m")) + "][" + language::test::TextOf(Get("n")) + "]";
  }

  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
  SInt16 people_ = 0;
  SInt16 locker_ = 0;
};

TEST_F(RecordLockOwnerTest, TellsWhoHoldsTheCurrentRecord) {
  const std::string call = "GET RECORD LOCK OWNER([People];p;u;m;n)";
  EXPECT_EQ(Owner(call), "0 [][][]") << "no current record";

  // Record 1 held by Locker, then loaded here (read-only).
  gLockTestProcess = locker_;
  // Takes the table first and the record second; UnlockRecordForProcess below takes them the other
  // way round.
  ASSERT_TRUE(LockRecordForProcess(people_, 1));
  gLockTestProcess = 40;
  ASSERT_EQ(GotoRecord(1, people_), noErr);
  EXPECT_EQ(Owner(call), std::to_string(locker_) + " [][][Locker]");

  // Record 0 loaded and so locked by this process, which has no context.
  ASSERT_EQ(GotoRecord(0, people_), noErr);
  EXPECT_EQ(Owner(call), "40 [][][]");

  // Nobody holds it and the data file cannot load it: -1.
  UnlockRecordForProcess(0, people_);
  EXPECT_EQ(Owner(call), "0 [][][]") << "a stored record nobody holds";
  // Sets the number directly, without loading: with only records 0 and 1 stored, 7 cannot be
  // loaded.
  GetTableState(people_)->currentRecord = 7;
  EXPECT_EQ(Owner(call), "-1 [][][]") << "a number past the table's records";
  EXPECT_FALSE(EngineErrorFlag()) << "asking raised nothing";
  GetTableState(people_)->currentRecord = 0;
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
  EXPECT_EQ(Owner(call), "-1 [][][]") << "a new record";
}

TEST_F(RecordLockOwnerTest, TheDefaultTableStandsInAndWithoutOneNothingHappens) {
  ASSERT_EQ(GotoRecord(0, people_), noErr);
  // With neither a table parameter nor a default table the line still ends without an error, and
  // all four variables keep their values.
  EXPECT_EQ(Owner("GET RECORD LOCK OWNER(p;u;m;n)"), "99 [x][x][x]");
  process_.defaultTable = people_;
  // The same line now uses the default table, whose record 0 was locked by process 40 when it was
  // loaded.
  EXPECT_EQ(Owner("GET RECORD LOCK OWNER(p;u;m;n)"), "40 [][][]");
  process_.defaultTable = 0;
}

}  // namespace
}  // namespace language::commands
