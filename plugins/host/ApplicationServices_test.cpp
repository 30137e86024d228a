/*
 * Drives the host services through HostEntryPoint, the way a plug-in does: a test fills a
 * HostParamBlock, names a selector and checks the words that come back. Words are often preset to
 * an odd value first, so that an answer can be told from a word the service left alone. The hooks,
 * seams, text settings and print job outlive a single test, so the fixtures or the tests put them
 * back. The semaphore and process tests also need a scheduler: they start counting processes and
 * let them run with Walk.
 */
#include "plugins/host/ApplicationServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "framework/system/LowMemoryHandler.h"
#include "framework/system/PictBytesForTests.h"
#include "framework/system/TextSettings.h"
#include "platform/Extended80.h"
#include "platform/Files.h"
#include "platform/FilesTestSupport.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "plugins/host/HostEntryPoint.h"
#include "reports/printing/PrintJob.h"
#include "shell/AppFolders.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/Semaphores.h"
#include "shell/ShellTestSupport.h"

namespace plugins {
namespace {

// Stores the text with its length in byte 0 and no zero at the end. The length is cut to 8 bits
// before the copy, so 300 characters would store and copy only 44.
void SetText(HostParamBlock* b, const char* text) {
  b->text[0] = UInt8(std::strlen(text));
  std::memcpy(b->text + 1, text, b->text[0]);
}

// The block comes in by value, so the caller's own block keeps what it had; the service's answers
// are only in the block returned here.
HostParamBlock Call(SInt32 selector, HostParamBlock b = HostParamBlock{}) {
  HostEntryPoint(selector, &b);
  return b;
}

class ApplicationServicesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The services' state and the selector table are shared by the whole process, so a hook left
    // behind would be seen by the next test.
    ResetApplicationServicesForTests();
    ResetHostSelectorsForTests();
    TextSettings().database.defaultCentury = 0;
    TextSettings().database.centuryPivot = 0;
  }
};

