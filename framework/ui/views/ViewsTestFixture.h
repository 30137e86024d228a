// Test support for the views framework: the framework started as the
// application starts it, every family drawing with the drawing layer's test
// font (so pixels are the same everywhere and goldens need no FreeType), and
// a 32-bit world to draw into. Ports, fonts and devices are put back after
// each case.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/SystemColors.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VWindow.h"
#include "platform/draw/Devices.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace views::test {

inline constexpr const char* kViewsGoldenFolder = "framework/ui/views/testdata/golden";

// A frame at a place of its window, without a parent, scrolled when given
// offsets.
class PlacedTestFrame : public VFrame {
 public:
  PlacedTestFrame(SInt32 h, SInt32 v, SInt32 width, SInt32 height, SInt32 scrollH = 0,
                  SInt32 scrollV = 0)
      : VFrame(nullptr, nullptr), fScrollH(scrollH), fScrollV(scrollV) {
    fWindowH = h;
    fWindowV = v;
    fWidth = width;
    fHeight = height;
  }
  bool IsScrollingView() const override { return fScrollH != 0 || fScrollV != 0; }
  void GetScrollOffsets(SInt32* h, SInt32* v) const override {
    *h = fScrollH;
    *v = fScrollV;
  }

 private:
  SInt32 fScrollH, fScrollV;
};

class ViewsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    platform::sim::DrawEveryFamilyWithTestFont(true);
  }
  void TearDown() override {
    for (GWorldPtr world : worlds_) DisposeGWorld(world);
    worlds_.clear();
    FrameworkTest::TearDown();
    platform::sim::ResetFonts();
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }

  // The framework started again with the views hook installed, as the
  // application starts it (the hook brings the cursor object). Call under
  // ASSERT_NO_FATAL_FAILURE.
  static void RestartFrameworkWithViews() {
    TermFramework();
    InstallFrameworkViewsHooks();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }

  // A shown framework document window whose content, width x height, has
  // its top-left at (h, v) on the screen; owner hears its messages.
  static std::unique_ptr<VWindow> MakeShownWindow(SInt32 h, SInt32 v, SInt32 width, SInt32 height,
                                                  VView* owner = nullptr, bool sizeBox = false) {
    auto window = std::make_unique<VWindow>(owner, VWindow::kDocument, sizeBox, false, false);
    window->MoveTo(h, v, false);
    window->ResizeTo(width, height, false);
    window->SetVisible(true);
    return window;
  }

  // A document window with a content of the size, on the main screen.
  static WindowRef MakeWindow(SInt16 width, SInt16 height) {
    const Rect bounds{60, 40, SInt16(60 + height), SInt16(40 + width)};
    WindowRef window = nullptr;
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    return window;
  }

  // A white 32-bit world of the size, disposed of after the case.
  GWorldPtr MakeWorld(SInt16 width, SInt16 height) {
    const Rect bounds{0, 0, height, width};
    GWorldPtr world = nullptr;
    EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    if (world) worlds_.push_back(world);
    return world;
  }

  // The colour of a pixel as 0xRRGGBB.
  static UInt32 PixelRGB(CGrafPtr port, SInt16 h, SInt16 v) {
    CGrafPtr saved;
    GDHandle device;
    GetGWorld(&saved, &device);
    SetGWorld(port, nullptr);
    RGBColor c;
    GetCPixel(h, v, &c);
    SetGWorld(saved, device);
    return (UInt32(c.red >> 8) << 16) | (UInt32(c.green >> 8) << 8) | UInt32(c.blue >> 8);
  }

  // The painter's colour (0x00BBGGRR) of a pixel colour (0xRRGGBB).
  static SInt32 Packed(UInt32 rgb) {
    return SInt32(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }

  // Rows top..bottom-1 of columns left..right-1: '#' where the pixel has
  // the colour, '.' elsewhere.
  static std::vector<std::string> Picture(CGrafPtr port, UInt32 rgb, SInt16 top, SInt16 left,
                                          SInt16 bottom, SInt16 right) {
    std::vector<std::string> rows;
    for (SInt16 y = top; y < bottom; ++y) {
      std::string row;
      for (SInt16 x = left; x < right; ++x) row += PixelRGB(port, x, y) == rgb ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

 private:
  std::vector<GWorldPtr> worlds_;
};

}  // namespace views::test
