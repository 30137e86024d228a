// IMPORT ODBC and EXPORT ODBC against SQLite through the real driver
// manager and the SQLite ODBC driver: the import columns a remote table
// gives, rows into records by position, the settings that come back in an
// undefined variable, INSERTs of the bound export columns only, the alert
// of an INSERT that cannot be prepared, the saved form in both byte
// orders, damaged saved forms, a missing driver manager, and a compiled
// structure refusing the new table saved settings ask for (both imports).
// The sqlite3 shell makes the remote tables and reads what the export wrote.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureUpgrade.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VHandleStream.h"
#include "importexport/FrameworkCommandFixture.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Item.h"
#include "importexport/ImportExportServerHooks.h"
#include "importexport/ImportExportTestSupport.h"
#include "importexport/ODBC_IE_Settings.h"
#include "importexport/SavedSettingsCommands.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "server/services/odbc/DriverConnectDialog.h"
#include "server/services/odbc/ODBCCommands.h"
#include "server/services/odbc/OdbcApi.h"
#include "server/services/odbc/OdbcTestSupport.h"
#include "shell/Scheduler.h"

namespace {

std::string OdbcHandleBytes(Handle h) {
  return h == nullptr ? std::string() : std::string(*h, size_t(GetHandleSize(h)));
}

// Writes a Pascal string: "src" becomes the length 3 and three characters. The text may have at
// most 255 bytes, and out needs one more than the text.
void OdbcSetP(StringPtr out, const std::string& text) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

// The reader of any text document in the compiled-structure cases.
IE* MakeCompiledCaseReader(IE_Settings* s, SInt32 size) {
  return new ie_test::PipeLinesReader(s, size);
}

// Stands for the reader while an import's saved form is written.
class CompiledCaseImportingEngine : public IE {
 public:
  explicit CompiledCaseImportingEngine(IE_Settings* s) : IE(s, 0) {}
  bool IsImporting() const override { return true; }
};

// Returns what the settings write of themselves, so that a test can put it in a BLOB variable. The
// inner block ends the stream before the handle is read and disposed.
std::string OdbcSavedForm(IE_Settings* settings) {
  Handle h = nullptr;
  {
    VHandleStream stream(&h);
    EXPECT_EQ(stream.DoOpenWriting(), 0);
    settings->WriteToStream(&stream);
    stream.DoCloseWriting(true);
  }
  std::string bytes = OdbcHandleBytes(h);
  DisposeHandle(h);
  return bytes;
}

// Gives each test fresh remote sources and one local table, People, whose first three fields hold
// a name, an integer id and a real price. Tests make remote tables with Sql, log in with Login,
// run a command and compare the records through Rows. TearDown takes back the hooks, the question
// script and the connection, which are shared by the whole process.
class OdbcImportExportTest : public ie_test::FrameworkCommandFixture {
 public:
  using FrameworkCommandFixture::Put;

 protected:
  void SetUp() override {
    FrameworkCommandFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it is checked before
    // going on.
    if (HasFatalFailure()) return;
    sources_ = &server::odbc::test::FreshOdbcTestSources();
    ASSERT_FALSE(sources_->Folder().empty());
    table_ = AppendTestTable(recordtest::SixFieldTable(0), "People");
    language::commands::test::StartPackCommands();
    for (const SInt16 number : {665, 666, 880, 881})
      language::RegisterCommandRoutine(number, SavedSettingsCommand);
    shell::Scheduler().noSliceYield = 1;
    menus_ = 0;
    static int* menus = nullptr;
    // The hook's lambda captures nothing and reaches the counter through a static pointer, which
    // each SetUp aims at the counter of its own fixture.
    menus = &menus_;
    ImportExportServer().enableAllMenus = [] { ++*menus; };
    // The commands in these tests name no table, so they work on the default one.
    ASSERT_EQ(Run("SET DEFAULT TABLE([People])"), 0);
  }
  void TearDown() override {
    shell::Scheduler().noSliceYield = 0;
    // Empties the hooks, among them the menu hook, whose pointer leads into this fixture and would
    // dangle after it.
    ImportExportServer() = ImportExportServerHooks{};
    // Also ends a script that a test left open by returning early from a failed ASSERT.
    platform::sim::EndResponderScript();
    // The connection is let go before the driver manager it was made through is reset.
    server::odbc::ReleaseOdbcCommands(&process_);
    ResetOdbcDriverManager();
    FrameworkCommandFixture::TearDown();
  }

