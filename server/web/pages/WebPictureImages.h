// The bytes a browser is given for a picture. Browsers read no PICT, so a
// picture of the drawing layer's kind is played and written as PNG, which
// keeps its pixels exactly; a picture that is only a JPEG (one compressed
// image filling its frame) goes out as that JPEG, untouched. Image data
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
