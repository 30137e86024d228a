/*
 * Runs record sets against real driver calls and checks the rows, results and number of calls that
 * come back. Most tests share one connected database and take the path prepare, add parameters,
 * execute, add columns, fetch. A call counter is made or cleared just before the step under test,
 * so setup calls don't count. Some tests connect to a shim source for behaviour the ordinary
 * source does not show, and one replaces the driver's SQLGetData entry to control the pieces
 * served. The last test runs a statement inside a scheduled process on a clock that it advances
 * itself.
 */
#include "server/services/odbc/CODBCRecordSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/OdbcTestSupport.h"
#include "server/services/odbc/OdbcText.h"
#include "shell/ShellTestSupport.h"

namespace {

using server::odbc::test::kShimDataSource;
using server::odbc::test::kTestDataSource;
using server::odbc::test::OdbcCallCounter;

class CODBCRecordSetTest : public server::odbc::test::OdbcSourcesTest {
 protected:
  // The base SetUp must run first, since the connection is made to a source the base fixture
  // provides. The fatal check stops a test from running on a database that never connected.
  void SetUp() override {
    OdbcSourcesTest::SetUp();
    ASSERT_EQ(db_.Connect(kTestDataSource, nullptr, nullptr), 0);
  }
  // Runs a statement that binds nothing.
  void Exec(const std::string& sql) {
    // The record set lives only for this call, so its statement is freed before the test makes its
    // own. Prepare already runs the text here, and Execute only completes the sequence. A fatal
    // failure leaves this helper but not the calling test.
    CODBCRecordSet rs(&db_);
    rs.SetExecuteDirectly(true);
    ASSERT_EQ(rs.Prepare(sql.c_str(), SInt32(sql.size())), 0) << sql;
    ASSERT_EQ(rs.Execute(), 0) << sql;
  }
  void Prepare(CODBCRecordSet& rs, const std::string& sql) {
    ASSERT_EQ(rs.Prepare(sql.c_str(), SInt32(sql.size())), 0) << sql;
  }

