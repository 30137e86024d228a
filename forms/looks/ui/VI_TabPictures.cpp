#include "forms/looks/ui/VI_TabPictures.h"

namespace forms {

void VI_MeasureTabPicture(SInt32 pictureReference, SInt16* height, SInt16* width) {
  *height = 0;
  *width = 0;
  if (pictureReference == 0 || TabPictureHooks().pictureSize == nullptr) return;
  TabPictureHooks().pictureSize(pictureReference, height, width);
}

void VI_DrawTabPicture(SInt32 pictureReference, const Rect& r, bool enabled) {
  if (pictureReference == 0 || TabPictureHooks().drawPicture == nullptr) return;
  // At the picture's own size: an icon would fill whatever rectangle it is
  // given.
  SInt16 height = 0, width = 0;
  VI_MeasureTabPicture(pictureReference, &height, &width);
  const Rect at = {r.top, r.left, SInt16(r.top + height), SInt16(r.left + width)};
  TabPictureHooks().drawPicture(pictureReference, at, enabled);
}

}  // namespace forms
