#include "language/commands/AdminCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructureList.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/commands/FormObjectRefs.h"
#include "language/commands/LanguageCommands.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/Statements.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"

namespace language::commands {
namespace {

// The six-field table: Name (alpha), Id (longint, indexed), Price (real),
// Day (date), Flag (boolean), Memo (text).
enum : SInt16 { kAdName = 1, kAdId, kAdPrice, kAdDay, kAdFlag, kAdMemo };

// The commands that work over the engine's tables and its data file.
class AdminEngineCommandsTest : public test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    table_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
    test::StartPackCommands();
    ForgetIndexes();
    ClearIndexJobs();
    IndexJobHooks() = IndexJobServices{};
    FieldDescriptor id = Structure().Field(kAdId);
    SInt32 index = 0;
    ASSERT_EQ(AddIndexHeader(table_, {kAdId}, id.Type(), false, &index), noErr);
    id.SetFlags(UInt8(id.Flags() | kFieldIndexed));
    id.SetIndexNumber(SInt16(index));
    idIndex_ = index;
    waits_ = 0;
  }
  void TearDown() override {
    ClearIndexJobs();
    IndexJobHooks() = IndexJobServices{};
    YieldHooks().processNumber = nullptr;
    StopEngineAndLanguage();
  }

  SInt16 Run(const std::string& line) { return test::RunPackLine(line, &frame_); }
  TableStructure& Structure() { return *OpenTableStructures().Structure(table_); }
  // The folder of the data file, which is the test's scratch folder.
  std::string Folder() {
    return std::filesystem::path(DataFile().segments[0].file.posixPath).parent_path().string();
  }
  // An indexer that never runs: the wait asks for it, sees the end asked
  // for, and counts itself.
  static void CountWaits() {
    IndexJobHooks().startBackgroundProcess = [] {};
    IndexJobHooks().endRequested = [] {
      ++waits_;
      return true;
    };
  }

  SInt16 table_ = 0;
  SInt32 idIndex_ = 0;
  static inline SInt32 waits_ = 0;
};

TEST_F(AdminEngineCommandsTest, SetIndexQueuesTheBuildWithItsFillAndWaitsAsAsked) {
  struct Case {
    const char* line;
    SInt16 fill;  // as the queued build has it
    UInt8 option;
    bool waits;
  };
  const Case cases[] = {
      {"SET INDEX([People]Name;True)", 0, 0, true},
      {"SET INDEX([People]Name;True;*)", 0, 0, false},
      {"SET INDEX([People]Name;True;250;*)", 100, 1, false},
      {"SET INDEX([People]Name;True;30.4;*)", 30, 1, false},
      {"SET INDEX([People]Name;True;-5;*)", 0, 1, false},
      {"SET INDEX([People]Name;True;70)", 70, 1, true},
  };
  CountWaits();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClearIndexJobs();
    waits_ = 0;
    ASSERT_EQ(Run(c.line), 0);
    const std::vector<IndexJob> jobs = QueuedIndexJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].kind, kIndexJobBuild);
    EXPECT_EQ(jobs[0].table, table_);
    EXPECT_EQ(jobs[0].path, std::vector<SInt16>{kAdName});
    EXPECT_EQ(jobs[0].fill, c.fill);
    EXPECT_EQ(jobs[0].option, c.option);
    EXPECT_FALSE(jobs[0].unique);
    EXPECT_EQ(waits_ > 0, c.waits);
  }
}

TEST_F(AdminEngineCommandsTest, SetIndexLeavesFieldsItCannotOrNeedNotIndexAlone) {
  CountWaits();
  for (const char* line : {"SET INDEX([People]Memo;True)", "SET INDEX([People]Id;True)",
                           "SET INDEX([People]Price;False)", "SET INDEX([People]Memo;False)"}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(QueuedIndexJobCount(), 0);
    EXPECT_EQ(waits_, 0);
  }
  EXPECT_TRUE(Structure().Field(kAdId).IsIndexed());
}

TEST_F(AdminEngineCommandsTest, SetIndexOffClearsTheFlagAndQueuesTheDeletion) {
  ASSERT_EQ(Run("SET INDEX([People]Id;False;*)"), 0);
  EXPECT_FALSE(Structure().Field(kAdId).IsIndexed());
  const std::vector<IndexJob> jobs = QueuedIndexJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].kind, kIndexJobDelete);
  EXPECT_EQ(jobs[0].index, idIndex_);
}

