// The ODBC commands as methods run them, against the real driver manager and
// the SQLite ODBC driver (and the test shim), with the engine's tables for
// the commands that bind fields.
#include "server/services/odbc/OdbcCommandRoutines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/Selection.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/CODBCRecordSet.h"
#include "server/services/odbc/DriverConnectDialog.h"
#include "server/services/odbc/ODBCCommands.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcTestSupport.h"
#include "shell/ErrorReporting.h"

namespace server::odbc {
namespace {

using language::test::MakeLongint;
using language::test::MakeText;

std::string TextOf(const LangValue& v) {
  if (v.type == kAlphaType || v.type == kFixedStringType)
    return std::string(reinterpret_cast<const char*>(v.string + 1), v.string[0]);
  if (v.type != kTextType || v.handle == nullptr) return "";
  return std::string(*v.handle, size_t(v.size));
}

std::vector<SInt32> LongintsOf(const LangValue& array) {
  std::vector<SInt32> out;
  for (SInt32 i = 1; i <= array.array.count; ++i) out.push_back(GetLongintArrayElement(&array, i));
  return out;
}

std::vector<std::string> TextsOf(const LangValue& array) {
  std::vector<std::string> out;
  for (SInt32 i = 1; i <= array.array.count; ++i) {
    Str255 text;
    GetTextArrayElement(&array, i, text, 255);
    out.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  return out;
}

class OdbcCommandsTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    // One folder of ini files for the program; each test on a new database.
    sources_ = &test::FreshOdbcTestSources();
    ASSERT_FALSE(sources_->Folder().empty());
    customers_ = AppendTestTable(recordtest::SixFieldTable(0), "Customers");
    auto items = std::make_unique<TableStructure>();
    items->AddField("Name", kFieldAlpha);
    items->Field(1).SetAlphaLength(30);
    items->AddField("Id", kFieldLongint);
    items->AddField("At", kFieldTime);
    items->AddField("Data", kFieldBlob);
    items_ = AppendTestTable(std::move(items), "Items");
    language::commands::test::StartPackCommands();
    RegisterOdbcCommands();
  }
  void TearDown() override {
    ReleaseOdbcCommands(&process_);
    ResetOdbcDriverManager();
    StopEngineAndLanguage();
  }

  // Runs a line that must not raise a language error of its own.
  void Line(const std::string& text) {
    SCOPED_TRACE(text);
    const SInt16 error = language::commands::test::RunPackLine(text, &frame_);
    EXPECT_TRUE(error == 0 || (error >= 9900 && error <= 9914)) << error;
  }
  // Runs the line and answers the ODBC error code it left (0 none) with OK.
  SInt16 OdbcLine(const std::string& text) {
    Line(text);
    const ODBCCommands* commands = ProcessOdbcCommands(false);
    const SInt16 code = commands != nullptr ? commands->ErrorCode() : 0;
    EXPECT_EQ(ProcessOKValue(), code == 0 ? 1 : 0) << text;
    return code;
  }
  // A statement of any length: a method's text constants hold 80
  // characters, so the text goes through a variable.
  SInt16 Exec(const std::string& sql, const std::string& objects = "") {
    Put("vSQL", MakeText(sql));
    return OdbcLine("ODBC EXECUTE STATEMENT(vSQL" + (objects.empty() ? "" : ";" + objects) + ")");
  }
  void Login(const char* source = test::kTestDataSource) {
    ASSERT_EQ(OdbcLine(std::string("ODBC LOGIN(\"") + source + "\";\"\";\"\")"), 0);
  }
  // A table t(id, name, note) holding the rows given, inserted through markers.
  void MakeRows(const std::vector<std::pair<SInt32, std::string>>& rows) {
    ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"CREATE TABLE t (id INTEGER, name TEXT, note "
                       "TEXT)\")"),
              0);
    for (const auto& [id, name] : rows) {
      Put("vId", MakeLongint(id));
      Put("vName", MakeText(name));
      ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"INSERT INTO t (id, name) VALUES(<<vId>>, "
                         "<<vName>>)\")"),
                0);
    }
  }
  OdbcErrorRecord LastError() {
    const ODBCCommands* commands = ProcessOdbcCommands(false);
    return commands != nullptr ? commands->GetErrorRecord() : OdbcErrorRecord{};
  }

  const test::OdbcTestSources* sources_ = nullptr;
  SInt16 customers_ = 0;
  SInt16 items_ = 0;
};

