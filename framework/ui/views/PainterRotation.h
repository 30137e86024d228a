// Rotated text: the text is drawn horizontally into a 32-bit offscreen (the
// process-wide FrameworkOffscreenWorld), whose pixels are rotated into a new
// buffer and copied onto the painter's port in transparent mode.
// Rotation is counter-clockwise for positive angles, about the text's pen
// position (the start of its base line).
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

class VPainter;

// Rotates a 32-bit pixel rectangle by an angle in degrees (taken modulo 360).
// The source rectangle lies at (left, top) relative to the centre of
// rotation; *outLeft and *outTop give the rotated rectangle's corner relative
// to the same centre, *outWidth and *outHeight the new buffer's columns and
// rows. Angles within 0.01 degree of 90, 180 and 270 copy exactly; others
// sample the nearest source pixel, centred exactly, and leave every output
// pixel without a source at the fill byte. Answers a new block (rows of
// GetRowBytes(columns, depth, alignment) bytes) that the caller disposes of
// with DisposePtr; null without memory or for a depth other than 32.
Ptr RotateBits(float angle, const void* source, SInt32 sourceRowBytes, SInt32 left, SInt32 top,
               SInt32 width, SInt32 height, SInt32* outLeft, SInt32* outTop, SInt32* outWidth,
               SInt32* outHeight, SInt16 depth, SInt16 alignment, UInt8 fill);

// What BeginRotatedText keeps for EndRotatedText.
struct RotatedTextState {
  Rect box{0, 0, 0, 0};
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  PixMapHandle pixels = nullptr;
  // The offscreen's erased pixel: what the rotation leaves where no text
  // lands, so the transparent copy leaves it out.
  UInt32 groundPixel = 0;
};

// With a text angle: replaces FrameworkOffscreenWorld by a 32-bit world of
// the box, makes it current with the painter's font, size, face and colours
// and erases it. False (nothing current changed) without an angle or when
// the world cannot be made.
bool BeginRotatedText(VPainter* painter, const Rect& box, RotatedTextState* state);
// Puts the saved port back, rotates the offscreen by the painter's angle and
// copies the result onto the painter's port with the pen position at (x, y)
// (port coordinates). Draws nothing when the rotated buffer cannot be had.
void EndRotatedText(VPainter* painter, RotatedTextState* state, SInt32 x, SInt32 y);
