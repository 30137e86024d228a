// The shell's questions to the engine as the server connects them: processes
// on the scheduler over a real data file, each with its own table contexts,
// ending as they do in the server (their entry returns).
#include "app/ShellEngineSeams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/FileRetry.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/DefaultValues.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordRegistrations.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/structure/PictureLibrary.h"
#include "engine/structure/PictureLibraryTestSupport.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "framework/core/IconCache.h"
#include "framework/core/PictureCache.h"
#include "framework/core/ResListeners.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/LowMemoryHandler.h"
#include "framework/system/PictureResources.h"
#include "platform/Clock.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/EngineHooks.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/RecordMarking.h"
#include "shell/ResetForTests.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace {

const unsigned char kName[] = "\004test";

void DelayForEngine(UInt32 ticks) {
  shell::DelayProcess(shell::GetCurrentProcessNumber(), SInt32(ticks));
  shell::YieldProcess();
}
SInt16 ProcessForEngine() { return shell::GetCurrentProcessNumber(); }

// What the processes of a case tell the test.
struct ProcessRun {
  bool release = false;  // the test lets the first process go on
  bool reserved = false;
  bool ended = false;
  bool readerInIO = false;
  bool readerDone = false;
  OSErr readResult = 1;
  bool waiterDone = false;
  bool readerDoneWhenWaiterReturned = false;
  SInt16 slot = 0;
};
ProcessRun gRun;

class ShellEngineSeamsTest : public RecordStoreTest {
 protected:
  ShellEngineSeamsTest() : source_(clock_) {}
  void SetUp() override {
    RecordStoreTest::SetUp();
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    platform::sim::ResetEvents();
    shell::InitScheduler();
    YieldHooks().delayTicks = DelayForEngine;
    YieldHooks().processNumber = ProcessForEngine;
    // Processes get table contexts, as they do once a database is open.
    shell::ShellServices& services = shell::CurrentShellServices();
    services.isDatabaseOpen = [] { return true; };
    services.makeTableContexts = [](shell::taskuser*, SInt16 first) {
      return MakeTableContexts(nullptr, first);
    };
    services.freeTableContexts = FreeTableContexts;
    shell::EngineCalls().giveBackSequenceNumber = GiveBackSequenceNumber;
    table_ = AddTable(recordtest::SixFieldTable(0));
    gRun = ProcessRun{};
  }
  void TearDown() override {
    app::DisconnectShellFromEngine();
    SetSecondIconCachePurge(nullptr);
    CommitEngineStep();
    shell::ResetForTests();
    framework::ResetForTests();
    engine_records::ResetForTests();
    engine_base::ResetForTests();
    platform::sim::ResetEvents();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
    platform::gProcessGlobals = platform::ProcessGlobals{};
    RecordStoreTest::TearDown();
  }

  SInt16 Start(shell::ProcessEntryProc entry) {
    const SInt16 slot = shell::StartProcess(
        [entry] {
          shell::ClearWaitForStart();
          entry();
        },
        1, 0, kName, 0, shell::kDefaultProcessKind);
    EXPECT_GT(slot, 0);
    return slot;
  }
  // Main-loop passes, a tick apart, until `done` holds; false when it never does.
  template <typename Done>
  bool RunUntil(Done done) {
    for (int pass = 0; pass < 10000; ++pass) {
      if (done()) return true;
      shell::RunMainLoopPass(0);
      clock_.AdvanceTicks(1);
    }
    return done();
  }

  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
  SInt16 table_ = 0;
  static inline SInt16 sTable = 0;
};

// A process takes the table's next number for a new record (a #N default)
// and waits; meanwhile the test may draw a number itself; the process saves
// its record or not, and ends.
TEST_F(ShellEngineSeamsTest, AnEndingProcessGivesBackTheNumberItTookAndNeverUsed) {
  struct Case {
    const char* what;
    bool saved;
    bool drawnMeanwhile;
    SInt32 nextAfterEnd;  // the counter stood at 1 before the process took 1
  } cases[] = {
      {"never saved, nobody drew after it: given back", false, false, 1},
      {"never saved, another number drawn after it: kept", false, true, 3},
      {"saved with its record: used", true, false, 2},
  };
  app::ConnectShellToEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SetNextSequenceNumber(table_, 1), noErr);
    gRun = ProcessRun{};
    sTable = table_;
    static bool sSave;
    sSave = c.saved;
    Start([] {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, sTable), noErr);
      std::string value = "#N";
      ExpandDefaultValueTokens(&value, sTable);
      EXPECT_EQ(value, "1");
      gRun.reserved = true;
      while (!gRun.release) shell::YieldProcess();
      if (sSave) {
        EXPECT_EQ(SaveNewRecord(sTable), noErr);
      }
      gRun.ended = true;
    });
    ASSERT_TRUE(RunUntil([] { return gRun.reserved; }));
    EXPECT_EQ(GetNextSequenceNumber(table_), 2);
    if (c.drawnMeanwhile) {
      EXPECT_EQ(TakeNextSequenceNumber(table_), 2);
    }
    gRun.release = true;
    ASSERT_TRUE(RunUntil([] { return gRun.ended && shell::GetLiveContextCount() == 0; }));
    EXPECT_EQ(GetNextSequenceNumber(table_), c.nextAfterEnd);
  }
}

