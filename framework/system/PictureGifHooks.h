// The conversion of pictures to GIF images that the web server, the
// language's picture commands and the plug-in host's picture selector ask
// for. It draws through the forms' run time (forms/runtime/PictureGifConversion.h),
// which sits above all three callers.
#pragma once

#include "platform/MacTypes.h"

// Installed by app/FormsRuntimeServices.cpp when the server's forms start,
// emptied when they stop. Empty: no picture converts (see the member).
struct PictureGifHooks {
  // ConvertPictureToGif of the picture (PICT data, a trailer after it
  // allowed; the picture itself is not changed): noErr with *gif a new
  // handle (the caller's) of GIF data, or null for a picture that does not
  // convert; memFullErr with *gif null. Empty: no picture converts, and the
  // callers answer as for a picture that does not.
  OSErr (*convertPictureToGif)(Handle picture, Handle* gif) = nullptr;
};
PictureGifHooks& CurrentPictureGifHooks();
