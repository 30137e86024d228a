/*
 * Finds, reads and changes the attributes of chart elements. A message's kind and number become an
 * internal kind and index, ChartElementAttributeLocation turns these into a place in the record or
 * a table, and the getters and setters work through that place. The setters share one order: read
 * the current value, record it for undo, merge in the flagged parts, write it back.
 * Chart2DElementMessage runs these steps for the 2D messages and tells its caller whether a new
 * layout is needed.
 */
#include "chart/engine/core/ChartElements.h"

#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartStrings.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElementPlace.h"
#include "chart/engine/core/ChartUndo.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace cr = chartrec;
using platform::ReadBE16;
using platform::WriteBE16;

namespace {

bool ElementsAxisIndexOk(SInt16 index) { return index == 0 || index == 1; }

// An index of a per-series table: 1 to its count.
bool ElementsTableEntryOk(Handle table, SInt16 index) {
  // The nil tests come first because the count is read from the table itself. A handle whose block
  // is nil fails just as a nil handle does.
  return table && *table && index >= 1 && index <= ChartAttributeCount(table);
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbering.

void ElementToExternal(ChartArea*, SInt32 id, SInt16* kind, SInt32* number) {
  const SInt16 k = ChartElementKindOf(id);
  const SInt16 index = ChartElementIndexOf(id);
  // Kinds that carry no number keep this 0. Id 0x00080003 is kind 8, index 3 and so number 300; id
  // 0x00030001 is kind 3, index 1 and so number 2.
  SInt32 n = 0;
  if (k >= kChartElementAxis && k <= kChartElementMinorGrid)
    n = index == 0 ? 0 : 2;
  else if (k == kChartElementSeries || k == kChartElementValueLabels)
    n = SInt32(index) * 100;
  if (kind) *kind = k;
  if (number) *number = n;
}

void ExternalToElement(ChartArea*, SInt16 kind, SInt32 number, SInt16* outKind, SInt16* outIndex) {
  // A negative kind is folded into the nothing kind, which passes both branches below and comes
  // out with index 0.
  SInt16 k = kind < 0 ? SInt16(kChartElementNothing) : kind;
  SInt16 index = 0;
  if (k >= kChartElementAxis && k <= kChartElementMinorGrid) {
    if (number == 0)
      index = 0;
    else if (number == 2)
      index = 1;
    else
      k = kChartElementNothing;
  } else if (k == kChartElementSeries || k == kChartElementValueLabels) {
    // The division drops the last two digits and truncates toward zero: 300 and 345 both give
    // series 3, and -50 gives 0 rather than a negative series. Series 0 passes here and is turned
    // away later, since table entries start at 1.
    const SInt32 series = number / 100;
    // A series beyond the 16-bit index names no element either.
    if (series < 0 || series > 0x7FFF)
      k = kChartElementNothing;
    else
      index = SInt16(series);
  }
  if (outKind) *outKind = k;
  if (outIndex) *outIndex = index;
}

// ---------------------------------------------------------------------------
// The flag rules.

void ApplyFillFlags(ChartArea*, SInt16 flags, const ChartFill& given, ChartFill* target) {
  if (!target) return;
  if (flags & kChartSetPattern) {
    // The stored kind byte and its 8 pattern bytes, the plain value being
    // the first two of them.
    target->kind = given.kind;
    target->value = given.value;
    std::memcpy(target->pattern, given.pattern, sizeof target->pattern);
  } else if (flags & kChartSetPlainValue) {
    // A plain value replaces the kind too, so an element that had a pattern stops being a
    // patterned one even though the caller gave no kind.
    target->kind = kChartFillPlain;
    target->value = given.value;
    // Clears what an earlier pattern left before the value goes into the first two bytes,
    // big-endian: value 3 ends as 00 03 and six zero bytes. In the other order the clearing would
    // wipe the value.
    std::memset(target->pattern, 0, sizeof target->pattern);
    WriteBE16(target->pattern, UInt16(given.value));
  }
  // Colour is independent of the choice above: flags 4 recolours the fill and keeps its pattern,
  // while flags 5 takes both pattern and colour.
  if (flags & kChartSetColor) target->color = given.color;
}

void ApplyLineFlags(ChartArea* area, SInt16 flags, const ChartLine& given, ChartLine* target) {
  if (!target) return;
  if (flags & kChartSetLineWidth) target->width = given.width;
  // The flags go on unchanged because bits 1, 2 and 4 mean the same for a line's fill as for a
  // fill alone, and the width bit, 8, is not looked at there.
  ApplyFillFlags(area, flags, given.fill, &target->fill);
}

void ApplyTextStyleFlags(ChartArea*, SInt16 flags, const ChartExternalStyle& given,
                         ChartTextStyle* target) {
  if (!target) return;
  if (flags & kChartSetFont) target->font = given.font;
  if (flags & kChartSetFace) {
    // Toggling is an exclusive or with the low byte of the stored face: stored 1 and given 3 leave
    // 2, and giving the same face twice restores the first one. The toggle bit without
    // kChartSetFace has no effect.
    if (flags & kChartToggleFace)
      target->face = SInt16(UInt8(target->face) ^ given.face);
    else
      target->face = given.face;
  }
  if (flags & kChartSetSize) target->size = given.size;
  if (flags & kChartSetTextColor) target->color = SInt32(ChartPackRGB(given.color));
}

// The output is reset before it is filled, so the spare byte does not carry over whatever the
// caller's record held.
void TextStyleToExternal(ChartArea*, const ChartTextStyle& style, ChartExternalStyle* out) {
  if (!out) return;
  *out = ChartExternalStyle{};
  out->font = style.font;
  out->face = UInt8(style.face);
  out->size = style.size;
  ChartUnpackRGB(UInt32(style.color), &out->color);
}

// Fields are picked out at fixed offsets rather than by copying the struct, so the image does not
// depend on the host's byte order or padding. The caller must supply kChartExternalStyleSize
// readable bytes.
ChartExternalStyle ReadChartExternalStyle(const void* bytes) {
  const auto* b = static_cast<const UInt8*>(bytes);
  ChartExternalStyle style;
  style.font = SInt16(ReadBE16(b));
  style.face = b[2];
  style.spare = b[3];
  style.size = SInt16(ReadBE16(b + 4));
  style.color.red = ReadBE16(b + 6);
  style.color.green = ReadBE16(b + 8);
  style.color.blue = ReadBE16(b + 10);
  return style;
}

// Mirrors ReadChartExternalStyle offset for offset; a change to one needs the same change in the
// other. The spare byte is written too, so that a style survives the round trip whole.
void WriteChartExternalStyle(void* bytes, const ChartExternalStyle& style) {
  auto* b = static_cast<UInt8*>(bytes);
  WriteBE16(b, UInt16(style.font));
  b[2] = style.face;
  b[3] = style.spare;
  WriteBE16(b + 4, UInt16(style.size));
  WriteBE16(b + 6, style.color.red);
  WriteBE16(b + 8, style.color.green);
  WriteBE16(b + 10, style.color.blue);
}

// ---------------------------------------------------------------------------
// Where the attributes live.

bool ChartElementAttributeLocation(ChartRecordHandle chart, SInt16 kind, SInt16 index,
                                   ChartElementAttribute attribute, Size* offset, Handle* table,
                                   SInt16* entry) {
  if (!chart || !*chart) return false;
  // The results are gathered in locals and handed out at the end, so the early returns below leave
  // the caller's outputs as they were.
  Size at = 0;
  Handle inTable = nullptr;
  // The class block's elements exist only in a 2D record.
  const bool is2D = ChartIs2D(chart) && ChartRecordLength(chart) >= kChartRecord2DBase;
  switch (kind) {
    case kChartElementPlot:
      if (!is2D) return false;
      if (attribute == kChartAttributeFill)
        at = cr::kPlotFill;
      else if (attribute == kChartAttributeLine)
        at = cr::kPlotLine;
      else
        return false;
      break;
    // The legend, like the series further down, is not tied to a 2D record, so it is found in
    // other records as well. Its index is ignored, and any attribute other than fill or line is
    // taken as the text style.
    case kChartElementLegend:
      if (attribute == kChartAttributeFill)
        at = cr::kLegend + cr::kLegendFill;
      else if (attribute == kChartAttributeLine)
        at = cr::kLegend + cr::kLegendLine;
      else
        at = cr::kLegend + cr::kLegendStyle;
      break;
    case kChartElementAxis:
      if (!is2D || attribute != kChartAttributeLine || !ElementsAxisIndexOk(index)) return false;
      // The two axes are stored one after the other, so index 1 lies kAxisSize past index 0. The
      // index test above has to come first, because any other value would give an offset outside
      // this pair.
      at = cr::kAxes2D + Size(index) * cr::kAxisSize + cr::kAxisLine;
      break;
    case kChartElementAxisLabels:
      if (!is2D || attribute != kChartAttributeTextStyle || !ElementsAxisIndexOk(index))
        return false;
      at = cr::kAxisLabels2D + Size(index) * cr::kAxisTextBlockSize + cr::kTextBlockStyle;
      break;
    case kChartElementAxisTitle:
      if (!is2D || attribute != kChartAttributeTextStyle || !ElementsAxisIndexOk(index))
        return false;
      at = cr::kAxisTitles2D + Size(index) * cr::kAxisTitleSize + cr::kTextBlockStyle;
      break;
    case kChartElementMajorGrid:
    case kChartElementMinorGrid: {
      if (!is2D || attribute != kChartAttributeLine || !ElementsAxisIndexOk(index)) return false;
      // Per axis the minor grid, then the major; the line after the shown
      // byte and a spare one.
      const Size record = Size(index) * 2 + (kind == kChartElementMajorGrid ? 1 : 0);
      // The four grid lines are numbered 0 to 3. The major grid of axis 1 is 1 * 2 + 1 = 3, so its
      // line starts three grid blocks and 2 bytes past kGrids2D.
      at = cr::kGrids2D + record * cr::kGridStyleSize + 2;
      break;
    }
    case kChartElementSeries:
      if (attribute == kChartAttributeFill)
        inTable = GetChartSeriesFills(chart);
      else if (attribute == kChartAttributeLine)
        inTable = GetChartSeriesLines(chart);
      else
        return false;
      // For a table the index serves directly as the entry and the offset stays 0. The check also
      // covers a chart whose table does not exist.
      if (!ElementsTableEntryOk(inTable, index)) return false;
      break;
    case kChartElementValueLabels:
      if (!is2D) return false;
      if (attribute == kChartAttributeFill)
        inTable = ChartGetHandleField(chart, cr::kValueLabelFills);
      else if (attribute == kChartAttributeTextStyle)
        inTable = ChartGetHandleField(chart, cr::kValueLabelStyles);
      else
        return false;
      if (!ElementsTableEntryOk(inTable, index)) return false;
      break;
    default: return false;
  }
  if (offset) *offset = at;
  if (table) *table = inTable;
  // Entry 0 goes with a nil table. Since real entries start at 1, it cannot be mistaken for one.
  if (entry) *entry = inTable ? index : SInt16(0);
  return true;
}

namespace {

// Packs the three outputs into one place, so that a setter reads and writes back through the same
// lookup.
bool FindElementPlace(ChartRecordHandle chart, SInt16 kind, SInt16 index,
                      ChartElementAttribute attribute, ChartElementPlace* place) {
  return ChartElementAttributeLocation(chart, kind, index, attribute, &place->offset, &place->table,
                                       &place->entry);
}

}  // namespace

SInt16 GetElementFill(ChartArea*, SInt16 kind, SInt16 index, ChartFill* out,
                      ChartRecordHandle chart) {
  ChartElementPlace place;
  if (!out || !FindElementPlace(chart, kind, index, kChartAttributeFill, &place)) return 0;
  *out = ChartReadPlaceFill(chart, place);
  return 1;
}

SInt16 GetElementLine(ChartArea*, SInt16 kind, SInt16 index, ChartLine* out,
                      ChartRecordHandle chart) {
  ChartElementPlace place;
  if (!out || !FindElementPlace(chart, kind, index, kChartAttributeLine, &place)) return 0;
  *out = ChartReadPlaceLine(chart, place);
  return 1;
}

SInt16 GetElementTextStyle(ChartArea* area, SInt16 kind, SInt16 index, ChartExternalStyle* out,
                           ChartRecordHandle chart) {
  ChartElementPlace place;
  if (!out || !FindElementPlace(chart, kind, index, kChartAttributeTextStyle, &place)) return 0;
  // The record keeps the colour packed, so the style is converted to the message form here instead
  // of being copied as the fill and line are.
  TextStyleToExternal(area, ChartReadPlaceStyle(chart, place), out);
  return 1;
}

// A set with no flag changes nothing and so must not take the undo slot
// either: the change recorded before it stays undoable.
SInt16 SetElementFill(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                      const ChartFill& fill, ChartRecordHandle chart) {
  ChartElementPlace place;
  if (flags == 0 || !FindElementPlace(chart, kind, index, kChartAttributeFill, &place)) return 0;
  ChartFill current = ChartReadPlaceFill(chart, place);
  // Must run before the flags are applied: current still holds the old value here, and one line
  // later the undo would keep the new one.
  RecordFillUndo(chart, flags, kind, index, current);
  ApplyFillFlags(area, flags, fill, &current);
  ChartWritePlaceFill(chart, place, current);
  // A legend entry has a swatch of its own. The flags are applied to that swatch rather than
  // copying the finished fill over it, so a colour-only change keeps the swatch's own pattern. A
  // legend with fewer entries than there are series is passed over; the place lookup has already
  // ensured that index is at least 1.
  if (kind == kChartElementSeries) {
    Handle legend = GetChartLegendEntries(chart);
    if (legend && index <= ChartAttributeCount(legend)) {
      ChartLegendEntry entry = GetLegendEntry(legend, index);
      ApplyFillFlags(area, flags, fill, &entry.swatch);
      SetLegendEntry(legend, index, entry);
    }
  }
  return flags;
}

SInt16 SetElementLine(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                      const ChartLine& line, ChartRecordHandle chart) {
  ChartElementPlace place;
  if (flags == 0 || !FindElementPlace(chart, kind, index, kChartAttributeLine, &place)) return 0;
  ChartLine current = ChartReadPlaceLine(chart, place);
  // The same order as for a fill, with the old line recorded while current is still unchanged. No
  // legend entry is touched here.
  RecordLineUndo(chart, flags, kind, index, current);
  ApplyLineFlags(area, flags, line, &current);
  ChartWritePlaceLine(chart, place, current);
  return flags;
}

SInt16 SetElementTextStyle(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                           const ChartExternalStyle& style, ChartRecordHandle chart) {
  ChartElementPlace place;
  if (flags == 0 || !FindElementPlace(chart, kind, index, kChartAttributeTextStyle, &place))
    return 0;
  ChartTextStyle current = ChartReadPlaceStyle(chart, place);
  // The undo slot keeps a text style in the message form, so the old style is converted before the
  // flags change current.
  ChartExternalStyle previous;
  TextStyleToExternal(area, current, &previous);
  RecordTextStyleUndo(chart, flags, kind, index, previous);
  ApplyTextStyleFlags(area, flags, style, &current);
  ChartWritePlaceStyle(chart, place, current);
  return flags;
}

// ---------------------------------------------------------------------------
// Command masks.

namespace {

struct ElementsMaskRow {
  SInt32 plain;  // nothing selected, or a kind with no row
  SInt32 area;   // plot area (wall) and series
  SInt32 legend;
  SInt32 line;  // axis and grids
  SInt32 text;  // axis labels and titles
  SInt32 valueLabels;
};
constexpr ElementsMaskRow kElementsMask2D = {0x02F6D800, 0x02F6DBE0, 0x02F6DBEF,
                                             0x02F6DB80, 0x02F6D80F, 0x02F6D86F};
// Value labels get the plain mask here, in step with ChartElementAttributeLocation, which finds
// their attributes in a 2D record only.
constexpr ElementsMaskRow kElementsMask3D = {0x02BFF800, 0x02BFFBE0, 0x02BFFBEF,
                                             0x02BFFB80, 0x02BFF80F, 0x02BFF800};

SInt32 ElementsMaskFor(const ElementsMaskRow& row, ChartRecordHandle chart) {
  // Only the kind half of the selection id matters, so all series share one mask, as do both axes.
  switch (ChartElementKindOf(GetChartSelectionId(chart))) {
    case kChartElementPlot:
    case kChartElementSeries: return row.area;
    case kChartElementLegend: return row.legend;
    case kChartElementAxis:
    case kChartElementMajorGrid:
    case kChartElementMinorGrid: return row.line;
    case kChartElementAxisLabels:
    case kChartElementAxisTitle: return row.text;
    case kChartElementValueLabels: return row.valueLabels;
    default: return row.plain;
  }
}

}  // namespace

SInt32 ChartCommandMask2D(ChartArea*, ChartRecordHandle chart) {
  return ElementsMaskFor(kElementsMask2D, chart);
}
SInt32 ChartCommandMask3D(ChartArea*, ChartRecordHandle chart) {
  return ElementsMaskFor(kElementsMask3D, chart);
}

// ---------------------------------------------------------------------------
// Default series fills.

void SetDefaultSeriesFills(ChartArea* area, SInt16 count, const Pattern* patterns,
                           PaletteHandle palette) {
  if (!area) return;
  ChartDisposeHandle(&area->defaultSeriesFills);
  // The field has to be nil before SetSeriesPaints runs, because a nil field afterwards is how
  // failure is noticed below. A left-over handle would hide it and point at a disposed table.
  area->defaultSeriesFills = nullptr;
  SetSeriesPaints(area, count, patterns, palette);
  if (!area->defaultSeriesFills) platform::Log(platform::LogLevel::kError, "*** bad default fills");
}

// ---------------------------------------------------------------------------
// Value labels and label options.

void GetValueLabelOptions(ChartArea*, ChartValueLabelsArg* arg, ChartRecordHandle chart) {
  if (!arg) return;
  arg->placement = ChartGetByte(chart, cr::kValueLabelPlacement);
  // Content is stored from 0 but numbered from 1 in the message, so a stored 2 answers 3. The
  // setter takes the 1 off again.
  arg->content = SInt16(ChartGetByte(chart, cr::kValueLabelContent) + 1);
  arg->orientation = ChartGetByte(chart, cr::kValueLabelOrientation);
  if (arg->format)
    ChartFormatHandleText(ChartGetHandleField(chart, cr::kValueLabelFormat), arg->format);
}

void SetValueLabelOptions(ChartArea* area, const ChartValueLabelsArg* arg,
                          ChartRecordHandle chart) {
  if (!arg) return;
  // Each number is tested by itself, so one out of range leaves its own byte alone and the others
  // still take effect. Content 5 is stored as 4, while content 0 or 6 changes nothing.
  if (arg->placement >= 0 && arg->placement <= 10)
    ChartSetByte(chart, cr::kValueLabelPlacement, UInt8(arg->placement));
  if (arg->content >= 1 && arg->content <= 5)
    ChartSetByte(chart, cr::kValueLabelContent, UInt8(arg->content - 1));
  if (arg->orientation >= 0 && arg->orientation <= 3)
    ChartSetByte(chart, cr::kValueLabelOrientation, UInt8(arg->orientation));
  if (arg->format) SetDisplayFormat(area, arg->format, chart, kValueLabelFormatTriple);
}

namespace {

// The name's field is 16 bytes, a length byte followed by the characters, which leaves room for
// 15.
constexpr Size kElementsHoverMethodLength = 15;

}  // namespace

void GetLabelOptions(ChartRecordHandle chart, ChartLabelOptionsArg* arg) {
  if (!arg) return;
  arg->labelShow = ChartGetByte(chart, cr::kLabelOptions + cr::kLabelShow);
  arg->second = ChartGetByte(chart, cr::kLabelOptions + cr::kLabelSecond);
  arg->tipMode = ChartGetByte(chart, cr::kLabelOptions + cr::kTipMode);
  arg->valueMode = ChartGetByte(chart, cr::kLabelOptions + cr::kValueMode);
  if (arg->format)
    ChartFormatHandleText(ChartGetHandleField(chart, kLabelFormatTriple.text), arg->format);
  if (arg->format2)
    ChartFormatHandleText(ChartGetHandleField(chart, kLabelFormat2Triple.text), arg->format2);
  if (arg->hoverMethod) {
    // The answer is made an empty string first, so a record too short to hold the name still gives
    // the caller a valid result.
    arg->hoverMethod[0] = 0;
    if (ChartRecordLength(chart) >= Size(cr::kLabelOptions + cr::kHoverMethod + 16)) {
      const UInt8* stored =
          reinterpret_cast<const UInt8*>(*chart) + cr::kLabelOptions + cr::kHoverMethod;
      // The stored length is cut to what the field can hold: a length byte of 200 copies 15
      // characters. The caller's buffer therefore needs room for 16 bytes.
      const UInt8 length =
          UInt8(stored[0] > kElementsHoverMethodLength ? kElementsHoverMethodLength : stored[0]);
      arg->hoverMethod[0] = length;
      std::memcpy(arg->hoverMethod + 1, stored + 1, length);
    }
  }
}

void SetLabelOptions(ChartArea* area, ChartRecordHandle chart, const ChartLabelOptionsArg* arg) {
  if (!arg) return;
  ChartSetByte(chart, cr::kLabelOptions + cr::kLabelShow, arg->labelShow);
  ChartSetByte(chart, cr::kLabelOptions + cr::kLabelSecond, arg->second);
  ChartSetByte(chart, cr::kLabelOptions + cr::kTipMode, arg->tipMode);
  ChartSetByte(chart, cr::kLabelOptions + cr::kValueMode, arg->valueMode);
  // Comes after the four bytes are stored, because it works on the record and not on arg. Run
  // earlier, it would check the old values.
  ChartCheckTipOptions(chart);
  if (arg->format) SetDisplayFormat(area, arg->format, chart, kLabelFormatTriple);
  if (arg->format2) SetDisplayFormat(area, arg->format2, chart, kLabelFormat2Triple);
  if (arg->hoverMethod &&
      ChartRecordLength(chart) >= Size(cr::kLabelOptions + cr::kHoverMethod + 16)) {
    // This points straight into the record's block, so it is taken after the format calls; if they
    // moved the block, an earlier pointer would be stale.
    UInt8* stored = reinterpret_cast<UInt8*>(*chart) + cr::kLabelOptions + cr::kHoverMethod;
    // Clearing the whole field keeps the tail of a longer, earlier name out of the record: a
    // 4-character name leaves bytes 5 to 15 zero.
    std::memset(stored, 0, 16);
    const UInt8 length =
        UInt8(arg->hoverMethod[0] > kElementsHoverMethodLength ? kElementsHoverMethodLength
                                                               : arg->hoverMethod[0]);
    stored[0] = length;
    std::memcpy(stored + 1, arg->hoverMethod + 1, length);
  }
}

// ---------------------------------------------------------------------------
// The messages every 2D type answers alike.

namespace {

// The selection is already an internal id, so it skips the number conversion, and the request's
// own kind and number are then ignored. If nothing is selected the kind is 0, for which the
// setters answer 0.
void ElementsFromRequest(ChartArea* area, UInt8 useSelection, SInt16 kind, SInt32 number,
                         ChartRecordHandle chart, SInt16* outKind, SInt16* outIndex) {
  if (useSelection) {
    const SInt32 id = GetChartSelectionId(chart);
    *outKind = ChartElementKindOf(id);
    *outIndex = ChartElementIndexOf(id);
  } else {
    ExternalToElement(area, kind, number, outKind, outIndex);
  }
}

}  // namespace

OSErr Chart2DElementMessage(ChartArea* area, SInt32 message, ChartMessageArg argument,
                            ChartMessageResult* result, ChartRecordHandle chart,
                            ChartElementFollowUp* followUp) {
  ChartElementFollowUp next = kChartFollowNothing;
  ChartMessageResult answer = 0;
  void* record = reinterpret_cast<void*>(argument);
  SInt16 kind = 0;
  SInt16 index = 0;
  // These three messages do not take the argument as a pointer: dragging the legend packs a point
  // into it and the other two do not use it. A 0 there must not be refused as a missing record.
  const bool needsRecord = message != kChartMsgTrackLegend && message != kChartMsgGetCommandMask &&
                           message != kChartMsgUndo;
  // Sorts out foreign messages before the chart and argument are tested, so they answer
  // kChartErrNotHandled even with a nil chart and the caller can try them elsewhere. A new message
  // must be added both here and in the switch below: missing here it is refused, missing there it
  // answers noErr and does nothing.
  switch (message) {
    case kChartMsgGetLine:
    case kChartMsgSetLine:
    case kChartMsgGetFill:
    case kChartMsgSetFill:
    case kChartMsgGetTextStyle:
    case kChartMsgSetTextStyle:
    case kChartMsgTrackLegend:
    case kChartMsgGetSelection:
    case kChartMsgGetCommandMask:
    case kChartMsgUndo:
    case kChartMsgGetValueLabels:
    case kChartMsgSetValueLabels:
    case kChartMsgGetLabelOptions:
    case kChartMsgSetLabelOptions: break;
    default: return kChartErrNotHandled;
  }
  if (!chart || !*chart) return paramErr;
  if (needsRecord && !record) return paramErr;
  switch (message) {
    case kChartMsgGetLine: {
      auto* a = static_cast<ChartGetLineArg*>(record);
      ExternalToElement(area, a->kind, a->number, &kind, &index);
      // The line goes straight into the caller's record. An answer of 0 together with noErr means
      // that the element has no line.
      answer = GetElementLine(area, kind, index, &a->line, chart);
      break;
    }
    case kChartMsgGetFill: {
      auto* a = static_cast<ChartGetFillArg*>(record);
      ExternalToElement(area, a->kind, a->number, &kind, &index);
      answer = GetElementFill(area, kind, index, &a->fill, chart);
      break;
    }
    case kChartMsgGetTextStyle: {
      auto* a = static_cast<ChartGetTextStyleArg*>(record);
      ExternalToElement(area, a->kind, a->number, &kind, &index);
      answer = GetElementTextStyle(area, kind, index, &a->style, chart);
      break;
    }
    case kChartMsgSetLine: {
      auto* a = static_cast<ChartSetLineArg*>(record);
      ElementsFromRequest(area, a->useSelection, a->kind, a->number, chart, &kind, &index);
      answer = SetElementLine(area, kind, index, a->flags, a->line, chart);
      // The chart is marked as changed only when the setter did something; a request with no flags
      // or for an unknown element leaves the mark alone.
      if (answer) ChartSetByte(chart, cr::kChartChanged, 1);
      break;
    }
    case kChartMsgSetFill: {
      auto* a = static_cast<ChartSetFillArg*>(record);
      ElementsFromRequest(area, a->useSelection, a->kind, a->number, chart, &kind, &index);
      answer = SetElementFill(area, kind, index, a->flags, a->fill, chart);
      if (answer) ChartSetByte(chart, cr::kChartChanged, 1);
      break;
    }
    case kChartMsgSetTextStyle: {
      auto* a = static_cast<ChartSetTextStyleArg*>(record);
      ElementsFromRequest(area, a->useSelection, a->kind, a->number, chart, &kind, &index);
      answer = SetElementTextStyle(area, kind, index, a->flags, a->style, chart);
      // Font and size decide how much room the text takes, so a new style asks for layout and
      // fitting, which a new fill or line does not.
      if (answer) next = kChartFollowLayoutAndFit;
      break;
    }
    case kChartMsgTrackLegend:
      // With anything else selected the drag is not started, and the message still returns noErr
      // with an answer of 0.
      if (ChartElementKindOf(GetChartSelectionId(chart)) == kChartElementLegend) {
        answer = TrackLegend(area, ChartUnpackPoint(argument), chart);
        if (answer) next = kChartFollowLayout;
      }
      break;
    case kChartMsgGetSelection: {
      auto* a = static_cast<ChartSelectionArg*>(record);
      ElementToExternal(area, GetChartSelectionId(chart), &a->kind, &a->number);
      break;
    }
    case kChartMsgGetCommandMask: answer = ChartCommandMask2D(area, chart); break;
    case kChartMsgUndo: {
      SInt16 undone = kChartUndoNothing;
      answer = UndoLastChange(area, chart, &undone);
      if (answer) {
        ChartSetByte(chart, cr::kChartChanged, 1);
        // Follows the setters: undoing a text style or a legend move affects the layout, while an
        // undone fill or line leaves it as it is.
        if (undone == kChartUndoTextStyle || undone == kChartUndoLegendMoved)
          next = kChartFollowLayoutAndFit;
      }
      break;
    }
    case kChartMsgGetValueLabels:
      GetValueLabelOptions(area, static_cast<ChartValueLabelsArg*>(record), chart);
      break;
    case kChartMsgSetValueLabels:
      SetValueLabelOptions(area, static_cast<ChartValueLabelsArg*>(record), chart);
      // The setter does not report whether it took anything, so a new layout is asked for even
      // when every number was out of range.
      next = kChartFollowLayoutAndFit;
      break;
    case kChartMsgGetLabelOptions:
      GetLabelOptions(chart, static_cast<ChartLabelOptionsArg*>(record));
      break;
    case kChartMsgSetLabelOptions:
      SetLabelOptions(area, chart, static_cast<ChartLabelOptionsArg*>(record));
      break;
    default: break;
  }
  // Both outputs are optional and are written only on this path; after an error return they still
  // hold what the caller put there.
  if (result) *result = answer;
  if (followUp) *followUp = next;
  return noErr;
}
