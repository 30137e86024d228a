// VClic: one mouse action (a click or a wheel turn) carried through the
// frame tree. Its point (the VPoint part) is in the coordinates of the frame
// handling it and moves as the click descends; the flags are read directly
// by the dispatchers.
#pragma once

#include "framework/system/VPoint.h"
#include "platform/MacTypes.h"

class VClic : public VPoint {
 public:
  VClic() = default;
  VClic(const VClic&) = default;
  VClic& operator=(const VClic&) = default;
  ~VClic() override = default;

  bool IsDoubleClick() const { return clickCount >= 2; }

  UInt32 when = 0;
  SInt32 clickH = 0, clickV = 0;
  SInt16 clickCount = 0;
  bool released = false;
  bool contextual = false;
  bool commandKey = false;
  bool optionKey = false;
  bool shiftKey = false;
  SInt16 wheelDelta = 0;
};
