// The common attributes of a set of objects: whether the objects of an
// array (usually the selection's members) agree on one attribute, and on
// which value. Menus check their items with these answers, dialogs start
// from them and language commands report them.
//
// Every query answers a status and writes an out value:
//   0  at least one object carries the attribute and all that do agree:
//      the common value;
//   1  two objects that carry it differ: the query's "mixed" value;
//   2  no object carries it: the "mixed" value as well (except where said).
// Objects of kinds without the attribute are skipped. Groups are searched
// to any depth, so their members decide (the type code, user value and
// rotation queries say otherwise). A query stops at the first difference.
#pragma once

#include "chart/editor/ChartObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

struct ChartArea;

enum : SInt16 {
  kChartCommonAgree = 0,
  kChartCommonMixed = 1,
  kChartCommonNone = 2,
};

// The mixed values.
inline constexpr SInt16 kChartMixedAlignment = -128;
inline constexpr SInt32 kChartMixedCornerRadius = -1;
inline constexpr SInt16 kChartMixedArrowEnds = -1;
inline constexpr SInt16 kChartMixedLineWidth = -1;
inline constexpr SInt32 kChartMixedColor = -3;
inline constexpr UInt8 kChartMixedPaintKind = 255;
inline constexpr SInt16 kChartMixedFont = -1;
inline constexpr SInt16 kChartMixedSize = -1;
inline constexpr UInt16 kChartMixedFace = 0x8000;

// A text style as the queries answer it; each field may hold its mixed
// value (font -1, size -1, face 0x8000, colour -3).
struct ChartCommonStyle {
  SInt16 font = 0;
  SInt16 size = 0;
  UInt16 face = 0;
  SInt32 color = 0;  // packed (ChartPackRGB)
};

// Two paints agree when their kinds are equal and: kind 0 always, kind 1
// with equal shade levels, kind 2 with equal pattern bytes (colours are
// not compared); other kinds never.
bool ChartPaintsAgree(const ChartPaint& a, const ChartPaint& b);

// Fill: rotated images (their paint kind and shade level) and kinds 5 to 7
// (fill). The answer is the first object's paint.
SInt16 CommonFillPaint(ChartArea* area, ChartPaint* out, Handle array);
SInt16 CommonFillColor(ChartArea* area, SInt32* out, Handle array);
// Pen: text blocks (their frame) and kinds 5 to 8.
SInt16 CommonPenPaint(ChartArea* area, ChartPaint* out, Handle array);
SInt16 CommonPenColor(ChartArea* area, SInt32* out, Handle array);
SInt16 CommonLineWidth(ChartArea* area, SInt16* out, Handle array);
// Lines: their arrow ends byte.
SInt16 CommonArrowEnds(ChartArea* area, SInt16* out, Handle array);
// Rectangles: cornerRadius.
SInt16 CommonCornerRadius(ChartArea* area, SInt32* out, Handle array);
// Text blocks: each one's whole-text style combined (a different font or
// size goes to -1, different faces to their intersection, an empty one to
// 0x8000, a different colour to -3). Status 0 or 2; *out untouched with 2.
SInt16 CommonTextStyle(ChartArea* area, ChartCommonStyle* out, Handle array);
// Text blocks: the justification, flush left (-2) reported as 0.
SInt16 CommonTextAlignment(ChartArea* area, SInt16* out, Handle array);
// Every object that is not a group: angle, a negative one counted + 360.
SInt16 CommonRotation(ChartArea* area, SInt16* out, Handle array);
// Top-level objects only: ObjectTypeCode (a group reports 11).
SInt16 CommonTypeCode(ChartArea* area, SInt16* out, Handle array);
// Top-level objects only: userValue. `previous` is the status of an earlier
// query whose value *out holds (2 when there is none), so the answers of
// several arrays combine into one.
SInt16 CommonUserValue(ChartArea* area, SInt32* out, Handle array, SInt16 previous);
// Text blocks with field references: the format text all their references
// share (at most 255 bytes); blocks without references are skipped.
SInt16 CommonReferenceFormat(ChartArea* area, Str255 out, Handle array);
// One text record's style continuous over the whole text (whole) or over
// its selection: each attribute that varies gets its mixed value.
void TextStyleSummary(ChartArea* area, bool whole, ChartCommonStyle* out, TEHandle textRecord);
