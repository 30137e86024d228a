// The readers walk the text with three small cursors (CellOffset, CellLength,
// NextCell) that answer -1 instead of an offset outside the text, so no
// cell is ever read past the end however the text is damaged: a missing
// cell reads as an empty one. The text is locked while tables are made, so
// the pointer into it stays good across the allocations.
//
// Tables are made whole or not at all: every reader disposes what it made
// when a later step fails, and answers nil outputs with the error.
#include "chart/editor/ChartTextTables.h"

#include <cmath>
#include <cstring>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartNumbers.h"
#include "chart/engine/core/ChartDates.h"
#include "platform/Memory.h"

namespace chart_text_tables {

constexpr UInt8 kTab = 9;
constexpr UInt8 kReturn = 13;
constexpr SInt32 kMaxCellText = 255;
constexpr SInt32 kMaxTableCells = 32767;   // cells per row and rows of a 2D table
constexpr SInt32 kMaxColumnCells = 32766;  // the same for the three-column reader

// The length without the carriage returns at the very end.
SInt32 TrimmedLength(const UInt8* text, SInt32 length) {
  while (length > 0 && text[length - 1] == kReturn) --length;
  return length;
}

// The start of the row after the one that contains offset; -1 when there
// is none.
SInt32 NextRowStart(SInt32 offset, SInt32 length, const UInt8* text) {
  if (offset < 0) return -1;
  for (SInt32 i = offset; i < length; ++i)
    if (text[i] == kReturn) return i + 1 < length ? i + 1 : -1;
  return -1;
}

// The cell at offset as a length-prefixed string, cut to 255 bytes; an
// offset outside the text gives the empty string.
void CellString(ChartArea* area, SInt32 offset, SInt32 length, const UInt8* text, Str255 out) {
  out[0] = 0;
  const SInt32 n = offset < 0 ? -1 : CellLength(area, offset, length, text);
  if (n <= 0) return;
  const SInt32 kept = n > kMaxCellText ? kMaxCellText : n;
  out[0] = UInt8(kept);
  std::memcpy(out + 1, text + offset, size_t(kept));
}

bool IsNumericType(SInt16 type) {
  return type == kChartValueTypeReal || type == kChartValueTypeInteger ||
         type == kChartValueTypeLongint;
}

// The type a column settles on when a cell of type next joins the cells of
// type current seen so far.
SInt16 CombineTypes(SInt16 current, SInt16 next) {
  switch (next) {
    case kChartValueTypeAlpha: return kChartValueTypeAlpha;
    case kChartValueTypeReal:
      return current == kChartValueTypeDate ? kChartValueTypeAlpha : kChartValueTypeReal;
    case kChartValueTypeDate:
      return IsNumericType(current) ? SInt16(kChartValueTypeAlpha) : current;
    case kChartValueTypeInteger:
      return current == kChartValueTypeDate ? SInt16(kChartValueTypeAlpha) : current;
    case kChartValueTypeLongint:
      if (current == kChartValueTypeDate) return kChartValueTypeAlpha;
      return current == kChartValueTypeReal ? kChartValueTypeReal : kChartValueTypeLongint;
    default: return kChartValueTypeAlpha;
  }
}

// Truncation toward zero into 64 bits, saturating: a cell's real may be
// anything a double holds, and a cast of an out-of-range double is
// undefined.
SInt64 TruncatedReal(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return SInt64(value);
}

// What one cell stores in a table of type tableType: the text itself in a
// text table, the parsed value converted to the table's type otherwise, and
// the type's zero for an empty cell or one of a type that does not convert.
ChartTableValue StoredCell(ChartArea* area, ConstStr255Param string, SInt16 tableType) {
  ChartTableCell cell;
  if (tableType == kChartValueTypeAlpha) {
    std::memcpy(cell.value.alpha, string, size_t(string[0]) + 1);
    return cell.value;
  }
  if (!ParseCell(area, string, &cell)) return ChartTableValue{};
  const bool convertible =
      cell.type == tableType || (IsNumericType(cell.type) && IsNumericType(tableType));
  if (!convertible) return ChartTableValue{};
  ConvertCell(area, tableType, &cell);
  return cell.value;
}

// A value table of type and width (text tables: entries of width + 1 bytes)
// with count entries, filled from the cell of `column` in each of count
// rows from rowStart on.
OSErr ColumnTable(ChartArea* area, SInt16 type, SInt16 width, SInt32 column, SInt32 rowStart,
                  SInt32 count, SInt32 length, const UInt8* text, ChartValueTableHandle* out) {
  *out = nullptr;
  ChartValueTableHandle table = nullptr;
  if (const OSErr err = NewChartValueTable(area, width, type, count, &table); err != noErr)
    return err;
  SInt32 row = rowStart;
  for (SInt32 r = 1; r <= count; ++r) {
    Str255 string;
    CellString(area, row < 0 ? -1 : CellOffset(area, column, row, length, text), length, text,
               string);
    SetChartValue(area, r, StoredCell(area, string, type), table);
    row = NextRowStart(row, length, text);
  }
  *out = table;
  return noErr;
}

// The type and width of a column down from rowStart, with the Part's
// defaults when every cell is empty.
void ColumnType(ChartArea* area, SInt32 column, SInt32 rowStart, SInt32 length, const UInt8* text,
                SInt16 emptyType, SInt16* width, SInt16* type) {
  if (!DetectColumnType(area, SInt16(column), rowStart, length, text, width, type)) {
    *width = 0;
    *type = emptyType;
  }
}

// The bytes of a text handle, locked; false (nothing locked) for a handle
// that is not usable or holds more than 32-bit offsets reach.
struct LockedText {
  Handle handle = nullptr;
  SInt8 state = 0;
  const UInt8* bytes = nullptr;
  SInt32 length = 0;

