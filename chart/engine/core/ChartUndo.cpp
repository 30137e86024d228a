/*
 * Keeps one step of undo inside the chart record itself: a change packs the value it replaces into
 * a fixed slot, and undoing plays that value back. The Record functions serialise into a 16-byte
 * buffer and pass it through UndoRecordValue to WriteChartUndo, which stores the fields
 * big-endian. UndoLastChange goes the other way, reading the slot into a host-order copy and
 * choosing a setter by its kind. There is one slot, so each recording overwrites the one before,
 * and a value must be recorded before it is replaced.
 */
#include "chart/engine/core/ChartUndo.h"

#include <cstring>

#include "chart/engine/core/ChartElements.h"
#include "platform/Endian.h"

namespace cr = chartrec;
using platform::ReadBE16;
using platform::WriteBE16;

namespace {

// The pointer goes straight into the handle's block, so it holds only until the block moves or is
// resized. A nil or emptied handle gives nullptr, as does a record that ends before the slot does:
// with the slot at 290 and 24 bytes long, anything under 314 bytes.
UInt8* UndoSlotBytes(ChartRecordHandle chart) {
  if (!chart || !*chart || ChartRecordLength(chart) < Size(cr::kUndo + kChartUndoSize))
    return nullptr;
  return reinterpret_cast<UInt8*>(*chart) + cr::kUndo;
}

// The length must not exceed kChartUndoValueSize, since the copy into previous is unchecked; the
// callers here pass a full 16-byte buffer.
void UndoRecordValue(ChartRecordHandle chart, SInt16 kind, SInt16 flags, SInt16 elementKind,
                     SInt16 index, const void* value, Size length) {
  ChartUndoRecord undo;
  undo.undoKind = kind;
  undo.undoFlags = flags;
  undo.undoElementKind = elementKind;
  undo.undoIndex = index;
  std::memcpy(undo.previous, value, size_t(length));
  WriteChartUndo(chart, undo);
}

// An undo sets back everything the change touched: a plain value taken
// with bit 2 (which forces kind 1) comes back as the whole kind and pattern
// of bit 1, so a pattern fill is restored as a pattern; a toggled face is
// set back, not toggled with the old face.
SInt16 UndoFlagsFor(SInt16 kind, SInt16 flags) {
  if (kind == kChartUndoTextStyle) return SInt16(flags & ~kChartToggleFace);
  if ((flags & kChartSetPlainValue) && !(flags & kChartSetPattern))
    return SInt16((flags & ~kChartSetPlainValue) | kChartSetPattern);
  return flags;
}

}  // namespace

ChartUndoRecord ReadChartUndo(ChartRecordHandle chart) {
  ChartUndoRecord undo;
  const UInt8* b = UndoSlotBytes(chart);
  // The default record has kind kChartUndoNothing, which sends UndoLastChange to its default case.
  if (!b) return undo;
  undo.undoKind = SInt16(ReadBE16(b));
  undo.undoFlags = SInt16(ReadBE16(b + 2));
  undo.undoElementKind = SInt16(ReadBE16(b + 4));
  undo.undoIndex = SInt16(ReadBE16(b + 6));
  std::memcpy(undo.previous, b + 8, kChartUndoValueSize);
  return undo;
}

void WriteChartUndo(ChartRecordHandle chart, const ChartUndoRecord& undo) {
  UInt8* b = UndoSlotBytes(chart);
  if (!b) return;
  // These offsets must match those in ReadChartUndo: four 2-byte fields, then the value at 8, and
  // 8 + 16 fills the 24 bytes.
  WriteBE16(b, UInt16(undo.undoKind));
  WriteBE16(b + 2, UInt16(undo.undoFlags));
  WriteBE16(b + 4, UInt16(undo.undoElementKind));
  WriteBE16(b + 6, UInt16(undo.undoIndex));
  std::memcpy(b + 8, undo.previous, kChartUndoValueSize);
}

void ClearChartUndo(ChartRecordHandle chart) { WriteChartUndo(chart, ChartUndoRecord{}); }

void RecordFillUndo(ChartRecordHandle chart, SInt16 flags, SInt16 elementKind, SInt16 index,
                    const ChartFill& previous) {
  // All 16 bytes go into the slot, so the buffer starts zeroed: a fill takes 14, and the last two
  // would otherwise be stray stack contents.
  UInt8 bytes[kChartUndoValueSize] = {};
  WriteChartFill(bytes, previous);
  UndoRecordValue(chart, kChartUndoFill, flags, elementKind, index, bytes, sizeof bytes);
}

