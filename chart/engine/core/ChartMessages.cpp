/*
 * Routes chart operations to the handler of the chart's type and turns the answers into return
 * values and out parameters. A wrapper packs its argument into a pointer-wide integer or fills a
 * record on the stack, calls SendChartMessage and reads the result back once the handler returns.
 * The type table and the pie explosion hook are process-wide, and InitChartEngine clears both, so
 * installers have to run after it. Drawing and legend tracking take a detour through
 * MsgSendAtOffset, which shifts the chart's geometry around the message.
 */
#include "chart/engine/core/ChartMessages.h"

#include <array>
#include <cstring>

#include "chart/base/ChartHandles.h"
#include "chart/engine/core/Chart2DFrame.h"

namespace {

// A function-local static is built on first use, so an installer can call in at any time without
// depending on the initialization order of other files. With 256 slots, every UInt8 type value is
// a valid index and no lookup needs a range check.
std::array<ChartTypeHandler, 256>& MsgTypeTable() {
  static std::array<ChartTypeHandler, 256> table{};
  return table;
}

// Returns a reference so that the same accessor serves to install, clear and call the hook.
ChartPieExplosionHandler& MsgPieExplosion() {
  static ChartPieExplosionHandler handler = nullptr;
  return handler;
}

// Offsets the cached geometry by (dh, dv): the frame's fields, then the
// type's through message 6.
void MsgOffsetGeometry(ChartArea* area, SInt16 dh, SInt16 dv, UInt8 orientation,
                       ChartRecordHandle chart) {
  // Only the 2D call takes the orientation, and it comes before the offsets there.
  if (ChartIs2D(chart)) {
    OffsetChart2D(area, orientation, dh, dv, chart);
  } else {
    OffsetChart3D(area, dh, dv, chart);
  }
  SendChartMessage(area, kChartMsgOffset, ChartPackOffset(dh, dv), nullptr, chart);
}

// DrawChart and its two siblings: the offset is always undone, whatever the
// message between answers.
OSErr MsgSendAtOffset(ChartArea* area, SInt32 message, ChartMessageArg argument,
                      ChartMessageResult* result, SInt16 dh, SInt16 dv, ChartRecordHandle chart) {
  // A zero offset skips the orientation query and both geometry passes, leaving a single message.
  const bool moved = dh != 0 || dv != 0;
  UInt8 orientation = 0;
  if (moved) {
    ChartMessageResult answer = 0;
    SendChartMessage(area, kChartMsgGetOrientation, 0, &answer, chart);
    // Read once before the move and reused for the way back, so both passes get the same
    // orientation even if the message between changes the chart. A type that does not answer
    // leaves 0 here.
    orientation = answer != 0 ? 1 : 0;
    MsgOffsetGeometry(area, dh, dv, orientation, chart);
  }
  const OSErr err = SendChartMessage(area, message, argument, result, chart);
  // Runs before err is returned, so a failed message still gets its geometry restored: an offset
  // of (10, -4) is undone with (-10, 4). Errors from the offset messages themselves are not
  // reported. The casts are needed because negating a SInt16 yields an int.
  if (moved) MsgOffsetGeometry(area, SInt16(-dh), SInt16(-dv), orientation, chart);
  return err;
}

// Only ever incremented; clearing the tables does not reset it.
SInt32 gEngineInits = 0;

}  // namespace

// Drops every installed handler, the pie hook included, so a second call requires all type
// libraries to be installed again.
void InitChartEngine() {
  ++gEngineInits;
  MsgTypeTable().fill(nullptr);
  MsgPieExplosion() = nullptr;
}

SInt32 ChartEngineInitCount() { return gEngineInits; }

void InstallChartType(UInt8 type, ChartTypeHandler handler) { MsgTypeTable()[type] = handler; }

// Answers null for a type that has no handler, so check before calling through it.
ChartTypeHandler ChartTypeHandlerFor(UInt8 type) { return MsgTypeTable()[type]; }

