/*
 * Turns one chart record into its stretch of the document stream and back, piece by piece in a
 * fixed order: flag byte, header, legend bytes, legend entries, fills, lines, series, categories,
 * series titles, the 2D or 3D part and the type's own options. Reader and writer must stay in
 * step, since few pieces carry anything that would let a reader resynchronise. Both work on
 * big-endian records in memory, so bytes are turned around only while a reversed stream is read.
 * Errors travel through the area's sticky read and write errors, which the steps test before
 * touching the record.
 */
#include "chart/area/ChartDocumentData.h"

#include <cstring>
#include <vector>

#include "chart/area/ChartDocument.h"
#include "chart/engine/core/ChartBlockSlots.h"
#include "chart/engine/core/ChartMessages.h"
#include "engine/data/base/ByteSwap.h"
#include "framework/system/X80Conversions.h"
#include "platform/Memory.h"

namespace chartdocdata {
namespace {

using namespace chartrec;

// Offsets of the header's reals, each a 10-byte slot. They are not all adjacent: the slot at 78
// ends at 88, where a 16-bit field sits before the next real at 90.
constexpr Size kReals[] = {48, 58, 68, 78, 90, 102, 112};
// Length of the header the writer puts out. The reader also uses it as the offset where the second
// part begins, so a change here moves both.
constexpr Size kFirstPart = 226;
// Bytes 226 to 289 of the record, which cover the legend fields the reader turns around (the last
// is the word at 284).
constexpr Size kSecondPart = 64;
// The 26 bytes include the 4-byte format handle at 14, whose stored value means nothing in a
// document.
constexpr Size kAxisItem = 26;

void Swap16At(UInt8* b, Size at) { Swap16InPlace(b + at); }
void Swap32At(UInt8* b, Size at) { Swap32InPlace(b + at); }
// Only a paint whose first byte is 1 has a 16-bit field to turn, at offset 6. The first byte must
// therefore be in place before this is called.
void SwapPaintAt(UInt8* b, Size at) {
  if (b[at] == 1) Swap16At(b, at + 6);
}
// A pen is a 14-byte paint followed by a 16-bit word, 16 bytes in all.
void SwapPenAt(UInt8* b, Size at) {
  SwapPaintAt(b, at);
  Swap16At(b, at + 14);
}

UInt8* RecordBytes(ChartRecordHandle chart) { return reinterpret_cast<UInt8*>(*chart); }
bool DataReadOk(ChartArea* area) { return ChartReadError(area) == noErr; }

// A real's 10-byte slot holds the double (big-endian) in its first 8 bytes
// in memory and the extended form on disk.
void SlotToExtended(const UInt8* slot, UInt8* out) {
  // Goes through a local so that slot and out may be the same place, as they are when the writer
  // converts its header copy.
  extended80 x;
  DoubleToX80(ReadChartReal(slot), &x);
  std::memcpy(out, x.bytes, 10);
}
void ExtendedToSlot(const UInt8* stored, UInt8* slot) {
  extended80 x;
  std::memcpy(x.bytes, stored, 10);
  double d = 0;
  (void)X80ToDouble(&x, &d);
  WriteChartReal(slot, d);
}

// Reads count bytes into the record at offset (the record is long enough:
// the callers read only inside the class part of its class).
void ReadIntoRecord(ChartArea* area, ChartRecordHandle chart, Size offset, Size count) {
  if (!DataReadOk(area)) return;
  // Keeps a wrong offset or count from writing past the record; the stream is then refused as bad.
  if (SInt64(offset + count) > SInt64(ChartRecordLength(chart))) {
    ChartSetReadError(area, kChartDocBadTag);
    return;
  }
  // Read into a buffer first, and the record is dereferenced only afterwards, so a failed read
  // leaves the record as it was and a moved handle does no harm.
  std::vector<UInt8> bytes(count);
  if (ChartReadBytes(area, SInt32(count), bytes.data()) == noErr)
    std::memcpy(RecordBytes(chart) + offset, bytes.data(), count);
}

void WriteFromRecord(ChartArea* area, ChartRecordHandle chart, Size offset, Size count) {
  // Unlike the read side this is a caller's mistake rather than bad data, hence paramErr.
  if (SInt64(offset + count) > SInt64(ChartRecordLength(chart))) {
    ChartSetWriteError(area, paramErr);
    return;
  }
  // The copy keeps the source of the write independent of where the record's handle lies.
  std::vector<UInt8> bytes(RecordBytes(chart) + offset, RecordBytes(chart) + offset + count);
  (void)ChartWriteBytes(area, SInt32(count), bytes.data());
}

// An attribute table: int16 count and count entries of `entry` bytes, as
// held; `swap` turns one entry around.
using EntrySwap = void (*)(UInt8*);
void SwapPaintEntry(UInt8* e) { SwapPaintAt(e, 0); }
void SwapPenEntry(UInt8* e) { SwapPenAt(e, 0); }
// Three 16-bit words lead the 10-byte entry; its remaining four bytes are left as stored.
void SwapTextStyleEntry(UInt8* e) {
  for (Size at : {0, 2, 4}) Swap16At(e, at);
}

// Returns nil only with the read error set. A count of 0 gives a 2-byte table holding just the
// count, so callers can take nil as failure.
Handle ReadAttributeTable(ChartArea* area, Size entry, EntrySwap swap) {
  const SInt16 count = ChartReadInt16(area);
  if (!DataReadOk(area)) return nullptr;
  // Compared before allocating: 3 entries of 14 bytes need 42 bytes left in the stream, and the
  // table then takes 44.
  if (count < 0 || SInt64(count) * SInt64(entry) > ChartReadRemaining(area)) {
    ChartSetReadError(area, kChartDocBadTag);
    return nullptr;
  }
  Handle table = NewHandleClear(Size(2 + count * SInt64(entry)));
  if (table == nullptr) {
    ChartSetReadError(area, memFullErr);
    return nullptr;
  }
  UInt8* b = reinterpret_cast<UInt8*>(*table);
  // The count is held high byte first whatever the stream's order, so 300 becomes the bytes 1 and
  // 44. WriteAttributeTable reads it back the same way.
  b[0] = UInt8(UInt16(count) >> 8);
  b[1] = UInt8(count);
  if (count > 0 && ChartReadBytes(area, SInt32(count * SInt64(entry)), b + 2) != noErr) {
    DisposeHandle(table);
    return nullptr;
  }
  // Entries are turned around after the whole block is in, because a paint's swap depends on its
  // own first byte.
  if (ChartReadingSwapped(area))
    for (SInt16 k = 0; k < count; ++k) swap(b + 2 + Size(k) * entry);
  return table;
}

void WriteAttributeTable(ChartArea* area, Handle table, Size entry) {
  SInt16 count = 0;
  if (table != nullptr && GetHandleSize(table) >= 2) {
    const UInt8* b = reinterpret_cast<const UInt8*>(*table);
    count = SInt16((b[0] << 8) | b[1]);
    // A table shorter than its count promises is written as empty, so count and bytes in the
    // stream agree. With 14-byte entries a count of 3 needs a handle of at least 44 bytes.
    if (count < 0 || 2 + SInt64(count) * SInt64(entry) > GetHandleSize(table)) count = 0;
  }
  ChartWriteInt16(area, count);
  if (count > 0) (void)ChartWriteBytes(area, SInt32(count * SInt64(entry)), *table + 2);
}

// Value tables: an 8-byte header and the entries (reals extended on disk,
// texts one blob each).
ChartValueTableHandle ReadValueTable(ChartArea* area) {
  // The stored header is type, entry size and count, 8 bytes in all. The stated entry size is that
  // of the disk form, which differs from memory for reals.
  const SInt16 type = ChartReadInt16(area);
  const SInt16 entrySize = ChartReadInt16(area);
  const SInt32 count = ChartReadInt32(area);
  if (!DataReadOk(area)) return nullptr;
  // The least each entry can take in the stream; for a text that is the blob's length field alone,
  // whatever entry size is stated.
  const SInt16 storedSize = type == kChartValueTypeText ? 4 : entrySize;  // a blob is 4 or more
  if (count < 0 || entrySize < 0 || SInt64(count) * SInt64(storedSize) > ChartReadRemaining(area)) {
    ChartSetReadError(area, kChartDocBadTag);
    return nullptr;
  }
  // An alpha entry is one byte longer than its text length, so a stated size of 32 asks for a
  // length of 31.
  const SInt16 alphaLength = type == kChartValueTypeAlpha ? SInt16(entrySize - 1) : 0;
  ChartValueTableHandle table = nullptr;
  if (NewChartValueTable(area, alphaLength, type, count, &table) != noErr || table == nullptr) {
    ChartSetReadError(area, kChartDocBadTag);
    return nullptr;
  }
  const SInt16 memorySize = ChartValueTableEntrySize(table);
  // Reals must state their 10 disk bytes and texts may state anything, as their size is not used.
  // Other types must match the size the new table uses, or the entries after the first would be
  // read out of place.
  const bool sized = type == kChartValueTypeReal   ? entrySize == 10
                     : type == kChartValueTypeText ? true
                                                   : entrySize == memorySize;
  if (memorySize <= 0 || !sized) {
    DisposeChartValueTable(area, &table);
    ChartSetReadError(area, kChartDocBadTag);
    return nullptr;
  }
  const bool swapped = ChartReadingSwapped(area);
  for (SInt32 k = 0; k < count && DataReadOk(area); ++k) {
    // Worked out anew for each entry, since reading a text allocates and may move the table.
    UInt8* e = reinterpret_cast<UInt8*>(*table) + 8 + Size(k) * Size(memorySize);
    switch (type) {
      case kChartValueTypeReal: {
        UInt8 stored[10];
        if (ChartReadBytes(area, 10, stored) != noErr) break;
        UInt8 slot[10];
        ExtendedToSlot(stored, slot);
        // The slot is 10 bytes but the double fills only the first 8, and only those go into the
        // table.
        std::memcpy(e, slot, 8);
        break;
      }
      case kChartValueTypeText: {
        Handle text = nullptr;
        if (ChartReadBlob(area, &text) != noErr) break;
        ChartTableValue value;
        value.handle = text;
        // The length field is 16 bits, so a text of 40000 bytes is given the length 32767 while
        // its handle keeps all its bytes.
        value.textLength =
            text ? SInt16(GetHandleSize(text) > 32767 ? 32767 : GetHandleSize(text)) : 0;
        SetChartValue(area, k + 1, value, table);
        break;
      }
      default: {
        if (ChartReadBytes(area, memorySize, e) != noErr) break;
        if (!swapped) break;
        // Dates are three 16-bit words, integers one, long integers and times one 32-bit number.
        // Other types, alpha among them, stay in stored order.
        if (type == kChartValueTypeDate && memorySize >= 6)
          for (Size at : {0, 2, 4}) Swap16At(e, at);
        else if (type == kChartValueTypeInteger && memorySize >= 2)
          Swap16At(e, 0);
        else if ((type == kChartValueTypeLongint || type == kChartValueTypeTime) && memorySize >= 4)
          Swap32At(e, 0);
        break;
      }
    }
  }
  // A failure part way gives up the whole table, so callers get a complete table or nil.
  if (!DataReadOk(area)) {
    DisposeChartValueTable(area, &table);
    return nullptr;
  }
  return table;
}

void WriteValueTable(ChartArea* area, ChartValueTableHandle table) {
  const SInt16 type = table ? ChartValueTableType(table) : 0;
  const SInt16 size = table ? ChartValueTableEntrySize(table) : 0;
  SInt32 count = table ? ChartValueTableCount(table) : 0;
  // A table whose handle is too short for its count goes out with no entries. Five 8-byte entries,
  // for instance, need 48 bytes with the header.
  if (table && 8 + SInt64(count) * size > GetHandleSize(reinterpret_cast<Handle>(table))) count = 0;
  ChartWriteInt16(area, type);
  // States the size on disk, 10 for reals, which ReadValueTable insists on.
  ChartWriteInt16(area, type == kChartValueTypeReal ? 10 : size);
  ChartWriteInt32(area, count);
  for (SInt32 k = 0; k < count; ++k) {
    const UInt8* e = reinterpret_cast<const UInt8*>(*table) + 8 + Size(k) * Size(size);
    switch (type) {
      case kChartValueTypeReal: {
        UInt8 slot[10] = {};
        std::memcpy(slot, e, 8);
        UInt8 stored[10];
        SlotToExtended(slot, stored);
        (void)ChartWriteBytes(area, 10, stored);
        break;
      }
      case kChartValueTypeText: {
        ChartTableValue value;
        (void)GetChartValue(area, k + 1, &value, table);
        ChartWriteBlob(area, value.handle);
        break;
      }
      default:
        if (size > 0) {
          std::vector<UInt8> bytes(e, e + size);
          (void)ChartWriteBytes(area, size, bytes.data());
        }
        break;
    }
  }
}

// Returns nil only with the read error set; a count of 0 still gives a table.
ChartLabelTableHandle ReadSeriesTable(ChartArea* area) {
  const SInt16 count = ChartReadInt16(area);
  if (!DataReadOk(area)) return nullptr;
  // Each entry is at least its source, a blob length and a table header.
  if (count < 0 || SInt64(count) * 14 > ChartReadRemaining(area)) {
    // The least per entry is 14 bytes: 2 for the source, 4 for the blob length and 8 for the value
    // table's header.
    ChartSetReadError(area, kChartDocBadTag);
    return nullptr;
  }
  ChartLabelTableHandle table = nullptr;
  if (NewChartLabelTable(area, count, &table) != noErr) {
    ChartSetReadError(area, memFullErr);
    return nullptr;
  }
  for (SInt16 k = 1; k <= count && DataReadOk(area); ++k) {
    ChartSeriesEntry entry;
    entry.source = ChartReadInt16(area);
    if (ChartReadBlob(area, &entry.formula) != noErr) break;
    entry.values = ReadValueTable(area);
    // Stored even when the values failed to read, so a formula already read belongs to the table
    // when it is disposed of below.
    SetSeriesEntry(table, k, entry);
  }
  if (!DataReadOk(area)) {
    DisposeChartLabelTable(area, &table);
    return nullptr;
  }
  return table;
}

void WriteSeriesTable(ChartArea* area, ChartLabelTableHandle table) {
  const SInt16 count = table ? ChartLabelTableCount(table) : 0;
  ChartWriteInt16(area, count);
  for (SInt16 k = 1; k <= count; ++k) {
    const ChartSeriesEntry entry = GetSeriesEntry(table, k);
    ChartWriteInt16(area, entry.source);
    ChartWriteBlob(area, entry.formula);
    WriteValueTable(area, entry.values);
  }
}

// The series styles: the legend's entries.
Handle ReadSeriesStyles(ChartArea* area) {
  const SInt16 count = ChartReadInt16(area);
  if (!DataReadOk(area)) return nullptr;
  // Version 7 has 16 further bytes after each paint. They are read and dropped, and the writer
  // never puts them out.
  const bool extra = ChartReadVersion(area) == 7;
  // The least an entry takes: paint, custom flag and blob length, which is 19 bytes, or 35 in
  // version 7.
  const SInt64 stored = 14 + (extra ? 16 : 0) + 1 + 4;
  if (count < 0 || SInt64(count) * stored > ChartReadRemaining(area)) {
    ChartSetReadError(area, kChartDocBadTag);
    return nullptr;
  }
  Handle table = nullptr;
  if (NewLegendEntries(area, count, &table) != noErr) {
    ChartSetReadError(area, memFullErr);
    return nullptr;
  }
  for (SInt16 k = 1; k <= count && DataReadOk(area); ++k) {
    UInt8 paint[14];
    UInt8 discard[16];
    UInt8 custom = 0;
    if (ChartReadBytes(area, 14, paint) != noErr) break;
    if (extra && ChartReadBytes(area, 16, discard) != noErr) break;
    if (ChartReadBytes(area, 1, &custom) != noErr) break;
    // Must come before ReadChartFill, which takes the paint in the record's big-endian form.
    if (ChartReadingSwapped(area)) SwapPaintAt(paint, 0);
    ChartLegendEntry entry;
    entry.swatch = ReadChartFill(paint);
    entry.customText = custom;
    if (ChartReadBlob(area, &entry.text) != noErr) break;
    SetLegendEntry(table, k, entry);
  }
  if (!DataReadOk(area)) {
    DisposeLegendEntries(area, &table);
    return nullptr;
  }
  return table;
}

void WriteSeriesStyles(ChartArea* area, Handle table) {
  SInt16 count = 0;
  if (table != nullptr && GetHandleSize(table) >= 2) {
    const UInt8* b = reinterpret_cast<const UInt8*>(*table);
    count = SInt16((b[0] << 8) | b[1]);
    // The check uses the entry size in memory, not the stored one; a table that fails it is
    // written as having no entries.
    if (count < 0 || 2 + SInt64(count) * SInt64(kLegendEntrySize) > GetHandleSize(table)) count = 0;
  }
  ChartWriteInt16(area, count);
  for (SInt16 k = 1; k <= count; ++k) {
    const ChartLegendEntry entry = GetLegendEntry(table, k);
    UInt8 paint[14] = {};
    WriteChartFill(paint, entry.swatch);
    (void)ChartWriteBytes(area, 14, paint);
    (void)ChartWriteBytes(area, 1, &entry.customText);
    ChartWriteBlob(area, entry.text);
  }
}

// Axis items (26 bytes and their format text) and title items (the same
// and the title text from the place at 26).
void ReadAxisItems(ChartArea* area, ChartRecordHandle chart, Size from, Size stride, int count,
                   bool titles) {
  // The stride sets the distance between items and kAxisItem the bytes read from each. Titles are
  // 30 apart, which leaves 4 bytes after the item for the text handle.
  for (int k = 0; k < count && DataReadOk(area); ++k) {
    const Size at = from + Size(k) * stride;
    ReadIntoRecord(area, chart, at, kAxisItem);
    if (!DataReadOk(area)) break;
    UInt8* b = RecordBytes(chart) + at;
    if (ChartReadingSwapped(area))
      for (Size f : {2, 4, 6, 18, 20, 22, 24}) Swap16At(b, f);
    // The item's stored bytes include a former handle at 14. It is cleared before the blob is
    // read, so a failing blob leaves nil there and not a number from the stream.
    std::memset(b + 14, 0, 4);
    Handle format = nullptr;
    if (ChartReadBlob(area, &format) != noErr) break;
    ChartSetHandleField(chart, at + 14, format);
    if (titles) {
      Handle text = nullptr;
      if (ChartReadBlob(area, &text) != noErr) break;
      ChartSetHandleField(chart, at + 26, text);
    }
  }
}

void WriteAxisItems(ChartArea* area, ChartRecordHandle chart, Size from, Size stride, int count,
                    bool titles) {
  // The item goes out with the handle value still in it; the reader discards that and takes the
  // blob that follows.
  for (int k = 0; k < count; ++k) {
    const Size at = from + Size(k) * stride;
    WriteFromRecord(area, chart, at, kAxisItem);
    ChartWriteBlob(area, ChartGetHandleField(chart, at + 14));
    if (titles) ChartWriteBlob(area, ChartGetHandleField(chart, at + 26));
  }
}

// The order of the reads is the stored order and must match WritePart3D. All fixed pieces are read
// first and turned around together, then the items with their texts follow.
void ReadPart3D(ChartArea* area, ChartRecordHandle chart) {
  const bool swapped = ChartReadingSwapped(area);
  UInt8* b = nullptr;
  ReadIntoRecord(area, chart, kViewAngleH, 4);
  ReadIntoRecord(area, chart, kViewAngleV, 4);
  ReadIntoRecord(area, chart, kFaceStyleSeries, 2);
  ReadIntoRecord(area, chart, kCategoriesOnTicks3D, 1);
  ReadIntoRecord(area, chart, kSeriesOnTicks3D, 1);
  ReadIntoRecord(area, chart, kWalls, 90);
  ReadIntoRecord(area, chart, kProjection, kProjectionSize);
  ReadIntoRecord(area, chart, kAxes3D, 90);
  ReadIntoRecord(area, chart, kGrids3D, 108);
  if (!DataReadOk(area)) return;
  b = RecordBytes(chart);
  // Works on the record in place, which is possible because nothing allocates between fetching the
  // pointer and the last swap.
  if (swapped) {
    Swap32At(b, kViewAngleH);
    Swap32At(b, kViewAngleV);
    Swap16At(b, kFaceStyleSeries);
    // Each of the three walls is 30 bytes: a 16-byte pen, then a 14-byte paint.
    for (int k = 0; k < 3; ++k) {
      SwapPenAt(b, kWalls + Size(k) * 30);
      SwapPaintAt(b, kWalls + Size(k) * 30 + 16);
    }
    // The projection is treated as a plain run of 32-bit values.
    for (Size k = 0; k < kProjectionSize; k += 4) Swap32At(b, kProjection + k);
    // An axis is 30 bytes with its pen at 2 and five 16-bit words from 18 to 27.
    for (int k = 0; k < 3; ++k) {
      const Size e = kAxes3D + Size(k) * 30;
      SwapPenAt(b, e + 2);
      for (Size f : {18, 20, 22, 24, 26}) Swap16At(b, e + f);
    }
    // A grid entry is 18 bytes, the pen filling all but the first two; six of them make up the 108
    // bytes read.
    for (int k = 0; k < 6; ++k) SwapPenAt(b, kGrids3D + Size(k) * 18 + 2);
  }
  ReadAxisItems(area, chart, kAxisLabels3D, kAxisItem, 3, false);
  ReadAxisItems(area, chart, kAxisTitles3D, 30, 3, true);
}

void WritePart3D(ChartArea* area, ChartRecordHandle chart) {
  WriteFromRecord(area, chart, kViewAngleH, 4);
  WriteFromRecord(area, chart, kViewAngleV, 4);
  WriteFromRecord(area, chart, kFaceStyleSeries, 2);
  WriteFromRecord(area, chart, kCategoriesOnTicks3D, 1);
  WriteFromRecord(area, chart, kSeriesOnTicks3D, 1);
  WriteFromRecord(area, chart, kWalls, 90);
  WriteFromRecord(area, chart, kProjection, kProjectionSize);
  WriteFromRecord(area, chart, kAxes3D, 90);
  WriteFromRecord(area, chart, kGrids3D, 108);
  WriteAxisItems(area, chart, kAxisLabels3D, kAxisItem, 3, false);
  WriteAxisItems(area, chart, kAxisTitles3D, 30, 3, true);
}

// Mirrors WritePart2D piece by piece. Unlike the 3D part, tables and a blob lie between the fixed
// pieces, so swapping is done in two rounds.
void ReadPart2D(ChartArea* area, ChartRecordHandle chart) {
  const bool swapped = ChartReadingSwapped(area);
  ReadIntoRecord(area, chart, kCategoriesOnTicks2D, 1);
  ReadIntoRecord(area, chart, kDepthH, 2);
  ReadIntoRecord(area, chart, kDepthV, 2);
  ReadIntoRecord(area, chart, kPlotLine, 16);
  ReadIntoRecord(area, chart, kPlotFill, 14);
  // The crossing value is extended in the stream, so it waits in a buffer until it can be
  // converted into the record's slot.
  UInt8 real[10] = {};
  if (DataReadOk(area)) (void)ChartReadBytes(area, 10, real);
  ReadIntoRecord(area, chart, kCrossCategory, 2);
  if (!DataReadOk(area)) return;
  UInt8* b = RecordBytes(chart);
  ExtendedToSlot(real, b + kCrossValue);
  if (swapped) {
    Swap16At(b, kDepthH);
    Swap16At(b, kDepthV);
    SwapPenAt(b, kPlotLine);
    SwapPaintAt(b, kPlotFill);
    Swap16At(b, kCrossCategory);
  }
  if (Handle fills = ReadAttributeTable(area, 14, SwapPaintEntry))
    ChartSetHandleField(chart, kValueLabelFills, fills);
  if (DataReadOk(area))
    if (Handle styles = ReadAttributeTable(area, 10, SwapTextStyleEntry))
      ChartSetHandleField(chart, kValueLabelStyles, styles);
  ReadIntoRecord(area, chart, kValueLabelPlacement, 10);
  if (DataReadOk(area)) {
    Handle format = nullptr;
    // Set to nil before the read, so a failing blob cannot leave a stored value where a handle
    // belongs.
    std::memset(RecordBytes(chart) + kValueLabelFormat, 0, 4);
    if (ChartReadBlob(area, &format) == noErr)
      ChartSetHandleField(chart, kValueLabelFormat, format);
  }
  ReadIntoRecord(area, chart, kAxes2D, 60);
  ReadIntoRecord(area, chart, kGrids2D, 72);
  if (!DataReadOk(area)) return;
  // Fetched again because the tables and the blob allocated since may have moved the record.
  b = RecordBytes(chart);
  if (swapped) {
    // Same layouts as in three dimensions, with two axes of 30 bytes and four grids of 18.
    for (int k = 0; k < 2; ++k) {
      const Size e = kAxes2D + Size(k) * 30;
      SwapPenAt(b, e + 2);
      for (Size f : {18, 20, 22, 24, 26}) Swap16At(b, e + f);
    }
    for (int k = 0; k < 4; ++k) SwapPenAt(b, kGrids2D + Size(k) * 18 + 2);
  }
  ReadAxisItems(area, chart, kAxisLabels2D, kAxisItem, 2, false);
  ReadAxisItems(area, chart, kAxisTitles2D, 30, 2, true);
}

void WritePart2D(ChartArea* area, ChartRecordHandle chart) {
  WriteFromRecord(area, chart, kCategoriesOnTicks2D, 1);
  WriteFromRecord(area, chart, kDepthH, 2);
  WriteFromRecord(area, chart, kDepthV, 2);
  WriteFromRecord(area, chart, kPlotLine, 16);
  WriteFromRecord(area, chart, kPlotFill, 14);
  UInt8 real[10];
  // Converted into a separate buffer, so the record keeps its double.
  SlotToExtended(RecordBytes(chart) + kCrossValue, real);
  (void)ChartWriteBytes(area, 10, real);
  WriteFromRecord(area, chart, kCrossCategory, 2);
  WriteAttributeTable(area, ChartGetHandleField(chart, kValueLabelFills), 14);
  WriteAttributeTable(area, ChartGetHandleField(chart, kValueLabelStyles), 10);
  WriteFromRecord(area, chart, kValueLabelPlacement, 10);
  ChartWriteBlob(area, ChartGetHandleField(chart, kValueLabelFormat));
  WriteFromRecord(area, chart, kAxes2D, 60);
  WriteFromRecord(area, chart, kGrids2D, 72);
  WriteAxisItems(area, chart, kAxisLabels2D, kAxisItem, 2, false);
  WriteAxisItems(area, chart, kAxisTitles2D, 30, 2, true);
}

}  // namespace
}  // namespace chartdocdata