TEST_F(ApplicationServicesTest, FixedAnswers) {
  struct Case {
    SInt32 selector;
    SInt16 error;
    SInt32 value1, value2;
  };
  // A -5 in the last two columns means that the selector leaves that word alone. The row for 119
  // reads: error -1, first word untouched, second word set to 10000.
  const Case cases[] = {
      {45, 0, 1, -5},    {432, 0, 0, -5},     {119, -1, -5, 10000}, {21, -1, -5, -5},
      {530, -1, -5, -5}, {593, -108, -5, -5}, {143, 0, -5, -5},     {-144, 0, -5, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    HostParamBlock b;
    b.longs[0] = b.longs[1] = -5;
    b = Call(c.selector, b);
    EXPECT_EQ(b.error, c.error);
    EXPECT_EQ(b.longs[0], c.value1);
    EXPECT_EQ(b.longs[1], c.value2);
  }
  HostParamBlock b;
  // The pointer starts non-null, so the null that comes back must have been written by the
  // selector.
  b.handleOrPtr = &b;
  EXPECT_EQ(Call(129, b).handleOrPtr, nullptr);
}

TEST_F(ApplicationServicesTest, DefaultCenturyWithAndWithoutASetting) {
  // Both settings are 0 here, which counts as unset: the answer falls back to pivot 30 and century
  // 19.
  HostParamBlock b = Call(531);
  EXPECT_EQ(b.longs[0], 30);
  EXPECT_EQ(b.longs[1], 19);
  TextSettings().database.defaultCentury = 20;
  TextSettings().database.centuryPivot = 45;
  // The negative selector reaches the same service as 531. The pivot comes back in the first word
  // and the century in the second.
  b = Call(-531);
  EXPECT_EQ(b.longs[0], 45);
  EXPECT_EQ(b.longs[1], 20);
}

TEST_F(ApplicationServicesTest, ConversionRoutinesArePointerWide) {
  void* table[7] = {};
  table[6] = &table;  // a guard past the six entries
  HostParamBlock b;
  b.longAddresses[0] = table;
  b = Call(401, b);
  EXPECT_EQ(b.error, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NE(table[i], nullptr) << i;
  EXPECT_EQ(table[6], static_cast<void*>(&table)) << "only six are written";
  // Each address is a callable routine: TimeToText(3725, text, 0).
  Str255 text = {0};
  // The third entry is cast back to its real signature before the call. 3725 seconds are 1 hour, 2
  // minutes and 5 seconds; only the presence of some text is checked, not its format.
  reinterpret_cast<void (*)(SInt32, StringPtr, SInt16)>(table[2])(3725, text, 0);
  EXPECT_GT(text[0], 0);
  EXPECT_EQ(Call(401).error, -2) << "no table";
}

TEST_F(ApplicationServicesTest, RealHandlesChangeWidthAndTheOldHandleStays) {
  // The values test what a change of width could lose: a fraction, the sign of zero and a very
  // large exponent.
  const double values[] = {1.5, -0.0, 1e300, 3.0};
  Handle doubles = NewHandle(sizeof values);
  std::memcpy(*doubles, values, sizeof values);
  HostParamBlock b;
  b.handleOrPtr = doubles;
  b = Call(156, b);
  ASSERT_EQ(b.error, 0);
  Handle wide = static_cast<Handle>(b.handleOrPtr);
  ASSERT_NE(wide, doubles);
  ASSERT_EQ(GetHandleSize(wide), Size(4 * sizeof(extended80)));
  extended80 x;
  std::memcpy(&x, *wide + sizeof(extended80), sizeof x);
  // Compared as bytes, because -0.0 == 0.0 holds and a lost sign would pass. The ten bytes are the
  // 80 bits of the value.
  EXPECT_EQ(std::memcmp(x.bytes, platform::DoubleToX80(-0.0).bytes, 10), 0);
  // The block still holds the wide handle that 156 answered, so this call narrows that one back to
  // doubles.
  b = Call(157, b);
  Handle back = static_cast<Handle>(b.handleOrPtr);
  ASSERT_EQ(GetHandleSize(back), Size(sizeof values));
  EXPECT_EQ(std::memcmp(*back, values, sizeof values), 0);
  EXPECT_EQ(std::memcmp(*doubles, values, sizeof values), 0) << "the caller's handle stays";
  // Each conversion answers a new handle and leaves its source alive, so there are three to
  // dispose of.
  DisposeHandle(doubles);
  DisposeHandle(wide);
  DisposeHandle(back);
  EXPECT_EQ(Call(157).error, -2) << "no handle";
}

TEST_F(ApplicationServicesTest, HooksInstallByKindUnlessTheirJobRuns) {
  // Static, so that the lambda can read it without a capture; only a lambda without captures
  // converts to the plain function pointer of the hook.
  static bool progressRuns = false;
  ApplicationHooks().progressRunning = [] { return progressRuns; };
  int procedure = 0;
  struct Case {
    SInt32 kind;
    bool running;  // kind 1: the indicator runs; kind 2: a print display is open
    SInt16 error;
  };
  const Case cases[] = {{3, false, -2}, {0, false, -2}, {1, true, -3},
                        {1, false, 0},  {2, false, 0},  {2, true, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    progressRuns = c.running;
    // Both slots are emptied before each row, so a procedure found afterwards was installed by
    // that row and not by an earlier one.
    ApplicationHooks().progress = InstalledHostHook{};
    reports::ResetPrintJob();
    // An open count above 0 is what makes the print job look busy to the selector.
    if (c.kind == 2 && c.running) reports::PrintJob().progressOpenCount = 1;
    HostParamBlock b;
    // The kind goes in the first word, the procedure in the second address and the tag in the
    // third word.
    b.longs[0] = c.kind;
    b.longAddresses[1] = &procedure;
    b.longs[2] = 0x1234;
    EXPECT_EQ(Call(168, b).error, c.error);
    // The refused kinds 0 and 3 look at the progress slot too, which has to stay empty.
    const void* installed = c.kind == 2
                                ? reinterpret_cast<const void*>(reports::PrintJob().hookProc)
                                : ApplicationHooks().progress.procedure;
    EXPECT_EQ(installed, c.error == 0 ? &procedure : nullptr);
    if (c.error == 0) {
      EXPECT_EQ(c.kind == 2 ? reports::PrintJob().hookResFile : ApplicationHooks().progress.tag,
                0x1234);
    }
  }
  // The print job would otherwise keep the address of the local `procedure` after the test has
  // ended.
  reports::ResetPrintJob();
}

TEST_F(ApplicationServicesTest, TheWebServerIsNotRunningUntilItFillsItsSeams) {
  HostParamBlock b;
  // The 9s show that both zeros below are written by the selector.
  b.longs[0] = b.longs[1] = 9;
  b = Call(174, b);
  EXPECT_EQ(b.longs[0], 0);
  EXPECT_EQ(b.longs[1], 0) << "no listener: stopped";
  EXPECT_EQ(Call(172).error, 0);
  EXPECT_EQ(Call(173).error, 0);
  // Without a session the text is still well formed: a random number of 0, a dot and a counter of
  // 0.
  b = Call(176);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.text + 1), b.text[0]), "0.0");

  static SInt32 port = 0;
  WebServerSeams().port = [] { return port; };
  WebServerSeams().setPort = [](SInt32 p) { port = p; };
  WebServerSeams().listenerProcess = [] { return SInt16(4); };
  WebServerSeams().session = [](SInt32* random, SInt32* counter) {
    *random = 123456;
    *counter = 7;
    return true;
  };
  // Selector 175 takes the port from the first word; 174 then reads it back through the other
  // seam, which shares the static `port`.
  b.longs[0] = 8080;
  Call(175, b);
  b = Call(174);
  EXPECT_EQ(b.longs[0], 8080);
  EXPECT_EQ(b.longs[1], 4);
  b = Call(176);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.text + 1), b.text[0]), "123456.7");
}

