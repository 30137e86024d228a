// Pictures as GIF images: every output is read back by giflib (DGifSlurp)
// and its pixels compared with the picture played into an 8-bit world of
// the standard table, and its colours with the picture played at 32 bits.
#include "forms/runtime/PictureGifConversion.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/draw/GifReadingForTests.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/PictureBytesForTests.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/RecordedPicturesForTests.h"

namespace {

using platform::test::SlurpedGif;

// One image, as the conversion writes; null otherwise.
SlurpedGif SlurpPictGif(const std::vector<UInt8>& bytes) {
  SlurpedGif gif = platform::test::SlurpGif(bytes.data(), bytes.size());
  if (gif != nullptr && gif->ImageCount != 1) return nullptr;
  return gif;
}

std::vector<UInt8> BytesOf(Handle h) {
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  return std::vector<UInt8>(p, p + GetHandleSize(h));
}

// Pictures recorded in a world of their own, drawing what a test draws.
using platform::test::RecordPictureBytes;

void Paint(const Rect& r, UInt16 red, UInt16 green, UInt16 blue) {
  const RGBColor c{red, green, blue};
  RGBForeColor(&c);
  PaintRect(&r);
}

// The picture played into an 8-bit world of the standard table, white
// first: the indexes, rows top first.
std::vector<UInt8> PlayedIndexes(const std::vector<UInt8>& pict, SInt32 width, SInt32 height) {
  std::vector<UInt8> indexes;
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0) != noErr) return indexes;
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(pict.data(), &h, Size(pict.size())), noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  EraseRect(&bounds);
  DrawPicture(reinterpret_cast<PicHandle>(h), &bounds);
  SetGWorld(savedPort, savedDevice);
  PixMapHandle pm = GetGWorldPixMap(world);
  const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
  for (SInt32 y = 0; y < height; ++y)
    indexes.insert(indexes.end(), base + SInt64(y) * GetPixRowBytes(pm),
                   base + SInt64(y) * GetPixRowBytes(pm) + width);
  DisposeGWorld(world);
  DisposeHandle(h);
  return indexes;
}

int TransparentIndexOf(GifFileType* gif) {
  GraphicsControlBlock control;
  if (DGifSavedExtensionToGCB(gif, 0, &control) != GIF_OK) return -1;
  return control.TransparentColor;
}

struct ConversionCase {
  const char* name;
  Rect frame;
  std::vector<UInt8> pict;
};

