// The running q7server serves two test clients over 127.0.0.1 the
// semaphores they share, the sequence-number reservation, positions of the
// selection, table and field numbers by name, broadcast records between
// machines, the read-only mode of tables, the plug-in table of a server with
// its built-in registrations alone, and the answers of the mailbox and of the
// plug-in exchange while neither exists; bodies no client should send are
// answered in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "app/ServerRequestsForTests.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;
using q7client::ClientSession;
using q7client::Reply;

// These numbers go out as the request code of each call, and the case names and comments below
// refer to requests by number, so a change here has to be carried through to the case names too.
constexpr SInt16 kSemaSemaphore = 14;
constexpr SInt16 kSemaReleaseSemaphore = 15;
constexpr SInt16 kSemaGoToPosition = 49;
constexpr SInt16 kSemaPluginTable = 60;
constexpr SInt16 kSemaNumbersByName = 65;
constexpr SInt16 kSemaReserveSequence = 88;
constexpr SInt16 kSemaReadOnly = 95;
constexpr SInt16 kSemaReadWrite = 96;
constexpr SInt16 kSemaPluginOut = 109;
constexpr SInt16 kSemaPluginIn = 110;
constexpr SInt16 kSemaMailbox = 116;
constexpr SInt16 kSemaSequenceFlags = 134;
constexpr SInt16 kSemaBroadcast = 163;
constexpr SInt16 kSemaFindProcess = 147;
constexpr SInt16 kSemaTableCount = 51;
constexpr SInt16 kSemaRange = 114;
constexpr SInt16 kSemaBackupSettings = 197;
constexpr SInt16 kSemaWriteColumns = 92;

// Lays out the fixed 38-byte body that requests 14 and 15 share here: a length byte and the name
// in the first 32 bytes, then ticks at 32 and mode at 36, both big-endian. "Lock" becomes 4, 'L',
// 'o', 'c', 'k' and zeros. A name must stay within 31 characters; a longer one would run into the
// ticks, and past 37 out of the buffer.
Bytes SemaBody(const std::string& name, SInt32 ticks, SInt16 mode) {
  Bytes body(38, 0);
  body[0] = UInt8(name.size());
  std::copy(name.begin(), name.end(), body.begin() + 1);
  platform::WriteBE32(body.data() + 32, UInt32(ticks));
  platform::WriteBE16(body.data() + 36, UInt16(mode));
  return body;
}
// High byte first. Going through UInt16 keeps the shift on an unsigned value, so -2 becomes FF FE.
Bytes SemaInt16(SInt16 v) { return Bytes{UInt8(UInt16(v) >> 8), UInt8(v)}; }
// Request 60's table of a server without plug-in files: the chart, the
// name-only registration (not in use) and the quick report, 158 bytes each.
Bytes SemaBuiltInPluginTable() {
  // The test compares the whole reply with this table, so the order of the entries counts as well
  // as their contents; they are not sorted by id, since 14950 stands before 14900.
  Bytes table;
  for (const auto& [name, id, enabled] :
       {std::tuple<std::string, SInt16, UInt8>{"Q7 Chart", 14500, 1},
        {"Q7 Name-Only Commands", 14950, 0},
        {"Q7 Quick Report", 14900, 1}}) {
    // Zero fill makes every byte not set below an expected zero, so a reply with anything else in
    // the rest of an entry fails.
    Bytes entry(158, 0);
    entry[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), entry.begin() + 1);
    // The id is big-endian: 14500 is 0x38A4, giving 0x38 at 32 and 0xA4 at 33, right after the
    // 32-byte name slot.
    entry[32] = UInt8(UInt16(id) >> 8);
    entry[33] = UInt8(id);
    entry[49] = enabled;
    table.insert(table.end(), entry.begin(), entry.end());
  }
  return table;
}
// Builds request 65's body: an int16 count of pairs, then a 32-byte slot for the table name and
// another for the field name of each pair, so one pair takes 2 + 64 = 66 bytes. A name over 31
// characters would not fit its slot.
Bytes SemaNames(const std::vector<std::pair<std::string, std::string>>& pairs) {
  Bytes body = SemaInt16(SInt16(pairs.size()));
  for (const auto& [table, field] : pairs)
    for (const std::string& name : {table, field}) {
      Bytes slot(32, 0);
      slot[0] = UInt8(name.size());
      std::copy(name.begin(), name.end(), slot.begin() + 1);
      body.insert(body.end(), slot.begin(), slot.end());
    }
  return body;
}