TEST_F(ShellEngineSeamsTest, AnEndingProcessTakesItsRegistrationsAlong) {
  const SInt16 second = AddTable(recordtest::SixFieldTable(0));
  app::ConnectShellToEngine();
  constexpr SInt16 kOtherSlot = 99;
  ASSERT_TRUE(AddRecordRegistration(table_, kOtherSlot, 7));
  sTable = table_;
  static SInt16 sSecond;
  sSecond = second;
  Start([] {
    gRun.slot = shell::CurrentProcessRecord()->slot;
    EXPECT_TRUE(AddRecordRegistration(sTable, gRun.slot, 1));
    EXPECT_TRUE(AddRecordRegistration(sTable, gRun.slot, 2));
    EXPECT_TRUE(AddRecordRegistration(sSecond, gRun.slot, 3));
    gRun.reserved = true;
    while (!gRun.release) shell::YieldProcess();
  });
  ASSERT_TRUE(RunUntil([] { return gRun.reserved; }));
  EXPECT_EQ(CountRecordRegistrations(table_), 3);
  EXPECT_EQ(CountRecordRegistrations(second), 1);
  gRun.release = true;
  ASSERT_TRUE(RunUntil([] { return shell::GetLiveContextCount() == 0; }));
  EXPECT_EQ(CountRecordRegistrations(table_), 1) << "another process's entry stays";
  EXPECT_EQ(CountRecordRegistrations(second), 0);
  DropRecordRegistrations(0, kOtherSlot);
}

// A read of a data segment fails once and waits 10 ticks for its retry; a
// second process that must not touch that file meanwhile waits until the
// read is over, while one waiting for another file goes on at once.
TEST_F(ShellEngineSeamsTest, AProcessWaitsWhileAnIOOnItsFileIsRetried) {
  app::ConnectShellToEngine();
  const SInt16 segment = DataFile().segments[0].openFile;
  ASSERT_NE(segment, 0);
  for (const bool sameFile : {true, false}) {
    SCOPED_TRACE(sameFile ? "the same file" : "another file");
    gRun = ProcessRun{};
    static SInt16 sWaitFor;
    sWaitFor = sameFile ? segment : SInt16(segment + 1000);
    platform::sim::FailFileIOAfter(1, 1);
    static SInt16 sSegment;
    sSegment = segment;
    Start([] {
      char bytes[16];
      gRun.readerInIO = true;
      gRun.readResult = ReadFileAtRetry(sSegment, 0, bytes, sizeof bytes);
      gRun.readerDone = true;
    });
    Start([] {
      while (!gRun.readerInIO) shell::YieldProcess();
      EXPECT_EQ(DataFileIORecord.file, sSegment) << "the reader is inside its retry wait";
      shell::WaitForFileBusy(sWaitFor);
      gRun.readerDoneWhenWaiterReturned = gRun.readerDone;
      gRun.waiterDone = true;
    });
    ASSERT_TRUE(RunUntil([] { return gRun.readerDone && gRun.waiterDone; }));
    EXPECT_EQ(gRun.readResult, noErr);
    EXPECT_EQ(gRun.readerDoneWhenWaiterReturned, sameFile);
    platform::sim::ResetFileHooks();
    ASSERT_TRUE(RunUntil([] { return shell::GetLiveContextCount() == 0; }));
  }
}

// Short of memory, the handler empties the record layer's second image
// cache (every unused entry: the purge is asked for 0) before it reaches
// the structure's resource cache.
TEST_F(ShellEngineSeamsTest, LowMemoryEmptiesTheSecondImageCache) {
  static SInt32 sAsked;
  sAsked = -1;
  static bool sResourceCachePurged;
  sResourceCachePurged = false;
  app::ConnectShellToEngine();
  // In place of the icon cache the server registers.
  SetSecondIconCachePurge([](SInt32 bytes) {
    sAsked = bytes;
    return SInt32(2 * kLowMemoryMinimumRequest);
  });
  CurrentLowMemoryStages().purgePseudoResCache = [](SInt32) {
    sResourceCachePurged = true;
    return SInt32(0);
  };
  ArmLowMemoryHandler();
  EXPECT_EQ(LowMemoryHandler(100), 2 * kLowMemoryMinimumRequest);
  EXPECT_EQ(sAsked, 0);
  EXPECT_FALSE(sResourceCachePurged) << "enough was freed";
}