// A build waited on while another process keeps records of the table
// locked would wait for them: the command does not wait then. Locks of
// another table, or of the caller itself, do not count.
TEST_F(AdminEngineCommandsTest, SetIndexDoesNotWaitWhileAnotherProcessLocksRecordsOfTheTable) {
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
  ASSERT_EQ(SaveCurrentRecord(table_), noErr);
  CountWaits();
  struct Case {
    SInt16 locker;
    bool waits;
  };
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.locker);
    static SInt16 locker = 0;
    locker = c.locker;
    YieldHooks().processNumber = [] { return locker; };
    ASSERT_TRUE(LockRecordForProcess(table_, 0));
    YieldHooks().processNumber = [] { return SInt16(1); };
    ClearIndexJobs();
    waits_ = 0;
    ASSERT_EQ(Run("SET INDEX([People]Name;True)"), 0);
    EXPECT_EQ(QueuedIndexJobCount(), 1);
    EXPECT_EQ(waits_ > 0, c.waits);
    YieldHooks().processNumber = [] { return locker; };
    UnlockRecordForProcess(0, table_);
  }
}

// The wait is the one the requests share: the queue asks for an indexer
// as the job comes, which does not start here; the waiter asks again, the
// indexer runs, and the command returns with the index built.
TEST_F(AdminEngineCommandsTest, SetIndexWaitsUntilTheIndexIsBuilt) {
  static SInt32 asked = 0;
  asked = 0;
  IndexJobHooks().startBackgroundProcess = [] {
    if (++asked > 1) IgnoreError(RunIndexJobs(), "the test looks at the index");
  };
  ASSERT_EQ(Run("SET INDEX([People]Name;True)"), 0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(QueuedIndexJobCount(), 0);
  EXPECT_GT(GetFieldIndexNumber(Structure(), kAdName), 0);

  // Without the wait the build is still queued on return.
  asked = 0;
  ASSERT_EQ(Run("SET INDEX([People]Day;True;*)"), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(QueuedIndexJobCount(), 1);
}

TEST_F(AdminEngineCommandsTest, SelectLogFileStartsAndStopsTheLog) {
  const std::string path = Folder() + "/Changes.Q7L";
  ASSERT_EQ(Run("SELECT LOG FILE(" + language::test::MethodLiteral(path) + ")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_TRUE(LogFileIsOpen());
  EXPECT_TRUE(std::filesystem::exists(path));
  ASSERT_EQ(Run("SELECT LOG FILE(*)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_FALSE(LogFileIsOpen());
  EXPECT_TRUE(std::filesystem::exists(path)) << "stopping keeps the file";
}

// An empty name asks which log to use: cancelled, nothing is reported and
// OK is 0. A path whose folder is missing reports its error.
TEST_F(AdminEngineCommandsTest, SelectLogFileReportsAnythingButACancelledChoice) {
  ASSERT_EQ(Run("SELECT LOG FILE(\"\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, noErr);
  EXPECT_FALSE(LogFileIsOpen());

  EXPECT_EQ(
      Run("SELECT LOG FILE(" + language::test::MethodLiteral(Folder() + "/none/Changes.Q7L") + ")"),
      fnfErr);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_FALSE(LogFileIsOpen());
}

// With a log in use, the log changes only to a file that can be had: a
// new file takes over (the old log kept, closed, under its name), a log
// that exists is continued; a cancelled choice, a bad path and an open
// transaction leave the log in use as it was.
TEST_F(AdminEngineCommandsTest, SelectLogFileLeavesTheLogInUseUntilItsSuccessorTakesOver) {
  struct Case {
    const char* name;
    std::string argument;  // the command's parameter, as written
    bool inTransaction;
    OSErr result;  // Run's: the command's error
    SInt32 ok;
    const char* inUse;  // the log in use afterwards, in Folder()
  };
  const std::string old = Folder() + "/Changes.Q7L";
  const std::string other = Folder() + "/Other.Q7L";
  const Case cases[] = {
      {"a cancelled choice", "\"\"", false, noErr, 0, "Changes.Q7L"},
      {"a folder that is not there", language::test::MethodLiteral(Folder() + "/none/Other.Q7L"),
       false, fnfErr, 0, "Changes.Q7L"},
      {"in a transaction", language::test::MethodLiteral(other), true, 1405, 0, "Changes.Q7L"},
      {"a new file", language::test::MethodLiteral(other), false, noErr, 1, "Other.Q7L"},
      {"a log that exists", language::test::MethodLiteral(old), false, noErr, 1, "Changes.Q7L"},
  };
  ASSERT_EQ(Run("SELECT LOG FILE(" + language::test::MethodLiteral(old) + ")"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.inTransaction) {
      ASSERT_EQ(Run("START TRANSACTION"), 0);
    }
    EXPECT_EQ(Run("SELECT LOG FILE(" + c.argument + ")"), c.result);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    if (c.inTransaction) {
      ASSERT_EQ(Run("CANCEL TRANSACTION"), 0);
    }
    FSRef log;
    ASSERT_TRUE(GetLogFileRef(&log));
    EXPECT_TRUE(LogFileIsOpen());
    EXPECT_EQ(log.posixPath, Folder() + "/" + c.inUse);
    EXPECT_TRUE(std::filesystem::exists(old)) << "the old log is never renamed";
  }
  ASSERT_EQ(Run("SELECT LOG FILE(*)"), 0);
}

TEST_F(AdminEngineCommandsTest, TheSegmentsDialogAddsTheSegmentItIsGiven) {
  FlushState().timing.lastFlushTick = 1000000;
  FlushState().timing.intervalMinutes = 2;
  static SInt32 wakes = 0;
  wakes = 0;
  FlushHooks().wakeFlushProcess = [] { ++wakes; };

  // Nobody fills it in: cancelled.
  ASSERT_EQ(Run("RUN DATA SEGMENTS DIALOG"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(DataFile().segments.size(), 1u);
  EXPECT_EQ(wakes, 0);

  const std::string segment = Folder() + "/Base.Q7D2";
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kModalDialog, "Data Segments",
                     platform::Answer{noErr, 1, segment});
    ASSERT_EQ(Run("RUN DATA SEGMENTS DIALOG"), 0);
  }
  FlushHooks().wakeFlushProcess = nullptr;
  EXPECT_EQ(ProcessOKValue(), 1);
  ASSERT_EQ(DataFile().segments.size(), 2u);
  EXPECT_EQ(DataFile().segments[1].file.posixPath, segment);
  EXPECT_TRUE(std::filesystem::exists(segment));
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(FlushState().timing.lastFlushTick, 1000000u - 2 * 3600 - kSegmentFlushExtraTicks);
}

// The commands that need no engine tables.
class AdminCommandsTest : public test::PackCommandFixture {
 protected:
  void TearDown() override {
    platform::sim::EndResponderScript();
    PackCommandFixture::TearDown();
  }
};

TEST_F(AdminCommandsTest, QuitServerPassesItsDelayOnUnlessAQuitIsUnderWay) {
  static std::vector<SInt16> modes;
  static bool accepted = true;
  modes.clear();
  AdminHooks().requestServerQuit = [](SInt16 mode) {
    modes.push_back(mode);
    return accepted;
  };
  ExpectLinesLeaveOK({"QUIT SERVER(-5)", "QUIT SERVER", "QUIT SERVER(3)", "QUIT SERVER(2.6)"});
  EXPECT_EQ(modes, (std::vector<SInt16>{0, -1, 3, 3}));
  // A quit under way already: the request is refused and nothing else
  // happens.
  accepted = false;
  ExpectLinesLeaveOK({"QUIT SERVER(1)"});
  accepted = true;
  // Without a server nothing is asked at all.
  AdminHooks().requestServerQuit = nullptr;
  ExpectLinesLeaveOK({"QUIT SERVER(1)"});
  EXPECT_EQ(modes.size(), 5u);
}

// What waits for a subsystem not built yet: no spell checker (OK 0), no
// loaded module (the id itself, cut to 16 bits), no displayed form (the
// object commands read their argument and do nothing).
TEST_F(AdminCommandsTest, CommandsWithoutTheirSubsystemAnswerWhatTheyCan) {
  ProcessOKValue() = 1;
  ASSERT_EQ(Run("SET SPELL CHECKER LANGUAGE(3)"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);

  struct Case {
    const char* id;
    SInt32 expected;
  };
  for (const Case c : {Case{"128", 128}, Case{"70000", 4464}, Case{"-2", -2}}) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(Run(std::string("vId:=MODULE RESOURCE ID(\"Charts\";\"STR#\";") + c.id + ")"), 0);
    const LangValue id = Get("vId");
    EXPECT_EQ(id.type == kLongintType ? id.longint : SInt32(id.real), c.expected);
  }

  ExpectLinesLeaveOK({"GO TO OBJECT ELEMENT(*;\"aList\";3)", "GO TO OBJECT ELEMENT(vX)",
                      "SCROLL LIST TO ROW(*;\"aList\";*)", "SCROLL LIST TO ROW(vX;4;*)"});
}

// SCROLL LIST TO ROW hands the lists of the method's form the row and the
// always mode its arguments give: the asterisk alone is the first selected
// row (-1) shown at the top, a row and the asterisk shows it at the top.
// A method that runs for no form scrolls nothing.
TEST_F(AdminCommandsTest, ScrollListToRowPassesTheRowAndTheModeToTheForm) {
  struct Seen {
    void* form;
    std::string name;
    SInt32 row;
    bool always;
  };
  static std::vector<Seen> seen;
  seen.clear();
  AdminHooks().scrollListsToRow = [](void* form, const VFormObjectRef& reference, SInt32 row,
                                     bool always) {
    Str255 name;
    reference.GetName(name);
    seen.push_back(
        {form, std::string(reinterpret_cast<const char*>(name + 1), name[0]), row, always});
  };
  struct Case {
    const char* line;
    SInt32 row;
    bool always;
  };
  const Case cases[] = {
      {"SCROLL LIST TO ROW(*;\"aList\";12)", 12, false},
      {"SCROLL LIST TO ROW(*;\"aList\";12;*)", 12, true},
      {"SCROLL LIST TO ROW(*;\"aList\";*)", -1, true},
      {"SCROLL LIST TO ROW(*;\"aList\";-3)", -3, false},
      {"SCROLL LIST TO ROW(*;\"aList\")", -1, false},
  };
  int form = 0;
  // The line run as a method of that form.
  auto runFor = [&](const char* line) {
    shell::LanguageErrorCode() = 0;
    LangValue ignored;
    Handle code = language::test::TokenizePackLine(line, nullptr);
    ExecuteCode(nullptr, &form, code, true, &ignored, 0, 0, nullptr, 0, nullptr, nullptr);
    DisposeValue(&ignored);
    DisposeHandle(code);
    return shell::LanguageErrorCode();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    seen.clear();
    ASSERT_EQ(runFor(c.line), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].form, &form);
    EXPECT_EQ(seen[0].name, "aList");
    EXPECT_EQ(seen[0].row, c.row);
    EXPECT_EQ(seen[0].always, c.always);
  }
  seen.clear();
  ASSERT_EQ(Run("SCROLL LIST TO ROW(*;\"aList\";12)"), 0);
  EXPECT_TRUE(seen.empty());
  AdminHooks().scrollListsToRow = nullptr;
}

// GO TO OBJECT ELEMENT hands the method's form the reference and the
// element (-1 without one); a method that runs for no form stores nothing.
TEST_F(AdminCommandsTest, GoToObjectElementHandsTheFormTheReferenceAndTheElement) {
  struct Seen {
    void* form;
    std::string name;
    SInt32 element;
  };
  static std::vector<Seen> seen;
  seen.clear();
  AdminHooks().setPendingFocusElement = [](void* form, VFormObjectRef* reference, SInt32 element) {
    Str255 name;
    reference->GetName(name);
    seen.push_back({form, std::string(reinterpret_cast<const char*>(name + 1), name[0]), element});
  };
  struct Case {
    const char* line;
    SInt32 element;
  };
  const Case cases[] = {
      {"GO TO OBJECT ELEMENT(*;\"colA\";3)", 3},
      {"GO TO OBJECT ELEMENT(*;\"colA\")", -1},
      {"GO TO OBJECT ELEMENT(*;\"colA\";-2)", -2},
  };
  int form = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    seen.clear();
    shell::LanguageErrorCode() = 0;
    LangValue ignored;
    Handle code = language::test::TokenizePackLine(c.line, nullptr);
    ExecuteCode(nullptr, &form, code, true, &ignored, 0, 0, nullptr, 0, nullptr, nullptr);
    DisposeValue(&ignored);
    DisposeHandle(code);
    ASSERT_EQ(shell::LanguageErrorCode(), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].form, &form);
    EXPECT_EQ(seen[0].name, "colA");
    EXPECT_EQ(seen[0].element, c.element);
  }
  seen.clear();
  ASSERT_EQ(Run("GO TO OBJECT ELEMENT(*;\"colA\";3)"), 0);
  EXPECT_TRUE(seen.empty());
  AdminHooks().setPendingFocusElement = nullptr;
}

// A loaded module maps the resources it lists; any other module name, type
// or id keeps the id.
TEST_F(AdminCommandsTest, ModuleResourceIdsComeFromTheLoadedModules) {
  WebServices().mapResourceId = [](const std::string& module, ResType type, SInt16 id) {
    return module == "Charts" && type == 'STR#' && id == 128 ? SInt16(-9000) : id;
  };
  struct Case {
    const char* line;
    SInt32 expected;
  };
  for (const Case c : {Case{R"(MODULE RESOURCE ID("Charts";"STR#";128))", -9000},
                       Case{R"(MODULE RESOURCE ID("Charts";"STR#xyz";128))", -9000},
                       Case{R"(MODULE RESOURCE ID("Charts";"STR#";129))", 129},
                       Case{R"(MODULE RESOURCE ID("Charts";"PICT";128))", 128},
                       Case{R"(MODULE RESOURCE ID("Other";"STR#";128))", 128},
                       Case{R"(MODULE RESOURCE ID("Charts";"STR#";65664))", -9000}}) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(std::string("vId:=") + c.line), 0);
    const LangValue id = Get("vId");
    EXPECT_EQ(id.type == kLongintType ? id.longint : SInt32(id.real), c.expected);
  }
}

// 'PFPG' resources in a resource file of the test's own, on top of the
// application's.
class PropertiesPagesTest : public AdminCommandsTest {
 protected:
  void SetUp() override {
    AdminCommandsTest::SetUp();
    if (HasFatalFailure()) return;
    dir_ = platform::test::MakeTempFolder("q7pages.");
    ASSERT_FALSE(dir_.empty());
    const std::string path = dir_ + "/Pages.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    file_ = platform::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(file_, 0);
    AddPage(128, "/General/Startup");
    AddPage(129, "/Web/Options");
    AddPage(130, "/Web/Config/Options");
    AddPage(131, "/Backup");
    AddPage(132, "");
  }
  void TearDown() override {
    // The pages are never written: the file goes with the folder.
    if (file_ > 0) CloseResFile(file_);
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
    AdminCommandsTest::TearDown();
  }
  void AddPage(SInt16 page, const std::string& path) {
    Handle h = NewHandle(Size(3 + path.size()));
    auto* bytes = reinterpret_cast<UInt8*>(*h);
    bytes[0] = UInt8(UInt16(page) >> 8);
    bytes[1] = UInt8(page);
    bytes[2] = UInt8(path.size());
    std::memcpy(bytes + 3, path.data(), path.size());
    const UInt8 noName[1] = {0};
    AddResource(h, kPropertiesPageType, SInt16(page + 1000), noName);
    ASSERT_EQ(ResError(), noErr);
  }
  static SInt16 Find(const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::memcpy(p + 1, name.data(), name.size());
    return FindPropertiesPageByName(p);
  }

  std::string dir_;
  SInt16 file_ = 0;
};

TEST_F(PropertiesPagesTest, APageIsFoundByItsLastComponentOrItsWholePath) {
  struct Case {
    const char* name;
    SInt16 page;
  };
  const Case cases[] = {
      {"Startup", 128},
      {"Options", 129},  // the first of two pages ending so
      {"/Web/Config/Options", 130},
      {"/Options", 1},  // a whole path: no page's is that
      {"Web", 1},       // a component that is not the last
      {"Backup", 131},
      {"/Backup", 131},
      {"options", 1},  // compared exactly
      {"Nothing", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Find(c.name), c.page);
  }
}

TEST_F(PropertiesPagesTest, ThePropertiesOpenAtTheNamedPageForTheDesignerOnly) {
  platform::sim::BeginResponderScript();
  (void)platform::sim::TakeAskedQuestions();
  platform::sim::EndResponderScript();
  ASSERT_EQ(Run("OPEN DATABASE PROPERTIES(\"Options\")"), 0);
  std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].source, "Database Properties");
  ASSERT_FALSE(asked[0].texts.empty());
  EXPECT_NE(asked[0].texts[0].find("page 129"), std::string::npos) << asked[0].texts[0];
  EXPECT_EQ(ProcessOKValue(), 0) << "nobody accepted it";

  // A client's process whose user is neither the Designer nor an
  // administrator gets the alert and no dialog.
  shell::taskuser* process = shell::CurrentProcessRecord();
  ASSERT_NE(process, nullptr);
  const SInt16 client = process->clientNumber;
  process->clientNumber = 7;
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kAlert, "Only the Designer or an administrator",
                     platform::ItemAnswer(1));
    ProcessOKValue() = 1;
    EXPECT_EQ(Run("OPEN DATABASE PROPERTIES(\"Options\")"), 0);
  }
  process->clientNumber = client;
  EXPECT_EQ(ProcessOKValue(), 0);
}

}  // namespace
}  // namespace language::commands
