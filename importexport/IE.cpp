/*
 * Runs an export or an import of one table's records, moving them in chunks between the table and
 * a document through value arrays held by the settings' columns. The presence of an input stream
 * decides the direction, and the column list, loading and repositioning follow from it. Both runs
 * reset the counters, analyse the columns and only then load chunks, because the analysis sets
 * both the chunk size and the choice between bulk transfer and one record at a time. In a chunk,
 * chunkStart is the number of its first record and count the next record to fetch or read, so an
 * element's index is the record number less chunkStart. Format-specific reading and writing hangs
 * on hooks whose versions here do nothing.
 */
#include "importexport/IE.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/query/ACVCritArray.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/IntlDialects.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileStream.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Settings.h"
#include "importexport/ImportExportFormHooks.h"
#include "language/core/LangArrayValue.h"
#include "language/core/LangArrays.h"
#include "language/core/RecordDeletion.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "shell/InitApplication.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/Progress.h"
#include "shell/TaskUser.h"

// The set that holds the selection while RunExport works on all records. It is cleared before it
// is filled and again after it is used, so that no earlier run's records come back as the
// selection.
const unsigned char ImportExportTempSetName[4] = {3, 1, 2, 3};

namespace {

// The file types of the documents an export writes, by format; 0 for a
// format that writes no document.
OSType ExportFileType(UInt8 format) {
  // RunExport gives up on a 0 before it creates a file, so a format added without a case here
  // cannot be exported.
  switch (format) {
    case kIEFormatText:
    case kIEFormatFixedText:
    case kIEFormatSYLK: return 'TEXT';
    case kIEFormatDIF: return 'DIFF';
    case kIEFormatDBF: return 'DBFF';
    case kIEFormatExchange: return 'Q7IE';
    case kIEFormatXML: return 'QXML';
    default: return 0;
  }
}

constexpr OSType kDocumentCreator = 'Q706';

// Appends the application's text to a progress message, cut to `limit`.
void AppendStringItem(std::string* message, SInt16 list, SInt16 item) {
  *message += shell::ApplicationStringText(list, item);
}

// The length must fit the one byte in front of the text, so limit may not exceed 255. A message of
// 100 bytes with a limit of 80 is stored as length 80 and its first 80 bytes.
void ToPascal(const std::string& text, Str255 out, std::size_t limit) {
  const std::size_t n = std::min<std::size_t>(text.size(), limit);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// Counts the bytes up to the first zero, three at most, so the fourth byte is never counted: {13,
// 10, 0, 0} gives 2 and an unset delimiter gives 0.
UInt8 DelimiterLength(const UInt8 delimiter[4]) {
  UInt8 n = 0;
  while (n < 3 && delimiter[n] != 0) ++n;
  return n;
}

// The scope a variable name asks for by its prefix.
UInt8 ScopeOfVariableName(ConstStr255Param name) {
  // Byte 0 is the length, tested first so that a short name is not read past its end: "$x" is
  // local, "<>x" interprocess, "x" and the empty name belong to the process.
  if (name[0] >= 1 && name[1] == '$') return kLocalScope;
  if (name[0] >= 2 && name[1] == '<' && name[2] == '>') return kInterprocessScope;
  return kProcessScope;
}

// The field kind of a column's binding when it is a field of `table`; -1
// when the column is bound to anything else (a variable, another table,
// nothing).
SInt16 FieldKindInTable(const IE_Field* column, SInt16 table) {
  // The answer is wider than a field kind so that -1 cannot be mistaken for one. Callers test for
  // a negative value before they narrow it to a byte.
  if (column->item == nullptr || !column->item->NamesField() || column->item->table != table)
    return -1;
  const TableStructure* s = OpenTableStructures().Structure(table);
  // Fields count from 1, and a binding may name a field the structure does not have; such a column
  // is treated as unbound rather than read out of range.
  if (s == nullptr || column->item->field < 1 || column->item->field > s->FieldCount()) return -1;
  return s->Field(column->item->field).Type();
}

// The language array kind that carries values of a field kind.
UInt8 ArrayKindOfField(UInt8 fieldKind) {
  // A kind without a case gives kUndefinedType. The callers here sort out unbound and subtable
  // columns before they ask.
  switch (fieldKind) {
    case kFieldAlpha: return kStringArrayType;
    case kFieldReal: return kRealArrayType;
    case kFieldText: return kTextArrayType;
    case kFieldPicture:
    case kFieldPictureLike: return kPictureArrayType;
    case kFieldDate: return kDateArrayType;
    case kFieldBoolean: return kBooleanArrayType;
    case kFieldInteger: return kIntegerArrayType;
    case kFieldLongint: return kLongintArrayType;
    case kFieldTime: return kTimeArrayType;
    case kFieldInteger64: return kInt64ArrayType;
    case kFieldBlob: return kBlobArrayType;
    default: return kUndefinedType;
  }
}

// Writes a table's structure back to the structure file it was loaded from;
// a structure that came from no file (made in memory) has nothing to write.
SInt16 SaveTableStructure(const TableStructure& structure) {
  if (structure.resourceId == 0) return 0;
  Handle stored = GetPseudoResource('FIQ7', structure.resourceId, true);
  // A missing resource may come without an error code; -1 then keeps the failure from looking like
  // the 0 of success.
  if (stored == nullptr) return PseudoResError() != noErr ? PseudoResError() : SInt16(-1);
  const std::vector<UInt8> bytes = structure.StoredBytes();
  // The stored form may have grown by a field, so the handle is resized before the copy. Resizing
  // can move the block, which is why its address is taken only afterwards.
  SetHandleSize(stored, SInt32(bytes.size()));
  if (MemError() != noErr) return MemError();
  std::memcpy(*stored, bytes.data(), bytes.size());
  // The resource must be marked as changed before the file is updated, or the update would have
  // nothing new to write.
  ChangedPseudoResource(stored);
  UpdatePseudoResFile(CurPseudoResFile());
  return PseudoResError();
}

}  // namespace

// The input stream is borrowed from the settings and not deleted in the destructor. Taking it over
// here is also what makes this object an importer.
IE::IE(IE_Settings* owner, SInt32 size) : settings(owner), sourceSize(size) {
  if (owner != nullptr) inputStream = owner->inputStream;
}

// A finished run has already deleted its stream and closed its form context; this covers an object
// destroyed before that point.
IE::~IE() {
  if (outputStream != nullptr) {
    outputStream->DoCloseWriting(false);
    delete outputStream;
    outputStream = nullptr;
  }
  CloseFormContext();
}

// ---------------------------------------------------------------------------
// Export

bool IE::RunExport() {
  shell::InterruptFlag = 0;
  const SInt16 table = settings->table;
  tableEntry = GetTableState(table);
  // The document is written afresh: an open file is closed and removed.
  settings->CloseDocumentFile();
  const OSType type = ExportFileType(settings->format);
  if (type == 0 || tableEntry == nullptr) return false;
  std::string path(reinterpret_cast<const char*>(settings->documentPath + 1),
                   settings->documentPath[0]);
  auto* file = new VFile(path, type, kDocumentCreator);
  // The settings hold the file from here on, including after a failed creation, so the early
  // returns do not delete it. The stream, in contrast, belongs to this object.
  settings->documentFile = file;
  if (FrameworkFileError err = file->Create(true); err != 0) {
    ShowImportExportMessage(2, SInt16(err), settings->documentPath);
    return false;
  }
  outputStream = new VFileStream(file);
  if (outputStream->DoOpenWriting() != 0) {
    delete outputStream;
    outputStream = nullptr;
    return false;
  }

  std::string message;
  AppendStringItem(&message, 440, 5);
  AppendStringItem(&message, 431, SInt16(settings->format + 1));
  Str255 progressText;
  ToPascal(message, progressText, 80);
  shell::BeginProgressMessage(progressText, 17);
  MeasureDelimiters();
  CacheColumnWords(true);

  const bool allRecords = settings->allRecords != 0;
  if (allRecords) {
    // The selection comes back after the run from the temporary set.
    ClearNamedSet(ImportExportTempSetName);
    // The set must be taken before all records are selected, since that replaces the selection.
    // With allRecords off the selection is not touched and needs no restoring.
    CreateSetFromSelection(ImportExportTempSetName, table, tableEntry->position);
    language::SelectAllRecords(table);
  }

  OpenFormContext();
  idle = false;
  LastFileError() = noErr;
  // Reset comes after the selection is settled, because it takes the number of records from it or
  // from the table. AnalyseColumns must precede the first LoadChunk, which depends on its flags.
  bool failed = Reset() != 0;
  AnalyseColumns();
  if (!failed) LoadChunk(0, ChunkSize());
  // A nonzero answer from BeginWrite is not a failure by itself, as the write helpers answer 1 as
  // a matter of course. Only together with an error on the stream does it stop the run.
  if (!failed) failed = BeginWrite() != 0 && outputStream->GetError() != 0;
  const SInt32 records = std::abs(total);
  for (SInt32 i = 0; !failed && i < records && shell::InterruptFlag == 0; ++i) {
    // With 450 records in chunks of 200, new chunks are loaded at i = 200 and i = 400. Record 250
    // is then written from element 50 of the chunk that starts at 200.
    if (i >= chunkStart + ChunkSize() || chunkStart == kIENoChunk) LoadChunk(i, ChunkSize());
    // A write's failure is read from the program-wide error right after it.
    LastFileError() = noErr;
    WriteRecord(i - chunkStart);
    if (LastFileError() != noErr || outputStream->GetError() != 0) {
      failed = true;
      break;
    }
    shell::UpdateProgress(i + 1, records, 0);
  }
  // Reached after a failure or an interruption too, so that the progress message, the stream and
  // the form context are released on every path from here.
  EndWrite();
  shell::EndProgress();
  if (outputStream->GetError() != 0) failed = true;
  if (outputStream->DoCloseWriting(true) != 0) failed = true;
  idle = true;
  // The stream works on the file, so it is closed and deleted before the file is closed, and the
  // document is finished only when both are done.
  delete outputStream;
  outputStream = nullptr;
  // The document is complete: nothing keeps it open after the run.
  file->Close(false);
  if (!FinishDocument()) failed = true;
  CloseFormContext();
  CacheColumnWords(false);

  if (allRecords) {
    SInt16 setTable = table;
    SInt32 position = 0;
    SInt32 setCount = 0;
    UseSetAsSelection(ImportExportTempSetName, &setTable, &position, &setCount);
    ClearNamedSet(ImportExportTempSetName);
  }
  // The interruption is read before the flag is cleared for the next run; a stopped export answers
  // false even when no write failed.
  const bool stopped = shell::InterruptFlag != 0;
  shell::InterruptFlag = 0;
  return !failed && !stopped;
}

// Fills the columns' arrays with one call over a range of the selection instead of visiting the
// records. Each column must be bound to a field of the table, which AnalyseColumns has checked
// before it chose this path.
SInt16 IE::FetchChunk(SInt32 first, SInt32 n) {
  if (first >= std::abs(total)) return kIEEndOfData;
  const SInt16 table = settings->table;
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (structure == nullptr) return kIEEndOfData;
  ACVCritArray bindings(table);
  bool bound = true;
  for (IE_Field* column = settings->exportColumns; column != nullptr && bound;
       column = column->next) {
    const SInt16 fieldKind = FieldKindInTable(column, table);
    // A subtable field or a failure to bind stops the adding and the transfer.
    bound = fieldKind >= 0 && fieldKind != kFieldSubtable &&
            column->PrepareValues(ArrayKindOfField(UInt8(fieldKind))) &&
            bindings.AddFieldArray(new LangArrayValue(&column->values), *structure,
                                   column->item->field) >= 0;
  }
  if (bound) {
    // The range includes both ends: first 200 with n 200 asks for the records 200 to 399.
    IgnoreError(
        bindings.SelectRange(first, first + n - 1, true),
        "a record gone meanwhile leaves its elements empty; a refusal leaves the chunk empty");
  }
  // The views go with the list; the arrays stay the columns'.
  count += n;
  return 0;
}

// Loads the selection's record number count, copies its fields into element count - chunkStart of
// each column, and moves count on. Record 57 in a chunk that starts at 50 lands in element 7.
SInt16 IE::FetchRecord() {
  if (count >= std::abs(total)) return kIEEndOfData;
  const SInt16 table = settings->table;
  const SInt32 record = GetSelectedRecordNumber(count, table);
  const UInt8 loadOption = tableEntry->loadOption;
  // The table's load option is set to 0 just for this load and put back at once, whether or not
  // the load succeeded.
  tableEntry->loadOption = 0;
  const OSErr loaded = GotoRecord(record, table);
  tableEntry->loadOption = loadOption;
  if (loaded == noErr && tableEntry->loaded) {
    tableEntry->position = count;
    // The form's event runs between the load and the copying of the values, so what it changes in
    // the record is what the columns pick up.
    if (settings->useForm && formContext != nullptr && ImportExportForms().dispatchEvent) {
      ImportExportForms().dispatchEvent(formContext, 1);
    }
  } else {
    // A record deleted meanwhile: its values stay empty and the run goes on.
    ClearEngineError();
  }
  const SInt32 element = count - chunkStart;
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next)
    column->FetchValue(tableEntry->loaded ? tableEntry : nullptr, element);
  UnloadCurrentRecord(table);
  // The count moves on even for a record that could not be loaded; its elements stay in place and
  // the later records keep their positions in all columns.
  ++count;
  return 0;
}

