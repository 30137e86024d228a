// GIF through giflib, which reports errors by its result codes (no jumps).
// Reading keeps the first image's colour indexes and the colour map they
// index; writing maps each pixel to the nearest entry of the standard 8-bit
// colour table, so a picture drawn in the standard colours comes back with
// the same pixels.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageLibraries.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/StandardColors.h"

namespace platform::draw {

namespace {

struct GifMemorySource {
  const UInt8* data;
  size_t size;
  size_t at;
};

int GifReadFromMemory(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifMemorySource*>(gif->UserData);
  if (n <= 0) return 0;
  const size_t count = std::min(size_t(n), src->size - src->at);
  std::memcpy(out, src->data + src->at, count);
  src->at += count;
  return int(count);
}

int GifWriteToVector(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::vector<UInt8>*>(gif->UserData);
  if (n <= 0) return 0;
  if (!ResizeImageBytes(out, out->size() + size_t(n))) return 0;
  std::memcpy(out->data() + out->size() - size_t(n), bytes, size_t(n));
  return n;
}

// A GIF file closed when it goes out of scope.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

SInt16 GifDepthOf(int bitsPerPixel) {
  if (bitsPerPixel <= 1) return 1;
  if (bitsPerPixel <= 2) return 2;
  if (bitsPerPixel <= 4) return 4;
  return 8;
}

// The index the canvas takes where the first image does not cover it: the
// transparent one, else a white entry, else a new white entry when the
// palette has room, else the background colour.
UInt8 GifCanvasIndex(int transparent, int background, std::vector<RGBColor>* palette,
                     size_t colours) {
  if (transparent >= 0) return UInt8(transparent);
  for (size_t i = 0; i < colours; ++i)
    if ((*palette)[i].red == 0xFFFF && (*palette)[i].green == 0xFFFF &&
        (*palette)[i].blue == 0xFFFF)
      return UInt8(i);
  if (colours < palette->size()) {
    (*palette)[colours] = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    return UInt8(colours);
  }
  return UInt8(std::clamp(background, 0, int(palette->size()) - 1));
}

// Reads records up to the first image, noting a transparent index on the way.
OSErr GifFirstImage(GifFileType* gif, int* transparent) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return paramErr;
    if (type == IMAGE_DESC_RECORD_TYPE)
      return DGifGetImageDesc(gif) == GIF_ERROR ? paramErr : noErr;
    if (type != EXTENSION_RECORD_TYPE) return paramErr;  // the end, or an unknown record
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return paramErr;
    if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4)
      *transparent = (ext[1] & 1) != 0 ? ext[4] : -1;
    while (ext != nullptr)
      if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return paramErr;
  }
}

}  // namespace

OSErr DecodeGifImage(const UInt8* data, SInt64 size, DecodedImage* image) {
  if (data == nullptr || size <= 0) return paramErr;
  GifMemorySource src = {data, size_t(size), 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, GifReadFromMemory, &error));
  if (gif == nullptr) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? memFullErr : paramErr;
  const SInt32 width = gif->SWidth, height = gif->SHeight;
  if (!ImageSizeAllowed(width, height)) return paramErr;
  int transparent = -1;
  if (const OSErr err = GifFirstImage(gif.get(), &transparent); err != noErr) return err;
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr || map->ColorCount <= 0 || map->ColorCount > 256 || desc.Left < 0 ||
      desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0 ||
      SInt64(desc.Left) + desc.Width > width || SInt64(desc.Top) + desc.Height > height)
    return paramErr;
  const SInt16 depth = GifDepthOf(map->BitsPerPixel);
  if (!ResizeImagePalette(&image->palette, size_t(1) << depth)) return memFullErr;
  const size_t colours = std::min(size_t(map->ColorCount), image->palette.size());
  for (size_t i = 0; i < colours; ++i)
    image->palette[i] = RGBColor{Widen8(map->Colors[i].Red), Widen8(map->Colors[i].Green),
                                 Widen8(map->Colors[i].Blue)};
  // Transparent pixels are white: their entry turns white.
  if (transparent >= 0 && size_t(transparent) < image->palette.size())
    image->palette[size_t(transparent)] = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  const bool covered =
      desc.Left == 0 && desc.Top == 0 && desc.Width == width && desc.Height == height;
  const UInt8 canvas =
      covered ? 0 : GifCanvasIndex(transparent, gif->SBackGroundColor, &image->palette, colours);
  if (!ResizeImageBytes(&image->pixels, size_t(width) * size_t(height))) return memFullErr;
  std::memset(image->pixels.data(), canvas, image->pixels.size());
  static const int kStart[] = {0, 4, 2, 1};
  static const int kStep[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = desc.Interlace ? kStart[pass] : 0; y < desc.Height;
         y += desc.Interlace ? kStep[pass] : 1) {
      UInt8* row = image->pixels.data() + (size_t(desc.Top + y) * size_t(width) + desc.Left);
      if (DGifGetLine(gif.get(), row, desc.Width) == GIF_ERROR) return paramErr;
    }
  }
  // Indexes past the palette would draw with no colour of their own.
  const UInt8 last = UInt8(image->palette.size() - 1);
  for (UInt8& index : image->pixels) index = std::min(index, last);
  image->format = MakeOSType("GIFf");
  image->width = width;
  image->height = height;
  image->depth = depth;
  return noErr;
}

