// The recording half of pictures as the drawing layer's own files see it
// (not for use outside platform/draw): the standard bottlenecks hand each
// call to the picture open in the current port before they draw, and draw
// only while the pen shows.
#pragma once

#include "platform/draw/Pictures.h"
#include "platform/draw/PortState.h"

namespace platform::draw {

// True when the current port shows its pen (no HidePen outstanding).
bool PenShown();

// Each records the call into the current port's open picture, if any.
void PictureText(SInt16 byteCount, const void* textBuf, Point numer, Point denom);
void PictureLine(Point from, Point to);
void PictureRect(GrafVerb verb, const Rect& r);
void PictureRRect(GrafVerb verb, const Rect& r, SInt16 ovalWidth, SInt16 ovalHeight);
void PictureOval(GrafVerb verb, const Rect& r);
void PictureArc(GrafVerb verb, const Rect& r, SInt16 startAngle, SInt16 arcAngle);
void PicturePoly(GrafVerb verb, PolyHandle poly);
void PictureRgn(GrafVerb verb, RgnHandle rgn);
void PictureBits(const BitMap* srcBits, const Rect& srcRect, const Rect& dstRect, SInt16 mode,
                 RgnHandle maskRgn);
void PictureComment(SInt16 kind, SInt16 dataSize, Handle dataHandle);
// Appends bytes to the current port's open picture (the standard put
// bottleneck).
void PictureAppend(const void* data, SInt16 byteCount);
// Whether ClosePicture answered the picture of a recording that ran out of
// memory (an empty frame and the size word -1, nothing else).
bool RecordingRanOutOfMemory(PicHandle picture);
// A port going away forgets its open picture (the handle stays its caller's).
void ForgetPicture(GrafPtr port);

}  // namespace platform::draw