  // The record sets are locals of the test bodies, so they are destroyed before this member and
  // the connection outlives them as it must.
  CODBCDatabase db_;
};

TEST_F(CODBCRecordSetTest, ParametersGoInAndBoundColumnsComeBackRowByRow) {
  Exec("CREATE TABLE t (id INTEGER, name VARCHAR(20))");
  CODBCRecordSet insert(&db_);
  Prepare(insert, "INSERT INTO t VALUES (?, ?)");
  // Parameters are bound once, before the loop. Each later Execute sends whatever the same buffers
  // hold at that moment, so the loop only rewrites values and indicators.
  ASSERT_EQ(insert.AddParameter(1, kSqlParamInput, kSqlCSLong, kSqlInteger, 0, false), 0);
  ASSERT_EQ(insert.AddParameter(2, kSqlParamInput, kSqlCChar, kSqlVarChar, 20, false), 0);
  EXPECT_EQ(insert.GetBoundParameters(), 2);
  // A value holding a quote travels as data and never changes the statement.
  const char* names[] = {"one", "it's", "three"};
  for (SInt32 i = 0; i < 3; ++i) {
    const SInt32 id = i + 1;
    // The integer is copied as raw bytes into element 1, since positions count from 1. The
    // indicator beside it must be set too, because it tells the driver the value is present and
    // not null.
    std::memcpy(insert.FindParameter(1)->GetBuffer()->GetElement(1), &id, 4);
    *insert.FindParameter(1)->GetBuffer()->GetIndicator(1) = 4;
    // Without resizing, the text goes into the element already bound, so the address the driver
    // holds stays good. The longest name has 5 characters and the element has room for 20.
    ASSERT_EQ(insert.FindParameter(2)->GetBuffer()->SetText(names[i], SInt32(std::strlen(names[i])),
                                                            1, false),
              0);
    ASSERT_EQ(insert.Execute(), 0);
  }

  CODBCRecordSet select(&db_);
  Prepare(select, "SELECT id, name FROM t ORDER BY id");
  ASSERT_EQ(select.Execute(), 0);
  EXPECT_TRUE(select.IsCursorOpen());
  EXPECT_EQ(select.GetResultColumns(), 2);
  ASSERT_EQ(select.AddColumn(1, kSqlCSLong, 0, false), 0);
  ASSERT_EQ(select.AddColumn(2, kSqlCChar, 20, false), 0);
  std::vector<std::string> rows;
  while (true) {
    ASSERT_EQ(select.Fetch(), 0);
    // Fetch answers 0 past the last row as well, so the end has to be tested before the columns
    // are read. Otherwise the loop would add a row that was not fetched.
    if (select.IsAtEnd()) break;
    rows.push_back(std::to_string(select.FindColumn(1)->GetLong(1)) + ":" +
                   select.FindColumn(2)->GetBuffer()->GetUtf8Text(1));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1:one", "2:it's", "3:three"}));
  // Past the last row: still 0, still at end.
  EXPECT_EQ(select.Fetch(), 0);
  EXPECT_TRUE(select.IsAtEnd());
}

TEST_F(CODBCRecordSetTest, PreparingWithoutAConnectionCallsNothing) {
  CODBCDatabase unconnected;
  CODBCRecordSet rs(&unconnected);
  OdbcCallCounter calls;
  EXPECT_EQ(rs.Prepare("SELECT 1", 8), 1);
  EXPECT_EQ(rs.AddColumn(1, kSqlCSLong, 0, false), 1);
  EXPECT_EQ(calls.Total(), 0);
  EXPECT_FALSE(rs.IsReady());
  EXPECT_EQ(rs.Execute(), 1);

  // This set needs a live connection, so that the 2 for the nil text cannot be confused with the 1
  // for a missing statement.
  CODBCRecordSet connected(&db_);
  EXPECT_EQ(connected.Prepare(nullptr, 0), 2);
}

TEST_F(CODBCRecordSetTest, AColumnAddedTwiceIsReplaced) {
  CODBCRecordSet rs(&db_);
  Prepare(rs, "SELECT 1, 'x'");
  ASSERT_EQ(rs.Execute(), 0);
  ASSERT_EQ(rs.AddColumn(1, kSqlCSLong, 0, false), 0);
  ASSERT_EQ(rs.AddColumn(2, kSqlCChar, 4, false), 0);
  // The second add for number 2 must take the place of the first. Were it appended, the list would
  // hold three columns and a search could meet the old buffer.
  ASSERT_EQ(rs.AddColumn(2, kSqlCChar, 8, false), 0);
  ASSERT_EQ(rs.GetColumns().size(), 2u);
  EXPECT_EQ(rs.GetBoundColumns(), 2);
  CODBCColumn* second = rs.FindColumn(2);
  ASSERT_NE(second, nullptr);
  // Nine bytes are the 8 characters asked for plus the terminating zero. The replaced column would
  // have shown 5.
  EXPECT_EQ(second->GetBuffer()->GetElementSize(), 9);
  ASSERT_EQ(rs.Fetch(), 0);
  // The driver wrote into the second buffer.
  EXPECT_EQ(second->GetBuffer()->GetUtf8Text(1), "x");
  // Found again from the first after the search passed it.
  EXPECT_EQ(rs.FindColumn(1)->GetLong(1), 1);
  EXPECT_EQ(rs.FindColumn(3), nullptr);
}

TEST_F(CODBCRecordSetTest, ParameterDescriptions) {
  Exec("CREATE TABLE t (id INTEGER, name VARCHAR(20))");
  CODBCRecordSet rs(&db_);
  Prepare(rs, "SELECT name FROM t WHERE id = ? AND name = ?");
  EXPECT_EQ(rs.GetParamDescription(0), nullptr);
  // The test never calls DescribeParameters: the lookup reads the descriptions itself. Numbers run
  // from 1 to 2 here, so 0 and 3 lie just outside and give nil.
  const ParamDescription* first = rs.GetParamDescription(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->number, 1);
  EXPECT_EQ(rs.GetParameterCount(), 2);
  EXPECT_NE(rs.GetParamDescription(2), nullptr);
  EXPECT_EQ(rs.GetParamDescription(3), nullptr);
}

TEST_F(CODBCRecordSetTest, ClosingTwiceCallsTheDriverOnce) {
  CODBCRecordSet rs(&db_);
  Prepare(rs, "SELECT 1");
  ASSERT_EQ(rs.Execute(), 0);
  ASSERT_EQ(rs.AddColumn(1, kSqlCSLong, 0, false), 0);
  // Made after the fetch setup, so that the counts below belong to Close alone.
  OdbcCallCounter calls;
  EXPECT_EQ(rs.Close(), 0);
  EXPECT_GT(calls.Count("SQLFreeStmt"), 0);
  EXPECT_TRUE(rs.GetColumns().empty());
  EXPECT_TRUE(rs.IsAtEnd());
  EXPECT_FALSE(rs.IsReady());
  calls.Clear();
  // The first Close has already left nothing to free or unbind, so repeating it must not reach the
  // driver at all.
  EXPECT_EQ(rs.Close(), 0);
  EXPECT_EQ(calls.Total(), 0);
  // The statement is kept for the next text.
  Prepare(rs, "SELECT 2");
  EXPECT_EQ(calls.Count("SQLAllocHandle"), 0);
}

TEST_F(CODBCRecordSetTest, DataAtExecutionIsSentWhenTheDriverAsks) {
  Exec("CREATE TABLE b (id INTEGER, data BLOB)");
  CODBCRecordSet insert(&db_);
  Prepare(insert, "INSERT INTO b VALUES (?, ?)");
  // The first parameter goes directly, the second when the driver asks for
  // it by its number.
  ASSERT_EQ(insert.AddParameter(1, kSqlParamInput, kSqlCSLong, kSqlInteger, 0, false), 0);
  // The size is 0 because the value's length is not known when the parameter is added; SetBlock
  // supplies the data later. Such a parameter counts among the bound ones although IsBound is
  // still false.
  ASSERT_EQ(insert.AddParameter(2, kSqlParamInput, kSqlCBinary, kSqlLongVarBinary, 0, true), 0);
  EXPECT_EQ(insert.GetBoundParameters(), 2);
  const SInt32 id = 9;
  std::memcpy(insert.FindParameter(1)->GetBuffer()->GetElement(1), &id, 4);
  *insert.FindParameter(1)->GetBuffer()->GetIndicator(1) = 4;
  CODBCParameter* blob = insert.FindParameter(2);
  EXPECT_FALSE(blob->IsBound());
  EXPECT_EQ(blob->GetExecutionLength(), kOdbcDataAtExec);
  std::string bytes(5000, '\0');
  // The pattern starts with a zero byte and meets another every 256 bytes, so code treating the
  // value as zero-terminated text would lose data and fail the comparison below.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  ASSERT_EQ(blob->SetBlock(bytes.data(), SInt32(bytes.size()), 1), 0);
  OdbcCallCounter calls;
  ASSERT_EQ(insert.Execute(), 0);
  // The length is folded into the indicator: the constant less 5000 tells the driver both that
  // data follows and how much.
  EXPECT_EQ(blob->GetExecutionLength(), kOdbcDataAtExec - 5000);
  EXPECT_EQ(calls.Count("SQLPutData"), 1);
  // The first SQLParamData names the parameter that wants data. The second, after the single
  // SQLPutData, reports the data complete and lets the statement finish.
  EXPECT_EQ(calls.Count("SQLParamData"), 2);

  // Read back as a deferred column, through a buffer far smaller than the value.
  CODBCRecordSet select(&db_);
  Prepare(select, "SELECT data FROM b WHERE id = 9");
  ASSERT_EQ(select.Execute(), 0);
  // The 100-byte buffer is only the starting size. Fetch must gather all 5000 bytes with
  // SQLGetData and leave them as one block.
  ASSERT_EQ(select.AddColumn(1, kSqlCBinary, 100, true), 0);
  ASSERT_EQ(select.Fetch(), 0);
  const OdbcBlock read = select.FindColumn(1)->GetBlock(1);
  ASSERT_EQ(read.length, SInt32(bytes.size()));
  EXPECT_EQ(std::memcmp(read.data, bytes.data(), bytes.size()), 0);

  // A directly bound parameter has nothing to send.
  CODBCRecordSet direct(&db_);
  Prepare(direct, "INSERT INTO b VALUES (1, ?)");
  ASSERT_EQ(direct.AddParameter(1, kSqlParamInput, kSqlCBinary, kSqlLongVarBinary, 8, false), 0);
  calls.Clear();
  // The answer is 1 and the driver is not called, because the value already went with the binding.
  EXPECT_EQ(direct.FindParameter(1)->TransferData(direct.GetStatementHandle()), 1);
  EXPECT_EQ(calls.Total(), 0);
}

TEST_F(CODBCRecordSetTest, ALongTextIsReadWholeInPieces) {
  Exec("CREATE TABLE t (body TEXT)");
  std::string text;
  // Only letters are used, so the text can stand inside a quoted literal without escaping.
  for (int i = 0; i < 1000; ++i) text += char('a' + i % 26);
  Exec("INSERT INTO t VALUES ('" + text + "')");
  CODBCRecordSet rs(&db_);
  Prepare(rs, "SELECT body FROM t");
  ASSERT_EQ(rs.Execute(), 0);
  ASSERT_EQ(rs.AddColumn(1, kSqlCChar, 255, true), 0);
  ASSERT_EQ(rs.Fetch(), 0);
  CODBCColumn* column = rs.FindColumn(1);
  // The indicator must be the length of the whole value, not of the last piece read, since the
  // text getters take their length from it.
  EXPECT_EQ(*column->GetBuffer()->GetIndicator(1), 1000);
  EXPECT_EQ(column->GetBuffer()->GetUtf8Text(1), text);
  EXPECT_EQ(OdbcUniStringToUtf8(column->GetText(1)), text);
}

// A driver that cannot tell how much is left: it serves 25,000 bytes in the
// pieces asked for, answering SQL_NO_TOTAL until the last one.
constexpr size_t kNoTotalValue = 25000;
// The replacement is a plain function with no object to keep state in, so its progress and the
// sizes asked for live here. The test resets both before use.
size_t gNoTotalServed = 0;
std::vector<SQLLEN> gNoTotalRequests;

// With requests of 100, 10000, 10000 and 10000 bytes it serves 100, 10000 and 10000 with no total,
// then the remaining 4900 with their true length and plain success. The bytes repeat every 251,
// which does not divide the piece size, so a piece stored at the wrong offset shows up.
SQLRETURN SQL_API NoTotalGetData(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER target,
                                 SQLLEN room, SQLLEN* indicator) {
  gNoTotalRequests.push_back(room);
  if (gNoTotalServed == kNoTotalValue) return SQL_NO_DATA;
  const size_t left = kNoTotalValue - gNoTotalServed;
  const size_t n = std::min(left, size_t(room));
  for (size_t i = 0; i < n; ++i) static_cast<char*>(target)[i] = char((gNoTotalServed + i) % 251);
  gNoTotalServed += n;
  *indicator = n < left ? SQL_NO_TOTAL : SQLLEN(n);
  return n < left ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

TEST_F(CODBCRecordSetTest, AValueOfUnknownLengthIsReadInPiecesOfTenThousandBytes) {
  CODBCRecordSet rs(&db_);
  Prepare(rs, "SELECT 1");
  ASSERT_EQ(rs.Execute(), 0);
  ASSERT_EQ(rs.AddColumn(1, kSqlCBinary, 100, true), 0);
  OdbcCallCounter calls;
  gNoTotalServed = 0;
  gNoTotalRequests.clear();
  // Replaced only after Execute, so that the statement is prepared and run by the real driver and
  // just the reading of the value is simulated.
  Odbc().SQLGetData = NoTotalGetData;
  ASSERT_EQ(rs.Fetch(), 0);
  // The first request is the column's own size. The last still asks for 10000 although 4900 are
  // left, since the reader cannot know that.
  EXPECT_EQ(gNoTotalRequests, (std::vector<SQLLEN>{100, 10000, 10000, 10000}));
  const OdbcBlock block = rs.FindColumn(1)->GetBlock(1);
  ASSERT_EQ(block.length, SInt32(kNoTotalValue));
  const auto* bytes = static_cast<const unsigned char*>(block.data);
  for (size_t i = 0; i < kNoTotalValue; i += 997) ASSERT_EQ(bytes[i], i % 251) << i;
}

TEST_F(CODBCRecordSetTest, ParameterSetSizesTheDriverTakesOrRefuses) {
  CODBCRecordSet taken(&db_);
  // The size must be set before the parameter is added, because AddParameter takes its element
  // count from it.
  EXPECT_EQ(taken.SetParamsetSize(3), 0);
  EXPECT_EQ(taken.GetParamsetSize(), 3);
  // The buffers of later parameters hold one element per set.
  Prepare(taken, "SELECT ?");
  ASSERT_EQ(taken.AddParameter(1, kSqlParamInput, kSqlCSLong, kSqlInteger, 0, false), 0);
  EXPECT_EQ(taken.FindParameter(1)->GetBuffer()->GetElementCount(), 3);

  CODBCDatabase shim;
  ASSERT_EQ(shim.Connect(kShimDataSource, nullptr, nullptr), 0);
  CODBCRecordSet refused(&shim);
  // The refusal shows in the result, and the size falls back to 1, so buffers made later match
  // what the driver will read.
  EXPECT_EQ(refused.SetParamsetSize(10), 1);
  EXPECT_EQ(refused.GetParamsetSize(), 1);
  EXPECT_EQ(refused.SetParamsetSize(1), 0);
}

TEST_F(CODBCRecordSetTest, StatementOptionsKeepWhatTheDriverTook) {
  CODBCRecordSet rs(&db_);
  // The stored value is -1 until the driver has accepted one.
  EXPECT_EQ(rs.GetStoredMaxRows(), -1);
  EXPECT_EQ(rs.SetMaxRows(2), 0);
  EXPECT_EQ(rs.GetStoredMaxRows(), 2);
  // Started at 0, so the 2 can only have come from GetMaxRows.
  SInt32 rows = 0;
  EXPECT_EQ(rs.GetMaxRows(&rows), 0);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(rs.SetQueryTimeout(30), 0);
  EXPECT_EQ(rs.GetStoredQueryTimeout(), 30);
}

TEST_F(CODBCRecordSetTest, MoreResultsAfterTheLastSetIsTheEnd) {
  CODBCRecordSet rs(&db_);
  Prepare(rs, "SELECT 1");
  ASSERT_EQ(rs.Execute(), 0);
  EXPECT_EQ(rs.MoreResults(), 0);
  EXPECT_TRUE(rs.IsAtEnd());
}

TEST_F(CODBCRecordSetTest, TheShimQuotesIdentifiersWithAGraveAccent) {
  CODBCDatabase shim;
  ASSERT_EQ(shim.Connect(kShimDataSource, nullptr, nullptr), 0);
  char quote[8] = {0};
  SQLSMALLINT length = 0;
  ASSERT_TRUE(OdbcSucceeded(Odbc().SQLGetInfo(shim.GetConnectionHandle(), SQL_IDENTIFIER_QUOTE_CHAR,
                                              quote, sizeof quote, &length)));
  EXPECT_STREQ(quote, "`");
}

// A driver working asynchronously: the process sleeps and yields between
// tries, on virtual time.
class CODBCRecordSetWaitTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    sources_.SetUp();
  }
  // The class already derives from the scheduler's fixture, so the data source fixture is held as
  // a member. It needs an empty TestBody to be instantiable, and its SetUp made public to be
  // called from outside.
  struct Sources : server::odbc::test::OdbcSourcesTest {
    void TestBody() override {}
    using OdbcSourcesTest::SetUp;
  } sources_;
};

TEST_F(CODBCRecordSetWaitTest, AStatementStillExecutingIsTriedAgainAfterTenTicks) {
  using namespace shell;
  CODBCDatabase shim;
  ASSERT_EQ(shim.Connect(kShimDataSource, nullptr, nullptr), 0);
  static CODBCDatabase* connection;
  static SInt16 result;
  static bool done;
  static UInt32 endedAt;
  // Statics let the process body reach these values without a capture. They are assigned here
  // because a static's initialiser would run only once, even if the test is repeated.
  connection = &shim;
  result = -1;
  done = false;
  const UInt32 start = TickCount();
  int others = 0;
  StartCounting(&others);
  // Execute directly makes Prepare itself run the text, so the waiting happens inside that one
  // call. The name is a length-prefixed string whose first byte, 9, counts the characters after
  // it.
  const SInt16 process = StartProcess(
      [] {
        CODBCRecordSet rs(connection);
        rs.SetExecuteDirectly(true);
        const std::string sql = std::string("SELECT 1 ") + server::odbc::test::kShimStillExecuting;
        result = rs.Prepare(sql.c_str(), SInt32(sql.size()));
        endedAt = TickCount();
        done = true;
        if (taskuser* self = CurrentProcessRecord()) EndProcess(self->slot);
        ExitCurrentProcess();
      },
      -1, 256 * 1024, reinterpret_cast<const unsigned char*>("\x09ODBC wait"), 0,
      kDefaultProcessKind);
  ASSERT_NE(process, 0);
  // Each round lets the processes run and then moves the clock one tick. The limit of 40 leaves
  // room for the expected 20 ticks and ends the test if the statement never completes.
  for (int i = 0; i < 40 && !done; ++i) {
    Walk();
    clock_.AdvanceTicks(1);
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(result, 0);
  // Two pauses of ten ticks, while the other process ran.
  EXPECT_GE(endedAt - start, 20u);
  // Fewer than 30 ticks rules out a third pause.
  EXPECT_LT(endedAt - start, 30u);
  EXPECT_GT(others, 2);
}

}  // namespace
