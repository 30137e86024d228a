// Applying one attribute to many objects: the walkers that visit an object
// array from its last entry to its first, descend into groups to any depth,
// change every object for which the attribute means something, mark what
// changed and answer which kinds of change happened as change bits.
//
// Every changed object gets its changed flag, and so does a group whose
// member changed; the bits are also OR-ed into the area's change mask
// (linkFlags). Charts take the attribute through the engine's selection
// setters and answer what their selected part took.
//
// Failure: a walker that meets a memory failure stops at that object and
// writes the error to *error (when given); what it changed before stays
// changed, so the caller (the attribute commands) restores the objects
// from the undo snapshot it took before the change.
#pragma once

#include "chart/editor/ChartObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

struct ChartArea;

// Change bits of text style and layout (the fill, pen and arrow bits are in
// chart/editor/ChartObjectGeometry.h).
inline constexpr UInt32 kChartChangeTextFont = 0x40000;
inline constexpr UInt32 kChartChangeTextSize = 0x80000;
inline constexpr UInt32 kChartChangeTextFace = 0x100000;
inline constexpr UInt32 kChartChangeTextAlignment = 0x200000;
inline constexpr UInt32 kChartChangeText = 0x400000;
inline constexpr UInt32 kChartChangeCornerRadius = 0x800000;

// The change bits of a TextEdit style mode: font 1, face 2, size 4, colour 8
// (colour is the fill colour's bit).
UInt32 TextStyleModeBits(SInt16 mode);

// The walkers. `flags` names the one part of `value` that is applied:
// fill 0x1000 colour, 0x800 kind and pattern, 0x4000000 kind 1 and shade;
// pen 0x4000 colour, 0x2000 kind and pattern, 0x8000000 kind 1 and shade,
// 0x8000 width. A pattern or shade change also reports the shade bit.
UInt32 ApplyFillAttribute(ChartArea* area, UInt32 flags, const ChartPen& value, Handle objects,
                          OSErr* error = nullptr);
UInt32 ApplyPenAttribute(ChartArea* area, UInt32 flags, const ChartPen& value, Handle objects,
                         OSErr* error = nullptr);

// Fill of rectangles, polygons and arcs, rotated images (colour, shade)
// and charts.
UInt32 ApplyFillColor(ChartArea* area, SInt32 color, Handle objects, OSErr* error = nullptr);
UInt32 ApplyFillPattern(ChartArea* area, UInt8 kind, const UInt8 pattern[8], Handle objects,
                        OSErr* error = nullptr);
UInt32 ApplyFillShade(ChartArea* area, SInt16 level, Handle objects, OSErr* error = nullptr);
// Pen of text frames, kinds 5 to 8 and charts.
UInt32 ApplyPenColor(ChartArea* area, SInt32 color, Handle objects, OSErr* error = nullptr);
UInt32 ApplyPenPattern(ChartArea* area, UInt8 kind, const UInt8 pattern[8], Handle objects,
                       OSErr* error = nullptr);
UInt32 ApplyPenShade(ChartArea* area, SInt16 level, Handle objects, OSErr* error = nullptr);
UInt32 ApplyPenWidth(ChartArea* area, SInt16 width, Handle objects, OSErr* error = nullptr);
// Lines: the arrow ends byte (0 to 3) through SetLineArrows.
UInt32 ApplyLineArrows(ChartArea* area, UInt8 arrows, Handle objects);
// Rectangles: cornerRadius; a group's bounds stay.
UInt32 ApplyCornerRadius(ChartArea* area, SInt32 radius, Handle objects);
// Text blocks: the justification (0 stands for flush left), the text laid
// out again and the block's height fitted to it.
UInt32 ApplyTextAlignment(ChartArea* area, SInt16 alignment, Handle objects,
                          OSErr* error = nullptr);
UInt32 ApplyTextAlignmentTo(ChartArea* area, bool redraw, SInt16 alignment, Handle object);
// Text blocks (the whole text) and charts (their selected part's texts)
// take the mode's attributes of style; mode 0 changes nothing. A group
// whose member changed has its bounds fitted again.
UInt32 ApplyTextStyle(ChartArea* area, SInt16 mode, const TextStyle& style, Handle objects,
                      OSErr* error = nullptr);
// One text block, over its whole text (wholeText) or its selection.
UInt32 ApplyTextStyleTo(ChartArea* area, bool wholeText, bool redraw, SInt16 mode,
                        const TextStyle& style, Handle object);

// The parameters of a text command: the mode's TESetStyle bits (1 font,
// 2 face, 4 size, 8 colour, 32 toggle with face) name the fields read.
struct ChartTextAttribute {
  Handle target = nullptr;  // the open text block, when the command goes to it
  SInt16 mode = 0;
  SInt16 font = 0;
  UInt8 face = 0;
  SInt16 size = 0;
  RGBColor color{0, 0, 0};
  bool alignmentCommand = false;  // the alignment command: `alignment` is applied
  SInt16 alignment = 0;
  UInt8 key = 0;  // typing: the key; a return grows a block that is not of fixed height
};

// ---------------------------------------------------------------------------
// The open text block and the records that undo its styles.

// Runs handler on the open text block params.target, lays the block out
// again, grows it by a line for a typed return (unless its height is
// fixed) and invalidates what changed. Nothing draws here: the handler
// changes the record without drawing and the next update draws it.
using ChartOpenTextHandler = void (*)(ChartArea* area, const ChartTextAttribute& params);
void ApplyToOpenText(ChartArea* area, const ChartTextAttribute& params,
                     ChartOpenTextHandler handler);

// The styles of [start, end) of textRecord are exchanged with *styles (a
// style scrap, or nil to leave the styles), and the alignment with
// *alignment unless that is -128.
void SwapTextStyle(ChartArea* area, SInt32 start, SInt32 end, StScrpHandle* styles,
                   SInt16* alignment, TEHandle textRecord);

inline constexpr SInt16 kChartTextAlignmentNotSaved = -128;

// Undo kind 9, in undoData[0] (made by the text commands,
// chart/editor/ChartAttributeCommands.h): the text block's id, the range, the saved
// style scrap (owned; nil when only the alignment was saved) and the saved
// alignment (-128: not saved).
struct ChartTextStyleUndo {
  SInt32 objectId = 0;
  SInt16 start = 0;
  SInt16 end = 0;
  SInt16 alignment = -128;
  StScrpHandle styles = nullptr;
};
// Undo and Redo of kind 9: the saved styles and the block's swap places.
void UndoTextStyleEdit(ChartArea* area);
// Frees a kind-9 record and its style scrap; *record nil.
void DisposeTextStyleUndo(Handle* record);

// Snapshot kind 6 (chart/editor/ChartUndoEdits.h): the value after a
// record's id is a style scrap handle and an int16 alignment.
inline constexpr SInt16 kChartTextSnapshotRecordSize = SInt16(4 + sizeof(Handle) + 2);
// The whole text's styles, no alignment / the alignment alone.
void CaptureTextStyleSnapshot(ChartArea* area, Ptr record, Handle object);
void CaptureTextAlignmentSnapshot(ChartArea* area, Ptr record, Handle object);
// Exchanges the saved value with the block's own.
void SwapTextStyleSnapshot(ChartArea* area, UInt8* value, Handle object);
// Every group of the list (members' groups first) fitted again to its
// members, after text blocks inside took back their old heights.
void RefitGroupBounds(ChartArea* area, Handle list);
// Frees the style scrap a saved value holds.
void DisposeTextStyleSnapshotValue(UInt8* value);