SInt16 IE::LoadWriteChunk(SInt32 first, SInt32 n) {
  const SInt32 size = ChunkSize();
  // A chunk is kept only when it covers the whole request. With chunkStart 100 and size 50, a
  // request for 30 records from 120 ends at 150 and is served; one for 31 reloads.
  if (chunkStart != kIENoChunk && first >= chunkStart && first + n <= chunkStart + size) return 0;
  // FetchRecord takes the record from count and the element from count - chunkStart, so both are
  // set before the first fetch. The old arrays are released before they are filled again.
  count = chunkStart = first;
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next)
    DisposeValue(&column->values);
  if (settings->bulkTransfer) return FetchChunk(first, size);
  SInt32 fetched = 0;
  while (fetched < size && FetchRecord() == 0) ++fetched;
  // The last chunk holds exactly its records.
  if (fetched < size) {
    for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next)
      column->SetElementCount(fetched);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Import

bool IE::RunImport() {
  // Reads the first chunk before it deletes or creates any record, then makes records chunk by
  // chunk until the document ends, the user interrupts or the engine reports an error.
  SInt16 table = settings->table;
  tableEntry = table > 0 ? GetTableState(table) : nullptr;
  if (Reset() != 0) return true;  // nothing read, nothing imported, nothing deleted
  for (IE_Field* column = settings->importColumns; column != nullptr; column = column->next)
    column->ResetValues();

  if (settings->createTable) {
    // The new table is taken to be the last one in the list, so it must have been added before
    // this run starts.
    table = settings->table = OpenTableStructures().Count();
    tableEntry = GetTableState(table);
    if (settings->allRecords) {
      SInt16 setTable = table;
      SInt32 position = 0;
      SInt32 setCount = 0;
      UseSetAsSelection(ImportExportTempSetName, &setTable, &position, &setCount);
      ClearNamedSet(ImportExportTempSetName);
      CreateSetFromSelection(ImportExportTempSetName, table, 0);
      language::SelectAllRecords(table);
    }
    for (IE_Field* column = settings->importColumns; column != nullptr; column = column->next) {
      if (column->item == nullptr) continue;
      Str255 fieldName;
      column->item->GetDisplayName(fieldName);
      SInt16 field = 0;
      // A column is rebound only when its field was added and the structure saved. This has to
      // happen before AnalyseColumns, which rules out the bulk path for a column without a field
      // in the table.
      if (AddTableField(table, &field, fieldName, column->kind, column->width) == 0 && field > 0) {
        IE_Item bound(table, field);
        column->SetItem(&bound, false);
      }
    }
  }
  if (table == 0 || tableEntry == nullptr) return true;

  std::string message;
  AppendStringItem(&message, 440, 7);
  AppendStringItem(&message, 431, SInt16(settings->format + 1));
  AppendStringItem(&message, 440, 8);
  message += OpenTableStructures().Name(table);
  Str255 progressText;
  ToPascal(message, progressText, 255);
  shell::BeginProgressMessage(progressText, 16);
  CacheColumnWords(true);
  idle = false;
  AnalyseColumns();
  // Interruptions and engine errors from before the run are cleared here, since either one would
  // end the loop below before its first record.
  shell::InterruptFlag = 0;
  ClearEngineError();
  const SInt16 firstChunk = LoadChunk(0, ChunkSize());
  yielded = FlushState().pending != 0;

  if (firstChunk != 0) {
    // The document could not be read: the records stay as they were.
    CacheColumnWords(false);
    shell::EndProgress();
    idle = true;
    return false;
  }
  // Replace mode: the selected records go only now that the document has
  // given its first records, so an unreadable document deletes nothing.
  if (!settings->createTable && settings->importMode == 1) language::DeleteSelection(table, false);

  // The selection is emptied after DeleteSelection has used it, and SaveImportedRecord then
  // appends each saved record to it.
  IgnoreError(ClearSelection(table, 0), "an empty selection needs no memory");
  ProcessOKValue() = 1;
  SInt16 rememberedForm = 0;
  if (settings->useForm) {
    // The form chosen for the import stands in for the remembered one during the run and is
    // exchanged back at the end.
    rememberedForm = settings->savedForm;
    settings->savedForm = settings->formIndex;
  }
  OpenFormContext();

  const SInt32 size = ChunkSize();
  shell::UpdateProgress(0, std::abs(total), 0);
  SInt32 position = 0;
  // A negative total is allowed, and its magnitude bounds the loop. For 450 records in bulk chunks
  // of 200, position goes 200, 400, 600, and the progress is held at 450.
  while (position < std::abs(total) && shell::InterruptFlag == 0 && !EngineErrorFlag()) {
    if (settings->bulkTransfer) {
      CreateRecordsFromChunk();
      position += size;
    } else {
      if (settings->importMode != 2) CreateRecordFromColumns(position);
      ++position;
    }
    shell::UpdateProgress(std::min(position, std::abs(total)), std::abs(total), 0);
    // The next chunk replaces the arrays, so it is loaded only once position has passed the last
    // record of the current one.
    if (position >= chunkStart + size && position < std::abs(total)) LoadChunk(position, size);
  }
  CloseFormContext();
  const bool stopped = shell::InterruptFlag != 0;
  // The outcome and the missing right are taken from the engine's error before ClearEngineError
  // wipes it.
  const bool engineFailed = EngineErrorFlag() || EngineErrorCode() != noErr;
  if (EngineErrorCode() == kIENoCreateRight)
    language::ReportRuntimeError(kIENoCreateRight, 0, nullptr, -1, nullptr, 0);
  shell::InterruptFlag = 0;
  ClearEngineError();
  UnloadCurrentRecord(table);
  if (settings->useForm) settings->savedForm = rememberedForm;
  CacheColumnWords(false);
  shell::EndProgress();
  idle = true;
  return !stopped && !engineFailed;
}

