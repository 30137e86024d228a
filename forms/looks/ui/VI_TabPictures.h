// The pictures of tab controls, as the looks measure and draw them, through
// the tab pictures' hooks (VI_TabInfoBlock.h): picture references are
// resolved by the form entry layer, which draws its controls through the
// looks and so cannot be called from here.
#pragma once

#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "platform/MacTypes.h"

namespace forms {

// A reference of 0, or no hook installed, has no picture: 0 x 0, nothing
// drawn. The drawing puts the picture at its own size at the top left of r.
void VI_MeasureTabPicture(SInt32 pictureReference, SInt16* height, SInt16* width);
void VI_DrawTabPicture(SInt32 pictureReference, const Rect& r, bool enabled);

}  // namespace forms
