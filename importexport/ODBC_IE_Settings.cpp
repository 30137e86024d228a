/*
 * Moves rows between a table of an ODBC data source and the engine's import and export columns,
 * and saves and restores the settings of such a run. The settings must connect before a table is
 * chosen, because the engine's constructor makes its transfer object on the connection it finds
 * then. An import lists the remote columns first, runs its SELECT at the first record asked for
 * and then takes one row per call. An export prepares one INSERT, loads the local records in
 * chunks and executes the statement once per record. The settings, the engine and its statements
 * share one connection, so the engine is deleted before it.
 */
#include "importexport/ODBC_IE_Settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/CUniString.h"
#include "framework/core/VByteString.h"
#include "framework/core/VString.h"
#include "framework/system/VStream.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Item.h"
#include "importexport/SettingsStream.h"
#include "language/core/LangValue.h"
#include "language/core/RecordDeletion.h"
#include "language/core/VariableAccess.h"
#include "platform/Responder.h"
#include "server/services/odbc/CODBCDatabase.h"
#include "server/services/odbc/CODBCError.h"
#include "server/services/odbc/CODBCRecordSet.h"
#include "server/services/odbc/ODBCCommands.h"
#include "server/services/odbc/OdbcCatalog.h"
#include "server/services/odbc/OdbcTableTransfer.h"
#include "server/services/odbc/OdbcText.h"
#include "server/services/odbc/OdbcTypeMapping.h"
#include "shell/ProcessControl.h"

namespace {

constexpr SInt16 kOdbcNoTableMessage = 6;
constexpr SInt16 kOdbcNoTableCode = 3;
// A column the catalog does not list counts as VARCHAR.
constexpr SInt16 kOdbcMissingColumnType = 12;
// Smallest column-map entry: two words, an empty string value, a byte, a word.
constexpr SInt64 kOdbcSmallestMapEntry = 2 + 2 + 4 + 1 + 2;

// A language name (Mac Roman) as the driver reads it (UTF-8).
std::string OdbcNameUtf8(ConstStr255Param name) {
  CUniString text;
  text.FromPString(name);
  return OdbcUniStringToUtf8(text);
}

// BeginWrite and WriteRecord both pick columns with this test. They have to agree: a column that
// got a parameter in one and no value in the other would shift the values after it.
bool OdbcBoundToField(const IE_Field* column) {
  return column->item != nullptr && column->item->NamesField();
}

// The catalog's type of a column; the date and time kinds, which the
// catalog gives one code for, are told apart by their type name.
SInt16 OdbcConciseType(const ColumnsInfo& info) {
  // Code 9 is the one code that needs the type name; any other code is returned as the catalog
  // gave it.
  if (info.sqlType != 9) return info.sqlType;
  char name[64] = {0};
  info.typeName.ToCString(name, sizeof name);
  std::string upper(name);
  // The lambda takes an unsigned char because toupper is undefined for negative values, which a
  // plain char can hold above 127.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  // The combined kinds go first: "TIMESTAMP" also contains "TIME" and "DATETIME" contains both
  // "DATE" and "TIME", so the plain tests below would answer 92 or 91 for them.
  if (upper.find("STAMP") != std::string::npos || upper.find("DATETIME") != std::string::npos)
    return 93;
  if (upper.find("DATE") != std::string::npos) return 91;
  if (upper.find("TIME") != std::string::npos) return 92;
  // A type name with none of these words counts as a timestamp.
  return 93;
}

// The context and the statement's diagnostic, cut to the alert's limit.
void OdbcAlert(const std::string& context, const CODBCError* error) {
  std::string text = context;
  if (error != nullptr && error->GetMessageHandle() != nullptr) {
    // The handle starts empty, and its size after GetMessageText gives the length to append. A
    // failed call leaves the alert with the context alone.
    Handle message = NewHandle(0);
    if (message != nullptr && error->GetMessageText(message) == 0)
      text.append(*message, size_t(GetHandleSize(message)));
    if (message != nullptr) DisposeHandle(message);
  }
  // The limit covers both parts together: 60 bytes of context and a diagnostic of 300 make 360, of
  // which the first 255 are shown.
  if (text.size() > size_t(kODBCAlertLimit)) text.resize(size_t(kODBCAlertLimit));
  platform::Question q;
  q.kind = platform::QuestionKind::kAlert;
  q.label = "alert";
  q.source = "ODBC";
  q.texts = {text};
  (void)platform::Ask(q);
}

}  // namespace