// Moves the document to the first record, empties the columns and reads up to a full chunk. It
// reads size records whatever n is; n matters only for deciding whether the present chunk will do.
SInt16 IE::LoadReadChunk(SInt32 first, SInt32 n) {
  const SInt32 size = ChunkSize();
  if (chunkStart != kIENoChunk && first >= chunkStart && first + n <= chunkStart + size) return 0;
  // A negative total does not end the reading here; the document's own end then does, through
  // NextRecord.
  if (total > 0 && first >= total) return kIEEndOfData;
  GoToRecord(first);
  chunkStart = count;
  for (IE_Field* column = settings->importColumns; column != nullptr; column = column->next)
    column->ResetValues();
  for (SInt32 k = 0; k < size; ++k) {
    if (NextRecord() != 0) break;
  }
  // Every column bound to a field of the table holds exactly the chunk's
  // records, whether or not the document gave it a value: a column that got
  // none carries the field's empty values, so the bulk path makes one record
  // per record read.
  const SInt32 held = std::clamp(count - chunkStart, SInt32(0), size);
  // The number held is how far count moved, so a reader must advance it for each record. If a
  // document ends seven records into a chunk of 20, each column is cut or extended to 7 elements.
  const SInt16 table = settings->table;
  for (IE_Field* column = settings->importColumns; column != nullptr; column = column->next) {
    const SInt16 fieldKind = FieldKindInTable(column, table);
    if (!column->HasValues() && fieldKind >= 0 && fieldKind != kFieldSubtable)
      column->PrepareValues(ArrayKindOfField(UInt8(fieldKind)));
    column->SetElementCount(held);
  }
  return 0;
}

