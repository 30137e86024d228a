// The elements of a 2D chart and their attributes.
//
// A chart is edited element by element: the plot area, the legend, an axis,
// its labels or title, a grid, a series, the value labels of a series. Inside
// the engine an element is an id, kind x 65536 + index (the form of the
// record's `selection` and of message 16's answer); at the message interface
// (messages 17 to 22 and 26) it is an int16 kind and an int32 number, in
// which the two axes are 0 and 2 and a series n is n x 100, so that a
// series' faces (3D) can be told apart in the last two digits.
//
// Every attribute an element has lives in the record or in one of its
// attribute tables; the table below (ChartElementAttributeOffset) is the one
// place that knows where. Setting an attribute records the value it replaces
// in the record's undo slot (ChartUndo.h), so that the last change can be
// undone, and undone again to redo it.
//
// The flag rules (ApplyFillFlags, ApplyLineFlags, ApplyTextStyleFlags) are
// shared with the 3D frame, whose elements live elsewhere in the record.
#pragma once

#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"
#include "platform/draw/Palettes.h"
#include "platform/draw/QuickDraw.h"

// The kinds of element (the high 16 bits of an element id).
enum ChartElementKind : SInt16 {
  kChartElementNothing = 0,
  kChartElementPlot = 1,  // the plot area (3D: a wall)
  kChartElementLegend = 2,
  kChartElementAxis = 3,
  kChartElementAxisLabels = 4,
  kChartElementAxisTitle = 5,
  kChartElementMajorGrid = 6,
  kChartElementMinorGrid = 7,
  kChartElementSeries = 8,
  kChartElementValueLabels = 9,
};

inline constexpr SInt32 ChartElementId(SInt16 kind, SInt16 index) {
  return SInt32((UInt32(UInt16(kind)) << 16) | UInt16(index));
}
inline constexpr SInt16 ChartElementKindOf(SInt32 id) { return SInt16(UInt32(id) >> 16); }
inline constexpr SInt16 ChartElementIndexOf(SInt32 id) { return SInt16(UInt32(id) & 0xFFFF); }

// Internal id to the external kind and number: kinds 1 and 2 number 0;
// kinds 3 to 7 number 0 (category axis) or 2 (value axis); kinds 8 and 9
// number index x 100; kinds 10 and above number 0.
void ElementToExternal(ChartArea* area, SInt32 id, SInt16* kind, SInt32* number);
// External kind and number to the internal kind and index: kinds 3 to 7
// with a number other than 0 or 2, and kinds 8 and 9 whose number / 100
// (truncated) is negative, become kind 0 index 0; kinds 1, 2 and 10 and
// above index 0.
void ExternalToElement(ChartArea* area, SInt16 kind, SInt32 number, SInt16* outKind,
                       SInt16* outIndex);

// ---------------------------------------------------------------------------
// The flag rules.

// Flags of the fill and line setters.
enum : SInt16 {
  kChartSetPattern = 1,     // the kind byte and the 8 pattern bytes
  kChartSetPlainValue = 2,  // when bit 1 is clear: kind 1 and the 16-bit value
  kChartSetColor = 4,       // the packed colour
  kChartSetLineWidth = 8,   // lines: the pen width
};
// Flags of the text-style setter.
enum : SInt16 {
  kChartSetFont = 1,
  kChartSetFace = 2,
  kChartSetSize = 4,
  kChartSetTextColor = 8,  // the RGBColor, packed with ChartPackRGB
  kChartToggleFace = 32,   // with kChartSetFace: the given face bits toggle
};

// The given record's parts that the flags name go into *target; the other
// parts of *target stay. Bit 1 wins over bit 2. A line's width is taken
// before its fill.
void ApplyFillFlags(ChartArea* area, SInt16 flags, const ChartFill& given, ChartFill* target);
void ApplyLineFlags(ChartArea* area, SInt16 flags, const ChartLine& given, ChartLine* target);
void ApplyTextStyleFlags(ChartArea* area, SInt16 flags, const ChartExternalStyle& given,
                         ChartTextStyle* target);
// The record's text style in the message form (colour unpacked with
// ChartUnpackRGB).
void TextStyleToExternal(ChartArea* area, const ChartTextStyle& style, ChartExternalStyle* out);
// The message form's stored image: 12 bytes, big-endian (font, face,
// spare, size, red, green, blue); the undo slot keeps it so.
inline constexpr Size kChartExternalStyleSize = 12;
ChartExternalStyle ReadChartExternalStyle(const void* bytes);
void WriteChartExternalStyle(void* bytes, const ChartExternalStyle& style);

// ---------------------------------------------------------------------------
// Where an element's attributes live.

