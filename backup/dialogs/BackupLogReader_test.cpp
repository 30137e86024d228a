/*
 * Drives the log viewer's list model and its dialog over a log that the engine writes, and
 * compares the cells with the same log read through LogFileHandle. The fixture replaces the
 * reader's hooks, so table names, user names and the column menu's answers come from the test.
 * Tests that need rows call WriteActions first, as their expected rows are the seven actions it
 * logs. Dialog tests look inside a running dialog through the onLoaded callback and pass what they
 * see out through static variables. Hooks, menu script and backup state are shared by the whole
 * process, so SetUp and TearDown reset them around each test.
 */
#include "backup/dialogs/BackupLogReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupRestore.h"
#include "backup/engine/BackupScheduler.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/records/RecordImage.h"
#include "engine/data/txn/TransactionTestSupport.h"
#include "platform/DateTimeUtils.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"

using namespace txntest;

namespace {

using platform::Answer;
using platform::QuestionKind;

// Takes the expected wording from the application's own string list, with the kind as item number,
// so the resource file must be set before it is called.
std::string ActionKindText(SInt16 kind) {
  return shell::ApplicationStringText(kLogActionKindList, kind);
}

// Puts the number itself in the name, so that a cell shows which table the reader looked up: 3
// gives "Table3".
std::string TableNameForTest(SInt16 table) { return "Table" + std::to_string(table); }
// Users are numbered from 1 by their place here: the row test expects "Ann" for 1, "Bob" for 2 and
// kUnknownUserName for other numbers.
std::vector<std::string> UserNamesForTest() { return {"Ann", "Bob"}; }

// The choices the column menu gives, in turn, and how often it was shown.
std::vector<SInt32> gMenuChoices;
int gMenusShown = 0;
// Takes the place of the pop-up menu: hands out the scripted choices from first to last, each
// once, and then answers 0, which the reader takes as no choice. The sizes checked are those of
// the two item lists the reader passes in.
SInt32 ScriptedColumnMenu(const std::vector<std::string>& items,
                          const std::vector<std::string>& kinds) {
  ++gMenusShown;
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(kinds.size(), 9u);
  if (gMenuChoices.empty()) return 0;
  const SInt32 choice = gMenuChoices.front();
  gMenuChoices.erase(gMenuChoices.begin());
  return choice;
}
// Packs a choice with the menu in the high word and the item in the low word: 992 and 1 give 992 *
// 65536 + 1 = 65011713. The item must not be negative, or its sign bits would fill the high word.
SInt32 ColumnMenuChoice(SInt16 menu, SInt16 item) { return (SInt32(menu) << 16) | item; }

// A log the engine writes while records of the people table are saved,
// changed and deleted inside a transaction and outside one.
class LogViewerTest : public TransactionTest {
 protected:
  // The log is created and then recorded in the data file before a test saves its first record, so
  // that the test's actions are logged. A failed ASSERT leaves the set-up at that point, and the
  // test body is then skipped while TearDown still runs.
  void SetUp() override {
    TransactionTest::SetUp();
    // The environment must name the resource file; the expected texts are looked up in it.
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resFile_, 0);
    shell::AppGlobals().applicationResFile = resFile_;
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    ASSERT_EQ(RecordLogFileInDataFile(Ref("Base.Q7L")), noErr);
    LogViewerHooks().tableName = TableNameForTest;
    LogViewerHooks().userNames = UserNamesForTest;
    LogViewerHooks().popUpColumnMenu = ScriptedColumnMenu;
    // A choice left over from an earlier test would otherwise answer this test's first menu.
    gMenuChoices.clear();
    gMenusShown = 0;
  }
  // The log is shut before the base fixture is torn down, and the resource file's number is taken
  // out of the globals before the file is closed, so that no later lookup goes to a closed file.
  void TearDown() override {
    platform::sim::EndResponderScript();
    LogViewerHooks() = LogReaderHooks{};
    BackupLogReaderDialog::onLoaded = nullptr;
    BackupRestore() = BackupRestoreState{};
    BackupModule().scheduler.reset();
    EXPECT_EQ(ShutLogFile(), noErr);
    shell::AppGlobals().applicationResFile = 0;
    CloseResFile(resFile_);
    TransactionTest::TearDown();
  }
  SInt16 resFile_ = 0;
  // Six counted actions: new 0 ("first"), changed 0 ("second"), new 1,
  // deleted 1, then a transaction (start, new, validation).
  void WriteActions() {
    // These four actions outside a transaction become rows 1 to 4, of kinds 1, 3, 1 and 2, on
    // records 0, 0, 1 and 1.
    SaveNew(11, "first");
    ASSERT_EQ(Change(0, 12, "second"), noErr);
    SaveNew(13, "third");
    ASSERT_EQ(DeleteStoredRecord(people_, 1), noErr);
    UnloadCurrentRecord(people_);
    // The transaction adds rows 5 to 7: its start (kind 4), the new record (kind 1) and its
    // validation (kind 5).
    ASSERT_EQ(StartTransaction(), noErr);
    SaveNew(14, "in transaction");
    ASSERT_EQ(ValidateTransaction(), noErr);
    UnloadCurrentRecord(people_);
    // The tests read the log from its file, so actions still pending must be written out before a
    // reader opens it.
    ASSERT_EQ(WritePendingLogActions(), noErr);
  }
  std::vector<std::string> Row(LogReaderListModel& view, SInt32 row) {
    std::vector<std::string> cells;
    for (SInt32 c = 1; c <= view.ColumnCount(); ++c) cells.push_back(view.CellText(row, c));
    return cells;
  }
  // Columns count from 1. The kinds are collected from left to right, so a comparison checks their
  // order as well as their number.
  std::vector<SInt16> Kinds(const LogReaderListModel& view) {
    std::vector<SInt16> kinds;
    for (SInt32 c = 1; c <= view.ColumnCount(); ++c) kinds.push_back(view.Column(c).Kind());
    return kinds;
  }
};

