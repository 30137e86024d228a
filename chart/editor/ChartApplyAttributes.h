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
