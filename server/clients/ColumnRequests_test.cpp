// The column transfer requests' pieces that need no database (how each
// value of a written column is read by the pair of the field's type and the
// client's value type, and when a long loop pauses for a connecting
// client), and the typed rows of 189 served in process to a client over
// the loopback component, where a test can change the structure while the
// transfer runs.
#include "server/clients/ColumnRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/index/aggregate/AggregateSelection.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/structure/FieldDescriptor.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientServerState.h"
#include "shell/ProcessTable.h"
#include "shell/ShellTestSupport.h"

namespace server {
namespace {

using Bytes = std::vector<UInt8>;

Bytes ColumnsTestX80(double value) {
  const extended80 x = platform::DoubleToX80(value);
  Bytes bytes(10);
  std::memcpy(bytes.data(), &x, 10);
  return bytes;
}
Bytes ColumnsTestCat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes ColumnsTestChars(size_t n, UInt8 c) { return Bytes(n, c); }

// What a row stores: which member of the value, and what it holds.
enum class Stored { kNothing, kAlpha, kBytes, kReal, kWord, kLong, kWide, kDate };

struct ValueRow {
  const char* name;
  UInt8 fieldType;
  SInt16 valueType;
  Bytes wire;  // exactly the bytes the value takes
  Stored stored;
  double expected = 0;    // kReal, kWord, kLong, kWide
  std::string text = "";  // kAlpha, kBytes
};

// Each row's value is followed by a marker: a count one byte wrong reads
// the marker out of step, as the next column of a real body would be.
TEST(ColumnValueReadTest, EachPairTakesItsBytesAndStoresItsValue) {
  const Bytes kDate = {0, 15, 0, 3, 0x07, 0xE6};
  const std::vector<ValueRow> rows = {
      {"alpha, length byte", kFieldAlpha, 0, {3, 'A', 'b', 'c'}, Stored::kAlpha, 0, "Abc"},
      {"alpha, string array", kFieldAlpha, 21, {1, 'z'}, Stored::kAlpha, 0, "z"},
      {"alpha, int16 length", kFieldAlpha, 2, {0, 2, 'h', 'i'}, Stored::kAlpha, 0, "hi"},
      {"alpha cut to 80, all read", kFieldAlpha, 18,
       ColumnsTestCat({0, 85}, ColumnsTestChars(85, 'x')), Stored::kAlpha, 0, std::string(80, 'x')},
      {"text, length byte", kFieldText, 0, {2, 'o', 'k'}, Stored::kBytes, 0, "ok"},
      {"text, string array", kFieldText, 21, {0}, Stored::kBytes, 0, ""},
      {"text, int16 length", kFieldText, 2, {0, 3, 'a', 'b', 'c'}, Stored::kBytes, 0, "abc"},
      {"text, text array", kFieldText, 18, {0, 1, 'q'}, Stored::kBytes, 0, "q"},
      {"real, extended", kFieldReal, 1, ColumnsTestX80(2.5), Stored::kReal, 2.5},
      {"real, real array", kFieldReal, 14, ColumnsTestX80(-1.25), Stored::kReal, -1.25},
      {"real from integer", kFieldReal, 8, {0xFF, 0xFE}, Stored::kReal, -2},
      {"real from integer array", kFieldReal, 15, {0, 7}, Stored::kReal, 7},
      {"real from longint", kFieldReal, 9, {0xFF, 0xFE, 0xEE, 0x90}, Stored::kReal, -70000},
      {"real from time", kFieldReal, 11, {0, 0, 0, 60}, Stored::kReal, 60},
      {"real from longint array", kFieldReal, 16, {0, 1, 0, 0}, Stored::kReal, 65536},
      {"integer", kFieldInteger, 8, {0x12, 0x34}, Stored::kWord, 0x1234},
      {"integer array", kFieldInteger, 15, {0xFF, 0xFF}, Stored::kWord, -1},
      {"integer from longint, low 16 bits",
       kFieldInteger,
       9,
       {0, 1, 0x23, 0x45},
       Stored::kWord,
       0x2345},
      {"integer from longint array", kFieldInteger, 16, {0, 0, 0, 9}, Stored::kWord, 9},
      {"integer from real, rounded", kFieldInteger, 1, ColumnsTestX80(2.6), Stored::kWord, 3},
      {"integer from real array", kFieldInteger, 14, ColumnsTestX80(-4.2), Stored::kWord, -4},
      {"longint from integer, sign-extended", kFieldLongint, 8, {0xFF, 0xFE}, Stored::kLong, -2},
      {"time from integer array", kFieldTime, 15, {0, 5}, Stored::kLong, 5},
      {"longint", kFieldLongint, 9, {0, 1, 0, 0}, Stored::kLong, 65536},
      {"longint from time", kFieldLongint, 11, {0xFF, 0xFF, 0xFF, 0xFD}, Stored::kLong, -3},
      {"time from longint array", kFieldTime, 16, {0, 0, 1, 0}, Stored::kLong, 256},
      {"longint from real, rounded", kFieldLongint, 1, ColumnsTestX80(7.4), Stored::kLong, 7},
      {"time from real array", kFieldTime, 14, ColumnsTestX80(99.5), Stored::kLong, 100},
      {"picture", kFieldPicture, 3, {0, 0, 0, 2, 0xAB, 0xCD}, Stored::kBytes, 0, "\xAB\xCD"},
      {"picture array", kFieldPicture, 19, {0, 0, 0, 1, 'p'}, Stored::kBytes, 0, "p"},
      {"picture from BLOB", kFieldPicture, 30, {0, 0, 0, 0}, Stored::kBytes, 0, ""},
      {"picture, negative length: empty",
       kFieldPicture,
       31,
       {0xFF, 0xFF, 0xFF, 0xFB},
       Stored::kBytes,
       0,
       ""},
      {"date", kFieldDate, 4, kDate, Stored::kDate},
      {"date array", kFieldDate, 17, kDate, Stored::kDate},
      {"boolean", kFieldBoolean, 6, {0, 1}, Stored::kWord, 1},
      {"boolean array", kFieldBoolean, 22, {0, 0}, Stored::kWord, 0},
      // The 8-byte integer field.
      {"8-byte integer",
       kFieldInteger64,
       25,
       {0x80, 0, 0, 0, 0, 0, 0, 1},
       Stored::kWide,
       double(INT64_MIN + 1)},
      {"8-byte integer array",
       kFieldInteger64,
       26,
       {0, 0, 0, 1, 0, 0, 0, 0},
       Stored::kWide,
       4294967296.0},
      {"8-byte integer from real: 8 bytes, unchanged", kFieldInteger64, 1, Bytes(8, 0x41),
       Stored::kNothing},
      {"8-byte integer from real array", kFieldInteger64, 14, Bytes(8, 0x41), Stored::kNothing},
      {"8-byte integer from integer", kFieldInteger64, 8, {0xFF, 0xF0}, Stored::kWide, -16},
      {"8-byte integer from integer array", kFieldInteger64, 15, {0, 16}, Stored::kWide, 16},
      {"8-byte integer from longint",
       kFieldInteger64,
       9,
       {0xFF, 0xFF, 0xFF, 0},
       Stored::kWide,
       -256},
      {"8-byte integer from longint array", kFieldInteger64, 16, {0, 0, 1, 0}, Stored::kWide, 256},
      // 8-byte integer values take their bytes whatever the field.
      {"longint skips an 8-byte integer", kFieldLongint, 25, Bytes(8, 1), Stored::kNothing},
      {"alpha skips an 8-byte integer array", kFieldAlpha, 26, Bytes(8, 2), Stored::kNothing},
      {"real skips an 8-byte integer", kFieldReal, 25, Bytes(8, 3), Stored::kNothing},
      // Any other pair reads nothing.
      {"integer with a string", kFieldInteger, 0, {}, Stored::kNothing},
      {"boolean with an integer", kFieldBoolean, 8, {}, Stored::kNothing},
      {"date with a longint", kFieldDate, 9, {}, Stored::kNothing},
      {"BLOB field", kFieldBlob, 30, {}, Stored::kNothing},
      {"subtable field", kFieldSubtable, 9, {}, Stored::kNothing},
      {"alpha with a real", kFieldAlpha, 1, {}, Stored::kNothing},
  };
  const Bytes kMarker = {0x7E, 0x5A};
  for (const ValueRow& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes body = ColumnsTestCat(row.wire, kMarker);
    RequestBodyReader reader(body.data(), SInt32(body.size()));
    ColumnValueRead in;
    ASSERT_TRUE(ReadColumnValue(&reader, row.fieldType, row.valueType, &in));
    SInt16 marker = 0;
    ASSERT_TRUE(reader.ReadInt16(&marker));
    EXPECT_EQ(marker, 0x7E5A) << "the value took a wrong number of bytes";
    EXPECT_EQ(in.store, row.stored != Stored::kNothing);
    const FieldValue& v = in.value;
    switch (row.stored) {
      case Stored::kNothing: break;
      case Stored::kAlpha:
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]), row.text);
        break;
      case Stored::kBytes:
        EXPECT_EQ(std::string(in.bytes.begin(), in.bytes.end()), row.text);
        break;
      case Stored::kReal: EXPECT_EQ(v.real, row.expected); break;
      case Stored::kWord: EXPECT_EQ(v.word, SInt16(row.expected)); break;
      case Stored::kLong: EXPECT_EQ(v.longValue, SInt32(row.expected)); break;
      case Stored::kWide: EXPECT_EQ(double(v.wide), row.expected); break;
      case Stored::kDate:
        EXPECT_EQ(v.day, 15);
        EXPECT_EQ(v.month, 3);
        EXPECT_EQ(v.year, 2022);
        break;
    }
  }
}

