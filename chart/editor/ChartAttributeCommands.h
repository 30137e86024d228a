// The attribute commands: the fill, pen, line width, arrow heads, corner
// radius and the text font, size, face, colour and alignment, as the
// attribute menus, dialogs and language commands give them.
//
// Each command has three targets, tried in order: the open text block (the
// text commands only), the selection, or, when nothing is selected, the
// defaults new objects of the area receive. A change of the selection is
// undoable through an attribute snapshot taken just before it (or, for a
// chart whose part is selected, through the engine's own undo, kind 15); a
// change inside the open text block through a text-style record (kind 9).
// The change bits go into the area's change mask; a change that changes
// nothing leaves the area clean and draws nothing.
//
// Errors: a snapshot that cannot be had leaves no undo record and the
// change is still made (noErr). A change that fails part-way (a memory
// failure on one of many objects) puts every object back from the snapshot,
// leaves no undo record and answers the error: the selection is not left
// half changed. Without a snapshot (none could be had, or a chart part
// keeps its own undo) nothing can put them back; the error is answered all
// the same.
#pragma once

#include "chart/editor/ChartApplyAttributes.h"
#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

struct ChartArea;

// Fill and pen kinds the commands take.
enum : UInt8 {
  kChartPaintNone = 0,
  kChartPaintShade = 1,
  kChartPaintPattern = 2,
};

// patternIndex counts from 1 in the area's 33 fill or pen patterns; -1 (or
// any index below 1) reads no pattern bytes. The pattern is meaningful only
// with kind 2.
[[nodiscard]] OSErr SetCornerRadius(ChartArea* area, SInt32 radius);
[[nodiscard]] OSErr SetFillColor(ChartArea* area, SInt32 color);
[[nodiscard]] OSErr SetFillPattern(ChartArea* area, UInt8 kind, SInt16 patternIndex);
[[nodiscard]] OSErr SetFillShade(ChartArea* area, SInt16 shade);
[[nodiscard]] OSErr SetArrowHeads(ChartArea* area, UInt8 arrows);
[[nodiscard]] OSErr SetLineWidth(ChartArea* area, SInt16 width);
[[nodiscard]] OSErr SetPenColor(ChartArea* area, SInt32 color);
[[nodiscard]] OSErr SetPenShade(ChartArea* area, SInt16 shade);
[[nodiscard]] OSErr SetPenPattern(ChartArea* area, UInt8 kind, SInt16 patternIndex);

// The one dispatcher of the text commands: the open text block, else the
// selection, else the defaults (face toggled with mode 32, replaced
// otherwise).
[[nodiscard]] OSErr ApplyTextAttribute(ChartArea* area, const ChartTextAttribute& params);
[[nodiscard]] OSErr SetTextFont(ChartArea* area, SInt16 font);
[[nodiscard]] OSErr SetTextSize(ChartArea* area, SInt16 size);
// face 0 is Plain (all faces off); any other face bit is toggled.
[[nodiscard]] OSErr SetTextFace(ChartArea* area, UInt8 face);
[[nodiscard]] OSErr SetTextColor(ChartArea* area, SInt32 color);
[[nodiscard]] OSErr SetTextAlignment(ChartArea* area, SInt16 alignment);

// Starts undo kind 9 for the open text block's selection: its style scrap
// when saveStyles, its alignment when saveAlignment. Without memory no
// record is left.
void BeginTextStyleUndo(ChartArea* area, bool saveStyles, bool saveAlignment, Handle textObject);
