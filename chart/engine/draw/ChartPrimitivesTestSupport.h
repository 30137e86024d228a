// For tests of the chart engine's drawing: a fixture with module globals, an
// area record and the test font, a white world to draw into, pixel probes,
// and the picture comments a recorded picture holds, in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartDevices.h"
#include "chart/base/ChartGlobals.h"
#include "platform/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PicturePlayer.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/RecordedPicturesForTests.h"

namespace chart::test {

class ChartDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    platform::sim::RegisterTestFont();
    globals_ = std::make_unique<ChartGlobals>();
    ChartInitDisplayGlobals(globals_.get());
    gChartGlobals = globals_.get();
    area_ = std::make_unique<ChartArea>();
    ChartInitCoordinates(area_.get());
  }
  void TearDown() override {
    if (world_) {
      SetGWorld(savedPort_, savedDevice_);
      DisposeGWorld(world_);
    }
    gChartGlobals = nullptr;
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetFonts();
  }
  // A white world of that size and depth, current until the case ends.
  GWorldPtr World(SInt16 width, SInt16 height, SInt16 depth = 32) {
    if (!world_) GetGWorld(&savedPort_, &savedDevice_);
    if (world_) {
      SetGWorld(savedPort_, savedDevice_);
      DisposeGWorld(world_);
    }
    const Rect bounds{0, 0, height, width};
    EXPECT_EQ(NewGWorld(&world_, depth, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    TextFont(kTestFontFamily);
    TextSize(12);
    EraseRect(&bounds);
    return world_;
  }
  // The test font at 12, plain, in black.
  static void ApplyTestStyle() {
    TextFont(kTestFontFamily);
    TextSize(12);
    TextFace(0);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
  }
  static bool Ink(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
  }
  static RGBColor Pixel(SInt16 h, SInt16 v) {
    RGBColor c;
    GetCPixel(h, v, &c);
    return c;
  }
  // The bounding box of the ink in the world, empty when there is none.
  Rect InkBounds() const {
    Rect r{0, 0, 0, 0};
    bool any = false;
    Rect b;
    GetPortBounds(world_, &b);
    for (SInt16 v = b.top; v < b.bottom; ++v)
      for (SInt16 h = b.left; h < b.right; ++h) {
        if (!Ink(h, v)) continue;
        if (!any) r = Rect{v, h, SInt16(v + 1), SInt16(h + 1)};
        r.top = std::min(r.top, v);
        r.left = std::min(r.left, h);
        r.bottom = std::max<SInt16>(r.bottom, SInt16(v + 1));
        r.right = std::max<SInt16>(r.right, SInt16(h + 1));
        any = true;
      }
    return r;
  }
  ChartArea* area() { return area_.get(); }
  std::unique_ptr<ChartGlobals> globals_;
  std::unique_ptr<ChartArea> area_;
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// The kinds of the picture comments of a picture's bytes, in the order the
// drawing layer's player walks them.
inline std::vector<SInt16> PictureCommentKinds(const std::vector<UInt8>& bytes) {
  std::vector<SInt16> kinds;
  if (bytes.empty()) return kinds;
  Handle h = nullptr;
  if (PtrToHand(bytes.data(), &h, Size(bytes.size())) != noErr) return kinds;
  platform::sim::SetPictureOpcodeTrace([&](UInt16 opcode, SInt64 offset) {
    if ((opcode == 0x00A0 || opcode == 0x00A1) && offset + 4 <= SInt64(bytes.size()))
      kinds.push_back(SInt16((bytes[size_t(offset) + 2] << 8) | bytes[size_t(offset) + 3]));
  });
  GWorldPtr world = nullptr;
  const Rect frame{0, 0, 64, 64};
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  if (NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) == noErr) {
    SetGWorld(world, nullptr);
    DrawPicture(reinterpret_cast<PicHandle>(h), &frame);
    SetGWorld(port, device);
    DisposeGWorld(world);
  }
  platform::sim::SetPictureOpcodeTrace({});
  DisposeHandle(h);
  return kinds;
}

}  // namespace chart::test
