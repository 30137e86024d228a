#include "importexport/formats/SylkIE.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/system/PStrings.h"
#include "framework/system/VStream.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Formats.h"
#include "importexport/IE_Settings.h"
#include "importexport/formats/DifIE.h"
#include "importexport/formats/SpreadsheetLines.h"
#include "importexport/formats/TextIE.h"
#include "shell/ApplicationGlobals.h"

namespace {

// A line holds its record letter, a few fields and one value of at most
// 32,767 characters.
constexpr SInt32 kSylkLongestLine = 32767 + 64;

// The offset of the next ';' at or after `at`, or the line's size.
size_t SylkFieldEnd(const std::string& line, size_t at) {
  const size_t end = line.find(';', at);
  return end == std::string::npos ? line.size() : end;
}

// The number of a Y or X field that starts at `at`; *next is the offset of
// the ';' that ends it.
SInt32 SylkFieldNumber(const std::string& line, size_t at, size_t* next) {
  *next = SylkFieldEnd(line, at);
  Str255 digits;
  digits[0] = UInt8(std::min<size_t>(255, *next - at));
  std::memcpy(digits + 1, line.data() + at, digits[0]);
  return PStringToLong(digits);
}

bool SylkIsCellLine(const std::string& line) {
  return !line.empty() && (line[0] == 'C' || line[0] == 'F');
}

bool SylkIsEndLine(const std::string& line) { return !line.empty() && line[0] == 'E'; }

IE* MakeSylkEngine(IE_Settings* settings, SInt32 sourceSize) {
  return new SYLK_IE(settings, sourceSize);
}

}  // namespace

void SylkValueText(const std::string& line, size_t at, std::string* out, bool* quoted,
                   size_t* next) {
  *quoted = at < line.size() && line[at] == '"';
  if (*quoted) {
    // A quoted value runs to the first ';' that is not doubled (or the end
    // of the line); a doubled one stands for one ';' of the text, and the
    // quotation mark before the end closes the value. Quotation marks
    // inside stay as written: the format has no escape for them.
    out->clear();
    size_t i = at + 1;
    for (; i < line.size(); ++i) {
      if (line[i] == ';') {
        if (i + 1 >= line.size() || line[i + 1] != ';') break;
        ++i;
      }
      out->push_back(line[i]);
    }
    if (!out->empty() && out->back() == '"') out->pop_back();
    *next = i;
    return;
  }
  *next = SylkFieldEnd(line, at);
  *out = line.substr(at, *next - at);
  // Numbers are written with '.'; a ',' before the last '.' separated the
  // thousands and would read as a decimal separator here.
  const size_t lastPoint = out->rfind('.');
  if (lastPoint == std::string::npos) return;
  for (char& c : *out)
    if (c == '.') c = shell::AppGlobals().systemDecimalSeparator;
  const size_t comma = out->find(',');
  if (comma < lastPoint) (*out)[comma] = ' ';
}

void RegisterSylkFormat() {
  RegisterImportExportFormat(IE_FormatMaker{kIEFormatSYLK, MakeSylkEngine, 10});
}

SYLK_IE::SYLK_IE(IE_Settings* owner, SInt32 size) : IE(owner, size) {}

// ---------------------------------------------------------------------------
// Reading

SInt16 SYLK_IE::BeginRead() {
  // The first line must begin with "ID;" and the last one be "E".
  inputStream->SetPos(0);
  AcceptLineFeedLines(this);
  Str255 line;
  if (!ReadSpreadsheetLine(this, line) || !SpreadsheetLineStartsWith(line, "ID;"))
    return Refuse(kIENotThisFormat, 0, "a first line beginning with \"ID;\"", false);
  const SInt32 afterId = inputStream->GetPos();
  if (SpreadsheetLastLine(this) != "E")
    return Refuse(kIEEndOfData, inputStream->GetSize(),
                  "the line \"E\" that ends the document (the document is cut short)", true);
  inputStream->SetPos(afterId);
  dataStart = afterId;
  return 0;
}

