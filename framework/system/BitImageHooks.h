// Bit-image hooks: drawing-procedure records whose bits procedure changes
// how pictures and icons draw their images while installed in a port —
// transparently (every image in mode 36), or with the face colour of the
// interface replaced by a shade between face and shadow, so an image drawn
// on a face-coloured background stays visible. The printing port is never
// hooked. A BitsHookSaver remembers what to put back.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct BitsHookSaver {
  CGrafPtr port = nullptr;
  // The bits procedure in force before; null when the port had no drawing
  // procedures of its own (the hook's whole record was installed then).
  QDBitsProcPtr previous = nullptr;
  bool installed = false;  // false in the printing port: nothing to undo
};

// Hooks FaceRecolorBits into the current port (not the printing port).
void InstallFaceRecolorBits(BitsHookSaver* saver);
void RemoveFaceRecolorBits(const BitsHookSaver* saver);
// Hooks TransparentBits into the current port (not the printing port).
void InstallTransparentBits(BitsHookSaver* saver);
void RemoveTransparentBits(const BitsHookSaver* saver);

// For a pixel map whose row bytes carry both flag bits (15 and 14): at 32
// bits, pixels of the image's rows down to the source rectangle's bottom
// whose three components share their high four bits with InterfaceFace's
// take (InterfaceShadow + InterfaceFace) / 2, in place; at 16 bits nothing;
// at indexed depths the table entry equal to InterfaceFace is drawn as that
// average. Then StdBits with the arguments.
void FaceRecolorBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
                     RgnHandle maskRgn);
// StdBits in mode 36 (transparent), whatever mode was asked.
void TransparentBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
                     RgnHandle maskRgn);