// Makes one record from one element of each column. Columns bound to fields of the table fill the
// new record, and columns bound to a named variable set that variable.
void IE::CreateRecordFromColumns(SInt32 position) {
  const SInt16 table = settings->table;
  if (GotoRecord(kNewCurrentRecord, table) != noErr) return;  // the engine error stops the run
  // StoreElementInField is given the element counted from 1, ReadElement from 0: position 57 in a
  // chunk starting at 50 gives 8 for the first and 7 for the second.
  const SInt32 element = position - chunkStart + 1;
  for (IE_Field* column = settings->importColumns; column != nullptr; column = column->next) {
    if (column->item == nullptr) continue;
    if (column->item->NamesField()) {
      if (column->item->table == table) StoreElementInField(column->item->field, column, element);
    } else if (column->item->name[0] != 0) {
      LangValue value;
      column->ReadElement(element - 1, &value);
      // A variable keeps its former value when the element is undefined; the unused value is
      // disposed of here.
      if (value.type != kUndefinedType)
        SetVariableByName(ScopeOfVariableName(column->item->name), column->item->name, &value, 0);
      else
        DisposeValue(&value);
    }
  }
  SaveImportedRecord();
}

void IE::CreateRecordsFromChunk() {
  const SInt16 table = settings->table;
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (structure == nullptr) return;
  ACVCritArray bindings(table);
  for (IE_Field* column = settings->importColumns; column != nullptr; column = column->next) {
    const SInt16 fieldKind = FieldKindInTable(column, table);
    if (fieldKind < 0) continue;  // a column bound to nothing carries no values in
    if (fieldKind == kFieldSubtable) return;
    if (!column->HasValues()) continue;  // no memory for its empty values: the field keeps its own
    if (bindings.AddFieldArray(new LangArrayValue(&column->values), *structure,
                               column->item->field) < 0)
      return;
  }
  const OSErr err = bindings.SelectInSelection(true, true);
  // The stop is passed on as an interruption, which ends the loop in RunImport and makes it answer
  // false.
  if (err == kErrOperationStopped) shell::InterruptFlag = 1;
}