using namespace chartdocdata;

// Builds a new record and hands it out only when every piece has been read. On failure *out stays
// nil, the partial record is disposed of and the area's read error is returned.
OSErr ReadChartData(ChartArea* area, ChartRecordHandle* out) {
  *out = nullptr;
  UInt8 flag = 0;
  if (ChartReadBytes(area, 1, &flag) != noErr) return ChartReadError(area);
  // The flag byte alone decides the record's class and thus its size; every later bound is
  // measured against that size.
  const Size size = flag != 0 ? kChartRecord2DBase : kChartRecord3DBase;
  ChartRecordHandle chart = reinterpret_cast<ChartRecordHandle>(NewHandleClear(size));
  if (chart == nullptr) {
    ChartSetReadError(area, memFullErr);
    return memFullErr;
  }
  const bool swapped = ChartReadingSwapped(area);
  // The first part: clamped to the record, its number formats rebuilt.
  SInt16 first = ChartReadInt16(area);
  // An empty first part is an error, since the version and the header fields tested below come
  // from it.
  if (DataReadOk(area) && first <= 0) ChartSetReadError(area, kChartDocEmptyRead);
  if (DataReadOk(area)) {
    // A shorter part is accepted: the bytes it lacks stay zero from NewHandleClear.
    const SInt64 keep = first > SInt16(size) ? SInt64(size) : first;
    ReadIntoRecord(area, chart, 0, Size(keep));
    // What lies beyond the record is read past, so the pieces after it
    // are found where the writer put them.
    if (DataReadOk(area) && first > keep) {
      std::vector<UInt8> excess(size_t(first - keep));
      (void)ChartReadBytes(area, SInt32(excess.size()), excess.data());
    }
    if (DataReadOk(area) && keep > SInt64(kFirstPart)) {
      // Beyond the header only what the second part gives counts.
      std::memset(RecordBytes(chart) + kFirstPart, 0, Size(keep) - kFirstPart);
    }
  }
  if (DataReadOk(area)) {
    UInt8* b = RecordBytes(chart);
    // Written over whatever the header held, so the record cannot claim a class other than the one
    // it was allocated for.
    b[kIs2D] = flag;
    // Turned around ahead of the other fields; the test against 2 further down needs the true
    // number.
    if (swapped) Swap32At(b, kRecordVersion);
    // The two format handles in the stored bytes are leftovers of the writing session, so they are
    // cleared before the label options are set up.
    std::memset(b + kLabelOptions + kLabelFormat, 0, 4);
    std::memset(b + kLabelOptions + kLabelFormat2, 0, 4);
    if (swapped) {
      // Twelve adjacent 16-bit words from 8 to 30, then the scattered ones that sit between and
      // before the reals.
      Swap32At(b, kSelection);
      for (Size at = 8; at <= 30; at += 2) Swap16At(b, at);
      for (Size at : {36, 38, 40, 42, 88, 100}) Swap16At(b, at);
    }
    for (Size at : kReals) {
      UInt8 stored[10];
      std::memcpy(stored, b + at, 10);
      ExtendedToSlot(stored, b + at);
    }
    // A first part of exactly this length gets both label intervals set to 1 in place of whatever
    // its bytes gave.
    if (first == SInt16(kChartOldHeaderBlockSize)) {
      b[kCategoryLabelInterval] = 1;
      b[kSeriesLabelInterval] = 1;
    }
    // Records of version 0 or 1 get fresh label options; from 2 on they are taken from what was
    // read.
    if (ChartGet32(chart, kRecordVersion) < 2)
      InitLabelOptions(chart);
    else
      LabelOptionsFromDocument(area, chart);
  }
  // The second part: the legend's bytes.
  const SInt16 second = DataReadOk(area) ? ChartReadInt16(area) : 0;
  if (DataReadOk(area)) {
    // The second part starts at 226, so it may be at most the record's size less 226. Zero or less
    // counts as an empty read, more as a bad document.
    if (second <= 0 || SInt64(second) > SInt64(size) - SInt64(kFirstPart))
      ChartSetReadError(area, second <= 0 ? kChartDocEmptyRead : kChartDocBadTag);
    else
      ReadIntoRecord(area, chart, kFirstPart, Size(second));
  }
  if (DataReadOk(area)) {
    UInt8* b = RecordBytes(chart);
    // Clears the stored legend handle before ReadSeriesStyles can fail, so no number from the
    // stream is taken for a table.
    std::memset(b + kLegend + kLegendEntries, 0, 4);
    if (swapped) {
      // These offsets count from the start of the record, not of the second part: words from 232,
      // a pen at 240, a paint at 256, then words again.
      for (Size at : {232, 234, 236, 238}) Swap16At(b, at);
      SwapPenAt(b, 240);
      SwapPaintAt(b, 256);
      for (Size at : {270, 272, 274, 280, 282, 284}) Swap16At(b, at);
    }
    // From here on each table is put into the record as soon as it is read, so the record owns it
    // if a later piece fails.
    if (Handle styles = ReadSeriesStyles(area))
      ChartSetHandleField(chart, kLegend + kLegendEntries, styles);
  }
  if (DataReadOk(area))
    if (Handle fills = ReadAttributeTable(area, 14, SwapPaintEntry))
      ChartSetHandleField(chart, kSeriesFills, fills);
  if (DataReadOk(area))
    if (Handle lines = ReadAttributeTable(area, 16, SwapPenEntry))
      ChartSetHandleField(chart, kSeriesLines, lines);
  if (DataReadOk(area))
    if (ChartLabelTableHandle series = ReadSeriesTable(area))
      ChartSetHandleField(chart, kSeries, AsHandle(series));
  if (DataReadOk(area))
    if (ChartValueTableHandle categories = ReadValueTable(area))
      ChartSetHandleField(chart, kCategories, AsHandle(categories));
  if (DataReadOk(area))
    if (ChartValueTableHandle titles = ReadValueTable(area))
      ChartSetHandleField(chart, kSeriesTitles, AsHandle(titles));
  if (DataReadOk(area)) {
    if (flag != 0)
      ReadPart2D(area, chart);
    else
      ReadPart3D(area, chart);
  }
  Handle options = nullptr;
  // A blob length of -1 gives nil, and the chart is then accepted without its type's options.
  if (DataReadOk(area) && ChartReadBlob(area, &options) == noErr && options != nullptr) {
    // Comes last, when the rest of the record is filled in. The options are disposed of right
    // after the call, whatever its result, so the callee must not hold on to the handle.
    const OSErr err = InitChartFromDocument(area, options, chart);
    DisposeHandle(options);
    if (err != noErr) ChartSetReadError(area, err);
  }
  if (!DataReadOk(area)) {
    // The type is set to 0 first, so the disposal does not act on the type the stream gave.
    ChartSetByte(chart, kChartType, 0);
    DisposeChartRecord(area, &chart);
    return ChartReadError(area);
  }
  *out = chart;
  return noErr;
}

