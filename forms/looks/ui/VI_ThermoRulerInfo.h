// VI_ThermoRulerInfo: the scale arithmetic every look shares for
// thermometers, rulers and dials, built on the stack for one drawing from a
// description: range, value, the bar less the room of its labels, the
// thumb's position and the graduations' spacing.
//
// Calling order: Init, SetRect, ComputeThumbPosition, ComputeScale; a look
// that draws a thumb stores its size and calls the last two again.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class VIObj;

// What a caller may attach to a description through its result field to
// draw an indicator from numbers that are not in its title. Not owned.
struct IndicatorParamBlock {
  double minimum = 0;
  double maximum = 0;
  double step = 0;
  double divisions = 0;
  SInt16 options = 0;
  Str31 format = {0};
};

class VI_ThermoRulerInfo {
 public:
  enum : SInt16 { kLeadingSide = 0x01, kShowLabels = 0x02, kShowTicks = 0x10 };
  // The longest format kept; a longer one is cut.
  enum { kFormatLimit = 79 };

  virtual ~VI_ThermoRulerInfo() = default;

  // Range, step, divisions, options and format from the attached block or
  // from the title (fields cut at the list separator: minimum; maximum;
  // step; divisions; options; the rest the format), and the value clamped
  // to the range (the middle without a value).
  void Init(const VIObj& object);
  // outerRect and barRect: the bar less the labels' room in the port's font.
  void SetRect(const VIObj& object);
  void ComputeThumbPosition();
  void ComputeScale();
  // The bar's length along its axis less the thumb.
  SInt32 TrackLength() const;

  Rect outerRect = {0, 0, 0, 0};
  Rect barRect = {0, 0, 0, 0};
  double currentValue = 0;
  double minimum = 0;
  double maximum = 0;
  double step = 0;
  double divisions = 0;
  double stepPixels = 0;
  SInt16 options = 0;
  Str255 format = {0};  // at most kFormatLimit characters
  UInt8 showTicks = 0;
  UInt8 showLabels = 0;
  UInt8 leadingSide = 0;
  UInt8 vertical = 0;
  SInt16 thumbPosition = 0;
  UInt8 scaleValid = 0;
  double stepCount = 0;
  SInt16 thumbWidth = 0;
  SInt16 thumbHeight = 0;
};

}  // namespace forms