void IE::SaveImportedRecord() {
  const SInt16 table = settings->table;
  OSErr err;
  if (settings->useForm && formContext != nullptr && ImportExportForms().saveRecord)
    err = ImportExportForms().saveRecord(formContext, table);
  else
    err = SaveCurrentRecord(table, formContext);
  // An error that the save only returned is raised as an engine error, since that flag is what
  // stops RunImport.
  if (err != noErr && !EngineErrorFlag()) RaiseEngineError(err);
  if (tableEntry->currentRecord >= 0 && EngineErrorCode() == noErr)
    IgnoreError(AddRecordToSelection(SelectionCount(table), table, tableEntry->currentRecord),
                "the record is saved; only its place in the selection is lost");
  // The import waits once per pending flush: yielded remembers the wait, so later records saved
  // during the same flush do not wait again. When the flush is over, the table's record cache is
  // purged and the next flush may cause a new wait.
  if (FlushState().pending) {
    if (!yielded) {
      // Let the flush run before more records are added to the cache.
      shell::DelayProcess(0, 1);
      shell::YieldProcess();
      yielded = true;
    }
  } else if (yielded) {
    yielded = false;
    PurgeTableRecordCache(table, 1, 0x7FFFFFFF);
  }
}

// ---------------------------------------------------------------------------
// Shared

