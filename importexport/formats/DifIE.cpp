#include "importexport/formats/DifIE.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/system/PStrings.h"
#include "framework/system/VStream.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/SpreadsheetLines.h"
#include "importexport/formats/TextIE.h"
#include "shell/ApplicationGlobals.h"
#include "shell/InitApplication.h"

namespace {

constexpr UInt8 kDifReturn[4] = {13, 0, 0, 0};
// The longest value a column takes.
constexpr SInt32 kDifLongestValue = 32767;

bool DifIsNumberKind(UInt8 kind) { return kind == 1 || kind == 8 || kind == 9 || kind == 25; }

IE* MakeDifEngine(IE_Settings* settings, SInt32 sourceSize) {
  return new DIF_IE(settings, sourceSize);
}

}  // namespace

std::string ImportExportDocumentTitle() {
  static const char kHex[] = "0123456789ABCDEF";
  const UInt32 v = shell::AppGlobals().versionWord;
  std::string title = shell::ApplicationStringText(1001, 7);
  title += kHex[(v >> 8) & 15];
  title += '.';
  title += kHex[(v >> 4) & 15];
  title += '.';
  title += kHex[v & 15];
  return title;
}

void RegisterDifFormat() {
  RegisterImportExportFormat(IE_FormatMaker{kIEFormatDIF, MakeDifEngine, 20});
}

DIF_IE::DIF_IE(IE_Settings* owner, SInt32 size) : IE(owner, size) {}

// ---------------------------------------------------------------------------
// Reading

bool DIF_IE::ReadTypeLine(SInt32* outType, Str255 rest) {
  static const UInt8 kComma[4] = {',', 0, 0, 0};
  static const UInt8 kReturn[4] = {13, 0, 0, 0};
  Str255 type;
  SInt32 length = 0;
  SInt16 ending = 0;
  rest[0] = 0;
  // A line without a comma ends at its carriage return: the value is then
  // empty and the next line stays the next line.
  if (!ReadToken(type + 1, &length, &ending, 255, kComma, kReturn)) return false;
  type[0] = UInt8(length);
  *outType = PStringToLong(type);
  if (ending == kIEEndedOnA) return ReadSpreadsheetLine(this, rest);
  return true;
}

bool DIF_IE::SkipValueLine() {
  SInt32 start = 0;
  SInt32 length = 0;
  SInt16 ending = 0;
  return MeasureToken(&start, &length, &ending, 0x7FFFFFFF, kDifReturn, nullptr) || length > 0;
}

bool DIF_IE::ReadStringValue(std::string* text) {
  bool cut = false;
  if (!ReadWholeSpreadsheetLine(this, text, kDifLongestValue + 2, &cut)) return false;
  // Everything between the first character (the opening quotation mark) and
  // the last one (the closing mark), a doubled quotation mark inside standing
  // for one. A line cut at the longest value has lost its closing mark.
  if (cut)
    *text = text->substr(1, kDifLongestValue);
  else
    *text = text->size() >= 2 ? text->substr(1, text->size() - 2) : std::string();
  for (size_t at = text->find("\"\""); at != std::string::npos; at = text->find("\"\"", at + 1))
    text->erase(at, 1);
  return true;
}

SInt32 DIF_IE::CountFirstRecordValues() {
  Str255 line;
  SInt32 values = 0;
  if (ReadSpreadsheetLine(this, line) && ReadSpreadsheetLine(this, line)) {
    SInt32 type = 0;
    while (ReadTypeLine(&type, line) && type != -1 && SkipValueLine()) ++values;
  }
  inputStream->SetPos(dataStart);
  return values;
}

SInt16 DIF_IE::BeginRead() {
  auto refuse = [this](SInt16 result) {
    inputStream->SetPos(0);
    return result;
  };
  bool first = true;
  bool sawVectors = false;
  bool sawTuples = false;
  SInt32 vectors = 0;
  SInt32 tuples = 0;
  for (;;) {
    Str255 topic;
    Str255 value;
    SInt32 vector = 0;
    if (!ReadSpreadsheetLine(this, topic)) return refuse(kIEEndOfData);
    if (first && !SpreadsheetLineIs(topic, "TABLE")) return refuse(kIENotThisFormat);
    first = false;
    // The string line (a title, say) may be of any length.
    if (!ReadTypeLine(&vector, value) || !SkipValueLine()) return refuse(kIEEndOfData);
    // Counts are 32-bit and never negative: a damaged sign gives 0.
    const SInt32 number = std::max<SInt32>(0, PStringToLong(value));
    if (SpreadsheetLineIs(topic, "VECTORS")) {
      vectors = number;
      sawVectors = true;
    } else if (SpreadsheetLineIs(topic, "TUPLES")) {
      tuples = number;
      sawTuples = true;
    } else if (SpreadsheetLineIs(topic, "DATA")) {
      break;
    }
  }
  if (!sawVectors || !sawTuples) return refuse(kIENotThisFormat);
  dataStart = inputStream->GetPos();
  const SInt32 firstRecord = CountFirstRecordValues();
  if (tuples != firstRecord && vectors == firstRecord) std::swap(vectors, tuples);
  columnCount = tuples;
  headerRecords_ = vectors;
  // The header's count is only an estimate: the data ends at "EOD".
  total = -headerRecords_;
  return 0;
}