SYLK_IE::RowEnd SYLK_IE::ReadRow(bool store) {
  IE_Field* column = settings->importColumns;
  SInt32 columnNumber = 1;
  const SInt32 element = count - chunkStart;
  const bool inChunk = store && element >= 0 && element < kIEColumnArraySize;
  for (;;) {
    const SInt32 lineStart = inputStream->GetPos();
    std::string line;
    bool cut = false;
    if (!ReadWholeSpreadsheetLine(this, &line, kSylkLongestLine, &cut))
      return RowEnd::kEndOfDocument;
    if (SylkIsEndLine(line)) return RowEnd::kEndLine;
    if (!SylkIsCellLine(line)) continue;
    for (size_t at = SylkFieldEnd(line, 1); at + 1 < line.size();) {
      const char field = line[at + 1];
      size_t next = at + 2;
      if (field == 'Y') {
        const SInt64 row = SylkFieldNumber(line, at + 2, &next);
        if (row != count + 1) {
          // The first line of a later row: read again by the next call.
          inputStream->SetPos(lineStart);
          // A row number gone back would never match again, and one past
          // the document's size in bytes is no row a writer made: the rows
          // of such a document end here.
          if (row <= count || row > SInt64(sourceSize) + 1) return RowEnd::kOutOfOrder;
          return RowEnd::kNextRow;
        }
      } else if (field == 'X') {
        const SInt32 wanted = SylkFieldNumber(line, at + 2, &next);
        while (column != nullptr && columnNumber < wanted) {
          column = column->next;
          ++columnNumber;
        }
      } else if (field == 'K') {
        std::string text;
        bool quoted = false;
        SylkValueText(line, at + 2, &text, &quoted, &next);
        if (column != nullptr) {
          if (inChunk) StoreSpreadsheetText(column, element, text, idle);
          column = column->next;
          ++columnNumber;
        }
      }
      at = SylkFieldEnd(line, next);
    }
    rowHadCells_ = true;
  }
}

SInt16 SYLK_IE::FinishRow(RowEnd end) {
  const bool hadCells = rowHadCells_;
  rowHadCells_ = false;
  switch (end) {
    case RowEnd::kNextRow:
      ++count;
      // Until "E" the total is an estimate: keep it at least one row ahead,
      // so that an estimate made small by a long first row never ends the
      // import early. Every such row took lines or waits for a row number
      // ahead of it within the document's size, so the rows stay finite.
      if (total <= 0) total = -std::max<SInt32>(-total, count + 1);
      return 0;
    case RowEnd::kEndLine:
    case RowEnd::kEndOfDocument:
    case RowEnd::kOutOfOrder:
      // A row with no cell before the end is no record (the document of
      // an empty export holds only its identification and "E").
      if (hadCells) ++count;
      total = count;
      return kIEEndOfData;
  }
  return kIEEndOfData;
}

SInt16 SYLK_IE::ReadRecord() { return FinishRow(ReadRow(true)); }

SInt16 SYLK_IE::SkipRecord() { return FinishRow(ReadRow(false)); }