// Every column kind, over the actions the engine logged: one row per
// counted action, cell for cell.
TEST_F(LogViewerTest, TheRowsShowTheLoggedActionsCellForCell) {
  WriteActions();
  LogReaderListModel view;
  // The five default columns exist before a log is opened.
  EXPECT_EQ(Kinds(view), (std::vector<SInt16>{1, 2, 3, 4, 5}));
  ASSERT_EQ(view.Open(Ref("Base.Q7L")), 0);
  ASSERT_EQ(view.RowCount(), 7);

  const SInt16 table = people_;
  // The user column reads the word at offset 12 of the header, where the
  // engine writes the action's table.
  struct Expected {
    SInt16 kind;
    bool onTable;
  };
  // In the order WriteActions logs them. The two transaction marks have onTable false, so their
  // table is not checked against the people table.
  const std::vector<Expected> expected = {{1, true},  {3, true}, {1, true}, {2, true},
                                          {4, false}, {1, true}, {5, false}};
  // A second reader over the same file supplies the raw headers, so the expected texts are built
  // without help from the list model under test.
  LogFileHandle handle;
  LogOperationResult opened;
  handle.OpenAndParse(&opened, Ref("Base.Q7L"));
  ASSERT_EQ(opened.status, 0);
  // Column 1 takes each kind in turn (the submenu), every row read.
  for (SInt16 kind = kLogColumnAction; kind <= kLogColumnLength; ++kind) {
    // Each click uses up its one scripted choice, so the menu is scripted anew for every kind.
    gMenuChoices = {ColumnMenuChoice(kLogColumnKindMenu, kind)};
    view.ClickCell(1, 1);
    ASSERT_EQ(view.Column(1).Kind(), kind);
    for (SInt32 row = 1; row <= view.RowCount(); ++row) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " row " << row);
      const Expected& e = expected[size_t(row - 1)];
      // The first action number is the one before row 1: row 1 shows action FirstAction() + 1.
      const LogActionHeader h = *handle.GetActionHeaderAt(view.FirstAction() + UInt64(row));
      ASSERT_EQ(h.kind, e.kind);
      std::string want;
      switch (kind) {
        case kLogColumnAction:
          want = ActionKindText(e.kind);
          EXPECT_FALSE(want.empty());
          break;
        case kLogColumnTable:
          if (e.onTable) {
            EXPECT_EQ(h.table, table);
          }
          want = h.table != 0 ? "Table" + std::to_string(h.table) : "";
          break;
        case kLogColumnUser:
          want = h.table == 1 ? "Ann" : h.table == 2 ? "Bob" : kUnknownUserName;
          break;
        case kLogColumnDate: {
          // DateString fills a Pascal string, whose byte 0 is the length and whose text starts at
          // byte 1.
          Str255 date;
          DateString(h.dateTime, shortDate, date, nullptr);
          want.assign(reinterpret_cast<const char*>(date + 1), date[0]);
          break;
        }
        case kLogColumnTime: {
          char time[16];
          // The date is a count of seconds, so the remainder of the day gives the time: 3725
          // seconds after midnight become 01:02:05.
          std::snprintf(time, sizeof time, "%02u:%02u:%02u", h.dateTime % 86400 / 3600,
                        h.dateTime % 3600 / 60, h.dateTime % 60);
          want = time;
          break;
        }
        case kLogColumnProcess: want = "1"; break;
        case kLogColumnRecord:
          want = std::to_string(h.record);
          // Rows 1 and 2 create and change record 0, rows 3 and 4 create and delete record 1.
          // Later rows are compared with the header only.
          if (row <= 4) {
            EXPECT_EQ(h.record, row <= 2 ? 0 : 1);
          }
          break;
        case kLogColumnLength:
          want = std::to_string(h.payloadLength);
          // A deletion logs no image, so its length must be 0.
          if (e.kind == 2) {
            EXPECT_EQ(want, "0");
          }
          break;
      }
      EXPECT_EQ(view.CellText(row, 1), want);
      EXPECT_EQ(view.RowTitle(row), std::to_string(view.FirstAction() + UInt64(row)));
    }
  }
  // Rows count from 1, so row 0 is as much outside the list as row 8.
  EXPECT_EQ(view.CellText(0, 1), "");
  EXPECT_EQ(view.CellText(8, 1), "") << "a row past the actions is empty";
  EXPECT_EQ(view.ColumnTitle(2), shell::ApplicationStringText(kLogColumnKindList, 2));
}

