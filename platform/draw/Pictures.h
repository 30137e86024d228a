// Pictures: recordings of drawing calls that play back into any rectangle.
//
// OpenPicture (or OpenCPicture) starts a version 2 picture in the current
// port and hides its pen: every drawing call then goes through the port's
// bottlenecks into the picture and draws nothing until ShowPen. ClosePicture
// shows the pen again and answers the picture. Recording needs no pixels: a
// port made by CreateNewPort records every call. A recording that runs out
// of memory stops; ClosePicture then answers a picture whose frame is empty
// and whose size word is -1. docs/formats/pict.md describes what is written
// and what is read.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

// A picture handle's start: the low 16 bits of its length and the frame the
// drawing was recorded in; the opcodes follow. Pictures are stored data:
// these fields are big-endian in memory as everywhere (read them with
// platform/Endian.h; -1 and 0 read the same either way).
struct Picture {
  SInt16 picSize;
  Rect picFrame;
};
using PicPtr = Picture*;
using PicHandle = PicPtr*;

// OpenCPicture's header: the frame, the resolution (72 dpi: 0x00480000) and
// the header version (-2).
struct OpenCPicParams {
  Rect srcRect;
  Fixed hRes;
  Fixed vRes;
  SInt16 version;
  SInt16 reserved1;
  SInt32 reserved2;
};

// Starts a picture of the frame in the current port (header version -1, the
// frame in fixed point). Null when no port is current, one is already
// recording or memory is short.
PicHandle OpenPicture(const Rect* picFrame);
// The same with header version -2 and the given resolution.
PicHandle OpenCPicture(const OpenCPicParams* newHeader);
// Ends the current port's picture: writes the end opcode and the size word,
// shows the pen. The picture stays the caller's.
void ClosePicture();
void KillPicture(PicHandle myPicture);
// Plays the picture into the current port, its frame mapped onto dstRect.
void DrawPicture(PicHandle myPicture, const Rect* dstRect);
// The 'PICT' resource of the id from the current resource chain; null when
// there is none.
PicHandle GetPicture(SInt16 picID);

// The pen's visibility: each HidePen must be matched by a ShowPen; drawing
// shows only while the level is 0.
void HidePen();
void ShowPen();

// Picture comments, through the comment bottleneck: a picture being recorded
// keeps them, the screen ignores them.
void PicComment(SInt16 kind, SInt16 dataSize, Handle dataHandle);
