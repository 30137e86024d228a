/*
 * Turns a backup log into rows of text and lets a person start a rollback to one of its actions.
 * The dialog owns one list model; loading finds the log and opens it in that model, which then
 * produces each cell's text on request from the action's header or its stored record image. Clicks
 * change the columns or the selection, and the selected row decides both whether the rollback
 * button is enabled and which action number goes to StartRollback. Table names, user names and the
 * column menu come through a shared hook structure, so the hooks have to be set before the model
 * needs them.
 */
#include "backup/dialogs/BackupLogReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupRestore.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/records/RecordImage.h"
#include "engine/structure/FieldDescriptor.h"
#include "framework/system/HostCallback.h"
#include "platform/DateTimeUtils.h"
#include "platform/Extended80.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "shell/InitApplication.h"

namespace {

// A name slot of the user name list of selector 112.
constexpr size_t kUserNameSlot = 32;

// Asks the host for the user names and copies them into strings. A host error or a null list gives
// an empty vector, which callers see as no known users.
std::vector<std::string> HostUserNames() {
  HostParamBlock block;
  CallHost(kHostSelUserNames, &block);
  std::vector<std::string> names;
  Handle list = static_cast<Handle>(block.handleOrPtr);
  if (block.error != 0 || list == nullptr) return names;
  const SInt32 count = block.longs[0] + block.longs[1];
  const UInt8* slot = reinterpret_cast<const UInt8*>(*list);
  // Each slot is a length byte followed by up to 31 characters. The length is capped at 31, so a
  // larger length byte cannot make the copy run into the next slot.
  for (SInt32 i = 0; i < count; ++i, slot += kUserNameSlot)
    names.emplace_back(reinterpret_cast<const char*>(slot + 1),
                       std::min<size_t>(slot[0], kUserNameSlot - 1));
  // The slot pointer reads straight from the handle's block, so the handle is released only after
  // every name has been copied.
  DisposeHandle(list);
  return names;
}

// Image numbers are stored high byte first. Reading them byte by byte works at odd offsets and on
// any host byte order: bytes 01 02 give 258.
UInt16 ImageWord(const UInt8* p) { return UInt16((p[0] << 8) | p[1]); }
UInt32 ImageLong(const UInt8* p) {
  return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}

// DateString fills a Pascal string, so text[0] is the length and the characters start at text + 1.
std::string LogDateText(UInt32 dateTime) {
  Str255 text;
  DateString(dateTime, shortDate, text, nullptr);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Hours are not wrapped at 24: 3661 gives 01:01:01 and 90000 gives 25:00:00.
std::string LogTimeText(SInt32 seconds) {
  char text[24];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                int(seconds % 60));
  return text;
}

// The position of a tail value (its ordinal) after the fixed area; false
// when the walk leaves the image.
bool ImageTailValue(const UInt8* image, SInt32 length, SInt32 tailStart, SInt32 fieldCount,
                    SInt32 ordinal, SInt32* at, SInt32* size) {
  // Tail values have no stored positions, so each earlier one must be stepped over. With tailStart
  // 100 and a first value of 5 bytes, the second value's length sits at 109 and its data at 113.
  SInt32 pos = tailStart;
  SInt32 seen = 0;
  for (SInt32 f = 0; f < fieldCount; ++f) {
    const UInt8* entry = image + kRecordImageHeaderSize + f * kRecordDirectoryEntrySize;
    // Fields kept in the fixed area take no space in the tail and do not count towards the
    // ordinal.
    if ((entry[1] & kTailValue) == 0) continue;
    if (pos + 4 > length) return false;
    const SInt32 n = SInt32(ImageLong(image + pos));
    SInt32 bytes = 0;
    // For a subtable the leading long is a count of items, each with its own 4-byte length. Two
    // items of 3 and 5 bytes give 4 + 3 + 4 + 5 = 16 bytes, which the walk must cross to reach the
    // next value.
    if (entry[0] == kFieldSubtable) {
      SInt32 p = pos + 4;
      for (SInt32 i = 0; i < n; ++i) {
        if (p + 4 > length) return false;
        p += 4 + SInt32(ImageLong(image + p));
      }
      bytes = p - pos - 4;
    } else {
      bytes = n;
    }
    // The length comes from the image itself, so a negative one or one that passes the end stops
    // the walk before a position is handed out.
    if (bytes < 0 || pos + 4 + bytes > length) return false;
    if (seen == ordinal) {
      *at = pos + 4;
      *size = bytes;
      return true;
    }
    ++seen;
    pos += 4 + bytes;
  }
  return false;
}

}  // namespace