// A value that runs past the body, or a negative length, fails the read.
TEST(ColumnValueReadTest, ValuesPastTheBodyFail) {
  struct Row {
    const char* name;
    UInt8 fieldType;
    SInt16 valueType;
    Bytes wire;
  };
  const std::vector<Row> rows = {
      {"extended real cut short", kFieldReal, 1, Bytes(9, 0)},
      {"text longer than the body", kFieldText, 2, {0, 5, 'a'}},
      {"negative text length", kFieldText, 2, {0x80, 0}},
      {"alpha length byte past the end", kFieldAlpha, 0, {4, 'a', 'b'}},
      {"picture longer than the body", kFieldPicture, 3, {0, 0, 0, 9, 1}},
      {"8-byte integer skipped past the end", kFieldBoolean, 25, Bytes(7, 0)},
      {"date cut short", kFieldDate, 4, {0, 1, 0, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RequestBodyReader reader(row.wire.data(), SInt32(row.wire.size()));
    ColumnValueRead in;
    EXPECT_FALSE(ReadColumnValue(&reader, row.fieldType, row.valueType, &in));
  }
}

// A loop pauses only after 61 ticks of work, and only when a connection
// came within the last 4 ticks; tick arithmetic wraps.
TEST(ColumnThrottleTest, PausesForARecentConnectionAfterEnoughWork) {
  struct Row {
    const char* name;
    UInt32 stamp, now, lastConnection;
    SInt32 expected;
  };
  const std::vector<Row> rows = {
      {"60 ticks of work", 1000, 1060, 1059, 0},
      {"61 ticks, connection 1 tick ago", 1000, 1061, 1060, 120},
      {"61 ticks, connection 3 ticks ago", 1000, 1061, 1058, 120},
      {"61 ticks, connection 4 ticks ago", 1000, 1061, 1057, 0},
      {"no connection yet", 1000, 2000, 0, 0},
      {"work across the tick counter's wrap", 0xFFFFFFF0u, 0x2Du, 0x2Cu, 120},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ThrottleSleepTicks(row.stamp, row.now, row.lastConnection, 120), row.expected);
  }
  EXPECT_EQ(ThrottleSleepTicks(0, 100, 99, kColumnsWriteThrottleSleepTicks), 60);
}

// ---- 189 in process ----

// The engine's side: a data file with one table of the six-field kind
// (Name alpha 30, Id longint, Price real, Day date, Flag boolean, Memo
// text), made and removed around each test.
class ColumnsEngineTable : public SelectionTest {
 public:
  void TestBody() override {}
  void Start() { SetUp(); }
  void Stop() { TearDown(); }
  SInt16 AddSixFieldTable() { return AddTable(recordtest::SixFieldTable(0)); }
};

// The record of a typed-rows test: its name, id and price.
struct ColumnsRowRecord {
  std::string name;
  SInt32 id;
  double price;
};

// The field 189 sees change type after this many loads (0: never).
int gColumnsLoadsBeforeTypeChange = 0;
SInt16 gColumnsChangingTable = 0;

void ColumnsChangeTypeOnLoad(SInt16 table, SInt32, bool, bool) {
  if (gColumnsLoadsBeforeTypeChange <= 0 || table != gColumnsChangingTable) return;
  if (--gColumnsLoadsBeforeTypeChange == 0)
    OpenTableStructures().Structure(table)->Field(2).SetType(kFieldReal);
}

class ColumnRowsInProcessTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    engine_.Start();
    ASSERT_FALSE(HasFatalFailure());
    table_ = engine_.AddSixFieldTable();
    std::vector<SInt32> numbers;
    for (const ColumnsRowRecord& r : records_) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      TableStructure& s = *OpenTableStructures().Structure(table_);
      FieldValue name, id, price;
      name.alpha[0] = UInt8(r.name.size());
      std::memcpy(name.alpha + 1, r.name.data(), r.name.size());
      id.longValue = r.id;
      price.real = r.price;
      RecordBuffer& b = *GetTableState(table_)->record;
      ASSERT_EQ(SetRecordFieldValue(s, b, 1, name), noErr);
      ASSERT_EQ(SetRecordFieldValue(s, b, 2, id), noErr);
      ASSERT_EQ(SetRecordFieldValue(s, b, 3, price), noErr);
      ASSERT_EQ(SaveNewRecord(table_), noErr);
      numbers.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    // The selection lists the records backwards.
    std::reverse(numbers.begin(), numbers.end());
    ASSERT_EQ(SelectionFromList(table_, numbers.data(), SInt32(numbers.size())), noErr);
    InstallColumnRequests();
    gColumnsChangingTable = table_;
    savedRelated_ = RecordLayerHooks().relatedRecords;
    RecordLayerHooks().relatedRecords = ColumnsChangeTypeOnLoad;
    channel_ = ConnectAccepted();
    MarkLoggedIn(channel_);
  }
  void TearDown() override {
    RecordLayerHooks().relatedRecords = savedRelated_;
    gColumnsLoadsBeforeTypeChange = 0;
    ClientProcessFixture::TearDown();
    engine_.Stop();
  }
  // 189 over the table: Name, Id and Price from `first`, `rows` rows.
  test::ClientReply Rows(SInt32 first, SInt32 rows) {
    std::vector<UInt8> body(24);
    platform::WriteBE16(&body[0], 3);
    platform::WriteBE16(&body[2], UInt16(table_));
    platform::WriteBE32(&body[4], UInt32(first));
    platform::WriteBE32(&body[8], UInt32(rows));
    for (int c = 0; c < 3; ++c) {
      platform::WriteBE16(&body[12 + 4 * c], UInt16(table_));
      platform::WriteBE16(&body[14 + 4 * c], UInt16(c + 1));
    }
    SendRequest(channel_, kSelectionToRowsRequest, body);
    test::ClientReply reply;
    EXPECT_TRUE(ReadReply(channel_, &reply));
    return reply;
  }

  ColumnsEngineTable engine_;
  SInt16 table_ = 0;
  SInt32 channel_ = 0;
  RelatedRecordsHook savedRelated_ = nullptr;
  const std::vector<ColumnsRowRecord> records_ = {{"Ada", 10, 2.5}, {"Bo", -20, -1.0}};
};

