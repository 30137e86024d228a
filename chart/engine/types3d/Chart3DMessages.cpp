// The rows of the 3D message table every 3D type shares.
//
// The record is locked for the call and given back in the lock state it
// came in (a caller holding it locked keeps it so). Rows that change what
// the chart shows end with one refit into its bounds.
#include "chart/engine/types3d/Chart3DMessages.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartUndo.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace cr = chartrec;

namespace {

// The lock of one message: locked while the row runs, the block's state put
// back after.
class Messages3DLock {
 public:
  explicit Messages3DLock(ChartRecordHandle chart) : handle_(AsHandle(chart)) {
    if (handle_ && *handle_) {
      state_ = HGetState(handle_);
      ChartHLock(handle_);
    }
  }
  ~Messages3DLock() {
    if (handle_ && *handle_) HSetState(handle_, state_);
  }
  // A copy would put the saved state back at the end of its own scope and could unlock the record
  // while the row still runs.
  Messages3DLock(const Messages3DLock&) = delete;
  Messages3DLock& operator=(const Messages3DLock&) = delete;

 private:
  Handle handle_ = nullptr;
  SInt8 state_ = 0;
};

SInt16 Messages3DSeriesCount(ChartRecordHandle c) {
  // Held to the range of SInt16, so that the cast cannot turn a large count negative.
  return SInt16(std::clamp<SInt32>(ChartValueTableCount(GetChartSeriesTitles(c)), 0, 0x7FFF));
}

// The face entries of a series element's face code by the type's rule (one
// face, the series' first, for a type without a rule); none for a series
// outside 1 to n.
SInt16 Messages3DFaceEntries(const Chart3DTypeTable& type, SInt16 face, SInt16 series, SInt16 n,
                             bool setting, SInt16 entries[3]) {
  // Tested before the type's rule runs, so a rule may hand the series back as an entry without
  // checking it, as the 3D line's does.
  if (series < 1 || series > n) return 0;
  if (type.faceEntries) return type.faceEntries(face, series, n, setting, entries);
  if (face != kChartFaceAll && face != kChartFaceFront) return 0;
  entries[0] = series;
  return 1;
}

// The element a getter or setter request names; series faces expand to
// their entries. Answers the number of (kind, index) pairs in *indices.
SInt16 Messages3DTargets(const Chart3DTypeTable& type, ChartArea* area, bool useSelection,
                         SInt16 requestKind, SInt32 number, bool setting, ChartRecordHandle c,
                         SInt16* kind, SInt16 indices[3]) {
  // The selection already holds an internal kind and index, so it skips both the external
  // numbering and the face rule. A selected series therefore names exactly one entry, whatever the
  // type.
  if (useSelection) {
    const SInt32 id = GetChartSelectionId(c);
    *kind = ChartElementKindOf(id);
    indices[0] = ChartElementIndexOf(id);
    return 1;
  }
  SInt16 index = 0;
  SInt16 face = 0;
  Chart3DExternalToElement(area, requestKind, number, kind, &index, &face);
  // A series number carries a face code as well. For the 3D line, 204 is series 2 with code 4 and
  // gives entry 2, while 201 is a face the type lacks and gives a count of 0.
  if (*kind == kChartElementSeries)
    return Messages3DFaceEntries(type, face, index, Messages3DSeriesCount(c), setting, indices);
  indices[0] = index;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------

void Chart3DDataRange(ChartArea* area, ChartRecordHandle chart) {
  ComputeDataRange(area, kChartSideBySide, chart);
}

// A limit of 0 in the table turns its check off. Categories are tested first, so a chart short of
// both is refused for its categories.
OSErr Chart3DCheckData(const Chart3DTypeTable& type, ChartRecordHandle chart) {
  if (type.checkCategories > 0 &&
      ChartValueTableCount(GetChartCategories(chart)) < type.checkCategories)
    return kChartErrTooFewCategories;
  if (type.checkSeries > 0 && ChartValueTableCount(GetChartSeriesTitles(chart)) < type.checkSeries)
    return kChartErrTooFewSeries;
  return noErr;
}

// Sets up a new record in one of two ways. With a saved handle the tail is taken from the
// document, and the data check, face styles, defaults and data range are left out; without one,
// those four steps run in that order.
OSErr Chart3DInitMessage(const Chart3DTypeTable& type, ChartArea* area, Handle saved,
                         ChartRecordHandle chart) {
  OSErr err = InitChart3D(area, chart, type.recordLength);
  if (err != noErr) return err;
  // Taken only after InitChart3D, which is handed the full record length: a locked block cannot be
  // moved to make room for growth.
  Messages3DLock lock(chart);
  const Size tail = type.recordLength - kChartRecord3DBase;
  if (saved && *saved) {
    // A handle longer than the tail is cut; a shorter one leaves the rest
    // cleared.
    const Size n = std::min<Size>(GetHandleSize(saved), tail);
    UInt8* bytes = reinterpret_cast<UInt8*>(*AsHandle(chart)) + kChartRecord3DBase;
    if (n > 0) std::memcpy(bytes, *saved, size_t(n));
    if (ChartDocumentSwapped) {
      for (SInt16 i = 0; i < type.swapped16Count; ++i) {
        const Size at = type.swapped16[i];
        // Offsets count from the start of the tail, and a pair that would pass its end is skipped.
        // The 3D line's offset 2 just fits its tail, as 2 + 2 = 4.
        if (at + 2 <= tail) std::swap(bytes[at], bytes[at + 1]);
      }
    }
    ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
    return noErr;
  }
  // The check comes first, so refused data gets no face styles, version or defaults.
  err = Chart3DCheckData(type, chart);
  if (err == noErr) err = Chart3DResizeFaceStyles(area, type.facesPerSeries, chart);
  if (err != noErr) return err;
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  if (type.setDefaults) type.setDefaults(area, chart);
  Chart3DDataRange(area, chart);
  return noErr;
}

// Copies only the type's own tail, 942 - 938 = 4 bytes for the 3D line. The bytes go out in the
// machine's own order, and swapping is left to the load. On success the caller owns the handle; on
// failure *out stays null.
OSErr Chart3DSaveOptions(const Chart3DTypeTable& type, ChartRecordHandle chart, Handle* out) {
  *out = nullptr;
  const Size tail = type.recordLength - kChartRecord3DBase;
  if (ChartRecordLength(chart) < type.recordLength) return paramErr;
  Handle h = NewHandle(tail);
  // Falls back to memFullErr so that a null handle is not reported as noErr.
  if (!h) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  if (tail > 0)
    std::memcpy(*h, reinterpret_cast<UInt8*>(*AsHandle(chart)) + kChartRecord3DBase, size_t(tail));
  *out = h;
  return noErr;
}

OSErr Chart3DCopyOptions(const Chart3DTypeTable& type, ChartRecordHandle source,
                         ChartRecordHandle chart) {
  // Both records must reach the end of the type's tail, or the move below would read or write past
  // a block. Nothing is allocated between here and the move, so the raw addresses stay good.
  if (!source || ChartRecordLength(source) < type.recordLength ||
      ChartRecordLength(chart) < type.recordLength)
    return paramErr;
  const Size tail = type.recordLength - kChartRecord3DBase;
  if (tail > 0)
    std::memmove(reinterpret_cast<UInt8*>(*AsHandle(chart)) + kChartRecord3DBase,
                 reinterpret_cast<UInt8*>(*AsHandle(source)) + kChartRecord3DBase, size_t(tail));
  return noErr;
}

SInt32 Chart3DSetFillMessage(const Chart3DTypeTable& type, ChartArea* area,
                             const ChartSetFillArg& request, ChartRecordHandle chart) {
  SInt16 kind = 0;
  SInt16 indices[3] = {0, 0, 0};
  const SInt16 count = Messages3DTargets(type, area, request.useSelection != 0, request.kind,
                                         request.number, true, chart, &kind, indices);
  // Any face entry set is a change, as for the lines below.
  SInt32 result = 0;
  for (SInt16 i = 0; i < count; ++i)
    result |= Chart3DSetFill(area, kind, indices[i], request.flags, request.fill, chart);
  // A request without a target leaves the loop unrun and the result 0, and the chart is then not
  // marked as changed.
  if (result != 0) ChartSetByte(chart, cr::kChartChanged, 1);
  return result;
}

SInt32 Chart3DSetLineMessage(const Chart3DTypeTable& type, ChartArea* area,
                             const ChartSetLineArg& request, ChartRecordHandle chart) {
  SInt16 kind = 0;
  SInt16 indices[3] = {0, 0, 0};
  const SInt16 count = Messages3DTargets(type, area, request.useSelection != 0, request.kind,
                                         request.number, true, chart, &kind, indices);
  SInt32 result = 0;
  // The answers are joined with OR, so one face that takes the line is enough for a nonzero result
  // even if the others refuse.
  for (SInt16 i = 0; i < count; ++i)
    result |= Chart3DSetLine(area, kind, indices[i], request.flags, request.line, chart);
  if (result != 0) ChartSetByte(chart, cr::kChartChanged, 1);
  return result;
}

// Builds a count word followed by the values: {0, 40} becomes the words 2, 0, 40 in 6 bytes.
// Answers null for a negative count or when memory runs out; otherwise the caller disposes of the
// handle.
Handle Chart3DNewOptionRecord(const SInt16* values, SInt16 count) {
  if (count < 0) return nullptr;
  Handle h = NewHandle(Size(count + 1) * 2);
  if (!h) return nullptr;
  auto* words = reinterpret_cast<SInt16*>(*h);
  words[0] = count;
  for (SInt16 i = 0; i < count; ++i) words[i + 1] = values[i];
  return h;
}

void Chart3DReadOptionRecord(Handle options, SInt16* values, SInt16 count) {
  // Filled in advance so that a missing or short record yields -1 for what it does not hold. The
  // 3D line takes a negative mode or percentage as leaving the present value alone.
  for (SInt16 i = 0; i < count; ++i) values[i] = -1;
  if (!options || !*options) return;
  const Size size = GetHandleSize(options);
  if (size < 2) return;
  const auto* words = reinterpret_cast<const SInt16*>(*options);
  // The count word is capped by what the handle can hold: a 6-byte record claiming 9 values yields
  // (6 - 2) / 2 = 2. A negative count reads nothing.
  const SInt16 held = std::min<SInt16>(words[0], SInt16((size - 2) / 2));
  for (SInt16 i = 0; i < count && i < held; ++i) values[i] = words[i + 1];
}

// Serves one message for a type. A row may set err, hand a value back through answer, or set fit
// to ask for the refit at the end. What the argument holds, a handle, a pointer or a packed point,
// depends on the message, so each row casts it for itself.
OSErr Chart3DMessage(const Chart3DTypeTable& type, ChartArea* area, SInt32 message,
                     ChartMessageArg argument, ChartMessageResult* result,
                     ChartRecordHandle chart) {
  if (!chart || !*chart) return paramErr;
  // Handled ahead of the lock below, because Chart3DInitMessage takes its own once the record has
  // been set up.
  if (message == kChartMsgInit)
    return Chart3DInitMessage(type, area, reinterpret_cast<Handle>(argument), chart);
  Messages3DLock lock(chart);
  // The caller may pass no result. A row that does not call this leaves *result as it was.
  auto answer = [result](ChartMessageResult value) {
    if (result) *result = value;
  };
  OSErr err = noErr;
  bool fit = false;
  switch (message) {
    // Nothing to do here, but without the row the default would answer kChartErrNotHandled.
    case kChartMsgDispose: break;
    case kChartMsgPrepareType: err = Chart3DCheckData(type, chart); break;
    case kChartMsgCopy:
      err = Chart3DCopyOptions(type, reinterpret_cast<ChartRecordHandle>(argument), chart);
      break;
    case kChartMsgDraw: Chart3DDraw(area, type.drawSeries, chart); break;
    case kChartMsgDrawSelection: {
      const SInt32 id = GetChartSelectionId(chart);
      if (ChartElementKindOf(id) == kChartElementSeries) {
        SInt16 entry = ChartElementIndexOf(id);
        // The type's geometry places the handles, so they follow the shape it draws; the
        // selection's index goes in as the entry. Other kinds of element use the shared drawing.
        if (type.geometry)
          type.geometry(area, kChart3DModeHandles, Point{0, 0}, &entry, nullptr, chart);
      } else {
        Chart3DDrawSelection(area, chart);
      }
      break;
    }
    case kChartMsgGetOptions:
      if (!type.getOptions) return kChartErrNotHandled;
      // The new handle travels as an integer and belongs to the caller.
      answer(reinterpret_cast<ChartMessageResult>(type.getOptions(area, chart)));
      break;
    case kChartMsgSetOptions:
      if (!type.setOptions) return kChartErrNotHandled;
      type.setOptions(area, reinterpret_cast<Handle>(argument), chart);
      fit = true;
      break;
    case kChartMsgOptionsDialog: {
      if (!type.optionsDialog) return kChartErrNotHandled;
      const SInt32 accepted = type.optionsDialog(area, argument, chart);
      answer(accepted);
      // Only an answer of exactly 1 counts as accepted, so a cancelled form causes no refit.
      fit = accepted == 1;
      break;
    }
    case kChartMsgBoundsChanged: fit = true; break;
    case kChartMsgLayout:
      Chart3DDataRange(area, chart);
      Chart3DLayout(area, chart);
      fit = true;
      break;
    case kChartMsgSetData:
      err = Chart3DSetData(area, type.minCategories, type.minSeries, type.facesPerSeries,
                           reinterpret_cast<const ChartSetDataArg*>(argument), chart);
      // Refused data leaves the old data in place, so there is nothing to lay out again.
      if (err == noErr) {
        Chart3DLayout(area, chart);
        fit = true;
      }
      break;
    case kChartMsgLayoutParts:
      Chart3DLayoutParts(area, chart);
      ChartSetByte(chart, cr::kChartChanged, 1);
      fit = true;
      break;
    case kChartMsgGetOrientation: answer(0); break;
    case kChartMsgHitTest:
      answer(Chart3DHitTest(area, type.hitSeries, ChartUnpackPoint(argument), chart));
      break;
    case kChartMsgGetLine:
    case kChartMsgGetFill:
    case kChartMsgGetTextStyle: {
      SInt16 requestKind = 0;
      SInt32 number = 0;
      if (message == kChartMsgGetLine) {
        const auto* a = reinterpret_cast<ChartGetLineArg*>(argument);
        requestKind = a->kind, number = a->number;
      } else if (message == kChartMsgGetFill) {
        const auto* a = reinterpret_cast<ChartGetFillArg*>(argument);
        requestKind = a->kind, number = a->number;
      } else {
        const auto* a = reinterpret_cast<ChartGetTextStyleArg*>(argument);
        requestKind = a->kind, number = a->number;
      }
      SInt16 kind = 0;
      SInt16 indices[3] = {0, 0, 0};
      // With no target the row ends with noErr and *result untouched, so a caller that needs to
      // tell the difference has to preset it.
      if (Messages3DTargets(type, area, false, requestKind, number, false, chart, &kind, indices) ==
          0)
        break;
      SInt32 found = 0;
      if (message == kChartMsgGetLine)
        found = Chart3DGetLine(area, kind, indices[0],
                               &reinterpret_cast<ChartGetLineArg*>(argument)->line, chart);
      else if (message == kChartMsgGetFill)
        found = Chart3DGetFill(area, kind, indices[0],
                               &reinterpret_cast<ChartGetFillArg*>(argument)->fill, chart);
      else
        found =
            Chart3DGetTextStyle(area, kind, indices[0],
                                &reinterpret_cast<ChartGetTextStyleArg*>(argument)->style, chart);
      answer(found);
      break;
    }
    case kChartMsgSetLine:
      answer(
          Chart3DSetLineMessage(type, area, *reinterpret_cast<ChartSetLineArg*>(argument), chart));
      break;
    case kChartMsgSetFill:
      answer(
          Chart3DSetFillMessage(type, area, *reinterpret_cast<ChartSetFillArg*>(argument), chart));
      break;
    case kChartMsgSetTextStyle: {
      const auto& request = *reinterpret_cast<ChartSetTextStyleArg*>(argument);
      SInt16 kind = 0;
      SInt16 indices[3] = {0, 0, 0};
      SInt32 flags = 0;
      // Unlike lines and fills, a text style goes to the first entry alone, and one that is taken
      // lays the chart out again. With no target, flags stays 0 and the layout is left as it is.
      if (Messages3DTargets(type, area, request.useSelection != 0, request.kind, request.number,
                            true, chart, &kind, indices) > 0)
        flags = Chart3DSetTextStyle(area, kind, indices[0], request.flags, request.style, chart);
      if (flags != 0) {
        Chart3DLayout(area, chart);
        fit = true;
      }
      answer(flags);
      break;
    }
    case kChartMsgTrackLegend: {
      UInt8 moved = 0;
      // The legend can be dragged only while it is the selected element; otherwise the answer is
      // 0.
      if (ChartElementKindOf(GetChartSelectionId(chart)) == kChartElementLegend) {
        moved = TrackLegend(area, ChartUnpackPoint(argument), chart);
        if (moved) Chart3DLayout(area, chart);
      }
      answer(moved);
      break;
    }
    case kChartMsgGetSelection: {
      auto* selection = reinterpret_cast<ChartSelectionArg*>(argument);
      if (selection)
        Chart3DGetSelection(area, &selection->kind, &selection->number, type.selectionFaceCodes,
                            type.selectionFaceCodes ? type.facesPerSeries : 0, chart);
      break;
    }
    case kChartMsgSaveOptions: {
      Handle saved = nullptr;
      err = Chart3DSaveOptions(type, chart, &saved);
      // On failure saved is still null, so the answer is 0 beside the error; otherwise the caller
      // takes over the handle.
      answer(reinterpret_cast<ChartMessageResult>(saved));
      break;
    }
    case kChartMsgGetCommandMask:
      // The table can only take commands away from the shared mask: clearing 0x02000000 turns
      // 0x02000003 into 3.
      answer(ChartCommandMask3D(area, chart) & ~type.commandMaskCleared);
      break;
    case kChartMsgUndo: {
      SInt16 kind = 0;
      const UInt8 done = Chart3DUndo(area, chart, &kind);
      if (done) {
        ChartSetByte(chart, cr::kChartChanged, 1);
        // Chart3DUndo reports the kind of change it took back. These two need a new layout; for
        // the others, marking the chart as changed is enough.
        if (kind == kChartUndoTextStyle || kind == kChartUndoLegendMoved) {
          Chart3DLayout(area, chart);
          fit = true;
        }
      }
      answer(done);
      break;
    }
    case kChartMsgDescribePoint:
      // The label option rows below test the same flag, so a type that describes no points answers
      // all three messages as not handled, and its geometry is not asked for point information
      // here.
      if (!type.describesPoints) return kChartErrNotHandled;
      Chart3DDescribePoint(area, chart, type.geometry,
                           reinterpret_cast<ChartPointQuery*>(argument));
      break;
    case kChartMsgGetLabelOptions:
      if (!type.describesPoints) return kChartErrNotHandled;
      GetLabelOptions(chart, reinterpret_cast<ChartLabelOptionsArg*>(argument));
      break;
    case kChartMsgSetLabelOptions:
      if (!type.describesPoints) return kChartErrNotHandled;
      SetLabelOptions(area, chart, reinterpret_cast<const ChartLabelOptionsArg*>(argument));
      break;
    default: return kChartErrNotHandled;
  }
  // Runs once, after any layout done by the row. No row sets fit together with an error, and rows
  // that return early do not get here.
  if (fit) Chart3DFitToBounds(area, chart);
  return err;
}