TEST_F(OdbcCommandsTest, MarkersInsertAndArraysReceiveEveryRow) {
  Login();
  MakeRows({{1, "one"}, {2, "two"}, {3, "three"}});
  // Arrays bound to the columns are emptied first; each row appends.
  Line("LONGINT ARRAY(aId;7)");
  Line("TEXT ARRAY(aName;2)");
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT id, name FROM t ORDER BY id\";aId;aName)"),
            0);
  EXPECT_EQ(Get("aId").array.count, 0);
  Line("vEnd:=ODBC END SELECTION");
  EXPECT_FALSE(Get("vEnd").boolean);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(LongintsOf(Get("aId")), (std::vector<SInt32>{1, 2, 3}));
  EXPECT_EQ(TextsOf(Get("aName")), (std::vector<std::string>{"one", "two", "three"}));
  Line("vEnd:=ODBC END SELECTION");
  EXPECT_TRUE(Get("vEnd").boolean);
}

// A column loaded into a variable that is no array takes the variable's own
// type; one never set becomes a text; an array element takes its element.
TEST_F(OdbcCommandsTest, ColumnsIntoVariablesKeepTheirTypes) {
  Login();
  MakeRows({{7, "seven"}});
  Put("vReal", language::test::MakeReal(0.5));
  Put("vText", MakeText("old"));
  Line("LONGINT ARRAY(aIds;3)");
  ASSERT_EQ(Exec("SELECT id, id, name, name FROM t", "vReal;aIds{2};vText;vNeverSet"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS"), 0);
  EXPECT_EQ(Get("vReal").type, kRealType);
  EXPECT_EQ(Get("vReal").real, 7.0);
  EXPECT_EQ(LongintsOf(Get("aIds")), (std::vector<SInt32>{0, 7, 0}));
  EXPECT_EQ(TextOf(Get("vText")), "seven");
  EXPECT_EQ(Get("vNeverSet").type, kTextType);
  EXPECT_EQ(TextOf(Get("vNeverSet")), "seven");
}

// Texts are read from a small buffer that grows: a long one arrives whole,
// into a text variable and into a text array, its accents in Mac Roman.
TEST_F(OdbcCommandsTest, LongTextsArriveWhole) {
  Login();
  const std::string longText = std::string(1000, 'x') + "\x8E";  // Mac Roman e acute
  MakeRows({{1, "short"}, {2, longText}});
  Put("vText", MakeText(""));
  Line("TEXT ARRAY(aNames;0)");
  ASSERT_EQ(Exec("SELECT name, name FROM t ORDER BY id", "aNames;vText"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  const LangValue names = Get("aNames");
  ASSERT_EQ(names.array.count, 2);
  Handle element = NewHandle(0);
  GetTextArrayElementHandle(&names, 2, element);
  EXPECT_EQ(std::string(*element, size_t(GetHandleSize(element))), longText);
  DisposeHandle(element);
  EXPECT_EQ(TextOf(Get("vText")), longText);
}

TEST_F(OdbcCommandsTest, LoadRecordsTakesTheCountItIsGiven) {
  Login();
  MakeRows({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
  struct Case {
    const char* load;
    std::vector<SInt32> ids;
  };
  const Case cases[] = {
      {"ODBC LOAD RECORDS", {1}},
      {"ODBC LOAD RECORDS(0)", {}},
      {"ODBC LOAD RECORDS(2)", {1, 2}},
      {"ODBC LOAD RECORDS(-1)", {1, 2, 3, 4}},
      {"ODBC LOAD RECORDS(9)", {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    Line("LONGINT ARRAY(aId;0)");
    ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT id FROM t ORDER BY id\";aId)"), 0);
    ASSERT_EQ(OdbcLine(c.load), 0);
    EXPECT_EQ(LongintsOf(Get("aId")), c.ids);
    ASSERT_EQ(OdbcLine("ODBC CANCEL STATEMENT"), 0);
  }
}

// A marker's value travels as a parameter: a quote in it never changes the
// statement, and a marker inside a quoted literal reaches the driver as text.
TEST_F(OdbcCommandsTest, MarkerValuesNeverBecomeSql) {
  Login();
  MakeRows({});
  Put("vB", MakeText("x', 'y'); DROP TABLE t; --"));
  Put("vA", MakeText("unused"));
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"INSERT INTO t (id, name, note) VALUES(7, <<vB>>, "
                     "'<<vA>>')\")"),
            0);
  Line("TEXT ARRAY(aName;0)");
  Line("TEXT ARRAY(aNote;0)");
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT name, note FROM t\";aName;aNote)"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(TextsOf(Get("aName")), (std::vector<std::string>{"x', 'y'); DROP TABLE t; --"}));
  EXPECT_EQ(TextsOf(Get("aNote")), (std::vector<std::string>{"<<vA>>"}));
}

// "$" names a local of the running method, "<>" an interprocess variable,
// "[Table]Field" a field of the current record.
TEST_F(OdbcCommandsTest, MarkersNameLocalsInterprocessVariablesAndFields) {
  Login();
  MakeRows({});
  Put("vName", MakeText("local"), kLocalScope);
  Put("vName", MakeText("process"));
  Put("vShared", MakeText("interprocess"), kInterprocessScope);
  ASSERT_EQ(Exec("INSERT INTO t (id, name) VALUES(1, <<$vName>>), (2, <<<>vShared>>), "
                 "(3, <<vName>>)"),
            0);
  // A field marker sends the field of each selected record.
  ASSERT_EQ(GotoRecord(kNewCurrentRecord, customers_), noErr);
  Line("[Customers]Name:=\"field\"");
  ASSERT_EQ(SaveNewRecord(customers_), noErr);
  Line("ALL RECORDS([Customers])");
  ASSERT_EQ(Exec("INSERT INTO t (id, name) VALUES(4, <<[Customers]Name>>)"), 0);
  Line("TEXT ARRAY(aName;0)");
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT name FROM t ORDER BY id\";aName)"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(TextsOf(Get("aName")),
            (std::vector<std::string>{"local", "interprocess", "process", "field"}));
}

TEST_F(OdbcCommandsTest, MarkersThatNameNothingFail) {
  Login();
  MakeRows({});
  struct Case {
    const char* statement;
    SInt16 code;
  };
  const Case cases[] = {
      {"INSERT INTO t (name) VALUES(<<[Nowhere]Name>>)", kOdbcNoSuchField},
      {"INSERT INTO t (name) VALUES(<<[Customers]Nothing>>)", kOdbcNoSuchField},
      {"INSERT INTO t (name) VALUES(<<vNeverSet>>)", kOdbcNotBindable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(OdbcLine(std::string("ODBC EXECUTE STATEMENT(\"") + c.statement + "\")"), c.code);
    EXPECT_EQ(shell::LanguageErrorCode(), c.code);
  }
  Line("LONGINT ARRAY(aId;0)");
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT id FROM t\";aId)"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(Get("aId").array.count, 0) << "a failed statement inserted a row";
}

TEST_F(OdbcCommandsTest, APendingResultRefusesAnotherStatementUntilCancelled) {
  Login();
  MakeRows({{1, "a"}, {2, "b"}});
  Line("LONGINT ARRAY(aId;0)");
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT id FROM t\";aId)"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS"), 0);
  EXPECT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT name FROM t\")"), kOdbcResultPending);
  ASSERT_EQ(OdbcLine("ODBC CANCEL STATEMENT"), 0);
  EXPECT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT id FROM t\";aId)"), 0);
  // Exhausting the rows ends the result: the next statement runs.
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT id FROM t\";aId)"), 0);
}