// A field column shows the field of the stored image of actions on its
// table whose kind is not 2; the chooser gives it its table and field.
TEST_F(LogViewerTest, AFieldColumnShowsTheFieldOfTheActionsImage) {
  WriteActions();
  LogReaderListModel view;
  ASSERT_EQ(view.Open(Ref("Base.Q7L")), 0);
  // The new column goes to the end whichever column was clicked, so after the five defaults it is
  // column 6.
  gMenuChoices = {ColumnMenuChoice(kLogColumnMenu, 1)};
  view.ClickCell(2, 3);
  ASSERT_EQ(view.ColumnCount(), 6);
  const auto& column = static_cast<const LogReaderFieldColumn&>(view.Column(6));
  ASSERT_EQ(column.Kind(), kLogColumnField);
  // Until the chooser has answered, table and field are 0 and every cell of the column is empty.
  EXPECT_EQ(column.Table(), 0);
  EXPECT_EQ(column.Field(), 0);
  for (SInt32 row = 1; row <= view.RowCount(); ++row) EXPECT_EQ(view.CellText(row, 6), "");

  {
    // The chooser answers the table and the text field "Memo" (6).
    platform::test::ScriptedResponder script;
    // The answer packs the table in the high word and the field in the low word. The script lives
    // only within this block, so a later click finds no answer unless it is scripted again.
    script.Expect(QuestionKind::kPicker, "FieldChooser",
                  Answer{noErr, (SInt32(people_) << 16) | 6, {}});
    view.ClickCell(1, 6);
  }
  EXPECT_EQ(gMenusShown, 1) << "a click in a field column opens no menu";
  // Row 4 is the deletion and rows 5 and 7 are the transaction's marks; they have no field to
  // show.
  const std::vector<std::string> memos = {"first", "second", "third", "", "", "in transaction", ""};
  for (SInt32 row = 1; row <= view.RowCount(); ++row)
    EXPECT_EQ(view.CellText(row, 6), memos[size_t(row - 1)]) << row;
  // The longint "Id" (2).
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kPicker, "FieldChooser",
                  Answer{noErr, (SInt32(people_) << 16) | 2, {}});
    view.ClickCell(1, 6);
  }
  EXPECT_EQ(view.CellText(1, 6), "11");
  EXPECT_EQ(view.CellText(2, 6), "12");
  // Nobody chooses (the daemon): the column keeps its field.
  view.ClickCell(1, 6);
  EXPECT_EQ(view.CellText(2, 6), "12");
  // Another table's column shows nothing.
  {
    platform::test::ScriptedResponder script;
    script.Expect(QuestionKind::kPicker, "FieldChooser",
                  Answer{noErr, (SInt32(people_ + 1) << 16) | 2, {}});
    view.ClickCell(1, 6);
  }
  for (SInt32 row = 1; row <= view.RowCount(); ++row) EXPECT_EQ(view.CellText(row, 6), "");
}

