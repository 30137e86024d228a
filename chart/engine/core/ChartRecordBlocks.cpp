/*
 * Turns the parts of a chart record and its tables into flat blocks of bytes for a document, and
 * builds them back from such blocks. Bytes 0 to 225 of the record form the header block, the
 * legend is stored with its entries and texts behind it, and the class block starts at 334. Handle
 * places go out as 0, while texts, formulas and series values follow as length-prefixed data.
 * Readers check lengths and counts first, then turn multi-byte fields around if the bytes are in
 * the other order. The class block's size depends on the record's 2D flag, so the header must be
 * read before it.
 */
#include "chart/engine/core/ChartRecordBlocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/ChartBlockBytes.h"
#include "chart/engine/core/ChartMessages.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"

using namespace chartrec;

namespace {

// Where the header's multi-byte fields lie, for reading the other order.
struct BlkFieldSpan {
  Size offset;
  Size width;  // 2, 4 or 10 (a real)
};

// A multi-byte header field missing here would be read wrongly from a swapped document. Single
// bytes need no entry, and neither do the label options from 130 on: they are bytes and
// length-prefixed strings, apart from two handle places whose stored value is not used.
constexpr BlkFieldSpan BlkkHeaderFields[] = {
    {kSelection, 4},     {kBounds, 2},         {kBounds + 2, 2},    {kBounds + 4, 2},
    {kBounds + 6, 2},    {kTotalRect, 2},      {kTotalRect + 2, 2}, {kTotalRect + 4, 2},
    {kTotalRect + 6, 2}, {kPlotRect, 2},       {kPlotRect + 2, 2},  {kPlotRect + 4, 2},
    {kPlotRect + 6, 2},  {kSourceTable, 2},    {kCategoryField, 2}, {kSeriesField, 2},
    {kValueField, 2},    {kDataMin, 10},       {kDataMax, 10},      {kScaleMin, 10},
    {kScaleMax, 10},     {kMinorUnit, 2},      {kMinorStep, 10},    {kMajorUnit, 2},
    {kMajorStep, 10},    {kUnitsToPixels, 10}, {kRecordVersion, 4},
};

// These are held as 8-byte doubles followed by two zero bytes but stored as 80-bit extended
// values, so both directions convert them. A new real in the header must be added here as well as
// to the table above.
constexpr Size BlkkRealFields[] = {kDataMin,   kDataMax,   kScaleMin,     kScaleMax,
                                   kMinorStep, kMajorStep, kUnitsToPixels};

void BlkReverse(UInt8* p, Size width) { std::reverse(p, p + width); }

// The shared byte helpers under this file's names.
using BlkReader = chartblock::Reader;
inline OSErr BlkToHandle(const std::vector<UInt8>& bytes, Handle* out) {
  return chartblock::ToHandle(bytes, out);
}
inline void BlkAppend16(std::vector<UInt8>* v, SInt16 value) { chartblock::Append16(v, value); }
inline void BlkAppend32(std::vector<UInt8>* v, SInt32 value) { chartblock::Append32(v, value); }
inline void BlkAppendHandle(std::vector<UInt8>* v, Handle h) { chartblock::AppendHandle(v, h); }

// Turns the entries of a value table around, by type.
void BlkSwapValueEntries(UInt8* entries, SInt16 type, SInt16 size, SInt32 count) {
  for (SInt32 i = 0; i < count; ++i) {
    UInt8* e = entries + Size(i) * size;
    switch (type) {
      // A real in a value table is stored as an 8-byte double, as it is held, and not as the
      // 10-byte extended form the header uses.
      case kChartValueTypeReal: BlkReverse(e, 8); break;
      case kChartValueTypeDate:
        BlkReverse(e, 2);
        BlkReverse(e + 2, 2);
        BlkReverse(e + 4, 2);
        break;
      // For a text entry these two bytes are the length. The handle place behind them is left
      // alone because the reader clears it afterwards.
      case kChartValueTypeText:
      case kChartValueTypeInteger: BlkReverse(e, 2); break;
      case kChartValueTypeLongint:
      case kChartValueTypeTime: BlkReverse(e, 4); break;
      default: break;
    }
  }
}

void BlkSwapFill(UInt8* f) {
  BlkReverse(f + 2, 4);
  // An own pattern (kind 2) begins in the same two bytes as value. Reversing them there would
  // exchange the first two rows of the pattern, so they are turned only for the other kinds.
  if (f[0] != 2) BlkReverse(f + 6, 2);
}

void BlkSwapAttributeEntry(ChartAttributeKind kind, UInt8* e) {
  switch (kind) {
    case ChartAttributeKind::kFill: BlkSwapFill(e); break;
    case ChartAttributeKind::kLine:
      BlkSwapFill(e);
      BlkReverse(e + kFillSize, 2);
      break;
    case ChartAttributeKind::kTextStyle:
      BlkReverse(e, 2);
      BlkReverse(e + 2, 2);
      BlkReverse(e + 4, 2);
      BlkReverse(e + 6, 4);
      break;
  }
}

Size BlkAttributeEntrySize(ChartAttributeKind kind) {
  switch (kind) {
    case ChartAttributeKind::kFill: return kFillSize;
    case ChartAttributeKind::kLine: return kLineSize;
    case ChartAttributeKind::kTextStyle: return kTextStyleSize;
  }
  // Reached only for a value outside the enumerators. The result is never 0, which matters because
  // the attribute table reader divides by it.
  return kFillSize;
}

// The multi-byte fields of the small records, for reading the other order.
void BlkSwapLine(UInt8* l) {
  BlkSwapFill(l);
  BlkReverse(l + kFillSize, 2);
}
void BlkSwapStyle(UInt8* s) { BlkSwapAttributeEntry(ChartAttributeKind::kTextStyle, s); }
void BlkSwapRect(UInt8* r) {
  for (int i = 0; i < 4; ++i) BlkReverse(r + 2 * i, 2);
}
void BlkSwapAxis(UInt8* a) {
  BlkSwapLine(a + kAxisLine);
  BlkReverse(a + kAxisPosition, 2);
  BlkSwapRect(a + kAxisHitRect);
}
// Serves axis labels and axis titles alike: a title's first 26 bytes have the same layout as a
// label block, followed by its 4-byte text place. Both handle places are skipped here and cleared
// by BlkZeroClassPlaces.
void BlkSwapTextBlock(UInt8* b) {
  BlkSwapStyle(b + kTextBlockStyle);
  BlkSwapRect(b + kTextBlockRect);
}

void BlkSwapLegend(UInt8* l) {
  BlkSwapRect(l + kLegendRect);
  BlkSwapLine(l + kLegendLine);
  BlkSwapFill(l + kLegendFill);
  BlkSwapStyle(l + kLegendStyle);
  for (Size f : {kLegendMarginH, kLegendMarginV, kLegendSwatch}) BlkReverse(l + f, 2);
}

// b is the class block with byte 0 at record offset 334.
void BlkSwapClassBlock(UInt8* b, bool is2D) {
  // Lets the code below use the record offsets of the header although b starts at the class block:
  // kDepthH, 336, becomes byte 2.
  auto at = [b](Size recordOffset) { return b + (recordOffset - kClassBlock); };
  if (is2D) {
    BlkReverse(at(kDepthH), 2);
    BlkReverse(at(kDepthV), 2);
    BlkSwapLine(at(kPlotLine));
    BlkSwapFill(at(kPlotFill));
    // All ten bytes are turned because the stored form is an extended value; ReadChartClassBlock
    // converts it to a double afterwards and relies on big-endian bytes.
    BlkReverse(at(kCrossValue), 10);
    BlkReverse(at(kCrossCategory), 2);
    for (int i = 0; i < 2; ++i) BlkSwapAxis(at(kAxes2D + i * kAxisSize));
    // A grid style is 18 bytes: two single bytes, then a 16-byte line. The + 2 steps over the
    // first two, which have no byte order.
    for (int i = 0; i < 4; ++i) BlkSwapLine(at(kGrids2D + i * kGridStyleSize + 2));
    for (int i = 0; i < 2; ++i) BlkSwapTextBlock(at(kAxisLabels2D + i * kAxisTextBlockSize));
    for (int i = 0; i < 2; ++i) BlkSwapTextBlock(at(kAxisTitles2D + i * kAxisTitleSize));
    return;
  }
  BlkReverse(at(kViewAngleH), 4);
  BlkReverse(at(kViewAngleV), 4);
  for (int i = 0; i < 3; ++i) BlkSwapAxis(at(kAxes3D + i * kAxisSize));
  for (int i = 0; i < 6; ++i) BlkSwapLine(at(kGrids3D + i * kGridStyleSize + 2));
  for (int i = 0; i < 3; ++i) BlkSwapTextBlock(at(kAxisLabels3D + i * kAxisTextBlockSize));
  for (int i = 0; i < 3; ++i) BlkSwapTextBlock(at(kAxisTitles3D + i * kAxisTitleSize));
  BlkReverse(at(kFaceStyleSeries), 2);
  for (int i = 0; i < 3; ++i) {
    // A wall is a 16-byte line followed by a 14-byte fill, which makes up its 30 bytes.
    BlkSwapLine(at(kWalls + i * kWallSize));
    BlkSwapFill(at(kWalls + i * kWallSize + kLineSize));
  }
  // The projection is recomputed at each layout: its bytes are not read.
}

// The record offsets of the class block's places.
void BlkZeroClassPlaces(UInt8* b, bool is2D) {
  // Clears four bytes at a record offset within the class block. The writer and the reader both
  // use this list, so a new handle place in the class block has to be added here or a stale value
  // could travel through a document.
  auto zero = [b](Size recordOffset) { std::memset(b + (recordOffset - kClassBlock), 0, 4); };
  if (is2D) {
    zero(kValueLabelFills);
    zero(kValueLabelStyles);
    zero(kValueLabelFormat);
    for (int i = 0; i < 2; ++i) {
      zero(kAxisLabels2D + i * kAxisTextBlockSize + kTextBlockFormat);
      zero(kAxisTitles2D + i * kAxisTitleSize + kTextBlockFormat);
      zero(kAxisTitles2D + i * kAxisTitleSize + kTitleText);
    }
    return;
  }
  for (int i = 0; i < 3; ++i) {
    zero(kAxisLabels3D + i * kAxisTextBlockSize + kTextBlockFormat);
    zero(kAxisTitles3D + i * kAxisTitleSize + kTextBlockFormat);
    zero(kAxisTitles3D + i * kAxisTitleSize + kTitleText);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

OSErr WriteChartLegendBlock(ChartRecordHandle chart, Handle* out) {
  *out = nullptr;
  // The legend ends at 290, but a record shorter than the 2D base is refused as incomplete, since
  // its class block is not there yet.
  if (ChartRecordLength(chart) < kChartRecord2DBase) return paramErr;
  const UInt8* legend = reinterpret_cast<UInt8*>(*AsHandle(chart)) + kLegend;
  // Block layout: the 64 legend bytes, a 16-bit count, then for each entry its first 16 bytes and
  // its text with a length before it. Two entries without text take 64 + 2 + 2 x 20 = 106 bytes.
  std::vector<UInt8> bytes(legend, legend + kLegendSize);
  std::memset(bytes.data() + kLegendEntries, 0, 4);
  Handle entries = GetChartLegendEntries(chart);
  const SInt16 count = ChartAttributeCount(entries);
  BlkAppend16(&bytes, count);
  for (SInt16 i = 1; i <= count; ++i) {
    // The address is worked out again on each pass because the table is a relocatable block, and a
    // pointer kept across calls could go stale.
    const UInt8* e =
        reinterpret_cast<UInt8*>(*entries) + kAttributeTableHeader + (i - 1) * kLegendEntrySize;
    bytes.insert(bytes.end(), e, e + kLegendEntryText);
    BlkAppendHandle(&bytes, GetLegendEntry(entries, i).text);
  }
  return BlkToHandle(bytes, out);
}

// Reads the whole block into a new entry table first and touches the chart only once nothing can
// fail, so a bad block or a failed allocation leaves the old legend in place. Bytes after the
// legend are allowed; used tells the caller how many were taken.
OSErr ReadChartLegendBlock(ChartArea* area, const void* bytes, Size length, bool swapped,
                           ChartRecordHandle chart, Size* used) {
  if (used) *used = 0;
  if (ChartRecordLength(chart) < kChartRecord2DBase) return paramErr;
  // Nil bytes become an empty input, so the first read fails and the answer is kChartErrBadBlock.
  // The reader is told the byte order, so counts and lengths arrive in host order; fields inside
  // taken bytes must still be turned by hand.
  BlkReader r{static_cast<const UInt8*>(bytes), bytes ? length : 0, swapped};
  const UInt8* stored = nullptr;
  SInt16 count = 0;
  // Each entry takes at least its 16 bytes and a length.
  if (!r.Take(kLegendSize, &stored) || !r.Read16(&count) || count < 0 ||
      count > r.left / (kLegendEntryText + 4))
    return kChartErrBadBlock;
  Handle entries = nullptr;
  OSErr err = NewLegendEntries(area, count, &entries);
  if (err != noErr) return err;
  for (SInt16 i = 1; i <= count; ++i) {
    const UInt8* e = nullptr;
    Handle text = nullptr;
    err = noErr;
    // ReadHandle reports its own failure through err, for instance when no handle can be made. If
    // err is still noErr, the bytes themselves ran out or made no sense. Texts read earlier are
    // already in the table, so the table is the one thing to dispose of.
    if (!r.Take(kLegendEntryText, &e) || !r.ReadHandle(&text, &err)) {
      DisposeLegendEntries(area, &entries);
      return err != noErr ? err : OSErr(kChartErrBadBlock);
    }
    UInt8 fill[kFillSize];
    // Copied out because the swap works in place and the source bytes belong to the caller.
    std::memcpy(fill, e, kFillSize);
    if (swapped) BlkSwapFill(fill);
    ChartLegendEntry entry;
    entry.swatch = ReadChartFill(fill);
    entry.customText = e[kLegendEntryCustomText];
    entry.text = text;
    SetLegendEntry(entries, i, entry);
  }
  UInt8 legend[kLegendSize];
  std::memcpy(legend, stored, kLegendSize);
  if (swapped) BlkSwapLegend(legend);
  std::memset(legend + kLegendEntries, 0, 4);
  // The old table is detached from the record before it is freed, so the record never refers to a
  // disposed handle. The new one is attached after the bytes are copied, since the copy overwrites
  // its place.
  Handle old = GetChartLegendEntries(chart);
  ChartSetHandleField(chart, kLegend + kLegendEntries, nullptr);
  DisposeLegendEntries(area, &old);
  std::memcpy(reinterpret_cast<UInt8*>(*AsHandle(chart)) + kLegend, legend, kLegendSize);
  ChartSetHandleField(chart, kLegend + kLegendEntries, entries);
  if (used) *used = length - r.left;
  return noErr;
}

// Stores from offset 334 to the end of the base layout: 644 - 334 = 310 bytes for a 2D chart, 938
// - 334 = 604 for a 3D one. The titles, formats and value-label tables belonging to the places are
// not included; the caller stores those separately.
OSErr WriteChartClassBlock(ChartRecordHandle chart, Handle* out) {
  *out = nullptr;
  const bool is2D = ChartIs2D(chart);
  const Size end = is2D ? kChartRecord2DBase : kChartRecord3DBase;
  if (ChartRecordLength(chart) < end) return paramErr;
  const UInt8* block = reinterpret_cast<UInt8*>(*AsHandle(chart)) + kClassBlock;
  std::vector<UInt8> bytes(block, block + (end - kClassBlock));
  BlkZeroClassPlaces(bytes.data(), is2D);
  // Only the 2D layout has a real here. In a 3D block the same offset falls inside the second
  // axis, so converting it would spoil that axis.
  if (is2D) {
    UInt8* cross = bytes.data() + (kCrossValue - kClassBlock);
    const extended80 x = platform::DoubleToX80(platform::ReadBEDouble(cross));
    std::memcpy(cross, x.bytes, 10);
  }
  return BlkToHandle(bytes, out);
}

// The kind of chart comes from the record and not from the block, and the length must match it
// exactly: a 310-byte block for a 3D chart is refused. The record must also have been grown to its
// full length beforehand.
OSErr ReadChartClassBlock(const void* bytes, Size length, bool swapped, ChartRecordHandle chart) {
  const bool is2D = ChartIs2D(chart);
  const Size size = (is2D ? kChartRecord2DBase : kChartRecord3DBase) - kClassBlock;
  if (!bytes || length != size) return kChartErrBadBlock;
  if (ChartRecordLength(chart) < kClassBlock + size) return paramErr;
  std::vector<UInt8> block(static_cast<const UInt8*>(bytes),
                           static_cast<const UInt8*>(bytes) + size);
  if (swapped) BlkSwapClassBlock(block.data(), is2D);
  // Stored places are cleared even if the document holds something there, so the four bytes in the
  // record stay 0 as the layout requires.
  BlkZeroClassPlaces(block.data(), is2D);
  if (is2D) {
    UInt8* cross = block.data() + (kCrossValue - kClassBlock);
    extended80 x;
    std::memcpy(x.bytes, cross, 10);
    platform::WriteBEDouble(cross, platform::X80ToDouble(x));
    cross[8] = 0;
    cross[9] = 0;
  }
  // The record's own handles stay: only the stored bytes are replaced.
  UInt8* into = reinterpret_cast<UInt8*>(*AsHandle(chart)) + kClassBlock;
  std::memcpy(into, block.data(), size_t(size));
  return noErr;
}

// ---------------------------------------------------------------------------

OSErr WriteChartHeaderBlock(ChartRecordHandle chart, Handle* out) {
  *out = nullptr;
  if (ChartRecordLength(chart) < kChartRecord2DBase) return paramErr;
  // Works on the chart itself, so it must come before the bytes are copied. The format handles do
  // not go out with this block; their texts have to be in the label options' string fields by
  // then.
  LabelOptionsToDocument(chart);
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*AsHandle(chart)),
                           reinterpret_cast<UInt8*>(*AsHandle(chart)) + kChartHeaderBlockSize);
  for (Size place : {kLabelOptions + kLabelFormat, kLabelOptions + kLabelFormat2})
    std::memset(bytes.data() + place, 0, 4);
  // The held double takes the first 8 of the 10 bytes; the extended value fills all ten, so
  // nothing around it moves.
  for (Size real : BlkkRealFields) {
    const extended80 x = platform::DoubleToX80(platform::ReadBEDouble(bytes.data() + real));
    std::memcpy(bytes.data() + real, x.bytes, 10);
  }
  return BlkToHandle(bytes, out);
}

OSErr ReadChartHeaderBlock(ChartArea* area, const void* bytes, Size length, bool swapped,
                           ChartRecordHandle chart) {
  if (!bytes || (length != kChartHeaderBlockSize && length != kChartOldHeaderBlockSize))
    return kChartErrBadBlock;
  if (ChartRecordLength(chart) < kChartRecord2DBase) return paramErr;
  // Zero-filled so that the short form, 126 bytes, leaves defined values in the rest of the
  // buffer.
  UInt8 block[kChartHeaderBlockSize] = {};
  std::memcpy(block, bytes, size_t(length));
  if (swapped) {
    for (const BlkFieldSpan& f : BlkkHeaderFields) {
      // The last listed field ends at 122 + 4 = 126, so both stored forms hold the whole list. The
      // test matters for an entry added beyond that, which the old form would not contain.
      if (f.offset + f.width <= length) BlkReverse(block + f.offset, f.width);
    }
  }
  // Must follow the swap, as the conversion expects big-endian bytes. The two bytes left over are
  // cleared to give the held form of a real.
  for (Size real : BlkkRealFields) {
    extended80 x;
    std::memcpy(x.bytes, block + real, 10);
    double value = platform::X80ToDouble(x);
    platform::WriteBEDouble(block + real, value);
    block[real + 8] = 0;
    block[real + 9] = 0;
  }
  // The label intervals lie at 126 and 127, just past the old form, so they are set to 1 here and
  // the copy below takes 128 bytes. The record's two automatic flags at 128 and 129 keep their
  // present values.
  if (length == kChartOldHeaderBlockSize) {
    block[kCategoryLabelInterval] = 1;
    block[kSeriesLabelInterval] = 1;
  }
  // The old format texts are freed while the record can still reach them. The places are then set
  // to nil, and only after that are the options built anew, from defaults for the old form or from
  // the stored bytes for the current one.
  DisposeLabelOptionTexts(chart);
  std::memcpy(*AsHandle(chart), block, size_t(length == kChartOldHeaderBlockSize ? 128 : length));
  for (Size place : {kLabelOptions + kLabelFormat, kLabelOptions + kLabelFormat2})
    ChartSetHandleField(chart, place, nullptr);
  if (length == kChartOldHeaderBlockSize) {
    InitLabelOptions(chart);
  } else {
    LabelOptionsFromDocument(area, chart);
  }
  return noErr;
}

// ---------------------------------------------------------------------------

OSErr WriteChartValueTableBlock(ChartValueTableHandle table, Handle* out) {
  *out = nullptr;
  if (!table || GetHandleSize(AsHandle(table)) < kValueTableHeader) return paramErr;
  const Size size = GetHandleSize(AsHandle(table));
  // The held table is already in stored order and is copied whole, with the texts added behind it
  // in entry order. The reader expects them right after count x entry size bytes, so the handle
  // must be exactly as long as its header and entries.
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*AsHandle(table)),
                           reinterpret_cast<UInt8*>(*AsHandle(table)) + size);
  const SInt16 type = ChartValueTableType(table);
  const SInt32 count = ChartValueTableCount(table);
  if (type == kChartValueTypeText) {
    for (SInt32 i = 1; i <= count; ++i) {
      ChartTableValue v;
      GetChartValue(nullptr, i, &v, table);
      BlkAppendHandle(&bytes, v.handle);
    }
  }
  return BlkToHandle(bytes, out);
}

