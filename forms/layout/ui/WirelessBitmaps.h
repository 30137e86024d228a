// Wireless bitmaps (WBMP type 0, the one-bit images of the Wireless
// Application Protocol): a picture rendered offscreen, dithered to black
// and white and encoded. PICTURE TO BLOB with the format "WBMP" writes them
// (language/commands reaches PictureToWBMP through WirelessBitmapHooks,
// which app/ fills). docs/formats/wbmp.md gives the bytes.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

// Neither side of a wireless bitmap is larger: a bigger picture is cut (the
// rows and columns beyond are neither drawn nor written).
inline constexpr SInt32 kLargestWBMPSide = 255;

// Answers whether pixel (x, y) is set (white); data is the caller's.
using WBMPPixelTest = bool (*)(SInt32 x, SInt32 y, const void* data);

// The WBMP of an image of height x width pixels (each cut to 255) whose
// pixels the test reads: the header, then the rows top first, the leftmost
// pixel in a byte's high bit, the spare low bits of a row's last byte 0.
// A new handle (the caller's) ending right after the last row; none for a
// negative side or a missing test, and none with MemError memFullErr when
// memory is short.
Handle EncodeWBMP(SInt32 height, SInt32 width, WBMPPixelTest test, const void* data);

// The picture (PICT data, no trailer; null or empty: no picture) played
// into a 32-bit world of its frame's size (at most 255 x 255), copied into
// a one-bit map with ditherCopy and back, and encoded: a white pixel is one
// whose red, green and blue are not all 0. No picture is one white pixel.
// A version-2 picture starting with direct pixels has their component size
// held to 8 first (ClampPictComponentSize changes the picture in place).
// noErr with *wbmp a new handle (the caller's), or null for a picture whose
// frame is empty or that cannot be read; memFullErr with *wbmp null when no
// world or map could be made.
[[nodiscard]] OSErr PictureToWBMP(Handle picture, Handle* wbmp);
// The same, answering only the handle (none on any failure).
Handle PictureToWBMP(Handle picture);

}  // namespace forms
