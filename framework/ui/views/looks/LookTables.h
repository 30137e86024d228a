// The colours, system fonts and metrics the line looks share: the colour
// entries common to every look, the highlight colour as a packed colour,
// and the font names of font numbers 0 and 1.
#pragma once

#include "framework/core/VLookHandler.h"
#include "framework/core/VString.h"
#include "framework/system/SystemColors.h"

namespace looks {

// 0x00BBGGRR of a grey whose three bytes are v.
constexpr PackedRGB Grey(UInt32 v) { return PackedRGB(v | (v << 8) | (v << 16)); }
// The colours every look has alike (0 to 16, 36); kNoPackedRGB for others.
PackedRGB CommonColor(SInt32 index);
// The system's highlight colour, each component's high byte.
PackedRGB HighlightColor();

// Sets name to the font of number 0 (system) or 1 (application), at a size.
void SetFont(VString& name, SInt16& size, bool& bold, bool& italic, SInt16 fontNumber,
             SInt16 fontSize, bool isBold = false);
// LMGetSysFontSize: the system font's size.
SInt16 SystemFontSize();

}  // namespace looks
