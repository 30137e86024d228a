// Pictures as GIF images, for browsers, BLOBs and plug-ins. A picture is
// played into an 8-bit world of the standard colour table, white first,
// and the world's indexes are written as they are by the drawing layer's
// one GIF writer (platform/draw/ImageCodecs.h, EncodeIndexedGif) with white
// as the transparent colour: a GIF89a whose graphic control extension
// names the top-left pixel's index when that pixel is white, else the
// table's first white entry, else index 0.
//
// A world is made only for a frame the drawing layer can hold: a frame of
// more than kLargestImagePixels pixels or whose 8-bit rows pass the pixel
// map's row limit answers none before anything is allocated, as a world
// that cannot be made does.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace forms {

// A new handle (the caller's) holding one complete GIF image of the
// picture (PICT data; a trailer after the end opcode is allowed), or null:
// no picture, no frame, an empty frame or one past the limits, memory
// short. The picture is read, never changed: a direct pixel map of more
// than 8 bits per component is corrected on a copy.
Handle ConvertPictureToGif(Handle picture);
// The same telling why there is none: noErr with *gif the new handle, or
// null for a picture that does not convert (no picture, no frame, an empty
// frame or one past the limits); memFullErr with *gif null.
[[nodiscard]] OSErr ConvertPictureToGif(Handle picture, Handle* gif);

// The same into bytes: noErr, paramErr (no picture, no frame, an empty
// frame or one past the limits: nothing allocated), memFullErr.
[[nodiscard]] OSErr ConvertPictureToGifBytes(const UInt8* pict, SInt64 size,
                                             std::vector<UInt8>* out);

}  // namespace forms