OSErr ReadChartValueTableBlock(ChartArea* area, const void* bytes, Size length, bool swapped,
                               ChartValueTableHandle* out, Size* used) {
  *out = nullptr;
  if (used) *used = 0;
  BlkReader r{static_cast<const UInt8*>(bytes), bytes ? length : 0, swapped};
  SInt16 type = 0, size = 0;
  SInt32 count = 0;
  if (!r.Read16(&type) || !r.Read16(&size) || !r.Read32(&count)) return kChartErrBadBlock;
  // The entry size must be the one the type gives (an alpha entry 1 to 256).
  const bool sizeOk = type == kChartValueTypeAlpha
                          ? (size >= 1 && size <= kChartMaxTextEntrySize)
                          : (size == ChartValueEntrySize(area, type, 0) && size > 0);
  // The size is tested first, so the division never meets 0. Dividing, instead of multiplying
  // count by size, also keeps a huge count from overflowing: with 11 bytes left and entries of 4,
  // at most 2 are accepted.
  if (!sizeOk || count < 0 || count > r.left / size) return kChartErrBadBlock;
  const UInt8* entries = nullptr;
  if (!r.Take(Size(count) * size, &entries)) return kChartErrBadBlock;
  ChartValueTableHandle table = nullptr;
  // An alpha entry has a length byte before its characters, so a size of 21 asks for 20
  // characters. The table made here must have the entry size of the document, as the entries are
  // copied over in one piece.
  OSErr err = NewChartValueTable(area, SInt16(type == kChartValueTypeAlpha ? size - 1 : 0), type,
                                 count, &table);
  if (err != noErr) return err;
  UInt8* into = reinterpret_cast<UInt8*>(*AsHandle(table)) + kValueTableHeader;
  if (count > 0) std::memcpy(into, entries, size_t(count) * size_t(size));
  if (swapped) BlkSwapValueEntries(into, type, size, count);
  // Handle places hold 0 whatever the document carried.
  for (SInt32 i = 0; i < count; ++i) {
    // A text entry's place follows its 2-byte length; a picture entry starts with its place.
    if (type == kChartValueTypeText) std::memset(into + Size(i) * size + 2, 0, 4);
    if (type == kChartValueTypePicture) std::memset(into + Size(i) * size, 0, 4);
  }
  if (type == kChartValueTypeText) {
    for (SInt32 i = 1; i <= count; ++i) {
      Handle text = nullptr;
      err = noErr;
      if (!r.ReadHandle(&text, &err)) {
        DisposeChartValueTable(area, &table);
        return err != noErr ? err : OSErr(kChartErrBadBlock);
      }
      ChartTableValue v;
      // The entry is fetched first so that the stored text length survives when the entry is
      // written back with its new handle.
      GetChartValue(area, i, &v, table);
      v.handle = text;
      SetChartValue(area, i, v, table);
    }
  }
  *out = table;
  if (used) *used = length - r.left;
  return noErr;
}

