// Interface colours and fonts of the current look, and the conversions of
// the looks' PackedRGB colours (0x00BBGGRR) to the platform's 16-bit
// channels.
#pragma once

#include "framework/system/LookHandlerTable.h"
#include "platform/MacTypes.h"

// The current look's colour of a kind; without a look handler, or when the
// look has no colour for the kind, the built-in one.
PackedRGB GetSystemColor(UInt32 kind);
// The built-in colours: kinds 0-10 greys from white to black, 11 red,
// 12 green, 13 blue, 14 red and green, 15 0xFF0FFF, 16 green and blue, 17
// and above 0xFFFFFFFF.
PackedRGB GetBuiltInSystemColor(UInt32 kind);
// Asks the current look handler for a system font of a kind for a port;
// false with nothing written when there is no handler or it has none.
bool GetSystemFont(CGrafPtr port, SInt32 kind, VString& name, SInt16& size, bool& bold,
                   bool& italic);
void UnpackPackedRGB(PackedRGB color, UInt8* red, UInt8* green, UInt8* blue);
// Each byte times 257: 0x00 gives 0x0000, 0xFF gives 0xFFFF.
void PackedRGBToRGBColor(PackedRGB color, RGBColor* out);
// The high byte of each component: red low, blue in the third byte.
PackedRGB PackRGBColor(const RGBColor& color);
// Only the low byte of each argument counts.
void MakeRGBColor(SInt32 red, SInt32 green, SInt32 blue, RGBColor* out);
