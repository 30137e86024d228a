// Recording new pictures out of existing ones: what the language's picture
// operators ask of the drawing layer. Scaling and putting pictures side by
// side draw pictures into frames of a new recording; superimposing draws two
// pictures into offscreen pixel maps, combines them with a transfer mode and
// records the pixels as a bitmap picture.
//
// A picture is a QuickDraw picture in a handle: a 16-bit size word, the frame
// (top, left, bottom, right; 16 bits each, big-endian), then the drawing. A
// source handle may hold more bytes after the drawing (the language keeps its
// six-byte trailer of offsets and mode there); drawing never reads them.
//
// Each call records on a port of its own (no pixels needed) and leaves the
// current port as it found it.
#pragma once

#include "platform/MacTypes.h"
#include "platform/TransferModes.h"

// A picture handle and the frame it is drawn into.
struct PictureInFrame {
  Handle picture = nullptr;
  Rect frame{};
};

// Records a new picture with the frame, drawing each picture into its frame
// in turn, the clip set to the frame. noErr and the new picture in
// *recorded, a handle the caller owns; memFullErr when the recording ran out
// of memory. *recorded is null on every error.
[[nodiscard]] OSErr RecordPicturesInFrames(const Rect& frame, const PictureInFrame* pictures,
                                           SInt16 count, Handle* recorded);

// Records b laid over a as a bitmap picture whose frame is the union of the
// two frames: a drawn at its frame, b drawn offscreen after an erase and its
// pixels copied onto its frame with the transfer mode (srcOr or srcXor).
// noErr and the picture in *recorded; cNoMemErr when memory for an offscreen
// pixel map cannot be had; memFullErr when the recording ran out of memory.
// *recorded is null on every error.
[[nodiscard]] OSErr RecordSuperimposedPictures(const PictureInFrame& a, const PictureInFrame& b,
                                               SInt16 transferMode, Handle* recorded);
