// The server's session run in this process on virtual time, with the
// loopback network component: the quit command with its notice period, a
// restart, the publishing, the listener's hand-over of connections, the end
// of the processes left at a stop, and the server window's housekeeping.
#include "app/ServerSession.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "app/DatabaseFiles.h"
#include "app/DatabaseOpening.h"
#include "app/NetworkServices.h"
#include "app/NewStructureForTests.h"
#include "app/ResetForTests.h"
#include "app/ServerShutdown.h"
#include "app/ShutdownServices.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/UsersSaving.h"
#include "framework/core/IRefCountable.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/LoopbackComponent.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/ResetForTests.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/QuitApplication.h"
#include "shell/Scheduler.h"
#include "shell/ServerSettings.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"
#include "shell/ui/ResetUiForTests.h"

namespace app {
namespace {

// What a test does while the server runs: it runs in a process of its own,
// started once the database is open, so that it can wait on the virtual
// clock. When it returns, the server is asked to quit.
std::function<void()> gDriver;
// The test's clock: a driver that waits for the network lets time pass, as
// it would, since the main loop does not wait while network activity is
// recent.
platform::ManualClock* gClock = nullptr;

void StartDriver() {
  static const unsigned char kName[] = "\006Driver";
  shell::StartProcess(
      [] {
        shell::ClearWaitForStart();
        gDriver();
        if (!SessionStopRequested) shell::PostCommandEvent(0, 'QUIT', 0);
      },
      1, 0, kName, 0, shell::kBackgroundProcessKind);
}

// Lets `ticks` pass, a tick at a time (yielding each time).
void WaitTicks(SInt32 ticks) {
  for (SInt32 i = 0; i < ticks; ++i) {
    gClock->AdvanceTicks(1);
    shell::YieldProcess();
  }
}

// Waits (a tick at a time) until done() or the limit.
bool WaitUntil(const std::function<bool()>& done, UInt32 limitTicks = 1200) {
  const UInt32 start = TickCount();
  while (!done()) {
    if (TickCount() - start > limitTicks) return false;
    gClock->AdvanceTicks(1);
    shell::YieldProcess();
  }
  return true;
}

// A component that takes every call as the loopback does, but refuses to
// publish, under a name of its own.
void RefusingComponentEntry(NetComponentCallBlock* block, int32_t depth) {
  static unsigned char kName[] = "\010Refusing";
  if (block->callType == kNetCallPublish) {
    block->result = -10002;
    return;
  }
  server::LoopbackComponentEntry(block, depth);
  if (block->callType == kNetCallInitialise) {
    block->name = kName;
    block->optionValue = 77;
  }
}

class ServerSessionTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    dir_ = platform::test::MakeTempFolder("q7session.");
    ASSERT_FALSE(dir_.empty());
    // The preferences and the list of recent databases the session writes
    // go to a folder of the test's, never to the user's who runs the suite.
    support_ = platform::test::MakeTempFolder("q7support.");
    ASSERT_FALSE(support_.empty());
    shell::CurrentAppFolderPlaces().userSupportRoot = support_;
    InitPseudoResources();
    std::string error;
    ASSERT_EQ(LoadByteSwapTemplates(
                  FSRef{std::string(getenv("Q7_SOURCE_DIR")) + "/resources/ByteSwap.txt"}, &error),
              noErr)
        << error;
    ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
    MakeDatabase("Base");
    shell::ResetApplicationGlobals();
    // As start-up connects it: the quit closes what the listener opened.
    shell::SetQuitStep(shell::QuitStep::kCloseStructureFiles, [](bool) { CloseDatabaseFiles(); });
    // As start-up connects it: the listener holds the Designer's token.
    ConnectDatabaseOpening();
    // Edit locks name the running process.
    YieldHooks().processNumber = [] { return shell::GetCurrentProcessNumber(); };
    // The clients' component; the settings as a test server has them.
    ASSERT_EQ(server::RegisterNetComponent(kNetComponentKind, server::LoopbackComponentEntry,
                                           nullptr, nullptr),
              noErr);
    server::InstallNetworkHost();
    InstallServerPublishing();
    gDriver = nullptr;
    gClock = &clock_;
    platform::SetLogSink([this](platform::LogLevel, std::string_view line) {
      log_.append(line);
      log_ += '\n';
    });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    platform::sim::ResetMemoryHooks();
    if (appResFile_ > 0) CloseResFile(appResFile_);
    gDriver = nullptr;
    app::ResetServedSessionForTests();
    SchedulerFixture::TearDown();
    InitPseudoResources();
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
    ASSERT_TRUE(platform::test::RemoveTempFolder(support_));
  }