enum ChartElementAttribute : UInt8 {
  kChartAttributeFill = 1,
  kChartAttributeLine = 2,
  kChartAttributeTextStyle = 3,
};
// Where the attribute of (kind, index) is kept: in the record at *offset
// (*table nil), or in the attribute table *table at 1-based entry *entry.
// False (and nothing written) when the element has no such attribute or
// the index lies outside its table.
bool ChartElementAttributeLocation(ChartRecordHandle chart, SInt16 kind, SInt16 index,
                                   ChartElementAttribute attribute, Size* offset, Handle* table,
                                   SInt16* entry);

// The getters: 1 and the attribute copied to *out, or 0 and *out as it
// was.
SInt16 GetElementFill(ChartArea* area, SInt16 kind, SInt16 index, ChartFill* out,
                      ChartRecordHandle chart);
SInt16 GetElementLine(ChartArea* area, SInt16 kind, SInt16 index, ChartLine* out,
                      ChartRecordHandle chart);
SInt16 GetElementTextStyle(ChartArea* area, SInt16 kind, SInt16 index, ChartExternalStyle* out,
                           ChartRecordHandle chart);
// The setters: record the undo (kind 2, 3 or 4 with the value replaced),
// apply the flags and answer them; an element without the attribute, or an
// index outside its table, answers 0 and changes nothing, the undo slot
// included. A series fill goes to the legend entry of the same number as
// well (when the legend has it).
SInt16 SetElementFill(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                      const ChartFill& fill, ChartRecordHandle chart);
SInt16 SetElementLine(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                      const ChartLine& line, ChartRecordHandle chart);
SInt16 SetElementTextStyle(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                           const ChartExternalStyle& style, ChartRecordHandle chart);

// ---------------------------------------------------------------------------
// Command masks (message 28), before a type clears the bits it does not
// serve: 0x1 to 0x8 the text-style commands, 0x20 and 0x40 the fill
// commands, 0x80 to 0x200 the line commands, the rest chart-wide commands.
SInt32 ChartCommandMask2D(ChartArea* area, ChartRecordHandle chart);
SInt32 ChartCommandMask3D(ChartArea* area, ChartRecordHandle chart);

// ---------------------------------------------------------------------------
// The area's default series fills (ChartArea::defaultSeriesFills, read by
// ResizeFillTable): the old table is disposed; with a palette one plain
// fill per entry but the first (entries 2, 1, 3, 4 ...), without one an
// own-pattern fill per pattern of the list. When the new table cannot be
// made the area is left without default fills and the failure is logged.
void SetDefaultSeriesFills(ChartArea* area, SInt16 count, const Pattern* patterns,
                           PaletteHandle palette);

// ---------------------------------------------------------------------------
// Value labels (messages 32 and 33). The getter answers the placement, the
// content plus 1, the orientation and (when arg->format is not nil) the
// format text. The setter takes each number only within its range
// (placement 0 to 10, content 1 to 5 stored minus 1, orientation 0 to 3);
// with a format text the date and time indices are cleared and set again
// from the text's standard index, and the text is kept.
void GetValueLabelOptions(ChartArea* area, ChartValueLabelsArg* arg, ChartRecordHandle chart);
void SetValueLabelOptions(ChartArea* area, const ChartValueLabelsArg* arg, ChartRecordHandle chart);

// Label options (messages 36 and 37): the four bytes, both format texts
// (empty when none) and the hover method's name (at most 15 characters).
// Each text pointer of arg may be nil, and is then left alone.
void GetLabelOptions(ChartRecordHandle chart, ChartLabelOptionsArg* arg);
// The four bytes, the tip bytes brought into range (ChartCheckTipOptions),
// both format triples as SetDisplayFormat sets them, the method's name.
void SetLabelOptions(ChartArea* area, ChartRecordHandle chart, const ChartLabelOptionsArg* arg);

// ---------------------------------------------------------------------------
// The messages every 2D type answers alike: 17 to 22 (attributes of an
// element, by its external number or, for the setters with useSelection,
// the selection), 25 (the legend dragged when it is selected), 26 (the
// selection in external form), 28 (ChartCommandMask2D; the type clears its
// own bits from *result afterwards), 29 (undo), 32 and 33 (value labels),
// 36 and 37 (label options). Any other message answers 55 and changes
// nothing. What the handler must do next comes back in *followUp.
enum ChartElementFollowUp : UInt8 {
  kChartFollowNothing = 0,
  kChartFollowLayout = 1,        // lay the chart out again, no fitting
  kChartFollowLayoutAndFit = 2,  // lay it out and fit it into its bounds
};
OSErr Chart2DElementMessage(ChartArea* area, SInt32 message, ChartMessageArg argument,
                            ChartMessageResult* result, ChartRecordHandle chart,
                            ChartElementFollowUp* followUp);