SInt16 SYLK_IE::ReadStructure() {
  chunkStart = kIENoChunk;
  count = 0;
  inputStream->SetPos(dataStart);
  IE_Field* last = settings->importColumns;
  while (last != nullptr && last->next != nullptr) last = last->next;
  bool endLine = false;
  SInt32 rowEnd = dataStart;
  SInt32 made = 0;
  for (bool nextRow = false; !nextRow;) {
    const SInt32 lineStart = inputStream->GetPos();
    std::string line;
    bool cut = false;
    if (!ReadWholeSpreadsheetLine(this, &line, kSylkLongestLine, &cut)) break;
    if (SylkIsEndLine(line)) {
      endLine = true;
      break;
    }
    rowEnd = inputStream->GetPos();
    if (!SylkIsCellLine(line)) continue;
    for (size_t at = SylkFieldEnd(line, 1); at + 1 < line.size();) {
      size_t next = at + 2;
      if (line[at + 1] == 'Y') {
        if (SylkFieldNumber(line, at + 2, &next) != 1) {
          nextRow = true;
          rowEnd = lineStart;
          break;
        }
      } else if (line[at + 1] == 'K') {
        static const UInt8 kNoName[1] = {0};
        std::string text;
        bool quoted = false;
        SylkValueText(line, at + 2, &text, &quoted, &next);
        Str255 guess;
        guess[0] = UInt8(std::min<size_t>(255, text.size()));
        std::memcpy(guess + 1, text.data(), guess[0]);
        // As many columns as a table takes fields; later values of a row
        // find no column and are dropped.
        if (made < TEXT_IE::kMaxColumns) {
          last = settings->AddImportColumn(quoted ? GuessValueType(guess) : 1, kNoName, 0, last);
          ++made;
        }
      }
      at = SylkFieldEnd(line, next);
    }
  }
  // The estimate: the data's size over the size of row 1.
  if (total == 0 && rowEnd > dataStart)
    total = -SInt32((SInt64(sourceSize) - dataStart) / (rowEnd - dataStart));
  inputStream->SetPos(dataStart);
  return endLine ? kIEEndOfData : 0;
}

// ---------------------------------------------------------------------------
// Writing

void SYLK_IE::WriteText(const char* text) { (void)WriteRaw(text, SInt32(std::strlen(text))); }

void SYLK_IE::WriteQuotedValue(const void* bytes, SInt32 n) {
  // A ';' would end the value for a reader: the format doubles it.
  const auto* from = static_cast<const char*>(bytes);
  std::string escaped;
  escaped.reserve(size_t(std::max<SInt32>(n, 0)) + 2);
  for (SInt32 i = 0; i < n; ++i) {
    escaped.push_back(from[i]);
    if (from[i] == ';') escaped.push_back(';');
  }
  WriteText("\"");
  (void)WriteConvertedText(escaped.data(), SInt32(escaped.size()));
  WriteText("\"");
}

SInt16 SYLK_IE::BeginWrite() {
  const std::string line = "ID;P" + ImportExportDocumentTitle();
  WriteText(line.c_str());
  (void)WriteEndOfRecord();
  return 0;
}

SInt16 SYLK_IE::WriteRecord(SInt32 indexInChunk) {
  const SInt32 row = chunkStart + indexInChunk + 1;
  SInt32 number = 1;
  for (IE_Field* column = settings->exportColumns; column != nullptr;
       column = column->next, ++number) {
    const std::string cell =
        number == 1 ? "C;Y" + std::to_string(row) + ";X1" : "C;X" + std::to_string(number);
    WriteText(cell.c_str());
    WriteText(";K");
    Str255 text;
    Handle handle = nullptr;
    SInt32 length = 0;
    column->GetValueText(text, indexInChunk, &handle, &length, false, false);
    switch (column->kind) {
      case 0:
      case 4:
      case 6:
      case 11:
      case 24: WriteQuotedValue(text + 1, text[0]); break;
      case 1: {
        // Reals are written with '.' whatever the system's separator.
        UInt8* separator = std::find(text + 1, text + 1 + text[0],
                                     UInt8(shell::AppGlobals().systemDecimalSeparator));
        if (separator != text + 1 + text[0]) *separator = '.';
        (void)WriteRaw(text + 1, text[0]);
        break;
      }
      case 8:
      case 9:
      case 25: (void)WriteRaw(text + 1, text[0]); break;
      case 2:
        if (handle != nullptr && *handle != nullptr) WriteQuotedValue(*handle, length);
        break;
      default: break;  // pictures, BLOBs and the rest: an empty cell
    }
    (void)WriteEndOfRecord();
  }
  return 0;
}

SInt16 SYLK_IE::EndWrite() {
  WriteText("E");
  (void)WriteEndOfRecord();
  return 0;
}
