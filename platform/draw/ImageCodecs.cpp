#include "platform/draw/ImageCodecs.h"

#include <array>

namespace platform::draw {

namespace {

constexpr std::array<ImageCodecRow, 9> kRows = {{
    {MakeOSType("PICT"), "PICT", "Pictures in the drawing layer's own format", MakeOSType("PICT"),
     kImageCodecCreator, MakeOSType("pct "), "pct", true, true, ImageLibrary::kPict},
    {MakeOSType("PNGf"), "PNG", "Portable Network Graphics, lossless (libpng)", MakeOSType("PNGf"),
     kImageCodecCreator, MakeOSType("png "), "png", true, true, ImageLibrary::kLibpng},
    {MakeOSType("JPEG"), "JPEG", "JPEG images (libjpeg-turbo)", MakeOSType("JPEG"),
     kImageCodecCreator, MakeOSType("jpg "), "jpg", true, true, ImageLibrary::kTurboJpeg},
    {MakeOSType("GIFf"), "GIF", "GIF images in 256 colours (giflib)", MakeOSType("GIFf"),
     kImageCodecCreator, MakeOSType("gif "), "gif", true, true, ImageLibrary::kGiflib},
    {MakeOSType("TIFF"), "TIFF", "Tagged Image File Format, Deflate (libtiff)", MakeOSType("TIFF"),
     kImageCodecCreator, MakeOSType("tif "), "tif", true, true, ImageLibrary::kLibtiff},
    {MakeOSType("BMPf"), "BMP", "Windows bitmaps, 24-bit (gdk-pixbuf)", MakeOSType("BMPf"),
     kImageCodecCreator, MakeOSType("bmp "), "bmp", true, true, ImageLibrary::kGdkPixbuf},
    {MakeOSType("TPIC"), "TGA", "Truevision TGA images, read only (gdk-pixbuf)", MakeOSType("TPIC"),
     kImageCodecCreator, MakeOSType("tga "), "tga", true, false, ImageLibrary::kGdkPixbuf},
    {MakeOSType("ICO "), "ICO", "Windows icons, read only (gdk-pixbuf)", MakeOSType("ICO "),
     kImageCodecCreator, MakeOSType("ico "), "ico", true, false, ImageLibrary::kGdkPixbuf},
    {MakeOSType("PNM "), "PNM", "Portable any-map images, read only (gdk-pixbuf)",
     MakeOSType("PNM "), kImageCodecCreator, MakeOSType("pnm "), "pnm", true, false,
     ImageLibrary::kGdkPixbuf},
}};

}  // namespace

std::span<const ImageCodecRow> ImageCodecTable() { return kRows; }

const ImageCodecRow* FindImageCodec(OSType subtype) {
  for (const ImageCodecRow& row : kRows)
    if (row.subtype == subtype) return &row;
  return nullptr;
}

OSType RecognizeImageBytes(const UInt8*, SInt64, SInt64*) { return 0; }
OSErr DecodeImageBytes(const UInt8*, SInt64, DecodedImage*, bool) { return unimpErr; }
OSErr DecodeImagePixels(const UInt8*, SInt64, RGBImage*) { return unimpErr; }
OSErr ReadJpegSize(const UInt8*, SInt64, SInt32*, SInt32*) { return unimpErr; }
OSErr DecodeJpegPixels(const UInt8*, SInt64, RGBImage*) { return unimpErr; }
OSErr EncodeImageBytes(OSType, const RGBImage&, int, std::vector<UInt8>*) { return unimpErr; }
OSErr ImagePictureFromBytes(const UInt8*, SInt64, Handle* picture) {
  *picture = nullptr;
  return unimpErr;
}
OSErr PictureFromDecodedImage(const DecodedImage&, Handle* picture) {
  *picture = nullptr;
  return unimpErr;
}
OSErr WriteJpegPicture(const UInt8*, SInt64, Handle* picture) {
  *picture = nullptr;
  return unimpErr;
}
bool FindJpegPictureBytes(const UInt8*, SInt64, const UInt8**, SInt64*) { return false; }
OSErr PictureWorldImage(const UInt8*, SInt64, RGBImage*) { return unimpErr; }
OSErr ExportPictureBytes(const UInt8*, SInt64, OSType, int, std::vector<UInt8>*) {
  return unimpErr;
}

}  // namespace platform::draw
