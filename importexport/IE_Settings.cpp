/*
 * Holds the set-up of one import or export: the document with its stream, the engine object that
 * reads or writes it, the delimiters and the two column lists. For an import, a document is
 * opened, candidate readers try it in turn from its start, and the one that accepts it reads the
 * structure; the columns are then bound to fields or variables. For an export, columns come from
 * the table, its output form or saved settings. Columns are made over the current engine object,
 * so a list is cleared before its reader is replaced. Saving and loading must keep the same order
 * of values.
 */
#include "importexport/IE_Settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/VByteString.h"
#include "framework/core/VUniString.h"
#include "framework/system/NavFileDialogs.h"
#include "framework/system/VFile.h"
#include "framework/system/VFileDialogFilter.h"
#include "framework/system/VFileStream.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VStream.h"
#include "framework/system/VSystem.h"
#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Item.h"
#include "importexport/ImportExportFileTypes.h"
#include "importexport/ImportExportFormHooks.h"
#include "importexport/ImportRefusals.h"
#include "importexport/SettingsStream.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/TableFormRefs.h"
#include "language/core/TextDelimiters.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"

namespace {

// The string list item that names a new table (followed by its number).
constexpr SInt16 kNewTableNameList = 22;
constexpr SInt16 kNewTableNameItem = 15;
// Where the file dialogs keep their last folder.
constexpr UInt32 kImportDialogKey = 'ieGI';
// A key of its own, so that imports and exports remember their folders separately.
constexpr UInt32 kExportDialogKey = 'ieGE';
constexpr OSType kSettingsTextType = 'TEXT';
// Message kinds of ShowImportExportMessage.
constexpr SInt16 kNoReaderMessage = 6;
constexpr SInt16 kNoReaderCode = 3;
// The smallest saved column: table, field, kind, width, an empty display
// format and the date/time format number.
constexpr SInt64 kSmallestSavedColumn = 2 + 2 + 1 + 2 + 4 + 2;

// Field kinds that no column carries (pictures, subtables, BLOBs and the
// kinds that hold no value of their own).
bool IsSettingsExcludedKind(UInt8 kind) {
  // What remains for columns is kinds 0, 1, 2, 4, 5, 6, 8, 9, 11, 24, 25, 27 and 28.
  return kind == 3 || kind == 7 || kind == 10 || (kind >= 12 && kind <= 23) || kind == 26 ||
         kind >= 29;
}

constexpr UInt8 kSettingsDateKind = 4;
constexpr UInt8 kSettingsTimeKind = 11;
constexpr UInt8 kSettingsAlphaKind = 0;
constexpr UInt8 kSettingsVariableAlphaKind = 5;

void CopySettingsString(StringPtr out, ConstStr255Param in) {
  std::memcpy(out, in, size_t(in[0]) + 1);
}

void SetSettingsString(StringPtr out, const std::string& text) {
  // Longer text is cut, since the length byte ends at 255: a path of 300 characters keeps its
  // first 255.
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// ---- The saved form's strings, in the string stream form of VString.

void SettingsPutUniString(VStream* stream, ConstStr255Param text) {
  VStr<255> s;
  s.FromPString(text);
  stream->PutValue(&s, false);
}

// The application's resources, as the file dialogs read them.
std::unique_ptr<VMacResFile> SettingsAppResources() {
  // Without a resource file the answer is null, and both file dialogs then use filter id 0.
  const SInt16 ref = shell::AppGlobals().applicationResFile;
  if (ref <= 0) return nullptr;
  return std::make_unique<VMacResFile>(ref);
}

// The form reference's position in its table's list; 0 without a form.
SInt16 SettingsFormIndex(SInt16 table, bool input) {
  TableState* state = GetTableState(table);
  if (state == nullptr) return 0;
  const language::TableFormRef* ref =
      input ? language::TableInputForm(*state) : language::TableOutputForm(*state);
  return ref != nullptr ? language::GetTableFormIndex(ref) : 0;
}

std::vector<ImportExportFormObject> SettingsFormObjects(SInt16 table, SInt16 formIndex) {
  ImportExportFormHooks& hooks = ImportExportForms();
  // The hook may not be installed; the form then counts as having no objects.
  if (!hooks.formObjects) return {};
  return hooks.formObjects(table, formIndex);
}

// The saved form's save-dialog list by format.
const char* SettingsExportDialogName(UInt8 format) {
  // These names are looked up among the 'FPUT' resources, so they must match the resource names
  // exactly.
  switch (format) {
    case kIEFormatText:
    case kIEFormatFixedText: return "Export TEXT";
    case kIEFormatDIF: return "Export DIFF";
    case kIEFormatSYLK: return "Export SYLK";
    case kIEFormatDBF: return "Export DBF";
    case kIEFormatExchange: return "Export Q7";
    case kIEFormatXML: return "WriteXML";
    default: return "Export TEXT";
  }
}

}  // namespace

// The proposed table name ends in the number of tables plus one: with four tables it ends in 5.
// The flag is kept for ChooseReader, which with it set reads documents of the text types as
// delimited text alone.
IE_Settings::IE_Settings(bool flag) : commandFlag(flag ? 1 : 0) {
  table = language::commands::DefaultTable();
  const std::string name = shell::ApplicationStringText(kNewTableNameList, kNewTableNameItem) +
                           std::to_string(SInt32(OpenTableStructures().Count()) + 1);
  SetSettingsString(newTableName, name);
  SetSettingsString(xmlEncoding, "ISO-8859-1");
  ResetDelimiters();
}

// The columns go first, then the engine object they were made over, then the stream it reads from.
// Both closing calls are needed: the first does nothing without a stream, as in an export, and the
// second then closes the file.
IE_Settings::~IE_Settings() {
  ClearImportColumns();
  ClearExportColumns();
  delete formatObject;
  formatObject = nullptr;
  CloseDocument();
  CloseDocumentFile();
}

// Sets the delimiters again from the language's current ones. The result depends on platform and
// format, so both must have their values before the call. Unused bytes are zero, because the saved
// form writes four bytes of each.
void IE_Settings::ResetDelimiters() {
  UInt8 field = 0, record = 0;
  GetTextDelimiters(&field, &record);
  std::memset(fieldDelimiter, 0, sizeof fieldDelimiter);
  std::memset(recordDelimiter, 0, sizeof recordDelimiter);
  std::memset(endOfFile, 0, sizeof endOfFile);
  fieldDelimiter[0] = field;
  recordDelimiter[0] = record;
  // For platform 2 a carriage return gets a line feed after it, making the record delimiter 13,
  // 10. Another record delimiter stays a single byte.
  if (platform == 2 && record == 13) recordDelimiter[1] = 10;
  if (format == kIEFormatFixedText) fieldDelimiter[0] = 0;
}

// ---- The document

bool IE_Settings::MakeWriter() {
  // Export columns receive formatObject when they are made, so the writer has to exist before
  // columns that are to work with it.
  delete formatObject;
  formatObject = new IE(this, 0);
  return true;
}

// Tries the candidates for the file type until one accepts the document. On success formatObject
// is the reader and the answer is 0. Otherwise formatObject is null, the answer is the last
// reader's result, and refusal and refusedFormat say what to report. The caller clears the import
// columns beforehand, as they were made over the reader that is deleted here.
SInt16 IE_Settings::ChooseReader(SInt32 size, OSType fileType) {
  std::vector<UInt8> candidates;
  switch (fileType) {
    case 'QXML': candidates = {kIEFormatXML}; break;
    case 'TEXT':
    case 'QCSV':
    case 'QPRN':
      // XML and SYLK are tried before delimited text, which would accept their documents as plain
      // records and so hide them.
      if (commandFlag != 0)
        candidates = {kIEFormatText};
      else
        candidates = {kIEFormatXML, kIEFormatSYLK, kIEFormatText};
      break;
    case 'Q7IE': candidates = {kIEFormatExchange}; break;
    case 'BINA':
    case 'DBFF': candidates = {kIEFormatDBF}; break;
    case 'DIFF': candidates = {kIEFormatDIF}; break;
    case 'SYLK': candidates = {kIEFormatSYLK}; break;
    default:
      for (const IE_FormatMaker& maker : ImportExportProbeOrder())
        candidates.push_back(maker.format);
      // Delimited text takes whatever nothing else did.
      if (std::find(candidates.begin(), candidates.end(), kIEFormatText) == candidates.end())
        candidates.push_back(kIEFormatText);
      break;
  }
  delete formatObject;
  formatObject = nullptr;
  SInt16 result = kIENotThisFormat;
  refusal = IE_Refusal{};
  // Gives the report a format to name even when no candidate has a registered maker and so none is
  // tried.
  refusedFormat = candidates.empty() ? format : candidates.front();
  for (const UInt8 candidate : candidates) {
    if (FindImportExportFormat(candidate) == nullptr) continue;
    // Only a probe for another type tries fixed-length text, which has no
    // field delimiter; a refusal puts the delimiter back.
    const UInt8 keptDelimiter = fieldDelimiter[0];
    const bool probingFixed = candidate == kIEFormatFixedText;
    if (probingFixed) fieldDelimiter[0] = 0;
    // Each probe reads the document from its start.
    if (inputStream != nullptr) inputStream->SetPos(0);
    // Set before the reader is made, since the reader works from these settings. After a failure
    // it stays at the last format tried.
    format = candidate;
    formatObject = MakeImportExportFormat(candidate, this, size);
    if (formatObject == nullptr) {
      if (probingFixed) fieldDelimiter[0] = keptDelimiter;
      continue;
    }
    result = formatObject->BeginRead();
    // An earlier candidate may have left its refusal here; once a later one accepts the document
    // it no longer applies.
    if (result == 0) {
      refusal = IE_Refusal{};
      return 0;
    }
    // Copies the refusal out of the reader, so it has to come before the delete.
    NoteRefusal(formatObject, candidate, result);
    delete formatObject;
    formatObject = nullptr;
    if (probingFixed) fieldDelimiter[0] = keptDelimiter;
    // A damaged document of one format is no document of the next: delimited
    // text would take its bytes for records.
    if (refusal.recognised) break;
  }
  return result;
}

// Records why a reader gave up, for a result other than 0. A reader that gave no code of its own
// gets one from the result: end of data stays end of data, and anything else counts as a damaged
// document.
void IE_Settings::NoteRefusal(const IE* reader, UInt8 readerFormat, SInt16 result) {
  refusal = reader->refusal;
  refusedFormat = readerFormat;
  if (refusal.code == 0) {
    refusal.code = result == kIEEndOfData ? kIEEndOfData : kIEDamagedDocument;
    refusal.expected = "a document of this format";
  }
}

// Reads the open document again with the format asked for, without trying others. Without a stream
// nothing changes. After a refusal the import columns are gone, formatObject is null and format
// stays at newFormat, while the document remains open for another attempt.
bool IE_Settings::SwitchReader(UInt8 newFormat) {
  if (inputStream == nullptr) return false;
  ClearImportColumns();
  delete formatObject;
  const SInt32 size = documentFile != nullptr ? documentFile->GetSize() : 0;
  format = newFormat;
  formatObject = MakeImportExportFormat(newFormat, this, size);
  if (formatObject == nullptr) {
    // There is no reader to take a refusal from, so it is written here.
    refusal = IE_Refusal{kIEDamagedDocument, -1, "a format this server reads", false};
    refusedFormat = newFormat;
    return false;
  }
  // The reader used before has moved the stream, and the new one must see the document from its
  // first byte.
  inputStream->SetPos(0);
  const SInt16 result = formatObject->BeginRead();
  if (result == 0) {
    formatObject->ReadStructure();
    return true;
  }
  NoteRefusal(formatObject, newFormat, result);
  delete formatObject;
  formatObject = nullptr;
  return false;
}

// Takes over the file object: it becomes documentFile, or is deleted when the stream cannot be
// opened or the same document is already held. The caller must not use it after a false answer.
bool IE_Settings::OpenImportDocument(VFile* file) {
  if (file == nullptr) return false;
  std::string path;
  file->CopyPath(&path);
  Str255 asPString;
  SetSettingsString(asPString, path);
  const auto readStructure = [this]() {
    ClearImportColumns();
    formatObject->ReadStructure();
  };
  if (documentFile != nullptr && inputStream != nullptr &&
      std::memcmp(asPString, documentPath, size_t(asPString[0]) + 1) == 0) {
    // The same document again: the reader is chosen afresh.
    ClearImportColumns();
    delete formatObject;
    formatObject = nullptr;
    // The caller may pass the very object held in documentFile, which is still needed; only a
    // second object for the same path is deleted.
    if (file != documentFile) delete file;
    ChooseReader(documentFile->GetSize(), documentFile->GetType());
    if (formatObject != nullptr) {
      readStructure();
      return true;
    }
    // Deletes the stream and the file together, so after this refusal no document is held.
    CloseDocument();
    return false;
  }
  // The new stream is opened before anything old is closed, so a file that cannot be opened leaves
  // the current document, its reader and its columns as they were.
  auto* stream = new VFileStream(file);
  if (const SInt32 err = stream->DoOpenReading(); err != 0) {
    delete stream;
    delete file;
    ReportUnopenedImport(asPString, OSErr(err));
    return false;
  }
  // CloseDocument acts when a stream is open; CloseDocumentFile covers a file that was set by path
  // or chosen for an export and has no stream.
  CloseDocument();
  CloseDocumentFile();
  ClearImportColumns();
  delete formatObject;
  formatObject = nullptr;
  documentFile = file;
  CopySettingsString(documentPath, asPString);
  inputStream = stream;
  ChooseReader(file->GetSize(), file->GetType());
  if (formatObject != nullptr) {
    readStructure();
    return true;
  }
  // The refused document stays open here, and that is what lets SwitchReader try it with another
  // format.
  ShowImportExportMessage(kNoReaderMessage, kNoReaderCode, documentPath);
  ReportRefusedImport(documentPath, refusedFormat, refusal);
  return false;
}

bool IE_Settings::ChooseImportFile(void*, bool) {
  std::unique_ptr<VMacResFile> resources = SettingsAppResources();
  const SInt16 id =
      resources ? resources->GetIdByCName('FGET', "Import data ( Show all files )") : SInt16(0);
  VGetFileDialogFilter set(resources.get(), id);
  set.SetPreferenceKey(kImportDialogKey);
  VFile* chosen = ::GetFileDialog(&set, nullptr);
  if (chosen == nullptr) return false;
  // ChooseReader goes by the file type, so a file without one gets it from its name's extension.
  // If the extension says nothing either, the type stays 0 and the probe order decides.
  if (chosen->GetType() == 0) {
    const OSType type = ImportExportTypeFromExtension(*chosen);
    if (type != 0) chosen->SetTypeAndCreator(type, chosen->GetCreator());
  }
  return OpenImportDocument(chosen);
}

bool IE_Settings::ChooseExportFile(void*, bool) {
  std::unique_ptr<VMacResFile> resources = SettingsAppResources();
  const SInt16 id =
      resources ? resources->GetIdByCName('FPUT', SettingsExportDialogName(format)) : SInt16(0);
  VPutFileDialogFilter set(resources.get(), id);
  set.SetPreferenceKey(kExportDialogKey);
  // The last path is proposed again; an empty one is passed as null.
  const std::string proposed(reinterpret_cast<const char*>(documentPath + 1), documentPath[0]);
  VFile* chosen = ::PutFileDialog(proposed.empty() ? nullptr : &proposed, &set);
  if (chosen == nullptr) return false;
  // The old file is given up only after a choice was made, so cancelling the dialog keeps it. If
  // the old file was an open import document, its stream goes with it.
  CloseDocumentFile();
  documentFile = chosen;
  GetDocumentPath(documentFile, documentPath);
  return true;
}

// Builds the columns anew with the reader in place, for instance after delimiters were changed.
// Bindings made before are lost with the old columns.
void IE_Settings::RereadStructure() {
  ClearImportColumns();
  if (formatObject != nullptr) formatObject->ReadStructure();
}

// Changes between delimited and fixed-length text; another format is ignored. ReadStructure is not
// called here, unlike in SwitchReader: RereadStructure does that.
void IE_Settings::SwitchTextFormat(UInt8 newFormat) {
  if (newFormat != kIEFormatText && newFormat != kIEFormatFixedText) return;
  ClearImportColumns();
  delete formatObject;
  formatObject = nullptr;
  format = newFormat;
  const SInt32 size = documentFile != nullptr ? documentFile->GetSize() : 0;
  formatObject = MakeImportExportFormat(newFormat, this, size);
  if (formatObject == nullptr) return;
  if (inputStream != nullptr) inputStream->SetPos(0);
  formatObject->BeginRead();
}

// A null or empty path is refused and leaves the current document alone. Otherwise the path is
// only noted: the file is neither opened nor checked for existence.
bool IE_Settings::SetDocumentPath(ConstStr255Param path) {
  if (path == nullptr || path[0] == 0) return false;
  CloseDocumentFile();
  documentFile = new VFile(std::string(reinterpret_cast<const char*>(path + 1), path[0]));
  CopySettingsString(documentPath, path);
  return true;
}

void IE_Settings::GetDocumentPath(VFile* file, StringPtr out) {
  out[0] = 0;
  if (file == nullptr) return;
  std::string path;
  file->CopyPath(&path);
  SetSettingsString(out, path);
}

// The stream stops reading and the file is closed before either object is deleted, because the
// stream works on the file. Without a stream nothing happens, even if a file is held.
void IE_Settings::CloseDocument() {
  if (inputStream == nullptr) return;
  inputStream->DoCloseReading();
  if (documentFile != nullptr && documentFile->IsOpen()) documentFile->Close(false);
  delete inputStream;
  inputStream = nullptr;
  delete documentFile;
  documentFile = nullptr;
}

void IE_Settings::CloseDocumentFile() {
  if (documentFile == nullptr) return;
  if (inputStream != nullptr) {
    // The stream reads the file: both go together.
    CloseDocument();
    return;
  }
  if (documentFile->IsOpen()) documentFile->Close(false);
  delete documentFile;
  documentFile = nullptr;
}

void IE_Settings::SetDocumentVariable() {
  // The path goes to the document variable only when the process's OK value is not zero; the OK
  // variable is set in both cases.
  if (ProcessOKValue() != 0) language::commands::SetDocumentVariable(documentPath);
  SetOKVariable();
}

// ---- The column lists

IE_Field* IE_Settings::AddImportColumn(UInt8 kind, ConstStr255Param columnName, SInt16 columnWidth,
                                       IE_Field* after) {
  auto* column = new IE_StreamField(kind, columnName, formatObject);
  column->SetWidth(columnWidth);
  // A null `after` puts the column at the front of the list, not at the end, so to append to a
  // filled list the caller passes its last column.
  if (importColumns == nullptr || after == nullptr) {
    column->next = importColumns;
    importColumns = column;
    return column;
  }
  // After `after`, or at the end when it is not in the list.
  IE_Field* link = importColumns;
  while (link != after && link->next != nullptr) link = link->next;
  // With A and B in the list, adding C after A gives A, C, B.
  column->next = link->next;
  link->next = column;
  return column;
}

// Takes over the column and puts it last, so the list keeps the order of the calls. Its link is
// cleared first: a column that still pointed to others would bring them along.
void IE_Settings::AddExportColumn(IE_Field* column) {
  column->next = nullptr;
  if (exportColumns == nullptr) {
    exportColumns = column;
    return;
  }
  IE_Field* last = exportColumns;
  while (last->next != nullptr) last = last->next;
  last->next = column;
}

namespace {

void SettingsDeleteColumns(IE_Field** head) {
  IE_Field* column = *head;
  while (column != nullptr) {
    // Read before the delete, since the link goes with the column.
    IE_Field* following = column->next;
    delete column;
    column = following;
  }
  *head = nullptr;
}

}  // namespace

void IE_Settings::ClearImportColumns() { SettingsDeleteColumns(&importColumns); }
void IE_Settings::ClearExportColumns() { SettingsDeleteColumns(&exportColumns); }

// ---- The columns from the table

void IE_Settings::ColumnsFromAllFields() {
  const TableStructure* structure = SettingsTableStructure(table);
  if (structure == nullptr) return;
  for (SInt16 f = 1; f <= structure->FieldCount(); ++f) {
    // An excluded field gets no column: a table of alpha, picture and date gives two columns, for
    // fields 1 and 3. They are added behind any export columns already there.
    if (IsSettingsExcludedKind(structure->Field(f).Type())) continue;
    AddExportColumn(new IE_CritField(new IE_Item(table, f), formatObject));
  }
}

void IE_Settings::BindColumnsToAllFields() {
  const TableStructure* structure = SettingsTableStructure(table);
  if (structure == nullptr) return;
  SInt16 f = 1;
  for (IE_Field* column = importColumns; column != nullptr && f <= structure->FieldCount();
       column = column->next, ++f) {
    // Here an excluded field does use up a column, bound to nothing, so that positions and field
    // numbers stay in step: with alpha, picture and date the third column gets field 3. Columns
    // beyond the last field keep the binding they had.
    const IE_Item item =
        IsSettingsExcludedKind(structure->Field(f).Type()) ? IE_Item() : IE_Item(table, f);
    column->SetItem(&item);
  }
}

void IE_Settings::ColumnsFromOutputForm() {
  const SInt16 index = SettingsFormIndex(table, false);
  // Index 0 means there is no output form; the columns and useForm then stay as they are.
  if (index == 0) return;
  for (const ImportExportFormObject& object : SettingsFormObjects(table, index)) {
    IE_Field* column = nullptr;
    if (object.isField) {
      // An object with table 0 belongs to the table of these settings.
      column = new IE_CritField(new IE_Item(object.table != 0 ? object.table : table, object.field),
                                formatObject);
    } else if (object.attribute <= 1 && object.variableName[0] != 0) {
      // Variables with attribute 0 or 1 are exported, while BindColumnsToInputForm takes those
      // with 0 alone.
      column = new IE_VarField(new IE_Item(object.variableName), formatObject);
      // Form objects mark alpha variables with kind 5, but columns use 0 for alpha.
      column->kind = object.kind == kSettingsVariableAlphaKind ? kSettingsAlphaKind : object.kind;
    } else {
      continue;
    }
    // Dates and times are formatted by a number and the other kinds by a format string, so only
    // the one that applies is copied.
    if (column->kind == kSettingsDateKind || column->kind == kSettingsTimeKind)
      column->dateFormat = object.formatNumber;
    else
      CopySettingsString(column->displayFormat, object.displayFormat);
    AddExportColumn(column);
  }
  useForm = 1;
  formIndex = index;
}

// Pairs the import columns with the input form's objects in form order and stops at the shorter of
// the two; columns left over keep their binding.
void IE_Settings::BindColumnsToInputForm() {
  const SInt16 index = SettingsFormIndex(table, true);
  if (index == 0) return;
  IE_Field* column = importColumns;
  for (const ImportExportFormObject& object : SettingsFormObjects(table, index)) {
    if (column == nullptr) break;
    if (object.isField) {
      const IE_Item item(object.table != 0 ? object.table : table, object.field);
      column->SetItem(&item);
    } else if (object.attribute == 0 && object.variableName[0] != 0) {
      const IE_Item item(object.variableName);
      column->SetItem(&item);
    } else {
      // An object that can take no value uses up no column, unlike an excluded field in
      // BindColumnsToAllFields. Of a field, a button and a field, the two fields get the first two
      // columns.
      continue;
    }
    column = column->next;
  }
  useForm = 1;
  formIndex = index;
}

// ---- The saved form

void IE_Settings::WriteColumns(VStream* stream) {
  // Without an engine object this is false, so the export columns are saved.
  const bool importing = formatObject != nullptr && formatObject->IsImporting();
  IE_Field* const list = importing ? importColumns : exportColumns;
  SInt16 count = 0;
  for (IE_Field* c = list; c != nullptr; c = c->next) ++count;
  stream->PutWord(count);
  for (IE_Field* c = list; c != nullptr; c = c->next) {
    SInt16 itemTable = 0, itemField = 0;
    Str255 itemName = {0};
    c->GetItem(&itemTable, &itemField, itemName);
    UInt8 kind = c->kind;
    SInt16 width = c->width;
    if (itemTable != 0 && itemField != 0) {
      stream->PutWord(itemTable);
      stream->PutWord(itemField);
      // An import column keeps the kind it got from the document, so for a field that still exists
      // the field's own kind and length are saved in its place.
      if (importing && SettingsFieldExists(itemTable, itemField)) {
        const FieldDescriptor field = SettingsTableStructure(itemTable)->Field(itemField);
        kind = field.Type();
        width = field.AlphaLength();
      }
    } else {
      // Two zero words stand in place of the numbers, and a name follows them. SettingsReadColumn
      // expects a name just when the field word is 0. A column bound to nothing is written the
      // same way with an empty name.
      stream->PutWord(0);
      stream->PutWord(0);
      SettingsPutMacString(stream, itemName);
    }
    stream->PutByte(kind);
    stream->PutWord(width);
    SettingsPutMacString(stream, c->displayFormat);
    stream->PutWord(c->dateFormat);
  }
}

// Writes the settings as a fixed sequence without tags, so a value is known by its place alone.
// ReadFromStream must take the same values in the same order and sizes; a value added here has to
// be added there at the same point, or whatever follows is misread.
void IE_Settings::WriteToStream(VStream* stream) {
  WriteSettingsHeader(stream);
  stream->PutWord(table);
  stream->PutByte(format);
  stream->PutWord(savedForm);
  stream->PutWord(formIndex);
  stream->PutByte(delimiterDisplay);
  for (const UInt8* four :
       {alphaPad, numberPad, datePad, fieldDelimiter, recordDelimiter, endOfFile})
    stream->PutData(four, 4);
  for (const UInt8 flag :
       {extraFlag1, platform, convert, useForm, extraFlag2, extraFlag3, allRecords, advanced,
        createTable, writeTitleText, columnTitles, lineNumbers})
    stream->PutByte(flag);
  stream->PutLong(firstLine);
  SettingsPutMacString(stream, titleText);
  stream->PutByte(bulkTransfer);
  stream->PutWord(importMode);
  SettingsPutMacString(stream, newTableName);
  // The path is taken from the file now held. Without a file documentPath is emptied too, so
  // saving also changes these settings.
  if (documentFile != nullptr)
    GetDocumentPath(documentFile, documentPath);
  else
    documentPath[0] = 0;
  // The path is written in the other string form, not as the Mac strings around it, and
  // ReadFromStream reads it with the matching type.
  SettingsPutUniString(stream, documentPath);
  const bool xml = format == kIEFormatXML;
  // Tells the reader whether the XML block follows; for other formats the columns come directly
  // after this byte.
  stream->PutByte(xml ? 1 : 0);
  if (xml) {
    SettingsPutMacString(stream, xmlEncoding);
    for (const UInt8 flag :
         {xmlNoDTD, xmlReplaceSpaces, xmlGenerateDTD, xmlDTDInside, xmlReferExternalDTD})
      stream->PutByte(flag);
    SettingsPutMacString(stream, xmlExternalDTD);
    for (const UInt8 flag : {xmlReferStylesheet, xmlInsertStylesheet, xmlApplyStylesheet})
      stream->PutByte(flag);
    // One place serves two paths: that of the stylesheet to apply when its flag is set, else that
    // of the one to insert. The flag is written just before, so the reader can tell which it gets.
    SettingsPutMacString(
        stream, xmlApplyStylesheet != 0 ? xmlApplyStylesheetPath : xmlInsertStylesheetPath);
    stream->PutByte(xmlValidate);
    stream->PutByte(xmlReferAlternateDTD);
    SettingsPutMacString(stream, xmlAlternateDTD);
  }
  WriteColumns(stream);
}

// Loads what WriteToStream wrote. A header that is not accepted gives false before a setting is
// touched; a later stream error also gives false, but by then some settings may already have been
// replaced.
bool IE_Settings::ReadFromStream(VStream* stream) {
  UInt16 version = 0;
  if (!ReadSettingsHeader(stream, &version)) return false;
  SettingsGetWord(stream, &table);
  // A table the structure does not have counts as none: nothing moves.
  if (SettingsTableStructure(table) == nullptr) table = 0;
  SettingsGetByte(stream, &format);
  SettingsGetWord(stream, &savedForm);
  SettingsGetWord(stream, &formIndex);
  SettingsGetByte(stream, &delimiterDisplay);
  for (UInt8* four : {alphaPad, numberPad, datePad, fieldDelimiter, recordDelimiter, endOfFile})
    SettingsGetFour(stream, four, 4);
  for (UInt8* flag :
       {&extraFlag1, &platform, &convert, &useForm, &extraFlag2, &extraFlag3, &allRecords,
        &advanced, &createTable, &writeTitleText, &columnTitles, &lineNumbers})
    SettingsGetByte(stream, flag);
  SettingsGetLong(stream, &firstLine);
  SettingsGetString<VMacStr<255>>(stream, titleText);
  SettingsGetByte(stream, &bulkTransfer);
  SettingsGetWord(stream, &importMode);
  SettingsGetString<VMacStr<255>>(stream, newTableName);
  SettingsGetString<VStr<255>>(stream, documentPath);
  // Earlier versions have no XML byte at all; reading one there would take the first byte of the
  // column count.
  if (version == 2) {
    UInt8 xml = 0;
    SettingsGetByte(stream, &xml);
    if (xml == 1) {
      SettingsGetString<VMacStr<255>>(stream, xmlEncoding);
      for (UInt8* flag :
           {&xmlNoDTD, &xmlReplaceSpaces, &xmlGenerateDTD, &xmlDTDInside, &xmlReferExternalDTD})
        SettingsGetByte(stream, flag);
      SettingsGetString<VMacStr<255>>(stream, xmlExternalDTD);
      for (UInt8* flag : {&xmlReferStylesheet, &xmlInsertStylesheet, &xmlApplyStylesheet})
        SettingsGetByte(stream, flag);
      SettingsGetString<VMacStr<255>>(
          stream, xmlApplyStylesheet != 0 ? xmlApplyStylesheetPath : xmlInsertStylesheetPath);
      SettingsGetByte(stream, &xmlValidate);
      SettingsGetByte(stream, &xmlReferAlternateDTD);
      SettingsGetString<VMacStr<255>>(stream, xmlAlternateDTD);
    }
  }
  // While a reader is importing, the stream is left standing at the column count, because saved
  // import columns are laid over the document's own by ReadImportColumns. In other cases the
  // export columns are added to the list here.
  if (formatObject == nullptr || !formatObject->IsImporting()) ReadExportColumns(stream);
  return stream->GetError() == 0;
}

namespace {

// One saved column's binding and values, as the stream holds them.
struct SettingsSavedColumn {
  SInt16 table = 0;
  SInt16 field = 0;
  Str255 name = {0};
  UInt8 kind = 0;
  SInt16 width = 0;
  Str255 displayFormat = {0};
  SInt16 dateFormat = 0;
  // Must stay the same test that SettingsReadColumn uses to decide whether a name is in the
  // stream.
  bool IsVariable() const { return field == 0; }
  // A field of the structure as it stands now; a column whose table or
  // field is gone, or that names a field without a table, binds nothing.
  bool NamesLiveField() const {
    return table != 0 && field != 0 && SettingsFieldExists(table, field);
  }
};

// The saved count, when the stream can hold that many columns; -1 otherwise.
SInt32 SettingsColumnCount(VStream* stream) {
  const SInt16 count = stream->GetWord();
  if (stream->GetError() != 0 || count < 0) return -1;
  // A damaged count is caught before columns are made. A saved column takes at least 2 + 2 + 1 + 2
  // + 4 + 2 = 13 bytes, so a count of 100 needs 1300 bytes still in the stream. The -1 given
  // otherwise makes the callers' loops run zero times.
  if (SInt64(count) * kSmallestSavedColumn > SettingsBytesLeft(stream)) return -1;
  return count;
}

// Reads one column in the order of WriteColumns. On false the values may be incomplete and the
// callers drop them.
bool SettingsReadColumn(VStream* stream, SettingsSavedColumn* c) {
  SettingsGetWord(stream, &c->table);
  SettingsGetWord(stream, &c->field);
  if (c->field == 0) SettingsGetString<VMacStr<255>>(stream, c->name);
  SettingsGetByte(stream, &c->kind);
  SettingsGetWord(stream, &c->width);
  SettingsGetString<VMacStr<255>>(stream, c->displayFormat);
  SettingsGetWord(stream, &c->dateFormat);
  return stream->GetError() == 0;
}

// Comes after the binding, so the saved kind, width and formats replace those the column took from
// its item.
void SettingsApplyColumn(IE_Field* column, const SettingsSavedColumn& saved) {
  column->kind = saved.kind;
  column->SetWidth(saved.width);
  CopySettingsString(column->displayFormat, saved.displayFormat);
  column->dateFormat = saved.dateFormat;
}

}  // namespace

void IE_Settings::ReadExportColumns(VStream* stream) {
  const SInt32 count = SettingsColumnCount(stream);
  for (SInt32 i = 0; i < count; ++i) {
    SettingsSavedColumn saved;
    // A column that cannot be read ends the list; those before it are kept.
    if (!SettingsReadColumn(stream, &saved)) return;
    IE_Field* column = nullptr;
    // A field that no longer exists still gets a column, bound to nothing, so the columns after it
    // keep their places in the record.
    if (saved.IsVariable())
      column = new IE_VarField(new IE_Item(saved.name), formatObject);
    else if (saved.NamesLiveField())
      column = new IE_CritField(new IE_Item(saved.table, saved.field), formatObject);
    else
      column = new IE_CritField(new IE_Item(), formatObject);
    SettingsApplyColumn(column, saved);
    AddExportColumn(column);
  }
}

// Lays the saved columns over the document's columns in order. With more saved than the document
// has, the rest are added at the end: 3 in the document and 5 saved give 5. With fewer, the
// remaining ones stay as they are.
void IE_Settings::ReadImportColumns(VStream* stream) {
  const SInt32 count = SettingsColumnCount(stream);
  IE_Field* column = importColumns;
  for (SInt32 i = 0; i < count; ++i) {
    SettingsSavedColumn saved;
    if (!SettingsReadColumn(stream, &saved)) return;
    if (column == nullptr) {
      IE_Field* last = importColumns;
      while (last != nullptr && last->next != nullptr) last = last->next;
      // With an empty list `last` is null and the column becomes the first. The new column has
      // nothing after it, so the next saved one comes through here again.
      column = AddImportColumn(kSettingsAlphaKind, reinterpret_cast<const UInt8*>(""), 0, last);
    }
    // Both numbers 0 mean a variable. A table without a field, or a field that is gone, gives an
    // empty item: the column still uses up its place in the record but stores into nothing.
    const IE_Item item = saved.table == 0 && saved.field == 0 ? IE_Item(saved.name)
                         : saved.NamesLiveField()             ? IE_Item(saved.table, saved.field)
                                                              : IE_Item();
    column->SetItem(&item);
    SettingsApplyColumn(column, saved);
    column = column->next;
  }
}
