// The index-queue wait of requests 47 and 48, served by a client process
// over the loopback component on the virtual clock. In the server the
// indexer is started by the housekeeper when jobs wait: the job queue's
// start call only asks for it. A client that asks to wait must therefore
// stay parked while jobs are queued even when no indexer runs yet, and be
// answered once the queue is empty.
#include "server/clients/TransactionRequests.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/locks/ResetForTests.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "shell/QuitApplication.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

using test::ClientReply;

// Calls of the stand-in start of the indexer.
int gIndexerStartsAsked = 0;

class IndexQueueWaitTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    ClearIndexJobs();
    saved_ = IndexJobHooks();
    gIndexerStartsAsked = 0;
    IndexJobHooks().startBackgroundProcess = [] { ++gIndexerStartsAsked; };
    IndexJobHooks().endRequested = [] {
      const shell::taskuser* self = shell::CurrentProcessRecord();
      return self && self->requestState == shell::kRequestStateEnd;
    };
    channel_ = ConnectAccepted();
    MarkLoggedIn(channel_);
    InstallHandlers({{47, ServeDeleteIndex}});
  }
  void TearDown() override {
    ClearIndexJobs();
    IndexJobHooks() = saved_;
    ClientProcessFixture::TearDown();
  }
  void SendDeleteIndex(SInt16 number) {
    std::vector<UInt8> body;
    test::PutWireInt16(&body, number);
    SendRequest(channel_, 47, body);
  }

  IndexJobServices saved_;
  SInt32 channel_ = 0;
};

TEST_F(IndexQueueWaitTest, AWaiterIsAnsweredOnlyOnceTheQueueIsEmpty) {
  SendDeleteIndex(-15);
  Pass(60);
  EXPECT_FALSE(HasUnread(channel_)) << "answered while the deletion still waits";
  ASSERT_EQ(QueuedIndexJobCount(), 1);
  EXPECT_EQ(QueuedIndexJobs()[0].kind, kIndexJobDelete);
  EXPECT_EQ(QueuedIndexJobs()[0].index, 5);
  EXPECT_GT(gIndexerStartsAsked, 1) << "the waiter keeps asking for an indexer";

  // The indexer has run the queue.
  ClearIndexJobs();
  ClientReply reply;
  ASSERT_TRUE(ReadReply(channel_, &reply));
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.length, 0);
}

