// Test support of the picture commands: small images made in the test and
// their encodings. Header only: linked into tests alone.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/commands/PictureImages.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PngImages.h"

namespace language::commands::test {

// width x height pixels, each a colour of its own.
inline platform::RGBImage ColourGrid(SInt32 width, SInt32 height) {
  platform::RGBImage image{width, height, {}};
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) {
      image.rgb.push_back(UInt8(40 * x + 10));
      image.rgb.push_back(UInt8(100 * y + 20));
      image.rgb.push_back(UInt8(200 - 30 * x));
    }
  return image;
}

inline std::string AsText(const std::vector<UInt8>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline std::string PngOf(const platform::RGBImage& image) {
  std::vector<UInt8> out;
  EXPECT_EQ(platform::draw::EncodePng(image, &out), noErr);
  return AsText(out);
}

inline std::string JpegOf(const platform::RGBImage& image) {
  std::vector<UInt8> out;
  EXPECT_EQ(platform::draw::EncodeImageBytes(MakeOSType("JPEG"), image, 95, &out), noErr);
  return AsText(out);
}

// PICT data of one pixel opcode, without trailer.
inline std::string PictOf(const platform::RGBImage& image) {
  Handle h = nullptr;
  EXPECT_EQ(platform::WritePixelPict(image, &h), noErr);
  if (h == nullptr) return "";
  std::string bytes(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return bytes;
}

inline int AppendGifBytes(GifFileType* gif, const GifByteType* bytes, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size_t(n));
  return n;
}

// A GIF of the image's first colours: pixel (x, y) takes colour
// (x + y) % 4 of a four-colour map.
inline std::string GifOf(SInt32 width, SInt32 height) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGifBytes, &error);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 2, 0, map), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (SInt32 y = 0; y < height; ++y) {
    for (SInt32 x = 0; x < width; ++x) row[size_t(x)] = GifPixelType((x + y) % 4);
    EXPECT_EQ(EGifPutLine(gif, row.data(), width), GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

}  // namespace language::commands::test
