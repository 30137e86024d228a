// The log viewer: the actions of the database's log, one row per counted
// action, in columns the person adds, removes and changes, and the rollback
// to a chosen action (the last full backup restored, then the log replayed
// up to it at the next opening). The list is a model here: its columns,
// rows, selection and widths, and for each cell its text, its colours and
// its insets. The cell view that draws it on the screen, and the component
// frame holding that view, are in backup/dialogs/ui (LogReaderListView.h);
// the headless dialog keeps the model alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backup/dialogs/BackupDialogModel.h"
#include "engine/data/txn/LogFileHandle.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

// String lists and menus of the viewer.
enum : SInt16 {
  kLogActionKindList = 3039,  // item k: the action kind k (1..15)
  kLogColumnKindList = 3040,  // item k: the column kind k (1..9); the submenu's items
  kLogColumnMenuList = 3043,  // the pop-up's three items
};
enum : SInt16 { kLogColumnMenu = 992, kLogColumnKindMenu = 235 };
// Items of STR# 3100: the viewer's title, a damaged log, the rollback question.
enum : SInt16 { kLogViewerTitleItem = 84, kLogDamagedItem = 85, kRollbackQuestionItem = 100 };
inline constexpr char kLogViewerForm[] = "BackupLogReader";
inline constexpr char kLogViewerArea[] = "xBackupPlugin";
inline constexpr char kUnknownUserName[] = "Unknow";

enum LogColumnKind : SInt16 {
  kLogColumnAction = 1,
  kLogColumnTable = 2,
  kLogColumnUser = 3,
  kLogColumnDate = 4,
  kLogColumnTime = 5,
  kLogColumnProcess = 6,
  kLogColumnRecord = 7,
  kLogColumnLength = 8,
  kLogColumnField = 9,
};

class LogReaderColumn {
 public:
  explicit LogReaderColumn(SInt16 kind);
  virtual ~LogReaderColumn() = default;
  SInt16 Kind() const { return kind_; }
  const std::string& Title() const { return title_; }

 private:
  SInt16 kind_;
  std::string title_;  // item `kind` of STR# 3040, at most 255 characters
};

class LogReaderFieldColumn : public LogReaderColumn {
 public:
  LogReaderFieldColumn(SInt16 table, SInt16 field);
  SInt16 Table() const { return table_; }
  SInt16 Field() const { return field_; }
  void SetField(SInt16 table, SInt16 field) {
    table_ = table;
    field_ = field;
  }

 private:
  SInt16 table_;
  SInt16 field_;
};

// How a cell is drawn: colours of the current look and the text's insets.
struct LogReaderCellStyle {
  SInt16 backColor = 0;
  SInt16 textColor = 10;
  SInt16 insetLeft = 2;
  SInt16 insetRight = 4;
  friend bool operator==(const LogReaderCellStyle&, const LogReaderCellStyle&) = default;
};
inline constexpr SInt16 kSelectedRowBackColor = 30;
inline constexpr SInt16 kSelectedRowTextColor = 28;
inline constexpr SInt16 kRowTextColor = 10;
inline constexpr SInt32 kLogColumnDefaultWidth = 100;

// What the log viewer asks of the rest of the program: table names, user names and its column menu.
// app/BackupDialogServices.cpp installs them. Empty: no table name, the user names of host selector
// 112, and no menu choice (0).
struct LogReaderHooks {
  // The name of a table (empty when it has none).
  std::string (*tableName)(SInt16 table) = nullptr;
  // The user names, numbered from 1. Empty hook: host selector 112.
  std::vector<std::string> (*userNames)() = nullptr;
  // The pop-up menu 992 (its items) with the submenu 235 on item 3 (its
  // items); both disposed before it answers menu << 16 | item, 0 for none.
  SInt32 (*popUpColumnMenu)(const std::vector<std::string>& items,
                            const std::vector<std::string>& kindItems) = nullptr;
};
LogReaderHooks& LogViewerHooks();

// The text of a field of the stored record image an action carries: empty
// when the image fails its check, is longer than the payload, or has no
// such field; pictures, BLOBs and subtables show nothing.
std::string LogActionFieldText(const UInt8* payload, SInt32 length, SInt16 field);

class LogReaderListModel {
 public:
  // Columns of kinds 1 to 5. Clears the rollback target and its file list.
  LogReaderListModel();
  ~LogReaderListModel();
  LogReaderListModel(const LogReaderListModel&) = delete;
  LogReaderListModel& operator=(const LogReaderListModel&) = delete;

  // Reads the log: the reader's status (0 when whole).
  SInt16 Open(const FSRef& log);
  UInt64 FirstAction() const { return first_; }
  SInt32 RowCount() const { return rows_; }

  SInt32 ColumnCount() const { return SInt32(columns_.size()); }
  const LogReaderColumn& Column(SInt32 column) const { return *columns_[size_t(column - 1)]; }
  SInt32 ColumnWidth(SInt32 column) const;
  void SetColumnWidth(SInt32 column, SInt32 width);

  // Rows and columns from 1.
  std::string CellText(SInt32 row, SInt32 column);
  LogReaderCellStyle CellStyle(SInt32 row) const;
  std::string ColumnTitle(SInt32 column) const;
  std::string RowTitle(SInt32 row) const;

  // The selection changed (0: none).
  void SelectRow(SInt32 row);
  SInt32 SelectedRow() const { return selected_; }
  // The action a rollback keeps last: first action + selected row; 0 when
  // no row is selected.
  UInt64 RollbackPosition() const;

  // A click on the border after a column: its new width.
  void ClickColumnBorder(SInt32 column, SInt32 width);
  // A click in a cell: the field chooser in a field column, else the
  // column menu.
  void ClickCell(SInt32 row, SInt32 column);

 private:
  const std::vector<std::string>& UserNames();

  std::vector<std::unique_ptr<LogReaderColumn>> columns_;
  std::vector<SInt32> widths_;
  LogFileHandle log_;
  UInt64 first_ = 0;
  SInt32 rows_ = 0;
  SInt32 selected_ = 0;
  bool namesRead_ = false;
  std::vector<std::string> userNames_;
};

class BackupLogReaderDialog : public BackupDialogModel {
 public:
  BackupLogReaderDialog();
  ~BackupLogReaderDialog() override;

  // The list of the form's area (made on the first call). Headless, the
  // area holds the model alone; on the screen a LogReaderFrame of
  // backup/dialogs/ui shows one.
  LogReaderListModel& NewAreaList();
  LogReaderListModel* List() { return list_.get(); }
  bool ArchiveExists() const { return archiveExists_ != 0; }

  // Where the forms (and tests) act as the person once the list is filled:
  // clicks in the list, then object events. Null: nobody acts.
  static void (*onLoaded)(BackupLogReaderDialog& dialog);
  // An object event of the form, as the form hands it on.
  void ObjectEvent(const std::string& object) { OnObjectEvent(object); }

 protected:
  void OnInit() override;
  void OnLoad() override;
  void OnObjectEvent(const std::string& object) override;

 private:
  std::unique_ptr<LogReaderListModel> list_;
  UInt8 archiveExists_ = 0;
};

// The server window's log viewer: the scheduler disarmed while it runs (and
// armed again only when it was armed), the dialog run modally. True when a
// rollback was started.
bool RunBackupLogReader();