// One instance for the whole program, made on the first call. It is returned by reference so that
// an installer can assign the hooks in place.
LogReaderHooks& LogViewerHooks() {
  static LogReaderHooks hooks;
  return hooks;
}

// Checks the image, finds the field's directory entry, then reads the value from the fixed area or
// the tail by its type. Any failed check gives an empty string, so the caller cannot tell a bad
// image from an empty value.
std::string LogActionFieldText(const UInt8* payload, SInt32 length, SInt16 field) {
  if (payload == nullptr || length < kRecordImageHeaderSize) return {};
  SInt32 imageLength = 0;
  if (CheckRecordImage(payload, length, &imageLength) != noErr || imageLength > length) return {};
  if (ImageWord(payload + kImgMarker) != 1) return {};
  // The count is read as signed, so a negative one makes the range check below refuse every field
  // number.
  const SInt32 fieldCount = SInt16(ImageWord(payload + kImgFieldCount));
  if (field < 1 || field > fieldCount) return {};
  // The image is laid out as header, directory with one entry per field, fixed area, then tail.
  // The fixed area therefore starts at a place that depends on the field count.
  const SInt32 fixedStart = kRecordImageHeaderSize + fieldCount * kRecordDirectoryEntrySize;
  const SInt32 fixedLength = ImageWord(payload + kImgFixedLength);
  const UInt8* entry = payload + kRecordImageHeaderSize + (field - 1) * kRecordDirectoryEntrySize;
  const UInt8 type = entry[0];
  // This word has two meanings: a byte offset into the fixed area, or, for a tail value, its
  // ordinal among the tail values.
  const SInt32 offset = ImageWord(entry + 2);
  if ((entry[1] & kTailValue) != 0) {
    if (type != kFieldText) return {};
    SInt32 at = 0, size = 0;
    if (!ImageTailValue(payload, imageLength, fixedStart + fixedLength, fieldCount, offset, &at,
                        &size))
      return {};
    return std::string(reinterpret_cast<const char*>(payload + at), size_t(size));
  }
  const UInt8* value = payload + fixedStart + offset;
  const SInt32 room = fixedStart + fixedLength - (fixedStart + offset);
  // Each case calls this with its value's size before reading, so a value that would cross the end
  // of the fixed area shows as empty.
  auto fits = [&](SInt32 n) { return offset + n <= fixedLength && room >= n; };
  switch (type) {
    case kFieldAlpha:
      // The length byte must itself fit before it is read to test the whole string, so the order
      // of the two tests matters.
      if (!fits(1) || !fits(1 + value[0])) return {};
      return std::string(reinterpret_cast<const char*>(value + 1), value[0]);
    case kFieldReal: {
      if (!fits(10)) return {};
      extended80 x;
      std::memcpy(&x, value, sizeof x);
      char text[40];
      // Fifteen significant digits keep binary rounding out of sight: 0.1 shows as 0.1, not
      // 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.15g", x80tod(&x));
      return text;
    }
    case kFieldDate: {
      if (!fits(6)) return {};
      // The words are stored day, month, year but shown month first: 14, 3, 2020 becomes
      // 3/14/2020. Three zeros stand for no date and show nothing.
      const SInt16 day = SInt16(ImageWord(value)), month = SInt16(ImageWord(value + 2)),
                   year = SInt16(ImageWord(value + 4));
      if (year == 0 && month == 0 && day == 0) return {};
      char text[24];
      std::snprintf(text, sizeof text, "%d/%d/%d", int(month), int(day), int(year));
      return text;
    }
    case kFieldBoolean:
      if (!fits(2)) return {};
      return ImageWord(value) != 0 ? "True" : "False";
    case kFieldInteger:
      if (!fits(2)) return {};
      return std::to_string(SInt16(ImageWord(value)));
    case kFieldLongint:
      if (!fits(4)) return {};
      return std::to_string(SInt32(ImageLong(value)));
    case kFieldTime:
      if (!fits(4)) return {};
      return LogTimeText(SInt32(ImageLong(value)));
    case kFieldInteger64:
      if (!fits(8)) return {};
      return std::to_string(SInt64((UInt64(ImageLong(value)) << 32) | ImageLong(value + 4)));
    default: return {};
  }
}