  // A structure and its data file in the test's folder; the session serves
  // it.
  void MakeDatabase(const std::string& name) {
    ASSERT_TRUE(
        apptest::MakeNewStructure(platform::ColonPathFromPosix(dir_) + ":" + name + ".Q7B"));
    ASSERT_EQ(FormatNewDataFile({{FSRef{dir_ + "/" + name + ".Q7D"}, 0}}, 2, 1), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
    options_.structurePath = dir_ + "/" + name + ".Q7B";
  }

  // Runs the session with the driver; it must end with a quit.
  void Serve(std::function<void()> driver) {
    gDriver = std::move(driver);
    CurrentServerSessionHooks().databaseOpened = StartDriver;
    EXPECT_EQ(RunServerSession(options_), 0) << log_;
  }

  std::string dir_;
  std::string support_;
  ServerOptions options_;
  std::string log_;
  SInt16 appResFile_ = 0;
};

TEST_F(ServerSessionTest, SigintQuitsAtOnceWithoutClientsAndAfterAMinuteWithThem) {
  for (const SInt32 groups : {1, 2}) {
    SCOPED_TRACE(groups);
    static UInt32 quitAt;
    static SInt32 clientGroups;
    quitAt = 0;
    clientGroups = groups;
    CurrentServerShutdownHooks().countClientGroups = [] { return clientGroups; };
    CurrentServerSessionHooks().databaseOpened = [] {
      quitAt = TickCount();
      shell::PostCommandEvent(0, 'QUIT', 1);  // what SIGINT and SIGTERM post
    };
    EXPECT_EQ(RunServerSession(options_), 0);
    const UInt32 took = TickCount() - quitAt;
    if (groups == 1) {
      EXPECT_LT(took, 120u) << "no client: the server stops at once";
    } else {
      EXPECT_GT(took, 3600u) << "clients get their minute";
      EXPECT_LT(took, 3600u + 240u);
    }
    EXPECT_EQ(shell::AppGlobals().finalQuit, 1);
    EXPECT_EQ(shell::AppGlobals().databaseOpen, 0);
    EXPECT_FALSE(server::LoopbackPublished()) << "the end of the run withdraws the server";
    shell::ResetApplicationGlobals();
  }
}

// Nobody can repeat a signal's quit: refused while a process holds the
// server in an exclusive transaction, it is tried again on every pass and
// goes through, with its own mode, once the transaction has ended.
TEST_F(ServerSessionTest, ASignalsQuitWaitsForAnExclusiveTransactionToEnd) {
  InstallShutdownServices();
  Serve([] {
    TransactionGates().exclusiveProcess = 9;
    shell::PostCommandEvent(0, 'QUIT', 1);
    WaitTicks(3 * kHousekeepingWaitTicks + 10);
    TransactionGates().exclusiveProcess = 0;
    // The final steps pause this process; the end of the run ends it.
    for (;;) WaitTicks(1);
  });
  size_t refusals = 0;
  for (size_t at = log_.find("quit refused"); at != std::string::npos;
       at = log_.find("quit refused", at + 1))
    ++refusals;
  EXPECT_GE(refusals, 3u) << log_;
  EXPECT_NE(log_.find("shutting down: clients are disconnected when the time is up"),
            std::string::npos)
      << "the signal's mode 1, kept while it waited";
  EXPECT_EQ(log_.find("quit requested (mode 0)"), std::string::npos) << log_;
}

// The command event of the server window's Preferences item opens the
// properties dialog, which a server answers at once without changing
// anything; the window's loop goes on and the quit still comes through.
TEST_F(ServerSessionTest, ThePreferencesCommandAsksTheResponderAndTheServerGoesOn) {
  Serve([] {
    shell::PostCommandEvent(0, 'PREF', 0);
    WaitTicks(kHousekeepingWaitTicks + 10);
  });
  EXPECT_NE(log_.find("Database Properties"), std::string::npos) << log_;
  EXPECT_EQ(shell::AppGlobals().finalQuit, 1);
}

TEST_F(ServerSessionTest, ARestartRunsTheSessionAgainWithItsProcessesFreeToRun) {
  static std::vector<UInt8> quittingAtOpen;
  quittingAtOpen.clear();
  CurrentServerSessionHooks().databaseOpened = [] {
    quittingAtOpen.push_back(shell::Scheduler().quittingMark);
    // The first run asks for another; the second ends the program.
    if (quittingAtOpen.size() == 1) shell::AppGlobals().restart = 1;
    shell::PostCommandEvent(0, 'QUIT', 0);
  };
  EXPECT_EQ(RunServerSession(options_), 0);
  EXPECT_EQ(quittingAtOpen, (std::vector<UInt8>{0, 0}));
  EXPECT_EQ(shell::AppGlobals().restart, 0);
  EXPECT_EQ(shell::AppGlobals().finalQuit, 1);
}

TEST_F(ServerSessionTest, WithoutANetworkComponentThereIsNothingToServe) {
  server::ResetForTests();
  static bool opened;
  opened = false;
  CurrentServerSessionHooks().databaseOpened = [] { opened = true; };
  EXPECT_EQ(RunServerSession(options_), 1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(shell::AppGlobals().databaseOpen, 0);
}

// The name the server is published under, and what the structure keeps of it.
TEST_F(ServerSessionTest, TheServerIsPublishedUnderTheStructuresName) {
  struct Case {
    const char* structure;
    bool applicationNamesTheFile;  // 'STR ' 101 present
    const char* storedBefore;      // 'SENM' -1, "" none
    const char* published;
    const char* storedAfter;
  };
  const Case cases[] = {
      {"Base", false, "", "Base", "Base"},
      {"Base", true, "", "Base.Q7B", ""},
      {"Base", false, "Inventory", "Inventory", "Inventory"},
      {"An inventory of forty-two characters long", false, "", "An inventory of forty-two char",
       "An inventory of forty-two char"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.structure) + (c.applicationNamesTheFile ? " with 'STR ' 101" : ""));
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
    dir_ = platform::test::MakeTempFolder("q7session.");
    MakeDatabase(c.structure);
    if (c.applicationNamesTheFile) {
      ASSERT_EQ(platform::CreateResFileAtPath(dir_ + "/App.rsrc"), noErr);
      appResFile_ = platform::OpenResFileAtPath(dir_ + "/App.rsrc", fsRdWrPerm);
      ASSERT_GT(appResFile_, 0);
      Handle text = NewHandle(2);
      (*text)[0] = 1;
      (*text)[1] = 'x';
      AddResource(text, 'STR ', 101, reinterpret_cast<const unsigned char*>(""));
    }
    static std::string storedBefore, published, storedAfter;
    storedBefore = c.storedBefore;
    published.clear();
    storedAfter.clear();
    gDriver = [] {
      ASSERT_TRUE(WaitUntil([] { return server::SecurityTokenSourceProcess > 0; }));
      published = server::LoopbackPublishedName();
      Str255 name;
      if (ReadPrefString('SENM', -1, name) == noErr)
        storedAfter.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    };
    // The preference is there before the listener publishes.
    CurrentServerSessionHooks().databaseOpened = [] {
      if (!storedBefore.empty()) {
        Str255 name;
        name[0] = UInt8(storedBefore.size());
        storedBefore.copy(reinterpret_cast<char*>(name + 1), storedBefore.size());
        ASSERT_EQ(WritePrefString('SENM', -1, name), noErr);
      }
      StartDriver();
    };
    EXPECT_EQ(RunServerSession(options_), 0) << log_;
    EXPECT_EQ(published, c.published);
    EXPECT_EQ(storedAfter, c.storedAfter);
    if (appResFile_ > 0) CloseResFile(appResFile_);
    appResFile_ = 0;
    shell::ResetApplicationGlobals();
  }
}

TEST_F(ServerSessionTest, AComponentThatRefusesThePublishingIsNamedAndTheOthersServe) {
  ASSERT_EQ(
      server::RegisterNetComponent(kNetComponentKind, RefusingComponentEntry, nullptr, nullptr),
      noErr);
  ASSERT_EQ(server::CountNetComponents(), 2);
  static bool publishedOnFirst;
  publishedOnFirst = false;
  Serve([] {
    ASSERT_TRUE(WaitUntil([] { return server::SecurityTokenSourceProcess > 0; }));
    publishedOnFirst = server::LoopbackPublished();
  });
  EXPECT_TRUE(publishedOnFirst);
  EXPECT_NE(log_.find("Refusing: the server cannot be published on this component, error -10002"),
            std::string::npos)
      << log_;
}

// A connection that cannot get a process is told -108 in two bytes and
// closed; the listener goes on.
TEST_F(ServerSessionTest, AConnectionWithoutAProcessGetsTwoBytesAndIsClosed) {
  enum class Refusal { kCapReached, kNoMemory };
  for (const Refusal refusal : {Refusal::kCapReached, Refusal::kNoMemory}) {
    SCOPED_TRACE(refusal == Refusal::kCapReached ? "cap" : "memory");
    if (refusal == Refusal::kCapReached) {
      shell::SetServerSettingForTests(kClientProcessCapSetting, "0");
      InstallServerPublishing();
    }
    static bool noMemory;
    static std::vector<std::vector<UInt8>> replies;
    noMemory = refusal == Refusal::kNoMemory;
    replies.clear();
    Serve([] {
      // Two connections: the listener serves one after the other.
      for (int i = 0; i < 2; ++i) {
        if (noMemory) platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 65536);
        const SInt32 channel = server::OpenLoopbackChannel();
        ASSERT_TRUE(WaitUntil([&] { return server::LoopbackChannelClosedByServer(channel); }));
        platform::sim::SetMemoryBudget(-1);
        std::vector<UInt8> reply;
        while (server::ReadLoopbackReply(channel, &reply)) replies.push_back(reply);
      }
    });
    EXPECT_EQ(replies, (std::vector<std::vector<UInt8>>{{0xFF, 0x94}, {0xFF, 0x94}}));
    shell::ResetApplicationGlobals();
    shell::ResetServerSettingsForTests();
    InstallServerPublishing();
  }
}

