// VFrame: the base of every visible element of the views framework.
//
// (The painter's side only: the frame tree replaces this declaration.)
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VFrame : public VObject {
 public:
  VFrame() = default;
  ~VFrame() override = default;

  virtual bool IsScrollingView() const { return false; }
  // The scroll offsets of a scrolling view; (0, 0) for any other frame.
  virtual void GetScrollOffsets(SInt32* h, SInt32* v) const {
    *h = 0;
    *v = 0;
  }

  // The origin in the coordinates of the window's content.
  void GetOrigin(SInt32* h, SInt32* v) const {
    *h = fWindowH;
    *v = fWindowV;
  }
  // The origin in global coordinates.
  void GetScreenOrigin(SInt32* h, SInt32* v) const {
    *h = fWindowH;
    *v = fWindowV;
  }
  SInt32 GetWidth() const { return fWidth; }
  SInt32 GetHeight() const { return fHeight; }

 protected:
  SInt32 fWidth = 0, fHeight = 0;
  SInt32 fWindowH = 0, fWindowV = 0;
};
