// The pen calls the grey 3D look's drawing files share: colours set from
// RGB values and standard colour numbers, and lines between two points
// given in 32-bit arithmetic (both end points painted, a 1-pixel pen).
#pragma once

#include "platform/MacTypes.h"

namespace forms::grey3d {

void Fore(const RGBColor& color);
void Back(const RGBColor& color);
// Standard colour `index` of the drawing utilities as foreground or
// background; an index they do not answer leaves the port's colour.
void StandardFore(SInt32 index);
void StandardBack(SInt32 index);
void Stroke(SInt32 h1, SInt32 v1, SInt32 h2, SInt32 v2);
void StrokeTo(SInt32 h, SInt32 v);
// The top and left edges of r in `first`, the bottom and right in `second`.
void BevelEdges(const Rect& r, const RGBColor& first, const RGBColor& second);

}  // namespace forms::grey3d