// ---------------------------------------------------------------------------

OSErr WriteChartLabelTableBlock(ChartLabelTableHandle table, Handle* out) {
  *out = nullptr;
  if (!table) return paramErr;
  // Each series is its source, its formula and its value table block, the last two with a length
  // before them. A series with neither takes 2 + 4 + 4 = 10 bytes, the minimum the reader counts
  // on.
  std::vector<UInt8> bytes;
  const SInt16 count = ChartLabelTableCount(table);
  BlkAppend16(&bytes, count);
  for (SInt16 i = 1; i <= count; ++i) {
    const ChartSeriesEntry e = GetSeriesEntry(table, i);
    BlkAppend16(&bytes, e.source);
    BlkAppendHandle(&bytes, e.formula);
    Handle values = nullptr;
    if (e.values) {
      const OSErr err = WriteChartValueTableBlock(e.values, &values);
      if (err != noErr) return err;
    }
    BlkAppendHandle(&bytes, values);
    // The block was a temporary one and its bytes have been appended by now.
    if (values) DisposeHandle(values);
  }
  return BlkToHandle(bytes, out);
}

OSErr ReadChartLabelTableBlock(ChartArea* area, const void* bytes, Size length, bool swapped,
                               ChartLabelTableHandle* out, Size* used) {
  *out = nullptr;
  if (used) *used = 0;
  BlkReader r{static_cast<const UInt8*>(bytes), bytes ? length : 0, swapped};
  SInt16 count = 0;
  // Each series takes at least 10 bytes (source and two lengths).
  if (!r.Read16(&count) || count < 0 || count > r.left / 10) return kChartErrBadBlock;
  ChartLabelTableHandle table = nullptr;
  OSErr err = NewChartLabelTable(area, count, &table);
  if (err != noErr) return err;
  for (SInt16 i = 1; i <= count; ++i) {
    ChartSeriesEntry entry;
    SInt32 valuesLength = 0;
    const UInt8* values = nullptr;
    err = noErr;
    bool ok = r.Read16(&entry.source) && r.ReadHandle(&entry.formula, &err);
    if (ok) ok = r.Read32(&valuesLength);
    // A length of -1 means the series has no values. An empty value table is different: it still
    // has its 8-byte header, so its length is 8.
    if (ok && valuesLength != -1) {
      ok = valuesLength >= 0 && r.Take(valuesLength, &values);
      Size taken = 0;
      if (ok) {
        err = ReadChartValueTableBlock(area, values, valuesLength, swapped, &entry.values, &taken);
        // The nested block must use up its length exactly; bytes left over mean the length and the
        // contents disagree, and the table is refused.
        ok = err == noErr && taken == valuesLength;
      }
    }
    // The entry is stored before ok is looked at, so that a formula or values read just before a
    // failure belong to the table and are disposed of with it.
    SetSeriesEntry(table, i, entry);
    if (!ok) {
      DisposeChartLabelTable(area, &table);
      return err != noErr ? err : OSErr(kChartErrBadBlock);
    }
  }
  *out = table;
  if (used) *used = length - r.left;
  return noErr;
}

