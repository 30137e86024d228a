// For tests: comparing pixels with checked-in images ("goldens").
//
// A golden is a PNG of at most 256 x 256 pixels in a testdata/golden folder
// of the source tree (this layer's: platform/draw/testdata/golden, listed in
// its README.md with the test that draws each and what it shows). Images are
// decoded and compared pixel by pixel, never as file bytes.
//
// On a mismatch the test fails, writes the actual image and a diff image
// (differing pixels red, the rest grey) into a scratch folder under TMPDIR
// that is kept, and prints both paths, the count of differing pixels and the
// first of them.
//
// Q7_UPDATE_GOLDENS=1 rewrites the goldens a test draws in the source tree
// instead of comparing; it is refused, with a failure, when CI is set, so CI
// never rewrites one. scripts/golden-diff shows what changed against HEAD.
// Header only: it is linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/TestTempFolder.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/PortImages.h"

namespace platform::draw::test {

inline constexpr const char* kDrawGoldenFolder = "platform/draw/testdata/golden";
inline constexpr SInt32 kLargestGolden = 256;

inline bool WriteBytesToFile(const std::string& path, const std::vector<UInt8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

inline bool WritePngFile(const std::string& path, const RGBImage& image) {
  std::vector<UInt8> png;
  return EncodePng(image, &png) == noErr && WriteBytesToFile(path, png);
}

// Differing pixels red; the others a grey of the expected pixel's lightness,
// so the drawing stays recognisable. Sized as the larger of both images.
inline RGBImage GoldenDiffImage(const RGBImage& expected, const RGBImage& actual) {
  RGBImage diff;
  diff.width = std::max(expected.width, actual.width);
  diff.height = std::max(expected.height, actual.height);
  diff.rgb.assign(size_t(diff.width) * size_t(diff.height) * 3, 0);
  auto at = [](const RGBImage& im, SInt32 x, SInt32 y) -> const UInt8* {
    if (x >= im.width || y >= im.height) return nullptr;
    return &im.rgb[(size_t(y) * size_t(im.width) + size_t(x)) * 3];
  };
  for (SInt32 y = 0; y < diff.height; ++y) {
    for (SInt32 x = 0; x < diff.width; ++x) {
      const UInt8* e = at(expected, x, y);
      const UInt8* a = at(actual, x, y);
      UInt8* d = &diff.rgb[(size_t(y) * size_t(diff.width) + size_t(x)) * 3];
      if (e == nullptr || a == nullptr || e[0] != a[0] || e[1] != a[1] || e[2] != a[2]) {
        d[0] = 0xFF;
        d[1] = d[2] = 0;
      } else {
        d[0] = d[1] = d[2] = UInt8(0x60 + (e[0] * 30 + e[1] * 59 + e[2] * 11) * 0x80 / 25500);
      }
    }
  }
  return diff;
}

// Compares `actual` with the golden `name` (".png" is added) of `folder`
// (relative to the source tree).
inline void ExpectImageMatchesGolden(const RGBImage& actual, const std::string& name,
                                     const std::string& folder = kDrawGoldenFolder) {
  ASSERT_LE(actual.width, kLargestGolden) << name << ": goldens are at most 256 x 256";
  ASSERT_LE(actual.height, kLargestGolden) << name << ": goldens are at most 256 x 256";
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_TRUE(source != nullptr && *source) << "Q7_SOURCE_DIR is not set";
  const std::string path = std::string(source) + "/" + folder + "/" + name + ".png";
  const char* update = std::getenv("Q7_UPDATE_GOLDENS");
  if (update != nullptr && *update && std::string(update) != "0") {
    const char* ci = std::getenv("CI");
    ASSERT_FALSE(ci != nullptr && *ci) << "Q7_UPDATE_GOLDENS is refused under CI: " << path;
    ASSERT_TRUE(WritePngFile(path, actual)) << "cannot write " << path;
    std::printf("golden rewritten: %s\n", path.c_str());
    return;
  }
  auto keepActual = [&](const RGBImage* expected) {
    const std::string scratch = platform::test::MakeTempFolder("golden-" + name + "-");
    const std::string actualPath = scratch + "/" + name + ".actual.png";
    const std::string diffPath = scratch + "/" + name + ".diff.png";
    (void)WritePngFile(actualPath, actual);
    if (expected) (void)WritePngFile(diffPath, GoldenDiffImage(*expected, actual));
    return "actual: " + actualPath + (expected ? "\ndiff:   " + diffPath : std::string());
  };
  const std::string bytes = platform::test::ReadWholeFile(path);
  if (bytes.empty()) {
    ADD_FAILURE() << "no golden " << path << " (Q7_UPDATE_GOLDENS=1 writes it)\n"
                  << keepActual(nullptr);
    return;
  }
  RGBImage expected;
  ASSERT_EQ(DecodePng(reinterpret_cast<const UInt8*>(bytes.data()), SInt64(bytes.size()),
                      kLargestGolden, kLargestGolden, &expected),
            noErr)
      << "damaged golden " << path;
  if (expected.width != actual.width || expected.height != actual.height) {
    ADD_FAILURE() << name << ": the golden is " << expected.width << " x " << expected.height
                  << ", the drawing " << actual.width << " x " << actual.height << "\n"
                  << keepActual(&expected);
    return;
  }
  SInt64 differing = 0;
  SInt32 firstX = -1, firstY = -1;
  for (SInt32 y = 0; y < actual.height; ++y) {
    for (SInt32 x = 0; x < actual.width; ++x) {
      const size_t i = (size_t(y) * size_t(actual.width) + size_t(x)) * 3;
      if (std::equal(&actual.rgb[i], &actual.rgb[i] + 3, &expected.rgb[i])) continue;
      if (differing++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  if (differing == 0) return;
  const size_t i = (size_t(firstY) * size_t(actual.width) + size_t(firstX)) * 3;
  char first[96];
  std::snprintf(first, sizeof first, "(%d, %d): golden %02X%02X%02X, drawn %02X%02X%02X", firstX,
                firstY, expected.rgb[i], expected.rgb[i + 1], expected.rgb[i + 2], actual.rgb[i],
                actual.rgb[i + 1], actual.rgb[i + 2]);
  ADD_FAILURE() << name << ": " << differing << " pixel(s) differ from " << path << ", first "
                << first << "\n"
                << keepActual(&expected);
}

// Compares the port's (or world's) pixels with the golden `name`.
inline void ExpectPortMatchesGolden(CGrafPtr port, const std::string& name,
                                    const std::string& folder = kDrawGoldenFolder) {
  RGBImage image;
  ASSERT_EQ(ReadPortImage(port, &image), noErr) << name;
  ExpectImageMatchesGolden(image, name, folder);
}

// An image larger than a golden, compared in tiles of at most 256 x 256
// from its top left: golden "name-C-R" holds tile column C and row R (from 1).
inline void ExpectImageMatchesGoldenTiles(const RGBImage& image, const std::string& name,
                                          const std::string& folder = kDrawGoldenFolder) {
  ASSERT_EQ(image.rgb.size(), size_t(image.width) * size_t(image.height) * 3) << name;
  for (SInt32 top = 0, row = 1; top < image.height; top += kLargestGolden, ++row)
    for (SInt32 left = 0, column = 1; left < image.width; left += kLargestGolden, ++column) {
      RGBImage tile;
      tile.width = std::min(kLargestGolden, image.width - left);
      tile.height = std::min(kLargestGolden, image.height - top);
      for (SInt32 y = 0; y < tile.height; ++y) {
        const auto from =
            image.rgb.begin() + (size_t(top + y) * size_t(image.width) + size_t(left)) * 3;
        tile.rgb.insert(tile.rgb.end(), from, from + ptrdiff_t(tile.width) * 3);
      }
      ExpectImageMatchesGolden(
          tile, name + "-" + std::to_string(column) + "-" + std::to_string(row), folder);
    }
}

// A port larger than a golden, compared in tiles as above.
inline void ExpectPortMatchesGoldenTiles(CGrafPtr port, const std::string& name,
                                         const std::string& folder = kDrawGoldenFolder) {
  RGBImage image;
  ASSERT_EQ(ReadPortImage(port, &image), noErr) << name;
  ExpectImageMatchesGoldenTiles(image, name, folder);
}

}  // namespace platform::draw::test