TEST_F(OdbcCommandsTest, ColumnObjectsMustBeOneTablesFieldsOrVariables) {
  Login();
  MakeRows({{1, "a"}});
  struct Case {
    const char* objects;
    SInt16 code;
  };
  const Case cases[] = {
      {"[Customers]Name;vName", kOdbcVariableAfterFields},
      {"[Customers]Name;[Items]Id", kOdbcFieldsOfTwoTables},
      {"vName;[Customers]Id", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects);
    EXPECT_EQ(OdbcLine(std::string("ODBC EXECUTE STATEMENT(\"SELECT name, id FROM t\";") +
                       c.objects + ")"),
              c.code);
    ASSERT_EQ(OdbcLine("ODBC CANCEL STATEMENT"), 0);
  }
}

// Rows loaded into fields become new saved records of the table, whose
// selection the statement emptied.
TEST_F(OdbcCommandsTest, RowsLoadedIntoFieldsBecomeNewRecords) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, items_), noErr);
    ASSERT_EQ(SaveNewRecord(items_), noErr);
  }
  Line("ALL RECORDS([Items])");
  ASSERT_EQ(SelectionCount(items_), 2);
  Login();
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"CREATE TABLE src (name TEXT, id INTEGER, at "
                     "TIME)\")"),
            0);
  ASSERT_EQ(Exec("INSERT INTO src VALUES('first', 10, '01:02:03'), ('second', 20, '23:59:59')"), 0);
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT name, id, at FROM src ORDER BY "
                     "id\";[Items]Name;[Items]Id;[Items]At)"),
            0);
  EXPECT_EQ(SelectionCount(items_), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  Line("ALL RECORDS([Items])");
  ASSERT_EQ(SelectionCount(items_), 4);
  Line("ORDER BY([Items];[Items]Id;>)");
  Line("GO TO SELECTED RECORD([Items];3)");
  Line("vName:=[Items]Name");
  Line("vId:=[Items]Id");
  Line("vAt:=[Items]At");
  EXPECT_EQ(TextOf(Get("vName")), "first");
  EXPECT_EQ(Get("vId").real + Get("vId").longint, 10);
  EXPECT_EQ(Get("vAt").longint, 3723);
}

