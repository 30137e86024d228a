// BMP, TGA, ICO and PNM through gdk-pixbuf's loaders (GObject calls that
// report errors through GError, no jumps), and BMP writing through its
// saver. Everything a loader gives arrives as 8-bit RGB or RGBA. Before
// the data reaches a loader its header's size is checked against the
// limits and its stored pixels against the file's length, and the loader's
// own size report is checked again; an 8-bit or
// smaller BMP then gets its indexes back from its colour table, so it
// imports as the indexed image it is.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/Endian.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageLibraries.h"

namespace platform::draw {

namespace {

struct PixbufSizeCheck {
  bool tooLarge = false;
};

void PixbufSizePrepared(GdkPixbufLoader*, gint width, gint height, gpointer data) {
  if (!ImageSizeAllowed(width, height)) static_cast<PixbufSizeCheck*>(data)->tooLarge = true;
}

const char* PixbufLoaderName(OSType format) {
  switch (format) {
    case MakeOSType("BMPf"): return "bmp";
    case MakeOSType("TPIC"): return "tga";
    case MakeOSType("ICO "): return "ico";
    case MakeOSType("PNM "): return "pnm";
    default: return nullptr;
  }
}

// A PNM header's number at *at (after white space and comments); -1 when
// there is none.
SInt64 PnmNumber(const UInt8* data, SInt64 size, SInt64* at) {
  while (*at < size) {
    const UInt8 c = data[*at];
    if (c == '#') {
      while (*at < size && data[*at] != '\n') ++*at;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++*at;
    } else {
      break;
    }
  }
  SInt64 value = -1;
  while (*at < size && data[*at] >= '0' && data[*at] <= '9' && value < (SInt64(1) << 40)) {
    value = (value < 0 ? 0 : value * 10) + (data[*at] - '0');
    ++*at;
  }
  return value;
}

// The end of a binary PNM header: after its last number, one white space.
// -1 when the header is incomplete.
SInt64 PnmHeaderEnd(const UInt8* data, SInt64 size, int numbers) {
  SInt64 at = 2;
  for (int i = 0; i < numbers; ++i)
    if (PnmNumber(data, size, &at) < 0) return -1;
  return at < size ? at + 1 : -1;
}

// The header's size within the limits and, where the format's pixels are
// stored as they are, the file long enough to hold them: a loader would
// fill a cut file's missing rows rather than refuse it. Checked before a
// loader allocates anything.
bool PixbufHeaderSound(OSType format, const UInt8* data, SInt64 size) {
  switch (format) {
    case MakeOSType("BMPf"): {
      if (size < 30) return false;
      const UInt32 header = ReadLE32(data + 14);
      const bool core = header == 12;
      const SInt64 width = core ? ReadLE16(data + 18) : SInt32(ReadLE32(data + 18));
      SInt64 height = core ? ReadLE16(data + 20) : SInt32(ReadLE32(data + 22));
      if (height < 0) height = -height;
      if (!ImageSizeAllowed(width, height)) return false;
      const UInt16 bits = ReadLE16(data + (core ? 24 : 28));
      // The loader sizes the colour table by the count the header gives.
      const UInt32 colours = !core && header >= 40 && size >= 50 ? ReadLE32(data + 46) : 0;
      if (colours > (bits <= 8 ? (1u << bits) : 256u)) return false;
      const UInt32 compression = core || size < 34 ? 0 : ReadLE32(data + 30);
      if (compression != 0 && compression != 3) return true;  // run-length rows: the loader's
      const SInt64 rowBytes = (width * bits + 31) / 32 * 4;
      return SInt64(ReadLE32(data + 10)) + rowBytes * height <= size;
    }
    case MakeOSType("TPIC"): {
      if (size < 18) return false;
      const SInt64 width = ReadLE16(data + 12), height = ReadLE16(data + 14);
      if (!ImageSizeAllowed(width, height)) return false;
      const UInt8 type = data[2];
      if (type != 1 && type != 2 && type != 3) return true;  // run-length rows: the loader's
      const SInt64 map = SInt64(ReadLE16(data + 5)) * ((data[7] + 7) / 8);
      return 18 + data[0] + map + width * height * ((data[16] + 7) / 8) <= size;
    }
    case MakeOSType("PNM "): {
      SInt64 at = 2;
      const SInt64 width = PnmNumber(data, size, &at);
      const SInt64 height = PnmNumber(data, size, &at);
      if (!ImageSizeAllowed(width, height)) return false;
      const UInt8 kind = data[1];
      if (kind < '4') return true;  // pixels as text: the loader's
      if (kind == '4') {
        const SInt64 end = PnmHeaderEnd(data, size, 2);
        return end > 0 && end + (width + 7) / 8 * height <= size;
      }
      SInt64 after = 2;
      PnmNumber(data, size, &after);
      PnmNumber(data, size, &after);
      const SInt64 maxValue = PnmNumber(data, size, &after);
      const SInt64 end = PnmHeaderEnd(data, size, 3);
      const SInt64 sample = maxValue > 255 ? 2 : 1;
      return end > 0 && maxValue > 0 &&
             end + width * height * sample * (kind == '6' ? 3 : 1) <= size;
    }
    case MakeOSType("ICO "): {
      // Icons are at most 256 x 256 each; every entry's data in the file.
      const SInt64 count = ReadLE16(data + 4);
      if (6 + count * 16 > size) return false;
      for (SInt64 i = 0; i < count; ++i) {
        const UInt8* entry = data + 6 + i * 16;
        if (SInt64(ReadLE32(entry + 12)) + SInt64(ReadLE32(entry + 8)) > size) return false;
      }
      return true;
    }
    default: return false;
  }
}

// The indexes of a BMP of 8 bits or fewer a pixel, found again through its
// colour table (gdk-pixbuf gives colours). False, the image left direct,
// when the file has no such table or a pixel's colour is not in it.
bool IndexBmpPixels(const UInt8* data, SInt64 size, DecodedImage* image) {
  if (size < 30) return false;
  const UInt32 header = ReadLE32(data + 14);
  const bool core = header == 12;
  const UInt16 bits = ReadLE16(data + (core ? 24 : 28));
  if (bits != 1 && bits != 4 && bits != 8) return false;
  UInt32 used = 0;
  if (!core && header >= 40 && size >= 50) used = ReadLE32(data + 46);
  const UInt32 entries = used == 0 || used > (1u << bits) ? (1u << bits) : used;
  const SInt64 entrySize = core ? 3 : 4;
  const SInt64 start = 14 + SInt64(header);
  if (header < 12 || start + SInt64(entries) * entrySize > size) return false;
  std::vector<RGBColor> palette(size_t(1) << bits, RGBColor{0, 0, 0});
  std::unordered_map<UInt32, UInt8> indexOf;
  for (UInt32 i = 0; i < entries; ++i) {
    const UInt8* e = data + start + SInt64(i) * entrySize;
    palette[i] = RGBColor{Widen8(e[2]), Widen8(e[1]), Widen8(e[0])};
    indexOf.emplace(UInt32(e[2]) << 16 | UInt32(e[1]) << 8 | e[0], UInt8(i));
  }
  const size_t pixels = size_t(image->width) * size_t(image->height);
  std::vector<UInt8> indexes(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const UInt8* p = image->pixels.data() + i * 3;
    const auto found = indexOf.find(UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2]);
    if (found == indexOf.end()) return false;
    indexes[i] = found->second;
  }
  image->pixels = std::move(indexes);
  image->palette = std::move(palette);
  image->depth = SInt16(bits);
  return true;
}

// The pixbuf's pixels as red, green, blue bytes, alpha laid over white.
OSErr CopyPixbufPixels(GdkPixbuf* pixbuf, DecodedImage* image) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  if (!ImageSizeAllowed(width, height) || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      (channels != 3 && channels != 4))
    return paramErr;
  if (!ResizeImageBytes(&image->pixels, size_t(width) * size_t(height) * 3)) return memFullErr;
  const guchar* base = gdk_pixbuf_read_pixels(pixbuf);
  UInt8* out = image->pixels.data();
  for (int y = 0; y < height; ++y) {
    const guchar* in = base + SInt64(y) * stride;
    for (int x = 0; x < width; ++x, in += channels, out += 3) {
      const UInt8 a = channels == 4 ? in[3] : 0xFF;
      out[0] = OverWhite(in[0], a);
      out[1] = OverWhite(in[1], a);
      out[2] = OverWhite(in[2], a);
    }
  }
  image->width = width;
  image->height = height;
  image->depth = 32;
  image->palette.clear();
  return noErr;
}