// ---------------------------------------------------------------------------
// CODBC_IE

CODBC_IE::CODBC_IE(ODBC_IE_Settings* settings, bool import)
    : IE(settings, 0), odbcSettings_(settings), importing_(import) {
  // Without a connection neither transfer object is made. ReadStructure and BeginWrite then answer
  // 1, and ReadRecord ends at once.
  if (CODBCDatabase* connection = settings->Connection()) {
    if (import)
      import_ = std::make_unique<ImportTable>(connection);
    else
      export_ = std::make_unique<ExportTable>(connection);
  }
}

// Defined here and not in the header, where ListColumn, ImportTable and ExportTable are only
// declared: unique_ptr needs the complete types to delete them.
CODBC_IE::~CODBC_IE() = default;

// The old column list goes first, so that without a connection GetColumnCount answers -1 and not
// the count of the table chosen before.
void CODBC_IE::SetTable(ConstStr255Param name) {
  columns_.reset();
  // A Pascal string is copied with its length byte: "src" takes 3 + 1 = 4 bytes.
  std::memcpy(tableName_, name, size_t(name[0]) + 1);
  if (CODBCDatabase* connection = odbcSettings_->Connection()) {
    const std::string utf8 = OdbcNameUtf8(name);
    columns_ = std::make_unique<ListColumn>(connection, utf8.c_str());
  }
}

void CODBC_IE::GetTableName(StringPtr out) const {
  std::memcpy(out, tableName_, size_t(tableName_[0]) + 1);
}

SInt16 CODBC_IE::GetColumnCount() { return columns_ ? columns_->GetColumnCount() : SInt16(-1); }

void CODBC_IE::GetColumnName(SInt16 i, StringPtr out) {
  // The name is emptied before the lookup, so a missing list or an unknown column gives an empty
  // name.
  out[0] = 0;
  const ColumnsInfo* info = columns_ ? columns_->GetColumnInfo(i) : nullptr;
  if (info != nullptr) info->name.ToPString(out, 256);
}

SInt16 CODBC_IE::GetColumnSQLType(SInt16 i) {
  const ColumnsInfo* info = columns_ ? columns_->GetColumnInfo(i) : nullptr;
  return info != nullptr ? OdbcConciseType(*info) : kOdbcMissingColumnType;
}

SInt16 CODBC_IE::Reset() {
  if (!importing_) return IE::Reset();
  // Rows come once, in order: reading again means running the SELECT again.
  chunkStart = kIENoChunk;
  count = 0;
  rowsRead_ = 0;
  // ReadRecord takes this as the sign to bind the columns and run the SELECT again.
  executed_ = false;
  return 0;
}

SInt16 CODBC_IE::GoToRecord(SInt32 n) {
  if (!importing_) return IE::GoToRecord(n);
  // An import can go back to the start but to no other row. With count still 0 no row has been
  // taken, so nothing is run again; any other n is accepted without effect.
  if (n == 0 && count != 0) Reset();
  return 0;
}

SInt16 CODBC_IE::ReadStructure() {
  if (!importing_) return Reset();
  chunkStart = kIENoChunk;
  count = 0;
  rowsRead_ = 0;
  executed_ = false;
  // Stays 1 when there is no table name or no ImportTable, and then no columns are added. A column
  // count of -1 ends the loop below in the same way.
  SInt16 result = 1;
  if (tableName_[0] != 0 && import_) {
    CUniString name;
    name.FromPString(tableName_);
    result = import_->Open(name);
  }
  IE_Field* last = nullptr;
  const SInt16 columns = GetColumnCount();
  for (SInt16 i = 1; result == 0 && i <= columns; ++i) {
    Str255 columnName;
    GetColumnName(i, columnName);
    const UInt8 kind = UInt8(SQLTypeToLangType(GetColumnSQLType(i)));
    last = settings->AddImportColumn(kind, columnName, 0, last);
  }
  // Nothing is known of the rows until they are fetched: at least one more.
  total = -1;
  return result;
}

