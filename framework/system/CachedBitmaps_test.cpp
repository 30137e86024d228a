/*
 * Checks bitmaps rendered from pictures: their size, their drawing with and without transparency
 * or a mask, tiling, the change to grey, and the cache that hands them out by picture resource.
 * The drawing tests build a small picture from a pixel function, render it, often overwrite the
 * rendering with exact pixels, draw into a blue 64 x 64 world and read the port back, so blue
 * means that nothing was drawn there. The cache tests use a resource file of their own and steer
 * the dialog flags through a hook. Each bitmap is given up with Release, while the pictures belong
 * to the fixture or the resource file.
 */
#include "framework/system/CachedBitmaps.h"

#include <gtest/gtest.h>

#include <functional>

#include "framework/system/FileTestFolder.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Regions.h"

namespace {

struct Rgb {
  UInt8 r, g, b;
  bool operator==(const Rgb&) const = default;
};

using PixelFn = std::function<Rgb(SInt32 x, SInt32 y)>;

// A picture of one pixel opcode with the pixels fn gives.
Handle PixelPicture(SInt32 width, SInt32 height, const PixelFn& fn) {
  platform::RGBImage image;
  image.width = width;
  image.height = height;
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) {
      const Rgb c = fn(x, y);
      // Appended row by row from the top, three bytes a pixel, so pixel (x, y) starts at byte 3 *
      // (y * width + x).
      image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
    }
  Handle h = nullptr;
  // EXPECT does not stop the function: after a failed write the caller may get the null h was set
  // to.
  EXPECT_EQ(platform::WritePixelPict(image, &h), noErr);
  return h;
}

PicHandle AsPicture(Handle h) { return reinterpret_cast<PicHandle>(h); }

// Overwrites a rendering's pixels (x, red, green, blue bytes).
void SetPixels(PixMapHandle pm, SInt32 width, SInt32 height, const PixelFn& fn) {
  // Pixels are four bytes wide and byte 0 is left as it is. The row step comes from the map, as a
  // row may be longer than width * 4.
  auto* base = reinterpret_cast<UInt8*>((**pm).baseAddr);
  const SInt32 rowBytes = GetPixRowBytes(pm);
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) {
      UInt8* p = base + SInt64(y) * rowBytes + x * 4;
      const Rgb c = fn(x, y);
      p[1] = c.r;
      p[2] = c.g;
      p[3] = c.b;
    }
}

// Reads the layout SetPixels writes. The coordinates are not checked, so they must lie inside the
// rendering.
Rgb PixelAt(PixMapHandle pm, SInt32 x, SInt32 y) {
  const auto* p =
      reinterpret_cast<const UInt8*>((**pm).baseAddr) + SInt64(y) * GetPixRowBytes(pm) + x * 4;
  return Rgb{p[1], p[2], p[3]};
}

// Reads from the current port. The high byte of each 16-bit component is kept, so 0xFFFF becomes
// 255 and compares equal to the constants below.
Rgb PortPixel(SInt16 h, SInt16 v) {
  RGBColor c;
  GetCPixel(h, v, &c);
  return Rgb{UInt8(c.red >> 8), UInt8(c.green >> 8), UInt8(c.blue >> 8)};
}

constexpr Rgb kWhitePixel{255, 255, 255};
constexpr Rgb kRedPixel{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr RGBColor kWhiteRGB{0xFFFF, 0xFFFF, 0xFFFF};

// A 64 x 64 32-bit world, current, filled with blue.
class CachedBitmapTest : public ::testing::Test {
 protected:
  // The old port and device are saved before the world becomes current, since TearDown has to go
  // back to them. The foreground returns to black after the blue fill because CopyBits colours its
  // copies with the port's foreground.
  void SetUp() override {
    const Rect bounds{0, 0, 64, 64};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    GetGWorld(&savedPort_, &savedDevice_);
    SetGWorld(world_, nullptr);
    const RGBColor blue{0, 0, 0xFFFF};
    RGBForeColor(&blue);
    PaintRect(&bounds);
    ForeColor(blackColor);
  }
  // The saved port is made current first, so that the world is not disposed of while it is still
  // being drawn into.
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    DisposeGWorld(world_);
    for (Handle h : handles_) DisposeHandle(h);
  }
  // The fixture keeps the handle until TearDown, so a picture outlives the bitmaps made from it
  // and tests must not dispose of it.
  PicHandle Picture(SInt32 w, SInt32 h, const PixelFn& fn) {
    handles_.push_back(PixelPicture(w, h, fn));
    return AsPicture(handles_.back());
  }
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
  std::vector<Handle> handles_;
};

