// The bytes a browser is given for a picture. Browsers read no PICT: a
// picture that is only a JPEG (one compressed image filling its frame)
// goes out as that JPEG, untouched, and any other picture of the drawing
// layer's kind as the GIF image of the program's picture-to-GIF conversion
// (framework/system/PictureGifHooks.h): its pixels in the standard 8-bit
// colours, white transparent, so the picture shows on the page's
// background as a form shows it on the window's. Image data
// stored as it came (a PNG, JPEG or GIF in a resource or a field) is sent
// as it is; other formats the program reads (TIFF, BMP, ...) are written
// as PNG. Both the picture replies and the data: URLs of pages come here,
// so a picture looks the same whichever way it reaches the browser.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace server {

struct WebPictureImage {
  const char* contentType = nullptr;  // "image/png", "image/jpeg", "image/gif"
  std::vector<UInt8> bytes;
};

// The browser's image for picture bytes (PICT data, with or without the
// language's trailer, or image data of a readable format). False when the
// bytes hold no picture that plays or decodes: the caller answers a
// missing picture.
bool MakeWebPictureImage(const void* bytes, SInt32 length, WebPictureImage* image);

}  // namespace server