// ---------------------------------------------------------------------------

OSErr WriteChartAttributeTableBlock(Handle table, Handle* out) {
  *out = nullptr;
  if (!table || !*table) return paramErr;
  // HandToHand replaces the handle it is given with a new one holding the same bytes, so it gets a
  // copy of the variable. The entries contain no handle places and are held in stored order, so a
  // plain duplicate is the finished block.
  Handle copy = table;
  const OSErr err = HandToHand(&copy);
  if (err != noErr) return err;
  *out = copy;
  return noErr;
}

OSErr ReadChartAttributeTableBlock(ChartAttributeKind kind, const void* bytes, Size length,
                                   bool swapped, Handle* out, Size* used) {
  *out = nullptr;
  if (used) *used = 0;
  BlkReader r{static_cast<const UInt8*>(bytes), bytes ? length : 0, swapped};
  const Size entrySize = BlkAttributeEntrySize(kind);
  SInt16 count = 0;
  const UInt8* entries = nullptr;
  // The count is checked by division before any multiplication or allocation. Three fills need 2 +
  // 3 x 14 = 44 bytes.
  if (!r.Read16(&count) || count < 0 || count > r.left / entrySize ||
      !r.Take(count * entrySize, &entries))
    return kChartErrBadBlock;
  Handle table = ChartNewLockedHandle(kAttributeTableHeader + count * entrySize);
  // MemError may already read noErr here; memFullErr then makes sure the caller does not take a
  // nil table for success.
  if (!table) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  ChartForgetSlots(table);
  UInt8* into = reinterpret_cast<UInt8*>(*table);
  // The count is in host order after Read16, so it is written big-endian whatever order the
  // document had. The entries were copied raw and are turned below if needed.
  platform::WriteBE16(into, UInt16(count));
  if (count > 0) std::memcpy(into + kAttributeTableHeader, entries, size_t(count * entrySize));
  if (swapped) {
    for (SInt16 i = 0; i < count; ++i)
      BlkSwapAttributeEntry(kind, into + kAttributeTableHeader + i * entrySize);
  }
  *out = table;
  if (used) *used = length - r.left;
  return noErr;
}