// Stores one row in the import columns and returns 0, or returns kIEEndOfData. A failure ends the
// run with the same code as the last row does; RunImport tells the two apart with HasFailed.
SInt16 CODBC_IE::ReadRecord() {
  if (tableName_[0] == 0 || !import_) {
    total = rowsRead_;  // nothing to read: the run ends here
    return kIEEndOfData;
  }
  if (!executed_) {
    // The statement runs again, its columns bound as the import columns read
    // them (a saved map may have changed their kinds). A column bound to a
    // boolean field is fetched as a flag, so that the driver converts the
    // integer or text the source keeps it in (SQLite has no boolean type):
    // fetched as that number or text, a true flag would store as false.
    SInt16 n = 0;
    for (IE_Field* c = settings->importColumns; c != nullptr; c = c->next) {
      const bool flag = c->item != nullptr && c->item->GetFieldKind() == kFieldBoolean;
      import_->SetColumnType(++n, flag ? UInt8(kBooleanType) : c->kind, 0);
    }
    const SInt16 resultColumns = std::max<SInt16>(GetColumnCount(), 0);
    // Asks for no more columns than either side has: 5 import columns against 3 remote ones give
    // 3, and 2 against 3 give 2. The -1 of a missing list was raised to 0 above.
    import_->Execute(std::min(n, resultColumns));
    executed_ = true;
  }
  import_->Next();
  if (import_->IsAtEnd()) {
    // From here total is the exact row count, replacing the negative estimate kept while rows were
    // still coming.
    total = rowsRead_;
    return kIEEndOfData;
  }
  const SInt16 resultColumns = std::max<SInt16>(GetColumnCount(), 0);
  SInt16 n = 1;
  for (IE_Field* c = settings->importColumns; c != nullptr; c = c->next, ++n) {
    LangValue value;
    // Matched by position: a column beyond the result's gets nothing.
    if (n <= resultColumns) import_->GetValue(n, &value);
    // Checked before the value is stored, so a failed value does not reach its column. rowsRead_
    // has not moved yet, so a row that breaks off half-way is not counted.
    if (import_->HasFailed()) {
      DisposeValue(&value);
      total = rowsRead_;
      return kIEEndOfData;
    }
    // The element index counts from the chunk's start: row 103 of a chunk starting at 100 goes to
    // element 3.
    c->StoreValue(&value, rowsRead_ - chunkStart);
    DisposeValue(&value);
  }
  ++rowsRead_;
  count = rowsRead_;
  // Negative means at least this many: after the third row total is -4, and if the next fetch
  // finds the end it becomes 3.
  total = -(rowsRead_ + 1);
  return 0;
}

// The alert comes after the run has finished, and the result is passed on unchanged: rows imported
// before a failure stay imported.
bool CODBC_IE::RunImport() {
  const bool result = IE::RunImport();
  if (import_ && import_->HasFailed()) {
    CODBCRecordSet* rs = import_->GetRecordSet();
    OdbcAlert(std::string(), rs != nullptr ? &rs->GetError() : nullptr);
  }
  return result;
}

SInt16 CODBC_IE::FetchChunk(SInt32 first, SInt32 n) {
  // Record by record: only the columns bound to fields are sent, and a
  // column bound to nothing must not stop the others' values.
  count = first;
  SInt32 fetched = 0;
  while (fetched < n && FetchRecord() == 0) ++fetched;
  // A short chunk tells the columns its real length: when 7 of 10 records came, each column holds
  // 7 elements.
  if (fetched < n)
    for (IE_Field* c = settings->exportColumns; c != nullptr; c = c->next)
      c->SetElementCount(fetched);
  return 0;
}

// Names the table, adds the bound columns and prepares the INSERT; the first step that does not
// return 0 skips the rest. Any failure, a missing column list included, comes out as 1.
SInt16 CODBC_IE::BeginWrite() {
  if (!export_) return 1;
  CUniString name;
  name.FromPString(tableName_);
  SInt16 result = export_->SetTable(name);
  SInt16 c = 0;
  for (IE_Field* column = settings->exportColumns; result == 0 && column != nullptr;
       column = column->next) {
    // Counts unbound columns too, so that a column keeps its remote position: bound, variable,
    // bound adds columns 1 and 3.
    ++c;
    if (OdbcBoundToField(column)) result = export_->AddColumn(c, column->kind, column->width);
  }
  if (result == 0 && columns_) result = export_->Prepare(columns_.get());
  return result == 0 && columns_ ? 0 : 1;
}