OSErr SendChartMessage(ChartArea* area, SInt32 message, ChartMessageArg argument,
                       ChartMessageResult* result, ChartRecordHandle chart) {
  // Cleared ahead of the early returns, so a caller may read its result even when no handler ran.
  if (result) *result = 0;
  // A record of length 0 has no type byte to read, so it is treated like a missing one.
  if (!chart || !*chart || ChartRecordLength(chart) < 1) return noErr;
  // The type byte is looked up afresh on each send; ChangeChartType relies on this to address two
  // handlers through one record.
  const ChartTypeHandler handler = MsgTypeTable()[GetChartType(chart)];
  // Reported as success, so the error code alone cannot tell a handled message from an ignored
  // one.
  if (!handler) return noErr;
  return handler(area, message, argument, result, chart);
}

// ---------------------------------------------------------------------------

OSErr DrawChart(ChartArea* area, UInt8 drawFlag, SInt16 dh, SInt16 dv, ChartRecordHandle chart) {
  UInt8 saved = 0;
  if (area) {
    saved = area->recordingPicture;
    // Set before the send so that the offset passes see the flag as well as the draw message,
    // which also gets it as its argument. The previous value is put back on failure too, which
    // keeps nested draws from disturbing each other.
    area->recordingPicture = drawFlag;
  }
  const OSErr err = MsgSendAtOffset(area, kChartMsgDraw, drawFlag, nullptr, dh, dv, chart);
  if (area) area->recordingPicture = saved;
  return err;
}

OSErr DrawChartSelection(ChartArea* area, SInt16 dh, SInt16 dv, ChartRecordHandle chart) {
  return MsgSendAtOffset(area, kChartMsgDrawSelection, 0, nullptr, dh, dv, chart);
}

SInt32 TrackChartLegend(ChartArea* area, SInt16 dh, SInt16 dv, Point where,
                        ChartRecordHandle chart) {
  ChartMessageResult moved = 0;
  // The point travels as given, not shifted by (dh, dv). Packing puts v in the high half: v = 2, h
  // = 5 becomes 0x00020005. The error is dropped, so a failure shows up only through the result.
  MsgSendAtOffset(area, kChartMsgTrackLegend, ChartPackPoint(where), &moved, dh, dv, chart);
  return moved != 0 ? 1 : 0;
}

OSErr InitChartFromDocument(ChartArea* area, Handle savedOptions, ChartRecordHandle chart) {
  const OSErr err =
      SendChartMessage(area, kChartMsgInit, ChartMessageArg(savedOptions), nullptr, chart);
  // Layout is sent only once Init has succeeded, and its own error does not reach the caller.
  if (err == noErr) SendChartMessage(area, kChartMsgLayout, 0, nullptr, chart);
  return err;
}

// Switches the type by rewriting the type byte between sends, since that byte decides who receives
// a message. Going from type 1 to type 4 sends PrepareType to 4, Dispose to 1 and Init to 4. No
// layout message is sent here, unlike in InitChartFromDocument.
OSErr ChangeChartType(ChartArea* area, UInt8 newType, ChartRecordHandle chart) {
  const UInt8 oldType = GetChartType(chart);
  if (!chart || oldType == newType) return noErr;
  ChartSetByte(chart, chartrec::kChartType, newType);
  // The new type can refuse while the old type's data is still intact; restoring the byte then
  // leaves the type as it was. A new type without a handler counts as accepting.
  OSErr err = SendChartMessage(area, kChartMsgPrepareType, 0, nullptr, chart);
  if (err != noErr) {
    ChartSetByte(chart, chartrec::kChartType, oldType);
    return err;
  }
  // Dispose must reach the old type's handler, the one that belongs to the data being released.
  ChartSetByte(chart, chartrec::kChartType, oldType);
  SendChartMessage(area, kChartMsgDispose, 0, nullptr, chart);
  ChartSetByte(chart, chartrec::kChartType, newType);
  // The selection referred to elements of the old type, so it is cleared before the new type
  // initializes.
  ChartSet32(chart, chartrec::kSelection, 0);
  // The old type is already disposed at this point, so an Init error is returned with the new type
  // byte left in place.
  err = SendChartMessage(area, kChartMsgInit, 0, nullptr, chart);
  return err;
}

void LayoutChart(ChartArea* area, ChartRecordHandle chart) {
  SendChartMessage(area, kChartMsgLayout, 0, nullptr, chart);
}

