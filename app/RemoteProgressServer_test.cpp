// The running q7server reports the progress of a full client's long
// operations over TCP: a copy of the sample database gets 300 customers
// (stored by an API client, which never sees progress), then a full client
// sorts them by name, stops a sort, a relation walk, a transfer of typed rows
// and a deletion of its selection, and reads what each left. With the server's every-update
// setting each update is due, so the messages come whatever the machine's
// speed; with the synchronous setting each waits for its answer, so a stop
// takes effect at the operation's next test of the flag.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "platform/Endian.h"

namespace {

using apptest::HarnessDatabase;
using apptest::ServerHarness;
using q7client::Bytes;
using q7client::Reply;

// [Customers] of the sample: ID (longint, indexed) and Name (alpha 40, not
// indexed, so that a sort reads every record).
constexpr SInt16 kProgressTable = 1;
constexpr SInt16 kProgressIdField = 1;
constexpr SInt16 kProgressNameField = 2;
constexpr SInt32 kProgressCustomers = 300;

constexpr SInt32 kErrOperationStoppedOnWire = -10530;

struct ProgressWire {
  Bytes bytes;
  ProgressWire& I16(SInt16 v) {
    bytes.push_back(UInt8(UInt16(v) >> 8));
    bytes.push_back(UInt8(v));
    return *this;
  }
  ProgressWire& I32(SInt32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(UInt8(UInt32(v) >> shift));
    return *this;
  }
  ProgressWire& Text(const std::string& s) {
    I16(SInt16(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
};

// Customer n (record n) is named so that the names sort in the reverse
// order of the records.
std::string ProgressCustomerName(SInt32 n) {
  char name[16];
  std::snprintf(name, sizeof name, "C%04d", int(kProgressCustomers - n));
  return name;
}

// 92 on an API connection: ID as longints (value type 9), Name with int16
// lengths (type 2), one row per customer past the empty selection.
Bytes ProgressStoreCustomersBody() {
  ProgressWire body;
  body.I16(2)
      .I16(kProgressTable)
      .I16(0)
      .I16(kProgressIdField)
      .I16(9)
      .I16(0)
      .I16(kProgressNameField)
      .I16(2);
  body.I32(kProgressCustomers);
  for (SInt32 n = 0; n < kProgressCustomers; ++n) body.I32(1000 + n).Text(ProgressCustomerName(n));
  return body.bytes;
}

// The record numbers of the first `count` positions of the selection, in
// its order (37).
std::vector<SInt32> ProgressSelectionOrder(q7client::ClientSession* session,
                                           SInt32 count = kProgressCustomers) {
  Reply reply;
  EXPECT_TRUE(
      session->Request(37, ProgressWire{}.I16(kProgressTable).I32(0).I32(count).bytes, &reply));
  std::vector<SInt32> records;
  for (size_t at = 0; at + 4 <= reply.data.size(); at += 4)
    records.push_back(SInt32(platform::ReadBE32(reply.data.data() + at)));
  return records;
}

std::vector<SInt32> ProgressRecordOrder(bool sortedByName) {
  std::vector<SInt32> records;
  for (SInt32 n = 0; n < kProgressCustomers; ++n)
    records.push_back(sortedByName ? kProgressCustomers - 1 - n : n);
  return records;
}

// Stores the customers over an API connection and answers a full session
// with all of them selected.
std::unique_ptr<q7client::ClientSession> ProgressFullSessionOverCustomers(ServerHarness* harness) {
  {
    auto api = harness->ConnectAsDesigner(true);
    Reply reply;
    EXPECT_TRUE(api->Request(92, ProgressStoreCustomersBody(), &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_TRUE(reply.progress.empty()) << "an API client gets no progress";
    EXPECT_EQ(reply.progressMaximum, -1);
  }
  auto full = harness->ConnectAsDesigner(false);
  // The sort answers nothing but its progress, which the setting makes sure
  // comes: the client waits for it.
  q7client::ReplyRule sortRule = full->replyRules().Find(36, false);
  sortRule.progress = true;
  full->replyRules().Set(36, sortRule);
  Reply reply;
  EXPECT_TRUE(full->Request(17, ProgressWire{}.I16(kProgressTable).bytes, &reply));
  EXPECT_EQ(reply.data, ProgressWire{}.I32(kProgressCustomers).bytes);
  return full;
}

Bytes ProgressSortByNameBody() {
  return q7client::SortBody(kProgressTable, {{kProgressNameField, kProgressTable, false}});
}

TEST(RemoteProgressServerTest, SortsRelationsTransfersAndDeletionsStopAtTheClientsAnswer) {
  ServerHarness harness("progress-every-update = 1\nprogress-synchronous = 1\n",
                        HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  {
    auto full = ProgressFullSessionOverCustomers(&harness);
    std::vector<std::pair<SInt32, SInt32>> seen;
    bool stop = true;
    full->SetProgressHandler([&](SInt32 current, SInt32 maximum) {
      seen.push_back({current, maximum});
      return stop;
    });

    // The range goes with the first record read, the first message with
    // the second; its stop answer ends the sort before the third, and the
    // end message still comes (answered -1 too: the switch holds).
    Reply reply;
    ASSERT_TRUE(full->Request(36, ProgressSortByNameBody(), &reply)) << harness.server().output();
    EXPECT_EQ(reply.progressMaximum, kProgressCustomers);
    EXPECT_EQ(reply.progress, (std::vector<SInt32>{2}));
    EXPECT_EQ(seen, (std::vector<std::pair<SInt32, SInt32>>{{2, kProgressCustomers},
                                                            {-1, kProgressCustomers}}));
    EXPECT_EQ(reply.error, 0) << "a stopped sort sends nothing after its end";
    EXPECT_EQ(ProgressSelectionOrder(full.get()), ProgressRecordOrder(false))
        << "a stopped sort leaves the order as it was";

    // The stop raised at the end was for that request alone: the next sort
    // reports every record and sorts.
    stop = false;
    seen.clear();
    ASSERT_TRUE(full->Request(36, ProgressSortByNameBody(), &reply));
    EXPECT_EQ(reply.progressMaximum, kProgressCustomers);
    ASSERT_EQ(reply.progress.size(), size_t(kProgressCustomers - 1));
    for (size_t i = 0; i < reply.progress.size(); ++i)
      ASSERT_EQ(reply.progress[i], SInt32(i + 2)) << i;
    EXPECT_EQ(seen.back(), (std::pair<SInt32, SInt32>{-1, kProgressCustomers}));
    EXPECT_EQ(ProgressSelectionOrder(full.get()), ProgressRecordOrder(true));

    // The invoices of the selected customers (93 through [Invoices]Customer):
    // the walk reads the customers' keys, one value each, and stops at the
    // fifth; like a sort it sends nothing after its end.
    q7client::ReplyRule relateRule = full->replyRules().Find(93, false);
    relateRule.progress = true;
    full->replyRules().Set(93, relateRule);
    full->SetProgressHandler([](SInt32 current, SInt32) { return current >= 5; });
    ASSERT_TRUE(full->Request(93, ProgressWire{}.I16(0).I16(2).I16(2).bytes, &reply));
    EXPECT_EQ(reply.progressMaximum, kProgressCustomers);
    EXPECT_EQ(reply.progress, (std::vector<SInt32>{2, 3, 4, 5}));
    EXPECT_EQ(reply.error, 0);

    // Distinct IDs (94, through the ID index): a value per entry taken after
    // the first; stopped at the fourth, the answer is -1 alone. Run to its
    // end, every ID comes once.
    Bytes distinctBody = ProgressWire{}.I16(-kProgressTable).I16(kProgressIdField).bytes;
    distinctBody.push_back(0);
    full->SetProgressHandler([](SInt32 current, SInt32) { return current >= 4; });
    ASSERT_TRUE(full->Request(94, distinctBody, &reply));
    EXPECT_EQ(reply.progressMaximum, kProgressCustomers);
    EXPECT_EQ(reply.progress, (std::vector<SInt32>{2, 3, 4}));
    EXPECT_EQ(reply.code(), -1);
    full->SetProgressHandler([](SInt32, SInt32) { return false; });
    ASSERT_TRUE(full->Request(94, distinctBody, &reply));
    EXPECT_EQ(reply.progress.size(), size_t(kProgressCustomers - 1));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_GE(reply.data.size(), 4u);
    EXPECT_EQ(SInt32(platform::ReadBE32(reply.data.data() + reply.data.size() - 4)),
              kProgressCustomers);

    // Typed rows (189) of the first five positions: a value per row after
    // the first, then the rows; stopped, the answer is the stop alone.
    full->SetProgressHandler([](SInt32, SInt32) { return false; });
    const Bytes rowsBody =
        q7client::TypedRowsBody(kProgressTable, 0, 5, {{kProgressTable, kProgressIdField}});
    ASSERT_TRUE(full->Request(189, rowsBody, &reply));
    EXPECT_EQ(reply.progressMaximum, 5);
    EXPECT_EQ(reply.progress, (std::vector<SInt32>{2, 3, 4, 5}));
    ASSERT_EQ(reply.error, 0);
    q7client::TypedRows rows;
    ASSERT_TRUE(q7client::ParseTypedRows(reply.data, 1, 1, 5, &rows));
    ASSERT_EQ(rows.rows.size(), 5u);
    for (SInt32 i = 0; i < 5; ++i) {
      EXPECT_EQ(rows.rows[size_t(i)].records, (std::vector<SInt32>{kProgressCustomers - 1 - i}));
      EXPECT_EQ(rows.rows[size_t(i)].values[0].integer, 1000 + kProgressCustomers - 1 - i);
    }
    full->SetProgressHandler([](SInt32 current, SInt32) { return current >= 3; });
    ASSERT_TRUE(full->Request(189, rowsBody, &reply));
    EXPECT_EQ(reply.progress, (std::vector<SInt32>{2, 3}));
    EXPECT_EQ(reply.code(), kErrOperationStoppedOnWire);
    EXPECT_TRUE(reply.data.empty());

    // A deletion of the selection stopped at its third record: two records
    // went (the last positions first), the answer is the stop, and the
    // records it did not reach stay selected.
    full->SetProgressHandler([](SInt32 current, SInt32) { return current >= 3; });
    ASSERT_TRUE(full->Request(16, ProgressWire{}.I16(kProgressTable).bytes, &reply));
    EXPECT_EQ(reply.progressMaximum, kProgressCustomers);
    EXPECT_EQ(reply.progress, (std::vector<SInt32>{2, 3}));
    EXPECT_EQ(reply.code(), kErrOperationStoppedOnWire);
    ASSERT_TRUE(full->Request(18, ProgressWire{}.I16(kProgressTable).bytes, &reply));
    EXPECT_EQ(reply.data, ProgressWire{}.I32(kProgressCustomers - 2).bytes);
    std::vector<SInt32> left = ProgressRecordOrder(true);
    left.resize(size_t(kProgressCustomers - 2));
    EXPECT_EQ(ProgressSelectionOrder(full.get(), kProgressCustomers - 2), left);
    ASSERT_TRUE(full->Request(23, ProgressWire{}.I16(kProgressTable).bytes, &reply));
    ASSERT_EQ(reply.data.size(), 20u);
    EXPECT_EQ(SInt32(platform::ReadBE32(reply.data.data() + 4)), kProgressCustomers - 2)
        << "the selection holds the records not reached";
  }
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

TEST(RemoteProgressServerTest, AnAsynchronousSortReportsAsTheClientAnswersAndEnds) {
  ServerHarness harness("progress-every-update = 1\n", HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  {
    auto full = ProgressFullSessionOverCustomers(&harness);
    size_t answered = 0;
    full->SetProgressHandler([&](SInt32, SInt32) {
      ++answered;
      return false;
    });
    Reply reply;
    ASSERT_TRUE(full->Request(36, ProgressSortByNameBody(), &reply)) << harness.server().output();
    EXPECT_EQ(reply.progressMaximum, kProgressCustomers);
    // The first value goes with the second record read. The sort does not
    // wait for the answers: it sends a value whenever the last one was
    // answered, so how many more come depends on the client's pace; each is
    // a later record than the one before.
    ASSERT_FALSE(reply.progress.empty());
    EXPECT_EQ(reply.progress[0], 2);
    for (size_t i = 0; i < reply.progress.size(); ++i) {
      EXPECT_GE(reply.progress[i], 2);
      EXPECT_LE(reply.progress[i], kProgressCustomers);
      if (i > 0) {
        EXPECT_GT(reply.progress[i], reply.progress[i - 1]);
      }
    }
    EXPECT_EQ(answered, reply.progress.size() + 1) << "each value and the end answered";
    EXPECT_EQ(ProgressSelectionOrder(full.get()), ProgressRecordOrder(true));
    // Still in step.
    ASSERT_TRUE(full->Request(18, ProgressWire{}.I16(kProgressTable).bytes, &reply));
    EXPECT_EQ(reply.data, ProgressWire{}.I32(kProgressCustomers).bytes);
  }
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