SInt16 DIF_IE::ReadStructure() {
  chunkStart = kIENoChunk;
  count = 0;
  inputStream->SetPos(dataStart);
  Str255 line;
  IE_Field* last = settings->importColumns;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (ReadSpreadsheetLine(this, line) && ReadSpreadsheetLine(this, line)) {
    static const UInt8 kNoName[1] = {0};
    SInt32 made = 0;
    for (SInt32 i = 0; i < columnCount; ++i) {
      SInt32 type = 0;
      if (!ReadTypeLine(&type, line) || !SkipValueLine()) break;
      // As many columns as a table takes fields; the values of the others
      // are stepped over when records are read.
      if ((type == 1 || type == 0) && made < TEXT_IE::kMaxColumns) {
        last = settings->AddImportColumn(type == 1 ? 0 : 1, kNoName, 0, last);
        ++made;
      }
    }
  }
  inputStream->SetPos(dataStart);
  return 0;
}

void DIF_IE::NoteRecordRead() {
  if (total <= 0) total = -std::max<SInt32>(-total, count + 1);
}

SInt16 DIF_IE::ReadRecord() {
  if (total > 0 && count >= total) return kIEEndOfData;
  Str255 line;
  if (!ReadSpreadsheetLine(this, line) || !ReadSpreadsheetLine(this, line) ||
      SpreadsheetLineIs(line, "EOD")) {
    total = count;
    return kIEEndOfData;
  }
  const SInt32 element = count - chunkStart;
  const bool inChunk = element >= 0 && element < kIEColumnArraySize;
  bool cut = false;
  bool begun = false;
  SInt32 values = 0;
  for (IE_Field* column = settings->importColumns; column != nullptr && !cut;
       column = column->next) {
    SInt32 type = 0;
    Str255 rest;
    if (!ReadTypeLine(&type, rest)) {
      cut = true;
      break;
    }
    begun = true;
    ++values;
    if (type == 1) {
      std::string text;
      cut = !ReadStringValue(&text);
      if (!cut && inChunk) StoreSpreadsheetText(column, element, text, idle);
    } else {
      // A number's text is the rest of its type line; its value line ("V")
      // says only that the number is valid. Other types give nothing.
      if (type == 0 && inChunk) (void)column->StoreText(rest, element, idle);
      cut = !SkipValueLine();
    }
  }
  // Values of the record beyond the columns are stepped over, up to the
  // header's count and never past the next record's "-1,0".
  for (; !cut && values < columnCount; ++values) {
    const SInt32 at = inputStream->GetPos();
    SInt32 type = 0;
    Str255 rest;
    if (!ReadTypeLine(&type, rest)) break;
    if (type == -1) {
      inputStream->SetPos(at);
      break;
    }
    cut = !SkipValueLine();
  }
  if (cut) {
    // A record cut by the end of the document counts once a value of it was
    // read; what follows the cut stays empty. Lines cut before any value
    // (a cut "EOD" among them) are no record. The total is known now.
    if (begun) ++count;
    total = count;
    return kIEEndOfData;
  }
  ++count;
  NoteRecordRead();
  return 0;
}

SInt16 DIF_IE::SkipRecord() {
  Str255 line;
  if (!ReadSpreadsheetLine(this, line) || !ReadSpreadsheetLine(this, line) ||
      SpreadsheetLineIs(line, "EOD")) {
    total = count;
    return kIEEndOfData;
  }
  for (SInt32 i = 0; i < columnCount; ++i) {
    if (!SkipValueLine() || !SkipValueLine()) {
      total = ++count;
      return kIEEndOfData;
    }
  }
  ++count;
  NoteRecordRead();
  return 0;
}

// ---------------------------------------------------------------------------
// Writing

void DIF_IE::WriteLine(const char* text) {
  (void)WriteRaw(text, SInt32(std::strlen(text)));
  (void)WriteEndOfRecord();
}

void DIF_IE::WriteNumberLine(SInt32 number) {
  const std::string line = "0," + std::to_string(number);
  WriteLine(line.c_str());
}

SInt16 DIF_IE::BeginWrite() {
  SInt32 columns = 0;
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next)
    ++columns;
  WriteLine("TABLE");
  WriteLine("0,1");
  const std::string title = "\"" + ImportExportDocumentTitle() + "\"";
  WriteLine(title.c_str());
  // Our convention: VECTORS counts the records, TUPLES the columns.
  WriteLine("VECTORS");
  WriteNumberLine(total < 0 ? -total : total);
  WriteLine("\"\"");
  WriteLine("TUPLES");
  WriteNumberLine(columns);
  WriteLine("\"\"");
  WriteLine("DATA");
  WriteLine("0,0");
  WriteLine("\"\"");
  return 0;
}

SInt16 DIF_IE::WriteRecord(SInt32 indexInChunk) {
  WriteLine("-1,0");
  WriteLine("BOT");
  for (IE_Field* column = settings->exportColumns; column != nullptr; column = column->next) {
    Str255 text;
    Handle handle = nullptr;
    SInt32 length = 0;
    column->GetValueText(text, indexInChunk, &handle, &length, false, false);
    if (DifIsNumberKind(column->kind)) {
      (void)WriteRaw("0,", 2);
      (void)WriteConvertedText(text + 1, text[0]);
      (void)WriteEndOfRecord();
      WriteLine("V");
      continue;
    }
    std::string bytes;
    if (column->kind == 2) {
      if (handle != nullptr && *handle != nullptr && length > 0) bytes.assign(*handle, length);
    } else {
      bytes.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    // A quotation mark inside the string is doubled, so that the value ends
    // only at the last one.
    for (size_t at = bytes.find('"'); at != std::string::npos; at = bytes.find('"', at + 2))
      bytes.insert(at, 1, '"');
    WriteLine("1,0");
    (void)WriteRaw("\"", 1);
    (void)WriteConvertedText(bytes.data(), SInt32(bytes.size()));
    (void)WriteRaw("\"", 1);
    (void)WriteEndOfRecord();
  }
  return 0;
}

SInt16 DIF_IE::EndWrite() {
  WriteLine("-1,0");
  WriteLine("EOD");
  return 0;
}