// A damaged payload never reaches the field reader: every image that fails
// its check, or is longer than the payload, gives an empty cell.
TEST_F(LogViewerTest, ADamagedImageGivesAnEmptyCell) {
  WriteActions();
  LogFileHandle handle;
  LogOperationResult opened;
  handle.OpenAndParse(&opened, Ref("Base.Q7L"));
  ASSERT_EQ(opened.status, 0);
  // The image of the first action, the new record with Id 11 and Memo "first".
  const std::vector<UInt8> image = *handle.GetPayloadAt(handle.GetFirstActionNumber() + 1);
  // The undamaged image has to read correctly first; without that, the empty texts below would
  // prove nothing.
  ASSERT_EQ(LogActionFieldText(image.data(), SInt32(image.size()), 6), "first");
  ASSERT_EQ(LogActionFieldText(image.data(), SInt32(image.size()), 2), "11");
  struct Case {
    const char* what;
    std::function<void(std::vector<UInt8>&)> damage;
    SInt16 field;
  };
  // Each damage breaks a size or count the reader relies on. The last two cases leave the bytes
  // whole and ask for a field number the image does not have.
  const std::vector<Case> cases = {
      {"cut short", [](std::vector<UInt8>& b) { b.resize(b.size() / 2); }, 6},
      {"cut in the header", [](std::vector<UInt8>& b) { b.resize(5); }, 2},
      {"empty", [](std::vector<UInt8>& b) { b.clear(); }, 2},
      {"field count beyond the image", [](std::vector<UInt8>& b) { b[kImgFieldCount] = 0x7F; }, 2},
      {"fixed area beyond the image",
       [](std::vector<UInt8>& b) {
         b[kImgFixedLength] = 0xFF;
         b[kImgFixedLength + 1] = 0xFF;
       },
       2},
      {"a text's length beyond the image",
       [](std::vector<UInt8>& b) {
         // The tail's one large value: its length word is the last but its bytes.
         const size_t at = b.size() - std::strlen("first") - 4;
         // The text is the last 5 bytes and its length takes the 4 before them, so in an image of
         // n bytes the length starts at n - 9. A large leading byte makes it exceed the image.
         b[at] = 0x7F;
       },
       6},
      {"a field past the count", [](std::vector<UInt8>&) {}, 99},
      {"field 0", [](std::vector<UInt8>&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case damages a fresh copy, so no damage carries over into the next one.
    std::vector<UInt8> bytes = image;
    c.damage(bytes);
    EXPECT_EQ(LogActionFieldText(bytes.data(), SInt32(bytes.size()), c.field), "");
  }
  // A null image gives an empty text even when a length is stated.
  EXPECT_EQ(LogActionFieldText(nullptr, 40, 2), "");
}

// A row's style follows its parity, with a first value of 1 for odd rows and 0 for even ones,
// unless the row is selected. The selection also fixes the rollback position: the first action
// number plus the row.
TEST_F(LogViewerTest, RowsAreColouredByTheSelectionAndAlternately) {
  WriteActions();
  LogReaderListModel view;
  ASSERT_EQ(view.Open(Ref("Base.Q7L")), 0);
  view.SelectRow(3);
  struct Case {
    SInt32 row;
    LogReaderCellStyle style;
  };
  const std::vector<Case> cases = {
      {1, {1, 10, 2, 4}}, {2, {0, 10, 2, 4}}, {3, {30, 28, 2, 4}}, {4, {0, 10, 2, 4}}};
  for (const Case& c : cases) EXPECT_EQ(view.CellStyle(c.row), c.style) << c.row;
  EXPECT_EQ(view.RollbackPosition(), view.FirstAction() + 3);
  // Row 0 clears the selection. The position then becomes 0, meaning no target, and row 3 gets
  // back the style of an odd row.
  view.SelectRow(0);
  EXPECT_EQ(view.RollbackPosition(), 0u);
  EXPECT_EQ(view.CellStyle(3), (LogReaderCellStyle{1, 10, 2, 4}));
  view.SelectRow(99);
  EXPECT_EQ(view.SelectedRow(), 0) << "no row past the list";
}

// The column menu: 992/1 appends a field column, 992/2 removes the clicked
// one, 235/1..8 replace it by that kind, 235/9 and no choice do nothing.
TEST_F(LogViewerTest, TheColumnMenuAddsRemovesAndChangesColumns) {
  struct Case {
    SInt32 choice;
    SInt32 column;
    std::vector<SInt16> after;
  };
  // The cases run in order on one list, so each starts from the columns the case before it left.
  // Removing column 3 in the fifth case, for example, moves the field column from 6 to 5, where
  // the last case clicks it.
  const std::vector<Case> cases = {
      {ColumnMenuChoice(kLogColumnMenu, 1), 2, {1, 2, 3, 4, 5, 9}},
      {ColumnMenuChoice(kLogColumnKindMenu, 7), 2, {1, 7, 3, 4, 5, 9}},
      {ColumnMenuChoice(kLogColumnKindMenu, 9), 3, {1, 7, 3, 4, 5, 9}},
      {ColumnMenuChoice(kLogColumnKindMenu, 8), 1, {8, 7, 3, 4, 5, 9}},
      {ColumnMenuChoice(kLogColumnMenu, 2), 3, {8, 7, 4, 5, 9}},
      {ColumnMenuChoice(kLogColumnMenu, 3), 1, {8, 7, 4, 5, 9}},
      {0, 1, {8, 7, 4, 5, 9}},
      {ColumnMenuChoice(kLogColumnKindMenu, 1),
       5,
       {8, 7, 4, 5, 9}},  // a field column asks the chooser
  };
  LogReaderListModel view;
  int shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.choice << " on " << c.column);
    gMenuChoices = {c.choice};
    view.ClickCell(1, c.column);
    // The click on column 5 lands on the field column, which asks the chooser and opens no menu.
    // The other seven clicks each open one, so the final count is 7.
    if (view.ColumnCount() >= c.column && c.column != 5) ++shown;
    EXPECT_EQ(Kinds(view), c.after);
    for (SInt32 col = 1; col <= view.ColumnCount(); ++col)
      EXPECT_EQ(view.ColumnTitle(col),
                shell::ApplicationStringText(kLogColumnKindList, view.Column(col).Kind()));
  }
  EXPECT_EQ(gMenusShown, shown);
  // Borders change widths.
  view.ClickColumnBorder(2, 37);
  EXPECT_EQ(view.ColumnWidth(2), 37);
  EXPECT_EQ(view.ColumnWidth(1), kLogColumnDefaultWidth);
}

