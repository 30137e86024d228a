// The running q7server and the test client over 127.0.0.1, on the fixture's
// one table (People: Id, an indexed longint; Name, an alpha): queries, sorts,
// relations and aggregates answer API clients with ordinary replies and full
// clients with bare counts or nothing, and bodies that name tables or fields
// the structure does not have, or hold less than they announce, are answered
// in step with an error on a connection that stays usable.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "platform/Endian.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;
using q7client::Reply;

constexpr SInt16 kQuery = 35;
constexpr SInt16 kSort = 36;
constexpr SInt16 kRelateField = 93;
constexpr SInt16 kQueryInSelection = 97;
constexpr SInt16 kSum = 103;
constexpr SInt16 kMinimum = 105;
constexpr SInt16 kMaximum = 106;
constexpr SInt16 kRelateSelection = 122;
constexpr SInt16 kDistinct = 94;
constexpr SInt16 kDistinctArray = 166;
constexpr SInt16 kIndexedValue = 184;

constexpr SInt16 kPeople = 1;
constexpr SInt16 kId = 1;
constexpr SInt16 kName = 2;
constexpr size_t kLine = 96;

void QueryPut16(Bytes* body, size_t at, SInt16 value) {
  platform::WriteBE16(body->data() + at, UInt16(value));
}

// A query or sort body: the head, then `lines` copies of one line, written
// byte by byte: field, table, comparison, value type, a longint value at 8,
// the conjunction at 92.
Bytes QueryBody(SInt16 count, SInt16 table, SInt16 lines, SInt16 field, SInt16 lineTable = 0,
                UInt8 comparison = 1, SInt32 value = 5) {
  Bytes body(4 + kLine * size_t(lines), 0);
  QueryPut16(&body, 0, count);
  QueryPut16(&body, 2, table);
  for (SInt16 i = 0; i < lines; ++i) {
    UInt8* line = body.data() + 4 + kLine * size_t(i);
    platform::WriteBE16(line, UInt16(field));
    platform::WriteBE16(line + 2, UInt16(lineTable));
    line[4] = comparison;
    line[6] = 9;  // longint
    platform::WriteBE32(line + 8, UInt32(value));
    line[92] = 1;
  }
  return body;
}

Bytes Int16s(std::initializer_list<SInt16> values) {
  Bytes body;
  for (const SInt16 v : values) {
    body.push_back(UInt8(UInt16(v) >> 8));
    body.push_back(UInt8(v));
  }
  return body;
}

// 103 to 106: field, table, a 10-byte start value (0), record left out -1.
Bytes AggregateBody(SInt16 field, SInt16 table) {
  Bytes body = Int16s({field, table});
  body.resize(14, 0);
  body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  return body;
}

// 94 and 166: table (negative: the number is a field), field or index,
// field type, then 166's array type (longint) and element size.
Bytes DistinctBody(SInt16 table, SInt16 number) {
  Bytes body = Int16s({table, number});
  body.insert(body.end(), {9, 16, 0, 0});
  return body;
}

// The next `count` raw messages of a session's channel, pumping the
// transport until they are there (fewer when the channel closes or the
// bounded wait ends).
std::vector<Bytes> TakeMessages(q7client::ClientSession* session, size_t count) {
  std::vector<Bytes> out;
  q7client::MessagePipe* pipe = session->pipe();
  for (int pump = 0; pump < 600 && out.size() < count && pipe->Open(); ++pump) {
    Bytes message;
    while (out.size() < count && pipe->Take(&message)) out.push_back(message);
    if (out.size() < count) pipe->Pump(50);
  }
  return out;
}