void RecordLineUndo(ChartRecordHandle chart, SInt16 flags, SInt16 elementKind, SInt16 index,
                    const ChartLine& previous) {
  UInt8 bytes[kChartUndoValueSize] = {};
  WriteChartLine(bytes, previous);
  UndoRecordValue(chart, kChartUndoLine, flags, elementKind, index, bytes, sizeof bytes);
}

void RecordTextStyleUndo(ChartRecordHandle chart, SInt16 flags, SInt16 elementKind, SInt16 index,
                         const ChartExternalStyle& previous) {
  UInt8 bytes[kChartUndoValueSize] = {};
  WriteChartExternalStyle(bytes, previous);
  UndoRecordValue(chart, kChartUndoTextStyle, flags, elementKind, index, bytes, sizeof bytes);
}

namespace {

// The legend's placement bytes and rectangle in the slot's order: placeH,
// placeV, then the Rect, exactly as the legend block holds them.
constexpr Size kUndoLegendPlaceBytes = cr::kLegendRect + 8 - cr::kLegendPlaceH;

}  // namespace

void RecordLegendMoveUndo(ChartRecordHandle chart) {
  // WriteChartUndo makes the same check, but too late: the copy below already dereferences the
  // handle.
  if (!UndoSlotBytes(chart)) return;
  UInt8 bytes[kChartUndoValueSize] = {};
  std::memcpy(bytes, reinterpret_cast<const UInt8*>(*chart) + cr::kLegend + cr::kLegendPlaceH,
              kUndoLegendPlaceBytes);
  UndoRecordValue(chart, kChartUndoLegendMoved, 0, kChartElementLegend, 0, bytes, sizeof bytes);
}

// These readers don't look at undoKind. The caller must have matched it first, as the switch in
// UndoLastChange does, or the bytes are read as the wrong type.
ChartFill ChartUndoFill(const ChartUndoRecord& undo) { return ReadChartFill(undo.previous); }
ChartLine ChartUndoLine(const ChartUndoRecord& undo) { return ReadChartLine(undo.previous); }
ChartExternalStyle ChartUndoTextStyle(const ChartUndoRecord& undo) {
  return ReadChartExternalStyle(undo.previous);
}

UInt8 UndoLegendMove(ChartRecordHandle chart) {
  UInt8* slot = UndoSlotBytes(chart);
  if (!slot) return 0;
  ChartUndoRecord undo = ReadChartUndo(chart);
  if (undo.undoKind != kChartUndoLegendMoved) return 0;
  UInt8* legend = reinterpret_cast<UInt8*>(*chart) + cr::kLegend + cr::kLegendPlaceH;
  UInt8 now[kUndoLegendPlaceBytes];
  std::memcpy(now, legend, sizeof now);
  std::memcpy(legend, undo.previous, sizeof now);
  // The placement just replaced goes into the slot under the same kind, so a second call swaps it
  // back.
  std::memcpy(undo.previous, now, sizeof now);
  WriteChartUndo(chart, undo);
  return 1;
}

UInt8 UndoLastChange(ChartArea* area, ChartRecordHandle chart, SInt16* undoneKind) {
  if (undoneKind) *undoneKind = kChartUndoNothing;
  // Work from a copy, because the setters called below record into the same slot. The copy still
  // holds the old value and the kind to report afterwards.
  const ChartUndoRecord undo = ReadChartUndo(chart);
  const SInt16 flags = UndoFlagsFor(undo.undoKind, undo.undoFlags);
  SInt16 done = 0;
  switch (undo.undoKind) {
    case kChartUndoFill:
      done = SetElementFill(area, undo.undoElementKind, undo.undoIndex, flags, ChartUndoFill(undo),
                            chart);
      break;
    case kChartUndoLine:
      done = SetElementLine(area, undo.undoElementKind, undo.undoIndex, flags, ChartUndoLine(undo),
                            chart);
      break;
    case kChartUndoTextStyle:
      done = SetElementTextStyle(area, undo.undoElementKind, undo.undoIndex, flags,
                                 ChartUndoTextStyle(undo), chart);
      break;
    case kChartUndoLegendMoved: done = UndoLegendMove(chart); break;
    default: return 0;
  }
  // When the setter finds no element, *undoneKind stays kChartUndoNothing from the top of the
  // function.
  if (done && undoneKind) *undoneKind = undo.undoKind;
  return done ? 1 : 0;
}