// Building the list is enough to drop a target and files left from before; no log has to be
// opened.
TEST_F(LogViewerTest, ANewListClearsTheRollbackTarget) {
  BackupRestore().rollbackTarget = 42;
  BackupRestore().rollbackFiles = {"Disk:Base.Q7D"};
  LogReaderListModel view;
  EXPECT_EQ(BackupRestore().rollbackTarget, 0u);
  EXPECT_TRUE(BackupRestore().rollbackFiles.empty());
}

// The dialog: an empty log shows no rows and never offers the rollback; a
// damaged log alerts and shows what could be read; without the last
// backup's archive the rollback stays disabled.
TEST_F(LogViewerTest, TheDialogOffersTheRollbackOnlyWithARowAndAnArchive) {
  // The defaults are values the checks reject, -1 rows and an enabled button, so a callback that
  // never ran would be noticed.
  struct Seen {
    SInt32 rows = -1;
    bool integrateAfterSelect = true;
  };
  static Seen seen;
  BackupLogReaderDialog::onLoaded = [](BackupLogReaderDialog& d) {
    LogReaderListModel& list = *d.List();
    seen.rows = list.RowCount();
    list.SelectRow(1);
    // The event stands for the click in the list: the button's state is read after the dialog has
    // reacted to the new selection.
    d.ObjectEvent(kLogViewerArea);
    seen.integrateAfterSelect = d.Object("b_Integrate")->enabled;
  };
  {
    seen = Seen{};
    BackupLogReaderDialog dialog;
    EXPECT_FALSE(dialog.Run()) << "the daemon closes it";
    EXPECT_EQ(seen.rows, 0);
    EXPECT_FALSE(seen.integrateAfterSelect);
    EXPECT_EQ(dialog.Title(), shell::ApplicationStringText(kBackupStrings, kLogViewerTitleItem));
  }
  WriteActions();
  // The log stays shut while its file is read and rewritten below, and is reopened at the end of
  // the test.
  ASSERT_EQ(ShutLogFile(), noErr);
  {
    seen = Seen{};
    BackupLogReaderDialog dialog;
    EXPECT_FALSE(dialog.Run());
    EXPECT_EQ(seen.rows, 7);
    EXPECT_FALSE(dialog.ArchiveExists());
    EXPECT_FALSE(seen.integrateAfterSelect) << "no archive of the last backup";
  }
  // The transaction's start made a cancellation: its end pairs with
  // nothing, the reader reports the log damaged, the alert says so and the
  // list shows what could be read.
  std::vector<UInt8> bytes = FileBytes("Base.Q7L");
  size_t pos = kLogHeaderSize;
  // Steps from action to action: a fixed header, then a payload of the stated length for those
  // kinds that have one. It stops with pos at the header of the transaction's start.
  while (pos + kLogActionHeaderSize <= bytes.size()) {
    const LogActionHeader h = DecodeLogActionHeader(bytes.data() + pos);
    if (h.kind == kLogTransactionStart) break;
    pos += kLogActionHeaderSize + (HasLogPayload(h.kind) ? size_t(h.payloadLength) : 0);
  }
  // Fails when the walk reached the end of the file without finding a start.
  ASSERT_LT(pos + kLogActionHeaderSize, bytes.size());
  // The kind is read from byte 8 of the header, which the decoding after it confirms.
  bytes[pos + 8] = kLogTransactionCancel;
  ASSERT_EQ(DecodeLogActionHeader(bytes.data() + pos).kind, kLogTransactionCancel);
  PutFileBytes("Base.Q7L", bytes);
  {
    seen = Seen{};
    // Throws away questions asked earlier, so that the loop below sees only those of this dialog.
    platform::sim::TakeAskedQuestions();
    BackupLogReaderDialog dialog;
    EXPECT_FALSE(dialog.Run());
    bool alerted = false;
    for (const platform::Question& q : platform::sim::TakeAskedQuestions())
      alerted = alerted || q.source == "STR# 3100 item 85";
    EXPECT_TRUE(alerted);
    EXPECT_EQ(seen.rows, 7);
  }
  ASSERT_EQ(ReopenLogAfterFreeze(), noErr);
}

