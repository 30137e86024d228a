// The running q7server loads, reads, saves and releases single records of
// its fixture table (People: Id longint, Name alpha 20) for clients over TCP:
// a record made from field values comes back in its stored image and as
// items, a record that one client holds cannot be saved by another, and
// bodies that do not fit their layout or the table are answered in step.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "engine/data/records/RecordImage.h"
#include "platform/Endian.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;

constexpr SInt32 kFirstTransactionRecordForTests = 18000000;

void RecordServerPut16(Bytes* out, SInt16 value) {
  out->push_back(UInt8(UInt16(value) >> 8));
  out->push_back(UInt8(value));
}
void RecordServerPut32(Bytes* out, SInt32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(UInt8(UInt32(value) >> shift));
}

// Record number then table: the body of 2, 3 and 10.
Bytes RecordAndTable(SInt32 record, SInt16 table) {
  Bytes body;
  RecordServerPut32(&body, record);
  RecordServerPut16(&body, table);
  return body;
}

// A save body of 54 and 55 setting Id and Name.
Bytes PersonItems(SInt16 table, SInt32 id, const std::string& name) {
  Bytes body;
  RecordServerPut16(&body, table);
  RecordServerPut16(&body, 1);  // field 1, longint
  RecordServerPut16(&body, 9);
  RecordServerPut32(&body, id);
  RecordServerPut16(&body, 2);  // field 2, alpha
  RecordServerPut16(&body, 0);
  body.push_back(UInt8(name.size()));
  body.insert(body.end(), name.begin(), name.end());
  return body;
}

