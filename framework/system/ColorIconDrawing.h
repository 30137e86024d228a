// Colour icons as forms, appearance handlers and the debugger draw them: at
// their natural size (also into the printing port, and into a picture being
// recorded so that the picture carries the masked icon), engraved, dimmed
// and in the look's colours; and the embossed rendering of what a rectangle
// of the port shows. The colour variants draw through a changed copy of the
// icon's colour table and always put the icon's own table back.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/ColorIcons.h"

// Halves the colour; a colour that is not grey (green or blue 512 or more
// away from red) keeps its dominant component and loses half again of the
// other two.
void DimColor(RGBColor* color);

// Sets r's bottom-right so that it has the icon's natural size, then draws
// the icon in InterfaceForeground and InterfaceWhite. The port's colours
// are restored.
void DrawColorIcon(Rect* r, CIconHandle icon);
// The icon in two tones (light colours white, others black): erased in
// InterfaceFace, the image cut one pixel down and right, then laid in place
// in InterfaceShadow. The error of copying the colour table, else noErr.
OSErr DrawColorIconEngraved(const Rect* r, CIconHandle icon);
// The icon with its colours moved halfway to white (lighten) or dimmed by
// DimColor.
void DrawColorIconDimmed(Rect* r, CIconHandle icon, bool lighten);
// The icon with its greys in the interface colours: black as
// InterfaceText, white as InterfaceLight, greys near 0xC000 as
// InterfaceFace, 0x4000 as InterfaceShadow.
void DrawColorIconLookColors(Rect* r, CIconHandle icon);

// Redraws what the rectangle of the current port shows as an embossed one-
// bit image: background erased, the image one pixel down and right cut out,
// then laid in place in the foreground. Nothing in a port that records a
// picture, has drawing procedures of its own or is being printed to.
void EmbossRectContents(const Rect* r);

// For the icon calls and the icon cache: a copy of the icon's colour table
// with its seed increased (null when there is none or memory is short),
// each entry changed by `change`.
CTabHandle CopyIconColorTable(CIconHandle icon, void (*change)(RGBColor* color));
// Copies the icon's colour image (through `table` when given) into the
// current port's rectangle with the transfer mode.
void CopyColorIconImage(CIconHandle icon, CTabHandle table, const Rect* dst, SInt16 mode);
// The icon drawn through another colour table: swapped in, DrawColorIcon,
// the icon's own put back.
void DrawColorIconWithTable(Rect* r, CIconHandle icon, CTabHandle table);
// Luminance (30 red + 59 green + 11 blue) / 100 above 32775 gives white,
// else black.
void TwoToneColor(RGBColor* color);