TEST_F(CachedBitmapTest, ARenderingHasTheFramesSizeOrTheOneAsked) {
  // Differs at each pixel of the 6 x 3 picture: (5, 2) gives 40 * 5 = 200 and 80 * 2 = 160, so a
  // shifted or scaled rendering would show.
  const PixelFn ramp = [](SInt32 x, SInt32 y) { return Rgb{UInt8(40 * x), UInt8(80 * y), 7}; };
  auto* natural = new VCachedBitmap(Picture(6, 3, ramp), nullptr, 0, 0);
  EXPECT_EQ(natural->Width(), 6);
  EXPECT_EQ(natural->Height(), 3);
  EXPECT_EQ(PixelAt(natural->Pixels(), 0, 0), (Rgb{0, 0, 7}));
  EXPECT_EQ(PixelAt(natural->Pixels(), 5, 2), (Rgb{200, 160, 7})) << "the picture, played";
  // A size of 0 means the frame's own: width 10 is taken as asked, height 0 becomes the picture's
  // 3.
  natural->Render(Picture(6, 3, [](SInt32, SInt32) { return kRedPixel; }), nullptr, 10, 0);
  EXPECT_EQ(natural->Width(), 10);
  EXPECT_EQ(natural->Height(), 3);
  natural->Release();

  auto* missing = new VCachedBitmap(nullptr, nullptr, 0, 0);
  EXPECT_EQ(missing->Pixels(), nullptr);
  const Rect somewhere{0, 0, 10, 10};
  missing->Draw(&somewhere, false, kWhiteRGB);  // draws nothing
  EXPECT_EQ(PortPixel(5, 5), kBlue);
  missing->Release();
}

// Transparent drawing leaves out the pixels of the colour; a mask decides
// alone, whatever the colour.
TEST_F(CachedBitmapTest, TransparencyLeavesOutTheColourUnlessAMaskDecides) {
  const PixelFn halves = [](SInt32 x, SInt32) { return x < 2 ? kWhitePixel : kRedPixel; };
  struct Case {
    const char* name;
    bool withMask;
    bool transparent;
    Rgb leftHalf;
  };
  // The left half is white, the colour to leave out. Only the second case lets the blue ground
  // show through; in the third the all-black mask lets the white pixels be copied although
  // transparency is asked for.
  for (const Case& c : {Case{"plain copy", false, false, kWhitePixel},
                        Case{"transparent white", false, true, kBlue},
                        Case{"mask, transparent asked", true, true, kWhitePixel}}) {
    // Each case draws at the same place, so the ground is painted blue again; otherwise the case
    // before would show through.
    SetGWorld(world_, nullptr);
    const Rect all{0, 0, 64, 64};
    const RGBColor blue{0, 0, 0xFFFF};
    RGBForeColor(&blue);
    PaintRect(&all);
    ForeColor(blackColor);
    PicHandle mask = c.withMask ? Picture(4, 4,
                                          [](SInt32, SInt32) {
                                            return Rgb{0, 0, 0};
                                          })
                                : nullptr;
    auto* bitmap = new VCachedBitmap(Picture(4, 4, halves), mask, 0, 0);
    // Puts exact values in place of what playing the picture gave, since the transparent case
    // depends on white matching the given colour.
    SetPixels(bitmap->Pixels(), 4, 4, halves);
    if (bitmap->Mask() != nullptr)
      SetPixels(bitmap->Mask(), 4, 4, [](SInt32, SInt32) { return Rgb{0, 0, 0}; });
    const Rect at{10, 10, 14, 14};
    bitmap->Draw(&at, c.transparent, kWhiteRGB);
    EXPECT_EQ(PortPixel(10, 10), c.leftHalf) << c.name;
    EXPECT_EQ(PortPixel(13, 10), kRedPixel) << c.name;
    // Drawing may change the port's colours on the way but must leave black in front and white
    // behind, as they were before.
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    EXPECT_EQ(fore.red, 0) << c.name << ": the port's colours are kept";
    EXPECT_EQ(back.blue, 0xFFFF) << c.name;
    bitmap->Release();
  }
}

TEST_F(CachedBitmapTest, TilesRunPastTheRectangleOnlyAsFarAsTheClip) {
  const PixelFn red = [](SInt32, SInt32) { return kRedPixel; };
  auto* bitmap = new VCachedBitmap(Picture(16, 16, red), nullptr, 0, 0);
  SetPixels(bitmap->Pixels(), 16, 16, red);
  const Rect clip{0, 0, 40, 40};
  ClipRect(&clip);
  // The third tile spans 32 to 47, so it covers pixel 39 and would reach 40 but for the clip.
  const Rect area{0, 0, 40, 40};  // 2.5 tiles each way
  bitmap->DrawTiled(&area, false, kWhiteRGB);
  EXPECT_EQ(PortPixel(39, 39), kRedPixel) << "the last, partial tile is drawn";
  EXPECT_EQ(PortPixel(40, 10), kBlue) << "and cut by the clip";
  EXPECT_EQ(PortPixel(10, 40), kBlue);
  bitmap->Release();

  // The red still there is from the tiles above; a bitmap without a picture must leave it alone.
  auto* empty = new VCachedBitmap(nullptr, nullptr, 0, 0);
  empty->DrawTiled(&area, false, kWhiteRGB);
  EXPECT_EQ(PortPixel(5, 5), kRedPixel) << "a bitmap of no width draws nothing";
  empty->Release();
}