// The rows of records 1 and 0 (the selection's order): the current record,
// then the alpha, the longint and the real as an 8-byte double.
TEST_F(ColumnRowsInProcessTest, RowsCarryRecordNumbersAndDoubles) {
  const test::ClientReply reply = Rows(0, 5);
  ASSERT_EQ(reply.error, 0);
  const Bytes rows = {
      0,    9,    1,                                              // alpha, longint, real
      0,    0,    0, 1, 2, 'B', 'o', 0xFF, 0xFF, 0xFF, 0xEC,      // record 1
      0xBF, 0xF0, 0, 0, 0, 0,   0,   0,                           // -1.0
      0,    0,    0, 0, 3, 'A', 'd', 'a',  0,    0,    0,    10,  // record 0
      0x40, 0x04, 0, 0, 0, 0,   0,   0,                           // 2.5
  };
  ASSERT_GE(reply.data.size(), rows.size() + 2);
  EXPECT_EQ(Bytes(reply.data.begin(), reply.data.begin() + rows.size()), rows);
  EXPECT_EQ(Bytes(reply.data.end() - 2, reply.data.end()), (Bytes{0, 0}));
}

// A field whose type changes while the rows are written makes the header
// wrong for the rows after it: the request answers error 0 with no data.
// A change before the first row's values is caught as well.
TEST_F(ColumnRowsInProcessTest, AFieldWhoseTypeChangesStopsTheTransfer) {
  for (int loads : {2, 1}) {
    SCOPED_TRACE(loads);
    OpenTableStructures().Structure(table_)->Field(2).SetType(kFieldLongint);
    gColumnsLoadsBeforeTypeChange = loads;
    const test::ClientReply reply = Rows(0, 2);
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);
    EXPECT_TRUE(reply.data.empty());
  }
  // Unchanged, the same request has its rows.
  OpenTableStructures().Structure(table_)->Field(2).SetType(kFieldLongint);
  EXPECT_GT(Rows(0, 2).data.size(), 2u);
}