SInt16 IE::NextRecord() { return IsImporting() ? ReadRecord() : FetchRecord(); }
SInt16 IE::SkipRecord() { return 0; }
SInt16 IE::ReadRecord() { return 0; }

// An import forgets its chunk but leaves the stream where it stands, unlike Reset, which also
// returns it to the start of the data.
SInt16 IE::ReadStructure() {
  if (IsImporting())
    chunkStart = kIENoChunk;
  else
    Reset();
  count = 0;
  return 0;
}

// Bulk transfer needs a run without a form, at least one column, and every column bound to a field
// of the table. Text, picture, BLOB and time fields exclude it. Alpha columns alone move in bulk
// by 200; one text column added makes it one record at a time in chunks of 50.
void IE::AnalyseColumns() {
  hasPictureColumn = false;
  hasTextColumn = false;
  bool bulk = settings->useForm == 0;
  const bool importing = IsImporting();
  const SInt16 table = settings->table;
  for (IE_Field* column = Columns(); column != nullptr; column = column->next) {
    const SInt16 inTable = FieldKindInTable(column, table);
    UInt8 kind = column->kind;
    // An import goes by the kind of the field or variable that receives the values, whatever kind
    // the column itself carries.
    if (importing) kind = column->item != nullptr ? column->item->GetFieldKind() : column->kind;
    if (kind == kFieldPicture || kind == kFieldBlob || kind == kFieldPictureLike) {
      hasPictureColumn = true;
      bulk = false;
    } else if (kind == kFieldText) {
      hasTextColumn = true;
      bulk = false;
    } else if (kind == kFieldTime) {
      bulk = false;
    }
    if (inTable < 0) bulk = false;
  }
  // Without a column the chunks carry no arrays, and the bulk path makes a
  // record per array element: none. Records without values are made one by one.
  if (Columns() == nullptr) bulk = false;
  settings->bulkTransfer = bulk ? 1 : 0;
}