TEST_F(ApplicationServicesTest, MethodsIndexesAndTheLowMemoryHandler) {
  HostParamBlock b;
  SetText(&b, "Nothing");
  // The 5 has to be replaced by 0, the answer for a name that no method has.
  b.longs[0] = 5;
  EXPECT_EQ(Call(117, b).longs[0], 0) << "no method of that name";
  // The cast names the exact signature, so that the address compared is that of the function
  // taking a Size and answering an SInt32.
  EXPECT_EQ(Call(69).handleOrPtr,
            reinterpret_cast<void*>(static_cast<SInt32 (*)(Size)>(&LowMemoryHandler)));
  HostParamBlock index;
  index.tableNumber = 1;
  index.fieldNumber = 1;
  EXPECT_EQ(Call(413, index).error, -9972) << "no such table: the engine's error";
  EXPECT_EQ(Call(412, index).byte8, 0);
  SetText(&b, "Absent");
  EXPECT_EQ(Call(355, b).error, -9977) << "no such named selection";
}

// The lambda that answers the structure file captures nothing, so it reads the path from here.
std::string gHostStructurePath;

TEST_F(ApplicationServicesTest, TheStructuresFolderPath) {
  const std::string folder = platform::test::MakeTempFolder("q7hostpath");
  ASSERT_FALSE(folder.empty());
  HostParamBlock b = Call(411);
  EXPECT_EQ(b.text[0], 0) << "no structure open";
  gHostStructurePath = folder + "/Base.Q7S";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // selector asks for its folder.
  std::ofstream(gHostStructurePath) << "structure";
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    *file = FSRef{gHostStructurePath};
    return true;
  };
  // The file name is dropped: the answer is the folder in colon form, ending in a colon.
  b = Call(411);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.text + 1), b.text[0]),
            platform::ColonPathFromPosix(folder) + ":");
  // The default hooks go back before the folder is removed, so nothing later is told of a
  // structure file that has gone.
  shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
  platform::test::RemoveTempFolder(folder);
}

TEST_F(ApplicationServicesTest, APluginsPictureHasItsComponentSizesCorrected) {
  framework::test::PictBytes p = framework::test::PictBytes::Version2(0, 0, 2, 3);
  // The first bits are given 16 and the second 8; only the first need changing.
  p.DirectBits(2, 3, 16).DirectBits(2, 3, 8).End();
  Handle picture = p.ToHandle();
  HostParamBlock b;
  b.handleOrPtr = picture;
  // The error word carries a result here: 1 when the picture was changed, 0 when there was nothing
  // to do. The change is made in the caller's own handle, which is why the second call answers 0.
  EXPECT_EQ(Call(562, b).error, 1);
  EXPECT_EQ(platform::ReadBE16(*picture + p.ComponentSizeOffset(0)), 8);
  EXPECT_EQ(Call(562, b).error, 0);  // nothing left to change
  DisposeHandle(picture);
  b.handleOrPtr = nullptr;
  EXPECT_EQ(Call(562, b).error, 0);
}

TEST_F(ApplicationServicesTest, EndingTheMainLoopIsRefused) { EXPECT_EQ(Call(86).error, -1); }