  bool Lock(Handle text) {
    if (text == nullptr || *text == nullptr) return false;
    const Size size = GetHandleSize(text);
    if (size <= 0 || size > 0x7FFFFFFF) return false;
    handle = text;
    state = HGetState(text);
    HLock(text);
    bytes = reinterpret_cast<const UInt8*>(*text);
    length = SInt32(size);
    return true;
  }
  ~LockedText() {
    if (handle != nullptr) HSetState(handle, state);
  }
};

}  // namespace chart_text_tables

using namespace chart_text_tables;

// ---------------------------------------------------------------------------
// Cursors

SInt32 CellOffset(ChartArea*, SInt32 column, SInt32 rowStart, SInt32 length, const UInt8* text) {
  if (rowStart < 0 || rowStart >= length) return -1;
  if (column <= 1) return rowStart;
  SInt32 tabs = 0;
  for (SInt32 i = rowStart; i < length; ++i) {
    if (text[i] == kTab && ++tabs == column - 1) return i + 1;
  }
  return rowStart;
}

SInt32 CellLength(ChartArea*, SInt32 offset, SInt32 length, const UInt8* text) {
  if (offset < 0 || offset >= length) return -1;
  SInt32 i = offset;
  while (i < length && text[i] != kTab && text[i] != kReturn) ++i;
  return i - offset;
}

SInt32 NextCell(ChartArea*, SInt32 offset, SInt32 length, const UInt8* text) {
  if (offset < 0) return -1;
  for (SInt32 i = offset; i < length; ++i) {
    if (text[i] == kTab) return i + 1;
    if (text[i] == kReturn) return -1;
  }
  return -1;
}

bool CountTableCells(ChartArea*, SInt32* cellsPerRow, SInt32* rows, SInt32 length,
                     const UInt8* text) {
  *cellsPerRow = 0;
  *rows = 0;
  if (length <= 0) return true;
  SInt32 cells = 1;
  SInt32 first = -1;
  SInt32 counted = 1;
  for (SInt32 i = 0; i < length; ++i) {
    if (text[i] == kTab) {
      ++cells;
    } else if (text[i] == kReturn) {
      if (first < 0) first = cells;
      if (cells != first) {
        *cellsPerRow = cells;
        *rows = counted;
        return false;
      }
      if (i + 1 == length) break;  // a last return starts no row
      cells = 1;
      ++counted;
    }
  }
  *rows = counted;
  *cellsPerRow = cells;
  if (text[length - 1] == kReturn) return true;
  return first < 0 || cells == first;
}

// ---------------------------------------------------------------------------
// Cells

bool ParseCell(ChartArea*, ConstStr255Param string, ChartTableCell* cell) {
  if (string == nullptr || string[0] == 0) return false;
  SInt16 day = 0, month = 0, year = 0;
  if (ChartParseDateText(string, &day, &month, &year)) {
    cell->type = kChartValueTypeDate;
    cell->value.day = day;
    cell->value.month = month;
    cell->value.year = year;
    return true;
  }
  double real = 0;
  if (ChartTextToReal(string, &real)) {
    cell->type = kChartValueTypeReal;
    cell->value.real = real;
    const UInt8 separator = ChartDecimalSeparator();
    if (std::memchr(string + 1, separator, string[0]) == nullptr && std::isfinite(real)) {
      const double whole = std::trunc(real);
      if (whole >= -32768.0 && whole <= 32767.0) {
        cell->type = kChartValueTypeInteger;
        cell->value.integer = SInt16(whole);
      } else if (whole >= -2147483648.0 && whole <= 2147483647.0) {
        cell->type = kChartValueTypeLongint;
        cell->value.longint = SInt32(whole);
      }
    }
    return true;
  }
  cell->type = kChartValueTypeAlpha;
  std::memcpy(cell->value.alpha, string, size_t(string[0]) + 1);
  return true;
}