TEST(QueryRequestsServerTest, ApiClientsGetOrdinaryRepliesAndFullClientsBareCounts) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  Reply reply;
  {
    auto api = harness.ConnectAsDesigner(true);
    // An empty table: nothing found, no record numbers, an empty selection;
    // a negative table (into the current selection) answers alike.
    for (const SInt16 code : {kQuery, kQueryInSelection})
      for (const SInt16 table : {kPeople, SInt16(-kPeople)}) {
        SCOPED_TRACE(testing::Message() << code << " table " << table);
        ASSERT_TRUE(api->Request(code, QueryBody(1, table, 1, kId), &reply));
        EXPECT_EQ(reply.error, 0);
        ASSERT_EQ(reply.data.size(), 16u);
        EXPECT_EQ(Bytes(reply.data.begin(), reply.data.begin() + 12), Bytes(12, 0));
      }
    // Descending by Id (byte 4 = 5).
    ASSERT_TRUE(api->Request(kSort, QueryBody(1, kPeople, 1, kId, 0, 5), &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);
    // No relation joins People to itself, and Name relates to nothing.
    ASSERT_TRUE(api->Request(kRelateSelection, Int16s({kPeople, kPeople}), &reply));
    EXPECT_EQ(reply.code(), -9951);
    EXPECT_TRUE(reply.data.empty());
    ASSERT_TRUE(api->Request(kRelateField, Int16s({0, kName, kPeople}), &reply));
    EXPECT_EQ(reply.code(), -9951);
    // Over an empty selection an aggregate is 0; over an alpha field -9969.
    for (const SInt16 code : {kSum, kMinimum, kMaximum}) {
      SCOPED_TRACE(code);
      ASSERT_TRUE(api->Request(code, AggregateBody(kId, kPeople), &reply));
      EXPECT_EQ(reply.error, 0);
      EXPECT_EQ(reply.data, Bytes(10, 0));
    }
    ASSERT_TRUE(api->Request(kSum, AggregateBody(kName, kPeople), &reply));
    EXPECT_EQ(reply.code(), -9969);
    EXPECT_TRUE(reply.data.empty());
    // Distinct values of the indexed Id over an empty selection: only the
    // count 0; of Name, which has no index, -9970. The array of an empty
    // selection is never made: -1.
    ASSERT_TRUE(api->Request(kDistinct, DistinctBody(-kPeople, kId), &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, Bytes(4, 0));
    ASSERT_TRUE(api->Request(kDistinct, DistinctBody(-kPeople, kName), &reply));
    EXPECT_EQ(reply.code(), -9970);
    ASSERT_TRUE(api->Request(kDistinctArray, DistinctBody(-kPeople, kId), &reply));
    EXPECT_EQ(reply.code(), -1);
    EXPECT_TRUE(reply.data.empty());
  }
  {
    auto full = harness.ConnectAsDesigner(false);
    q7client::ReplyRules& rules = full->replyRules();
    auto rule = [](q7client::ReplyForm form, SInt32 bareLength) {
      q7client::ReplyRule r;
      r.form = form;
      r.bareLength = bareLength;
      return r;
    };
    rules.Set(kQuery, rule(q7client::ReplyForm::kBare, 16));
    rules.Set(kSort, rule(q7client::ReplyForm::kNone, 0));
    rules.Set(kRelateSelection, rule(q7client::ReplyForm::kBare, 12));
    rules.Set(kDistinct, rule(q7client::ReplyForm::kNone, 0));
    // The fixture has no relation, so 93 is answered at once: the shape of
    // the structure tells the library to read it.
    q7client::StructureShape shape;
    ASSERT_TRUE(q7client::ReadStructureShape(full.get(), &shape));
    q7client::UseStructureShape(full.get(), shape);
    ASSERT_TRUE(full->Request(kQuery, QueryBody(1, kPeople, 1, kId), &reply));
    ASSERT_EQ(reply.data.size(), 16u);
    EXPECT_EQ(Bytes(reply.data.begin(), reply.data.begin() + 12), Bytes(12, 0));
    // The sort sends nothing back: the next answer read is 122's, which
    // without a relation is the target's state as it stands.
    ASSERT_TRUE(full->Request(kSort, QueryBody(1, kPeople, 1, kId), &reply));
    ASSERT_TRUE(full->Request(kRelateSelection, Int16s({kPeople, kPeople}), &reply));
    ASSERT_EQ(reply.data.size(), 12u);
    EXPECT_EQ(Bytes(reply.data.begin(), reply.data.begin() + 8), Bytes(8, 0));
    // A missing relation through one field is answered at once.
    ASSERT_TRUE(full->Request(kRelateField, Int16s({0, kName, kPeople}), &reply));
    EXPECT_EQ(reply.code(), -9951);
    // Distinct values: a message of the byte length, then the data (the
    // count 0), both bare.
    ASSERT_TRUE(full->Request(kDistinct, DistinctBody(-kPeople, kId), &reply));
    const std::vector<Bytes> messages = TakeMessages(full.get(), 2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], (Bytes{0, 0, 0, 4}));
    EXPECT_EQ(messages[1], Bytes(4, 0));
    // 166's errors come as ordinary replies on full connections too.
    ASSERT_TRUE(full->Request(kDistinctArray, DistinctBody(-kPeople, kId), &reply));
    EXPECT_EQ(reply.code(), -1);
    ASSERT_TRUE(full->Request(51, {}, &reply));
    EXPECT_EQ(reply.data, (Bytes{0, 1})) << "the connection is still in step";
  }
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

TEST(QueryRequestsServerTest, HostileBodiesAreAnsweredInStep) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  struct Row {
    const char* what;
    SInt16 code;
    Bytes body;
    SInt16 error;
    bool apiOnly = false;   // a full client gets 94's errors as a bare word
    bool countToo = false;  // 184 carries its int32 (-1) with every error
  };
  auto indexed = [](SInt16 table, SInt16 field, const q7client::FieldValue& value) {
    return q7client::IndexedValueQueryBody(table, field, value);
  };
  const q7client::FieldValue five = q7client::IntegerValue(q7client::kFieldLongint, 5);
  Bytes reference = indexed(kPeople, kId, five);
  reference.resize(16);
  auto withValue = [&reference](Bytes value) {
    Bytes body = reference;
    body.insert(body.end(), value.begin(), value.end());
    return body;
  };
  Bytes overLong = QueryBody(513, kPeople, 513, kId);
  const std::vector<Row> rows = {
      {"query short head", kQuery, Int16s({1}), -1},
      {"query count above the body", kQuery, QueryBody(2, kPeople, 1, kId), -1},
      {"query no line", kQuery, QueryBody(0, kPeople, 0, kId), -9965},
      {"query 513 lines", kQuery, overLong, -9965},
      {"query table 0", kQuery, QueryBody(1, 0, 1, kId), -9972},
      {"query table count + 1", kQuery, QueryBody(1, 2, 1, kId), -9972},
      {"query table -(count + 1)", kQuery, QueryBody(1, -2, 1, kId), -9972},
      {"query table 32767", kQuery, QueryBody(1, 32767, 1, kId), -9972},
      {"query line table count + 1", kQuery, QueryBody(1, kPeople, 1, kId, 2), -9972},
      {"query line table -1", kQuery, QueryBody(1, kPeople, 1, kId, -1), -9972},
      {"query field 0", kQuery, QueryBody(1, kPeople, 1, 0), -9971},
      {"query field count + 1", kQuery, QueryBody(1, kPeople, 1, 3), -9971},
      {"query negative field without extras", kQuery, QueryBody(1, kPeople, 1, -1), -9971},
      {"in selection table 32767", kQueryInSelection, QueryBody(1, 32767, 1, kId), -9972},
      {"in selection field 0", kQueryInSelection, QueryBody(1, kPeople, 1, 0), -9971},
      {"sort short head", kSort, Int16s({1}), -1},
      {"sort count above the body", kSort, QueryBody(3, kPeople, 2, kId), -1},
      {"sort table 0", kSort, QueryBody(1, 0, 1, kId), -9972},
      {"sort table -1", kSort, QueryBody(1, -1, 1, kId), -9972},
      {"sort table 32767", kSort, QueryBody(1, 32767, 1, kId), -9972},
      {"sort field count + 1", kSort, QueryBody(1, kPeople, 1, 3), -9971},
      {"sort negative field", kSort, QueryBody(1, kPeople, 1, -1), -9971},
      {"relate field short", kRelateField, Int16s({0, kId}), -1},
      {"relate field table 0", kRelateField, Int16s({0, kId, 0}), -9972},
      {"relate field table -1", kRelateField, Int16s({0, kId, -1}), -9972},
      {"relate field table count + 1", kRelateField, Int16s({0, kId, 2}), -9972},
      {"relate field field 0", kRelateField, Int16s({0, 0, kPeople}), -9971},
      {"relate field field count + 1", kRelateField, Int16s({0, 3, kPeople}), -9971},
      {"relate selection short", kRelateSelection, Int16s({kPeople}), -1},
      {"relate selection source 0", kRelateSelection, Int16s({0, kPeople}), -9972},
      {"relate selection target 32767", kRelateSelection, Int16s({kPeople, 32767}), -9972},
      {"relate selection target -1", kRelateSelection, Int16s({kPeople, -1}), -9972},
      {"aggregate short", kSum, Bytes(17, 0), -1},
      {"aggregate table 0", kSum, AggregateBody(kId, 0), -9972},
      {"aggregate table -1", kMinimum, AggregateBody(kId, -1), -9972},
      {"aggregate table count + 1", kMaximum, AggregateBody(kId, 2), -9972},
      {"aggregate table 32767", kSum, AggregateBody(kId, 32767), -9972},
      {"aggregate field 0", kSum, AggregateBody(0, kPeople), -9971},
      {"aggregate field count + 1", kSum, AggregateBody(3, kPeople), -9971},
      {"distinct short", kDistinct, Int16s({-kPeople, kId}), -1},
      {"distinct table 0", kDistinct, DistinctBody(0, kId), -9972, true},
      {"distinct table -(count + 1)", kDistinct, DistinctBody(-2, kId), -9972, true},
      {"distinct table 32767", kDistinct, DistinctBody(32767, kId), -9972, true},
      {"distinct field 0", kDistinct, DistinctBody(-kPeople, 0), -9971, true},
      {"distinct field count + 1", kDistinct, DistinctBody(-kPeople, 3), -9971, true},
      {"distinct unknown index", kDistinct, DistinctBody(kPeople, 99), -9970, true},
      {"array short", kDistinctArray, Bytes(7, 0), -1},
      {"array table 0", kDistinctArray, DistinctBody(0, kId), -9972},
      {"array table -(count + 1)", kDistinctArray, DistinctBody(-2, kId), -9972},
      {"array table 32767", kDistinctArray, DistinctBody(32767, kId), -9972},
      {"array field 0", kDistinctArray, DistinctBody(-kPeople, 0), -9971},
      {"array field count + 1", kDistinctArray, DistinctBody(-kPeople, 3), -9971},
      {"array no index", kDistinctArray, DistinctBody(-kPeople, kName), -9970},
      {"indexed value short reference", kIndexedValue, Bytes(15, 0), -1, false, true},
      {"indexed value without a value", kIndexedValue, reference, -1, false, true},
      {"indexed value text past the body", kIndexedValue, withValue({2, 0x7F, 0xFF, 'a'}), -1,
       false, true},
      {"indexed value array past the body", kIndexedValue,
       withValue({16, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), -1, false, true},
      {"indexed value table 0", kIndexedValue, indexed(0, kId, five), -9972, false, true},
      {"indexed value table -1", kIndexedValue, indexed(-1, kId, five), -9972, false, true},
      {"indexed value table count + 1", kIndexedValue, indexed(2, kId, five), -9972, false, true},
      {"indexed value table 32767", kIndexedValue, indexed(32767, kId, five), -9972, false, true},
      {"indexed value field 0", kIndexedValue, indexed(kPeople, 0, five), -9971, false, true},
      {"indexed value field count + 1", kIndexedValue, indexed(kPeople, 3, five), -9971, false,
       true},
      {"indexed value field without an index", kIndexedValue,
       indexed(kPeople, kName, q7client::AlphaValue("Ann")), -9951, false, true},
      {"indexed value of another type", kIndexedValue,
       indexed(kPeople, kId, q7client::DateFieldValue(1, 1, 2000)), -9966, false, true},
  };
  for (const bool api : {true, false}) {
    auto session = harness.ConnectAsDesigner(api);
    // A refused body is answered with an ordinary reply on every
    // connection, also by the sort and the relation through a field, which
    // otherwise send nothing back to a full client: the library knows which
    // bodies the server refuses from the structure's shape.
    q7client::StructureShape shape;
    ASSERT_TRUE(q7client::ReadStructureShape(session.get(), &shape));
    ASSERT_EQ(shape.relatedTables.size(), 1u);
    q7client::UseStructureShape(session.get(), shape);
    for (const Row& row : rows) {
      if (row.apiOnly && !api) continue;
      SCOPED_TRACE(testing::Message() << (api ? "api: " : "full: ") << row.what);
      Reply reply;
      ASSERT_TRUE(session->Request(row.code, row.body, &reply));
      EXPECT_EQ(reply.code(), row.error);
      EXPECT_EQ(reply.data, row.countToo ? Bytes(4, 0xFF) : Bytes());
    }
    Reply reply;
    ASSERT_TRUE(session->Request(51, {}, &reply));
    EXPECT_EQ(reply.data, (Bytes{0, 1}));
  }
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
