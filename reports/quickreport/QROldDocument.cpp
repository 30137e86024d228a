// Documents of versions 0 and 1: a document record, then for each column
// its record, its break records and a formula column's code, all read
// straight from the stream. Every count comes from the file, so each is
// checked against what the stream still holds before anything is allocated
// for it; a read that falls short inside the columns ends them, keeping
// those read (the result stays 0, as the older program left such files).
#include "reports/quickreport/QROldDocument.h"

#include <algorithm>
#include <vector>

#include "engine/structure/TableStructureList.h"
#include "framework/core/VString.h"
#include "framework/system/VStream.h"
#include "language/core/TokenizedCode.h"
#include "platform/Memory.h"
#include "reports/quickreport/QRDocument.h"

namespace quickreport {

namespace {

// A tokenized line's header; shorter code is no code.
constexpr SInt32 kCodeHeaderBytes = 16;

SInt64 Remaining(VStream& stream) {
  const SInt32 pos = stream.GetPos();
  return pos < 0 ? 0 : SInt64(stream.GetSize()) - pos;
}

// Exactly count bytes, or false.
bool ReadExactly(VStream& stream, void* out, SInt32 count) {
  if (count < 0 || count > Remaining(stream)) return false;
  SInt32 got = count;
  return stream.GetData(out, &got) == 0 && got == count;
}

TableStructure* FormulaTable(SInt16 table) {
  TableStructureList& tables = OpenTableStructures();
  if (table < 1 || table > tables.Count()) return nullptr;
  return tables.Structure(table);
}

bool Validates(SInt16 table, Handle code) {
  if (code == nullptr || GetHandleSize(code) < kCodeHeaderBytes) return false;
  // The validator reads a line whose length word is out of range as empty;
  // such bytes are no code of any version.
  const SInt32 length = language::LineLength(code);
  if (length < 0 || length + kCodeHeaderBytes > GetHandleSize(code)) return false;
  return language::ValidateTokenizedCode(FormulaTable(table), code) == 0;
}

// The code in the current token form, validated against table; an empty
// formula when it cannot be had. Version 0 code is converted first; version
// 1 code that does not validate is converted and must validate then (code
// that validates neither way never runs). Takes code.
Handle CurrentFormOfCode(Handle code, SInt16 version, SInt16 table) {
  if (code != nullptr && version == 0) {
    Handle converted = nullptr;
    if (language::ConvertOldFormatLine(code, &converted) != noErr) converted = nullptr;
    DisposeHandle(code);
    code = converted;
  }
  if (code != nullptr && !Validates(table, code) && version != 0) {
    Handle converted = nullptr;
    if (language::ConvertOldFormatLine(code, &converted) != noErr) converted = nullptr;
    DisposeHandle(code);
    code = converted;
  }
  // The current form's reader checks formulas against table 1: code that
  // passes only against the record's table could be kept but never stored.
  if (code != nullptr && (!Validates(table, code) || !Validates(1, code))) {
    DisposeHandle(code);
    code = nullptr;
  }
  return code != nullptr ? code : language::NewTokenizedLine();
}

void ApplyOldStyle(CQR_FontInfo& style, SInt16 font, SInt16 size, SInt16 justification,
                   UInt8 face) {
  style.SetFontNumber(font);
  style.fontSize = size;
  style.justification = justification;
  style.style = face;
}

}  // namespace

void QROldRecordBytes::String(const UInt8* bytes, SInt32 offset, SInt32 fieldSize, VString& out) {
  Str255 text = {0};
  const SInt32 length = std::min<SInt32>(bytes[offset], fieldSize - 1);
  text[0] = UInt8(length);
  std::copy(bytes + offset + 1, bytes + offset + 1 + length, text + 1);
  out.FromPStringInCharSet(text, kCharSetMacRoman);
}

SInt16 OldFormulaNumber(const VString& name) {
  SInt32 number = 0;
  SInt32 digits = 0;
  for (SInt32 i = 2; i <= name.GetLength(); ++i) {
    const UniChar c = name.GetUniChar(i);
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > 32767) return -1;
    ++digits;
  }
  return digits > 0 ? SInt16(number) : -1;
}

CQR_BreakLine::CQR_BreakLine(const QROldBreakRecord& record) {
  record.Text(breakText);
  ApplyOldStyle(cellStyle, record.Font(), record.Size(), record.Justification(), record.Style());
  aggregates = record.Aggregates();
}