// The process name given here is the key by which SemaNumber later finds the client, so two
// clients of one test need different names.
std::unique_ptr<ClientSession> SemaClient(ServerHarness* harness, const std::string& name) {
  q7client::SessionOptions options;
  options.processName = name;
  return harness->ConnectAs("Designer", options);
}

// Looks up a client's number by its process name. The body here is just as long as the name needs,
// 6 bytes for "First", not a padded slot. The raw reply bytes are returned undecoded, which lets
// the semaphore test compare them directly with a holder's answer; the error code is not looked at
// here.
Bytes SemaNumber(ClientSession* session, const std::string& name) {
  Bytes body(name.size() + 1);
  body[0] = UInt8(name.size());
  std::copy(name.begin(), name.end(), body.begin() + 1);
  return apptest::Ask(session, kSemaFindProcess, body).data;
}

TEST(SemaphoreRequestsServerTest, TwoMachinesShareASemaphoreAndAWaiterGetsItOnRelease) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto first = SemaClient(&harness, "First");
  auto second = SemaClient(&harness, "Second");
  // Each client asks for the other's number while both are connected. These bytes later identify
  // the holder of the semaphore.
  const Bytes firstNumber = SemaNumber(second.get(), "First");
  const Bytes secondNumber = SemaNumber(first.get(), "Second");
  ASSERT_EQ(firstNumber.size(), 2u);
  struct Step {
    const char* what;
    ClientSession* who;
    SInt16 code;
    Bytes body;
    Bytes answer;
  };
  // The steps run in order and each relies on the state the earlier ones left. Mode 1 tries to
  // take the semaphore and answers 0 for success or 1 for failure; mode 0 asks who holds it and
  // answers 0 when it is free, and mode 7 gets the same kind of answer. Taking it twice does not
  // count twice: one release frees it. The wait of 6 ticks must also leave the line when it runs
  // out, or the release would hand the semaphore to the second client instead of freeing it.
  const std::vector<Step> steps = {
      {"nobody holds it yet", second.get(), kSemaSemaphore, SemaBody("Lock", 0, 0), {0, 0}},
      {"the first takes it", first.get(), kSemaSemaphore, SemaBody("Lock", 0, 1), {0, 0}},
      {"taken again by its holder", first.get(), kSemaSemaphore, SemaBody("Lock", 0, 1), {0, 0}},
      {"no wait, another holds it", second.get(), kSemaSemaphore, SemaBody("Lock", 0, 1), {0, 1}},
      {"the test names the holder", second.get(), kSemaSemaphore, SemaBody("Lock", 0, 0),
       firstNumber},
      {"a wait that runs out", second.get(), kSemaSemaphore, SemaBody("Lock", 6, 1), {0, 1}},
      {"released with nobody left waiting",
       first.get(),
       kSemaReleaseSemaphore,
       SemaBody("Lock", 0, 0),
       {}},
      {"so it is gone", second.get(), kSemaSemaphore, SemaBody("Lock", 0, 0), {0, 0}},
      {"the first takes it again", first.get(), kSemaSemaphore, SemaBody("Lock", 0, 1), {0, 0}},
      {"a release by a non-holder",
       second.get(),
       kSemaReleaseSemaphore,
       SemaBody("Lock", 0, 0),
       {}},
      {"still the first's", second.get(), kSemaSemaphore, SemaBody("Lock", 0, 7), firstNumber},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The call returns once the answer is in, so the timed wait has ended before the next step's
    // release is sent.
    const Reply reply = apptest::Ask(s.who, s.code, s.body);
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data, s.answer);
  }
  // The second waits in line; the first's release hands it over.
  ASSERT_TRUE(second->BeginRequest(kSemaSemaphore, SemaBody("Lock", 60 * 60, 1)));
  // The second client's request is begun without reading its answer, because this single thread
  // must still send the release that ends the wait. If the server happens to handle the release
  // first, the second finds the semaphore free and still gets 0, so the outcome does not depend on
  // timing.
  Reply reply = apptest::Ask(first.get(), kSemaReleaseSemaphore, SemaBody("Lock", 0, 0));
  EXPECT_EQ(reply.code(), 0);
  ASSERT_TRUE(second->ReadReply(kSemaSemaphore, &reply));
  EXPECT_EQ(reply.data, (Bytes{0, 0})) << "the waiter got it";
  // The second's answer 0 alone would not show who holds the semaphore now; asking from the first
  // connection does, and the answer must be the second client's number.
  reply = apptest::Ask(first.get(), kSemaSemaphore, SemaBody("Lock", 0, 0));
  EXPECT_EQ(reply.data, secondNumber);
  // The holder's end releases it.
  EXPECT_TRUE(second->Close());
  // The server may notice the closed connection a little after Close returns, so the test asks
  // again until the semaphore is free, at most 1000 times. If it never becomes free, the check
  // after the loop fails on the last answer.
  for (int tries = 0; tries < 1000 && reply.data != Bytes{0, 0}; ++tries)
    reply = apptest::Ask(first.get(), kSemaSemaphore, SemaBody("Lock", 0, 0));
  EXPECT_EQ(reply.data, (Bytes{0, 0}));
  EXPECT_TRUE(first->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

TEST(SemaphoreRequestsServerTest, SequenceNumbersPositionsNamesAndTheAbsentServices) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto session = SemaClient(&harness, "Numbers");
  // A reservation lasts until it is marked as used: asking twice gives the same number, and after
  // request 134 the next ask gives the following one. With a first answer of 1 the sequence is 1,
  // 1, 2.
  Reply reply = apptest::Ask(session.get(), kSemaReserveSequence, SemaInt16(1));
  ASSERT_EQ(reply.data.size(), 4u);
  const UInt32 reserved = platform::ReadBE32(reply.data.data());
  reply = apptest::Ask(session.get(), kSemaReserveSequence, SemaInt16(1));
  EXPECT_EQ(platform::ReadBE32(reply.data.data()), reserved) << "asked twice, one number";
  EXPECT_EQ(apptest::Ask(session.get(), kSemaSequenceFlags, SemaInt16(1)).code(), 0);
  reply = apptest::Ask(session.get(), kSemaReserveSequence, SemaInt16(1));
  ASSERT_EQ(reply.data.size(), 4u);
  EXPECT_EQ(platform::ReadBE32(reply.data.data()), reserved + 1) << "the counter grew once";
  // A negative table number marks the reservation through request 88 itself and gets an empty
  // reply. The negated number must still name a table, which is why -32767 and -32768 are refused
  // in the cases below.
  reply = apptest::Ask(session.get(), kSemaReserveSequence, SemaInt16(-1));
  EXPECT_EQ(reply.code(), 0);
  EXPECT_TRUE(reply.data.empty()) << "marking answers no number";

  // Request 49 takes an int32 position followed by an int16 table at offset 4. Position 0 in an
  // empty selection equals its count, so it is already outside and answers -9968.
  Bytes position(6, 0);
  platform::WriteBE16(position.data() + 4, 1);
  Bytes noTable(6, 0);
  platform::WriteBE16(noTable.data() + 4, 2);
  // Each case holds a name, a request code, a body, the expected error and the expected data. In
  // the failing case of 65 the error does not cut the answer short: after the count 2 and two zero
  // bytes, the pair with the unknown field reports 0, 0, its table included, while the second pair
  // still resolves to table 1, field 1. That pair also shows that the case of a table name is
  // ignored. Bodies marked short lack at least one byte of their layout, such as 37 of 38 for
  // request 14.
  const std::vector<apptest::RequestCase> cases = {
      {"49 the count of an empty selection", kSemaGoToPosition, position, -9968, {}},
      {"49 a table that does not exist", kSemaGoToPosition, noTable, -9972, {}},
      {"65 a known pair",
       kSemaNumbersByName,
       SemaNames({{"People", "Name"}}),
       0,
       {0, 1, 0, 0, 0, 1, 0, 2}},
      {"65 a field the table lacks",
       kSemaNumbersByName,
       SemaNames({{"People", "Nobody"}, {"people", "ID"}}),
       -9981,
       {0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}},
      {"65 a count beyond the body", kSemaNumbersByName, SemaInt16(3), -1, {}},
      {"95 every table", kSemaReadOnly, SemaInt16(-1), 0, {}},
      {"96 every table", kSemaReadWrite, SemaInt16(-1), 0, {}},
      {"95 no such table", kSemaReadOnly, SemaInt16(2), -9972, {}},
      {"96 table 0", kSemaReadWrite, SemaInt16(0), -9972, {}},
      {"88 table 32767", kSemaReserveSequence, SemaInt16(32767), -9972, {}},
      {"88 table 2", kSemaReserveSequence, SemaInt16(2), -9972, {}},
      {"88 table 0", kSemaReserveSequence, SemaInt16(0), -9972, {}},
      {"88 table -32768", kSemaReserveSequence, SemaInt16(-32768), -9972, {}},
      {"95 table 0", kSemaReadOnly, SemaInt16(0), -9972, {}},
      {"96 table -2", kSemaReadWrite, SemaInt16(-2), -9972, {}},
      {"96 table 32767", kSemaReadWrite, SemaInt16(32767), -9972, {}},
      {"114 table 2", kSemaRange, Bytes{0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, -9972, {}},
      {"114 table 32767", kSemaRange, Bytes{0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, -9972, {}},
      {"114 table -32768", kSemaRange, Bytes{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -9972, {}},
      {"49 table 0", kSemaGoToPosition, Bytes(6, 0), -9972, {}},
      {"49 table -1", kSemaGoToPosition, Bytes{0, 0, 0, 0, 0xFF, 0xFF}, -9972, {}},
      {"49 table 32767", kSemaGoToPosition, Bytes{0, 0, 0, 0, 0x7F, 0xFF}, -9972, {}},
      {"88 table -32767", kSemaReserveSequence, SemaInt16(-32767), -9972, {}},
      {"116 without a mailbox", kSemaMailbox, Bytes{1, 2, 3}, -9961, {}},
      {"114 short", kSemaRange, Bytes(9, 0), -1, {}},
      {"114 table 0", kSemaRange, Bytes(10, 0), -9972, {}},
      {"60 with the built-in registrations alone",
       kSemaPluginTable,
       {},
       0,
       SemaBuiltInPluginTable()},
      {"109 no such plug-in", kSemaPluginOut, Bytes{0, 9, 0, 0, 0, 1, 0, 2}, 0, {}},
      {"110 no such plug-in", kSemaPluginIn, Bytes{0, 9, 0, 0, 0, 1, 0, 2, 7, 7}, 0, {}},
      {"14 short", kSemaSemaphore, Bytes(37, 0), -1, {}},
      {"15 short", kSemaReleaseSemaphore, Bytes(5, 0), -1, {}},
      {"49 short", kSemaGoToPosition, Bytes(5, 0), -1, {}},
      {"65 short", kSemaNumbersByName, Bytes(1, 0), -1, {}},
      {"88 short", kSemaReserveSequence, Bytes(1, 0), -1, {}},
      {"95 short", kSemaReadOnly, {}, -1, {}},
      {"96 short", kSemaReadWrite, {}, -1, {}},
      {"109 short", kSemaPluginOut, Bytes(7, 0), -1, {}},
      {"110 short", kSemaPluginIn, Bytes(7, 0), -1, {}},
  };
  apptest::ExpectAnswers(session.get(), cases);
  // 197: the settings record, least significant byte first, ending with the
  // last result 0, AbortIfBackupFail off and RetryCountBeforeAbort 5 (no
  // backup runs, so no progress follows).
  const q7client::Reply settings = apptest::Ask(session.get(), kSemaBackupSettings);
  EXPECT_EQ(settings.code(), 0);
  // Guards the subtraction from end() below, which needs at least seven bytes.
  ASSERT_GT(settings.data.size(), 7u);
  EXPECT_EQ(Bytes(settings.data.end() - 7, settings.data.end()), (Bytes{0, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(apptest::Ask(session.get(), kSemaTableCount).data, (Bytes{0, 1})) << "still in step";
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// Builds request 114's 10-byte body: the table, a record number and an end position, each
// big-endian. The two int32 values mean different things, so swapping them changes the range. The
// UInt32 cast lets -7 go out as FF FF FF F9.
Bytes SemaRangeBody(SInt16 table, SInt32 record, SInt32 end) {
  Bytes body = SemaInt16(table);
  for (const SInt32 v : {record, end})
    for (int shift = 24; shift >= 0; shift -= 8) body.push_back(UInt8(UInt32(v) >> shift));
  return body;
}

// Three records of People made by a column write join the selection as
// records 0, 1 and 2; 114 answers a range of it as a bitmap of record
// numbers, one end the named record's position, and 49 moves within it.
TEST(SemaphoreRequestsServerTest, ARangeOfTheSelectionAsABitmapAndPositionsInIt) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  // The argument true selects an API connection, where the other tests here connect through
  // SemaClient.
  auto session = harness.ConnectAsDesigner(true);
  // 92: People's Id as longints and Name with int16 lengths, three rows.
  const Bytes write{0, 2, 0, 1, 0, 0,   0, 1, 0, 9, 0, 0, 0,   2, 0, 2, 0, 0, 0, 3,  0,
                    0, 0, 1, 0, 1, 'A', 0, 0, 0, 2, 0, 1, 'B', 0, 0, 0, 3, 0, 1, 'C'};
  // The last 21 bytes are the three rows of 7: an int32 id, an int16 length of 1 and one letter.
  // The cases below need all three records in the selection, so a failed write ends the test here.
  Reply reply = apptest::Ask(session.get(), kSemaWriteColumns, write);
  ASSERT_EQ(reply.code(), 0);
  // Both bodies name table 1 in byte 5. With three records selected, position 2 is the last one
  // and position 3 equals the count, just outside.
  Bytes atTwo(6, 0), atThree(6, 0);
  atTwo[3] = 2;
  atTwo[5] = 1;
  atThree[3] = 3;
  atThree[5] = 1;
  // Bit n of the first byte stands for record n, and here a record's position equals its number.
  // Record 1 to position 2 sets bits 1 and 2, 0x06; record 2 back to 0 sets bits 0 to 2, 0x07.
  // Record 99 is not selected and counts as position 0, so an end of 1 gives 0x03. Ends of 5000000
  // and -7 are held to 2 and 0. Two zero bytes follow the bitmap, and they come alone when it is
  // empty.
  const std::vector<apptest::RequestCase> cases = {
      {"from record 1 to position 2", kSemaRange, SemaRangeBody(1, 1, 2), 0, {0x06, 0, 0}},
      {"reversed", kSemaRange, SemaRangeBody(1, 2, 0), 0, {0x07, 0, 0}},
      {"a record not selected counts as position 0",
       kSemaRange,
       SemaRangeBody(1, 99, 1),
       0,
       {0x03, 0, 0}},
      {"an end past the selection stops at it",
       kSemaRange,
       SemaRangeBody(1, 0, 5000000),
       0,
       {0x07, 0, 0}},
      {"a negative end", kSemaRange, SemaRangeBody(1, 2, -7), 0, {0x07, 0, 0}},
      {"no transaction records", kSemaRange, SemaRangeBody(-1, 0, 2), 0, {0, 0}},
      {"49 the last position", kSemaGoToPosition, atTwo, 0, {}},
      {"49 the selection count", kSemaGoToPosition, atThree, -9968, {}},
  };
  apptest::ExpectAnswers(session.get(), cases);
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// 163's records reach the other machine ahead of its next reply, once its
// notices are on, and never the sender's own; a cap bounds what waits.
TEST(SemaphoreRequestsServerTest, BroadcastRecordsReachOnlyTheOtherMachineUpToTheCap) {
  ServerHarness harness("broadcast-records-per-machine = 2\n");
  ASSERT_TRUE(harness.Start());
  auto sender = SemaClient(&harness, "Sender");
  auto other = SemaClient(&harness, "Other");
  Reply reply;
  ASSERT_TRUE(other->EnableNotices(&reply));
  ASSERT_TRUE(sender->EnableNotices(&reply));
  // That makes 157 bytes. Numbering them gives each byte a different value, so a shifted,
  // reordered or repeated record would show in the comparison.
  Bytes records(3 * 50 + 7, 0);  // three records and a remainder
  for (size_t i = 0; i < records.size(); ++i) records[i] = UInt8(i);
  reply = apptest::Ask(sender.get(), kSemaBroadcast, records);
  EXPECT_EQ(reply.code(), 0);
  // Notices travel ahead of a reply, so an unrelated request is enough to collect whatever waits
  // for a connection.
  reply = apptest::Ask(sender.get(), kSemaTableCount);
  EXPECT_TRUE(reply.notices.empty()) << "the sender's machine gets none";
  reply = apptest::Ask(other.get(), kSemaTableCount);
  // Joins the records of all pending-data notices into one run of bytes and skips other kinds of
  // notice, so this check does not depend on how the records are grouped into messages.
  Bytes pending;
  for (const q7client::Notice& notice : reply.notices)
    if (const auto* data = std::get_if<q7client::PendingData>(&notice))
      for (const auto& record : data->records)
        pending.insert(pending.end(), record.begin(), record.end());
  EXPECT_EQ(pending, Bytes(records.begin(), records.begin() + 100)) << "two, the cap";
  reply = apptest::Ask(other.get(), kSemaTableCount);
  EXPECT_TRUE(reply.notices.empty()) << "sent once";
  for (auto* session : {sender.get(), other.get()}) EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// The records of 163 wait for the other machine's notices: from the only
// machine they are kept for nobody (a machine that comes later gets none);
// a machine that has not enabled its notices gets them ahead of its first
// reply once it has, as one kind-5 message, and then no more.
TEST(SemaphoreRequestsServerTest, BroadcastRecordsWaitForTheOtherMachinesNotices) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  // Returns the number of pending-data messages beside their records, because this test also
  // checks that records from two separate broadcasts arrive in a single message.
  auto semaPendingOf = [](const Reply& reply) {
    std::vector<Bytes> records;
    size_t messages = 0;
    for (const q7client::Notice& notice : reply.notices)
      if (const auto* data = std::get_if<q7client::PendingData>(&notice)) {
        ++messages;
        for (const auto& record : data->records) records.emplace_back(record.begin(), record.end());
      }
    return std::make_pair(messages, records);
  };
  auto sender = SemaClient(&harness, "Sender");
  Reply reply;
  ASSERT_TRUE(sender->EnableNotices(&reply));
  // Sent while no other machine is connected. Its fill byte differs from the later records, so it
  // would be recognised if it reached the newcomer.
  const Bytes alone(50, 0xA1);
  EXPECT_EQ(apptest::Ask(sender.get(), kSemaBroadcast, alone).code(), 0);
  EXPECT_TRUE(apptest::Ask(sender.get(), kSemaTableCount).notices.empty());

  auto other = SemaClient(&harness, "Other");
  const Bytes first(50, 0xB2);
  Bytes second(50, 0);
  for (size_t i = 0; i < second.size(); ++i) second[i] = UInt8(i);
  EXPECT_EQ(apptest::Ask(sender.get(), kSemaBroadcast, first).code(), 0);
  EXPECT_EQ(apptest::Ask(sender.get(), kSemaBroadcast, second).code(), 0);
  struct Step {
    const char* name;
    bool enableFirst;
    size_t messages;
    std::vector<Bytes> records;
  };
  // The order matters: the first step shows that an ordinary reply carries nothing while notices
  // are off, the second that the records were kept meanwhile, and the third that delivery emptied
  // the queue.
  const Step steps[] = {
      {"notices off: held", false, 0, {}},
      {"notices on: one kind-5 message, in order, without the lone record",
       true,
       1,
       {first, second}},
      {"sent once", false, 0, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.enableFirst) {
      // The reply to enabling is itself the first one that may carry notices, so it is the reply
      // examined for this step.
      ASSERT_TRUE(other->EnableNotices(&reply));
    } else {
      reply = apptest::Ask(other.get(), kSemaTableCount);
      EXPECT_EQ(reply.code(), 0);
    }
    const auto [messages, records] = semaPendingOf(reply);
    EXPECT_EQ(messages, step.messages);
    EXPECT_EQ(records, step.records);
  }
  // The sender has had its notices on throughout, so an empty result shows that its own records
  // are not sent back to it.
  EXPECT_TRUE(semaPendingOf(apptest::Ask(sender.get(), kSemaTableCount)).second.empty());
  for (auto* session : {sender.get(), other.get()}) EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

}  // namespace