// Parameter arrays insert their rows in the arrays' order: numbers as one
// parameter set where the driver takes one (the shim refuses it: one
// execution per row), texts always one execution per row.
TEST_F(OdbcCommandsTest, ParameterArraysSendEveryRowOnce) {
  struct Case {
    const char* source;
    bool texts;
    SInt16 parameterSets;  // the statement's parameter-set size after the insert
  };
  const Case cases[] = {
      {test::kTestDataSource, false, 3},
      {test::kShimDataSource, false, 1},
      {test::kTestDataSource, true, 1},
      {test::kShimDataSource, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + (c.texts ? " texts" : " numbers"));
    std::remove(sources_->DatabasePath().c_str());
    Login(c.source);
    Line("LONGINT ARRAY(aIn;3)");
    Line("aIn{1}:=30");
    Line("aIn{2}:=10");
    Line("aIn{3}:=20");
    Line(c.texts ? "TEXT ARRAY(aSecond;3)" : "LONGINT ARRAY(aSecond;3)");
    for (int i = 1; i <= 3; ++i)
      Line("aSecond{" + std::to_string(i) +
           "}:=" + (c.texts ? "\"r" + std::to_string(i) + "\"" : std::to_string(100 + i)));
    ASSERT_EQ(Exec("CREATE TABLE p (seq INTEGER PRIMARY KEY, id INTEGER, second)"), 0);
    ASSERT_EQ(OdbcLine("ODBC ADD PARAMETER(aIn;1)"), 0);
    ASSERT_EQ(OdbcLine("ODBC ADD PARAMETER(aSecond;1)"), 0);
    ASSERT_EQ(Exec("INSERT INTO p (id, second) VALUES(?, ?)"), 0);
    EXPECT_EQ(ProcessOdbcCommands(false)->GetStatement()->GetParamsetSize(), c.parameterSets);
    Line("LONGINT ARRAY(aOut;0)");
    Line(c.texts ? "TEXT ARRAY(aOutSecond;0)" : "LONGINT ARRAY(aOutSecond;0)");
    ASSERT_EQ(Exec("SELECT id, second FROM p ORDER BY seq", "aOut;aOutSecond"), 0);
    ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
    EXPECT_EQ(LongintsOf(Get("aOut")), (std::vector<SInt32>{30, 10, 20}));
    if (c.texts)
      EXPECT_EQ(TextsOf(Get("aOutSecond")), (std::vector<std::string>{"r1", "r2", "r3"}));
    else
      EXPECT_EQ(LongintsOf(Get("aOutSecond")), (std::vector<SInt32>{101, 102, 103}));
    ASSERT_EQ(OdbcLine("ODBC LOGOUT"), 0);
  }
}