// ---- The file digest.

class FileDigestTest : public TempFolderTest {
 protected:
  void TearDown() override {
    ResetHostSelectorsForTests();
    TempFolderTest::TearDown();
  }
  // The block holds only the address of the path, so the string is kept in a member that outlives
  // this call. The selector is given the path in colon form.
  HostParamBlock Digest(const std::string& posixPath, SInt32 fork = 0) {
    path_ = platform::ColonPathFromPosix(posixPath);
    HostParamBlock b;
    // Filled with a visible character, so that the zero byte after the 32 digits can only come
    // from the service.
    std::memset(b.text, 'x', sizeof b.text);
    b.longAddresses[0] = path_.data();
    b.longs[1] = fork;
    HostEntryPoint(606, &b);
    return b;
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string path_;
};

TEST_F(FileDigestTest, DigestsTheDataFork) {
  Write("empty", "");
  Write("abc", "abc");
  Write("big", std::string(100000, 'q'));  // more than one chunk
  struct Case {
    const char* name;
    SInt32 fork;
    const char* digest;
  };
  // Fork 1 of "abc" gives the same digest as the empty file, since no bytes are digested.
  const Case cases[] = {
      {"empty", 0, "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", 0, "900150983cd24fb0d6963f7d28e17f72"},
      {"abc", 1, "d41d8cd98f00b204e9800998ecf8427e"},  // no resource fork: empty
      {"big", 0, "6126d7345db69dd7335fc154e24ca462"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostParamBlock b = Digest(dir_ + "/" + c.name, c.fork);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(std::string(b.digest), c.digest);
    EXPECT_EQ(b.text[32], 0) << "the zero byte ends the digest";
  }
}

TEST_F(FileDigestTest, MissingAndUnreadableFiles) {
  EXPECT_EQ(Digest(dir_ + "/absent").error, -43);
  // A missing file is reported even when the resource fork is asked for; it does not pass as an
  // empty fork.
  EXPECT_EQ(Digest(dir_ + "/absent", 1).error, -43);
  EXPECT_EQ(Digest(dir_).error, -38) << "a folder";
  HostParamBlock b;
  EXPECT_EQ(Call(606, b).error, -2) << "no path";
}

// ---- Semaphores, between processes.

class SemaphoreSelectorTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    shell::CreateSemaphoreList();
  }
  void TearDown() override {
    shell::ResetSemaphoresForTests();
    ResetHostSelectorsForTests();
    SchedulerFixture::TearDown();
  }
  // The second word is the process number for 602 and 603 and the number of ticks for 605. The
  // first word starts at -7, so a selector that leaves it alone can be recognised.
  HostParamBlock Semaphore(SInt32 selector, SInt32 value2, const char* name = "door") {
    HostParamBlock b;
    SetText(&b, name);
    b.longs[0] = -7;
    b.longs[1] = value2;
    HostEntryPoint(selector, &b);
    return b;
  }
};

TEST_F(SemaphoreSelectorTest, TestAndSetClearAndHolder) {
  int runs = 0;
  const SInt16 first = StartCounting(&runs), second = StartCounting(&runs);
  struct Step {
    SInt32 selector;
    SInt32 value2;
    SInt16 error;
    SInt32 value1, holderAfter;
  };
  // The rows are one story about a single semaphore, so their order matters: each starts from the
  // holder that the row before it left. 602 answers 0 when the semaphore was taken and 1 when it
  // was not, also for a bad process number, so a failed call never looks like a success.
  const Step steps[] = {
      {604, 0, 0, -7, 0},           // free: holder 0
      {602, first, 0, 0, first},    // taken
      {602, second, 0, 1, first},   // another holds it
      {603, second, 0, -7, first},  // not the holder's: left alone
      {603, first, 0, -7, 0},       // freed
      {602, 99, -2, 1, 0},          // no such process
      {602, 0, -2, 1, 0},           // 0 on the main loop: no process
      {603, -1, -2, 1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.selector << " " << s.value2);
    const HostParamBlock b = Semaphore(s.selector, s.value2);
    EXPECT_EQ(b.error, s.error);
    if (s.selector != 604) {
      EXPECT_EQ(b.longs[0], s.value1);
    }
    // The holder is read by a separate call, so that a row's own answer is not taken as proof.
    EXPECT_EQ(Semaphore(604, 0).longs[1], s.holderAfter);
  }
}

