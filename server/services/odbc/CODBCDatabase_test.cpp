/*
 * Exercises the connection class and its error record against a test data source: log-in,
 * connection text, commit, diagnostics, disconnection and options. Several tests count the driver
 * calls made, to prove that a path reaches the driver or stays away from it. One test swaps in a
 * fake diagnostic function, and the last one replaces the driver manager with a missing library
 * and must restore it afterwards.
 */
#include "server/services/odbc/CODBCDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Memory.h"
#include "server/services/odbc/CODBCRecordSet.h"
#include "server/services/odbc/OdbcTestSupport.h"
#include "server/services/odbc/OdbcText.h"

namespace {

using server::odbc::test::kTestDataSource;
using server::odbc::test::OdbcCallCounter;

class CODBCDatabaseTest : public server::odbc::test::OdbcSourcesTest {};

// Answers an empty string when the record has no message, so a test can tell a missing text by
// emptiness. The handle starts empty and GetMessageText resizes it.
std::string MessageOf(const CODBCError& error) {
  Handle text = NewHandle(0);
  std::string message;
  if (error.GetMessageText(text) == 0) message.assign(*text, size_t(GetHandleSize(text)));
  DisposeHandle(text);
  return message;
}

std::string StateOf(const CODBCError& error) {
  // Five characters of SQLSTATE and the terminating zero.
  char state[6];
  error.GetSQLState(state, sizeof state);
  return state;
}

TEST_F(CODBCDatabaseTest, LogsInToADataSourceAndReportsARefusal) {
  CODBCDatabase db;
  ASSERT_EQ(db.Connect(kTestDataSource, nullptr, nullptr), 0) << MessageOf(db.GetError());
  EXPECT_TRUE(db.IsConnected());
  EXPECT_EQ(db.GetError().GetKind(), kOdbcErrorNone);

  CODBCDatabase unknown;
  EXPECT_EQ(unknown.Connect("NoSuchSource", nullptr, nullptr), 1);
  EXPECT_FALSE(unknown.IsConnected());
  EXPECT_EQ(unknown.GetError().GetKind(), kOdbcErrorDriver);
  // IM002 is the driver manager's state for a data source name it cannot find.
  EXPECT_EQ(StateOf(unknown.GetError()), "IM002");
  EXPECT_FALSE(MessageOf(unknown.GetError()).empty());

  // A copy carries the message already converted.
  const CODBCError copy(unknown.GetError());
  EXPECT_EQ(copy.GetKind(), kOdbcErrorDriver);
  EXPECT_EQ(StateOf(copy), "IM002");
  EXPECT_EQ(MessageOf(copy), MessageOf(unknown.GetError()));
}

// Every log-in here is meant to fail: the copied strings outlive the refusal, and the text is
// built from them. The third case gives only a password, so the text must stay empty.
TEST_F(CODBCDatabaseTest, TheConnectionTextNeverHoldsThePassword) {
  const struct {
    const char* source;
    const char* user;
    const char* password;
    const char* text;
  } cases[] = {
      {"NoSuchSource", nullptr, nullptr, "DSN=NoSuchSource;"},
      {"NoSuchSource", "bob", "pw-Secret-1", "DSN=NoSuchSource;UID=bob"},
      {nullptr, nullptr, "pw-Secret-1", ""},
      {nullptr, "bob", nullptr, "UID=bob"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CODBCDatabase db;
    EXPECT_NE(db.Connect(c.source, c.user, c.password), 0);
    EXPECT_EQ(OdbcUniStringToUtf8(db.GetConnectionText()), c.text);
  }
  // Before any log-in there is nothing to show.
  CODBCDatabase fresh;
  EXPECT_TRUE(fresh.GetConnectionText().IsEmpty());
}

TEST_F(CODBCDatabaseTest, CommitCallsTheDriverOnlyWithoutAutocommit) {
  CODBCDatabase db;
  ASSERT_EQ(db.Connect(kTestDataSource, nullptr, nullptr), 0);
  // Created after the log-in, so that only the calls of Commit are seen.
  OdbcCallCounter calls;
  EXPECT_EQ(db.Commit(), 0);
  EXPECT_EQ(calls.Total(), 0);

  EXPECT_EQ(db.Disconnect(), 0);
  // Disconnect switches autocommit off, which is what sends the next Commit to the driver.
  EXPECT_FALSE(db.IsAutoCommit());
  calls.Clear();
  // No connection any more: the driver is asked, and refuses.
  EXPECT_EQ(db.Commit(), 1);
  EXPECT_EQ(calls.Count("SQLEndTran"), 1);

  // Connecting again does not turn autocommit back on, so this Commit must reach SQLEndTran as
  // well.
  ASSERT_EQ(db.Connect(kTestDataSource, nullptr, nullptr), 0);
  calls.Clear();
  EXPECT_EQ(db.Commit(), 0);
  EXPECT_EQ(calls.Count("SQLEndTran"), 1);
  EXPECT_EQ(db.SetAutoCommitOn(), 0);
  EXPECT_TRUE(db.IsAutoCommit());
}

// A driver keeping its diagnostic record: the message of 300 characters,
// cut to the buffer with its length reported as ODBC 3 drivers do.
const std::string kLongDiagnostic = "HY000 " + std::string(294, 'm');
// Lets the test prove that the message was fetched in exactly two reads.
int gLongDiagnosticReads = 0;

SQLRETURN SQL_API LongDiagnosticRecord(SQLSMALLINT, SQLHANDLE, SQLSMALLINT record, SQLCHAR* state,
                                       SQLINTEGER* native, SQLCHAR* text, SQLSMALLINT room,
                                       SQLSMALLINT* length) {
  ++gLongDiagnosticReads;
  // There is just one record, and asking for it again returns it again, unlike a driver that gives
  // each record out once.
  if (record != 1) return SQL_NO_DATA;
  std::memcpy(state, "HY000", 6);
  *native = 77;
  *length = SQLSMALLINT(kLongDiagnostic.size());
  // One byte is kept for the zero. With room 255 this copies 254 of the 300 characters and reports
  // info; with room 301 it copies all 300 and reports plain success.
  const size_t n = std::min(kLongDiagnostic.size(), size_t(room - 1));
  std::memcpy(text, kLongDiagnostic.data(), n);
  text[n] = 0;
  return n < kLongDiagnostic.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

TEST_F(CODBCDatabaseTest, ALongDriverMessageIsReadWhole) {
  CODBCDatabase db;
  ASSERT_EQ(db.Connect(kTestDataSource, nullptr, nullptr), 0);
  OdbcCallCounter calls;
  gLongDiagnosticReads = 0;
  // ReadDiagnostics takes the function from this table on each call, so the replacement has to be
  // in place before it runs.
  Odbc().SQLGetDiagRec = LongDiagnosticRecord;
  CODBCError error;
  EXPECT_EQ(error.ReadDiagnostics(db.GetConnectionHandle(), kOdbcHandleDbc), 0);
  // The first read reports length 300 against a buffer of 255, so a second read with 301 bytes
  // follows.
  EXPECT_EQ(gLongDiagnosticReads, 2);
  EXPECT_EQ(MessageOf(error), kLongDiagnostic);
  EXPECT_EQ(error.GetNativeError(), 77);
}

TEST_F(CODBCDatabaseTest, ARefusedStatementLeavesTheDriversMessage) {
  CODBCDatabase db;
  ASSERT_EQ(db.Connect(kTestDataSource, nullptr, nullptr), 0);
  CODBCRecordSet rs(&db);
  // With direct execution Prepare already runs the statement, so the missing table is reported
  // there.
  rs.SetExecuteDirectly(true);
  // The SQLite driver hands each record out once: a long message keeps the
  // part the first read could take.
  const std::string table(300, 'q');
  const std::string sql = "SELECT * FROM " + table;
  ASSERT_EQ(rs.Prepare(sql.c_str(), SInt32(sql.size())), 1);
  EXPECT_EQ(rs.GetError().GetKind(), kOdbcErrorDriver);
  const std::string message = MessageOf(rs.GetError());
  EXPECT_NE(message.find("no such table"), std::string::npos) << message;
  EXPECT_EQ(StateOf(rs.GetError()), "HY000");
  // The connection's own record is untouched.
  EXPECT_EQ(db.GetError().GetKind(), kOdbcErrorNone);
}

TEST_F(CODBCDatabaseTest, DisconnectingClosesTheRecordSetsAndReleasesTheirStatements) {
  CODBCDatabase db;
  ASSERT_EQ(db.Connect(kTestDataSource, nullptr, nullptr), 0);
  // Made on the heap so that it can outlive the disconnection and be deleted at a chosen moment.
  auto* rs = new CODBCRecordSet(&db);
  rs->SetExecuteDirectly(true);
  ASSERT_EQ(rs->Prepare("SELECT 1", 8), 0);
  ASSERT_EQ(rs->Execute(), 0);
  ASSERT_TRUE(rs->IsCursorOpen());
  EXPECT_EQ(db.CountRecordSets(), 1);

  EXPECT_EQ(db.Disconnect(), 0);
  EXPECT_FALSE(rs->IsCursorOpen());
  EXPECT_TRUE(rs->IsStatementReleased());
  // Close, called by Disconnect, marks the record set as being at its end.
  EXPECT_TRUE(rs->IsAtEnd());

  OdbcCallCounter calls;
  // The statement was freed during Disconnect, so neither this Close nor the destructor may call
  // the driver again.
  EXPECT_EQ(rs->Close(), 0);
  delete rs;
  EXPECT_EQ(calls.Total(), 0);
  EXPECT_EQ(db.CountRecordSets(), 0);
}

TEST_F(CODBCDatabaseTest, ConnectionOptions) {
  CODBCDatabase db;
  ASSERT_EQ(db.Connect(kTestDataSource, nullptr, nullptr), 0);
  EXPECT_TRUE(db.SupportsDescribeParam());
  // Starts at a value GetAsyncMode never leaves in place; the exact mode depends on the driver.
  // The flag below starts true for the same reason.
  SInt16 mode = -1;
  (void)db.GetAsyncMode(&mode);
  EXPECT_GE(mode, 0);
  bool async = true;
  EXPECT_EQ(db.GetAsyncEnable(&async), 0);
  EXPECT_FALSE(async);
}

TEST(CODBCDriverManagerTest, AMissingDriverManagerRefusesWithoutCalling) {
  ResetOdbcDriverManager("libq7-no-such-driver-manager.so.2");
  EXPECT_FALSE(OdbcDriverManagerPresent());
  {
    // The inner block destroys the record set and the connection before the driver manager is
    // restored.
    CODBCDatabase db;
    EXPECT_EQ(db.Connect("Q7Test", nullptr, nullptr), 1);
    EXPECT_EQ(db.GetError().GetKind(), kOdbcErrorDriver);
    EXPECT_FALSE(db.IsConnected());
    CODBCRecordSet rs(&db);
    // No log-in succeeded, so the record set cannot get a statement handle.
    EXPECT_EQ(rs.Prepare("SELECT 1", 8), 1);
  }
  // Brings the default driver manager back, on which later tests rely.
  ResetOdbcDriverManager();
  EXPECT_TRUE(OdbcDriverManagerPresent());
}

}  // namespace