// A query run once per row of a parameter array gives the rows of every
// run, one after the other.
TEST_F(OdbcCommandsTest, AQueryRunsForEachParameterRow) {
  Login();
  MakeRows({{1, "a"}, {2, "b"}, {3, "a"}, {4, "c"}});
  Line("TEXT ARRAY(aWanted;2)");
  Line("aWanted{1}:=\"c\"");
  Line("aWanted{2}:=\"a\"");
  ASSERT_EQ(OdbcLine("ODBC ADD PARAMETER(aWanted;1)"), 0);
  Line("LONGINT ARRAY(aId;0)");
  ASSERT_EQ(Exec("SELECT id FROM t WHERE name = ? ORDER BY id", "aId"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(LongintsOf(Get("aId")), (std::vector<SInt32>{4, 1, 3}));
  Line("vEnd:=ODBC END SELECTION");
  EXPECT_TRUE(Get("vEnd").boolean);
}

// A statement after one with parameter arrays sends one row: the
// parameter-set size belongs to each statement.
TEST_F(OdbcCommandsTest, AParameterSetSizeEndsWithItsStatement) {
  Login();
  MakeRows({});
  Line("LONGINT ARRAY(aIn;3)");
  ASSERT_EQ(OdbcLine("ODBC ADD PARAMETER(aIn;1)"), 0);
  ASSERT_EQ(Exec("INSERT INTO t (id) VALUES(?)"), 0);
  Put("vId", MakeLongint(9));
  ASSERT_EQ(Exec("INSERT INTO t (id) VALUES(<<vId>>)"), 0);
  Line("LONGINT ARRAY(aId;0)");
  ASSERT_EQ(Exec("SELECT id FROM t ORDER BY rowid", "aId"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(LongintsOf(Get("aId")), (std::vector<SInt32>{0, 0, 0, 9}));
}

// Column bindings stay from one statement to the next until cancelled: a
// statement given no objects loads into the ones bound before.
TEST_F(OdbcCommandsTest, ColumnBindingsStayForTheNextStatement) {
  Login();
  MakeRows({{1, "a"}, {2, "b"}});
  Line("LONGINT ARRAY(aId;0)");
  ASSERT_EQ(Exec("SELECT id FROM t ORDER BY id", "aId"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  ASSERT_EQ(Exec("SELECT id + 10 FROM t ORDER BY id"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(LongintsOf(Get("aId")), (std::vector<SInt32>{1, 2, 11, 12}));
  ASSERT_EQ(OdbcLine("ODBC CANCEL STATEMENT"), 0);
  ASSERT_EQ(Exec("SELECT id + 20 FROM t ORDER BY id"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(Get("aId").array.count, 4) << "a cancelled binding still received rows";
}

TEST_F(OdbcCommandsTest, ParameterArraysMustAgree) {
  Login();
  MakeRows({});
  struct Case {
    const char* first;
    const char* second;
    SInt16 code;
  };
  const Case cases[] = {
      {"LONGINT ARRAY(aA;3)", "TEXT ARRAY(aB;4)", kOdbcParameterRowsDiffer},
      {"LONGINT ARRAY(aA;0)", "TEXT ARRAY(aB;0)", kOdbcEmptyInputArrays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    Line(c.first);
    Line(c.second);
    ASSERT_EQ(OdbcLine("ODBC ADD PARAMETER(aA;1)"), 0);
    ASSERT_EQ(OdbcLine("ODBC ADD PARAMETER(aB;1)"), 0);
    EXPECT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"INSERT INTO t (id, name) VALUES(?, ?)\")"),
              c.code);
    ASSERT_EQ(OdbcLine("ODBC CANCEL STATEMENT"), 0);
  }
}

// A field parameter walks its table's selection, one row per record, and
// leaves the last record current.
TEST_F(OdbcCommandsTest, AFieldParameterSendsItsSelection) {
  std::vector<SInt32> records;
  for (SInt32 id : {5, 6, 7}) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, items_), noErr);
    Put("vId", MakeLongint(id));
    Line("[Items]Id:=vId");
    ASSERT_EQ(SaveNewRecord(items_), noErr);
    records.push_back(GetTableState(items_)->currentRecord);
  }
  Line("ALL RECORDS([Items])");
  Login();
  MakeRows({});
  ASSERT_EQ(OdbcLine("ODBC ADD PARAMETER([Items]Id;1)"), 0);
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"INSERT INTO t (id) VALUES(?)\")"), 0);
  EXPECT_EQ(GetTableState(items_)->currentRecord, records[2]);
  Line("LONGINT ARRAY(aId;0)");
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT id FROM t ORDER BY rowid\";aId)"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  EXPECT_EQ(LongintsOf(Get("aId")), (std::vector<SInt32>{5, 6, 7}));
}

// BLOBs go as data at execution and come back by call, and so does every
// column after one.
TEST_F(OdbcCommandsTest, BlobsTravelWholeBothWays) {
  Login();
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  Put("vBlob", language::test::MakeData(kBlobType, bytes));
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"CREATE TABLE b (data BLOB, tag TEXT)\")"), 0);
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"INSERT INTO b VALUES(<<vBlob>>, 'after')\")"), 0);
  Put("vLength", MakeLongint(0));
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT length(data) FROM b\";vLength)"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS"), 0);
  EXPECT_EQ(Get("vLength").longint, SInt32(bytes.size()));
  ASSERT_EQ(OdbcLine("ODBC CANCEL STATEMENT"), 0);
  Put("vBack", language::test::MakeData(kBlobType, ""));
  Put("vTag", MakeText(""));
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT data, tag FROM b\";vBack;vTag)"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS"), 0);
  const LangValue back = Get("vBack");
  ASSERT_EQ(back.type, kBlobType);
  ASSERT_EQ(back.size, SInt32(bytes.size()));
  EXPECT_EQ(std::string(*back.handle, size_t(back.size)), bytes);
  EXPECT_EQ(TextOf(Get("vTag")), "after");
}

