// What the looks' pixel tests share: a 32-bit world of 160 x 120 in the
// test font with the start-up interface colours, tables of exact pixels
// (point, 0xRRGGBB), counts of a colour in a rectangle, snapshots to compare
// two drawings, the port state a drawing must leave as it found it, and the
// looks' golden folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/system/InterfaceColors.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace forms::test {

inline constexpr const char* kLooksGoldenFolder = "forms/looks/ui/testdata/golden";

// One expected pixel: where, and its colour as 0xRRGGBB.
struct Px {
  SInt16 h, v;
  UInt32 rgb;
};

// The pixel of the current port at (h, v) as 0xRRGGBB.
inline UInt32 PixelAt(SInt16 h, SInt16 v) {
  RGBColor c;
  GetCPixel(h, v, &c);
  return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
}

// The pixel a test::NamingLook colour index of a look gives.
inline UInt32 NamedPixel(SInt32 look, SInt32 index) {
  return (UInt32(index & 0xFF) << 16) | UInt32(look & 0xFF);
}

// A copy of a world's pixels, to compare two drawings.
struct Pixels {
  SInt16 width = 0, height = 0;
  std::vector<UInt32> rgb;
  UInt32 At(SInt16 h, SInt16 v) const { return rgb[size_t(v) * size_t(width) + size_t(h)]; }
  int Count(const Rect& r, UInt32 color) const {
    int n = 0;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) n += At(h, v) == color ? 1 : 0;
    return n;
  }
  bool Same(const Pixels& other, const Rect& r) const {
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h)
        if (At(h, v) != other.At(h, v)) return false;
    return true;
  }
};

class LookPixelTest : public platform::test::GWorldsTest {
 protected:
  static constexpr SInt16 kWidth = 160, kHeight = 120;

  void SetUp() override {
    platform::sim::RegisterTestFont();
    ResetInterfaceColors();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, kHeight, kWidth});
    SetGWorld(world_, nullptr);
    TextFont(kTestFontFamily);
    TextSize(9);
    Clear();
  }
  void TearDown() override {
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
    ResetInterfaceColors();
  }
  // The whole world white, black on white pen colours.
  void Clear() {
    const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);
    const Rect all = {0, 0, kHeight, kWidth};
    EraseRect(&all);
  }
  static void ExpectPixels(const std::vector<Px>& pixels, const std::string& what) {
    for (const Px& p : pixels) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, " at (%d, %d): 0x%06X, expected 0x%06X", p.h, p.v,
                    unsigned(PixelAt(p.h, p.v)), unsigned(p.rgb));
      EXPECT_EQ(PixelAt(p.h, p.v), p.rgb) << what << buffer;
    }
  }
  // Read straight from the world's pixels (bytes 00 RR GG BB), so sweeps
  // over many drawings stay quick.
  int CountColor(const Rect& r, UInt32 color) const {
    PixMapHandle pixels = GetGWorldPixMap(world_);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
    const SInt32 rowBytes = GetPixRowBytes(pixels);
    int n = 0;
    for (SInt32 v = std::max<SInt16>(r.top, 0); v < std::min<SInt16>(r.bottom, kHeight); ++v)
      for (SInt32 h = std::max<SInt16>(r.left, 0); h < std::min<SInt16>(r.right, kWidth); ++h) {
        const UInt8* p = base + v * rowBytes + h * 4;
        n += ((UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3]) == color ? 1 : 0;
      }
    return n;
  }
  int CountNot(const Rect& r, UInt32 color) const {
    return (r.bottom - r.top) * (r.right - r.left) - CountColor(r, color);
  }
  Pixels Snapshot() const {
    Pixels p;
    p.width = kWidth;
    p.height = kHeight;
    for (SInt16 v = 0; v < kHeight; ++v)
      for (SInt16 h = 0; h < kWidth; ++h) p.rgb.push_back(PixelAt(h, v));
    return p;
  }

  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// The port state every drawing leaves as it found it: pen, colours, text,
// origin and the clip region itself, as they are when it is made.
struct PortState {
  PenState pen{};
  RGBColor fore{}, back{};
  SInt16 font = 0, size = 0, mode = 0;
  Style face = 0;
  Rect bounds{};
  RgnHandle clip = nullptr;

  PortState() { Capture(); }
  ~PortState() { DisposeRgn(clip); }
  PortState(const PortState&) = delete;
  PortState& operator=(const PortState&) = delete;

 private:
  void Capture() {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    GetPenState(&pen);
    GetForeColor(&fore);
    GetBackColor(&back);
    font = GetPortTextFont(port);
    size = GetPortTextSize(port);
    mode = GetPortTextMode(port);
    face = GetPortTextFace(port);
    GetPortBounds(port, &bounds);
    clip = NewRgn();
    GetClip(clip);
  }
};

inline void ExpectSamePortState(const PortState& a, const PortState& b, const std::string& what) {
  EXPECT_EQ(a.pen.pnLoc.h, b.pen.pnLoc.h) << what;
  EXPECT_EQ(a.pen.pnLoc.v, b.pen.pnLoc.v) << what;
  EXPECT_EQ(a.pen.pnSize.h, b.pen.pnSize.h) << what;
  EXPECT_EQ(a.pen.pnSize.v, b.pen.pnSize.v) << what;
  EXPECT_EQ(a.pen.pnMode, b.pen.pnMode) << what;
  EXPECT_EQ(std::memcmp(&a.pen.pnPat, &b.pen.pnPat, sizeof a.pen.pnPat), 0) << what;
  EXPECT_TRUE(a.fore.red == b.fore.red && a.fore.green == b.fore.green &&
              a.fore.blue == b.fore.blue)
      << what;
  EXPECT_TRUE(a.back.red == b.back.red && a.back.green == b.back.green &&
              a.back.blue == b.back.blue)
      << what;
  EXPECT_EQ(a.font, b.font) << what;
  EXPECT_EQ(a.size, b.size) << what;
  EXPECT_EQ(a.face, b.face) << what;
  EXPECT_EQ(a.mode, b.mode) << what;
  EXPECT_EQ(std::memcmp(&a.bounds, &b.bounds, sizeof a.bounds), 0) << what;
  EXPECT_TRUE(EqualRgn(a.clip, b.clip)) << what;
}

inline void ExpectMatchesLooksGolden(CGrafPtr port, const std::string& name) {
  platform::draw::test::ExpectPortMatchesGolden(port, name, kLooksGoldenFolder);
}

}  // namespace forms::test
