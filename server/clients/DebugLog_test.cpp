/*
 * Drives the logger through its static calls and compares the bytes of the log file in a temporary
 * folder with hand-written text. A fixture supplies what a trace line can name (methods, a table,
 * a plug-in, a form, an object), a manual clock for the time stamps and a structure file that
 * fixes the log's folder. The first test runs a table of call sequences, each on a fresh log; the
 * others cover switching by parameter, quiet states, write failures and the lifetime of the global
 * objects. Nearly all of this is process-wide state, so set-up and tear-down must mirror each
 * other.
 */
#include "server/clients/DebugLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/AStack.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/AppResourcesFixture.h"
#include "language/core/LangValue.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

// Global because the structureFile hook is a lambda without captures and has nowhere else to find
// the path. SetUp fills it before installing the hook.
std::string gDebugLogStructurePath;

// The two project methods of the fixture's structure: code 301 "Compute
// Totals" and code 302 "Report".
constexpr SInt16 kComputeTotals = 301;
constexpr SInt16 kReport = 302;
// Must stay out of the two-entry method table, so that looking it up finds no name.
constexpr SInt16 kNotAMethod = 999;

// Saturday 14 March 2026, 20:09:26 UTC, shown five hours west of it.
constexpr const char kBanner[] = "-- Startup on Saturday, March 14, 2026 03:09:26 PM (5000) --";

// A plug-in "Charts" (number 1) whose command 4 is "DRAW(x;y)" and command
// 5 the area command "_area".
void DebugLogTestPluginName(SInt16, Str255 name) {
  // A Pascal string: the length byte 6 and six characters make 7 bytes, with no terminator. The
  // literal is split after the escape because C would take the "C" of "Charts" as another hex
  // digit.
  memcpy(name,
         "\x06"
         "Charts",
         7);
}
void DebugLogTestPluginCommand(SInt16, SInt32 command, Str255 name) {
  // Numbers other than 4 and 5 leave the caller's buffer untouched.
  if (command == 4)
    memcpy(name,
           "\x09"
           "DRAW(x;y)",
           10);
  if (command == 5)
    memcpy(name,
           "\x05"
           "_area",
           6);
}

// The native code module's stand-in: names the routine it runs.
void DebugLogTestCodeRunner(CompiledHostInterface* host) {
  // Answers only the request for the running routine's name; other selectors pass through without
  // effect.
  if (*host->compiledSelector != kCompiledRunningRoutineName) return;
  memcpy(*host->compiledNameArg,
         "\x0A"
         "M_Compute1",
         11);
}