TEST(PictureGifConversionTest, GiflibReadsThePicturePlayedIntoAnEightBitWorld) {
  const Rect one{0, 0, 1, 1};
  const Rect shapes{10, 20, 40, 70};  // away from the origin: moved there
  const Rect corner{0, 0, 12, 16};
  const std::vector<ConversionCase> cases = {
      {"one white pixel", one,
       RecordPictureBytes(one, [&] { Paint(one, 0xFFFF, 0xFFFF, 0xFFFF); })},
      {"an empty picture of one pixel", one, RecordPictureBytes(one, [] {})},
      {"shapes in the standard colours", shapes,
       RecordPictureBytes(shapes,
                          [&] {
                            Paint(Rect{10, 20, 25, 45}, 0xFFFF, 0, 0);
                            Paint(Rect{25, 45, 40, 70}, 0, 0, 0xFFFF);
                            const Rect oval{12, 30, 38, 60};
                            const RGBColor black{0, 0, 0};
                            RGBForeColor(&black);
                            FrameOval(&oval);
                          })},
      {"a black top-left pixel", corner,
       RecordPictureBytes(corner,
                          [&] {
                            Paint(Rect{0, 0, 4, 4}, 0, 0, 0);
                            Paint(Rect{4, 4, 12, 16}, 0, 0xFFFF, 0);
                          })},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SInt32 width = c.frame.right - c.frame.left, height = c.frame.bottom - c.frame.top;
    Handle picture = nullptr;
    ASSERT_EQ(PtrToHand(c.pict.data(), &picture, Size(c.pict.size())), noErr);
    Handle gif = forms::ConvertPictureToGif(picture);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(BytesOf(picture), c.pict) << "the picture is not changed";
    DisposeHandle(picture);
    const std::vector<UInt8> bytes = BytesOf(gif);
    DisposeHandle(gif);
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    const SlurpedGif read = SlurpPictGif(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->SWidth, width);
    EXPECT_EQ(read->SHeight, height);
    ASSERT_NE(read->SColorMap, nullptr);
    EXPECT_EQ(read->SColorMap->ColorCount, 256);
    // White is the standard table's entry 0: the top-left pixel's index
    // when it is white, else the first white entry, 0 both ways.
    EXPECT_EQ(TransparentIndexOf(read.get()), 0);
    const std::vector<UInt8> played = PlayedIndexes(c.pict, width, height);
    ASSERT_EQ(played.size(), size_t(width * height));
    EXPECT_EQ(std::vector<UInt8>(read->SavedImages[0].RasterBits,
                                 read->SavedImages[0].RasterBits + width * height),
              played);
    // The same picture played at 32 bits: the same colours, pixel by pixel.
    platform::RGBImage direct;
    ASSERT_EQ(platform::draw::PictureWorldImage(c.pict.data(), SInt64(c.pict.size()), &direct),
              noErr);
    for (SInt32 i = 0; i < width * height; ++i) {
      const GifColorType& colour = read->SColorMap->Colors[read->SavedImages[0].RasterBits[i]];
      ASSERT_EQ(colour.Red, direct.rgb[size_t(i) * 3]) << "pixel " << i;
      ASSERT_EQ(colour.Green, direct.rgb[size_t(i) * 3 + 1]) << "pixel " << i;
      ASSERT_EQ(colour.Blue, direct.rgb[size_t(i) * 3 + 2]) << "pixel " << i;
    }
  }
}

// A frame no world can hold answers none before anything is allocated; a
// world or buffer that memory refuses answers none too.
TEST(PictureGifConversionTest, FramesPastTheLimitsAndShortMemoryAnswerNone) {
  struct Refusal {
    const char* name;
    std::vector<UInt8> pict;
    OSErr err;
  };
  const auto frameOnly = [](const Rect& frame) {
    platform::test::PictBuilder b(frame);
    return b.Bytes();
  };
  const std::vector<Refusal> refusals = {
      {"more pixels than a world holds", frameOnly(Rect{0, 0, 8001, 8001}), paramErr},
      {"rows wider than a pixel map's", frameOnly(Rect{0, 0, 2, 20000}), paramErr},
      {"an empty frame", frameOnly(Rect{5, 5, 5, 9}), paramErr},
      {"an upside-down frame", frameOnly(Rect{9, 0, 5, 4}), paramErr},
      {"too short for a frame", {0, 0, 0}, paramErr},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const SInt64 before = platform::sim::AllocationRequests();
    std::vector<UInt8> out = {1};
    EXPECT_EQ(forms::ConvertPictureToGifBytes(r.pict.data(), SInt64(r.pict.size()), &out), r.err);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(platform::sim::AllocationRequests(), before) << "nothing allocated";
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(r.pict.data(), &h, Size(r.pict.size())), noErr);
    EXPECT_EQ(forms::ConvertPictureToGif(h), nullptr);
    DisposeHandle(h);
  }
  EXPECT_EQ(forms::ConvertPictureToGif(nullptr), nullptr);
  // The largest frame the limits allow would be drawn: it is refused by
  // memory here, and answers none all the same.
  const Rect small{0, 0, 20, 30};
  const std::vector<UInt8> pict = RecordPictureBytes(small, [&] { Paint(small, 0, 0, 0); });
  for (SInt32 nth = 1; nth <= 3; ++nth) {
    SCOPED_TRACE(nth);
    std::vector<UInt8> out;
    platform::sim::FailAllocationAfter(nth);
    const OSErr err = forms::ConvertPictureToGifBytes(pict.data(), SInt64(pict.size()), &out);
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(err, memFullErr);
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