TEST_F(SemaphoreSelectorTest, WithoutAListEverySelectorAnswersMinusOne) {
  // Takes away the list that SetUp made; the take selectors must then still answer 1, not taken.
  shell::ResetSemaphoresForTests();
  HostParamBlock b = Semaphore(602, 0);
  EXPECT_EQ(b.error, -1);
  EXPECT_EQ(b.longs[0], 1);
  b = Semaphore(604, 0);
  b.longs[1] = 5;
  b = Semaphore(604, 0);
  EXPECT_EQ(b.error, -1);
  EXPECT_EQ(b.longs[1], 0);
  EXPECT_EQ(Semaphore(603, 0).error, -1);
  b = Semaphore(605, 10);
  EXPECT_EQ(b.error, -1);
  EXPECT_EQ(b.longs[0], 1);
}

TEST_F(SemaphoreSelectorTest, TakeWaitsAtMostItsTicks) {
  int runs = 0;
  const SInt16 holder = StartCounting(&runs);
  ASSERT_EQ(Semaphore(602, holder).longs[0], 0);
  SInt32 answer = -1;
  bool done = false;
  // The waiting runs in a process of its own, because the test has to go on walking the scheduler
  // and moving the clock meanwhile. Once it has its answer, the process only yields and never
  // returns.
  const SInt16 waiter = shell::NewProcessEntry(
      [&] {
        answer = Semaphore(605, 30).longs[0];
        done = true;
        for (;;) shell::YieldToMainFiber();
      },
      1, 0, 0);
  ASSERT_GT(waiter, 0);
  // Ten rounds of 2 ticks make 20, short of the 30 the waiter asked for.
  for (int i = 0; i < 10 && !done; ++i) {
    Walk();
    clock_.AdvanceTicks(2);
  }
  EXPECT_FALSE(done) << "20 ticks: still waiting";
  // Up to 40 ticks more carry the clock past 30; the loop stops as soon as the waiter has its
  // answer.
  for (int i = 0; i < 20 && !done; ++i) {
    Walk();
    clock_.AdvanceTicks(2);
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(answer, 1) << "the holder kept it";
  EXPECT_EQ(Semaphore(604, 0).longs[1], holder);
}

}  // namespace
}  // namespace plugins

namespace plugins {
namespace {

class ProcessSelectorTest : public shell::test::SchedulerFixture {
 protected:
  void TearDown() override {
    ResetHostSelectorsForTests();
    SchedulerFixture::TearDown();
  }
};

TEST_F(ProcessSelectorTest, CountSuspendResumeAndPost) {
  int runs[3] = {};
  const SInt16 first = StartCounting(&runs[0]);
  const SInt16 second = StartCounting(&runs[1]);
  StartCounting(&runs[2]);
  Walk();
  HostParamBlock b = Call(95);
  EXPECT_EQ(b.longs[0], shell::GetProcessCount());
  EXPECT_EQ(b.longs[1], 3);

  b.longs[0] = second;
  Call(87, b);
  // Read after the suspension, so three more walks must leave this count exactly as it is.
  const int before = runs[1];
  Walk(3);
  EXPECT_EQ(runs[1], before) << "suspended";
  Call(88, b);
  Walk(2);
  EXPECT_GT(runs[1], before) << "resumed";

  // 165: the event goes to process value1, or with -2 to the front one.
  EventRecord event{};
  event.what = keyDown;
  event.message = 'a';
  struct Case {
    SInt32 value1;
    SInt16 receiver;
  };
  // Gives -2 a known target: the event must then arrive at `first`.
  shell::SetFrontProcessNumber(first);
  const Case cases[] = {{second, second}, {-2, first}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value1);
    HostParamBlock post;
    post.handleOrPtr = &event;
    post.longs[0] = c.value1;
    EXPECT_EQ(Call(165, post).error, 0);
    // Taking the event out of the receiver's own queue shows where it went. The node taken belongs
    // to the test, which releases it.
    shell::VQ7Event* taken = shell::TakeProcessEvent(c.receiver, everyEvent, 1);
    ASSERT_NE(taken, nullptr);
    shell::ReleaseEventNode(taken);
  }
  EXPECT_EQ(Call(165).error, -2) << "no event record";
}

}  // namespace
}  // namespace plugins
