#include "forms/looks/ui/VI_TabPictures.h"

namespace forms {

VI_TabPictureHooks& TabPictureHooks() {
  static VI_TabPictureHooks hooks;
  return hooks;
}

void VI_MeasureTabPicture(SInt32 pictureReference, SInt16* height, SInt16* width) {
  *height = 0;
  *width = 0;
  if (pictureReference == 0 || TabPictureHooks().measure == nullptr) return;
  TabPictureHooks().measure(pictureReference, height, width);
}

void VI_DrawTabPicture(SInt32 pictureReference, const Rect& r, bool enabled) {
  if (pictureReference == 0 || TabPictureHooks().draw == nullptr) return;
  TabPictureHooks().draw(pictureReference, r, enabled);
}

}  // namespace forms