// Has no result: failures are left in the area's write error, which the caller must check.
void WriteChartData(ChartArea* area, ChartRecordHandle chart) {
  // Tested before the record is asked for its class; the larger demand of a 3D record follows once
  // the class is known.
  if (chart == nullptr || ChartRecordLength(chart) < kChartRecord2DBase) {
    ChartSetWriteError(area, paramErr);
    return;
  }
  const bool is2D = ChartIs2D(chart);
  if (!is2D && ChartRecordLength(chart) < kChartRecord3DBase) {
    ChartSetWriteError(area, paramErr);
    return;
  }
  const UInt8 flag = ChartGetByte(chart, kIs2D);
  (void)ChartWriteBytes(area, 1, &flag);
  // Changes the record itself and must run before the header is copied, so that the copy takes the
  // label options in their saved form.
  LabelOptionsToDocument(chart);
  // The header with its reals extended, on a copy: the record keeps its
  // doubles.
  UInt8 header[kFirstPart];
  std::memcpy(header, RecordBytes(chart), kFirstPart);
  for (Size at : kReals) {
    UInt8 slot[10];
    std::memcpy(slot, header + at, 10);
    // Replaces the double with the 10 extended bytes in the same slot, so the header keeps its
    // length and offsets.
    SlotToExtended(slot, header + at);
  }
  // The stated length is what lets the reader accept headers of other sizes and skip what it has
  // no room for.
  ChartWriteInt16(area, SInt16(kFirstPart));
  (void)ChartWriteBytes(area, SInt32(kFirstPart), header);
  ChartWriteInt16(area, SInt16(kSecondPart));
  WriteFromRecord(area, chart, kFirstPart, kSecondPart);
  WriteSeriesStyles(area, GetChartLegendEntries(chart));
  WriteAttributeTable(area, GetChartSeriesFills(chart), 14);
  WriteAttributeTable(area, GetChartSeriesLines(chart), 16);
  WriteSeriesTable(area, GetChartSeries(chart));
  WriteValueTable(area, GetChartCategories(chart));
  WriteValueTable(area, GetChartSeriesTitles(chart));
  if (is2D)
    WritePart2D(area, chart);
  else
    WritePart3D(area, chart);
  // After a failed write there is no point in asking the chart type to build its options.
  if (ChartWriteError(area) != noErr) return;
  Handle options = nullptr;
  const OSErr err = SaveChartTypeOptions(area, &options, chart);
  // Running out of memory stops the save, because the options may exist and would be lost. Any
  // other refusal is taken as having none.
  if (err == memFullErr) {
    ChartSetWriteError(area, err);
    return;
  }
  // A chart read without saved options has none of its type's own fields
  // (the type refuses to save them): it is written as it came, without,
  // rather than making the whole document unsavable.
  if (err != noErr && options != nullptr) {
    DisposeHandle(options);
    options = nullptr;
  }
  // With nil this writes the length -1, which ReadChartData takes as a chart without options.
  ChartWriteBlob(area, options);
  if (options) DisposeHandle(options);
}
