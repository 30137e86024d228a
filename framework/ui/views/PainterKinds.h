// The painter kinds: where a painter's drawing goes.
//
// - VScreenPainter draws into a window's port and can draw one frame at a
//   time into an offscreen buffer of the frame's size, on the deepest device
//   under the frame, copied to the window in one step (no flicker).
// - VOffscreenPainter draws into an offscreen world of its own.
// - VComputingPainter draws into a private port no one sees: it measures.
// - VPictureRecorder (framework/ui/views/VPictureRecorder.h) records.
#pragma once

#include "framework/ui/views/VPainter.h"

class VScreenPainter : public VPainter {
 public:
  explicit VScreenPainter(CGrafPtr port);
  // Ends a pending offscreen without copying it.
  ~VScreenPainter() override;

  // Redirects drawing into a new offscreen buffer of the frame's size; does
  // nothing while redirected already or when no buffer can be made.
  void BeginOffscreen(VFrame* frame) override;
  // Copy the whole buffer, a rectangle of it (frame coordinates) or a
  // region of it to the window. keep: the buffer stays and drawing goes on
  // into it; else it is disposed and drawing goes to the window again.
  void CopyOffscreen(bool keep) override;
  void CopyOffscreenRect(const VRect* rect, bool keep) override;
  void CopyOffscreenRegion(VRegion* region, bool keep) override;
  void Reset() override;
  // Discards a pending offscreen buffer; nothing is copied.
  void EndOffscreen() override;

 private:
  void CopyWorker(const VRect* rect, VRegion* region, bool keep);
  // Where BeginOffscreen put the window's clip on the clip stack and how deep
  // the origin stack was before its shift, so that drawing that leaves
  // something unpopped cannot make the copy take the wrong entries.
  SInt32 fWindowClipIndex = 0;
  SInt32 fOffscreenOriginDepth = 0;
};

class VOffscreenPainter : public VPainter {
 public:
  // A world of at least 8 x 1 pixels at the depth (0: the deepest
  // screen's); without memory, tried once more in temporary memory, then
  // the painter has no port.
  VOffscreenPainter(SInt32 width, SInt32 height, SInt16 depth);
  ~VOffscreenPainter() override;

  // The requested sizes, before the minimum was applied.
  SInt32 GetOffscreenWidth() const override { return fRequestedWidth; }
  SInt32 GetOffscreenHeight() const override { return fRequestedHeight; }
  GWorldPtr GetWorld() const { return fWorld; }

 private:
  SInt32 fRequestedWidth;
  SInt32 fRequestedHeight;
  GWorldPtr fWorld = nullptr;
};

class VComputingPainter : public VPainter {
 public:
  // Binds a new private port, its origin far off (20000, 20000) so that
  // nothing measured lands where anyone looks.
  VComputingPainter();
  ~VComputingPainter() override;

 private:
  CGrafPtr fPrivatePort = nullptr;
};