OSErr EncodeIndexedGif(const IndexedGifPixels& image, SInt32 transparentFrom,
                       std::vector<UInt8>* out) {
  out->clear();
  if (image.pixels == nullptr || image.colours == nullptr || image.colourCount < 1 ||
      image.colourCount > 256 || !ImageSizeAllowed(image.width, image.height) ||
      image.rowBytes < image.width)
    return paramErr;
  int bits = 1;
  while ((1 << bits) < image.colourCount) ++bits;
  const int entries = 1 << bits;
  if (transparentFrom >= entries) return paramErr;
  GifColorType colours[256] = {};
  for (int i = 0; i < image.colourCount; ++i) {
    const RGBColor& c = image.colours[i];
    colours[i] =
        GifColorType{GifByteType(c.red >> 8), GifByteType(c.green >> 8), GifByteType(c.blue >> 8)};
  }
  auto white = [&image](SInt32 i) {
    const RGBColor& c = image.colours[i];
    return c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF;
  };
  SInt32 transparent = transparentFrom;
  if (transparent >= 0) {
    if (const SInt32 corner = image.pixels[0]; corner < image.colourCount && white(corner)) {
      transparent = corner;
    } else {
      for (SInt32 i = 0; i < image.colourCount; ++i)
        if (white(i)) {
          transparent = i;
          break;
        }
    }
  }
  // giflib masks the indexes of the row it is given in place: each row is
  // copied first, so the caller's pixels stay as they are.
  std::vector<GifPixelType> row;
  if (!ResizeImageBytes(&row, size_t(image.width))) return memFullErr;
  int error = 0;
  GifFileType* gif = EGifOpen(out, GifWriteToVector, &error);
  if (gif == nullptr) return memFullErr;
  EGifSetGifVersion(gif, transparent >= 0);
  ColorMapObject* map = GifMakeMapObject(entries, colours);
  // giflib writes the colour resolution as (resolution - 1) << 4; this one
  // puts (b - 1) << 5 into the flags byte, as the program always wrote it.
  const int resolution = (((bits - 1) << 1) & 7) + 1;
  bool ok = map != nullptr &&
            EGifPutScreenDesc(gif, image.width, image.height, resolution, 0, map) != GIF_ERROR;
  if (ok && transparent >= 0) {
    const GifByteType control[4] = {0x01, 0, 0, GifByteType(transparent)};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_ERROR;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) != GIF_ERROR;
  for (SInt32 y = 0; ok && y < image.height; ++y) {
    std::memcpy(row.data(), image.pixels + SInt64(y) * image.rowBytes, size_t(image.width));
    ok = EGifPutLine(gif, row.data(), image.width) != GIF_ERROR;
  }
  if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  GifFreeMapObject(map);
  if (!ok) out->clear();
  return ok ? noErr : memFullErr;
}

OSErr EncodeGifImage(const RGBImage& image, std::vector<UInt8>* out) {
  const ColorTable& table = StandardColorTable(8);
  RGBColor colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = table.ctTable[i].rgb;
  std::vector<UInt8> indexes;
  if (!ResizeImageBytes(&indexes, size_t(image.width) * size_t(image.height))) return memFullErr;
  const UInt8* rgb = image.rgb.data();
  for (size_t i = 0; i < indexes.size(); ++i, rgb += 3)
    indexes[i] =
        UInt8(NearestIndex(table, RGBColor{Widen8(rgb[0]), Widen8(rgb[1]), Widen8(rgb[2])}));
  const IndexedGifPixels pixels{indexes.data(), image.width, image.width,
                                image.height,   colours,     256};
  return EncodeIndexedGif(pixels, kNoGifTransparency, out);
}

}  // namespace platform::draw
