// How PICTURE TO BLOB (692) writes a picture as a wireless bitmap (the
// format "WBMP"): the conversion draws offscreen through the forms' layout
// drawing (forms/layout/ui/WirelessBitmaps.h), which sits above the
// language.
#pragma once

#include "platform/MacTypes.h"

namespace language::commands {

// Installed by app/FormsRuntimeServices.cpp when the server's forms start,
// emptied when they stop. Empty: no picture converts, and 692 gives an
// empty BLOB for "WBMP" with OK 1, as for a format nobody encodes.
struct WirelessBitmapHooks {
  // PictureToWBMP of the picture (PICT data without its trailer, the
  // caller's; it may be corrected in place; null for no picture): noErr
  // with *wbmp a new handle (the caller's) or null for a picture that does
  // not convert; memFullErr with *wbmp null.
  OSErr (*pictureToWBMP)(Handle picture, Handle* wbmp) = nullptr;
};
WirelessBitmapHooks& CurrentWirelessBitmapHooks();

}  // namespace language::commands