SInt32 CQR_Column::InitFromOldRecord(const QROldColumnRecord& record,
                                     const QROldBreakRecord* breaks, SInt16 breakCount,
                                     Handle code) {
  const SInt16 ownTable = document != nullptr ? document->tableNumber : 0;
  if (record.IsFieldColumn()) {
    const SInt16 table = record.Table() != 0 ? record.Table() : ownTable;
    // A reference outside the structure could not be stored again: the
    // current form's reader refuses it.
    TableStructure* structure = FormulaTable(table);
    if (structure == nullptr || record.Field() < 0 || record.Field() > structure->FieldCount()) {
      DisposeHandle(code);
      return -1;
    }
    dataRef = std::make_unique<CQR_Data_Field_Ref>(table, record.Field(), record.Subfield());
    DisposeHandle(code);
  } else {
    if (code == nullptr) return -1;
    auto formula = std::make_unique<CQR_Data_Formula_Ref>(
        code, document != nullptr ? document->owner : nullptr);
    VStr<63> name;
    record.FormulaName(name);
    const SInt16 number = OldFormulaNumber(name);
    if (number >= 0) formula->SetFormulaNumber(number);
    // The value type is found when the report first needs it: loading a
    // document runs none of its formulas.
    dataRef = std::move(formula);
  }
  record.Title(title);
  ApplyOldStyle(titleStyle, record.TitleFont(), record.TitleSize(), record.TitleJustification(),
                record.TitleStyle());
  record.Format(format);
  ApplyOldStyle(dataStyle, record.DataFont(), record.DataSize(), record.DataJustification(),
                record.DataStyle());
  autoWidth = record.AutoWidth();
  width = record.Width();
  computedWidth = -1;
  repeatValues = record.RepeatValues() != 0 ? 1 : 0;
  hidden = record.Hidden() != 0 ? 1 : 0;
  reservedFlag = 0;
  for (SInt16 i = 0; i < breakCount; ++i)
    breakLines.Append(std::make_unique<CQR_BreakLine>(breaks[i]));
  return 0;
}

SInt32 CQR_Document::ReadOldDocument(VStream& stream, SInt16 version) {
  SetReportKind(kQRListReport);
  auto document = std::make_unique<QROldDocumentRecord>();
  if (!ReadExactly(stream, document->bytes, QROldDocumentRecord::kSize)) return -3;
  const QROldDocumentRecord& d = *document;
  headerHeight = d.HeaderHeight();
  footerHeight = d.FooterHeight();
  marginLeft = d.LeftMargin();
  marginRight = d.RightMargin();
  marginTop = marginBottom = 0;
  ApplyOldStyle(headerStyle, d.HeaderFont(), d.HeaderSize(), 0, d.HeaderStyle());
  ApplyOldStyle(footerStyle, d.FooterFont(), d.FooterSize(), 0, d.FooterStyle());
  withFrame = d.Frame();
  for (SInt32 i = 0; i < 3; ++i) {
    d.HeaderText(i, headerTexts[i]);
    d.FooterText(i, footerTexts[i]);
  }
  const SInt16 levels = d.BreakLevelCount();
  breakLevelCount = std::max<SInt16>(levels, 1);
  const SInt32 sortCount =
      std::clamp<SInt32>(d.SortCount(), 0, QROldDocumentRecord::kMaxSortEntries);
  for (SInt32 i = 0; i < sortCount; ++i) sortList.push_back(d.SortEntry(i));

  const bool flagsValid = d.ColumnFlagsMarker() < 0;
  const SInt16 formulaTable = d.TableNumber();
  for (SInt32 c = 0; c < d.ColumnCount(); ++c) {
    QROldColumnRecord record{};
    if (version == 0) {
      // Bytes 132 to 151 came later: the older record goes round them.
      if (!ReadExactly(stream, record.bytes, 132) || !ReadExactly(stream, record.bytes + 152, 42))
        break;
    } else if (!ReadExactly(stream, record.bytes, QROldColumnRecord::kSize)) {
      break;
    }
    if (!flagsValid) record.ClearFlags();
    // A count the stream cannot hold is damage: nothing is allocated for it.
    if (levels < 0 || SInt64(levels) * QROldBreakRecord::kSize > Remaining(stream)) break;
    std::vector<QROldBreakRecord> breaks(size_t(levels < 0 ? 0 : levels));
    bool complete = true;
    for (QROldBreakRecord& b : breaks)
      complete = complete && ReadExactly(stream, b.bytes, QROldBreakRecord::kSize);
    if (!complete) break;
    Handle code = nullptr;
    if (!record.IsFieldColumn()) {
      UInt8 word[2];
      if (!ReadExactly(stream, word, 2)) break;
      const SInt32 count = platform::ReadBE16(word);
      if (count > Remaining(stream)) break;
      if (count >= kCodeHeaderBytes) {
        code = NewHandle(count);
        if (code == nullptr) break;
        HLock(code);
        const bool read = ReadExactly(stream, *code, count);
        HUnlock(code);
        if (!read) {
          DisposeHandle(code);
          break;
        }
      } else if (count > 0) {
        // Too short for a line's header: skipped as no code.
        std::vector<UInt8> skipped(static_cast<size_t>(count));
        if (!ReadExactly(stream, skipped.data(), count)) break;
      }
      code = CurrentFormOfCode(code, version, formulaTable);
    }
    auto column = std::make_unique<CQR_Column>(this);
    if (column->InitFromOldRecord(record, breaks.data(), SInt16(breaks.size()), code) != 0) break;
    column->titleHidden = d.HiddenBit(0) ? 1 : 0;
    column->detailHidden = d.HiddenBit(1) ? 1 : 0;
    const SInt16 count = column->GetBreakLineCount();
    for (SInt16 k = 1; k < count; ++k)
      column->breakLines.At(k - 1)->hidden = d.HiddenBit(k + 1) ? 1 : 0;
    if (count > 0) column->breakLines.At(count - 1)->hidden = d.HiddenBit(levels + 1) ? 1 : 0;
    Append(std::move(column));
  }
  return 0;
}

}  // namespace quickreport