OSErr SetChartBounds(ChartArea* area, const Rect& bounds, ChartRecordHandle chart) {
  // Stored before the send so the handler finds the new bounds in the record. They stay stored
  // even if it answers an error.
  ChartSetRect(chart, chartrec::kBounds, bounds);
  return SendChartMessage(area, kChartMsgBoundsChanged, 0, nullptr, chart);
}

OSErr SetChartData(ChartArea* area, ChartLabelTableHandle series, ChartValueTableHandle categories,
                   ChartValueTableHandle seriesTitles, ChartRecordHandle chart) {
  // The record lives on this stack frame, so a handler may use its address only during the call;
  // the three handles are passed on as they are.
  ChartSetDataArg data{series, categories, seriesTitles};
  return SendChartMessage(area, kChartMsgSetData, ChartMessageArg(&data), nullptr, chart);
}

void ShowChartLegend(ChartArea* area, UInt8 shown, ChartRecordHandle chart) {
  // The legend is a block nested in the record, so the field's position is the block's offset plus
  // the offset inside it.
  ChartSetByte(chart, chartrec::kLegend + chartrec::kLegendShown, shown);
  SendChartMessage(area, kChartMsgLayoutParts, 0, nullptr, chart);
}

void MarkChartNew(ChartArea* area, UInt8 value, ChartRecordHandle chart) {
  ShowChartLegend(area, value, chart);
}

void LayoutChartParts(ChartArea* area, ChartRecordHandle chart) {
  SendChartMessage(area, kChartMsgLayoutParts, 0, nullptr, chart);
}

bool IsChartHorizontal(ChartArea* area, ChartRecordHandle chart) {
  ChartMessageResult orientation = 0;
  SendChartMessage(area, kChartMsgGetOrientation, 0, &orientation, chart);
  return orientation != 0;
}

OSErr HitTestChart(ChartArea* area, SInt32* id, Point where, ChartRecordHandle chart) {
  ChartMessageResult element = 0;
  if (id) *id = 0;
  const OSErr err =
      SendChartMessage(area, kChartMsgHitTest, ChartPackPoint(where), &element, chart);
  // Written whatever the error, so the caller gets 0 when nothing answered. The pointer-wide
  // result is narrowed to 32 bits.
  if (id) *id = SInt32(element);
  return err;
}

SInt32 GetChartLine(ChartArea* area, SInt16 kind, SInt32 number, ChartLine* line,
                    ChartRecordHandle chart) {
  ChartGetLineArg arg;
  arg.kind = kind;
  arg.number = number;
  ChartMessageResult found = 0;
  SendChartMessage(area, kChartMsgGetLine, ChartMessageArg(&arg), &found, chart);
  // The result, not the error, says whether the element has a line. On 0 the caller's record stays
  // untouched, and a null line merely asks whether there is one.
  if (found == 0) return 0;
  if (line) *line = arg.line;
  return 1;
}

SInt32 GetChartFill(ChartArea* area, SInt16 kind, SInt32 number, ChartFill* fill,
                    ChartRecordHandle chart) {
  ChartGetFillArg arg;
  arg.kind = kind;
  arg.number = number;
  ChartMessageResult found = 0;
  SendChartMessage(area, kChartMsgGetFill, ChartMessageArg(&arg), &found, chart);
  // Same contract as GetChartLine: fill is written only when the answer is nonzero.
  if (found == 0) return 0;
  if (fill) *fill = arg.fill;
  return 1;
}

SInt32 GetChartTextStyle(ChartArea* area, SInt16 kind, SInt32 number, ChartExternalStyle* style,
                         ChartRecordHandle chart) {
  // The handler writes into a record of ours: the caller's is written only
  // when the element has a text style.
  ChartGetTextStyleArg arg;
  arg.kind = kind;
  arg.number = number;
  ChartMessageResult found = 0;
  SendChartMessage(area, kChartMsgGetTextStyle, ChartMessageArg(&arg), &found, chart);
  if (found == 0) return 0;
  if (style) *style = arg.style;
  return 1;
}