  // Runs the statements in the sqlite3 shell and returns its output, so a CREATE or INSERT that
  // works gives an empty string.
  std::string Sql(const std::string& sql) { return sources_->Sqlite(sql); }
  // Logs the process in, as ODBC LOGIN would. Connect(true) and the commands then find this
  // connection and take it over instead of asking for a log-in.
  void Login() {
    ASSERT_TRUE(OdbcDriverManagerPresent());
    server::odbc::ODBCCommands* commands = server::odbc::ProcessOdbcCommands(true);
    ASSERT_NE(commands, nullptr);
    ASSERT_EQ(commands->Login(server::odbc::test::kTestDataSource, "", ""), 0);
  }
  // Adds one record to People with fields 1, 2 and 3 set. Each field gets a FieldValue of its own,
  // filled in the member that belongs to the field's kind.
  void Store(const std::string& name, SInt32 id, double price) {
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
    FieldValue v;
    OdbcSetP(v.alpha, name);
    ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(table_)->record, 1, v), noErr);
    FieldValue n;
    n.longValue = id;
    ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(table_)->record, 2, n), noErr);
    FieldValue r;
    r.real = price;
    ASSERT_EQ(SetRecordFieldValue(s, *GetTableState(table_)->record, 3, r), noErr);
    ASSERT_EQ(SaveNewRecord(table_), noErr);
    // Unloaded after saving, so that the new record does not stay the current one when the command
    // under test starts.
    UnloadCurrentRecord(table_);
  }
  // Gives every record of People as name/id/price, so 'ann', 1 and 2.5 read "ann/1/2.5" and a
  // record without values reads "/0/0". It selects all records to do so: a test that needs another
  // selection must set it afterwards.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    language::SelectAllRecords(table_);
    const TableStructure& s = *OpenTableStructures().Structure(table_);
    for (SInt32 i = 0; i < SelectionCount(table_); ++i) {
      EXPECT_EQ(GotoRecord(GetSelectedRecordNumber(i, table_), table_), noErr);
      FieldValue name, id, price;
      EXPECT_EQ(GetRecordFieldValue(s, *GetTableState(table_)->record, 1, &name), noErr);
      EXPECT_EQ(GetRecordFieldValue(s, *GetTableState(table_)->record, 2, &id), noErr);
      EXPECT_EQ(GetRecordFieldValue(s, *GetTableState(table_)->record, 3, &price), noErr);
      char real[32];
      // The %g format drops trailing zeros, so 4.25 prints as "4.25" and 0 as "0".
      std::snprintf(real, sizeof real, "%g", price.real);
      rows.push_back(std::string(reinterpret_cast<const char*>(name.alpha + 1), name.alpha[0]) +
                     "/" + std::to_string(id.longValue) + "/" + real);
      UnloadCurrentRecord(table_);
    }
    return rows;
  }

  const server::odbc::test::OdbcTestSources* sources_ = nullptr;
  SInt16 table_ = 0;
  // How often the command under test had the menus enabled again.
  int menus_ = 0;
};

// The remote columns are expected in the order they were declared. The timestamp column comes out
// as a fixed string, and the other three as alpha, long integer and real.
TEST_F(OdbcImportExportTest, ARemoteTableGivesColumnsNamedAndKindedAfterItsOwn) {
  ASSERT_EQ(Sql("CREATE TABLE src (label VARCHAR(20), n INTEGER, price DOUBLE, at TIMESTAMP);"),
            "");
  Login();
  ODBC_IE_Settings settings;
  ASSERT_EQ(settings.Connect(true), 0);
  Str255 name;
  OdbcSetP(name, "src");
  ASSERT_TRUE(settings.ChooseImportTable(name));
  std::vector<std::pair<std::string, int>> columns;
  for (IE_Field* c = settings.importColumns; c != nullptr; c = c->next)
    columns.emplace_back(std::string(reinterpret_cast<const char*>(c->name + 1), c->name[0]),
                         c->kind);
  EXPECT_EQ(columns, (std::vector<std::pair<std::string, int>>{{"label", kAlphaType},
                                                               {"n", kLongintType},
                                                               {"price", kRealType},
                                                               {"at", kFixedStringType}}));
  EXPECT_EQ(settings.format, kIEFormatODBC);
  EXPECT_TRUE(settings.formatObject->IsImporting());
}