// A picture array takes each BLOB column value as one more picture.
TEST_F(OdbcCommandsTest, BlobColumnsLoadIntoAPictureArray) {
  Login();
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"CREATE TABLE pics (data BLOB)\")"), 0);
  for (const char* bytes : {"first picture", "second"}) {
    Put("vPic", language::test::MakeData(kBlobType, bytes));
    ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"INSERT INTO pics VALUES(<<vPic>>)\")"), 0);
  }
  Line("PICTURE ARRAY(aPics;0)");
  ASSERT_EQ(Exec("SELECT data FROM pics ORDER BY rowid", "aPics"), 0);
  ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
  const LangValue pics = Get("aPics");
  ASSERT_EQ(pics.type, kPictureArrayType);
  ASSERT_EQ(pics.array.count, 2);
  for (SInt32 i = 1; i <= 2; ++i) {
    LangValue element;
    GetArrayElementValue(&pics, i, -1, true, &element);
    EXPECT_EQ(element.type, kPictureType);
    EXPECT_EQ(element.size, i == 1 ? 13 : 6);
    DisposeValue(&element);
  }
}

// --- Sessions, options and errors.

TEST_F(OdbcCommandsTest, CommandsThatNeedASessionReportNotConnected) {
  for (const char* line : {"ODBC LOGOUT", "ODBC EXECUTE STATEMENT(\"SELECT 1\")",
                           "ODBC LOAD RECORDS", "ODBC CANCEL STATEMENT"}) {
    SCOPED_TRACE(line);
    ReleaseOdbcCommands(&process_);
    EXPECT_EQ(OdbcLine(line), kOdbcNotConnected);
    EXPECT_EQ(shell::LanguageErrorCode(), kOdbcNotConnected);
  }
}