TEST_F(CachedBitmapTest, GreyUsesTheLumaWeightsTruncatedAndKeepsBlackishPixels) {
  struct Case {
    Rgb in, out;
  };
  const Case cases[] = {
      {{100, 150, 200}, {140, 140, 140}},  // 29.9 + 88.05 + 22.8 = 140.75
      {{255, 255, 255}, {255, 255, 255}},
      {{1, 0, 0}, {1, 0, 0}},  // grey 0.299 truncates to 0: the colour stays
      {{0, 0, 9}, {1, 1, 1}},  // 1.026
      {{0, 0, 0}, {0, 0, 0}},
  };
  const SInt32 n = SInt32(std::size(cases));
  // One pixel per case in a single row, so x is also the index into cases.
  const PixelFn fn = [&](SInt32 x, SInt32) { return cases[x].in; };
  auto* bitmap = new VCachedBitmap(Picture(n, 1, fn), nullptr, 0, 0);
  SetPixels(bitmap->Pixels(), n, 1, fn);
  bitmap->ConvertToGrey();
  for (SInt32 x = 0; x < n; ++x) EXPECT_EQ(PixelAt(bitmap->Pixels(), x, 0), cases[x].out) << x;
  bitmap->Release();

  // The mask alone makes the difference: the first pixel stays 100, 150, 200 instead of becoming
  // 140.
  auto* masked = new VCachedBitmap(Picture(n, 1, fn), Picture(n, 1, fn), 0, 0);
  SetPixels(masked->Pixels(), n, 1, fn);
  masked->ConvertToGrey();
  EXPECT_EQ(PixelAt(masked->Pixels(), 0, 0), cases[0].in) << "a masked bitmap stays in colour";
  masked->Release();
}

// The cache of picture resources: filled only while a program dialog's
// variables are current; a bitmap leaves it with its last reference.
class ResBitmapCacheTest : public FileTestFolder {
 protected:
  void SetUp() override {
    FileTestFolder::SetUp();
    const std::string path = Posix("pictures.rsrc");
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    file_ = platform::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(file_, 0);
    // The handle now belongs to the resource file just opened, so it is not disposed of here.
    AddResource(PixelPicture(4, 4, [](SInt32, SInt32) { return kRedPixel; }), 'PICT', 300, nullptr);
    StartResBitmapCache();
    // The lambda captures nothing and reads the static flags_, so a test changes the answer by
    // assigning flags_, even between two calls.
    CurrentDialogFlagsHook().runningProcessFlags = [] { return flags_; };
    flags_ = ProcessDialogFlags{};
  }
  // The cache ends while the resource file is still open, and the hook is emptied so that later
  // tests do not read these flags.
  void TearDown() override {
    EndResBitmapCache();
    CurrentDialogFlagsHook() = DialogFlagsHook{};
    platform::CloseAllResFiles();
    FileTestFolder::TearDown();
  }
  static inline ProcessDialogFlags flags_;
  SInt16 file_ = -1;
};

TEST_F(ResBitmapCacheTest, TheSameBitmapComesBackOnlyWhileADialogsVariablesAreCurrent) {
  struct Case {
    const char* name;
    UInt8 on, suspended;
    bool shared;
  };
  // When shared, the second call returns the first bitmap with its count raised to 2 and the cache
  // holds one entry. Otherwise there are two bitmaps with a count of 1 each and the cache stays
  // empty.
  for (const Case& c :
       {Case{"dialog variables current", 1, 0, true}, Case{"no dialog", 0, 0, false},
        Case{"dialog variables suspended", 1, 1, false}}) {
    flags_ = ProcessDialogFlags{1, c.on, c.suspended};
    VCachedBitmap* first = GetCachedBitmap(300);
    VCachedBitmap* second = GetCachedBitmap(300);
    ASSERT_NE(first, nullptr) << c.name;
    EXPECT_EQ(first == second, c.shared) << c.name;
    EXPECT_EQ(first->GetRefCount(), c.shared ? 2 : 1) << c.name;
    EXPECT_EQ(ResBitmapCache()->Count(), c.shared ? 1u : 0u) << c.name;
    // Both references are given back in either case; when shared, it is the second Release that
    // takes the entry out of the cache.
    second->Release();
    first->Release();
    EXPECT_EQ(ResBitmapCache()->Count(), 0u) << c.name << ": gone with its last reference";
  }
}

TEST_F(ResBitmapCacheTest, AMissingPictureGivesNoneAndTheCacheOutlivesNoBitmap) {
  flags_ = ProcessDialogFlags{1, 1, 0};
  EXPECT_EQ(GetCachedBitmap(301), nullptr);
  VCachedBitmap* kept = GetCachedBitmap(300);
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->IsCached());
  // The test still holds its reference, so the bitmap must survive this. TearDown ends the cache
  // once more, so a second end has to be tolerated.
  EndResBitmapCache();
  EXPECT_FALSE(kept->IsCached()) << "the cache's end unregisters, the owner keeps the bitmap";
  kept->Release();
}

}  // namespace