// On failure of the seek, count and chunkStart stay as they were. On success no chunk is held, so
// the next LoadChunk cannot mistake old arrays for its own.
SInt16 IE::Reset() {
  if (IsImporting()) {
    if (inputStream->SetPos(dataStart) != 0) return -1;
  } else if (settings != nullptr && settings->table > 0) {
    const SInt16 table = settings->table;
    tableEntry = GetTableState(table);
    // A negative count is taken as 0, and records new in the transaction are added: 100 records
    // and 3 new ones make 103. Without allRecords the selection's size counts instead.
    tableCount = std::max<SInt32>(CountTableRecords(table), 0);
    if (tableEntry != nullptr) tableCount += tableEntry->transactionNewRecords;
    total = settings->allRecords ? tableCount : SelectionCount(table);
  }
  chunkStart = kIENoChunk;
  count = 0;
  return 0;
}

SInt16 IE::GoToRecord(SInt32 n) {
  if (!IsImporting()) {
    count = n;
    return 0;
  }
  // The document can only be read forward. From record 30, going to 40 skips ten records, while
  // going to 10 returns to dataStart and skips ten from there. SkipRecord has to advance count, or
  // the loop below would not end.
  if (n < count || n == 0) {
    if (SInt32 err = inputStream->SetPos(dataStart); err != 0) return SInt16(err);
    count = 0;
  }
  while (count < n) {
    if (SInt16 err = SkipRecord(); err != 0) return err;
  }
  return 0;
}

bool IE::IsImporting() const { return inputStream != nullptr; }
SInt16 IE::BeginWrite() { return 0; }
bool IE::FinishDocument() { return true; }
SInt16 IE::WriteRecord(SInt32) { return 0; }
SInt16 IE::EndWrite() { return 0; }

// A carriage return ends the record, followed by a line feed on platform 2 only.
SInt16 IE::WriteEndOfRecord() {
  static const UInt8 kCR = 13, kLF = 10;
  WriteRaw(&kCR, 1);
  if (settings->platform == 2) WriteRaw(&kLF, 1);
  return 1;
}

SInt16 IE::WriteFieldSeparator() {
  static const UInt8 kTab = 9;
  WriteRaw(&kTab, 1);
  return 1;
}

SInt16 IE::WriteConvertedText(const void* bytes, SInt32 n) {
  if (n <= 0) return 1;
  const auto* in = static_cast<const UInt8*>(bytes);
  std::string out(reinterpret_cast<const char*>(in), std::size_t(n));
  const UInt8 field = settings->fieldDelimiter[0];
  const UInt8 record = settings->recordDelimiter[0];
  const shell::taskuser* process = shell::CurrentProcessRecord();
  const UInt8* exportMap = process != nullptr ? process->outputMap : nullptr;
  for (auto& c : out) {
    UInt8 b = UInt8(c);
    // Delimiter bytes inside a value become spaces, so that a value cannot split its field or
    // record: with tab as the field delimiter, "a", tab, "b" is written as "a b". Only the first
    // byte of each delimiter is compared, and before the process's output map changes it.
    if ((field != 0 && b == field) || (record != 0 && b == record)) b = ' ';
    if (exportMap != nullptr) b = exportMap[b];
    c = char(b);
  }
  // The conversion comes last because it works on whole text, after the map has dealt with single
  // bytes.
  if (settings->platform == 2) MacRomanToWindowsLatin(&out);
  WriteRaw(out.data(), SInt32(out.size()));
  return 1;
}