TEST_F(OdbcImportExportTest, ImportFillsRecordsByPositionAndReturnsTheSettings) {
  ASSERT_EQ(Sql("CREATE TABLE src (label VARCHAR(20), n INTEGER, price DOUBLE);"
                "INSERT INTO src VALUES ('ann', 1, 2.5), ('bob', 2, 4.25), ('cy', 3, 0);"),
            "");
  Login();
  // Not a BLOB: the columns go to fields 1, 2, 3 in order.
  Put("vLong", language::test::MakeLongint(0));
  ASSERT_EQ(RunCommand("IMPORT ODBC(\"src\";vLong)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Get("OK").longint, 1);
  EXPECT_EQ(Document(), "") << "an ODBC run names no document";
  EXPECT_EQ(Rows(), (std::vector<std::string>{"ann/1/2.5", "bob/2/4.25", "cy/3/0"}));
  // A variable that held something other than a BLOB is left as it was: the settings are not
  // written over it.
  EXPECT_EQ(Get("vLong").type, kLongintType);
  // The menus are enabled once for the whole run, not once per record.
  EXPECT_EQ(menus_, 1);

  // An undefined variable: no default bindings (three records without
  // values), and the settings of the run come back in it.
  ASSERT_EQ(Run("ALL RECORDS([People])"), 0);
  // The table is emptied, so that the next rows can come from the second import alone.
  ASSERT_EQ(Run("DELETE SELECTION([People])"), 0);
  ASSERT_EQ(RunCommand("IMPORT ODBC(\"src\";vUndefined)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"/0/0", "/0/0", "/0/0"}));
  ASSERT_EQ(Get("vUndefined").type, kBlobType);
  const std::string saved = OdbcHandleBytes(Get("vUndefined").handle);
  // Guards the substr below, which reads bytes 4 to 6.
  ASSERT_GT(saved.size(), 7u);
  // Those bytes follow the four that open the form: the version as a word, 0 and 2, then the byte
  // order, where 1 is the host's.
  EXPECT_EQ(saved.substr(4, 3), std::string("\x00\x02\x01", 3)) << "form version 2, host order";
  EXPECT_NE(saved.find("src"), std::string::npos) << "the table name is saved";

  // The saved form binds as it says: only column 2 (n) to Id.
  ODBC_IE_Settings writer;
  Str255 name;
  OdbcSetP(name, "src");
  ASSERT_EQ(writer.Connect(true), 0);
  ASSERT_TRUE(writer.ChooseImportTable(name));
  SInt16 n = 0;
  for (IE_Field* c = writer.importColumns; c != nullptr; c = c->next, ++n) {
    // n counts from 0, so 1 is the second column. The empty item of the others binds them to
    // nothing.
    const IE_Item item = n == 1 ? IE_Item(table_, 2) : IE_Item();
    c->SetItem(&item);
  }
  Handle h = nullptr;
  {
    VHandleStream stream(&h);
    ASSERT_EQ(stream.DoOpenWriting(), 0);
    writer.WriteToStream(&stream);
    stream.DoCloseWriting(true);
  }
  Put("vSet", language::test::MakeData(kBlobType, OdbcHandleBytes(h)));
  DisposeHandle(h);
  ASSERT_EQ(Run("ALL RECORDS([People])"), 0);
  ASSERT_EQ(Run("DELETE SELECTION([People])"), 0);
  ASSERT_EQ(RunCommand("IMPORT ODBC(\"src\";vSet)"), 0);
  // Each row made a record with its id alone: label and price had no field to go to, so 'bob', 2,
  // 4.25 arrives as "/2/0".
  EXPECT_EQ(Rows(), (std::vector<std::string>{"/1/0", "/2/0", "/3/0"}));
}

// Follows one saved export from settings to remote rows, then two exports that insert nothing and
// differ in OK: a missing remote table leaves it 1, an empty selection sets it to 0.
TEST_F(OdbcImportExportTest, ExportInsertsTheBoundColumnsOnly) {
  ASSERT_EQ(Sql("CREATE TABLE dst (a VARCHAR(20), b INTEGER, c DOUBLE);"), "");
  Store("ann", 1, 2.5);
  Store("bob", 2, 4.25);
  language::SelectAllRecords(table_);
  Login();

  // Columns (bound Name, variable, bound Price): parameters for remote
  // columns 1 and 3; column 2 stays empty.
  ODBC_IE_Settings writer;
  ASSERT_EQ(writer.Connect(true), 0);
  Str255 name;
  OdbcSetP(name, "dst");
  ASSERT_TRUE(writer.ChooseExportTable(name));
  writer.table = table_;
  writer.AddExportColumn(new IE_CritField(new IE_Item(table_, 1), writer.formatObject));
  // The middle column names a variable instead of a field. It gets no parameter, but it still
  // takes up position 2, so Price goes to remote column 3 and not to 2.
  Str255 variable;
  OdbcSetP(variable, "vNote");
  writer.AddExportColumn(new IE_VarField(new IE_Item(variable), writer.formatObject));
  writer.AddExportColumn(new IE_CritField(new IE_Item(table_, 3), writer.formatObject));
  Handle h = nullptr;
  {
    VHandleStream stream(&h);
    ASSERT_EQ(stream.DoOpenWriting(), 0);
    writer.WriteToStream(&stream);
    stream.DoCloseWriting(true);
  }
  const std::string saved = OdbcHandleBytes(h);
  DisposeHandle(h);
  Put("vSet", language::test::MakeData(kBlobType, saved));
  // Given a value, so that column b staying NULL shows the column was skipped and not merely
  // empty.
  Put("vNote", language::test::MakeText("never sent"));
  ASSERT_EQ(RunCommand("EXPORT ODBC(\"dst\";vSet)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Document(), "");
  // The quote function prints the word NULL for a missing value, which the shell would otherwise
  // show as nothing, just like an empty text.
  EXPECT_EQ(Sql("SELECT a, quote(b), c FROM dst ORDER BY a;"), "ann|NULL|2.5\nbob|NULL|4.25\n");
  EXPECT_EQ(OdbcHandleBytes(Get("vSet").handle), saved) << "an export keeps the settings";

  // An INSERT that cannot be prepared (no such table): one alert, nothing
  // inserted, OK 1 all the same.
  Put("vLong", language::test::MakeLongint(0));
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "ODBC", platform::ItemAnswer(1));
  ASSERT_EQ(RunCommand("EXPORT ODBC(\"missing\";vLong)"), 0);
  // Zero pending questions means the scripted alert was really asked.
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  platform::sim::EndResponderScript();
  EXPECT_EQ(ProcessOKValue(), 1);

  // An empty selection: STR# 441 item 1, OK 0.
  ASSERT_EQ(ClearSelection(table_, 0), noErr);
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 441 item 1",
                                platform::ItemAnswer(1));
  ASSERT_EQ(RunCommand("EXPORT ODBC(\"dst\";vLong)"), 0);
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  EXPECT_EQ(ProcessOKValue(), 0);
}

// Fails every fetch after the first `good` ones, as a driver that loses
// its connection mid-way would.
struct OdbcFailingFetch {
  // Counter and saved functions are static because the replacement must be a plain function
  // pointer: its lambda can capture nothing.
  static int& Left() {
    static int left = 0;
    return left;
  }
  static OdbcFunctions& Real() {
    static OdbcFunctions real;
    return real;
  }
  explicit OdbcFailingFetch(int good) {
    // The whole function table is copied before SQLFetch is replaced; copied afterwards, the
    // replacement would call itself without end.
    Real() = Odbc();
    Left() = good;
    Odbc().SQLFetch = [](SQLHSTMT statement) -> SQLRETURN {
      // The count is tested before it is lowered: with 6 given, calls 1 to 6 reach the driver and
      // the seventh finds 0 and fails. Later calls find a negative number and fail as well.
      if (Left()-- > 0) return Real().SQLFetch(statement);
      return SQL_ERROR;
    };
  }
  // Puts the driver's functions back when the object goes out of scope, also when an ASSERT
  // returns early.
  ~OdbcFailingFetch() { Odbc() = Real(); }
};

TEST_F(OdbcImportExportTest, AFailingFetchStopsTheImportWithAnAlertAndKeepsTheRecordsMade) {
  ASSERT_EQ(Sql("CREATE TABLE src (label VARCHAR(20), n INTEGER, price DOUBLE);"
                "INSERT INTO src VALUES ('ann', 1, 1), ('bob', 2, 2), ('cy', 3, 3), ('di', 4, 4);"),
            "");
  Login();
  Put("vLong", language::test::MakeLongint(0));
  platform::sim::BeginResponderScript();
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "ODBC", platform::ItemAnswer(1));
  {
    // The catalog's fetches come first: three columns and its end.
    const OdbcFailingFetch failing(4 + 2);
    // Six fetches succeed: four for the catalog and two for the rows of 'ann' and 'bob'. The
    // seventh, for 'cy', returns SQL_ERROR, and 'di' is never reached.
    ASSERT_EQ(RunCommand("IMPORT ODBC(\"src\";vLong)"), 0);
  }
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u) << "one alert";
  platform::sim::EndResponderScript();
  // The two records made before the failure stay.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"ann/1/1", "bob/2/2"}));
  // The failure is told by the alert, not by OK.
  EXPECT_EQ(ProcessOKValue(), 1);
}

TEST_F(OdbcImportExportTest, WithoutALogInTheLogInQuestionIsCancelledAndNothingMoves) {
  ASSERT_EQ(Sql("CREATE TABLE src (label VARCHAR(20));INSERT INTO src VALUES ('ann');"), "");
  // No ODBC LOGIN before: the settings make a connection of their own and
  // ask for the log-in, which nobody answers on a server.
  Put("vLong", language::test::MakeLongint(0));
  platform::sim::BeginResponderScript();
  // The scripted answer is the dialog's cancel item, so Connect does not return 0 and the command
  // has no connection to read from.
  platform::sim::ExpectQuestion(platform::QuestionKind::kModalDialog, "ODBC Login",
                                platform::ItemAnswer(kDriverConnectCancel));
  ASSERT_EQ(RunCommand("IMPORT ODBC(\"src\";vLong)"), 0);
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  platform::sim::EndResponderScript();
  EXPECT_EQ(SelectionCount(table_), 0);
  // The whole table is counted as well, since an empty selection alone would not show that no
  // record was made.
  EXPECT_EQ(CountTableRecords(table_), 0);
}

// Refuses to bind parameter 2, as a driver that cannot take its type would.
struct OdbcRefusedBinding {
  static OdbcFunctions& Real() {
    static OdbcFunctions real;
    return real;
  }
  OdbcRefusedBinding() {
    Real() = Odbc();
    Odbc().SQLBindParameter = [](SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT io,
                                 SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
                                 SQLSMALLINT digits, SQLPOINTER data, SQLLEN length,
                                 SQLLEN* indicator) -> SQLRETURN {
      // Parameter 1 is still bound by the driver, so the export fails half-way through its
      // bindings and the alert has to name column 2.
      if (number == 2) return SQL_ERROR;
      return Real().SQLBindParameter(statement, number, io, cType, sqlType, size, digits, data,
                                     length, indicator);
    };
  }
  ~OdbcRefusedBinding() { Odbc() = Real(); }
};

// Runs two exports that fail while being set up, one at the binding and one at the prepare, and
// checks after each that a single alert came and that dst is still empty.
TEST_F(OdbcImportExportTest, AnExportThatCannotStartShowsOneAlertAndInsertsNothing) {
  // A column for each of the table's six fields.
  ASSERT_EQ(Sql("CREATE TABLE dst (a VARCHAR(20), b INTEGER, c DOUBLE, d DATE, e INTEGER, "
                "f TEXT);"),
            "");
  Store("ann", 1, 2.5);
  language::SelectAllRecords(table_);
  Login();
  // With no BLOB given, the columns default to the table's fields, which is why dst has six.
  Put("vLong", language::test::MakeLongint(0));
  struct Case {
    const char* what;
    const char* table;
    bool refuseBinding;
    // How the alert must begin. It is empty where the text comes from the driver, and the
    // comparison then holds for any text.
    std::string textStart;
  };
  const Case cases[] = {
      {"a parameter that cannot be bound", "dst", true,
       "An error occured while binding column number : 2"},
      {"an INSERT that cannot be prepared", "missing", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::sim::BeginResponderScript();
    platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "ODBC", platform::ItemAnswer(1));
    {
      // Held by pointer so that only the first case replaces the function; the block's end
      // restores it before anything else runs.
      std::unique_ptr<OdbcRefusedBinding> refusing;
      if (c.refuseBinding) refusing = std::make_unique<OdbcRefusedBinding>();
      ASSERT_EQ(RunCommand(std::string("EXPORT ODBC(\"") + c.table + "\";vLong)"), 0);
    }
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    // Taken before the script is ended, while the questions asked are still at hand.
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    platform::sim::EndResponderScript();
    ASSERT_EQ(asked.size(), 1u) << "the alert comes once";
    ASSERT_EQ(asked[0].texts.size(), 1u);
    const std::string& text = asked[0].texts[0];
    EXPECT_EQ(text.substr(0, c.textStart.size()), c.textStart);
    // The limit of the alert's text, context and diagnostic together.
    EXPECT_LE(text.size(), 255u);
    // Counted in dst for both cases; for the table that does not exist this shows that nothing
    // strayed into another one.
    EXPECT_EQ(Sql("SELECT count(*) FROM dst;"), "0\n");
  }
}

// A saved form written by hand in either byte order: table, the four
// flags, the import mode, the table name and a column map.
std::string OdbcSavedForm(bool swapped, SInt16 table, const std::string& tableName,
                          const std::vector<std::array<SInt16, 2>>& map) {
  std::string out;
  // Host order puts the high byte first: 0x0102 is written 01 02, and swapped 02 01.
  auto word = [&](UInt16 v) {
    if (swapped) {
      out += char(v & 0xFF);
      out += char(v >> 8);
    } else {
      out += char(v >> 8);
      out += char(v & 0xFF);
    }
  };
  // Swapped, the low word goes first and each word is itself swapped, so 0x00010203 comes out as
  // 03 02 01 00: all four bytes reversed.
  auto longword = [&](UInt32 n) {
    if (swapped) {
      word(UInt16(n & 0xFFFF));
      word(UInt16(n >> 16));
    } else {
      word(UInt16(n >> 16));
      word(UInt16(n & 0xFFFF));
    }
  };
  auto string = [&](const std::string& s) {
    // The string value's stream form: its length, then (when not empty) its
    // character set (0, Mac Roman) and its bytes with a terminating zero.
    longword(UInt32(s.size()));
    // An empty string is its length alone, four zero bytes, which is the size the smallest map
    // entry counts on.
    if (s.empty()) return;
    longword(0);
    out += s;
    out += '\0';
  };
  // The four opening bytes are the same in both forms, in reverse order when swapped.
  out += swapped ? std::string("\x05\x08\x01\xF0", 4) : std::string("\xF0\x01\x08\x05", 4);
  word(2);
  // The order byte: 1 for host order, 2 for swapped. A single byte reads the same either way.
  out += char(swapped ? 2 : 1);
  word(UInt16(table));
  out += char(7);
  word(3);  // savedForm
  word(4);  // formIndex
  // useForm, extraFlag2, allRecords and createTable, in the order ReadFromStream takes them.
  out += std::string("\x01\x00\x01\x00", 4);
  word(2);  // importMode
  string(tableName);
  word(UInt16(map.size()));
  for (const auto& [t, f] : map) {
    word(UInt16(t));
    word(UInt16(f));
    // Only the entry 0, 0 gets a name. The others stay nameless, so one whose numbers are out of
    // range must come back as an item with neither field nor name.
    string(t == 0 && f == 0 ? "kept" : "");
    out += char(9);
    word(12);
  }
  return out;
}

// Reads the same settings from a host-order and a swapped form and compares all the fields, then
// checks the host result against the values written, since two equal wrong readings would pass the
// first test.
TEST_F(OdbcImportExportTest, TheSavedFormReadsTheSameInBothByteOrders) {
  struct Read {
    SInt16 table, savedForm, formIndex, importMode;
    UInt8 useForm, extraFlag2, allRecords, createTable;
    std::string name;
    std::vector<std::string> items;
    // The defaulted comparison covers every member, the list of items included.
    bool operator==(const Read&) const = default;
  };
  auto read = [](const std::string& bytes) {
    ODBC_IE_Settings s;
    Str255 none = {0};
    s.ChooseExportTable(none);  // no connection: an engine without transfers
    // Three columns to receive the map (an import's are rebuilt first).
    IE_Field* last = nullptr;
    for (int i = 0; i < 3; ++i)
      last = s.AddImportColumn(0, reinterpret_cast<const UInt8*>(""), 0, last);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    Read r{};
    {
      // The stream works on a copy of the handle variable, and h keeps the block for the
      // DisposeHandle below.
      Handle block = h;
      VHandleStream stream(&block);
      EXPECT_EQ(stream.DoOpenReading(), 0);
      EXPECT_TRUE(s.ReadFromStream(&stream));
      stream.DoCloseReading();
    }
    DisposeHandle(h);
    r = {s.table,      s.savedForm,  s.formIndex,   s.importMode, s.useForm,
         s.extraFlag2, s.allRecords, s.createTable, "",           {}};
    Str255 name;
    s.Engine()->GetTableName(name);
    r.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    // The engine was made for an export, so ReadFromStream itself turned the saved map into export
    // columns; those are what is listed.
    for (IE_Field* c = s.exportColumns; c != nullptr; c = c->next) {
      SInt16 t = 0, f = 0;
      Str255 n = {0};
      c->GetItem(&t, &f, n);
      r.items.push_back(std::to_string(t) + ":" + std::to_string(f) + ":" +
                        std::string(reinterpret_cast<const char*>(n + 1), n[0]));
    }
    return r;
  };
  // Entries: a live field, a table out of range, a field out of range, a
  // name: the out-of-range ones bind nothing.
  const std::vector<std::array<SInt16, 2>> map = {{table_, 2}, {99, 1}, {table_, 99}, {0, 0}};
  const Read host = read(OdbcSavedForm(false, table_, "remote", map));
  const Read other = read(OdbcSavedForm(true, table_, "remote", map));
  EXPECT_EQ(host, other);
  EXPECT_EQ(host.table, table_);
  EXPECT_EQ(host.savedForm, 3);
  EXPECT_EQ(host.formIndex, 4);
  EXPECT_EQ(host.importMode, 2);
  EXPECT_EQ(host.allRecords, 1);
  EXPECT_EQ(host.name, "remote");
  // Of the four entries {table_, 2} binds. {99, 1} and {table_, 99} fall back to their empty
  // names, and {0, 0} to "kept".
  EXPECT_EQ(host.items,
            (std::vector<std::string>{std::to_string(table_) + ":2:", "0:0:", "0:0:", "0:0:kept"}));

  // Versions 0 and 3 are refused with STR# 441 item 5.
  for (const UInt8 version : {0, 3}) {
    std::string bytes = OdbcSavedForm(false, table_, "remote", map);
    // The version word is bytes 4 and 5, high byte first in this form, so byte 5 alone turns
    // version 2 into 0 or 3.
    bytes[5] = char(version);
    platform::sim::BeginResponderScript();
    platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 441 item 5",
                                  platform::ItemAnswer(1));
    ODBC_IE_Settings s;
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    {
      Handle block = h;
      VHandleStream stream(&block);
      ASSERT_EQ(stream.DoOpenReading(), 0);
      // Refused at the header: ReadFromStream returns false before it reads any field.
      EXPECT_FALSE(s.ReadFromStream(&stream));
      stream.DoCloseReading();
    }
    DisposeHandle(h);
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    platform::sim::EndResponderScript();
  }
}

// Takes 3000 damaged copies through both column readers. Most reads may fail or succeed as they
// like; what is checked is that no column comes out bound to a field that does not exist.
TEST_F(OdbcImportExportTest, DamagedSavedFormsAreReadWithinTheirBytes) {
  // Cut, flipped and stretched copies of a valid form: every read stays
  // inside the bytes and leaves nothing allocated behind.
  const std::string valid =
      OdbcSavedForm(false, table_, "remote", {{table_, 1}, {0, 0}, {table_, 3}});
  // A fixed seed, so that a copy that fails once fails again on the next run.
  std::mt19937 random(84);
  for (int copy = 0; copy < 3000; ++copy) {
    std::string bytes = valid;
    switch (copy % 3) {
      // The new length is below the old one, down to 0, so the form is cut in a different place
      // each time.
      case 0: bytes.resize(random() % bytes.size()); break;
      case 1:
        // Three bytes get random values at random places, which can hit a count, a string length
        // or the header.
        for (int k = 0; k < 3; ++k) bytes[random() % bytes.size()] = char(random());
        break;
      // One to five 0xFF bytes are put in, so that all fields behind them shift.
      default: bytes.insert(random() % bytes.size(), std::string(random() % 5 + 1, '\xFF'));
    }
    for (const bool importing : {false, true}) {
      ODBC_IE_Settings s;
      Str255 none = {0};
      s.ChooseExportTable(none);
      if (importing)
        for (int i = 0; i < 2; ++i)
          s.AddImportColumn(0, reinterpret_cast<const UInt8*>(""), 0, nullptr);
      Handle h = NewHandle(Size(bytes.size()));
      // A form cut to nothing has no bytes to copy.
      if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
      {
        Handle block = h;
        VHandleStream stream(&block);
        // Opening may fail on a damaged or empty block; such a copy is simply passed over.
        if (stream.DoOpenReading() == 0) {
          // The engine is an export's in both rounds, so ReadFromStream has already read the map,
          // and ReadImportColumns goes on with whatever bytes come after it.
          if (s.ReadFromStream(&stream) && importing) s.ReadImportColumns(&stream);
          stream.DoCloseReading();
        }
      }
      DisposeHandle(h);
      for (IE_Field* c = s.exportColumns; c != nullptr; c = c->next) {
        SInt16 t = 0, f = 0;
        c->GetItem(&t, &f, nullptr);
        // People is the fixture's table, so any other table number would be a binding taken from
        // damaged bytes unchecked.
        EXPECT_TRUE(t == 0 || t == table_) << "a column binds only a live field";
      }
    }
  }
}

TEST_F(OdbcImportExportTest, WithoutADriverManagerBothCommandsShowTheAlertAndAnswerFalse) {
  // The name given matches no library, so loading fails. TearDown resets the manager without a
  // name again.
  ResetOdbcDriverManager("libq7-no-such-driver-manager.so");
  for (const char* line : {"IMPORT ODBC(\"src\";vSet)", "EXPORT ODBC(\"dst\";vSet)"}) {
    SCOPED_TRACE(line);
    // Filled anew for each command, so that the check for "kept" covers that command alone.
    Put("vSet", language::test::MakeData(kBlobType, "kept"));
    menus_ = 0;
    platform::sim::BeginResponderScript();
    platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 49 item 13",
                                  platform::ItemAnswer(1));
    ASSERT_EQ(RunCommand(line), 0);
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    platform::sim::EndResponderScript();
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(OdbcHandleBytes(Get("vSet").handle), "kept");
    // Unlike a run that was stopped later, this one ends before the menus are touched.
    EXPECT_EQ(menus_, 0);
  }
}