namespace {

// One body for the three set messages: their argument records share the flags, useSelection, kind
// and number names, and the member pointer picks the field that takes the record.
// SetSelectionFill, for example, arrives with useSelection 1 and kind and number 0. The handler's
// result is returned unchanged, not reduced to 0 or 1, and its error is dropped.
template <class Arg, class Record>
SInt32 MsgSendSet(ChartArea* area, SInt32 message, SInt16 kind, SInt32 number, SInt16 flags,
                  const Record& record, UInt8 useSelection, ChartRecordHandle chart,
                  Record Arg::*member) {
  Arg arg;
  arg.flags = flags;
  arg.*member = record;
  arg.useSelection = useSelection;
  arg.kind = kind;
  arg.number = number;
  ChartMessageResult applied = 0;
  SendChartMessage(area, message, ChartMessageArg(&arg), &applied, chart);
  return SInt32(applied);
}

}  // namespace

SInt32 SetChartLine(ChartArea* area, SInt16 kind, SInt32 number, SInt16 flags,
                    const ChartLine& line, ChartRecordHandle chart) {
  return MsgSendSet(area, kChartMsgSetLine, kind, number, flags, line, 0, chart,
                    &ChartSetLineArg::line);
}
SInt32 SetChartFill(ChartArea* area, SInt16 kind, SInt32 number, SInt16 flags,
                    const ChartFill& fill, ChartRecordHandle chart) {
  return MsgSendSet(area, kChartMsgSetFill, kind, number, flags, fill, 0, chart,
                    &ChartSetFillArg::fill);
}
SInt32 SetChartTextStyle(ChartArea* area, SInt16 kind, SInt32 number, SInt16 flags,
                         const ChartExternalStyle& style, ChartRecordHandle chart) {
  return MsgSendSet(area, kChartMsgSetTextStyle, kind, number, flags, style, 0, chart,
                    &ChartSetTextStyleArg::style);
}
SInt32 SetSelectionLine(ChartArea* area, SInt16 flags, const ChartLine& line,
                        ChartRecordHandle chart) {
  // With useSelection set to 1, the zero kind and number are fillers rather than an element to
  // address.
  return MsgSendSet(area, kChartMsgSetLine, 0, 0, flags, line, 1, chart, &ChartSetLineArg::line);
}
SInt32 SetSelectionFill(ChartArea* area, SInt16 flags, const ChartFill& fill,
                        ChartRecordHandle chart) {
  return MsgSendSet(area, kChartMsgSetFill, 0, 0, flags, fill, 1, chart, &ChartSetFillArg::fill);
}
SInt32 SetSelectionTextStyle(ChartArea* area, SInt16 flags, const ChartExternalStyle& style,
                             ChartRecordHandle chart) {
  return MsgSendSet(area, kChartMsgSetTextStyle, 0, 0, flags, style, 1, chart,
                    &ChartSetTextStyleArg::style);
}

OSErr GetChartSelection(ChartArea* area, SInt16* kind, SInt32* number, ChartRecordHandle chart) {
  ChartSelectionArg arg;
  const OSErr err =
      SendChartMessage(area, kChartMsgGetSelection, ChartMessageArg(&arg), nullptr, chart);
  // Copied back even after an error; without an answer the caller gets the record's defaults, 0
  // and 0.
  if (kind) *kind = arg.kind;
  if (number) *number = arg.number;
  return err;
}

Handle GetChartOptions(ChartArea* area, ChartRecordHandle chart) {
  ChartMessageResult options = 0;
  SendChartMessage(area, kChartMsgGetOptions, 0, &options, chart);
  // Null when no handler answered, because the result was cleared to 0.
  return reinterpret_cast<Handle>(options);
}

void SetChartOptions(ChartArea* area, Handle options, ChartRecordHandle chart) {
  SendChartMessage(area, kChartMsgSetOptions, ChartMessageArg(options), nullptr, chart);
}

SInt32 RunChartOptionsDialog(ChartArea* area, SInt32 value, ChartRecordHandle chart) {
  ChartMessageResult accepted = 0;
  SendChartMessage(area, kChartMsgOptionsDialog, value, &accepted, chart);
  return accepted != 0 ? 1 : 0;
}

OSErr SaveChartTypeOptions(ChartArea* area, Handle* options, ChartRecordHandle chart) {
  ChartMessageResult saved = 0;
  const OSErr err = SendChartMessage(area, kChartMsgSaveOptions, 0, &saved, chart);
  // Stored regardless of err, so a caller that gets an error should still look at the handle.
  if (options) *options = reinterpret_cast<Handle>(saved);
  return err;
}