// The title is fetched once, here. Changing a column's kind therefore means building a new column
// object.
LogReaderColumn::LogReaderColumn(SInt16 kind)
    : kind_(kind), title_(shell::ApplicationStringText(kLogColumnKindList, kind).substr(0, 255)) {}

LogReaderFieldColumn::LogReaderFieldColumn(SInt16 table, SInt16 field)
    : LogReaderColumn(kLogColumnField), table_(table), field_(field) {}

LogReaderListModel::LogReaderListModel() {
  // columns_ and widths_ run in parallel, one width per column, and every insertion or removal has
  // to touch both.
  for (SInt16 kind = kLogColumnAction; kind <= kLogColumnTime; ++kind) {
    columns_.push_back(std::make_unique<LogReaderColumn>(kind));
    widths_.push_back(kLogColumnDefaultWidth);
  }
  BackupRestoreState& restore = BackupRestore();
  // The restore state is shared with the rest of the backup code, so a target left from an earlier
  // use is dropped whenever a new list is made.
  restore.rollbackTarget = 0;
  restore.rollbackFiles.clear();
}

LogReaderListModel::~LogReaderListModel() = default;

SInt16 LogReaderListModel::Open(const FSRef& log) {
  LogOperationResult result;
  log_.OpenAndParse(&result, log);
  first_ = log_.IsOpen() ? log_.GetFirstActionNumber() : 0;
  // Rows are numbered with a signed 32-bit value, so a larger action count is cut to 2147483647.
  // The rows depend on the log being open and not on the status, which is returned separately.
  rows_ = log_.IsOpen() ? SInt32(std::min<UInt64>(log_.GetActionCount(), 0x7FFFFFFF)) : 0;
  selected_ = 0;
  return result.status;
}

SInt32 LogReaderListModel::ColumnWidth(SInt32 column) const {
  return column >= 1 && column <= ColumnCount() ? widths_[size_t(column - 1)] : 0;
}

void LogReaderListModel::SetColumnWidth(SInt32 column, SInt32 width) {
  if (column >= 1 && column <= ColumnCount())
    widths_[size_t(column - 1)] = std::max<SInt32>(0, width);
}

const std::vector<std::string>& LogReaderListModel::UserNames() {
  if (!namesRead_) {
    // The flag is set even when the answer is empty, so a failed request is not repeated for every
    // user cell. The names then stay for the life of the model.
    namesRead_ = true;
    userNames_ = LogViewerHooks().userNames ? LogViewerHooks().userNames() : HostUserNames();
  }
  return userNames_;
}

std::string LogReaderListModel::CellText(SInt32 row, SInt32 column) {
  if (row < 1 || row > rows_ || column < 1 || column > ColumnCount()) return {};
  // Row 1 is the action after first_: with first_ at 500, row 1 shows action 501. RowTitle and
  // RollbackPosition use the same sum and must stay in step with it.
  const UInt64 action = first_ + UInt64(row);
  const LogActionHeader* found = log_.GetActionHeaderAt(action);
  if (found == nullptr) return {};
  // Copied by value, so the later payload request on the same log handle cannot disturb the header
  // fields read below.
  const LogActionHeader h = *found;
  const LogReaderColumn& c = Column(column);
  switch (c.Kind()) {
    case kLogColumnAction:
      return h.kind >= 1 && h.kind <= 15 ? shell::ApplicationStringText(kLogActionKindList, h.kind)
                                         : std::string();
    case kLogColumnTable:
      return h.table != 0 && LogViewerHooks().tableName ? LogViewerHooks().tableName(h.table)
                                                        : std::string();
    case kLogColumnUser: {
      // The 16-bit word at offset 12 of the action's header.
      const SInt16 user = h.table;
      const std::vector<std::string>& names = UserNames();
      return user >= 1 && size_t(user) <= names.size() ? names[size_t(user - 1)]
                                                       : std::string(kUnknownUserName);
    }
    case kLogColumnDate: return LogDateText(h.dateTime);
    // The remainder after whole days is the time of day in seconds: 90061 leaves 3661, shown as
    // 01:01:01.
    case kLogColumnTime: return LogTimeText(SInt32(h.dateTime % 86400));
    case kLogColumnProcess: return std::to_string(h.process);
    case kLogColumnRecord: return std::to_string(h.record);
    case kLogColumnLength: return std::to_string(h.payloadLength);
    case kLogColumnField: {
      // The cast relies on kind 9 belonging only to LogReaderFieldColumn objects, a rule ClickCell
      // keeps when it replaces a column.
      const auto& f = static_cast<const LogReaderFieldColumn&>(c);
      if (h.table != f.Table() || h.kind == 2) return {};
      const std::vector<UInt8>* payload = log_.GetPayloadAt(action);
      if (payload == nullptr) return {};
      // The smaller of the bytes held and the length in the header bounds the image, so neither
      // figure alone is relied on.
      const SInt32 length = std::min<SInt32>(SInt32(payload->size()), h.payloadLength);
      return LogActionFieldText(payload->data(), length, f.Field());
    }
    default: return {};
  }
}

