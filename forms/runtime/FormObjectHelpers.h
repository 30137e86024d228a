// Small operations on form-object records that the run time, data entry,
// the looks and the web share beside those of FormRecords.h: the room the
// labels of a graduated object take and the hit test of an object's
// rectangle (the boolean objects' keys: forms/runtime/ui/BooleanObjectKeys.h).
#pragma once

#include "platform/MacTypes.h"

namespace forms {

// The label flags of a graduated object's parameter string: bit 1 or 4
// shows labels; bit 0 puts them before the bar (above or left of it).
inline constexpr SInt16 kGraduationLabelsShown = 0x0002 | 0x0010;
inline constexpr SInt16 kGraduationLabelsBefore = 0x0001;

// Takes the room of the labels out of `rect` (measured in the current
// port's font; an empty `sample` measures "99999") and answers the sample's
// width; nothing (0) when the flags show no labels. A bar wider than high
// gives up a line and 5 pixels at the top or bottom and half the sample and
// 5 at each end; another one the sample and 5 at the left or right and
// half a line at each end.
SInt16 ReserveGraduationLabelRoom(Rect* rect, SInt16 flags, ConstStr255Param sample);

// Whether an object's rectangle meets `r`: a line (kind 6) of zero width or
// height is widened by a pixel and its corners put in order; another kind
// must overlap and not be empty.
bool ObjectMeetsRect(const Rect& r, const Rect& objectRect, UInt8 kind);

}  // namespace forms