// 52 for both fields of People: the offsets, then the longint and alpha items.
Bytes PersonReadBody() { return {0, 2, 0, 1, 0, 1, 0, 2}; }
Bytes PersonReadReply(SInt32 id, const std::string& name) {
  Bytes out;
  RecordServerPut32(&out, 8);
  RecordServerPut32(&out, 8 + 6);
  RecordServerPut16(&out, 9);
  RecordServerPut32(&out, id);
  RecordServerPut16(&out, 0);
  out.push_back(UInt8(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

TEST(RecordRequestsServerTest, RecordsAreSavedLoadedReadAndReleased) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  for (bool api : {false, true}) {
    SCOPED_TRACE(api ? "API connection" : "full connection");
    auto session = harness.ConnectAsDesigner(api);
    q7client::Reply reply;
    const SInt32 first = api ? 1 : 0;

    if (!api) {
      // Nothing stored yet.
      ASSERT_TRUE(session->Request(2, RecordAndTable(0, 1), &reply));
      EXPECT_EQ(reply.code(), -39);
      EXPECT_EQ(reply.length, 0);
    }

    // A new record; the negative table asks for its number.
    ASSERT_TRUE(session->Request(55, PersonItems(-1, 7, "Ann"), &reply));
    ASSERT_EQ(reply.code(), 0);
    Bytes number;
    RecordServerPut32(&number, first);
    EXPECT_EQ(reply.data, number);

    // Loaded with its lock: the flag 0, then the stored image, which starts
    // with the byte-order word 1 and holds the two fields.
    ASSERT_TRUE(session->Request(3, RecordAndTable(first, 1), &reply));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_GE(reply.data.size(), 8u);
    EXPECT_EQ(platform::ReadBE16(reply.data.data()), 0);
    EXPECT_EQ(platform::ReadBE16(reply.data.data() + 2), 1);
    EXPECT_EQ(platform::ReadBE16(reply.data.data() + 6), 2);

    // 3 made it the selection: 52 reads it, 54 changes it.
    ASSERT_TRUE(session->Request(52, PersonReadBody(), &reply));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data, PersonReadReply(7, "Ann"));
    ASSERT_TRUE(session->Request(54, PersonItems(1, 8, "A name longer than twenty"), &reply));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.length, 0);
    ASSERT_TRUE(session->Request(52, PersonReadBody(), &reply));
    EXPECT_EQ(reply.data, PersonReadReply(8, "A name longer than t")) << "cut to the field";

    // Read-only: never locked, the flag 1.
    ASSERT_TRUE(session->Request(2, RecordAndTable(first, -1), &reply));
    ASSERT_EQ(reply.code(), 0);
    EXPECT_EQ(platform::ReadBE16(reply.data.data()), 1);

    ASSERT_TRUE(session->Request(10, RecordAndTable(first, 1), &reply));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_TRUE(session->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// A record one client holds is not saved by another until it is released,
// and the other sees it read-only meanwhile.
TEST(RecordRequestsServerTest, RecordHeldByAnotherClientIsNotSaved) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto holder = harness.ConnectAsDesigner();
    auto other = harness.ConnectAsDesigner();
    q7client::Reply reply;
    ASSERT_TRUE(holder->Request(55, PersonItems(-1, 1, "Held"), &reply));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(holder->Request(2, RecordAndTable(0, 1), &reply));
    ASSERT_EQ(reply.code(), 0);
    EXPECT_EQ(platform::ReadBE16(reply.data.data()), 0);

    ASSERT_TRUE(other->Request(3, RecordAndTable(0, 1), &reply));
    ASSERT_EQ(reply.code(), 0);
    EXPECT_EQ(platform::ReadBE16(reply.data.data()), 1) << "locked by the holder";
    ASSERT_TRUE(other->Request(54, PersonItems(1, 2, "Lost"), &reply));
    EXPECT_EQ(reply.code(), -9967);
    ASSERT_TRUE(other->Request(52, PersonReadBody(), &reply));
    EXPECT_EQ(reply.code(), -4444) << "read while locked elsewhere";
    EXPECT_EQ(reply.data, PersonReadReply(1, "Held")) << "nothing was saved";

    ASSERT_TRUE(holder->Request(10, RecordAndTable(0, 1), &reply));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_TRUE(other->Request(54, PersonItems(1, 2, "Saved"), &reply));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_TRUE(other->Request(52, PersonReadBody(), &reply));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data, PersonReadReply(2, "Saved"));
    EXPECT_TRUE(holder->Close());
    EXPECT_TRUE(other->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// Body of 4: record number, table, then the image.
Bytes ImageBody(SInt32 record, SInt16 table, const Bytes& image) {
  Bytes body = RecordAndTable(record, table);
  body.insert(body.end(), image.begin(), image.end());
  return body;
}

// Images go back as they came out of a load, in either byte order, to new
// and existing records; a record that another client holds is not
// overwritten; deletions check their number and empty the selection.
TEST(RecordRequestsServerTest, RecordImagesAreSavedAndRecordsDeleted) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner();
    auto other = harness.ConnectAsDesigner();
    q7client::Reply reply;
    ASSERT_TRUE(session->Request(55, PersonItems(1, 11, "Image"), &reply));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(2, RecordAndTable(0, 1), &reply));
    ASSERT_EQ(reply.code(), 0);
    const Bytes image(reply.data.begin() + 2, reply.data.end());

    // A new record from the image: its number comes back.
    ASSERT_TRUE(session->Request(4, ImageBody(-1, 1, image), &reply));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 1}));
    ASSERT_TRUE(session->Request(3, RecordAndTable(1, 1), &reply));
    ASSERT_TRUE(session->Request(52, PersonReadBody(), &reply));
    EXPECT_EQ(reply.data, PersonReadReply(11, "Image"));

    // The same image in the other byte order (first word 256) saved over
    // record 0, which this client holds: it reads the same.
    Bytes foreign = image;
    ASSERT_EQ(SwapRecordBytes(foreign.data(), SInt32(foreign.size()), kSwapToForeign), noErr);
    ASSERT_EQ(platform::ReadBE16(foreign.data()), 256);
    ASSERT_TRUE(session->Request(4, ImageBody(0, 1, foreign), &reply));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 0}));

    // Another client's image of record 0 while it is held: refused, the
    // record unchanged.
    ASSERT_TRUE(session->Request(2, RecordAndTable(0, 1), &reply));
    ASSERT_EQ(platform::ReadBE16(reply.data.data()), 0);
    ASSERT_TRUE(other->Request(55, PersonItems(-1, 99, "Other"), &reply));
    ASSERT_EQ(reply.data, (Bytes{0, 0, 0, 2}));
    ASSERT_TRUE(other->Request(2, RecordAndTable(2, 1), &reply));
    const Bytes otherImage(reply.data.begin() + 2, reply.data.end());
    ASSERT_TRUE(other->Request(4, ImageBody(0, 1, otherImage), &reply));
    EXPECT_EQ(reply.code(), -9967);
    ASSERT_TRUE(session->Request(3, RecordAndTable(0, 1), &reply));
    ASSERT_TRUE(session->Request(52, PersonReadBody(), &reply));
    EXPECT_EQ(reply.data, PersonReadReply(11, "Image")) << "nothing was saved";

    // Images that do not hold together: refused with -1, nothing saved.
    Bytes moreFields = image;
    platform::WriteBE16(moreFields.data() + kImgFieldCount, 3);
    Bytes cut = image;
    cut.resize(cut.size() - 2);
    Bytes offsetOut = image;
    platform::WriteBE16(offsetOut.data() + 8 + 2, 0x7FF0);
    for (const Bytes& bad : {moreFields, cut, offsetOut, Bytes{0, 1, 0}}) {
      ASSERT_TRUE(session->Request(4, ImageBody(-1, 1, bad), &reply));
      EXPECT_EQ(reply.code(), -1);
      EXPECT_EQ(reply.length, 0);
    }

    // Deletions: a number that does not exist, then record 1 with the
    // selection kept (negative table), then record 2, which empties it.
    ASSERT_TRUE(session->Request(8, RecordAndTable(40, 1), &reply));
    EXPECT_EQ(reply.code(), -9963);
    ASSERT_TRUE(session->Request(8, RecordAndTable(kFirstTransactionRecordForTests, 1), &reply));
    EXPECT_EQ(reply.code(), -9963) << "no transaction is open";
    ASSERT_TRUE(session->Request(8, RecordAndTable(1, -1), &reply));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(52, PersonReadBody(), &reply));
    EXPECT_EQ(reply.code(), 0) << "the selection of record 0 was kept";
    ASSERT_TRUE(session->Request(2, RecordAndTable(1, 1), &reply));
    EXPECT_EQ(reply.code(), -10011);
    ASSERT_TRUE(session->Request(9, RecordAndTable(2, 1), &reply));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(52, PersonReadBody(), &reply));
    EXPECT_EQ(reply.code(), -9982) << "the selection was emptied";
    // Record 2 is still locked by the other client's load: left in place.
    ASSERT_TRUE(session->Request(2, RecordAndTable(2, -1), &reply));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_TRUE(other->Request(10, RecordAndTable(2, 1), &reply));
    ASSERT_TRUE(session->Request(9, RecordAndTable(2, 1), &reply));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(2, RecordAndTable(2, 1), &reply));
    EXPECT_EQ(reply.code(), -10011);
    EXPECT_TRUE(session->Close());
    EXPECT_TRUE(other->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// On an API connection 9 deletes the record at the current position, and a
// position outside the selection answers -9954.
TEST(RecordRequestsServerTest, ApiDeletionsWorkOnTheCurrentPosition) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner(true);
    q7client::Reply reply;
    ASSERT_TRUE(session->Request(55, PersonItems(1, 1, "One"), &reply));
    ASSERT_TRUE(session->Request(55, PersonItems(1, 2, "Two"), &reply));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(9, RecordAndTable(0, 1), &reply));
    EXPECT_EQ(reply.code(), -9954) << "nothing selected";
    ASSERT_TRUE(session->Request(3, RecordAndTable(1, 1), &reply));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(10, RecordAndTable(1, 1), &reply));
    // The body names record 0; the position holds record 1.
    ASSERT_TRUE(session->Request(9, RecordAndTable(0, 1), &reply));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(2, RecordAndTable(1, 1), &reply));
    EXPECT_EQ(reply.code(), -10011);
    ASSERT_TRUE(session->Request(2, RecordAndTable(0, 1), &reply));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_TRUE(session->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// Bodies short of their layout, counts beyond the body, table numbers
// outside 1..1 and field numbers outside 1..2 are answered in step and leave
// the connection serving; 128 answers 0 whatever its body names.
TEST(RecordRequestsServerTest, HostileBodiesAreAnsweredInStep) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner();
    q7client::Reply reply;
    ASSERT_TRUE(session->Request(55, PersonItems(1, 3, "Row"), &reply));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(3, RecordAndTable(0, 1), &reply));
    ASSERT_EQ(reply.code(), 0);

    Bytes cutItem = PersonItems(1, 4, "Cut");
    cutItem.pop_back();
    Bytes longText = {0, 1, 0, 2, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
    Bytes wrongType = {0, 1, 0, 1, 0, 8, 0, 5};
    auto Cat = [](Bytes a, const Bytes& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    auto Related = [](SInt32 record, SInt16 table) {
      return q7client::LoadWithRelationsBody(record, table, 1, 1, {});
    };
    auto DeepPath = [] {
      Bytes body = q7client::FieldRelationOptionsBody(3, 3, 1, 1);
      body[9] = 99;  // the depth word
      return body;
    };
    struct Row {
      const char* what;
      SInt16 code;
      Bytes body;
      SInt16 error;
    };
    const std::vector<Row> rows = {
        {"2 short", 2, {0, 0, 0, 0, 0}, -1},
        {"3 short", 3, {}, -1},
        {"10 short", 10, {0, 0}, -1},
        {"52 short", 52, {0, 1}, -1},
        {"52 count beyond the body", 52, {0, 3, 0, 1, 0, 1}, -1},
        {"54 short", 54, {0}, -1},
        {"55 short", 55, {}, -1},
        {"4 short", 4, {0, 0, 0, 0, 0}, -1},
        {"8 short", 8, {0, 0, 0, 0}, -1},
        {"9 short", 9, {}, -1},
        {"4 table 0", 4, RecordAndTable(-1, 0), -9972},
        {"4 table -1", 4, RecordAndTable(-1, -1), -9972},
        {"8 table count + 1", 8, RecordAndTable(0, 2), -9972},
        {"9 table 32767", 9, RecordAndTable(0, 32767), -9972},
        {"8 table -32767", 8, RecordAndTable(0, -32767), -9972},
        {"2 table 0", 2, RecordAndTable(0, 0), -9972},
        {"3 table count + 1", 3, RecordAndTable(0, 2), -9972},
        {"10 table 32767", 10, RecordAndTable(0, 32767), -9972},
        {"10 table -2", 10, RecordAndTable(0, -2), -9972},
        {"52 table -1", 52, {0, 1, 0xFF, 0xFF, 0, 1}, -9972},
        {"52 table 32767", 52, {0, 1, 0x7F, 0xFF, 0, 1}, -9972},
        {"52 field 0", 52, {0, 1, 0, 1, 0, 0}, -9971},
        {"52 field count + 1", 52, {0, 1, 0, 1, 0, 3}, -9971},
        {"54 table 0", 54, PersonItems(0, 1, "x"), -9972},
        {"55 table count + 1", 55, PersonItems(2, 1, "x"), -9972},
        {"54 field 0", 54, {0, 1, 0, 0, 0, 9, 0, 0, 0, 1}, -9971},
        {"55 field count + 1", 55, {0, 1, 0, 3, 0, 9, 0, 0, 0, 1}, -9971},
        {"54 type word not the field's", 54, wrongType, -9966},
        {"54 item cut short", 54, cutItem, -1},
        {"55 text length beyond the body", 55, longText, -1},
        {"2 record beyond the table", 2, RecordAndTable(5, 1), -39},
        {"2 negative record", 2, RecordAndTable(-7, 1), -39},
        {"89 short", 89, RecordAndTable(0, 1), -1},
        {"89 bit set cut short", 89, Cat(RecordAndTable(0, 1), Bytes(33, 0)), -1},
        {"89 table 0", 89, Related(0, 0), -9972},
        {"89 table count + 1", 89, Related(0, 2), -9972},
        {"89 table 32767", 89, Related(0, 32767), -9972},
        {"89 table -2", 89, Related(0, -2), -9972},
        {"89 record beyond the table", 89, Related(5, 1), -10503},
        {"89 negative record", 89, Related(-1, 1), -39},
        {"64 short", 64, {0, 1}, -1},
        {"64 count beyond the body", 64, {0, 2, 0, 1, 0, 1, 0, 1}, -1},
        {"64 table 0", 64, {0, 1, 0, 0, 0, 1, 0, 1}, -9972},
        {"64 table 32767", 64, {0, 1, 0x7F, 0xFF, 0, 1, 0, 1}, -9972},
        {"64 pair table -1", 64, {0, 1, 0, 1, 0xFF, 0xFF, 0, 1}, -9972},
        {"64 pair table count + 1", 64, {0, 1, 0, 1, 0, 2, 0, 1}, -9972},
        {"64 pair field 0", 64, {0, 1, 0, 1, 0, 1, 0, 0}, -9971},
        {"64 pair field count + 1", 64, {0, 1, 0, 1, 0, 1, 0, 3}, -9971},
        {"141 short", 141, {0}, -1},
        {"141 count beyond the body", 141, {0, 9, 0, 1, 0, 1, 0, 1}, -1},
        {"141 table -1", 141, {0, 1, 0xFF, 0xFF, 0, 1, 0, 1}, -9972},
        {"141 pair field count + 1", 141, {0, 1, 0, 1, 0, 1, 0, 3, 0}, -9971},
        {"141 format cut short", 141, {0, 1, 0, 1, 0, 1, 0, 1, 4, '1'}, -1},
        {"128 three bytes", 128, {1, 1, 1}, 0},
        {"128 empty", 128, {}, 0},
        {"128 table 32767", 128, q7client::FieldRelationOptionsBody(3, 3, 32767, 1), 0},
        {"128 table 0", 128, q7client::FieldRelationOptionsBody(3, 3, 0, 1), 0},
        {"128 field count + 1", 128, q7client::FieldRelationOptionsBody(3, 3, 1, 3), 0},
        {"128 depth beyond the path", 128, DeepPath(), 0},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      ASSERT_TRUE(session->Request(row.code, row.body, &reply));
      EXPECT_EQ(reply.code(), row.error);
      EXPECT_EQ(reply.length, 0);
    }
    // Nothing of the refused saves reached the record.
    ASSERT_TRUE(session->Request(52, PersonReadBody(), &reply));
    EXPECT_EQ(reply.code(), 0);
    EXPECT_EQ(reply.data, PersonReadReply(3, "Row"));
    EXPECT_TRUE(session->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

// ---- The sample database: [Invoices]Customer related to [Customers]ID ----

using apptest::kSampleCustomers;
using apptest::kSampleInvoices;

// A 55 body: the table (negated: the number comes back), then per value its
// field number and item.
Bytes SampleSaveBody(SInt16 table,
                     const std::vector<std::pair<SInt16, q7client::FieldValue>>& values) {
  Bytes body;
  RecordServerPut16(&body, SInt16(-table));
  for (const auto& [field, value] : values) {
    RecordServerPut16(&body, field);
    q7client::AppendFieldValueItem(&body, value);
  }
  return body;
}
// The record number a 55 answered (-1 when it failed).
SInt32 SampleSaved(q7client::ClientSession& session, const Bytes& body) {
  q7client::Reply reply;
  EXPECT_TRUE(session.Request(55, body, &reply));
  EXPECT_EQ(reply.code(), 0);
  return reply.data.size() == 4 ? SInt32(platform::ReadBE32(reply.data.data())) : -1;
}
std::array<UInt8, 32> SampleTablesOff(std::vector<SInt32> tables) {
  std::array<UInt8, 32> bits{};
  for (SInt32 t : tables) bits[size_t(31 - t / 8)] |= UInt8(1 << (t % 8));
  return bits;
}
// 130's body: the same bit set.
Bytes SampleTableBitSet(std::vector<SInt32> tables) {
  const std::array<UInt8, 32> bits = SampleTablesOff(std::move(tables));
  return Bytes(bits.begin(), bits.end());
}

// Over the sample, in full and API mode: 128 makes the invoice's customer
// follow it (or not), 89 answers the invoice's image with one entry for the
// customer, 64 reads the customer's fields through the invoice unless 130
// left Customers alone, and 141 sends the values as texts.
TEST(RecordRequestsServerTest, RelatedRecordsOfTheSample) {
  ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  for (bool api : {false, true}) {
    SCOPED_TRACE(api ? "API connection" : "full connection");
    auto session = harness.ConnectAsDesigner(api);
    q7client::Reply reply;
    const SInt32 id = api ? 20 : 10;
    const std::string name = api ? "Api customer" : "Full customer";
    const SInt32 customer = SampleSaved(
        *session, SampleSaveBody(kSampleCustomers,
                                 {{1, q7client::IntegerValue(q7client::kFieldLongint, id)},
                                  {2, q7client::AlphaValue(name)},
                                  {3, q7client::DateFieldValue(15, 3, 2022)},
                                  {5, q7client::IntegerValue(q7client::kFieldBoolean, 1)},
                                  {6, q7client::BytesValue(q7client::kFieldText, "notes")}}));
    ASSERT_GE(customer, 0);
    const SInt32 invoice = SampleSaved(
        *session, SampleSaveBody(kSampleInvoices,
                                 {{1, q7client::IntegerValue(q7client::kFieldLongint, 500 + id)},
                                  {2, q7client::IntegerValue(q7client::kFieldLongint, id)}}));
    ASSERT_GE(invoice, 0);
    ASSERT_TRUE(session->Request(2, RecordAndTable(invoice, -kSampleInvoices), &reply));
    ASSERT_EQ(reply.code(), 0);
    const Bytes invoiceImage(reply.data.begin() + 2, reply.data.end());

    // The relation field's many-to-one direction automatic, then manual.
    struct Case {
      const char* what;
      Bytes options;
      std::array<UInt8, 32> off;
      size_t entries;
    };
    const std::vector<Case> cases = {
        {"automatic", q7client::FieldRelationOptionsBody(3, 0, kSampleInvoices, 2), {}, 1},
        {"Customers left alone by the body",
         q7client::FieldRelationOptionsBody(3, 0, kSampleInvoices, 2),
         SampleTablesOff({kSampleCustomers}), 0},
        {"manual", q7client::FieldRelationOptionsBody(2, 0, kSampleInvoices, 2), {}, 0},
        {"every relation automatic for the process",
         q7client::ProcessRelationOptionsBody(1, 0),
         {},
         1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      ASSERT_TRUE(session->Request(128, c.options, &reply));
      EXPECT_EQ(reply.code(), 0);
      EXPECT_EQ(reply.length, 0);
      ASSERT_TRUE(session->Request(
          89, q7client::LoadWithRelationsBody(invoice, kSampleInvoices, 1, 0, c.off), &reply));
      ASSERT_EQ(reply.code(), 0);
      q7client::LoadedRecord loaded;
      ASSERT_TRUE(q7client::ParseLoadedRecordWithRelations(reply.data, &loaded));
      EXPECT_FALSE(loaded.locked);
      EXPECT_EQ(loaded.image, invoiceImage);
      ASSERT_EQ(loaded.related.size(), c.entries);
      if (c.entries == 1) {
        EXPECT_EQ(loaded.related[0], (q7client::RelatedRecord{kSampleCustomers, customer, 0, 0}));
      }
    }
    ASSERT_TRUE(session->Request(128, q7client::ProcessRelationOptionsBody(0, 0), &reply));
    // The loads left the invoice and its customer current and locked.
    ASSERT_TRUE(session->Request(10, RecordAndTable(invoice, kSampleInvoices), &reply));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(128, q7client::FieldRelationOptionsBody(3, 0, kSampleInvoices, 2),
                                 &reply));

    // 64 from a second connection, which has no customer current of its own.
    auto reader = harness.ConnectAsDesigner(api);
    ASSERT_TRUE(
        reader->Request(128, q7client::FieldRelationOptionsBody(3, 0, kSampleInvoices, 2), &reply));
    ASSERT_TRUE(reader->Request(3, RecordAndTable(invoice, kSampleInvoices), &reply));
    ASSERT_EQ(reply.code(), 0);
    const Bytes fields =
        q7client::RelatedFieldsBody(kSampleInvoices, {{kSampleInvoices, 1}, {kSampleCustomers, 2}});
    ASSERT_TRUE(reader->Request(130, SampleTableBitSet({kSampleCustomers}), &reply));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(reader->Request(64, fields, &reply));
    EXPECT_EQ(reply.code(), 0);
    std::vector<q7client::FieldValue> values;
    ASSERT_TRUE(q7client::ParseItemsWithOffsets(reply.data, 2, &values));
    EXPECT_EQ(values[0], q7client::IntegerValue(q7client::kFieldLongint, 500 + id));
    EXPECT_EQ(values[1], q7client::AlphaValue("")) << "130 left Customers alone";
    ASSERT_TRUE(reader->Request(130, SampleTableBitSet({}), &reply));
    ASSERT_TRUE(reader->Request(64, fields, &reply));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_TRUE(q7client::ParseItemsWithOffsets(reply.data, 2, &values));
    EXPECT_EQ(values[1], q7client::AlphaValue(name));

    // 141: the date in format 2 and in format 1 (empty), the boolean as its
    // word, the longint as digits and through a number format; the text
    // comes raw.
    ASSERT_TRUE(reader->Request(141,
                                q7client::FormattedFieldsBody(kSampleInvoices,
                                                              {{kSampleCustomers, 3},
                                                               {kSampleCustomers, 3},
                                                               {kSampleCustomers, 5},
                                                               {kSampleInvoices, 1},
                                                               {kSampleCustomers, 6},
                                                               {kSampleInvoices, 1}},
                                                              {"2", "", "", "", "", "##0.00"}),
                                &reply));
    EXPECT_EQ(reply.code(), 0);
    ASSERT_TRUE(q7client::ParseItemsWithOffsets(reply.data, 6, &values));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(values[i].type, q7client::kFieldAlpha) << i;
    EXPECT_NE(values[0].text, values[1].text) << "format 2 is not format 1";
    EXPECT_NE(values[0].text.find("2022"), std::string::npos) << values[0].text;
    EXPECT_FALSE(values[2].text.empty());
    EXPECT_EQ(values[3].text, std::to_string(500 + id));
    EXPECT_EQ(values[4], q7client::BytesValue(q7client::kFieldText, "notes"));
    EXPECT_EQ(values[5], q7client::AlphaValue(std::to_string(500 + id) + ".00"))
        << "through the number format";

    // The reader holds the invoice: the first connection reads it read-only.
    ASSERT_TRUE(session->Request(3, RecordAndTable(invoice, kSampleInvoices), &reply));
    ASSERT_TRUE(session->Request(64, fields, &reply));
    EXPECT_EQ(reply.code(), -4444);
    ASSERT_TRUE(session->Request(
        89, q7client::LoadWithRelationsBody(invoice, kSampleInvoices, 1, 0, {}), &reply));
    q7client::LoadedRecord held;
    ASSERT_TRUE(q7client::ParseLoadedRecordWithRelations(reply.data, &held));
    EXPECT_TRUE(held.locked);

    // A deleted invoice.
    const SInt32 gone = SampleSaved(
        *session,
        SampleSaveBody(kSampleInvoices, {{1, q7client::IntegerValue(q7client::kFieldLongint, 1)}}));
    ASSERT_TRUE(session->Request(3, RecordAndTable(gone, kSampleInvoices), &reply));
    ASSERT_TRUE(session->Request(8, RecordAndTable(gone, kSampleInvoices), &reply));
    ASSERT_EQ(reply.code(), 0);
    ASSERT_TRUE(session->Request(
        89, q7client::LoadWithRelationsBody(gone, kSampleInvoices, 1, 0, {}), &reply));
    EXPECT_EQ(reply.code(), -10011);
    EXPECT_EQ(reply.length, 0);
    EXPECT_TRUE(reader->Close());
    EXPECT_TRUE(session->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