SInt32 GetChartCommandMask(ChartArea* area, ChartRecordHandle chart) {
  ChartMessageResult mask = 0;
  // An error overrides anything the handler stored, so a failing type offers no commands.
  if (SendChartMessage(area, kChartMsgGetCommandMask, 0, &mask, chart) != noErr) return 0;
  return SInt32(mask);
}

SInt32 UndoChartChange(ChartArea* area, ChartRecordHandle chart) {
  ChartMessageResult undone = 0;
  SendChartMessage(area, kChartMsgUndo, 0, &undone, chart);
  return undone != 0 ? 1 : 0;
}

OSErr GetChartDepth(ChartArea* area, SInt16* dh, SInt16* dv, ChartRecordHandle chart) {
  ChartDepthArg arg;
  // Preloading the caller's values matters because a type without handler answers noErr and the
  // copy back still runs: a dh of 12 then comes back as 12 instead of 0.
  if (dh) arg.dh = *dh;
  if (dv) arg.dv = *dv;
  const OSErr err =
      SendChartMessage(area, kChartMsgGetDepth, ChartMessageArg(&arg), nullptr, chart);
  if (err == noErr) {
    if (dh) *dh = arg.dh;
    if (dv) *dv = arg.dv;
  }
  return err;
}

OSErr SetChartDepth(ChartArea* area, SInt16 dh, SInt16 dv, ChartRecordHandle chart) {
  // Filled by position, so the order has to match the fields of ChartDepthArg.
  ChartDepthArg arg{dh, dv};
  return SendChartMessage(area, kChartMsgSetDepth, ChartMessageArg(&arg), nullptr, chart);
}

OSErr GetChartValueLabels(ChartArea* area, SInt16* placement, SInt16* content, SInt16* orientation,
                          StringPtr format, ChartRecordHandle chart) {
  ChartValueLabelsArg arg;
  // The handler gets the caller's own buffer, so the format text is not held back by the error
  // check below as the three numbers are.
  arg.format = format;
  const OSErr err =
      SendChartMessage(area, kChartMsgGetValueLabels, ChartMessageArg(&arg), nullptr, chart);
  if (err == noErr) {
    // Unlike GetChartDepth, nothing was preloaded: if the type has no handler, err is noErr and
    // these become 0.
    if (placement) *placement = arg.placement;
    if (content) *content = arg.content;
    if (orientation) *orientation = arg.orientation;
  }
  return err;
}

OSErr SetChartValueLabels(ChartArea* area, SInt16 placement, SInt16 content, SInt16 orientation,
                          StringPtr format, ChartRecordHandle chart) {
  // Positional as well; the first three fields are all SInt16, so swapping two of them would
  // compile without complaint.
  ChartValueLabelsArg arg{placement, content, orientation, format};
  return SendChartMessage(area, kChartMsgSetValueLabels, ChartMessageArg(&arg), nullptr, chart);
}

OSErr GetPictureChartItem(ChartArea* area, ChartPictureItemArg* item, ChartRecordHandle chart) {
  // The caller's record is passed directly instead of a copy, so whatever the handler writes there
  // is visible at once, even if it then answers an error.
  return SendChartMessage(area, kChartMsgGetPictureItem, ChartMessageArg(item), nullptr, chart);
}

OSErr SetPictureChartItem(ChartArea* area, ChartPictureItemArg* item, ChartRecordHandle chart) {
  return SendChartMessage(area, kChartMsgSetPictureItem, ChartMessageArg(item), nullptr, chart);
}

// Replaces any earlier hook; passing null removes it.
void InstallChartPieExplosion(ChartPieExplosionHandler handler) { MsgPieExplosion() = handler; }

OSErr SetChartPieExplosion(ChartArea* area, SInt16 wedge, SInt16 percentage,
                           ChartRecordHandle chart) {
  // This path bypasses SendChartMessage, so a missing handler is an error here rather than noErr.
  // The hook is tested before the call because it is null until a pie library installs it.
  if (GetChartType(chart) != kChartTypePie || !MsgPieExplosion()) return kChartErrNotHandled;
  return MsgPieExplosion()(area, wedge, percentage, chart);
}