TEST_F(ServerSessionTest, AConnectionBecomesAClientProcessThatKnowsItsConnection) {
  static SInt32 channel, node;
  static SInt16 component;
  static SInt32 connection, nodeSeen;
  static SInt32 kind;
  channel = node = connection = nodeSeen = 0;
  component = 0;
  kind = 0;
  // The process made for the connection: its context as it begins.
  shell::CurrentShellServices().startProcessDebugger = [](shell::taskuser* context) {
    if (context->clientNumber == 0) return;
    component = context->clientNumber;
    connection = context->connectionRef;
    nodeSeen = context->connectionWord;
    kind = context->kind;
  };
  Serve([] {
    channel = server::OpenLoopbackChannel();
    node = server::LoopbackClientOf(channel);
    ASSERT_TRUE(WaitUntil([] { return component != 0; }));
  });
  EXPECT_EQ(component, 1);
  EXPECT_EQ(connection, channel);
  EXPECT_EQ(nodeSeen, node);
  EXPECT_EQ(kind, shell::kDefaultProcessKind);
}

// A process left at the stop: marked to end, it gets its chance while the
// main loop is young; otherwise it is ended by force, its connection closed
// first and its stack unwound.
TEST_F(ServerSessionTest, TheStopEndsTheProcessesLeftOrGivesThoseMarkedToEndTheirTime) {
  struct Case {
    const char* name;
    UInt32 stopAfter;  // ticks after the database opened
    bool markedToEnd;
    bool endsItself;
  };
  const Case cases[] = {
      {"marked, within the grace time", 0, true, true},
      {"not marked, within the grace time", 0, false, false},
      {"marked, after the grace time", 700, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const Case* current;
    static bool unwound, endedItself;
    static int wakes;
    static SInt32 channel;
    current = &c;
    unwound = endedItself = false;
    wakes = 0;
    channel = 0;
    Serve([] {
      struct Unwinding {
        ~Unwinding() { unwound = true; }
      };
      static const unsigned char kName[] = "\006Worker";
      channel = server::OpenLoopbackChannel();
      const SInt16 worker = shell::StartProcess(
          [] {
            shell::ClearWaitForStart();
            Unwinding unwinding;
            shell::taskuser* self = shell::CurrentProcessRecord();
            self->clientNumber = 1;
            self->connectionRef = channel;
            if (current->markedToEnd) self->requestState = shell::kRequestStateEnd;
            for (;;) {
              ++wakes;
              // Woken three times after the stop, it has finished.
              if (SessionStopRequested && wakes > 3) {
                endedItself = true;
                return;
              }
              shell::DelayProcess(shell::GetCurrentProcessNumber(), 100000);
              shell::YieldProcess();
            }
          },
          1, 0, kName, 0, shell::kDefaultProcessKind);
      ASSERT_NE(worker, 0);
      WaitTicks(SInt32(current->stopAfter));
      SessionStopRequested = 1;
    });
    EXPECT_EQ(endedItself, c.endsItself);
    EXPECT_TRUE(unwound);
    if (!c.endsItself) {
      EXPECT_TRUE(server::LoopbackChannelClosedByServer(channel));
    }
    if (c.endsItself) {
      EXPECT_GE(wakes, 4) << "woken on every pass";
    }
    shell::ResetApplicationGlobals();
  }
}

TEST_F(ServerSessionTest, TheServerWindowProcessAdoptsTheTokenAndWritesBackWhatChanged) {
  static bool tokenShared, savedWhileLocked, savedAfterRelease, resFileWritten;
  tokenShared = savedWhileLocked = savedAfterRelease = resFileWritten = false;
  Serve([] {
    // The listener's token, once it accepts connections.
    ASSERT_TRUE(WaitUntil([] { return server::SecurityTokenSourceProcess > 0; }));
    WaitTicks(kHousekeepingWaitTicks + 1);
    const shell::taskuser* window = shell::GetProcessContext(server::ServerWindowProcessNumber);
    const shell::taskuser* listener = shell::GetProcessContext(server::ListenerProcessNumber);
    tokenShared = window && listener && listener->securityToken &&
                  window->securityToken == listener->securityToken;

    // Users changed while this process edits them: saved once it lets go.
    ASSERT_EQ(SaveUsersAndGroups(), noErr);
    bool lockedByOther = false;
    ASSERT_NE(GetPseudoResourceForEditing('PAQ7', 0, &lockedByOther, true), nullptr);
    ASSERT_FALSE(lockedByOther);
    server::UsersAndGroupsChanged = 1;
    server::SignalServerActivity(0);
    WaitTicks(2 * kHousekeepingWaitTicks);
    savedWhileLocked = server::UsersAndGroupsChanged == 0;
    ReleasePseudoResourceLock('PAQ7', 0);
    savedAfterRelease = WaitUntil(
        [] { return server::UsersAndGroupsChanged == 0 && server::StructureNeedsWrite == 0; });

    server::DatabaseResFileChanged = 1;
    resFileWritten =
        WaitUntil([] { return server::DatabaseResFileChanged == 0; }, kHousekeepingWaitTicks + 2);
  });
  EXPECT_TRUE(tokenShared);
  EXPECT_FALSE(savedWhileLocked);
  EXPECT_TRUE(savedAfterRelease);
  EXPECT_TRUE(resFileWritten) << "at most one wait of the housekeeping";
}

TEST_F(ServerSessionTest, QueuedIndexJobsWakeTheServerWindowProcessWhichStartsTheIndexer) {
  static std::string startedName;
  static SInt32 startedKind;
  static bool startedByTheQueue;
  startedName.clear();
  startedKind = 0;
  startedByTheQueue = true;
  shell::CurrentShellServices().startProcessDebugger = [](shell::taskuser* context) {
    if (context->kind != shell::kBackgroundProcessKind ||
        std::string(reinterpret_cast<const char*>(context->name + 1), context->name[0]) == "Driver")
      return;
    startedName.assign(reinterpret_cast<const char*>(context->name + 1), context->name[0]);
    startedKind = context->kind;
  };
  Serve([] {
    ASSERT_TRUE(WaitUntil([] { return server::SecurityTokenSourceProcess > 0; }));
    // A job the indexer drops at once: no such index.
    QueueIndexDeletion(4242);
    startedByTheQueue = !startedName.empty() || BackgroundIndexProcessNumber() != 0;
    ASSERT_TRUE(WaitUntil([] { return !startedName.empty(); }, 2));
    ASSERT_TRUE(WaitUntil([] { return QueuedIndexJobCount() == 0; }));
  });
  EXPECT_FALSE(startedByTheQueue) << "the queue only wakes the server window process";
  EXPECT_EQ(startedName, "Background indexer");
  EXPECT_EQ(startedKind, shell::kBackgroundProcessKind);
}

}  // namespace
}  // namespace app