LogReaderCellStyle LogReaderListModel::CellStyle(SInt32 row) const {
  LogReaderCellStyle style;
  // With nothing selected selected_ is 0, so row 0 must be ruled out or it would be drawn as
  // selected. Other rows alternate between back colours 0 and 1.
  if (row != 0 && row == selected_) {
    style.backColor = kSelectedRowBackColor;
    style.textColor = kSelectedRowTextColor;
  } else {
    style.backColor = SInt16(row % 2);
    style.textColor = kRowTextColor;
  }
  return style;
}

std::string LogReaderListModel::ColumnTitle(SInt32 column) const {
  return column >= 1 && column <= ColumnCount() ? Column(column).Title() : std::string();
}

std::string LogReaderListModel::RowTitle(SInt32 row) const {
  return std::to_string(first_ + UInt64(std::max<SInt32>(0, row)));
}

// A row outside the list clears the selection, so RollbackPosition gives either 0 or the action of
// an existing row.
void LogReaderListModel::SelectRow(SInt32 row) { selected_ = row >= 1 && row <= rows_ ? row : 0; }

UInt64 LogReaderListModel::RollbackPosition() const {
  return selected_ != 0 ? first_ + UInt64(selected_) : 0;
}

void LogReaderListModel::ClickColumnBorder(SInt32 column, SInt32 width) {
  SetColumnWidth(column, width);
}

void LogReaderListModel::ClickCell(SInt32 /*row*/, SInt32 column) {
  if (column < 1 || column > ColumnCount()) return;
  const size_t index = size_t(column - 1);
  if (columns_[index]->Kind() == kLogColumnField) {
    // The field chooser: the answer holds the table in its high word and
    // the field in its low word.
    platform::Question q;
    q.kind = platform::QuestionKind::kPicker;
    q.source = "FieldChooser";
    q.texts = {ColumnTitle(column)};
    const platform::Answer answer = platform::Ask(q);
    const SInt16 table = SInt16(answer.item >> 16), field = SInt16(answer.item & 0xFFFF);
    // A failed or cancelled choice, or a zero table or field, leaves the column's present field in
    // place.
    if (answer.result == noErr && table > 0 && field > 0)
      static_cast<LogReaderFieldColumn&>(*columns_[index]).SetField(table, field);
    return;
  }
  std::vector<std::string> items, kinds;
  for (SInt16 i = 1; i <= 3; ++i)
    items.push_back(shell::ApplicationStringText(kLogColumnMenuList, i));
  for (SInt16 i = 1; i <= 9; ++i)
    kinds.push_back(shell::ApplicationStringText(kLogColumnKindList, i));
  const auto& popUp = LogViewerHooks().popUpColumnMenu;
  // Without a menu hook the choice is 0, which matches no branch below and changes nothing.
  const SInt32 choice = popUp ? popUp(items, kinds) : 0;
  const SInt16 menu = SInt16(choice >> 16), item = SInt16(choice & 0xFFFF);
  if (menu == kLogColumnMenu && item == 1) {
    // A new field column starts with table 0 and field 0. Field numbers start at 1, so its cells
    // stay empty until a click in it picks a field.
    columns_.push_back(std::make_unique<LogReaderFieldColumn>(0, 0));
    widths_.push_back(kLogColumnDefaultWidth);
  } else if (menu == kLogColumnMenu && item == 2) {
    columns_.erase(columns_.begin() + ptrdiff_t(index));
    widths_.erase(widths_.begin() + ptrdiff_t(index));
  } else if (menu == kLogColumnKindMenu && item >= kLogColumnAction && item <= kLogColumnLength) {
    // The range stops at kLogColumnLength, so a plain column is never given the field kind, which
    // CellText casts. The width is kept.
    columns_[index] = std::make_unique<LogReaderColumn>(item);
  }
}

