/*
 * Two ways of making one picture out of others share a temporary port and a common ending. One
 * replays each source straight into the open recording, so its drawing calls are recorded again.
 * The other renders both sources to offscreen worlds, merges them there and records a single
 * CopyBits of the result. In both, the recording is closed while the temporary port is still
 * current, because ClosePicture acts on the current port.
 */
#include "platform/draw/PictureRecording.h"

#include "platform/Memory.h"
#include "platform/draw/PictureRecorder.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace {

// A port without pixels, current while it lives, for one recording; the
// caller's port and device come back when it goes.
class RecordingPort {
 public:
  RecordingPort() {
    GetGWorld(&savedPort_, &savedDevice_);
    port_ = CreateNewPort();
    if (port_) SetGWorld(port_, nullptr);
  }
  ~RecordingPort() {
    if (port_) DisposePort(port_);
    SetGWorld(savedPort_, savedDevice_);
  }
  RecordingPort(const RecordingPort&) = delete;
  RecordingPort& operator=(const RecordingPort&) = delete;
  CGrafPtr Port() const { return port_; }

 private:
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  CGrafPtr port_ = nullptr;
};

// Ends the recording: the picture, or memFullErr when it ran out of memory.
OSErr FinishRecording(PicHandle picture, Handle* recorded) {
  ClosePicture();
  // Asked only after ClosePicture, which is what leaves the empty frame and the -1 size word of a
  // failed recording.
  if (platform::draw::RecordingRanOutOfMemory(picture)) {
    KillPicture(picture);
    return memFullErr;
  }
  *recorded = reinterpret_cast<Handle>(picture);
  return noErr;
}

// For example, (0, 0, 10, 10) and (5, 5, 20, 30), as top, left, bottom, right, give (0, 0, 20,
// 30).
Rect UnionOf(const Rect& a, const Rect& b) {
  Rect u{};
  UnionRect(&a, &b, &u);
  return u;
}

// A 32-bit world over the frame, erased to white, with the picture drawn
// at the frame; null when memory is short.
GWorldPtr DrawnWorld(const Rect& bounds, const PictureInFrame& drawn) {
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  EraseRect(&bounds);
  // Set after the erase, so the whole world turns white but the drawing stays inside its own
  // frame, which may be smaller than the bounds.
  ClipRect(&drawn.frame);
  DrawPicture(reinterpret_cast<PicHandle>(drawn.picture), &drawn.frame);
  SetGWorld(port, device);
  return world;
}

}  // namespace

OSErr RecordPicturesInFrames(const Rect& frame, const PictureInFrame* pictures, SInt16 count,
                             Handle* recorded) {
  *recorded = nullptr;
  RecordingPort port;
  if (!port.Port()) return memFullErr;
  PicHandle picture = OpenPicture(&frame);
  if (!picture) return memFullErr;
  // With a count of 0 the result is still a valid picture, with the frame and no drawing.
  for (SInt16 i = 0; i < count; ++i) {
    ClipRect(&pictures[i].frame);
    DrawPicture(reinterpret_cast<PicHandle>(pictures[i].picture), &pictures[i].frame);
  }
  return FinishRecording(picture, recorded);
}

OSErr RecordSuperimposedPictures(const PictureInFrame& a, const PictureInFrame& b,
                                 SInt16 transferMode, Handle* recorded) {
  *recorded = nullptr;
  const Rect frame = UnionOf(a.frame, b.frame);
  GWorldPtr under = DrawnWorld(frame, a);
  if (!under) return cNoMemErr;
  GWorldPtr over = DrawnWorld(b.frame, b);
  if (!over) {
    DisposeGWorld(under);
    return cNoMemErr;
  }
  // Each world's coordinates are those of its bounds, so b.frame names the same place in both.
  CopyBits(GetPortBitMapForCopyBits(over), GetPortBitMapForCopyBits(under), &b.frame, &b.frame,
           transferMode, nullptr);
  // Stands when either the port or the picture cannot be had.
  OSErr err = memFullErr;
  {
    RecordingPort port;
    PicHandle picture = port.Port() ? OpenPicture(&frame) : nullptr;
    if (picture) {
      ClipRect(&frame);
      CopyBits(GetPortBitMapForCopyBits(under), GetPortBitMapForCopyBits(port.Port()), &frame,
               &frame, srcCopy, nullptr);
      err = FinishRecording(picture, recorded);
    }
  }
  DisposeGWorld(over);
  DisposeGWorld(under);
  return err;
}
