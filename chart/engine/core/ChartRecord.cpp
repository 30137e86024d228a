/*
 * Builds, copies, resizes and frees chart records and the tables they own. Numbers sit in the
 * blocks in big-endian form at fixed offsets; handles sit in slots looked up by block and offset,
 * with 0 in the block's own four bytes. Creation writes defaults, takes over the caller's data and
 * then lets the chart type add its part by message; copying and disposal deal with the shared
 * parts here and message the type for its tail. Slots must be forgotten when a block is freed or
 * cut, or a later block could inherit them.
 */
#include "chart/engine/core/ChartRecord.h"

#include <cmath>
#include <cstring>

#include "chart/base/ChartHandles.h"
#include "chart/base/ChartStrings.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/ChartDates.h"
#include "chart/engine/core/ChartMessages.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

using namespace chartrec;
using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadBEDouble;
using platform::WriteBE16;
using platform::WriteBE32;
using platform::WriteBEDouble;

namespace {

// Used after a failed allocation. Should the Memory Manager report no error all the same,
// memFullErr is returned, so callers do not take the failure for success.
OSErr RecLastMemError() {
  const OSErr err = MemError();
  return err != noErr ? err : OSErr(memFullErr);
}

// A null handle and a handle whose block is gone both count as 0 bytes, which makes RecFits refuse
// a read or write of one byte or more.
Size RecBlockSize(Handle h) { return (h && *h) ? GetHandleSize(h) : 0; }

// The test the field accessors below rest on. The range may touch the block's end: in a block of
// 12 bytes, 4 bytes at offset 8 fit and 4 at offset 9 do not.
bool RecFits(Handle h, Size offset, Size width) {
  return offset >= 0 && width >= 0 && offset + width <= RecBlockSize(h);
}

// No check here: the caller must have tested the handle with RecFits or its like. The address
// holds only while the block stays where it is, so it has to be fetched again after a resize.
UInt8* RecBytes(Handle h) { return reinterpret_cast<UInt8*>(*h); }

// A new cleared block; nil and the error when memory is short. Any places a
// freed block at the same address left are dropped.
Handle RecNewBlock(Size size, OSErr* err) {
  Handle h = ChartNewLockedHandle(size);
  if (!h) {
    *err = RecLastMemError();
    return nullptr;
  }
  ChartForgetSlots(h);
  *err = noErr;
  return h;
}

// Frees the block alone. Handles in its slots are not disposed of, so their owners must have freed
// them first; the slots are forgotten while the handle can still name them.
void RecFreeBlock(Handle* h) {
  if (!h || !*h) return;
  ChartForgetSlots(*h);
  ChartDisposeHandle(h);
}

// A null or too short table counts as having no entries, which lets loops over the count run zero
// times without a separate null test.
SInt16 RecCount16(Handle table) {
  return RecFits(table, 0, 2) ? SInt16(ReadBE16(RecBytes(table))) : SInt16(0);
}

// Grows or shrinks a {int16 count; entries} table; bytes added are cleared.
OSErr RecSetTableCount(Handle table, SInt16 count, Size entrySize) {
  if (!table || count < 0) return paramErr;
  // Taken before the resize, as the block's size afterwards no longer tells whether entries were
  // cut.
  const Size oldSize = RecBlockSize(table);
  const OSErr err = ChartResizeHandleClear(table, kAttributeTableHeader + Size(count) * entrySize);
  if (err != noErr) return err;
  ChartHLock(table);
  // Slots past the new end are dropped, or a later growth would show old handles in entries that
  // should be empty. The handles themselves are not disposed of: a caller that cuts entries owning
  // texts frees those first, as UpdateLegendTexts does.
  if (oldSize > RecBlockSize(table)) ChartForgetSlotsFrom(table, RecBlockSize(table));
  WriteBE16(RecBytes(table), UInt16(count));
  return noErr;
}

OSErr RecNewTable(SInt16 count, Size entrySize, Handle* out) {
  *out = nullptr;
  if (count < 0) return paramErr;
  OSErr err = noErr;
  // The block comes cleared, so the new entries hold zeros; a count of 0 gives just the header.
  Handle h = RecNewBlock(kAttributeTableHeader + Size(count) * entrySize, &err);
  if (!h) return err;
  WriteBE16(RecBytes(h), UInt16(count));
  *out = h;
  return noErr;
}

// Indexes start at 1. The third entry of a table with 14-byte entries begins 2 * 14 = 28 bytes
// after the header. The index is not checked here.
Size RecEntryOffset(SInt16 index, Size entrySize) {
  return kAttributeTableHeader + Size(index - 1) * entrySize;
}

// Entry index (from 1) of an attribute or legend table, or null when the
// index is outside the table's count or the entry outside its block.
UInt8* RecEntry(Handle table, SInt16 index, Size entrySize) {
  const Size offset = RecEntryOffset(index, entrySize);
  if (index < 1 || index > RecCount16(table) || !RecFits(table, offset, entrySize)) return nullptr;
  return RecBytes(table) + offset;
}

// The class block's handle places.
struct RecClassPlaces {
  Size places[16];
  int count;
};

// The single list of handle fields in the class block, read by both the copy and the disposal. A
// handle field added to the block but not here would be left out of copies and not freed with the
// chart.
RecClassPlaces RecPlacesOf(bool is2D) {
  RecClassPlaces p{};
  auto add = [&p](Size offset) { p.places[p.count++] = offset; };
  if (is2D) {
    add(kValueLabelFills);
    add(kValueLabelStyles);
    add(kValueLabelFormat);
    for (int i = 0; i < 2; ++i) add(kAxisLabels2D + i * kAxisTextBlockSize + kTextBlockFormat);
    for (int i = 0; i < 2; ++i) add(kAxisTitles2D + i * kAxisTitleSize + kTextBlockFormat);
    for (int i = 0; i < 2; ++i) add(kAxisTitles2D + i * kAxisTitleSize + kTitleText);
  } else {
    for (int i = 0; i < 3; ++i) add(kAxisLabels3D + i * kAxisTextBlockSize + kTextBlockFormat);
    for (int i = 0; i < 3; ++i) add(kAxisTitles3D + i * kAxisTitleSize + kTextBlockFormat);
    for (int i = 0; i < 3; ++i) add(kAxisTitles3D + i * kAxisTitleSize + kTitleText);
  }
  return p;
}

// The field is emptied before the handle is freed, so the record does not refer to a dead block in
// between.
void RecDisposeField(ChartRecordHandle chart, Size offset) {
  Handle h = ChartGetHandleField(chart, offset);
  ChartSetHandleField(chart, offset, nullptr);
  ChartDisposeHandle(&h);
}

void RecWriteTextBlockDefaults(UInt8* block) {
  block[kTextBlockPosition] = 1;
  block[kTextBlockOrientation] = 0;
  WriteChartTextStyle(block + kTextBlockStyle, DefaultChartTextStyle());
}

void RecWriteAxisDefaults(UInt8* axis) {
  axis[kAxisOption] = 0;
  axis[kAxisTickOption] = 3;
  WriteChartLine(axis + kAxisLine, DefaultChartLine());
}

// Byte 0 is the shown flag and the line starts at byte 2; byte 1 keeps what it had.
void RecWriteGridDefaults(UInt8* grid, UInt8 shown) {
  grid[0] = shown;
  WriteChartLine(grid + 2, DefaultChartLine());
}

// Differs from InitSolidFill in the value, 0 against 10000. It serves as the starting fill of the
// legend, the 2D plot and the 3D walls, and of new series fills when there are no area defaults to
// take.
ChartFill RecBlackFillValue0() {
  ChartFill fill;
  fill.kind = 1;
  fill.value = 0;
  return fill;
}

// Disposes what the record owns; sendDispose says whether the type frees
// its tail (not for a copy whose type never copied it).
void RecDisposeRecordContents(ChartArea* area, ChartRecordHandle chart, bool sendDispose) {
  // Each owned part is detached from the record before it is freed, and the type's dispose message
  // comes last. A handler therefore sees a record whose shared tables are already gone and should
  // rely on its own tail alone. The record's block is left to the caller.
  DisposeLabelOptionTexts(chart);
  ChartLabelTableHandle series = GetChartSeries(chart);
  ChartSetHandleField(chart, kSeries, nullptr);
  DisposeChartLabelTable(area, &series);
  ChartValueTableHandle categories = GetChartCategories(chart);
  ChartSetHandleField(chart, kCategories, nullptr);
  DisposeChartValueTable(area, &categories);
  ChartValueTableHandle titles = GetChartSeriesTitles(chart);
  ChartSetHandleField(chart, kSeriesTitles, nullptr);
  DisposeChartValueTable(area, &titles);
  for (Size place : {kSeriesFills, kSeriesLines}) {
    Handle h = ChartGetHandleField(chart, place);
    ChartSetHandleField(chart, place, nullptr);
    DisposeHandleAndClear(area, &h);
  }
  Handle legend = GetChartLegendEntries(chart);
  ChartSetHandleField(chart, kLegend + kLegendEntries, nullptr);
  DisposeLegendEntries(area, &legend);
  // A shorter record has no complete class block to walk.
  if (ChartRecordLength(chart) >= kChartRecord2DBase) {
    const RecClassPlaces places = RecPlacesOf(ChartIs2D(chart));
    for (int i = 0; i < places.count; ++i) RecDisposeField(chart, places.places[i]);
  }
  if (sendDispose) SendChartMessage(area, kChartMsgDispose, 0, nullptr, chart);
}

// The copy's field must be empty on entry, since an old handle would be replaced without being
// freed. On an error it stays empty, so disposing of the half-made copy cannot free the source's
// handle.
OSErr RecDuplicateField(ChartRecordHandle source, ChartRecordHandle copy, Size offset) {
  Handle h = nullptr;
  const OSErr err = ChartCopyHandleOrNil(ChartGetHandleField(source, offset), &h);
  if (err != noErr) return err;
  ChartSetHandleField(copy, offset, h);
  return noErr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Small records.

ChartFill ReadChartFill(const void* bytes) {
  const auto* b = static_cast<const UInt8*>(bytes);
  ChartFill fill;
  fill.kind = b[0];
  fill.spare = b[1];
  fill.color = SInt32(ReadBE32(b + 2));
  // Bytes 6 and 7 are read twice, as the value and as the start of the 8-byte pattern; kind 2
  // makes the pattern count, other kinds the value. A fill written with value 10000 reads back
  // with a pattern that starts 0x27, 0x10.
  fill.value = SInt16(ReadBE16(b + 6));
  std::memcpy(fill.pattern, b + 6, 8);
  return fill;
}

void WriteChartFill(void* bytes, const ChartFill& fill) {
  auto* b = static_cast<UInt8*>(bytes);
  b[0] = fill.kind;
  b[1] = fill.spare;
  WriteBE32(b + 2, UInt32(fill.color));
  if (fill.kind == 2) {
    std::memcpy(b + 6, fill.pattern, 8);
  } else {
    // The six bytes behind the value are zeroed, so no remains of an earlier pattern stay in the
    // record.
    std::memset(b + 6, 0, 8);
    WriteBE16(b + 6, UInt16(fill.value));
  }
}

ChartLine ReadChartLine(const void* bytes) {
  const auto* b = static_cast<const UInt8*>(bytes);
  ChartLine line;
  line.fill = ReadChartFill(b);
  line.width = SInt16(ReadBE16(b + kFillSize));
  return line;
}

void WriteChartLine(void* bytes, const ChartLine& line) {
  auto* b = static_cast<UInt8*>(bytes);
  WriteChartFill(b, line.fill);
  WriteBE16(b + kFillSize, UInt16(line.width));
}

ChartTextStyle ReadChartTextStyle(const void* bytes) {
  const auto* b = static_cast<const UInt8*>(bytes);
  ChartTextStyle style;
  style.font = SInt16(ReadBE16(b));
  style.size = SInt16(ReadBE16(b + 2));
  style.face = SInt16(ReadBE16(b + 4));
  style.color = SInt32(ReadBE32(b + 6));
  return style;
}

void WriteChartTextStyle(void* bytes, const ChartTextStyle& style) {
  auto* b = static_cast<UInt8*>(bytes);
  WriteBE16(b, UInt16(style.font));
  WriteBE16(b + 2, UInt16(style.size));
  WriteBE16(b + 4, UInt16(style.face));
  WriteBE32(b + 6, UInt32(style.color));
}

Rect ReadChartRect(const void* bytes) {
  const auto* b = static_cast<const UInt8*>(bytes);
  Rect r;
  r.top = SInt16(ReadBE16(b));
  r.left = SInt16(ReadBE16(b + 2));
  r.bottom = SInt16(ReadBE16(b + 4));
  r.right = SInt16(ReadBE16(b + 6));
  return r;
}

void WriteChartRect(void* bytes, const Rect& r) {
  auto* b = static_cast<UInt8*>(bytes);
  WriteBE16(b, UInt16(r.top));
  WriteBE16(b + 2, UInt16(r.left));
  WriteBE16(b + 4, UInt16(r.bottom));
  WriteBE16(b + 6, UInt16(r.right));
}

double ReadChartReal(const void* bytes) { return ReadBEDouble(bytes); }

void WriteChartReal(void* bytes, double value) {
  auto* b = static_cast<UInt8*>(bytes);
  WriteBEDouble(b, value);
  // A real takes ten bytes in the record, but the double fills eight; the last two are set to 0.
  // ChartGetReal and ChartSetReal check for the full ten.
  b[8] = 0;
  b[9] = 0;
}

void InitSolidFill(ChartArea*, ChartFill* fill) {
  *fill = ChartFill{};
  fill->kind = 1;
  fill->color = 0;
  fill->value = 10000;
}

ChartLine DefaultChartLine() {
  ChartLine line;
  InitSolidFill(nullptr, &line.fill);
  line.width = 256;
  return line;
}

ChartTextStyle DefaultChartTextStyle() { return ChartTextStyle{}; }

// ---------------------------------------------------------------------------
// Field access.

Size ChartRecordLength(ChartRecordHandle chart) { return RecBlockSize(AsHandle(chart)); }

// These accessors share one rule: a field that does not lie wholly inside the block reads as 0 or
// a default value, and a write to it is dropped. A caller thus cannot tell a missing field from a
// zero one, and a record without a type's tail can still be asked for fields in it.
UInt8 ChartGetByte(ChartRecordHandle chart, Size offset) {
  return RecFits(AsHandle(chart), offset, 1) ? RecBytes(AsHandle(chart))[offset] : UInt8(0);
}
void ChartSetByte(ChartRecordHandle chart, Size offset, UInt8 value) {
  if (RecFits(AsHandle(chart), offset, 1)) RecBytes(AsHandle(chart))[offset] = value;
}
SInt16 ChartGet16(ChartRecordHandle chart, Size offset) {
  return RecFits(AsHandle(chart), offset, 2) ? SInt16(ReadBE16(RecBytes(AsHandle(chart)) + offset))
                                             : SInt16(0);
}
void ChartSet16(ChartRecordHandle chart, Size offset, SInt16 value) {
  if (RecFits(AsHandle(chart), offset, 2))
    WriteBE16(RecBytes(AsHandle(chart)) + offset, UInt16(value));
}
SInt32 ChartGet32(ChartRecordHandle chart, Size offset) {
  return RecFits(AsHandle(chart), offset, 4) ? SInt32(ReadBE32(RecBytes(AsHandle(chart)) + offset))
                                             : SInt32(0);
}
void ChartSet32(ChartRecordHandle chart, Size offset, SInt32 value) {
  if (RecFits(AsHandle(chart), offset, 4))
    WriteBE32(RecBytes(AsHandle(chart)) + offset, UInt32(value));
}
double ChartGetReal(ChartRecordHandle chart, Size offset) {
  return RecFits(AsHandle(chart), offset, 10) ? ReadChartReal(RecBytes(AsHandle(chart)) + offset)
                                              : 0.0;
}
void ChartSetReal(ChartRecordHandle chart, Size offset, double value) {
  if (RecFits(AsHandle(chart), offset, 10))
    WriteChartReal(RecBytes(AsHandle(chart)) + offset, value);
}
Rect ChartGetRect(ChartRecordHandle chart, Size offset) {
  return RecFits(AsHandle(chart), offset, 8) ? ReadChartRect(RecBytes(AsHandle(chart)) + offset)
                                             : Rect{0, 0, 0, 0};
}
void ChartSetRect(ChartRecordHandle chart, Size offset, const Rect& r) {
  if (RecFits(AsHandle(chart), offset, 8)) WriteChartRect(RecBytes(AsHandle(chart)) + offset, r);
}
ChartFill ChartGetFill(ChartRecordHandle chart, Size offset) {
  return RecFits(AsHandle(chart), offset, kFillSize)
             ? ReadChartFill(RecBytes(AsHandle(chart)) + offset)
             : ChartFill{};
}
void ChartSetFill(ChartRecordHandle chart, Size offset, const ChartFill& fill) {
  if (RecFits(AsHandle(chart), offset, kFillSize))
    WriteChartFill(RecBytes(AsHandle(chart)) + offset, fill);
}
ChartLine ChartGetLineAt(ChartRecordHandle chart, Size offset) {
  return RecFits(AsHandle(chart), offset, kLineSize)
             ? ReadChartLine(RecBytes(AsHandle(chart)) + offset)
             : ChartLine{};
}
void ChartSetLineAt(ChartRecordHandle chart, Size offset, const ChartLine& line) {
  if (RecFits(AsHandle(chart), offset, kLineSize))
    WriteChartLine(RecBytes(AsHandle(chart)) + offset, line);
}
ChartTextStyle ChartGetTextStyleAt(ChartRecordHandle chart, Size offset) {
  return RecFits(AsHandle(chart), offset, kTextStyleSize)
             ? ReadChartTextStyle(RecBytes(AsHandle(chart)) + offset)
             : ChartTextStyle{};
}
void ChartSetTextStyleAt(ChartRecordHandle chart, Size offset, const ChartTextStyle& style) {
  if (RecFits(AsHandle(chart), offset, kTextStyleSize))
    WriteChartTextStyle(RecBytes(AsHandle(chart)) + offset, style);
}
// The handle comes from the slot at this offset, not from the block's bytes, which
// ChartSetHandleField keeps at 0.
Handle ChartGetHandleField(ChartRecordHandle chart, Size offset) {
  return ChartGetSlot(AsHandle(chart), offset);
}
// The handle that was there is not freed; a caller that replaces an owned one disposes of it
// first. With 0 in the bytes, a plain memcpy of the record carries no handle along, and the copy
// routines count on that.
void ChartSetHandleField(ChartRecordHandle chart, Size offset, Handle h) {
  if (!RecFits(AsHandle(chart), offset, 4)) return;
  WriteBE32(RecBytes(AsHandle(chart)) + offset, 0);
  ChartSetSlot(AsHandle(chart), offset, h);
}

OSErr SetChartRecordLength(ChartRecordHandle chart, Size length) {
  Handle h = AsHandle(chart);
  // The header block is the least a record may shrink to. Bytes gained by growing are cleared.
  if (!ChartIsUsableHandle(h) || length < kChartHeaderBlockSize) return paramErr;
  const OSErr err = ChartResizeHandleClear(h, length);
  if (err != noErr) return err;
  // After a cut, handles in the lost part can no longer be reached through the record, so whoever
  // shortens it must have freed them before.
  ChartForgetSlotsFrom(h, length);
  return noErr;
}

// ---------------------------------------------------------------------------
// Defaults.

void InitLabelOptions(ChartRecordHandle chart) {
  if (!RecFits(AsHandle(chart), kLabelOptions, kLabelOptionsSize)) return;
  // Has to be a step of its own: clearing the bytes would not touch the two format texts, which
  // live in slots. On a new record there is nothing to free.
  DisposeLabelOptionTexts(chart);
  UInt8* o = RecBytes(AsHandle(chart)) + kLabelOptions;
  std::memset(o, 0, kLabelOptionsSize);
  o[kLabelShow] = 7;
  o[kLabelSecond] = 1;
}

OSErr InitChartLegend(ChartArea* area, ChartRecordHandle chart) {
  if (!RecFits(AsHandle(chart), kLegend, kLegendSize)) return paramErr;
  // An earlier table is freed before a new empty one is attached, so the call also works as a
  // reset on a chart that has a legend.
  Handle old = GetChartLegendEntries(chart);
  ChartSetHandleField(chart, kLegend + kLegendEntries, nullptr);
  DisposeLegendEntries(area, &old);
  UInt8* l = RecBytes(AsHandle(chart)) + kLegend;
  std::memset(l, 0, kLegendSize);
  l[kLegendVertical] = 1;
  l[kLegendPlaceH] = 3;
  l[kLegendPlaceV] = 2;
  WriteChartLine(l + kLegendLine, DefaultChartLine());
  WriteChartFill(l + kLegendFill, RecBlackFillValue0());
  WriteChartTextStyle(l + kLegendStyle, DefaultChartTextStyle());
  WriteBE16(l + kLegendMarginH, 8);
  WriteBE16(l + kLegendMarginV, 8);
  WriteBE16(l + kLegendSwatch, 16);
  Handle entries = nullptr;
  // On failure the legend keeps its new defaults but has no entries table; disposal skips a null
  // one.
  const OSErr err = NewLegendEntries(area, 0, &entries);
  if (err != noErr) return err;
  ChartSetHandleField(chart, kLegend + kLegendEntries, entries);
  return noErr;
}

OSErr InitChart2DBlock(ChartArea* area, ChartRecordHandle chart) {
  if (!RecFits(AsHandle(chart), kClassBlock, kChartRecord2DBase - kClassBlock)) return paramErr;
  UInt8* r = RecBytes(AsHandle(chart));
  ChartSet16(chart, kDepthH, 0);
  ChartSet16(chart, kDepthV, 0);
  WriteChartLine(r + kPlotLine, DefaultChartLine());
  WriteChartFill(r + kPlotFill, RecBlackFillValue0());
  for (int axis = 0; axis < 2; ++axis) {
    RecWriteAxisDefaults(r + kAxes2D + axis * kAxisSize);
    RecWriteGridDefaults(r + kGrids2D + (2 * axis) * kGridStyleSize, 0);
    // Grids lie in pairs, two per axis: axis 0 has styles 0 and 1, axis 1 has 2 and 3. Of these
    // four only number 3, the second of axis 1, starts as shown.
    RecWriteGridDefaults(r + kGrids2D + (2 * axis + 1) * kGridStyleSize, axis == 1 ? 1 : 0);
    UInt8* labels = r + kAxisLabels2D + axis * kAxisTextBlockSize;
    RecWriteTextBlockDefaults(labels);
    UInt8* title = r + kAxisTitles2D + axis * kAxisTitleSize;
    // A title begins with the same text block as a label, so the label's defaults are copied and
    // the position alone is changed, from 1 to 0. No handle is shared by this, as slots do not
    // travel with the bytes.
    std::memcpy(title, labels, kAxisTextBlockSize);
    title[kTextBlockPosition] = 0;
  }
  Handle fills = nullptr;
  Handle styles = nullptr;
  // Neither table is attached until both exist. If the second fails, the first is still held by a
  // local variable alone and is freed here.
  OSErr err = NewFillTable(area, 0, &fills);
  if (err == noErr) err = NewTextStyleTable(area, 0, &styles);
  if (err != noErr) {
    ChartDisposeHandle(&fills);
    return err;
  }
  ChartSetHandleField(chart, kValueLabelFills, fills);
  ChartSetHandleField(chart, kValueLabelStyles, styles);
  return noErr;
}

OSErr InitChart3DBlock(ChartArea*, ChartRecordHandle chart) {
  if (!RecFits(AsHandle(chart), kClassBlock, kChartRecord3DBase - kClassBlock)) return paramErr;
  UInt8* r = RecBytes(AsHandle(chart));
  // The number goes in the high 16 bits: 25 is stored as 0x00190000 and 10 as 0x000A0000.
  ChartSet32(chart, kViewAngleH, 25 << 16);
  ChartSet32(chart, kViewAngleV, 10 << 16);
  for (int axis = 0; axis < 3; ++axis) {
    RecWriteAxisDefaults(r + kAxes3D + axis * kAxisSize);
    RecWriteGridDefaults(r + kGrids3D + (2 * axis) * kGridStyleSize, 0);
    // Unlike the 2D defaults, the second grid of each axis starts as shown: styles 1, 3 and 5.
    RecWriteGridDefaults(r + kGrids3D + (2 * axis + 1) * kGridStyleSize, 1);
    UInt8* labels = r + kAxisLabels3D + axis * kAxisTextBlockSize;
    RecWriteTextBlockDefaults(labels);
    UInt8* title = r + kAxisTitles3D + axis * kAxisTitleSize;
    std::memcpy(title, labels, kAxisTextBlockSize);
    title[kTextBlockPosition] = 0;
    // A wall is a line followed directly by its fill.
    UInt8* wall = r + kWalls + axis * kWallSize;
    WriteChartLine(wall, DefaultChartLine());
    WriteChartFill(wall + kLineSize, RecBlackFillValue0());
  }
  return noErr;
}

// ---------------------------------------------------------------------------
// Creation.

OSErr NewChartRecord(ChartArea* area, UInt8 chartType, UInt8 fitMode, const Rect& bounds,
                     SInt16 sourceTable, SInt16 categoryField, SInt16 seriesField,
                     SInt16 valueField, ChartLabelTableHandle series,
                     ChartValueTableHandle categories, ChartValueTableHandle seriesTitles,
                     ChartRecordHandle* out) {
  *out = nullptr;
  // The type decides between the 2D and the 3D block, and with it the length of the record. The
  // block comes cleared, so fields not set below start at 0.
  const bool is2D = ChartTypeIs2D(chartType);
  OSErr err = noErr;
  auto chart = reinterpret_cast<ChartRecordHandle>(
      RecNewBlock(is2D ? kChartRecord2DBase : kChartRecord3DBase, &err));
  if (!chart) return err;
  ChartSetByte(chart, kChartType, chartType);
  ChartSetByte(chart, kChartChanged, 1);
  ChartSetByte(chart, kIs2D, is2D ? 1 : 0);
  ChartSetByte(chart, kFitMode, fitMode);
  ChartSet32(chart, kSelection, 0);
  ChartSetRect(chart, kBounds, bounds);
  ChartSetRect(chart, kPlotRect, Rect{0, 0, 100, 100});
  for (Size b : {kAutoMin, kAutoMax, kAutoMinorStep, kAutoMajorStep}) ChartSetByte(chart, b, 1);
  ChartSet16(chart, kMinorUnit, 1);
  ChartSet16(chart, kMajorUnit, 1);
  ChartSet32(chart, kRecordVersion, kChartRecordVersion);
  ChartSetByte(chart, kCategoryLabelInterval, 1);
  ChartSetByte(chart, kSeriesLabelInterval, 1);
  InitLabelOptions(chart);
  // From here on an error is carried along instead of returned: later steps that could fail are
  // skipped, their fields get null, and one cleanup at the end deals with it.
  err = InitChartLegend(area, chart);
  Handle fills = nullptr;
  Handle lines = nullptr;
  if (err == noErr) err = NewFillTable(area, 0, &fills);
  ChartSetHandleField(chart, kSeriesFills, fills);
  if (err == noErr) err = NewLineTable(area, 0, &lines);
  ChartSetHandleField(chart, kSeriesLines, lines);

  // The first series speaks for the chart: if its values are dates, the value scale is of kind 2;
  // otherwise, and with no series, it is 0.
  bool dateSeries = false;
  if (ChartLabelTableCount(series) >= 1) {
    dateSeries = ChartValueTableType(GetSeriesEntry(series, 1).values) == kChartValueTypeDate;
  }
  ChartSetByte(chart, kValueScaleKind, dateSeries ? 2 : 0);
  ChartSetByte(chart, kSourceIsFields, seriesField != 0 ? 1 : 0);
  ChartSet16(chart, kSourceTable, sourceTable);
  ChartSet16(chart, kCategoryField, categoryField);
  ChartSet16(chart, kSeriesField, seriesField);
  ChartSet16(chart, kValueField, valueField);
  // The three tables are stored, not copied. They become the chart's if the call succeeds, and
  // disposing of the chart then frees them.
  ChartSetHandleField(chart, kSeries, AsHandle(series));
  ChartSetHandleField(chart, kCategories, AsHandle(categories));
  ChartSetHandleField(chart, kSeriesTitles, AsHandle(seriesTitles));

  if (err == noErr) err = is2D ? InitChart2DBlock(area, chart) : InitChart3DBlock(area, chart);
  // Unlocked before the type is asked, because the handler may lengthen the record for its own
  // tail.
  ChartHUnlock(AsHandle(chart));
  if (err == noErr) err = SendChartMessage(area, kChartMsgInit, 0, nullptr, chart);
  if (err != noErr) {
    // The data stay the caller's.
    ChartSetHandleField(chart, kSeries, nullptr);
    ChartSetHandleField(chart, kCategories, nullptr);
    ChartSetHandleField(chart, kSeriesTitles, nullptr);
    // This sends the dispose message although the type's init failed or was not reached, so a
    // handler has to cope with a record without a finished tail.
    DisposeChartRecord(area, &chart);
    return err;
  }
  // The layout's answer is ignored: by now the chart counts as made. The bounds go last and bring
  // a message of their own.
  SendChartMessage(area, kChartMsgLayout, 0, nullptr, chart);
  SetChartBounds(area, bounds, chart);
  *out = chart;
  return noErr;
}

OSErr MakeSampleData(ChartArea* area, ChartLabelTableHandle* series,
                     ChartValueTableHandle* categories, ChartValueTableHandle* seriesTitles) {
  *series = nullptr;
  *categories = nullptr;
  *seriesTitles = nullptr;
  ChartLabelTableHandle table = nullptr;
  ChartValueTableHandle cats = nullptr;
  ChartValueTableHandle titles = nullptr;
  // One row per series: the first holds 50, 15 and 10 for the three categories.
  static constexpr SInt16 kValues[3][3] = {{50, 15, 10}, {60, 25, 20}, {70, 35, 30}};
  OSErr err = NewChartLabelTable(area, 3, &table);
  for (SInt16 s = 1; err == noErr && s <= 3; ++s) {
    ChartValueTableHandle values = nullptr;
    err = NewChartValueTable(area, 0, kChartValueTypeInteger, 3, &values);
    if (err != noErr) break;
    for (SInt16 i = 1; i <= 3; ++i) {
      ChartTableValue v;
      v.integer = kValues[s - 1][i - 1];
      SetChartValue(area, i, v, values);
    }
    ChartSeriesEntry entry;
    entry.values = values;
    // From here the series table owns the values, so the cleanup below frees them along with the
    // table.
    SetSeriesEntry(table, s, entry);
  }
  if (err == noErr) err = NewChartValueTable(area, 0, kChartValueTypeInteger, 3, &cats);
  if (err == noErr) err = NewChartValueTable(area, 0, kChartValueTypeInteger, 3, &titles);
  // Tables not yet made are still null, and the dispose calls pass over those.
  if (err != noErr) {
    DisposeChartLabelTable(area, &table);
    DisposeChartValueTable(area, &cats);
    DisposeChartValueTable(area, &titles);
    return err;
  }
  // Categories and series titles get the same numbers, 1, 2 and 3, but in separate tables, as the
  // chart frees both.
  for (SInt16 i = 1; i <= 3; ++i) {
    ChartTableValue v;
    v.integer = i;
    SetChartValue(area, i, v, cats);
    SetChartValue(area, i, v, titles);
  }
  *series = table;
  *categories = cats;
  *seriesTitles = titles;
  return noErr;
}

OSErr NewSampleChart(ChartArea* area, UInt8 chartType, const Rect& bounds, ChartRecordHandle* out) {
  *out = nullptr;
  ChartLabelTableHandle series = nullptr;
  ChartValueTableHandle categories = nullptr;
  ChartValueTableHandle titles = nullptr;
  OSErr err = MakeSampleData(area, &series, &categories, &titles);
  if (err != noErr) return err;
  ChartRecordHandle chart = nullptr;
  err = NewChartRecord(area, chartType, 1, bounds, 0, 0, 0, 0, series, categories, titles, &chart);
  // A failed NewChartRecord leaves the data with its caller, hence the three disposals.
  if (err != noErr) {
    DisposeChartLabelTable(area, &series);
    DisposeChartValueTable(area, &categories);
    DisposeChartValueTable(area, &titles);
    return err;
  }
  // A 3D sample goes without the first grid of each axis and has the position of its axis labels
  // set to 0. The layout is asked for again afterwards, because the one made during creation came
  // before these changes.
  if (!ChartIs2D(chart)) {
    for (int axis = 0; axis < 3; ++axis) {
      ChartSetByte(chart, kGrids3D + (2 * axis) * kGridStyleSize, 0);
      ChartSetByte(chart, kAxisLabels3D + axis * kAxisTextBlockSize + kTextBlockPosition, 0);
    }
  }
  SendChartMessage(area, kChartMsgLayout, 0, nullptr, chart);
  *out = chart;
  return noErr;
}

// ---------------------------------------------------------------------------
// Copy.

OSErr CopyLabelOptions(ChartRecordHandle source, ChartRecordHandle copy) {
  if (!RecFits(AsHandle(source), kLabelOptions, kLabelOptionsSize) ||
      !RecFits(AsHandle(copy), kLabelOptions, kLabelOptionsSize))
    return paramErr;
  // The copy's own texts go first, since the memcpy overwrites bytes alone and the slots would
  // keep them. The source's texts are then duplicated, so each record frees its own.
  DisposeLabelOptionTexts(copy);
  std::memcpy(RecBytes(AsHandle(copy)) + kLabelOptions, RecBytes(AsHandle(source)) + kLabelOptions,
              kLabelOptionsSize);
  OSErr err = RecDuplicateField(source, copy, kLabelOptions + kLabelFormat);
  if (err == noErr) err = RecDuplicateField(source, copy, kLabelOptions + kLabelFormat2);
  return err;
}

OSErr CopyTextValue(ChartArea*, Handle source, Handle* out) {
  *out = nullptr;
  if (!source) return noErr;
  return ChartCopyHandleOrNil(source, out);
}

OSErr CopyChartValueTable(ChartArea* area, ChartValueTableHandle source,
                          ChartValueTableHandle* out) {
  *out = nullptr;
  if (!source) return noErr;
  Handle copy = AsHandle(source);
  // This duplicates the bytes of the table. Slots belong to a block and do not come along, so
  // handles are filled in below for the two types that have them.
  OSErr err = ChartHandToHand(&copy);
  if (err != noErr) return err;
  ChartForgetSlots(copy);
  auto table = reinterpret_cast<ChartValueTableHandle>(copy);
  const SInt16 type = ChartValueTableType(source);
  const SInt16 size = ChartValueTableEntrySize(source);
  const SInt32 count = ChartValueTableCount(source);
  if (type == kChartValueTypeText || type == kChartValueTypePicture) {
    for (SInt32 i = 1; i <= count; ++i) {
      // A text entry starts with a 2-byte length, so its handle lies 2 bytes in; a picture entry
      // is the handle place alone. With 6-byte text entries, the third has its handle 12 + 2 = 14
      // bytes after the header.
      const Size place = kValueTableHeader + (i - 1) * size + (type == kChartValueTypeText ? 2 : 0);
      Handle h = ChartGetSlot(AsHandle(source), place);
      if (type == kChartValueTypeText) {
        Handle text = nullptr;
        err = CopyTextValue(area, h, &text);
        // Entries not reached yet have empty slots, so the disposal frees just the texts copied so
        // far.
        if (err != noErr) {
          DisposeChartValueTable(area, &table);
          return err;
        }
        h = text;
      }
      // A picture entry refers to a picture the table does not own.
      ChartSetSlot(copy, place, h);
    }
  }
  *out = table;
  return noErr;
}

OSErr CopyChartLabelTable(ChartArea* area, ChartLabelTableHandle source,
                          ChartLabelTableHandle* out) {
  *out = nullptr;
  if (!source) return noErr;
  const SInt16 count = ChartLabelTableCount(source);
  ChartLabelTableHandle table = nullptr;
  OSErr err = NewChartLabelTable(area, count, &table);
  if (err != noErr) return err;
  for (SInt16 i = 1; i <= count; ++i) {
    const ChartSeriesEntry from = GetSeriesEntry(source, i);
    ChartSeriesEntry to;
    to.source = from.source;
    err = ChartCopyHandleOrNil(from.formula, &to.formula);
    if (err == noErr) err = CopyChartValueTable(area, from.values, &to.values);
    // Stored before the error is looked at: if the formula was copied and the values were not, the
    // table owns the formula and the disposal frees it.
    SetSeriesEntry(table, i, to);
    if (err != noErr) {
      DisposeChartLabelTable(area, &table);
      return err;
    }
  }
  *out = table;
  return noErr;
}

OSErr CopyLegendEntries(ChartArea* area, Handle source, Handle* out) {
  *out = nullptr;
  if (!source) return noErr;
  const SInt16 count = RecCount16(source);
  Handle table = nullptr;
  OSErr err = NewLegendEntries(area, count, &table);
  if (err != noErr) return err;
  for (SInt16 i = 1; i <= count; ++i) {
    // The entry arrives with the source's text handle, which the next line replaces by a
    // duplicate; swatch and custom flag go over as they are.
    ChartLegendEntry entry = GetLegendEntry(source, i);
    err = ChartCopyHandleOrNil(entry.text, &entry.text);
    SetLegendEntry(table, i, entry);
    if (err != noErr) {
      DisposeLegendEntries(area, &table);
      return err;
    }
  }
  *out = table;
  return noErr;
}

namespace {

OSErr RecCopyClassBlock(ChartRecordHandle source, ChartRecordHandle copy, bool is2D) {
  const Size end = is2D ? kChartRecord2DBase : kChartRecord3DBase;
  // Both records must have the complete block of this class. The memcpy then takes the plain
  // fields at once; the handle places hold 0 there and get duplicates one by one.
  if (!RecFits(AsHandle(source), 0, end) || !RecFits(AsHandle(copy), 0, end)) return paramErr;
  std::memcpy(RecBytes(AsHandle(copy)) + kClassBlock, RecBytes(AsHandle(source)) + kClassBlock,
              end - kClassBlock);
  const RecClassPlaces places = RecPlacesOf(is2D);
  for (int i = 0; i < places.count; ++i) {
    const OSErr err = RecDuplicateField(source, copy, places.places[i]);
    if (err != noErr) return err;
  }
  return noErr;
}

}  // namespace

OSErr CopyChart2DBlock(ChartArea*, ChartRecordHandle source, ChartRecordHandle copy) {
  return RecCopyClassBlock(source, copy, true);
}

OSErr CopyChart3DBlock(ChartArea*, ChartRecordHandle source, ChartRecordHandle copy) {
  return RecCopyClassBlock(source, copy, false);
}

OSErr CopyChartRecord(ChartArea* area, ChartRecordHandle source, ChartRecordHandle* out) {
  *out = nullptr;
  const Size length = ChartRecordLength(source);
  if (length < kChartRecord2DBase) return paramErr;
  OSErr err = noErr;
  // The copy has the source's full length, but the bytes behind the class block stay 0 until the
  // type fills its tail on the copy message.
  auto copy = reinterpret_cast<ChartRecordHandle>(RecNewBlock(length, &err));
  if (!copy) return err;
  ChartHLock(AsHandle(source));
  std::memcpy(RecBytes(AsHandle(copy)), RecBytes(AsHandle(source)), kChartHeaderBlockSize);
  // The handle places of the header hold 0 already; the copy gets its own.
  err = CopyLabelOptions(source, copy);
  if (err == noErr) {
    std::memcpy(RecBytes(AsHandle(copy)) + kLegend, RecBytes(AsHandle(source)) + kLegend,
                kLegendSize);
    Handle legend = nullptr;
    err = CopyLegendEntries(area, GetChartLegendEntries(source), &legend);
    // On an error the handle is null, so the field simply stays empty for the cleanup.
    ChartSetHandleField(copy, kLegend + kLegendEntries, legend);
  }
  for (Size place : {kSeriesFills, kSeriesLines}) {
    if (err == noErr) err = RecDuplicateField(source, copy, place);
  }
  if (err == noErr) {
    ChartLabelTableHandle series = nullptr;
    err = CopyChartLabelTable(area, GetChartSeries(source), &series);
    ChartSetHandleField(copy, kSeries, AsHandle(series));
  }
  if (err == noErr) {
    ChartValueTableHandle categories = nullptr;
    err = CopyChartValueTable(area, GetChartCategories(source), &categories);
    ChartSetHandleField(copy, kCategories, AsHandle(categories));
  }
  if (err == noErr) {
    ChartValueTableHandle titles = nullptr;
    err = CopyChartValueTable(area, GetChartSeriesTitles(source), &titles);
    ChartSetHandleField(copy, kSeriesTitles, AsHandle(titles));
  }
  if (err == noErr) {
    err = ChartIs2D(source) ? CopyChart2DBlock(area, source, copy)
                            : CopyChart3DBlock(area, source, copy);
  }
  ChartHUnlock(AsHandle(source));
  ChartHUnlock(AsHandle(copy));
  if (err != noErr) {
    // The type has not been asked to copy yet, so its tail is still zeros and no dispose message
    // goes out for it.
    RecDisposeRecordContents(area, copy, false);
    RecFreeBlock(reinterpret_cast<Handle*>(&copy));
    return err;
  }
  err = SendChartMessage(area, kChartMsgCopy, ChartMessageArg(source), nullptr, copy);
  if (err != noErr) {
    // Here the type has been asked to copy, so it also gets the dispose message and must accept a
    // tail it could not finish.
    DisposeChartRecord(area, &copy);
    return err;
  }
  *out = copy;
  return noErr;
}

// ---------------------------------------------------------------------------
// Disposal.

void DisposeLabelOptionTexts(ChartRecordHandle chart) {
  RecDisposeField(chart, kLabelOptions + kLabelFormat);
  RecDisposeField(chart, kLabelOptions + kLabelFormat2);
}

void DisposeHandleAndClear(ChartArea*, Handle* h) { RecFreeBlock(h); }

void DisposeSeriesEntry(ChartArea* area, ChartLabelTableHandle table, SInt16 index) {
  if (index < 1 || index > ChartLabelTableCount(table)) return;
  ChartSeriesEntry entry = GetSeriesEntry(table, index);
  ChartDisposeHandle(&entry.formula);
  DisposeChartValueTable(area, &entry.values);
  // The entry stays in the table, with its source number but without handles; the count does not
  // change. Freeing the same entry again finds nulls.
  SetSeriesEntry(table, index, ChartSeriesEntry{entry.source, nullptr, nullptr});
}

void DisposeChartLabelTable(ChartArea* area, ChartLabelTableHandle* table) {
  if (!table || !*table) return;
  const SInt16 count = ChartLabelTableCount(*table);
  // Contents first, while the block can still be read to find them.
  for (SInt16 i = 1; i <= count; ++i) DisposeSeriesEntry(area, *table, i);
  Handle h = AsHandle(*table);
  *table = nullptr;
  RecFreeBlock(&h);
}

void DisposeChartValueTable(ChartArea*, ChartValueTableHandle* table) {
  if (!table || !*table) return;
  // Text entries alone are freed. Pictures are not the table's to free, the same rule as in
  // CopyChartValueTable.
  if (ChartValueTableType(*table) == kChartValueTypeText) {
    const SInt16 size = ChartValueTableEntrySize(*table);
    const SInt32 count = ChartValueTableCount(*table);
    for (SInt32 i = 1; i <= count; ++i) {
      Handle text = ChartGetSlot(AsHandle(*table), kValueTableHeader + (i - 1) * size + 2);
      ChartDisposeHandle(&text);
    }
  }
  Handle h = AsHandle(*table);
  *table = nullptr;
  RecFreeBlock(&h);
}

void DisposeLegendEntries(ChartArea*, Handle* table) {
  if (!table || !*table) return;
  const SInt16 count = RecCount16(*table);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle text = GetLegendEntry(*table, i).text;
    ChartDisposeHandle(&text);
  }
  RecFreeBlock(table);
}

void DisposeChartRecord(ChartArea* area, ChartRecordHandle* chart) {
  if (!chart || !*chart) return;
  // What the record owns goes before the block, since the handles are found through it. The
  // caller's variable is null afterwards.
  RecDisposeRecordContents(area, *chart, true);
  Handle h = AsHandle(*chart);
  *chart = nullptr;
  RecFreeBlock(&h);
}

// ---------------------------------------------------------------------------
// Value tables.

SInt16 ChartValueEntrySize(ChartArea*, SInt16 valueType, SInt16 alphaLength) {
  switch (valueType) {
    case kChartValueTypeAlpha:
      // One length byte plus the characters: an alpha length of 10 takes 11 bytes, a negative one
      // takes 1, and lengths above 255 are held at 256 bytes in total.
      return SInt16(alphaLength < 0 ? 1 : (alphaLength > 255 ? 256 : alphaLength + 1));
    case kChartValueTypeReal: return 8;
    case kChartValueTypeText: return 6;
    case kChartValueTypePicture: return 4;
    case kChartValueTypeDate: return 6;
    case kChartValueTypeBoolean: return 1;
    case kChartValueTypeInteger: return 2;
    case kChartValueTypeLongint:
    case kChartValueTypeTime: return 4;
    // Size 0 marks an unknown type: a table of it can be made, but RecValueEntryOffset refuses its
    // indexes.
    default: return 0;
  }
}

OSErr NewChartValueTable(ChartArea* area, SInt16 alphaLength, SInt16 valueType, SInt32 count,
                         ChartValueTableHandle* out) {
  *out = nullptr;
  const SInt16 size = ChartValueEntrySize(area, valueType, alphaLength);
  // Dividing instead of multiplying avoids the very overflow this guards against. For 4-byte
  // entries the limit lies a little under 0x20000000. The test on the size keeps an unknown type
  // from dividing by zero.
  if (count < 0 || (size > 0 && count > (0x7FFFFFFF - kValueTableHeader) / size)) return paramErr;
  OSErr err = noErr;
  Handle h = RecNewBlock(kValueTableHeader + count * size, &err);
  if (!h) return err;
  WriteBE16(RecBytes(h), UInt16(valueType));
  WriteBE16(RecBytes(h) + 2, UInt16(size));
  WriteBE32(RecBytes(h) + 4, UInt32(count));
  *out = reinterpret_cast<ChartValueTableHandle>(h);
  return noErr;
}

SInt16 ChartValueTableType(ChartValueTableHandle table) {
  return RecFits(AsHandle(table), 0, kValueTableHeader)
             ? SInt16(ReadBE16(RecBytes(AsHandle(table))))
             : SInt16(-1);
}
SInt16 ChartValueTableEntrySize(ChartValueTableHandle table) {
  return RecFits(AsHandle(table), 0, kValueTableHeader)
             ? SInt16(ReadBE16(RecBytes(AsHandle(table)) + 2))
             : SInt16(0);
}
SInt32 ChartValueTableCount(ChartValueTableHandle table) {
  return RecFits(AsHandle(table), 0, kValueTableHeader)
             ? SInt32(ReadBE32(RecBytes(AsHandle(table)) + 4))
             : SInt32(0);
}

namespace {

// The entry's offset, or -1 when index is out of range or the block is short.
Size RecValueEntryOffset(ChartValueTableHandle table, SInt32 index) {
  const SInt32 count = ChartValueTableCount(table);
  const SInt16 size = ChartValueTableEntrySize(table);
  if (index < 1 || index > count || size <= 0) return -1;
  const Size offset = kValueTableHeader + (index - 1) * size;
  return RecFits(AsHandle(table), offset, size) ? offset : -1;
}

}  // namespace

// The table's type, not the caller, picks the member of value that is stored. Handles are stored
// without being copied, and one already in the entry is replaced without being freed. An index out
// of range does nothing.
void SetChartValue(ChartArea*, SInt32 index, const ChartTableValue& value,
                   ChartValueTableHandle table) {
  const Size offset = RecValueEntryOffset(table, index);
  if (offset < 0) return;
  UInt8* e = RecBytes(AsHandle(table)) + offset;
  const SInt16 size = ChartValueTableEntrySize(table);
  switch (ChartValueTableType(table)) {
    case kChartValueTypeAlpha: {
      // The table is made as long as its source: a longer value is cut.
      std::memset(e, 0, size);
      // An entry of 11 bytes holds 10 characters: a value of 20 is cut to 10, one of 4 keeps its
      // length, and the rest of the entry stays 0.
      const UInt8 length = UInt8(value.alpha[0] < size ? value.alpha[0] : size - 1);
      e[0] = length;
      std::memcpy(e + 1, value.alpha + 1, length);
      break;
    }
    case kChartValueTypeReal: WriteBEDouble(e, value.real); break;
    case kChartValueTypeText:
      // The length goes in the first two bytes and the handle in the slot 2 bytes in, where the
      // block itself keeps 0.
      WriteBE16(e, UInt16(value.textLength));
      WriteBE32(e + 2, 0);
      ChartSetSlot(AsHandle(table), offset + 2, value.handle);
      break;
    case kChartValueTypePicture:
      WriteBE32(e, 0);
      ChartSetSlot(AsHandle(table), offset, value.handle);
      break;
    case kChartValueTypeDate:
      WriteBE16(e, UInt16(value.day));
      WriteBE16(e + 2, UInt16(value.month));
      WriteBE16(e + 4, UInt16(value.year));
      break;
    case kChartValueTypeBoolean: e[0] = value.boolean; break;
    case kChartValueTypeInteger: WriteBE16(e, UInt16(value.integer)); break;
    case kChartValueTypeLongint:
    case kChartValueTypeTime: WriteBE32(e, UInt32(value.longint)); break;
    default: break;
  }
}

// Returns the address of the raw entry, or null for a bad index, in which case value is untouched;
// with value null, just the address is wanted. The address is good until the table's block moves
// or is resized, and handles read out still belong to the table.
Ptr GetChartValue(ChartArea*, SInt32 index, ChartTableValue* value, ChartValueTableHandle table) {
  const Size offset = RecValueEntryOffset(table, index);
  if (offset < 0) return nullptr;
  UInt8* e = RecBytes(AsHandle(table)) + offset;
  if (!value) return reinterpret_cast<Ptr>(e);
  const SInt16 size = ChartValueTableEntrySize(table);
  switch (ChartValueTableType(table)) {
    case kChartValueTypeAlpha: {
      // The stored length is held to the entry's size, so a wrong length byte cannot make the copy
      // read into the next entry.
      const UInt8 length = UInt8(e[0] < size ? e[0] : size - 1);
      value->alpha[0] = length;
      std::memcpy(value->alpha + 1, e + 1, length);
      break;
    }
    case kChartValueTypeReal: value->real = ReadBEDouble(e); break;
    case kChartValueTypeText:
      value->textLength = SInt16(ReadBE16(e));
      value->handle = ChartGetSlot(AsHandle(table), offset + 2);
      break;
    case kChartValueTypePicture: value->handle = ChartGetSlot(AsHandle(table), offset); break;
    case kChartValueTypeDate:
      value->day = SInt16(ReadBE16(e));
      value->month = SInt16(ReadBE16(e + 2));
      value->year = SInt16(ReadBE16(e + 4));
      break;
    case kChartValueTypeBoolean: value->boolean = e[0]; break;
    case kChartValueTypeInteger: value->integer = SInt16(ReadBE16(e)); break;
    case kChartValueTypeLongint:
    case kChartValueTypeTime: value->longint = SInt32(ReadBE32(e)); break;
    default: break;
  }
  return reinterpret_cast<Ptr>(e);
}

double ChartValueAsNumber(ChartArea* area, SInt16 scaleKind, SInt32 index,
                          ChartValueTableHandle table) {
  // A bad index gives 0, the same as a real zero. Alpha, text and picture tables fall to the
  // default case and give 0 as well.
  ChartTableValue v;
  if (!GetChartValue(area, index, &v, table)) return 0.0;
  double number = 0.0;
  switch (ChartValueTableType(table)) {
    case kChartValueTypeReal: number = v.real; break;
    case kChartValueTypeDate: number = ChartDateToDay(v.day, v.month, v.year); break;
    case kChartValueTypeInteger: number = v.integer; break;
    case kChartValueTypeLongint:
    case kChartValueTypeTime: number = v.longint; break;
    case kChartValueTypeBoolean: number = v.boolean; break;
    default: number = 0.0; break;
  }
  // NaN and infinities from a real table are turned into 0, so that later arithmetic gets a finite
  // number.
  if (!std::isfinite(number)) number = 0.0;
  // Scale kind 1 is logarithmic: 1000 gives 3. Zero and negative values have no logarithm and give
  // 0, the same as a value of 1.
  if (scaleKind == 1) return number > 0.0 ? std::log10(number) : 0.0;
  return number;
}

// ---------------------------------------------------------------------------
// Series tables.

OSErr NewChartLabelTable(ChartArea*, SInt16 count, ChartLabelTableHandle* out) {
  Handle h = nullptr;
  // On an error h is still null, so the caller gets null together with the error.
  const OSErr err = RecNewTable(count, kSeriesEntrySize, &h);
  *out = reinterpret_cast<ChartLabelTableHandle>(h);
  return err;
}

SInt16 ChartLabelTableCount(ChartLabelTableHandle table) { return RecCount16(AsHandle(table)); }

// The handles in the answer still belong to the table. A bad index gives a default entry instead
// of an error.
ChartSeriesEntry GetSeriesEntry(ChartLabelTableHandle table, SInt16 index) {
  ChartSeriesEntry entry;
  if (index < 1 || index > ChartLabelTableCount(table)) return entry;
  const Size offset = RecEntryOffset(index, kSeriesEntrySize);
  if (!RecFits(AsHandle(table), offset, kSeriesEntrySize)) return entry;
  entry.source = SInt16(ReadBE16(RecBytes(AsHandle(table)) + offset));
  entry.formula = ChartGetSlot(AsHandle(table), offset + kSeriesEntryFormula);
  entry.values = reinterpret_cast<ChartValueTableHandle>(
      ChartGetSlot(AsHandle(table), offset + kSeriesEntryValues));
  return entry;
}

// Overwrites both handles without freeing the old ones, so a caller replacing them disposes of
// them first, as DisposeSeriesEntry does. The table owns the new ones from then on.
void SetSeriesEntry(ChartLabelTableHandle table, SInt16 index, const ChartSeriesEntry& entry) {
  if (index < 1 || index > ChartLabelTableCount(table)) return;
  const Size offset = RecEntryOffset(index, kSeriesEntrySize);
  if (!RecFits(AsHandle(table), offset, kSeriesEntrySize)) return;
  UInt8* e = RecBytes(AsHandle(table)) + offset;
  WriteBE16(e, UInt16(entry.source));
  WriteBE32(e + kSeriesEntryFormula, 0);
  WriteBE32(e + kSeriesEntryValues, 0);
  ChartSetSlot(AsHandle(table), offset + kSeriesEntryFormula, entry.formula);
  ChartSetSlot(AsHandle(table), offset + kSeriesEntryValues, AsHandle(entry.values));
}

OSErr AppendSeriesEntry(ChartArea*, const ChartSeriesEntry& entry, ChartLabelTableHandle table) {
  const SInt16 count = ChartLabelTableCount(table);
  // 0x7FFF is the largest 16-bit count; one more would wrap to a negative number. On an error the
  // entry's handles are still the caller's.
  if (!table || count == 0x7FFF) return paramErr;
  const OSErr err = RecSetTableCount(AsHandle(table), SInt16(count + 1), kSeriesEntrySize);
  if (err != noErr) return err;
  SetSeriesEntry(table, SInt16(count + 1), entry);
  return noErr;
}

// Writes the 2-byte source number at the start of the entry and leaves its formula and values
// alone.
void SetSeriesSource(ChartArea*, SInt16 index, SInt16 source, ChartLabelTableHandle table) {
  if (index < 1 || index > ChartLabelTableCount(table)) return;
  WriteBE16(RecBytes(AsHandle(table)) + RecEntryOffset(index, kSeriesEntrySize), UInt16(source));
}

// ---------------------------------------------------------------------------
// Attribute tables.

SInt16 ChartAttributeCount(Handle table) { return RecCount16(table); }

OSErr NewLegendEntries(ChartArea*, SInt16 count, Handle* out) {
  return RecNewTable(count, kLegendEntrySize, out);
}
OSErr NewTextStyleTable(ChartArea*, SInt16 count, Handle* out) {
  return RecNewTable(count, kTextStyleSize, out);
}
OSErr NewLineTable(ChartArea*, SInt16 count, Handle* out) {
  return RecNewTable(count, kLineSize, out);
}
OSErr NewFillTable(ChartArea*, SInt16 count, Handle* out) {
  return RecNewTable(count, kFillSize, out);
}

// Growing adds cleared entries. Shrinking drops the texts of the lost entries without freeing
// them, so the caller does that beforehand.
OSErr ResizeLegendEntries(ChartArea*, SInt16 count, Handle table) {
  return RecSetTableCount(table, count, kLegendEntrySize);
}
// This and SetFillTableCount leave added entries at zero bytes, while ResizeLineTable and
// ResizeFillTable give them defaults.
OSErr SetLineTableCount(ChartArea*, SInt16 count, Handle table) {
  return RecSetTableCount(table, count, kLineSize);
}
OSErr SetFillTableCount(ChartArea*, SInt16 count, Handle table) {
  return RecSetTableCount(table, count, kFillSize);
}

OSErr ResizeTextStyleTable(ChartArea*, SInt16 count, Handle table) {
  const SInt16 old = RecCount16(table);
  // An unchanged count leaves the table alone. A null table goes on to RecSetTableCount, which
  // answers paramErr.
  if (table && old == count) return noErr;
  const OSErr err = RecSetTableCount(table, count, kTextStyleSize);
  if (err != noErr) return err;
  // Starts behind the old count: existing entries keep their styles, and after a shrink the loop
  // does not run.
  for (SInt16 i = SInt16(old + 1); i <= count; ++i) SetTextStyleEntry(table, i, ChartTextStyle{});
  return noErr;
}

OSErr ResizeLineTable(ChartArea*, SInt16 count, Handle table) {
  const SInt16 old = RecCount16(table);
  if (table && old == count) return noErr;
  const OSErr err = RecSetTableCount(table, count, kLineSize);
  if (err != noErr) return err;
  for (SInt16 i = SInt16(old + 1); i <= count; ++i) SetLineEntry(table, i, DefaultChartLine());
  return noErr;
}

OSErr ResizeFillTable(ChartArea* area, bool useAreaDefaults, SInt16 count, Handle table) {
  const SInt16 old = RecCount16(table);
  if (table && old == count) return noErr;
  const OSErr err = RecSetTableCount(table, count, kFillSize);
  if (err != noErr) return err;
  Handle defaults = (useAreaDefaults && area) ? area->defaultSeriesFills : nullptr;
  SInt16 defaultCount = RecCount16(defaults);
  // A defaults table whose count promises more than its block holds is treated as empty, and the
  // fixed fill is used instead.
  if (defaultCount > 0 && !RecFits(defaults, 0, kAttributeTableHeader + defaultCount * kFillSize))
    defaultCount = 0;
  // Takes up the cycle where the existing entries end. With 4 defaults and 5 entries, next is 5 %
  // 4 = 1, so entry 6 gets default 2, just as if the table had grown in one go.
  SInt16 next = defaultCount > 0 ? SInt16(old % defaultCount) : SInt16(0);
  for (SInt16 i = SInt16(old + 1); i <= count; ++i) {
    if (defaultCount > 0) {
      SetFillEntry(table, i, GetFillEntry(defaults, SInt16(next + 1)));
      next = SInt16((next + 1) % defaultCount);
    } else {
      SetFillEntry(table, i, RecBlackFillValue0());
    }
  }
  return noErr;
}

// The getters of this group answer a default value for a bad index and the setters do nothing,
// since RecEntry gives null.
ChartFill GetFillEntry(Handle table, SInt16 index) {
  const UInt8* e = RecEntry(table, index, kFillSize);
  return e != nullptr ? ReadChartFill(e) : ChartFill{};
}
void SetFillEntry(Handle table, SInt16 index, const ChartFill& fill) {
  if (UInt8* e = RecEntry(table, index, kFillSize)) WriteChartFill(e, fill);
}
ChartLine GetLineEntry(Handle table, SInt16 index) {
  const UInt8* e = RecEntry(table, index, kLineSize);
  return e != nullptr ? ReadChartLine(e) : ChartLine{};
}
void SetLineEntry(Handle table, SInt16 index, const ChartLine& line) {
  if (UInt8* e = RecEntry(table, index, kLineSize)) WriteChartLine(e, line);
}
ChartTextStyle GetTextStyleEntry(Handle table, SInt16 index) {
  const UInt8* e = RecEntry(table, index, kTextStyleSize);
  return e != nullptr ? ReadChartTextStyle(e) : ChartTextStyle{};
}
void SetTextStyleEntry(Handle table, SInt16 index, const ChartTextStyle& style) {
  if (UInt8* e = RecEntry(table, index, kTextStyleSize)) WriteChartTextStyle(e, style);
}

ChartLegendEntry GetLegendEntry(Handle table, SInt16 index) {
  ChartLegendEntry entry;
  // The text's handle lives in the table's slots, at the entry's offset.
  const Size offset = RecEntryOffset(index, kLegendEntrySize);
  const UInt8* e = RecEntry(table, index, kLegendEntrySize);
  if (e == nullptr) return entry;
  entry.swatch = ReadChartFill(e);
  entry.customText = e[kLegendEntryCustomText];
  entry.text = ChartGetSlot(table, offset + kLegendEntryText);
  return entry;
}

// The old text is replaced, not freed. A caller changing it first disposes of the text it read
// with GetLegendEntry.
void SetLegendEntry(Handle table, SInt16 index, const ChartLegendEntry& entry) {
  const Size offset = RecEntryOffset(index, kLegendEntrySize);
  UInt8* e = RecEntry(table, index, kLegendEntrySize);
  if (e == nullptr) return;
  WriteChartFill(e, entry.swatch);
  e[kLegendEntryCustomText] = entry.customText;
  e[kLegendEntryCustomText + 1] = 0;
  WriteBE32(e + kLegendEntryText, 0);
  ChartSetSlot(table, offset + kLegendEntryText, entry.text);
}

ChartValue ChartTableEntryValue(ChartArea* area, SInt32 index, ChartValueTableHandle table) {
  ChartTableValue v;
  ChartValue value;
  // A bad index gives a default value. Text and picture handles are shared with the table, so the
  // result must not be used to free them or be kept after the table is gone.
  if (!GetChartValue(area, index, &v, table)) return value;
  value.type = ChartValueTableType(table);
  switch (value.type) {
    case kChartValueTypeAlpha: std::memcpy(value.alpha, v.alpha, size_t(v.alpha[0]) + 1); break;
    case kChartValueTypeReal: value.real = v.real; break;
    case kChartValueTypeText: value.text.handle = v.handle; break;
    case kChartValueTypePicture: value.handle = v.handle; break;
    case kChartValueTypeDate: value.date = HostDate{v.day, v.month, v.year}; break;
    case kChartValueTypeBoolean: value.boolean = v.boolean; break;
    case kChartValueTypeInteger: value.integer = v.integer; break;
    case kChartValueTypeLongint:
    case kChartValueTypeTime: value.longint = v.longint; break;
    // A type the switch does not know is reported as none, so a reader does not look for a member
    // that was not set.
    default: value.type = kChartValueNone; break;
  }
  return value;
}

OSErr UpdateLegendTexts(ChartArea* area, ChartValueTableHandle seriesTitles, Handle legendEntries) {
  if (!legendEntries) return paramErr;
  const SInt32 titles = ChartValueTableCount(seriesTitles);
  // The count field is 16 bits wide, so titles past 32767 get no entry.
  const SInt16 n = SInt16(titles > 0x7FFF ? 0x7FFF : titles);
  const SInt16 old = RecCount16(legendEntries);
  // Entries past the last title lose their texts before the table shrinks, because the resize
  // merely forgets them. With 5 entries and 3 titles, 4 and 5 are freed here.
  for (SInt16 i = SInt16(n + 1); i <= old; ++i) {
    ChartLegendEntry entry = GetLegendEntry(legendEntries, i);
    ChartDisposeHandle(&entry.text);
    SetLegendEntry(legendEntries, i, entry);
  }
  const OSErr err = ResizeLegendEntries(area, n, legendEntries);
  if (err != noErr) return err;
  for (SInt16 k = 1; k <= n; ++k) {
    ChartLegendEntry entry = GetLegendEntry(legendEntries, k);
    // Entries marked as having a custom text keep it; the others are written anew from their
    // titles.
    if (entry.customText != 0) continue;
    ChartDisposeHandle(&entry.text);
    Handle text = nullptr;
    // A title that cannot be formatted leaves this entry without a text; the loop goes on and the
    // call still answers noErr.
    if (ChartHostFormatValue(ChartTableEntryValue(area, k, seriesTitles), 0, 0, nullptr, &text) !=
        noErr)
      text = nullptr;
    entry.text = text;
    SetLegendEntry(legendEntries, k, entry);
  }
  return noErr;
}

void SetSeriesPaints(ChartArea* area, SInt16 patternCount, const Pattern* patterns,
                     PaletteHandle palette) {
  if (!area) return;
  const SInt16 entries = palette ? CountPaletteEntries(palette) : SInt16(0);
  // A palette wins over patterns. One of its entries is not used, so 16 entries give 15 fills;
  // with neither source the count is 0 and the table is emptied.
  const SInt16 count = palette ? SInt16(entries > 0 ? entries - 1 : 0)
                               : SInt16(patterns && patternCount > 0 ? patternCount : 0);
  // The area keeps its table across calls; the count is adjusted and the loop below rewrites every
  // entry.
  if (!area->defaultSeriesFills) {
    if (NewFillTable(area, count, &area->defaultSeriesFills) != noErr) return;
  } else if (SetFillTableCount(area, count, area->defaultSeriesFills) != noErr) {
    return;
  }
  for (SInt16 i = 1; i <= count; ++i) {
    ChartFill fill;
    if (palette) {
      // Entries 2, 1, 3, 4 ...: the first two swapped, the palette's first
      // entry (the background) left out.
      const SInt16 entry = i == 1 ? 2 : (i == 2 ? 1 : i);
      RGBColor color = {0, 0, 0};
      GetEntryColor(palette, entry, &color);
      fill.kind = 1;
      // The high byte of each 16-bit component is kept: red lowest, green next, blue third. Red
      // 0xFFFF, green 0x8000 and blue 0 give 0x000080FF.
      fill.color = SInt32((color.red >> 8) | (color.green & 0xFF00) | ((color.blue >> 8) << 16));
      fill.value = 10000;
    } else {
      fill.kind = 2;
      fill.color = 0;
      std::memcpy(fill.pattern, patterns[i - 1].pat, 8);
    }
    SetFillEntry(area->defaultSeriesFills, i, fill);
  }
}

void SetLegendFills(ChartArea*, Handle fillTable, Handle legendEntries) {
  const SInt16 count = RecCount16(legendEntries);
  const SInt16 fills = RecCount16(fillTable);
  // Stops at the shorter of the two tables. The entry is read and written back whole, so its text
  // handle stays the same.
  for (SInt16 i = 1; i <= count && i <= fills; ++i) {
    ChartLegendEntry entry = GetLegendEntry(legendEntries, i);
    entry.swatch = GetFillEntry(fillTable, i);
    SetLegendEntry(legendEntries, i, entry);
  }
}

// ---------------------------------------------------------------------------
// Display formats.

void ChartFormatHandleText(Handle h, StringPtr text) {
  text[0] = 0;
  const Size size = RecBlockSize(h);
  if (size < 1) return;
  const UInt8* b = RecBytes(h);
  // The block holds a Pascal string, and its length byte is held to the bytes really there: a
  // length of 40 in a block of 11 gives 10. The caller's text needs room for 256 bytes.
  const UInt8 length = UInt8(b[0] < size ? b[0] : size - 1);
  text[0] = length;
  std::memcpy(text + 1, b + 1, length);
}

SInt16 StandardFormatIndex(ChartArea*, ConstStr255Param formatText) {
  if (!formatText) return 0;
  for (SInt16 i = 1; i <= kChartStandardFormatCount; ++i) {
    Str255 item = {0};
    if (!GetIndStringItem(item, kChartFormatsStrId, i)) continue;
    // An exact match of length and bytes, so upper and lower case differ. The first hit wins; 0
    // means that the text is not a standard format.
    if (item[0] == formatText[0] && std::memcmp(item + 1, formatText + 1, item[0]) == 0) return i;
  }
  return 0;
}

void SetDisplayFormat(ChartArea* area, ConstStr255Param formatText, ChartRecordHandle chart,
                      const ChartFormatTriple& triple) {
  // Both indexes go back to 0 first, so at most one of them is set afterwards, and a format
  // outside the standard date and time items leaves none.
  ChartSetByte(chart, triple.dateIndex, 0);
  ChartSetByte(chart, triple.timeIndex, 0);
  const bool empty = !formatText || formatText[0] == 0;
  if (!empty) {
    const SInt16 i = StandardFormatIndex(area, formatText);
    // Items 19 to 24 become date indexes 1 to 6, and items 25 to 29 time indexes 1 to 5: item 21
    // gives date 3, item 27 gives time 3.
    if (i >= 19 && i <= 24) ChartSetByte(chart, triple.dateIndex, UInt8(i - 18));
    if (i >= 25 && i <= 29) ChartSetByte(chart, triple.timeIndex, UInt8(i - 24));
  }
  Handle text = ChartGetHandleField(chart, triple.text);
  static const UInt8 kEmpty[1] = {0};
  // An empty format is stored as a text of length 0. The handle is written back because the call
  // gets its address and may change it.
  ChartSetHandleText(empty ? kEmpty : formatText, &text);
  ChartSetHandleField(chart, triple.text, text);
}

void LabelOptionsToDocument(ChartRecordHandle chart) {
  // The format texts live in handles outside the record, so their characters are copied into its
  // own bytes, where a saved block carries them.
  if (!RecFits(AsHandle(chart), kLabelOptions, kLabelOptionsSize)) return;
  for (const auto& [place, copy] :
       {std::pair{kLabelFormat, kLabelFormatCopy}, std::pair{kLabelFormat2, kLabelFormat2Copy}}) {
    Str255 text = {0};
    ChartFormatHandleText(ChartGetHandleField(chart, kLabelOptions + place), text);
    UInt8* stored = RecBytes(AsHandle(chart)) + kLabelOptions + copy;
    std::memset(stored, 0, 32);
    // The field is 32 bytes: a length byte and up to 31 characters. A text of 40 is cut to 31, and
    // bytes not used are 0.
    const UInt8 length = UInt8(text[0] > 31 ? 31 : text[0]);
    stored[0] = length;
    std::memcpy(stored + 1, text + 1, length);
  }
}

void LabelOptionsFromDocument(ChartArea* area, ChartRecordHandle chart) {
  if (!RecFits(AsHandle(chart), kLabelOptions, kLabelOptionsSize)) return;
  // Records of version 1 and below get the default options; what their option bytes hold is
  // discarded.
  if (ChartGet32(chart, kRecordVersion) <= 1) {
    InitLabelOptions(chart);
    return;
  }
  // Existing texts are freed, since the formats are rebuilt from the copies kept in the record's
  // bytes.
  DisposeLabelOptionTexts(chart);
  for (const auto& [triple, copy] : {std::pair{kLabelFormatTriple, kLabelFormatCopy},
                                     std::pair{kLabelFormat2Triple, kLabelFormat2Copy}}) {
    ChartSetByte(chart, triple.dateIndex, 0);
    ChartSetByte(chart, triple.timeIndex, 0);
    Str255 text = {0};
    const UInt8* stored = RecBytes(AsHandle(chart)) + kLabelOptions + copy;
    text[0] = UInt8(stored[0] > 31 ? 31 : stored[0]);
    // The characters move to a local first, because SetDisplayFormat changes the record and its
    // handles while it still reads the text.
    std::memcpy(text + 1, stored + 1, text[0]);
    // An empty copy leaves the field without a handle and both indexes at 0.
    if (text[0] != 0) SetDisplayFormat(area, text, chart, triple);
  }
}