// ---- The aggregate walk makes way for a connecting client ----

// Each record the walk visits costs one tick of the virtual clock, and a
// client connects when the walk reaches record `connectAt` (0: never).
platform::ManualClock* gAggregateThrottleClock = nullptr;
SInt32 gAggregateThrottleSteps = 0;
SInt32 gAggregateThrottleConnectAt = 0;

void AggregateThrottleStep(UInt32* stamp) {
  gAggregateThrottleClock->AdvanceTicks(1);
  if (++gAggregateThrottleSteps == gAggregateThrottleConnectAt) LastClientStartTick = ::TickCount();
  ThrottleEngineLongLoop(stamp);
}

class AggregateThrottleTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    engine_.Start();
    ASSERT_FALSE(HasFatalFailure());
    table_ = engine_.AddSixFieldTable();
    std::vector<SInt32> numbers;
    for (SInt32 id = 1; id <= kRecords; ++id) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      FieldValue value;
      value.longValue = id;
      ASSERT_EQ(SetRecordFieldValue(*OpenTableStructures().Structure(table_),
                                    *GetTableState(table_)->record, 2, value),
                noErr);
      ASSERT_EQ(SaveNewRecord(table_), noErr);
      numbers.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    ASSERT_EQ(SelectionFromList(table_, numbers.data(), SInt32(numbers.size())), noErr);
    gAggregateThrottleClock = &clock_;
    YieldHooks().longLoopStep = AggregateThrottleStep;
  }
  void TearDown() override {
    YieldHooks().longLoopStep = nullptr;
    LastClientStartTick = 0;
    gAggregateThrottleClock = nullptr;
    SchedulerFixture::TearDown();
    engine_.Stop();
  }

  static constexpr SInt32 kRecords = 100;
  ColumnsEngineTable engine_;
  SInt16 table_ = 0;
};

