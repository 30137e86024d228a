#include "platform/ui/ScreenSnapshots.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/TestTempFolder.h"
#include "platform/draw/Devices.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/WindowDefinitions.h"
#include "platform/ui/Windows.h"

namespace platform::sim {
namespace {

class ScreenSnapshotsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMainScreenBounds(Rect{0, 0, 60, 80}); }
  void TearDown() override { ResetWindows(); }
  // A visible document window at `bounds` (global), its content painted.
  WindowRef Painted(Rect bounds, RGBColor color, bool show = true) {
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &w), noErr);
    if (show) ShowWindow(w);
    Paint(w, color);
    return w;
  }
  // Paints the window's whole content.
  static void Paint(WindowRef w, RGBColor color) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(w);
    RGBForeColor(&color);
    Rect all;
    GetWindowPortBounds(w, &all);
    PaintRect(&all);
    ForeColor(blackColor);
    SetPort(saved);
  }
};

UInt32 At(const RGBImage& image, SInt32 x, SInt32 y) {
  const UInt8* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
  return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
}

// Back to front at their global places, each in the theme's frame and
// title bar (black and shaded when active, lighter when not), on grey; a
// hidden window is not seen, and what passes the screen's edge is cut.
TEST_F(ScreenSnapshotsTest, WindowsAreCompositedBackToFrontOverTheDesktop) {
  Painted(Rect{10, 10, 30, 40}, RGBColor{0xFFFF, 0, 0});        // back: red
  Painted(Rect{20, 30, 40, 60}, RGBColor{0, 0, 0xFFFF});        // front: blue
  Painted(Rect{45, 5, 55, 15}, RGBColor{0, 0xFFFF, 0}, false);  // hidden: green
  Painted(Rect{50, 70, 70, 100}, RGBColor{0xFFFF, 0xFFFF, 0});  // past the edge
  const std::string folder = test::MakeTempFolder("q7screen.");
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(SnapshotScreen(folder + "/screen.png"), noErr);
  const std::string bytes = test::ReadWholeFile(folder + "/screen.png");
  RGBImage screen;
  ASSERT_EQ(draw::DecodePng(reinterpret_cast<const UInt8*>(bytes.data()), SInt64(bytes.size()), 100,
                            100, &screen),
            noErr);
  test::RemoveTempFolder(folder);
  ASSERT_EQ(screen.width, 80);
  ASSERT_EQ(screen.height, 60);
  struct Spot {
    const char* what;
    SInt32 x, y;
    UInt32 rgb;
  } spots[] = {
      {"desktop", 0, 0, 0x808080},
      {"back window", 12, 12, 0xFF0000},
      {"back window's frame (inactive)", 9, 15, 0x808080},
      {"back window's frame beside its title bar", 9, 5, 0x808080},
      {"back window's title bar (inactive)", 12, 5, 0xF4F4F4},
      {"back window's title bar's bottom line", 12, 9, 0xA0A0A0},
      {"front window over the back one", 35, 25, 0x0000FF},
      {"front window's title bar over the back one", 35, 15, 0xF4F4F4},
      {"front window's frame over the back one", 29, 25, 0x808080},
      {"front window's bottom frame", 45, 40, 0x808080},
      {"hidden window", 10, 50, 0x808080},
      {"the window past the edge", 75, 55, 0xFFFF00},
      // The last window shown is the active one.
      {"its frame (active)", 69, 55, 0x000000},
      {"its title bar (active)", 75, 40, 0xDCDCDC},
  };
  for (const Spot& s : spots) EXPECT_EQ(At(screen, s.x, s.y), s.rgb) << s.what;
}

// A shaped window's definition: its content less the top-right quarter,
// wherever the window is.
SInt32 LShapedDefinition(SInt16, WindowRef window, SInt16 message, intptr_t param) {
  if (message == kWindowMsgGetFeatures) {
    *reinterpret_cast<UInt32*>(param) = kWindowCanGetWindowRegion;
    return 1;
  }
  if (message != kWindowMsgGetRegion) return 0;
  Rect c;
  GetWindowBounds(window, kWindowContentRgn, &c);
  auto* request = reinterpret_cast<GetWindowRegionRec*>(param);
  const SInt16 midH = SInt16((c.left + c.right) / 2), midV = SInt16((c.top + c.bottom) / 2);
  SetRectRgn(request->winRgn, c.left, c.top, midH, c.bottom);
  RgnHandle bottom = NewRgn();
  SetRectRgn(bottom, midH, midV, c.right, c.bottom);
  UnionRgn(request->winRgn, bottom, request->winRgn);
  DisposeRgn(bottom);
  return 0;
}

// A custom window has no frame: its content shows through its structure
// region, and the desktop (or the window behind) through the rest of its box.
TEST_F(ScreenSnapshotsTest, ACustomWindowShowsThroughItsShapeAlone) {
  Painted(Rect{5, 50, 25, 75}, RGBColor{0, 0, 0xFFFF});  // behind: blue
  const WindowDefSpec spec{kWindowDefProcPtr, LShapedDefinition};
  const Rect bounds{10, 10, 50, 70};
  WindowRef w = nullptr;
  ASSERT_EQ(CreateCustomWindow(&spec, kPlainWindowClass, 0, &bounds, &w), noErr);
  ShowWindow(w);
  Paint(w, RGBColor{0xFFFF, 0, 0});
  RGBImage screen;
  ASSERT_EQ(ScreenImage(&screen), noErr);
  struct Spot {
    const char* what;
    SInt32 x, y;
    UInt32 rgb;
  } spots[] = {
      {"left half", 12, 12, 0xFF0000},
      {"bottom-right quarter", 65, 45, 0xFF0000},
      {"top-right quarter over the desk", 45, 12, 0x808080},
      {"top-right quarter over the window behind", 65, 15, 0x0000FF},
      {"no frame above", 20, 9, 0x808080},
      {"no frame at the left", 9, 30, 0x808080},
  };
  for (const Spot& s : spots) EXPECT_EQ(At(screen, s.x, s.y), s.rgb) << s.what;
}

}  // namespace
}  // namespace platform::sim