// "b_Integrate" gives up every later action: the daemon's policy never
// confirms it; a person's yes starts the rollback at first action + the
// selected row (here without an archive, so it fails, the rollback's own
// alert says so, and the dialog stays).
TEST_F(LogViewerTest, OnlyAPersonsYesStartsTheRollbackAtTheSelectedAction) {
  WriteActions();
  // Static so that the callback, which captures nothing, can hand the number to the checks below.
  static UInt64 first = 0;
  BackupLogReaderDialog::onLoaded = [](BackupLogReaderDialog& d) {
    LogReaderListModel& list = *d.List();
    first = list.FirstAction();
    d.ObjectEvent("b_Integrate");  // no row selected: nothing asked
    list.SelectRow(3);
    d.ObjectEvent(kLogViewerArea);
    d.ObjectEvent("b_Integrate");
  };
  std::string log;
  // The sink holds a reference to the local string, so it has to be removed before the test
  // returns.
  platform::SetLogSink([&log](platform::LogLevel, std::string_view line) {
    log.append(line);
    log += '\n';
  });
  for (bool person : {false, true}) {
    SCOPED_TRACE(person);
    log.clear();
    platform::sim::TakeAskedQuestions();
    {
      platform::test::ScriptedResponder script;
      // The person's run expects three questions in this order: the confirmation, answered yes
      // with item 1, the alert about the failed rollback, and the form itself, which is still open
      // and is then cancelled. The daemon's run must go without a script, so it ends the one just
      // begun.
      if (person)
        script.Expect(QuestionKind::kAlert, "STR# 3100 item 100", platform::ItemAnswer(1))
            .Expect(QuestionKind::kAlert, "STR# 3100 item 83", platform::ItemAnswer(1))
            .Expect(QuestionKind::kModalDialog, kLogViewerForm,
                    platform::Answer{userCanceledErr, 0, {}});
      else
        platform::sim::EndResponderScript();
      BackupLogReaderDialog dialog;
      EXPECT_FALSE(dialog.Run());
    }
    int rollbackQuestions = 0;
    for (const platform::Question& q : platform::sim::TakeAskedQuestions())
      if (q.source == "STR# 3100 item 100") {
        ++rollbackQuestions;
        EXPECT_TRUE(q.destroysData);
      }
    // One question in either run: the first "b_Integrate" event came without a selected row and
    // must not ask.
    EXPECT_EQ(rollbackQuestions, 1);
    const std::string tried = "the rollback to action " + std::to_string(first + 3) + " failed";
    // The target is the first action number plus row 3. The failure must be logged in the person's
    // run and be absent from the daemon's, which shows that the rollback is tried only after a
    // yes.
    EXPECT_EQ(log.find(tried) != std::string::npos, person) << log;
    EXPECT_EQ(BackupRestore().rollbackTarget, 0u);
  }
  platform::SetLogSink(nullptr);
}

// Runs the viewer once with the scheduler armed and once disarmed: it must be disarmed inside both
// times and afterwards be as it was before, not simply armed. Setting armedInside to true before
// each run exposes a callback that did not run.
TEST_F(LogViewerTest, TheViewerDisarmsTheSchedulerOnlyWhileItRuns) {
  BackupModule().scheduler = std::make_unique<BackupScheduler>();
  static bool armedInside = true;
  BackupLogReaderDialog::onLoaded = [](BackupLogReaderDialog&) {
    armedInside = IsBackupSchedulerArmed();
  };
  for (bool armed : {true, false}) {
    armedInside = true;
    if (armed)
      ArmBackupScheduler();
    else
      DisarmBackupScheduler();
    EXPECT_FALSE(RunBackupLogReader());
    EXPECT_FALSE(armedInside);
    EXPECT_EQ(IsBackupSchedulerArmed(), armed);
  }
}

}  // namespace