// Sets the parameters of one record and executes the INSERT. Here b counts bound columns alone: in
// the layout bound, variable, bound, the third column is parameter 2 although it is remote column
// 3.
SInt16 CODBC_IE::WriteRecord(SInt32 indexInChunk) {
  SInt16 b = 0;
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next) {
    if (!OdbcBoundToField(column)) continue;
    LangValue value;
    column->ReadElement(indexInChunk, &value);
    const SInt16 set = export_->SetValue(++b, &value);
    // Disposed before the result is looked at, so the early return does not leak the value.
    DisposeValue(&value);
    if (set != 0) return set;
  }
  return export_->ExecuteRow();
}

void CODBC_IE::ShowTransferAlert(const std::string& context, CODBCDatabase*, bool) {
  CODBCRecordSet* rs = export_ ? export_->GetRecordSet() : nullptr;
  OdbcAlert(context, rs != nullptr ? &rs->GetError() : nullptr);
}

// Answers false when the table does not exist or the run was interrupted. An INSERT that fails to
// prepare or execute shows its alert and still gives true.
bool CODBC_IE::RunExport() {
  shell::InterruptFlag = 0;
  const SInt16 table = settings->table;
  tableEntry = GetTableState(table);
  if (tableEntry == nullptr) return false;
  const bool allRecords = settings->allRecords != 0;
  // The user's selection is kept in a named set while all records are exported, and put back at
  // the end. The set is cleared first, as an earlier one may have the same name.
  if (allRecords) {
    ClearNamedSet(ImportExportTempSetName);
    CreateSetFromSelection(ImportExportTempSetName, table, tableEntry->position);
    language::SelectAllRecords(table);
  }
  OpenFormContext();
  idle = false;
  bool failed = Reset() != 0;
  AnalyseColumns();
  // Values go one record at a time through the parameters.
  settings->bulkTransfer = 0;
  if (!failed && BeginWrite() != 0) {
    failed = true;
    std::string context;
    if (export_) {
      char text[256] = {0};
      export_->GetErrorText().ToMacCString(text, sizeof text);
      context = text;
    }
    ShowTransferAlert(context, nullptr, false);
  }
  // The sign of total marks an estimate, as in ReadRecord, so the loop takes its magnitude.
  const SInt32 records = std::abs(total);
  for (SInt32 i = 0; !failed && i < records && shell::InterruptFlag == 0; ++i) {
    // A chunk is loaded for the first record and each time i passes the end of the current one:
    // with chunks of 100, at records 0, 100, 200. WriteRecord then gets the distance from the
    // chunk's start.
    if (chunkStart == kIENoChunk || i >= chunkStart + ChunkSize()) LoadChunk(i, ChunkSize());
    if (WriteRecord(i - chunkStart) != 0) {
      ShowTransferAlert(std::string(), nullptr, false);
      break;
    }
  }
  // Reached after a failure too: once the form context is open nothing returns early, so the
  // context is closed and the selection put back on every path.
  EndWrite();
  idle = true;
  CloseFormContext();
  if (allRecords) {
    SInt16 setTable = table;
    SInt32 position = 0;
    SInt32 setCount = 0;
    UseSetAsSelection(ImportExportTempSetName, &setTable, &position, &setCount);
    ClearNamedSet(ImportExportTempSetName);
  }
  // Read before the flag is cleared; the clearing keeps this stop from ending the next run.
  const bool stopped = shell::InterruptFlag != 0;
  shell::InterruptFlag = 0;
  return !stopped;
}

// ---------------------------------------------------------------------------
// ODBC_IE_Settings

ODBC_IE_Settings::ODBC_IE_Settings() : IE_Settings(false) {}

ODBC_IE_Settings::~ODBC_IE_Settings() {
  // The engine's statements go before the connection they run on.
  ClearImportColumns();
  ClearExportColumns();
  delete formatObject;
  // The base class's destructor runs next and must not find a pointer to the deleted engine.
  formatObject = nullptr;
  DropConnection();
}

void ODBC_IE_Settings::DropConnection() {
  // A connection taken over stays the ODBC commands': only an own one goes.
  if (ownsConnection_ && connection_ != nullptr) {
    (void)connection_->Disconnect();
    delete connection_;
  }
  // Clearing both fields lets this be called again without effect, as when the destructor follows
  // a Connect.
  connection_ = nullptr;
  ownsConnection_ = false;
}