// The sum over 100 records in a process of its own: it pauses 120 ticks
// once, when a client connected within the last 4 ticks after 61 ticks of
// work, and its result is the same either way.
TEST_F(AggregateThrottleTest, TheWalkOverRecordsPausesForARecentConnection) {
  struct Row {
    const char* name;
    SInt32 connectAt;
    bool pauses;
  };
  const std::vector<Row> rows = {
      {"no client connects", 0, false},
      {"a client connected early in the walk", 10, false},
      {"a connection 4 ticks old when the work reaches 61 ticks", 57, false},
      {"a connection 3 ticks old when the work reaches 61 ticks", 58, true},
      {"a client connects later in the walk", 80, true},
  };
  double sum = 0;
  OSErr err = noErr;
  bool done = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    gAggregateThrottleSteps = 0;
    gAggregateThrottleConnectAt = row.connectAt;
    LastClientStartTick = 0;
    sum = -1;
    err = 1;
    done = false;
    const UInt32 start = ::TickCount();
    ASSERT_NE(shell::NewProcessEntry(
                  [&] {
                    err = AggregateSelection(kAggregateSum, table_, 2, kAggregateNoRecordLeftOut, 0,
                                             &sum);
                    done = true;
                  },
                  100000, 0, 0),
              0);
    // While it sleeps only the clock's own steps wake it.
    SInt32 waited = 0;
    while (!done && waited < 1000) {
      clock_.AdvanceTicks(1);
      ++waited;
      Walk();
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(err, noErr);
    EXPECT_EQ(sum, kRecords * (kRecords + 1) / 2);
    EXPECT_EQ(gAggregateThrottleSteps, kRecords);
    if (row.pauses) {
      EXPECT_GE(waited, kColumnsThrottleSleepTicks - 1);
      EXPECT_LE(waited, kColumnsThrottleSleepTicks + 1);
    } else {
      EXPECT_LE(waited, 1);
    }
    EXPECT_EQ(::TickCount() - start, UInt32(kRecords + waited));
  }
}

}  // namespace
}  // namespace server