void ConvertCell(ChartArea*, SInt16 targetType, ChartTableCell* cell) {
  ChartTableValue& v = cell->value;
  switch (cell->type) {
    case kChartValueTypeReal:
      if (targetType == kChartValueTypeInteger)
        v.integer = SInt16(UInt16(UInt64(TruncatedReal(v.real)) & 0xFFFF));
      else if (targetType == kChartValueTypeLongint)
        v.longint = SInt32(UInt32(UInt64(TruncatedReal(v.real)) & 0xFFFFFFFF));
      break;
    case kChartValueTypeInteger:
      if (targetType == kChartValueTypeReal) v.real = v.integer;
      if (targetType == kChartValueTypeLongint) v.longint = v.integer;
      break;
    case kChartValueTypeLongint:
      if (targetType == kChartValueTypeReal) v.real = v.longint;
      if (targetType == kChartValueTypeInteger) v.integer = SInt16(UInt16(UInt32(v.longint)));
      break;
    default: break;
  }
}

bool DetectColumnType(ChartArea* area, SInt16 column, SInt32 start, SInt32 length,
                      const UInt8* text, SInt16* width, SInt16* type) {
  *width = 0;
  *type = kChartValueTypeAlpha;
  bool found = false;
  const auto visit = [&](SInt32 offset) {
    Str255 string;
    CellString(area, offset, length, text, string);
    if (string[0] > *width) *width = string[0];
    if (string[0] == 0 || (found && *type == kChartValueTypeAlpha)) return;
    ChartTableCell cell;
    (void)ParseCell(area, string, &cell);
    *type = found ? CombineTypes(*type, cell.type) : cell.type;
    found = true;
  };
  if (column > 0) {
    for (SInt32 row = start; row >= 0 && row < length; row = NextRowStart(row, length, text))
      visit(CellOffset(area, column, row, length, text));
  } else {
    for (SInt32 cell = start; cell >= 0; cell = NextCell(area, cell, length, text)) visit(cell);
  }
  return found;
}

// ---------------------------------------------------------------------------
// Readers

OSErr FillChartTables(ChartArea* area, const UInt8* text, SInt32 length, SInt16 titleColumn,
                      SInt32 dataRows, ChartLabelTableHandle labels,
                      ChartValueTableHandle* categories, ChartValueTableHandle* seriesTitles) {
  *categories = nullptr;
  *seriesTitles = nullptr;
  if (text == nullptr || length <= 0 || dataRows < 1) return kChartNotATable;
  const SInt32 secondRow = NextRowStart(0, length, text);
  if (secondRow < 0) return kChartNotATable;
  const SInt16 series = ChartLabelTableCount(labels);
  for (SInt16 s = 1; s <= series; ++s) {
    ChartSeriesEntry entry = GetSeriesEntry(labels, s);
    SInt16 width = 0, type = 0;
    ColumnType(area, entry.source, secondRow, length, text, kChartValueTypeInteger, &width, &type);
    if (type != kChartValueTypeReal && type != kChartValueTypeDate &&
        type != kChartValueTypeInteger && type != kChartValueTypeLongint)
      return kChartTableNotNumeric;
    ChartValueTableHandle values = nullptr;
    if (const OSErr err = ColumnTable(area, type, width, entry.source, secondRow, dataRows, length,
                                      text, &values);
        err != noErr)
      return err;
    DisposeChartValueTable(area, &entry.values);
    entry.values = values;
    SetSeriesEntry(labels, s, entry);
  }
  SInt16 width = 0, type = 0;
  ColumnType(area, titleColumn, secondRow, length, text, kChartValueTypeAlpha, &width, &type);
  if (const OSErr err = ColumnTable(area, type, width, titleColumn, secondRow, dataRows, length,
                                    text, categories);
      err != noErr)
    return err;
  // The series titles run along row 1 from its second cell.
  const SInt32 secondCell = NextCell(area, 0, length, text);
  if (secondCell < 0 || !DetectColumnType(area, 0, secondCell, length, text, &width, &type)) {
    width = 0;
    type = kChartValueTypeAlpha;
  }
  ChartValueTableHandle titles = nullptr;
  if (const OSErr err = NewChartValueTable(area, width, type, series, &titles); err != noErr) {
    DisposeChartValueTable(area, categories);
    return err;
  }
  for (SInt16 s = 1; s <= series; ++s) {
    Str255 string;
    CellString(area, CellOffset(area, GetSeriesEntry(labels, s).source, 0, length, text), length,
               text, string);
    SetChartValue(area, s, StoredCell(area, string, type), titles);
  }
  *seriesTitles = titles;
  return noErr;
}

