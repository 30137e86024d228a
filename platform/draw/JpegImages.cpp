// JPEG through libjpeg-turbo's TurboJPEG interface. TurboJPEG catches
// libjpeg's error exits inside the library and answers -1, so nothing of
// ours is ever jumped over. Warnings (a truncated scan, say) count as
// errors: damaged data is refused rather than played half grey, and
// progressive files are held to TurboJPEG's scan limit.
#include <turbojpeg.h>

#include <cstring>

#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageLibraries.h"

namespace platform::draw {

namespace {

constexpr int kJpegDecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

// A TurboJPEG handle closed when it goes out of scope.
class TurboJpegHandle {
 public:
  explicit TurboJpegHandle(bool compress)
      : handle_(compress ? tjInitCompress() : tjInitDecompress()) {}
  ~TurboJpegHandle() {
    if (handle_ != nullptr) tjDestroy(handle_);
  }
  TurboJpegHandle(const TurboJpegHandle&) = delete;
  TurboJpegHandle& operator=(const TurboJpegHandle&) = delete;
  tjhandle get() const { return handle_; }

 private:
  tjhandle handle_;
};

// The header's size and colour space; paramErr when unreadable or past the
// limits (checked before anything is allocated).
OSErr ReadJpegHeader(tjhandle tj, const UInt8* data, SInt64 size, int* width, int* height) {
  if (data == nullptr || size <= 0 || size > SInt64(0xFFFFFFFF)) return paramErr;
  int subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), width, height, &subsampling,
                          &colorspace) != 0)
    return paramErr;
  if (!ImageSizeAllowed(*width, *height)) return paramErr;
  return noErr;
}

}  // namespace

OSErr ReadJpegSize(const UInt8* data, SInt64 size, SInt32* width, SInt32* height) {
  TurboJpegHandle tj(false);
  if (tj.get() == nullptr) return memFullErr;
  int w = 0, h = 0;
  if (const OSErr err = ReadJpegHeader(tj.get(), data, size, &w, &h); err != noErr) return err;
  *width = w;
  *height = h;
  return noErr;
}

OSErr DecodeJpegPixels(const UInt8* data, SInt64 size, RGBImage* image) {
  TurboJpegHandle tj(false);
  if (tj.get() == nullptr) return memFullErr;
  int w = 0, h = 0;
  if (const OSErr err = ReadJpegHeader(tj.get(), data, size, &w, &h); err != noErr) return err;
  if (!ResizeImageBytes(&image->rgb, size_t(w) * size_t(h) * 3)) return memFullErr;
  if (tjDecompress2(tj.get(), data, static_cast<unsigned long>(size), image->rgb.data(), w, 0, h,
                    TJPF_RGB, kJpegDecodeFlags) != 0) {
    image->rgb.clear();
    return paramErr;
  }
  image->width = w;
  image->height = h;
  return noErr;
}

OSErr CheckJpegDecodes(const UInt8* data, SInt64 size) {
  TurboJpegHandle tj(false);
  if (tj.get() == nullptr) return memFullErr;
  int w = 0, h = 0;
  if (const OSErr err = ReadJpegHeader(tj.get(), data, size, &w, &h); err != noErr) return err;
  // The smallest scale: every block is still entropy-decoded, little is
  // transformed or stored.
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  tjscalingfactor smallest{1, 1};
  for (int i = 0; i < count; ++i)
    if (SInt64(factors[i].num) * smallest.denom < SInt64(smallest.num) * factors[i].denom)
      smallest = factors[i];
  const int sw = TJSCALED(w, smallest), sh = TJSCALED(h, smallest);
  std::vector<UInt8> pixels;
  if (!ResizeImageBytes(&pixels, size_t(sw) * size_t(sh) * 3)) return memFullErr;
  if (tjDecompress2(tj.get(), data, static_cast<unsigned long>(size), pixels.data(), sw, 0, sh,
                    TJPF_RGB, kJpegDecodeFlags) != 0)
    return paramErr;
  return noErr;
}

OSErr EncodeJpegImage(const RGBImage& image, int quality, std::vector<UInt8>* out) {
  TurboJpegHandle tj(true);
  if (tj.get() == nullptr) return memFullErr;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  if (tjCompress2(tj.get(), image.rgb.data(), image.width, 0, image.height, TJPF_RGB, &jpeg,
                  &jpegSize, TJSAMP_444, quality, TJFLAG_ACCURATEDCT) != 0) {
    tjFree(jpeg);
    return memFullErr;
  }
  const bool stored = ResizeImageBytes(out, jpegSize);
  if (stored) std::memcpy(out->data(), jpeg, jpegSize);
  tjFree(jpeg);
  return stored ? noErr : memFullErr;
}

}  // namespace platform::draw