TEST_F(IndexQueueWaitTest, WhoDoesNotWaitIsAnsweredAtOnce) {
  struct Row {
    const char* what;
    SInt16 number;
    bool indexerCanStart;
    SInt32 deleted;
  };
  const Row rows[] = {
      {"no wait asked", 5, true, 5},
      {"-10 is not a wait: index -10 as sent", -10, true, -10},
      {"nothing can ever start an indexer", -15, false, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearIndexJobs();
    if (!row.indexerCanStart) IndexJobHooks().startBackgroundProcess = nullptr;
    SendDeleteIndex(row.number);
    ClientReply reply;
    ASSERT_TRUE(ReadReply(channel_, &reply, 10));
    EXPECT_EQ(reply.error, 0);
    ASSERT_EQ(QueuedIndexJobCount(), 1);
    EXPECT_EQ(QueuedIndexJobs()[0].index, row.deleted);
  }
}

TEST_F(IndexQueueWaitTest, AWaiterAskedToEndStopsWaiting) {
  SendDeleteIndex(-15);
  Pass(10);
  EXPECT_FALSE(HasUnread(channel_));
  shell::taskuser* client = ContextOf(channel_);
  ASSERT_NE(client, nullptr);
  client->requestState = shell::kRequestStateEnd;
  ClientReply reply;
  ASSERT_TRUE(ReadReply(channel_, &reply, 10));
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(QueuedIndexJobCount(), 1) << "the job waits for the next indexer";
}

// 48 over a table of ten record slots whose field definitions are 'FIQ7'
// 700 (table 1: Id, Name). Locks are taken in the name of a process by
// making it the engine's running process for the call.
constexpr SInt16 kWaitTestDefinitions = 700;
SInt16 gWaitTestLockingProcess = 0;
SInt16 WaitTestLockingProcess() { return gWaitTestLockingProcess; }

class FieldIndexWaitTest : public IndexQueueWaitTest {
 protected:
  void SetUp() override {
    IndexQueueWaitTest::SetUp();
    auto people = std::make_unique<TableStructure>();
    people->AddField("Id", 9);
    people->AddField("Name", 0);
    people->resourceId = kWaitTestDefinitions;
    OpenTableStructures().Append(std::move(people), "People");
    std::vector<UInt8>& headers = engine_data::DataFileForTests().tableHeaders;
    headers.assign(kTableHeaderHeadSize + kTableHeaderEntrySize, 0);
    platform::WriteBE16(headers.data(), 1);
    platform::WriteBE32(headers.data() + kTableHeaderHeadSize, 10);
    savedProcessNumber_ = YieldHooks().processNumber;
    YieldHooks().processNumber = &shell::GetCurrentProcessNumber;
    AllocateRecordLockTables(1);
    InstallHandlers({{48, ServeBuildFieldIndex}});
  }
  void TearDown() override {
    engine_locks::ResetForTests();
    YieldHooks().processNumber = savedProcessNumber_;
    engine_data::DataFileForTests().tableHeaders.clear();
    OpenTableStructures().Clear();
    IndexQueueWaitTest::TearDown();
  }
  void LockAs(SInt16 process, SInt32 record) {
    gWaitTestLockingProcess = process;
    YieldHooks().processNumber = WaitTestLockingProcess;
    EXPECT_TRUE(LockRecordForProcess(1, record));
    YieldHooks().processNumber = &shell::GetCurrentProcessNumber;
  }
  void SendBuild(SInt16 field, SInt16 option, SInt16 unique) {
    std::vector<UInt8> body;
    for (SInt16 v : {kWaitTestDefinitions, field, option, unique}) test::PutWireInt16(&body, v);
    SendRequest(channel_, 48, body);
  }

  EngineProcessNumberHook savedProcessNumber_ = nullptr;
};

// The waiter holding a locked record of the table would wait on a build
// that may need it: it is answered at once. Another process's locks, or a
// lock of another table, do not spare it the wait.
TEST_F(FieldIndexWaitTest, OnlyAClientWithoutLockedRecordsOfTheTableWaits) {
  struct Row {
    const char* what;
    bool ownLock;
    bool otherLock;
    bool waits;
  };
  const Row rows[] = {
      {"no lock", false, false, true},
      {"its own lock", true, false, false},
      {"another process's lock", false, true, true},
      {"both", true, true, false},
  };
  const SInt16 client = ProcessOf(channel_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearIndexJobs();
    ReleaseProcessRecordLocks(0, client);
    ReleaseProcessRecordLocks(0, 77);
    if (row.ownLock) LockAs(client, 3);
    if (row.otherLock) LockAs(77, 4);
    SendBuild(-1 - 10, 0, 0);
    Pass(30);
    EXPECT_EQ(HasUnread(channel_), !row.waits);
    ASSERT_EQ(QueuedIndexJobCount(), 1);
    EXPECT_EQ(QueuedIndexJobs()[0].table, 1);
    EXPECT_EQ(QueuedIndexJobs()[0].path, std::vector<SInt16>{1});
    ClearIndexJobs();
    ClientReply reply;
    ASSERT_TRUE(ReadReply(channel_, &reply, 10));
    EXPECT_EQ(reply.error, 0);
  }
}

// The option goes to the job as it comes; the unique option u becomes the
// pair (u - 1 when u is non-zero, else 0; u non-zero): the job's fill and
// its unique flag.
TEST_F(FieldIndexWaitTest, TheOptionsReachTheJob) {
  struct Row {
    SInt16 field;
    SInt16 option;
    SInt16 unique;
    SInt16 fill;
    bool isUnique;
  };
  const Row rows[] = {
      {2, 0, 0, 0, false},
      {2, 3, 1, 0, true},
      {1, 0, 51, 50, true},
      {1, 255, -4, -5, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.unique);
    ClearIndexJobs();
    SendBuild(row.field, row.option, row.unique);
    ClientReply reply;
    ASSERT_TRUE(ReadReply(channel_, &reply, 10));
    EXPECT_EQ(reply.error, 0);
    ASSERT_EQ(QueuedIndexJobCount(), 1);
    const IndexJob job = QueuedIndexJobs()[0];
    EXPECT_EQ(job.path, std::vector<SInt16>{row.field});
    EXPECT_EQ(job.option, UInt8(row.option));
    EXPECT_EQ(job.fill, row.fill);
    EXPECT_EQ(job.unique, row.isUnique);
  }
}

}  // namespace
}  // namespace server
