// The index-queue wait of requests 47 and 48, served by a client process
// over the loopback component on the virtual clock. In the server the
// indexer is started by the housekeeper when jobs wait: the job queue's
// start call only asks for it. A client that asks to wait must therefore
// stay parked while jobs are queued even when no indexer runs yet, and be
// answered once the queue is empty.
#include "server/clients/TransactionRequests.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/index/jobs/IndexJobs.h"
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

}  // namespace
}  // namespace server