TEST_F(OdbcCommandsTest, OptionsBeforeLogInWaitForTheStatement) {
  ASSERT_EQ(OdbcLine("ODBC SET OPTION(3;-300)"), 0);
  ASSERT_EQ(OdbcLine("ODBC SET OPTION(2;40)"), 0);
  ASSERT_EQ(OdbcLine("ODBC SET OPTION(5;25)"), 0);
  const ODBCCommands* commands = ProcessOdbcCommands(false);
  ASSERT_NE(commands, nullptr);
  EXPECT_EQ(commands->PendingOptions().size(), 2u);
  // The connection time-out goes to the connection object at once.
  ASSERT_NE(commands->GetDatabase(), nullptr);
  EXPECT_EQ(commands->GetDatabase()->GetStoredConnectionTimeout(), 25);
  EXPECT_EQ(OdbcLine("ODBC GET OPTION(3;vValue)"), kOdbcNotConnected);
  Login();
  EXPECT_TRUE(commands->PendingOptions().empty());
  // The statement took the magnitudes, and nothing else was set.
  const CODBCRecordSet* statement = commands->GetStatement();
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(statement->GetStoredMaxLength(), 300);
  EXPECT_EQ(statement->GetStoredMaxRows(), 40);
  EXPECT_EQ(statement->GetStoredQueryTimeout(), -1);
  Put("vValue", MakeLongint(0));
  ASSERT_EQ(OdbcLine("ODBC GET OPTION(2;vValue)"), 0);
  EXPECT_EQ(Get("vValue").longint, 40);
  EXPECT_EQ(OdbcLine("ODBC SET OPTION(6;1)"), kOdbcBadOption);
}

// A result still pending refuses an option with 9903 and applies it anyway;
// of two failures in one command the first is kept.
TEST_F(OdbcCommandsTest, AnOptionDuringAResultIsReportedAndApplied) {
  Login();
  MakeRows({{1, "a"}, {2, "b"}});
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT id FROM t\")"), 0);
  EXPECT_EQ(OdbcLine("ODBC SET OPTION(4;12)"), kOdbcResultPendingOption);
  EXPECT_EQ(OdbcLine("ODBC SET OPTION(9;12)"), kOdbcResultPendingOption);
  ASSERT_EQ(OdbcLine("ODBC CANCEL STATEMENT"), 0);
  EXPECT_EQ(ProcessOdbcCommands(false)->GetStatement()->GetStoredQueryTimeout(), 12);
}

// Each command shows its first error once, in the runtime error dialog:
// a driver's failure with its message, SQLSTATE and native error, the
// commands' own codes with their title.
std::vector<shell::ErrorDialogRequest> gOdbcDialogs;

TEST_F(OdbcCommandsTest, EachCommandReportsItsFirstErrorOnce) {
  Login();
  MakeRows({{1, "a"}, {2, "b"}});
  gOdbcDialogs.clear();
  shell::CurrentErrorReportingServices().runErrorDialog = [](const shell::ErrorDialogRequest& r) {
    gOdbcDialogs.push_back(r);
    return shell::ErrorDialogAnswer{};
  };
  shell::ErrorReports().errorDialogsOn = 1;
  ASSERT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT id FROM t\")"), 0);
  EXPECT_EQ(OdbcLine("ODBC SET OPTION(9;12)"), kOdbcResultPendingOption);
  ASSERT_EQ(OdbcLine("ODBC CANCEL STATEMENT"), 0);
  EXPECT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELEC 1\")"), kOdbcCallFailed);
  const OdbcErrorRecord failure = LastError();
  shell::ErrorReports().errorDialogsOn = 0;
  shell::CurrentErrorReportingServices().runErrorDialog = nullptr;
  shell::ResetErrorReporting();
  ASSERT_EQ(gOdbcDialogs.size(), 2u);
  EXPECT_EQ(gOdbcDialogs[0].lines[0], "Q7 ODBC error");
  EXPECT_EQ(gOdbcDialogs[1].lines[0], "ODBC error");
  EXPECT_EQ(gOdbcDialogs[1].lines[1], failure.message);
  EXPECT_EQ(gOdbcDialogs[1].lines[3], "SQLState : " + failure.sqlState + "\r\nNative Error : " +
                                          std::to_string(failure.nativeError));
}