namespace {

// The form's objects: the list's area and the two buttons (the rollback
// destroys every later action).
std::vector<BackupDialogModel::FormObject> LogViewerObjects() {
  std::vector<BackupDialogModel::FormObject> objects(3);
  objects[0].name = kLogViewerArea;
  objects[1].name = "b_Integrate";
  objects[1].button = true;
  objects[1].destroysData = true;
  objects[2].name = "b_Close";
  objects[2].button = true;
  return objects;
}

}  // namespace

void (*BackupLogReaderDialog::onLoaded)(BackupLogReaderDialog& dialog) = nullptr;

BackupLogReaderDialog::BackupLogReaderDialog()
    : BackupDialogModel(kLogViewerForm, LogViewerObjects(), "b_Close", "b_Close") {
  SetWindowType(5);
  SetTitle(shell::ApplicationStringText(kBackupStrings, kLogViewerTitleItem));
}

BackupLogReaderDialog::~BackupLogReaderDialog() = default;

// Init, load and object events all reach the list through this call, so whichever comes first
// creates it and the others share it. List() is null until then.
LogReaderListModel& BackupLogReaderDialog::NewAreaList() {
  if (!list_) list_ = std::make_unique<LogReaderListModel>();
  return *list_;
}

void BackupLogReaderDialog::OnInit() { NewAreaList(); }

void BackupLogReaderDialog::OnLoad() {
  std::string archive;
  FSRef archiveRef;
  // The archive counts as present only if a last backup is recorded, its path is not empty and the
  // path resolves to a file reference. Without it the rollback button stays disabled.
  archiveExists_ = FindLastBackupArchive(&archive) == 0 && !archive.empty() &&
                   FSMakeRefFromColonPath(archive, &archiveRef) == noErr;
  EnableButton("b_Integrate", false);
  LogReaderListModel& list = NewAreaList();
  FSRef log;
  // This status stands if neither lookup finds a log, so the alert below also covers a missing
  // file. The second lookup is tried only when the first fails.
  SInt16 status = kLogStatusNoFile;
  if (GetLogFileRef(&log) || LogFileNamedByDataFile(&log)) status = list.Open(log);
  if (status != 0) ShowBackupAlert(kLogDamagedItem, std::to_string(status));
  // Called last, because the hook acts on a filled list and may send object events straight away.
  if (onLoaded) onLoaded(*this);
}

void BackupLogReaderDialog::OnObjectEvent(const std::string& object) {
  LogReaderListModel& list = NewAreaList();
  if (object == kLogViewerArea) {
    EnableButton("b_Integrate", list.SelectedRow() != 0 && archiveExists_ != 0);
  } else if (object == "b_Integrate") {
    // Events can also arrive through ObjectEvent, whatever the button's state, so the selection is
    // tested again here.
    if (list.SelectedRow() == 0) return;
    // The rollback gives up every later action: the question says so, and
    // only a person's yes goes on.
    platform::Question q;
    q.kind = platform::QuestionKind::kAlert;
    q.label = "confirm";
    q.source = "STR# 3100 item " + std::to_string(kRollbackQuestionItem);
    q.texts = {shell::ApplicationStringText(kBackupStrings, kRollbackQuestionItem)};
    q.defaultItem = 1;
    q.cancelItem = 2;
    q.destroysData = true;
    const platform::Answer answer = platform::Ask(q);
    if (answer.result != noErr || answer.item != 1) return;
    const SInt32 status = StartRollback(list.RollbackPosition());
    // A failed start is logged and the dialog stays open with its selection; Accept is reached
    // only once the rollback has started.
    if (status != 0) {
      platform::Logf(platform::LogLevel::kWarning, "the rollback to action %llu failed (%d)",
                     (unsigned long long)list.RollbackPosition(), int(status));
      return;
    }
    Accept();
  } else if (object == "b_Close") {
    Cancel();
  }
}

bool RunBackupLogReader() {
  // The state is read before disarming, since afterwards it could not tell whether the scheduler
  // has to be armed again.
  const bool armed = IsBackupSchedulerArmed();
  DisarmBackupScheduler();
  bool rollback = false;
  {
    // The inner block destroys the dialog, and with it the list model and its log handle, before
    // the scheduler is armed again.
    BackupLogReaderDialog dialog;
    rollback = dialog.Run();
  }
  if (armed) ArmBackupScheduler();
  return rollback;
}