// With reuse, the process's connection is taken when it is logged in; otherwise, even when reuse
// was asked for, a new one is made and the log-in question comes up.
SInt16 ODBC_IE_Settings::Connect(bool reuse) {
  DropConnection();
  if (reuse) {
    server::odbc::ODBCCommands* commands = server::odbc::ProcessOdbcCommands(false);
    if (commands != nullptr && commands->IsConnected() && commands->GetDatabase() != nullptr) {
      connection_ = commands->GetDatabase();
      return 0;
    }
  }
  connection_ = new CODBCDatabase();
  // Set before the log-in, so that a connection whose log-in is cancelled or fails is still
  // deleted by DropConnection.
  ownsConnection_ = true;
  return connection_->ConnectWithDialog();
}

bool ODBC_IE_Settings::ChooseImportTable(ConstStr255Param name) {
  // Settings that already name a document are left as they are.
  if (documentPath[0] != 0) return true;
  ClearImportColumns();
  delete formatObject;
  formatObject = nullptr;
  format = kIEFormatODBC;
  auto* engine = new CODBC_IE(this, true);
  formatObject = engine;
  // Remembered for ReadFromStream, where the table asked for wins over the name in the saved
  // settings.
  std::memcpy(presetTableName_, name, size_t(name[0]) + 1);
  engine->SetTable(name);
  ClearImportColumns();
  // Adds the import columns. If the table does not open the list stays empty, and true is returned
  // all the same.
  engine->ReadStructure();
  return true;
}

bool ODBC_IE_Settings::ChooseExportTable(ConstStr255Param name) {
  delete formatObject;
  formatObject = nullptr;
  format = kIEFormatODBC;
  auto* engine = new CODBC_IE(this, false);
  formatObject = engine;
  engine->SetTable(name);
  return true;
}

// The order and widths here are the saved form's layout: ReadFromStream must read the same fields
// in the same order. Without an engine an empty table name is written, so that the column map
// still follows where it is expected.
void ODBC_IE_Settings::WriteToStream(VStream* stream) {
  WriteSettingsHeader(stream);
  stream->PutWord(table);
  stream->PutByte(kIEFormatODBC);
  stream->PutWord(savedForm);
  stream->PutWord(formIndex);
  for (const UInt8 flag : {useForm, extraFlag2, allRecords, createTable}) stream->PutByte(flag);
  stream->PutWord(importMode);
  Str255 name = {0};
  if (formatObject != nullptr) Engine()->GetTableName(name);
  SettingsPutMacString(stream, name);
  WriteColumns(stream);
}

bool ODBC_IE_Settings::ReadFromStream(VStream* stream) {
  UInt16 version = 0;
  if (!ReadSettingsHeader(stream, &version)) return false;
  SettingsGetWord(stream, &table);
  // A saved table number the open structure does not have becomes 0, no table.
  if (SettingsTableStructure(table) == nullptr) table = 0;
  UInt8 savedFormat = 0;
  // Read to step over the byte; the format is ODBC whatever it says.
  SettingsGetByte(stream, &savedFormat);
  format = kIEFormatODBC;
  SettingsGetWord(stream, &savedForm);
  SettingsGetWord(stream, &formIndex);
  for (UInt8* flag : {&useForm, &extraFlag2, &allRecords, &createTable})
    SettingsGetByte(stream, flag);
  SettingsGetWord(stream, &importMode);
  Str255 name = {0};
  SettingsGetString<VMacStr<255>>(stream, name);
  // One check covers all the reads above, and it comes before the name is used to list remote
  // columns.
  if (stream->GetError() != 0) return false;
  CODBC_IE* engine = formatObject != nullptr ? Engine() : nullptr;
  if (engine != nullptr) engine->SetTable(presetTableName_[0] != 0 ? presetTableName_ : name);
  // An export's columns come with the form; an import's map is read onto
  // the rebuilt columns afterwards.
  if (engine == nullptr || !engine->IsImporting()) ReadExportColumnsMap(stream);
  return true;
}