OSErr PixbufErrorCode(GError* error) {
  const bool memory = error != nullptr && error->domain == GDK_PIXBUF_ERROR &&
                      error->code == GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
  return memory ? memFullErr : paramErr;
}

}  // namespace

OSErr DecodePixbufImage(OSType format, const UInt8* data, SInt64 size, DecodedImage* image) {
  const char* name = PixbufLoaderName(format);
  if (name == nullptr) return unimpErr;
  if (data == nullptr || size <= 0 || size > SInt64(G_MAXSSIZE)) return paramErr;
  if (!PixbufHeaderSound(format, data, size)) return paramErr;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(name, &error);
  if (loader == nullptr) {
    g_clear_error(&error);
    return unimpErr;
  }
  PixbufSizeCheck check;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(PixbufSizePrepared), &check);
  const bool written = gdk_pixbuf_loader_write(loader, data, gsize(size), &error) != FALSE;
  // A loader is closed in any case; the first error is the one reported.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) != FALSE;
  OSErr err = written && closed ? OSErr(noErr) : PixbufErrorCode(error);
  g_clear_error(&error);
  GdkPixbuf* pixbuf = err == noErr ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (err == noErr && (pixbuf == nullptr || check.tooLarge)) err = paramErr;
  if (err == noErr) err = CopyPixbufPixels(pixbuf, image);
  g_object_unref(loader);
  if (err != noErr) return err;
  image->format = format;
  if (format == MakeOSType("BMPf")) IndexBmpPixels(data, size, image);
  return noErr;
}

OSErr EncodeBmpImage(const RGBImage& image, std::vector<UInt8>* out) {
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(image.rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, image.width,
                               image.height, image.width * 3, nullptr, nullptr);
  if (pixbuf == nullptr) return memFullErr;
  gchar* buffer = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  const bool saved =
      gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "bmp", &error, nullptr) != FALSE;
  g_clear_error(&error);
  g_object_unref(pixbuf);
  OSErr err = saved ? noErr : memFullErr;
  if (saved && ResizeImageBytes(out, length))
    std::memcpy(out->data(), buffer, length);
  else
    err = memFullErr;
  g_free(buffer);
  return err;
}

}  // namespace platform::draw
