/*
 * Turns picture bytes into something a browser can show, choosing the path by the format
 * recognized in the bytes. PNG, JPEG and GIF data is copied unchanged, a PICT yields its embedded
 * JPEG or goes through the installed GIF conversion, and other recognized formats are decoded and
 * written again as PNG. The result is cleared first and its content type set only on success, so a
 * failed call leaves both type and bytes empty.
 */
#include "server/web/pages/WebPictureImages.h"

#include "framework/system/PictureGifHooks.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"

namespace server {

namespace {

constexpr OSType kPng = MakeOSType("PNGf");

// Null means the format cannot be sent as it is and needs one of the conversions.
const char* StoredContentType(OSType format) {
  switch (format) {
    case MakeOSType("PNGf"): return "image/png";
    case MakeOSType("JPEG"): return "image/jpeg";
    case MakeOSType("GIFf"): return "image/gif";
    default: return nullptr;
  }
}

}  // namespace

bool MakeWebPictureImage(const void* bytes, SInt32 length, WebPictureImage* image) {
  namespace draw = platform::draw;
  image->contentType = nullptr;
  image->bytes.clear();
  if (bytes == nullptr || length <= 0) return false;
  const auto* data = static_cast<const UInt8*>(bytes);
  SInt64 pictOffset = 0;
  const OSType format = draw::RecognizeImageBytes(data, length, &pictOffset);
  if (const char* stored = StoredContentType(format)) {
    image->contentType = stored;
    image->bytes.assign(data, data + length);
    return true;
  }
  if (format == MakeOSType("PICT")) {
    // The offset skips whatever precedes the picture, such as a document header, and the size
    // shrinks by the same amount.
    const UInt8* pict = data + pictOffset;
    const SInt64 size = length - pictOffset;
    const UInt8* jpeg = nullptr;
    SInt64 jpegSize = 0;
    if (draw::FindJpegPictureBytes(pict, size, &jpeg, &jpegSize)) {
      image->contentType = "image/jpeg";
      image->bytes.assign(jpeg, jpeg + jpegSize);
      return true;
    }
    // Any other picture takes the program's GIF conversion.
    const auto convert = CurrentPictureGifHooks().convertPictureToGif;
    Handle copy = nullptr;
    Handle gif = nullptr;
    // The hook is tested before the copy is made, so its absence leaves no handle to dispose of.
    if (convert == nullptr || PtrToHand(pict, &copy, Size(size)) != noErr) return false;
    const OSErr err = convert(copy, &gif);
    DisposeHandle(copy);
    if (err != noErr || gif == nullptr) return false;
    const auto* bytes = reinterpret_cast<const UInt8*>(*gif);
    image->bytes.assign(bytes, bytes + GetHandleSize(gif));
    DisposeHandle(gif);
    image->contentType = "image/gif";
    return true;
  }
  // Data of a format the browser may not read: its pixels as PNG.
  platform::RGBImage pixels;
  // Format 0 means nothing was recognized, and decoding is then not tried.
  if (format == 0 || draw::DecodeImagePixels(data, length, &pixels) != noErr ||
      draw::EncodeImageBytes(kPng, pixels, draw::kDefaultJpegQuality, &image->bytes) != noErr) {
    image->bytes.clear();
    return false;
  }
  image->contentType = "image/png";
  return true;
}

}  // namespace server