OSErr ReadChartTable(ChartArea* area, Handle text, ChartLabelTableHandle* labels,
                     ChartValueTableHandle* categories, ChartValueTableHandle* seriesTitles) {
  *labels = nullptr;
  *categories = nullptr;
  *seriesTitles = nullptr;
  LockedText locked;
  if (!locked.Lock(text)) return kChartNotATable;
  const SInt32 length = TrimmedLength(locked.bytes, locked.length);
  SInt32 cells = 0, rows = 0;
  if (length == 0 || !CountTableCells(area, &cells, &rows, length, locked.bytes) || cells < 2 ||
      cells > kMaxTableCells || rows < 2 || rows > kMaxTableCells)
    return kChartNotATable;
  ChartLabelTableHandle table = nullptr;
  if (const OSErr err = NewChartLabelTable(area, SInt16(cells - 1), &table); err != noErr)
    return err;
  for (SInt16 s = 1; s < cells; ++s) SetSeriesSource(area, s, SInt16(s + 1), table);
  const OSErr err =
      FillChartTables(area, locked.bytes, length, 1, rows - 1, table, categories, seriesTitles);
  if (err != noErr) {
    DisposeChartLabelTable(area, &table);
    DisposeChartValueTable(area, categories);
    DisposeChartValueTable(area, seriesTitles);
    return err;
  }
  *labels = table;
  return noErr;
}

OSErr ReadTableColumns(ChartArea* area, Handle text, SInt16 columnA, SInt16 columnB, SInt16 columnC,
                       ChartValueTableHandle* outA, ChartValueTableHandle* outB,
                       ChartValueTableHandle* outC) {
  *outA = nullptr;
  *outB = nullptr;
  *outC = nullptr;
  LockedText locked;
  if (!locked.Lock(text)) return kChartNotATable;
  const UInt8* bytes = locked.bytes;
  const SInt32 length = TrimmedLength(bytes, locked.length);
  SInt32 cells = 0, rows = 0;
  if (length == 0 || !CountTableCells(area, &cells, &rows, length, bytes) || cells < 1 ||
      cells > kMaxColumnCells || rows < 2 || rows > kMaxColumnCells)
    return kChartNotATable;
  // A column the rows do not have would read another column's cells.
  for (const SInt16 column : {columnA, columnB, columnC})
    if (column < 1 || column > cells) return kChartNotATable;
  const SInt32 secondRow = NextRowStart(0, length, bytes);
  const SInt32 dataRows = rows - 1;
  SInt16 width = 0, type = 0;
  ChartValueTableHandle a = nullptr, b = nullptr, c = nullptr;
  ColumnType(area, columnA, secondRow, length, bytes, kChartValueTypeAlpha, &width, &type);
  OSErr err = ColumnTable(area, type, width, columnA, secondRow, dataRows, length, bytes, &a);
  if (err == noErr) {
    ColumnType(area, columnB, secondRow, length, bytes, kChartValueTypeAlpha, &width, &type);
    err = ColumnTable(area, type, width, columnB, secondRow, dataRows, length, bytes, &b);
  }
  if (err == noErr) {
    ColumnType(area, columnC, secondRow, length, bytes, kChartValueTypeInteger, &width, &type);
    if (type != kChartValueTypeReal && type != kChartValueTypeDate &&
        type != kChartValueTypeInteger && type != kChartValueTypeLongint)
      err = kChartTableNotNumeric;
    else
      err = ColumnTable(area, type, width, columnC, secondRow, dataRows, length, bytes, &c);
  }
  if (err != noErr) {
    DisposeChartValueTable(area, &a);
    DisposeChartValueTable(area, &b);
    DisposeChartValueTable(area, &c);
    return err;
  }
  *outA = a;
  *outB = b;
  *outC = c;
  return noErr;
}