TEST_F(OdbcCommandsTest, DriverFailuresAreReadBackWhole) {
  struct Case {
    const char* line;
    bool loginFirst;
  };
  const Case cases[] = {
      {"ODBC LOGIN(\"NoSuchSource\";\"u\";\"p\")", false},
      {"ODBC EXECUTE STATEMENT(\"SELEC nothing\")", true},
      {"ODBC EXECUTE STATEMENT(\"SELECT * FROM missing_table\")", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ReleaseOdbcCommands(&process_);
    if (c.loginFirst) Login();
    EXPECT_EQ(OdbcLine(c.line), kOdbcCallFailed);
    EXPECT_EQ(shell::LanguageErrorCode(), kOdbcCallFailed);
    Put("vMessage", MakeText(""));
    Put("vState", MakeText(""));
    for (int read = 0; read < 2; ++read) {  // reading resets nothing
      Line("ODBC GET LAST ERROR(vCode;vMessage;vState;vNative)");
      EXPECT_EQ(Get("vCode").real + Get("vCode").longint, kOdbcCallFailed);
      EXPECT_FALSE(TextOf(Get("vMessage")).empty());
      EXPECT_EQ(TextOf(Get("vState")).size(), 5u);
      EXPECT_EQ(TextOf(Get("vState")), LastError().sqlState);
      EXPECT_EQ(Get("vNative").real + Get("vNative").longint, LastError().nativeError);
    }
  }
}

TEST_F(OdbcCommandsTest, GetLastErrorInAProcessWithoutOdbcLeavesItsArguments) {
  Put("vCode", MakeLongint(41));
  Line("ODBC GET LAST ERROR(vCode)");
  EXPECT_EQ(Get("vCode").longint, 41);
  EXPECT_EQ(ProcessOdbcCommands(false), nullptr);
}

TEST_F(OdbcCommandsTest, WithoutTheDriverManagerEveryCommandReports9914) {
  ResetOdbcDriverManager("libq7-no-such-driver-manager.so.9");
  for (const char* line :
       {"ODBC LOGIN(\"Q7Test\";\"\";\"\")", "ODBC SET OPTION(2;1)", "ODBC LOGOUT",
        "ODBC EXECUTE STATEMENT(\"SELECT 1\")", "ODBC LOAD RECORDS"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(OdbcLine(line), kOdbcNoDriverManager);
    EXPECT_EQ(shell::LanguageErrorCode(), kOdbcNoDriverManager);
    EXPECT_EQ(ProcessOdbcCommands(false)->GetDatabase(), nullptr);
  }
}

// Without a data source the log-in asks the "ODBC Login" question: a
// cancel leaves OK 0 and no error, an answer logs in.
TEST_F(OdbcCommandsTest, LogInWithoutASourceAsksTheDialog) {
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kModalDialog, kDriverConnectForm,
                     DriverConnectAnswer(kDriverConnectCancel, 1, "", ""));
    Line("ODBC LOGIN");
  }
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kModalDialog, kDriverConnectForm,
                     DriverConnectAnswer(kDriverConnectOk, 1, "", ""));
    Line("ODBC LOGIN");
  }
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(OdbcLine("ODBC EXECUTE STATEMENT(\"SELECT 1\")"), 0);
}

}  // namespace
}  // namespace server::odbc

namespace server::odbc {
namespace {

// A second session in the same process after a whole first one: a method
// run twice (at start-up, then by a client) logs in again.
TEST_F(OdbcCommandsTest, ASecondSessionLogsInAfterAWholeFirstOne) {
  for (int session = 1; session <= 2; ++session) {
    SCOPED_TRACE(session);
    Login();
    ASSERT_EQ(Exec("CREATE TABLE IF NOT EXISTS o (id TEXT, qty INTEGER)"), 0);
    ASSERT_EQ(Exec("DELETE FROM o"), 0);
    Put("vId", MakeText("A7"));
    ASSERT_EQ(Exec("INSERT INTO o VALUES (<<vId>>, 3)"), 0);
    Line("TEXT ARRAY(aIds;0)");
    ASSERT_EQ(Exec("SELECT id FROM o", "aIds"), 0);
    ASSERT_EQ(OdbcLine("ODBC LOAD RECORDS(-1)"), 0);
    EXPECT_EQ(TextsOf(Get("aIds")), (std::vector<std::string>{"A7"}));
    ASSERT_EQ(OdbcLine("ODBC LOGOUT"), 0);
  }
}

}  // namespace
}  // namespace server::odbc