void IE::MacRomanToWindowsLatin(std::string* text) {
  // Both sets agree below 128: most values need no conversion at all.
  if (std::all_of(text->begin(), text->end(), [](char c) { return UInt8(c) < 0x80; })) return;
  std::string converted(text->size(), '\0');
  const auto* from = reinterpret_cast<const UInt8*>(text->data());
  auto* to = reinterpret_cast<UInt8*>(converted.data());
  // The call moves both pointers along; how far the output pointer came gives the length the
  // result is cut to.
  MacToAnsiBytes(&from, &to, to + converted.size(), SInt32(text->size()));
  converted.resize(std::size_t(to - reinterpret_cast<UInt8*>(converted.data())));
  text->swap(converted);
}

// The answer is 1 whatever happens. A failed write shows in the stream's own error, which
// RunExport checks after each record.
SInt16 IE::WriteRaw(const void* bytes, SInt32 n) {
  if (outputStream != nullptr && n > 0) outputStream->PutData(bytes, n);
  return 1;
}

// Must give the same answer throughout a run, as the chunk tests compute a chunk's end from it.
// The runs therefore clear idle and analyse the columns before the first load. A picture column
// outweighs a text column: with both the size is 20.
SInt32 IE::ChunkSize() const {
  if (idle) return 50;
  if (hasPictureColumn) return 20;
  if (hasTextColumn) return 50;
  return 200;
}

SInt16 IE::LoadChunk(SInt32 first, SInt32 n) {
  return IsImporting() ? LoadReadChunk(first, n) : LoadWriteChunk(first, n);
}

// Without a form or an installed hook formContext is not set here, so its users test it for null
// before they dispatch events or save through the form.
void IE::OpenFormContext() {
  savedFormIndex = 0;
  if (!settings->useForm || !ImportExportForms().openContext) return;
  formContext = ImportExportForms().openContext(settings->table, settings->formIndex);
}

// May be called again after the context is closed, as the destructor does after a run, because the
// pointer is cleared each time.
void IE::CloseFormContext() {
  if (formContext != nullptr && ImportExportForms().closeContext)
    ImportExportForms().closeContext(formContext);
  formContext = nullptr;
}

// Answers 0 only when the field was added and the structure saved. A width of 0 becomes 80, and an
// empty name becomes the application's text followed by the field's number.
SInt16 IE::AddTableField(SInt16 table, SInt16* outField, ConstStr255Param fieldName,
                         UInt8 fieldKind, SInt16 fieldWidth) {
  *outField = 0;
  TableStructure* structure = OpenTableStructures().Structure(table);
  if (structure == nullptr) return -1;
  std::string name(reinterpret_cast<const char*>(fieldName + 1), fieldName[0]);
  const SInt16 field = structure->AddField(name, fieldKind);
  if (field == 0) return -1;
  if (name.empty())
    structure->Field(field).SetName(shell::ApplicationStringText(79, 4) + std::to_string(field));
  structure->Field(field).SetAlphaLength(fieldWidth != 0 ? fieldWidth : 80);
  *outField = field;
  return SaveTableStructure(*structure);
}

void IE::MeasureDelimiters() {
  fieldDelimiterLength = DelimiterLength(settings->fieldDelimiter);
  recordDelimiterLength = DelimiterLength(settings->recordDelimiter);
  endOfFileLength = DelimiterLength(settings->endOfFile);
}

// Gives the list for the present direction, or null without settings, which the loops over it take
// as no columns.
IE_Field* IE::Columns() const {
  if (settings == nullptr) return nullptr;
  return IsImporting() ? settings->importColumns : settings->exportColumns;
}