// Writes the count, then one entry per column. A column bound to an existing field is saved by its
// numbers, with an empty name and the field's own type and length; any other has zeros for the
// numbers, its name, and its own kind and width. OdbcEntryItem relies on this split.
void ODBC_IE_Settings::WriteColumns(VStream* stream) {
  const bool importing = formatObject != nullptr && formatObject->IsImporting();
  IE_Field* const list = importing ? importColumns : exportColumns;
  SInt16 count = 0;
  for (IE_Field* c = list; c != nullptr; c = c->next) ++count;
  stream->PutWord(count);
  for (IE_Field* c = list; c != nullptr; c = c->next) {
    SInt16 itemTable = 0, itemField = 0;
    Str255 itemName = {0};
    c->GetItem(&itemTable, &itemField, itemName);
    if (itemTable != 0 && itemField != 0 && SettingsFieldExists(itemTable, itemField)) {
      const FieldDescriptor field = SettingsTableStructure(itemTable)->Field(itemField);
      stream->PutWord(itemTable);
      stream->PutWord(itemField);
      SettingsPutMacString(stream, reinterpret_cast<const UInt8*>(""));
      stream->PutByte(field.Type());
      stream->PutWord(field.AlphaLength());
    } else {
      stream->PutWord(0);
      stream->PutWord(0);
      SettingsPutMacString(stream, c->name[0] != 0 ? c->name : itemName);
      stream->PutByte(c->kind);
      stream->PutWord(c->width);
    }
  }
}

namespace {

struct OdbcMapEntry {
  SInt16 table = 0;
  SInt16 field = 0;
  Str255 name = {0};
  UInt8 kind = 0;
  SInt16 width = 0;
};

// The entry count when the stream can hold that many entries; -1 otherwise.
SInt32 OdbcMapCount(VStream* stream) {
  const SInt16 count = stream->GetWord();
  if (stream->GetError() != 0 || count < 0) return -1;
  // An entry takes at least 11 bytes, so a count of 10 needs 110 bytes left. A damaged count is
  // turned away here, before any loop trusts it; the product is 64 bits wide and cannot overflow.
  if (SInt64(count) * kOdbcSmallestMapEntry > SettingsBytesLeft(stream)) return -1;
  return count;
}

// False when any part of the entry could not be read; callers then drop it whole.
bool OdbcReadEntry(VStream* stream, OdbcMapEntry* e) {
  SettingsGetWord(stream, &e->table);
  SettingsGetWord(stream, &e->field);
  SettingsGetString<VMacStr<255>>(stream, e->name);
  SettingsGetByte(stream, &e->kind);
  SettingsGetWord(stream, &e->width);
  return stream->GetError() == 0;
}

IE_Item OdbcEntryItem(const OdbcMapEntry& e) {
  // Out of range binds nothing and keeps the stored name.
  if (SettingsFieldExists(e.table, e.field)) return IE_Item(e.table, e.field);
  return IE_Item(e.name);
}

}  // namespace

// Lays the saved map over the columns rebuilt from the remote table, by position: 3 entries on 2
// columns use the first 2, and columns beyond the map keep what they have. A count of -1 changes
// nothing. The kinds set here are what ReadRecord later binds.
void ODBC_IE_Settings::ReadImportColumns(VStream* stream) {
  const SInt32 count = OdbcMapCount(stream);
  IE_Field* column = importColumns;
  for (SInt32 i = 0; i < count && column != nullptr; ++i, column = column->next) {
    OdbcMapEntry e;
    if (!OdbcReadEntry(stream, &e)) return;
    const IE_Item item = OdbcEntryItem(e);
    column->SetItem(&item, false);
    column->kind = e.kind;
    column->SetWidth(e.width);
  }
}

void ODBC_IE_Settings::ReadExportColumnsMap(VStream* stream) {
  const SInt32 count = OdbcMapCount(stream);
  for (SInt32 i = 0; i < count; ++i) {
    OdbcMapEntry e;
    if (!OdbcReadEntry(stream, &e)) return;
    // The cast gives both branches the type IE_Field*, which the conditional operator needs since
    // the two classes differ.
    IE_Field* column =
        SettingsFieldExists(e.table, e.field)
            ? static_cast<IE_Field*>(new IE_CritField(new IE_Item(e.table, e.field), formatObject))
            : new IE_VarField(new IE_Item(e.name), formatObject);
    column->kind = e.kind;
    column->SetWidth(e.width);
    AddExportColumn(column);
  }
}