// Both imports get saved settings with createTable set while the structure counts as compiled.
// Each must show one alert, set OK to 0, and leave tables, records and the saved settings as they
// were.
TEST_F(OdbcImportExportTest, ACompiledStructureRefusesASavedNewTableAndImportsNothing) {
  ASSERT_EQ(Sql("CREATE TABLE src (label VARCHAR(20), n INTEGER);"
                "INSERT INTO src VALUES ('ann', 1);"),
            "");
  Login();
  const std::string dir = ie_test::StandInStructure("q7iecompiled.");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir + "/in.txt", std::ios::binary) << "ann|1\r";
  ClearImportExportFormats();
  RegisterImportExportFormat({kIEFormatText, MakeCompiledCaseReader, 70});

  // The saved forms of both imports, each asking for a new table.
  IE_Settings text(false);
  text.format = kIEFormatText;
  text.table = table_;
  text.createTable = 1;
  // Makes the settings count as an import's while they are saved; no reader is run on them.
  text.formatObject = new CompiledCaseImportingEngine(&text);
  ODBC_IE_Settings remote;
  ASSERT_EQ(remote.Connect(true), 0);
  Str255 source;
  OdbcSetP(source, "src");
  ASSERT_TRUE(remote.ChooseImportTable(source));
  // Set after the table is chosen and before the form is written, so that the BLOB carries the
  // wish for a new table.
  remote.createTable = 1;
  struct Case {
    const char* line;
    std::string blob;
  };
  const Case cases[] = {
      {"IMPORT DATA(\"in.txt\";vSet)", OdbcSavedForm(&text)},
      {"IMPORT ODBC(\"src\";vSet)", OdbcSavedForm(&remote)},
  };

  // A structure is compiled when it holds the compiled code resource.
  InitPseudoResources();
  const SInt16 compiled =
      CreatePseudoResFile(platform::ColonPathFromPosix(dir + "/Compiled.Q7B"), 'Q706', 'BAS5');
  ASSERT_GT(compiled, 0);
  Handle code = NewHandleClear(4);
  AddPseudoResource(code, 'MPPC', 130);
  ASSERT_EQ(PseudoResError(), noErr);
  // Without this precondition the imports would not be refused, and the checks below would test
  // something else.
  ASSERT_TRUE(IsStructureCompiled());

  static int asked = 0;
  // A static keeps its value when the test is repeated in the same process, so it is set to 0
  // again.
  asked = 0;
  // Would really add a table if it were called, so a missing refusal shows both in asked and in
  // the table count.
  ImportExportServer().addTable = [](ConstStr255Param, SInt16* table) -> OSErr {
    ++asked;
    *table = AppendTestTable(std::make_unique<TableStructure>(), "Imported");
    return noErr;
  };
  const SInt16 tablesBefore = OpenTableStructures().Count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Put("vSet", language::test::MakeData(kBlobType, c.blob));
    menus_ = 0;
    platform::sim::BeginResponderScript();
    platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "STR# 441 item 7",
                                  platform::ItemAnswer(1));
    ASSERT_EQ(RunCommand(c.line), 0);
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
    platform::sim::EndResponderScript();
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(asked, 0) << "no table is asked for";
    EXPECT_EQ(OpenTableStructures().Count(), tablesBefore);
    EXPECT_EQ(Rows(), std::vector<std::string>{});
    EXPECT_EQ(OdbcHandleBytes(Get("vSet").handle), c.blob) << "the settings stay as saved";
    // Here the menus are enabled once even though the import was refused.
    EXPECT_EQ(menus_, 1);
  }
  // Closing the file takes the compiled code resource away, so that later tests do not run on a
  // compiled structure.
  ClosePseudoResFile(compiled, false);
  ClearImportExportFormats();
  ie_test::DropStandInStructure(dir);
}

}  // namespace