class DebugLogTest : public AppResourcesTest {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs, so TearDown has to cope
  // with a half-built fixture.
  void SetUp() override {
    AppResourcesTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7dbglog");
    ASSERT_FALSE(folder_.empty());
    gDebugLogStructurePath = folder_ + "/Base.Q7S";
    // The temporary stream closes at the end of the statement, so the structure file is on disk
    // before any test asks for it.
    std::ofstream(gDebugLogStructurePath) << "structure";
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gDebugLogStructurePath};
      return true;
    };
    StartClock();
    // Without an open database the logger keeps its level but makes no file, and the comparisons
    // would read an empty text.
    shell::AppGlobals().databaseOpen = 1;

    methods_ = NewHandle(2 * language::kMethodEntrySize);
    ASSERT_NE(methods_, nullptr);
    // AddMethod writes only the name and the code number; zeroing first gives the remaining bytes
    // of each entry a known value.
    memset(*methods_, 0, 2 * language::kMethodEntrySize);
    AddMethod(0, "Compute Totals", kComputeTotals);
    AddMethod(1, "Report", kReport);
    // The list shares this handle with methods_, which stays the one to dispose of.
    language::ProjectMethodList().table = methods_;
    language::ProjectMethodList().count = 2;
    // The only table: trigger lines for table 1 show "Customers", while table 7 has no name to
    // show.
    OpenTableStructures().Append(std::make_unique<TableStructure>(), "Customers");

    InstallSubjects();
  }
  void TearDown() override {
    // The logger's state goes first, while the clock, the file hooks and the folder are still in
    // place.
    ResetDebugLogForTests();
    platform::gProcessGlobals.processContext = nullptr;
    shell::SetCurrentProcessNumber(0);
    LangHooks().codeRunner = nullptr;
    // The list lets go of the table before the handle is disposed of, so it never points at freed
    // memory.
    language::ProjectMethodList() = language::ProjectMethodListState{};
    DisposeHandle(methods_);
    OpenTableStructures().Clear();
    ParameterHooks() = DatabaseParameterHooks{};
    platform::sim::ResetFileHooks();
    shell::AppGlobals().databaseOpen = 0;
    // The platform was given a raw pointer to clock_, which dies with the fixture; it must be
    // withdrawn here.
    platform::SetClock(nullptr);
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
    platform::test::RemoveTempFolder(folder_);
    AppResourcesTest::TearDown();
  }

  // The microsecond clock at 5 s, so the log starts at millisecond 5000.
  void StartClock() {
    // Also called before each table case, so every case starts from the same instant however far
    // the one before advanced. 5,000,000 microseconds appear in the banner as (5000).
    clock_ = std::make_unique<platform::ManualClock>();
    clock_->AdvanceMicroseconds(5000000);
    clock_->SetUnixSeconds(1773518966);
    clock_->SetLocalOffsetSeconds(-5 * 3600);
    platform::SetClock(clock_.get());
  }

  void InstallSubjects() {
    DebugLogSubjectHooks& subjects = DebugLogSubjects();
    subjects.pluginCount = [] { return SInt16(1); };
    // Says yes to every number, so it is the count of 1 above that makes plug-in 2 nonexistent.
    subjects.pluginInUse = [](SInt16) { return true; };
    subjects.pluginName = DebugLogTestPluginName;
    subjects.pluginCommandName = DebugLogTestPluginCommand;
    subjects.currentPlugin = [] { return SInt16(1); };
    subjects.formDescription = [](void*, SInt16* table, Str255 name) {
      *table = 3;
      memcpy(name,
             "\x05"
             "Input",
             6);
    };
    subjects.objectName = [](void* object, Str255 name) {
      // The tests pass the address of an int as the object: 0 plays an object without a record,
      // anything else one named "bCancel".
      if (*static_cast<int*>(object) == 0) return false;  // no object record
      memcpy(name,
             "\x07"
             "bCancel",
             8);
      return true;
    };
  }

  // Fills one entry: length byte, characters, then the code number with its high byte first. 301
  // is 0x012D, stored as 01 2D. The index must be below 2, the number of entries allocated.
  void AddMethod(int index, const char* name, SInt16 codeId) {
    UInt8* entry = reinterpret_cast<UInt8*>(*methods_) + index * language::kMethodEntrySize;
    entry[0] = UInt8(strlen(name));
    memcpy(entry + 1, name, entry[0]);
    entry[language::kMethodEntryCodeId] = UInt8(UInt16(codeId) >> 8);
    entry[language::kMethodEntryCodeId + 1] = UInt8(codeId);
  }

 public:
  // Public, like Advance, because the table's lambdas call it through a DebugLogTest pointer,
  // which protected access would refuse. The number is what a line shows in brackets; the record
  // supplies the call chain and the dialog flag.
  void RunIn(shell::taskuser* process, SInt16 number) {
    platform::gProcessGlobals.processContext = process;
    shell::SetCurrentProcessNumber(number);
  }
  void Advance(int milliseconds) { clock_->AdvanceMicroseconds(UInt64(milliseconds) * 1000); }

 protected:
  std::string LogPath() const { return folder_ + "/" + kDebugLogFileName; }
  std::string ReadLog() const {
    // Binary mode keeps each \r\n as written. A file that does not exist reads as an empty text,
    // not as an error.
    std::ifstream in(LogPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool LogExists() const { return std::ifstream(LogPath()).good(); }

  std::string folder_;
  std::unique_ptr<platform::ManualClock> clock_;
  Handle methods_ = nullptr;
};

struct TraceCase {
  const char* name;
  SInt32 level;
  std::function<void(DebugLogTest*)> run;
  const char* lines;  // what follows the banner and the level line
};

using D = VDebugLogger;

TEST_F(DebugLogTest, LinesOfEachTracedKindByteForByte) {
  // Static, like the event data below, so the lambdas can use these objects without capturing
  // them.
  static int objectWithRecord = 1;
  static int objectWithoutRecord = 0;
  struct PluginBlock {
    const void* event;
  };
  // The block's first member points to the event code, not to a copy of it; the traced mouse event
  // shows as "eventCode: 1".
  static const UInt16 kNullEvent = 0;
  static const UInt16 kMouseDown = 1;
  static const PluginBlock nullEvent{&kNullEvent};
  static const PluginBlock mouseDown{&kMouseDown};

  const std::vector<TraceCase> cases = {
      {"a command with nothing inside ends its own line", 1,
       [](DebugLogTest* t) {
         D::BeginCommand(1);
         // The line still reads 0: the stamp is taken when the call begins, not when it ends.
         t->Advance(3);
         D::EndCall();
       },
       "0 [0] \tcmd: SUM.\r\n"},
      {"a command that runs a method stays open above the method's lines", 1,
       [](DebugLogTest* t) {
         D::BeginCommand(1);
         t->Advance(2);
         D::BeginMethod(kComputeTotals);
         D::BeginCommand(2);
         D::EndCall();
         t->Advance(1);
         D::EndMethod(kComputeTotals);
         // Writes nothing: BeginMethod already ended the SUM line without its dot, so no line is
         // pending for this end.
         D::EndCall();
       },
       "0 [0] \tcmd: SUM\r\n"
       "2 [0] meth: Compute Totals\r\n"
       "2 [0] \tcmd: AVERAGE.\r\n"
       "3 [0] end_meth\r\n"},
      {"a command number without a name", 1,
       [](DebugLogTest*) {
         D::BeginCommand(0);
         D::EndCall();
       },
       "0 [0] \tcmd: .\r\n"},
      {"what has no subject writes no begin line; its end still writes", 1,
       [](DebugLogTest*) {
         // The method is the exception in this case: neither its begin nor its end appears. The
         // four end lines come from the two triggers, the object and the URL.
         D::BeginMethod(kNotAMethod);
         D::EndMethod(kNotAMethod);
         D::BeginTrigger(0, 1);
         D::EndTrigger();
         D::BeginTrigger(7, 1);  // no such table
         D::EndTrigger();
         D::BeginObjectEvent(&objectWithoutRecord, 1);
         D::EndObjectEvent();
         D::BeginWebUrl(nullptr);
         D::EndWebUrl();
       },
       "0 [0] end_trigger\r\n"
       "0 [0] end_trigger\r\n"
       "0 [0] end_obj\r\n"
       "0 [0] end_webUrl\r\n"},
      {"bracketed kinds with and without a pending line", 1,
       [](DebugLogTest*) {
         D::BeginTrigger(1, 2);
         D::EndTrigger();
         D::BeginErrorHandler();
         D::BeginCommand(2);
         // The handler has no end line of its own; all this call leaves is the dot and line end
         // after AVERAGE.
         D::EndErrorHandler();  // ends the pending command line
         D::BeginFormEvent(&objectWithRecord, 1);
         D::BeginObjectEvent(&objectWithRecord, 4);
         D::EndObjectEvent();
         D::EndFormEvent();
         D::LogMethodCall(
             "\x04"
             "Calc");
         // Three calls yield a single methCall line, and that line does not carry the name.
         D::LogMethodCall("");
         D::LogMethodCall(nullptr);
       },
       "0 [0] trigger: Customers;2\r\n"
       "0 [0] end_trigger\r\n"
       "0 [0] onErrCall\r\n"
       "0 [0] \tcmd: AVERAGE.\r\n"
       "0 [0] form: [3]Input; event: On Load\r\n"
       "0 [0] obj: bCancel; event: On Clicked\r\n"
       "0 [0] end_obj\r\n"
       "0 [0] end_form\r\n"
       "0 [0] methCall\r\n"},
      {"web lines carry the URL bytes", 1,
       [](DebugLogTest*) {
         // Exactly eight bytes without a terminator, so the length of the logged URL has to come
         // from the handle's size.
         Handle url = NewHandle(8);
         memcpy(*url, "/a?b=1&c", 8);
         D::BeginWebUrl(url);
         D::BeginWebConnectionCall(url);
         D::EndWebConnectionCall();
         D::BeginWebAuthenticationCall(url);
         D::EndWebAuthenticationCall();
         D::EndWebUrl();
         DisposeHandle(url);
       },
       "0 [0] webUrl: /a?b=1&c\r\n"
       "0 [0] onWebConnectionCall: /a?b=1&c\r\n"
       "0 [0] end_onWebConnectionCall\r\n"
       "0 [0] onWebAuthentificationCall: /a?b=1&c\r\n"
       "0 [0] end_onWebAuthentificationCall\r\n"
       "0 [0] end_webUrl\r\n"},
      {"plug-in routines; a host message ends itself but stays pending", 2,
       [](DebugLogTest*) {
         // The command's name is "DRAW(x;y)"; the log keeps what stands before the parenthesis.
         D::BeginPluginCall(1, 4, nullptr);
         D::EndCall();
         // The message line brings its own line end, yet the following EndCall still adds a dot,
         // which therefore stands alone on the next line.
         D::BeginPluginCall(1, -201, nullptr);
         D::EndCall();
         D::BeginPluginCall(1, -7, nullptr);
         D::EndCall();
       },
       "0 [0] \tplugInName: Charts; cmd: DRAW.\r\n"
       "0 [0] \tplugInName: Charts; packMsg: PackMsgServerNewClient\r\n.\r\n"
       "0 [0] \tplugInName: Charts; packMsg: Unknown\r\n.\r\n"},
      {"verbose: area commands only with an event, host calls in a process", 2,
       [](DebugLogTest* t) {
         D::BeginPluginCall(1, 5, &nullEvent);
         D::EndCall();
         D::BeginPluginCall(1, 5, nullptr);
         D::BeginPluginCall(1, 5, &mouseDown);
         D::LogExternCall(-12);  // no process record: not traced
         static shell::taskuser process;
         t->RunIn(&process, 4);
         D::LogExternCall(-12);
         // Ends the host call with a dot. The EndCall after it finds nothing pending, because the
         // host call had already closed the _area line.
         D::EndCall();
         D::EndCall();
       },
       "0 [0] \tplugInName: Charts; cmd: _area; eventCode: 1\r\n"
       "0 [4] \tplugInName: Charts; externCall: -12.\r\n"},
      {"normal level: no area command, host message or host call", 1,
       [](DebugLogTest* t) {
         D::BeginPluginCall(1, 5, &mouseDown);
         D::BeginPluginCall(1, -201, nullptr);
         static shell::taskuser process;
         t->RunIn(&process, 4);
         D::LogExternCall(-12);
         D::BeginPluginCall(2, 4, nullptr);  // no such plug-in
         D::EndCall();
       },
       ""},
      {"a process switch inside a call ends the pending line without a dot", 1,
       [](DebugLogTest* t) {
         static shell::taskuser first;
         static shell::taskuser second;
         t->RunIn(&first, 5);
         D::BeginCommand(1);
         t->Advance(7);
         t->RunIn(&second, 6);
         D::BeginCommand(2);
         D::EndCall();
         // Back in the first process, EndCall adds nothing: the second process's AVERAGE line
         // closed SUM at 7 ms.
         t->RunIn(&first, 5);
         D::EndCall();
       },
       "0 [5] \tcmd: SUM\r\n"
       "7 [6] \tcmd: AVERAGE.\r\n"},
      {"the depth of the call chain, and none under the native code module", 1,
       [](DebugLogTest* t) {
         static shell::taskuser process;
         debugger::AStack chain(&process);
         // Two entries on the chain give the "(2)" before the command; a process without a chain
         // shows no depth.
         chain.Push(nullptr, nullptr);
         chain.Push(nullptr, nullptr);
         process.callChain = &chain;
         t->RunIn(&process, 5);
         D::BeginCommand(1);
         D::EndCall();
         LangHooks().codeRunner = DebugLogTestCodeRunner;
         // A recognisable value in the shared selector: the logger overwrites it to ask the code
         // runner for the routine name, and must restore it.
         language::CompiledSelector() = 3;
         D::BeginCommand(2);
         D::EndCall();
         EXPECT_EQ(language::CompiledSelector(), 3) << "the module's words are put back";
         language::CompiledSelector() = 0;
         // The process record is static and outlives the local chain, so the pointer must not stay
         // behind.
         process.callChain = nullptr;
       },
       "0 [5] \t(2) cmd: SUM.\r\n"
       "0 [5] \tcmd: AVERAGE (M_Compute1).\r\n"},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // After the reset, Open counts as the first of a run and empties the file, so each case is
    // compared with one banner and its own lines. The clock is restarted before Open because the
    // banner and the stamps start from it.
    ResetDebugLogForTests();
    InstallSubjects();
    StartClock();
    D::Open(c.level);
    c.run(this);
    // Detaches the case's process, so the next case's level line again shows [0].
    RunIn(nullptr, 0);
    LangHooks().codeRunner = nullptr;
    EXPECT_EQ(ReadLog(), std::string(kBanner) + "\r\n0 [0] Log level: " + std::to_string(c.level) +
                             "\r\n" + c.lines);
  }
}

// Parameter 34 as the server reaches it.
SInt32 DebugLogParameter(UInt8 set, SInt32 value) {
  // A set value of 1 stores the level and 0 reads the state back; the read ignores the value
  // argument in these tests.
  return GetSetDatabaseParameter(0, 34, set, value, nullptr, nullptr);
}

TEST_F(DebugLogTest, SwitchingOnAndOffThroughTheParameter) {
  DatabaseParameterHooks& hooks = ParameterHooks();
  // Parameter 34 reaches the logger through these three hooks; TearDown clears them.
  hooks.debugLogIsOpen = VDebugLogger::IsOn;
  hooks.openDebugLog = VDebugLogger::Open;
  hooks.closeDebugLog = VDebugLogger::Close;
  const std::string level3 = std::string(kBanner) + "\r\n0 [0] Log level: 3\r\n";

  // Off: setting 0 writes nothing and makes no file.
  DebugLogParameter(1, 0);
  EXPECT_FALSE(LogExists());
  EXPECT_EQ(DebugLogParameter(0, 0), 0);

  // The first opening of the run empties what an earlier run left.
  std::ofstream(LogPath()) << "an earlier run's lines\r\n";
  DebugLogParameter(1, 3);
  EXPECT_EQ(DebugLogParameter(0, 0), 1) << "any level other than 0 reads back as 1";
  EXPECT_EQ(ReadLog(), level3);

  // Level 3 traces as level 1: no host message.
  D::BeginPluginCall(1, -201, nullptr);
  Advance(12);
  D::BeginCommand(1);
  D::EndCall();
  DebugLogParameter(1, 0);
  EXPECT_EQ(DebugLogParameter(0, 0), 0);
  D::BeginCommand(2);
  D::EndCall();
  const std::string firstPart = level3 + "12 [0] \tcmd: SUM.\r\n";
  EXPECT_EQ(ReadLog(), firstPart);

  // The next opening appends after an empty line, with its own banner and
  // time stamps counted from it.
  Advance(1000);
  // The clock has moved 12 + 1000 ms since the start, hence (6012) and a banner one second later,
  // while the line stamps begin again at 0.
  DebugLogParameter(1, 1);
  D::BeginCommand(2);
  D::EndCall();
  // On again while on: no banner; the line end that closes a pending line
  // is written whether one is pending or not.
  DebugLogParameter(1, 2);
  // The AVERAGE line was already complete, so the extra line end shows up as an empty line before
  // "Log level: 2".
  EXPECT_EQ(ReadLog(), firstPart +
                           "\r\n-- Startup on Saturday, March 14, 2026 03:09:27 PM (6012) --\r\n"
                           "0 [0] Log level: 1\r\n"
                           "0 [0] \tcmd: AVERAGE.\r\n"
                           "\r\n0 [0] Log level: 2\r\n");
}

TEST_F(DebugLogTest, NothingIsWrittenWhereTheLogMustStayQuiet) {
  // Before a database is open: the level is kept, no file is made.
  shell::AppGlobals().databaseOpen = 0;
  D::Open(1);
  D::BeginCommand(1);
  D::EndCall();
  EXPECT_FALSE(LogExists());
  // IsOn follows the level, not whether a file is open.
  EXPECT_TRUE(D::IsOn());

  // Once it is open, the first traced line opens the file with its banner
  // and no level line.
  shell::AppGlobals().databaseOpen = 1;
  D::BeginCommand(1);
  D::EndCall();
  const std::string opened = std::string(kBanner) + "\r\n0 [0] \tcmd: SUM.\r\n";
  EXPECT_EQ(ReadLog(), opened);

  // Inside one of the program's own form dialogs nothing is traced.
  shell::taskuser process;
  process.inFormDialog = 1;
  RunIn(&process, 4);
  D::BeginMethod(kReport);
  D::BeginCommand(2);
  D::EndCall();
  D::EndMethod(kReport);
  process.inFormDialog = 0;
  // Same process and number as before; only the dialog flag has changed, which shows that the flag
  // alone silenced the calls above.
  D::BeginMethod(kReport);
  EXPECT_EQ(ReadLog(), opened + "0 [4] meth: Report\r\n");
}

TEST_F(DebugLogTest, AFailedWriteLosesItsBytesAndNothingElse) {
  D::Open(1);
  // Cleared so that the check below proves the failed write raised no language error.
  shell::LanguageErrorCode() = 0;
  // The next write call (the command line's prefix) fails.
  platform::sim::FailFileIOAfter(1);
  D::BeginCommand(1);
  D::EndCall();
  D::BeginCommand(2);
  D::EndCall();
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  // The lost bytes are the prefix "0 [0] " of the SUM line. Its text goes out in a separate write
  // and survives, as does the whole AVERAGE line.
  EXPECT_EQ(ReadLog(), std::string(kBanner) +
                           "\r\n0 [0] Log level: 1\r\n"
                           "\tcmd: SUM.\r\n0 [0] \tcmd: AVERAGE.\r\n");

  // A file that cannot be opened leaves every line out; a later opening
  // that succeeds appends.
  D::Close();
  platform::sim::RefuseWriteOpens(true);
  D::Open(1);
  D::BeginCommand(1);
  platform::sim::RefuseWriteOpens(false);
  D::EndCall();
  D::BeginCommand(2);
  // The AVERAGE searched for is the one from before Close. The new banner directly after it shows
  // that the file was appended to and that SUM, begun while opening was refused, left no trace.
  EXPECT_NE(ReadLog().find("\tcmd: AVERAGE.\r\n\r\n-- Startup on "), std::string::npos);
}

TEST_F(DebugLogTest, TheLoggerAndTheBitmapCacheLiveOnceAndGoAtQuit) {
  InitDebugLogger();
  VDebugLogger* logger = DebugLogGlobals().instance;
  ASSERT_NE(logger, nullptr);
  InitDebugLogger();
  EXPECT_EQ(DebugLogGlobals().instance, logger);
  // Counted before Open, so the equal count after deletion shows that deleting the logger also
  // closes its log file.
  const SInt32 forksBefore = platform::OpenForkCount();
  D::Open(1);
  EXPECT_TRUE(logger->IsFileOpen());
  EXPECT_EQ(logger->LogPath(), std::filesystem::path(LogPath()));
  DeleteDebugLogger();
  EXPECT_EQ(DebugLogGlobals().instance, nullptr);
  EXPECT_EQ(platform::OpenForkCount(), forksBefore);

  DeleteResBitmapCache();  // none made: nothing to do
  EXPECT_EQ(DebugLogGlobals().bitmapCache, nullptr);
  CreateResBitmapCache();
  VResBitmapCache* cache = DebugLogGlobals().bitmapCache;
  ASSERT_NE(cache, nullptr);
  // A second creation keeps the existing cache, as the second InitDebugLogger keeps the logger; a
  // pointer taken earlier stays valid.
  CreateResBitmapCache();
  EXPECT_EQ(DebugLogGlobals().bitmapCache, cache);
  DeleteResBitmapCache();
  EXPECT_EQ(DebugLogGlobals().bitmapCache, nullptr);
}

}  // namespace
}  // namespace server
