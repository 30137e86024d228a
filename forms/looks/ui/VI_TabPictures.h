// The pictures of tab controls, as the looks measure and draw them. Picture
// references are resolved by the form entry layer (forms/entry/ui's
// GetPictureByRef and DrawPictureByRef), which draws its controls through
// the looks and so cannot be called from here: it is reached through
// VI_TabPictureHooks.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

// Installed by app/AppearanceServices.cpp. An empty measure answers 0 x 0
// (the tab keeps no room for its picture); an empty draw draws nothing.
struct VI_TabPictureHooks {
  // The picture's height and width; 0 x 0 for none.
  void (*measure)(SInt32 pictureReference, SInt16* height, SInt16* width) = nullptr;
  // The picture at its natural size at the top left of r, as the tab's
  // enabled flag says.
  void (*draw)(SInt32 pictureReference, const Rect& r, bool enabled) = nullptr;
};
VI_TabPictureHooks& TabPictureHooks();

// Through the hooks; a reference of 0 has no picture.
void VI_MeasureTabPicture(SInt32 pictureReference, SInt16* height, SInt16* width);
void VI_DrawTabPicture(SInt32 pictureReference, const Rect& r, bool enabled);

}  // namespace forms