// Idle icons of the icon cache are what the low-memory handler's second
// image stage frees.
TEST_F(ShellEngineSeamsTest, LowMemoryFreesTheIdleIconsOfTheIconCache) {
  const std::string dir = platform::test::MakeTempFolder("q7seamicons-");
  ASSERT_EQ(platform::CreateResFileAtPath(dir + "/icons.rsrc"), noErr);
  ASSERT_GT(platform::OpenResFileAtPath(dir + "/icons.rsrc", fsRdWrPerm), 0);
  platform::test::ColorIconSpec spec = platform::test::OneBitSevenWideIcon();
  const std::vector<UInt8> bytes = platform::test::BuildColorIconResource(spec);
  Handle resource = NewHandle(Size(bytes.size()));
  std::memcpy(*resource, bytes.data(), bytes.size());
  AddResource(resource, 'cicn', 140, nullptr);
  ASSERT_EQ(ResError(), noErr);
  MakeIconList();
  { AIcon icon(140, false); }
  AIconArray& icons = GetIconList()->Icons();
  ASSERT_NE(icons.EntryAt(icons.IndexOfId(140)).handle, nullptr);
  app::ConnectShellToEngine();
  ArmLowMemoryHandler();
  EXPECT_GT(LowMemoryHandler(100), 0);
  EXPECT_EQ(icons.EntryAt(icons.IndexOfId(140)).handle, nullptr);
  platform::CloseAllResFiles();
  platform::test::RemoveTempFolder(dir);
}

// The framework's pictures by number and name are the structure's and its
// picture library's.
TEST_F(ShellEngineSeamsTest, FrameworkPicturesComeFromTheStructureAndItsLibrary) {
  MemoryPseudoResVolume volume;
  SetPseudoResVolume(&volume);
  InitPseudoResources();
  ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  AddPseudoResource(
      pseudorestest::NewHandleWith(picture_library_test::IndexBytes({{"Logo", 3}, {"Banner", 7}})),
      kPictureLibraryIndexType, kPictureLibraryIndexId);
  AddPseudoResource(pseudorestest::NewHandleWith({'L', 'O', 'G', 'O'}), kPictureResourceType, 3);
  app::ConnectShellToEngine();
  const unsigned char logo[] = "\004Logo";
  const unsigned char banner[] = "\006Banner";
  Handle byNumber = GetPictureResource(3, nullptr);
  ASSERT_NE(byNumber, nullptr);
  EXPECT_EQ(std::string(*byNumber, 4), "LOGO");
  EXPECT_EQ(GetPictureResource(9, logo), byNumber);
  EXPECT_EQ(GetPictureResource(9, banner), nullptr) << "its picture 7 is missing";
  EXPECT_EQ(GetCachedPicture(9, logo), byNumber);
  ReleaseCachedPicture(9, byNumber);
  app::DisconnectShellFromEngine();
  EXPECT_EQ(GetPictureResource(3, nullptr), nullptr);
  ClearPictureLibraryIndex();
  while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
  SetPseudoResVolume(nullptr);
}

// Marking a whole record modified reaches the engine's record buffers: both
// change sets of the record and of every subrecord, to any depth, and no
// subtable field itself. The field array is the table structure.
TEST_F(ShellEngineSeamsTest, MarkingAWholeRecordReachesItsSubrecordsInTheEngineBuffers) {
  using namespace recordtest;
  std::unique_ptr<TableStructure> table = EveryTypeTable(0);
  RecordBuffer* record = NewRecordBuffer(*table, false);
  ASSERT_NE(record, nullptr);
  RecordBuffer* line1 = AddSubrecord(*record, kLines);
  RecordBuffer* line2 = AddSubrecord(*record, kLines);
  ASSERT_TRUE(line1 && line2);
  RecordBuffer* note = AddSubrecord(*line2, kLineNotes);
  ASSERT_NE(note, nullptr);
  ClearFieldChangeBits(*table, *record);

  app::ConnectShellToEngine();
  shell::MarkAllFieldsModified(reinterpret_cast<Handle>(table.get()), record);
  for (SInt16 n = kAlpha; n <= kBlob; ++n) {
    EXPECT_TRUE(IsFieldChanged(*record, n)) << n;
    EXPECT_TRUE(record->changes2[n / 8] & (1 << (n % 8))) << n;
  }
  EXPECT_FALSE(IsFieldChanged(*record, kLines)) << "a subtable field is marked in its subrecords";
  for (RecordBuffer* line : {line1, line2}) {
    EXPECT_TRUE(IsFieldChanged(*line, kLineName));
    EXPECT_TRUE(IsFieldChanged(*line, kLineCount));
  }
  EXPECT_TRUE(IsFieldChanged(*note, kNoteText)) << "two levels down";

  app::DisconnectShellFromEngine();
  RecordBuffer* untouched = NewRecordBuffer(*table, false);
  shell::MarkAllFieldsModified(reinterpret_cast<Handle>(table.get()), untouched);
  EXPECT_FALSE(IsFieldChanged(*untouched, kAlpha)) << "disconnected: nothing to mark through";
  DisposeRecordBuffer(untouched);
  DisposeRecordBuffer(record);
}

}  // namespace
