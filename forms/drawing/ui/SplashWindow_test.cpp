#include "SplashWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Devices.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/RegionBytes.h"
#include "platform/draw/Regions.h"
#include "platform/ui/ScreenSnapshots.h"
#include "platform/ui/WindowDefinitions.h"

namespace forms {
namespace {

// The region's bytes as resources/Splash.r writes them: the size and the
// box, then a line a scanline (its y, its points, 0x7FFF), then the end.
std::string RegionAsResourceText(const std::vector<UInt8>& bytes) {
  auto word = [&](size_t i) { return unsigned(bytes[i] << 8 | bytes[i + 1]); };
  std::string text = "  word";
  char buffer[16];
  for (size_t i = 0; i < 10 && i + 1 < bytes.size(); i += 2) {
    std::snprintf(buffer, sizeof buffer, " %u", word(i));
    text += buffer;
  }
  text += "\n  word";
  for (size_t i = 10; i + 1 < bytes.size(); i += 2) {
    const unsigned w = word(i);
    if (w == 0x7FFF) {
      text += " 0x7FFF\n  word";
    } else {
      std::snprintf(buffer, sizeof buffer, " %u", w);
      text += buffer;
    }
  }
  return text;
}

// Where SplashOutlinePath paints, as a region: the outline filled opaque
// black into a white world a little larger than the window's box.
RgnHandle FilledOutlineRegion() {
  const Rect bounds{0, 0, SInt16(kSplashWindowHeight + 10), SInt16(kSplashWindowWidth + 10)};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;
  SplashOutlinePath(world, 0, 0, 0, 1);
  platform::RGBImage image;
  const OSErr err = platform::draw::ReadPortImage(world, &image);
  DisposeGWorld(world);
  if (err != noErr) return nullptr;
  std::vector<platform::RegionBand> rows;
  for (int y = 0; y < image.height; ++y) {
    platform::RegionBand row{y, y + 1, {}};
    for (int x = 0; x < image.width; ++x)
      if (image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3] == 0)
        row.spans.push_back({x, x + 1});
    if (!row.spans.empty()) rows.push_back(std::move(row));
  }
  RgnHandle rgn = NewRgn();
  platform::SetRegionBands(rgn, std::move(rows));
  return rgn;
}

class SplashWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resFile_ = platform::OpenResFileAtPath(Q7_SPLASH_TEST_RESOURCES, fsRdPerm);
    ASSERT_GT(resFile_, 0) << "cannot open " << Q7_SPLASH_TEST_RESOURCES;
  }
  void TearDown() override {
    platform::sim::ResetWindows();
    if (resFile_ > 0) CloseResFile(resFile_);
  }
  // The splash window with its content's top-left at the global point.
  static WindowRef MakeSplash(SInt16 h, SInt16 v) {
    const WindowDefSpec spec{kWindowDefProcPtr, SplashWindowDefinition};
    const Rect bounds{v, h, SInt16(v + kSplashWindowHeight), SInt16(h + kSplashWindowWidth)};
    WindowRef w = nullptr;
    EXPECT_EQ(CreateCustomWindow(&spec, kPlainWindowClass, 0, &bounds, &w), noErr);
    ShowWindow(w);
    return w;
  }
  static RgnHandle ResourceRegion() {
    Handle h = GetResource(kSplashRegionType, kSplashRegionID);
    if (!h) return nullptr;
    RgnHandle rgn = NewRgn();
    if (platform::draw::RegionFromBytes(reinterpret_cast<const UInt8*>(*h),
                                        size_t(GetHandleSize(h)), rgn) != noErr) {
      DisposeRgn(rgn);
      rgn = nullptr;
    }
    ReleaseResource(h);
    return rgn;
  }
  SInt16 resFile_ = -1;
};

// The outline has the table's shape, and the region resource is exactly
// what filling it paints, filling the 330 x 240 box from its top-left: so
// the definition takes clicks where the drawing is. (On a change of the
// artwork, the message gives the resource's new text.)
TEST_F(SplashWindowTest, TheRegionResourceIsTheFilledOutline) {
  const auto outline = SplashOutline();
  ASSERT_EQ(outline.size(), 43u);
  EXPECT_EQ(outline.front().kind, SplashPathKind::kMoveTo);
  EXPECT_EQ(outline.back().x, outline.front().x);
  EXPECT_EQ(outline.back().y, outline.front().y);
  RgnHandle filled = FilledOutlineRegion();
  ASSERT_NE(filled, nullptr);
  Rect box;
  GetRegionBounds(filled, &box);
  const Rect expectedBox{0, 0, kSplashWindowHeight, kSplashWindowWidth};
  EXPECT_TRUE(EqualRect(&box, &expectedBox))
      << box.top << " " << box.left << " " << box.bottom << " " << box.right;
  RgnHandle resource = ResourceRegion();
  std::vector<UInt8> bytes;
  ASSERT_EQ(platform::draw::RegionToBytes(filled, &bytes), noErr);
  EXPECT_TRUE(resource && EqualRgn(resource, filled)) << RegionAsResourceText(bytes);
  DisposeRgn(filled);
  if (resource) DisposeRgn(resource);
}

// Each message by itself, sent straight to the definition of a window the
// model made at 100, 50.
TEST_F(SplashWindowTest, TheDefinitionAnswersEachMessage) {
  WindowRef w = MakeSplash(100, 50);
  RgnHandle shape = ResourceRegion();
  ASSERT_NE(shape, nullptr);
  OffsetRgn(shape, 100, 50);
  UInt64 size = 0;
  ASSERT_EQ(GetWindowPropertySize(w, kSplashPropertyCreator, kSplashPropertyTag, &size), noErr);
  EXPECT_EQ(size, sizeof(RgnHandle));

  UInt32 features = 0;
  EXPECT_EQ(SplashWindowDefinition(0, w, kWindowMsgGetFeatures, intptr_t(&features)), 1);
  EXPECT_EQ(features, 0x40000212u);
  EXPECT_EQ(SplashWindowDefinition(0, w, kWindowMsgGetFeatures, 0), 0);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  EXPECT_EQ(SplashWindowDefinition(0, w, kWindowMsgDraw, 0), 0);
  GrafPtr current = nullptr;
  GetPort(&current);
  EXPECT_EQ(current, GetWindowPort(w));
  SetPort(saved);
  const SInt16 others[] = {kWindowMsgDrawGrowOutline, kWindowMsgDrawGrowBox,
                           kWindowMsgDrawInCurrentPort, 99};
  for (SInt16 message : others) EXPECT_EQ(SplashWindowDefinition(0, w, message, 0), 0) << message;

  struct {
    Point where;  // global
    SInt32 hit;
  } hits[] = {{{170, 265}, wInContent},  // the middle
              {{55, 105}, wNoHit},       // beside the tab, in the box
              {{135, 425}, wNoHit},      // in a notch
              {{170, 450}, wNoHit}};     // right of the box
  for (const auto& c : hits)
    EXPECT_EQ(SplashWindowDefinition(0, w, kWindowMsgHitTest, PointToWindowDefParam(c.where)),
              c.hit)
        << c.where.v << "," << c.where.h;

  // The stored shape left elsewhere: message 8 places it by itself.
  RgnHandle stored = nullptr;
  ASSERT_EQ(GetWindowProperty(w, kSplashPropertyCreator, kSplashPropertyTag, sizeof stored, nullptr,
                              &stored),
            noErr);
  OffsetRgn(stored, 37, -12);
  RgnHandle rgn = NewRgn();
  RgnHandle before = NewRgn();
  const Rect marker{1, 2, 3, 4};
  enum Outcome { kShape, kEmpty, kUntouched };
  struct {
    WindowRegionCode code;
    Outcome outcome;
  } regions[] = {{kWindowStructureRgn, kShape},
                 {kWindowContentRgn, kShape},
                 {kWindowTitleBarRgn, kEmpty},
                 {kWindowTitleTextRgn, kEmpty},
                 {kWindowCloseBoxRgn, kEmpty},
                 {kWindowZoomBoxRgn, kEmpty},
                 {4, kUntouched},
                 {kWindowDragRgn, kEmpty},
                 {kWindowGrowRgn, kEmpty},
                 {kWindowCollapseBoxRgn, kEmpty},
                 {kWindowTitleProxyIconRgn, kEmpty},
                 {9, kUntouched},
                 {34, kUntouched},
                 {40, kUntouched}};
  for (const auto& c : regions) {
    RectRgn(rgn, &marker);
    CopyRgn(rgn, before);
    GetWindowRegionRec request{rgn, c.code};
    EXPECT_EQ(SplashWindowDefinition(0, w, kWindowMsgGetRegion, intptr_t(&request)), 0);
    const RgnHandle expected = c.outcome == kShape ? shape : before;
    if (c.outcome == kEmpty)
      EXPECT_TRUE(EmptyRgn(rgn)) << c.code;
    else
      EXPECT_TRUE(EqualRgn(rgn, expected)) << c.code;
  }

  // Clean-up takes the property and its region; the window is a plain
  // rectangle from then on, and the clean-up of DisposeWindow finds nothing
  // more to free.
  EXPECT_EQ(SplashWindowDefinition(0, w, kWindowMsgCleanUp, 0), 0);
  EXPECT_EQ(GetWindowPropertySize(w, kSplashPropertyCreator, kSplashPropertyTag, &size),
            errWindowPropertyNotFound);
  EXPECT_EQ(SplashWindowDefinition(0, w, kWindowMsgCleanUp, 0), 0);
  EXPECT_EQ(SplashWindowDefinition(0, w, kWindowMsgHitTest, PointToWindowDefParam(Point{55, 105})),
            wInContent);
  DisposeWindow(w);
  DisposeRgn(rgn);
  DisposeRgn(before);
  DisposeRgn(shape);
}

// A click inside the window's box but outside its outline is not the
// window's: FindWindow answers the window behind or the desk there. Moved,
// the shape goes with the window (messages 2 and 8 place it at the window's
// current position).
TEST_F(SplashWindowTest, AClickOutsideTheOutlineMissesTheWindowWhereverItIs) {
  WindowRef behind = nullptr;
  const Rect behindBounds{60, 40, 700, 900};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &behindBounds, &behind), noErr);
  ShowWindow(behind);
  WindowRef splash = MakeSplash(100, 80);
  RgnHandle shape = ResourceRegion();
  ASSERT_NE(shape, nullptr);
  RgnHandle structure = NewRgn();
  struct {
    const char* what;
    Point local;  // in the window's box
    bool hits;
  } cases[] = {
      {"the middle", {120, 165}, true},
      {"the tab", {5, 160}, true},
      {"beside the tab", {5, 5}, false},
      {"a notch in the right side", {85, 325}, false},
      {"a notch in the left side", {155, 3}, false},
      {"the right side between the notches", {120, 328}, true},
      {"a scallop of the bottom edge", {238, 25}, false},
      {"the bottom-left corner", {239, 1}, false},
  };
  for (Point at : {Point{80, 100}, Point{300, 450}}) {
    if (at.h != 100) MoveWindow(splash, at.h, at.v, false);
    for (const auto& c : cases) {
      const Point where{SInt16(at.v + c.local.v), SInt16(at.h + c.local.h)};
      WindowRef found = nullptr;
      EXPECT_EQ(FindWindow(where, &found), inContent) << c.what << " at " << at.h;
      EXPECT_EQ(found, c.hits ? splash : behind) << c.what << " at " << at.h;
    }
    ASSERT_EQ(GetWindowRegion(splash, kWindowStructureRgn, structure), noErr);
    RgnHandle placed = NewRgn();
    CopyRgn(shape, placed);
    OffsetRgn(placed, at.h, at.v);
    EXPECT_TRUE(EqualRgn(structure, placed)) << at.h;
    Rect box;
    ASSERT_EQ(GetWindowBounds(splash, kWindowStructureRgn, &box), noErr);
    const Rect expectedBox{at.v, at.h, SInt16(at.v + kSplashWindowHeight),
                           SInt16(at.h + kSplashWindowWidth)};
    EXPECT_TRUE(EqualRect(&box, &expectedBox)) << at.h;
    DisposeRgn(placed);
  }
  // Where the window stood first, the window behind takes the click.
  WindowRef found = nullptr;
  EXPECT_EQ(FindWindow(Point{200, 265}, &found), inContent);
  EXPECT_EQ(found, behind);
  DisposeRgn(structure);
  DisposeRgn(shape);
}

// Without a usable resource the window keeps no shape: a plain rectangle
// that takes every click in its box. A file opened over the application's
// holds the damaged ones.
TEST_F(SplashWindowTest, AMissingOrDamagedShapeLeavesAPlainRectangle) {
  const std::string folder = platform::test::MakeTempFolder("q7splash.");
  ASSERT_FALSE(folder.empty());
  struct {
    const char* what;
    std::vector<UInt8> bytes;  // none: no resource at all
    bool written;              // else still a change of its file's, which stays the file's
  } cases[] = {
      {"missing", {}, false},
      // The size word says more than the resource holds.
      {"cut short", {0x00, 0xC8, 0, 0, 0, 0, 0, 100, 0, 100}, true},
      {"below the header", {0x00, 0x08, 0, 0, 0, 0, 0, 100}, false},
      // A scanline whose points come out of order.
      {"points out of order",
       {0x00, 0x1C, 0,    0,    0, 0,  0, 10, 0, 10, 0,    0,    0,    8,
        0,    2,    0x7F, 0xFF, 0, 10, 0, 2,  0, 8,  0x7F, 0xFF, 0x7F, 0xFF},
       true},
      {"empty", {0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  CloseResFile(resFile_);
  resFile_ = -1;
  int n = 0;
  for (const auto& c : cases) {
    SInt16 damaged = -1;
    if (!c.bytes.empty()) {
      const std::string path = folder + "/shape" + std::to_string(++n) + ".rsrc";
      ASSERT_EQ(platform::CreateResFileAtPath(path), noErr) << c.what;
      damaged = platform::OpenResFileAtPath(path, fsRdWrPerm);
      ASSERT_GT(damaged, 0) << c.what;
      Handle h = NewHandle(Size(c.bytes.size()));
      ASSERT_NE(h, nullptr);
      std::memcpy(*h, c.bytes.data(), c.bytes.size());
      AddResource(h, kSplashRegionType, kSplashRegionID, nullptr);
      ASSERT_EQ(ResError(), noErr) << c.what;
      if (c.written) UpdateResFile(damaged);
    }
    WindowRef splash = MakeSplash(100, 80);
    UInt64 size = 0;
    EXPECT_EQ(GetWindowPropertySize(splash, kSplashPropertyCreator, kSplashPropertyTag, &size),
              errWindowPropertyNotFound)
        << c.what;
    WindowRef found = nullptr;
    EXPECT_EQ(FindWindow(Point{85, 105}, &found), inContent) << c.what;  // beside the tab
    EXPECT_EQ(found, splash) << c.what;
    RgnHandle rgn = NewRgn();
    ASSERT_EQ(GetWindowRegion(splash, kWindowStructureRgn, rgn), noErr);
    EXPECT_TRUE(IsRegionRectangular(rgn)) << c.what;
    Rect box;
    GetRegionBounds(rgn, &box);
    const Rect content{80, 100, 320, 430};
    EXPECT_TRUE(EqualRect(&box, &content)) << c.what;
    DisposeRgn(rgn);
    DisposeWindow(splash);
    if (damaged > 0) CloseResFile(damaged);
  }
  platform::test::RemoveTempFolder(folder);
}

UInt32 SplashPixelAt(const platform::RGBImage& image, SInt32 x, SInt32 y) {
  const UInt8* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
  return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
}

// The start-up's fill (0, 0, 0.7 at 0.8) blends over the white content,
// leaves the port's pen and colours as they were, and the window shows on
// the screen through its outline alone.
TEST_F(SplashWindowTest, TheOutlineFillShowsOnTheScreenThroughTheShape) {
  platform::sim::SetMainScreenBounds(Rect{0, 0, 260, 350});
  WindowRef splash = MakeSplash(10, 10);
  CGrafPtr port = GetWindowPort(splash);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  Rect all;
  GetWindowPortBounds(splash, &all);
  EraseRect(&all);
  const RGBColor green{0, 0x8000, 0};
  RGBForeColor(&green);
  PenMode(patXor);
  SetPort(saved);
  SplashOutlinePath(port, 0, 0, 0.7f, 0.8f);
  GrafPtr after = nullptr;
  GetPort(&after);
  EXPECT_EQ(after, saved);
  SetPort(port);
  RGBColor fore;
  GetForeColor(&fore);
  PenState pen;
  GetPenState(&pen);
  SetPort(saved);
  EXPECT_EQ(fore.green, 0x8000);
  EXPECT_EQ(pen.pnMode, patXor);

  platform::RGBImage screen;
  ASSERT_EQ(platform::sim::ScreenImage(&screen), noErr);
  // White under 0.8 of (0, 0, 0.7): 0.2 of white in red and green, 0.76 in
  // blue.
  const UInt32 blended = 0x3333C2;
  struct {
    const char* what;
    SInt32 x, y;  // in the window's box
    UInt32 rgb;
  } spots[] = {
      {"the middle", 165, 120, blended},
      {"the tab", 160, 5, blended},
      {"beside the tab", 5, 5, platform::sim::kDesktopGrey * 0x010101u},
      {"a notch", 325, 85, platform::sim::kDesktopGrey * 0x010101u},
  };
  for (const auto& s : spots) {
    const UInt32 got = SplashPixelAt(screen, 10 + s.x, 10 + s.y);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(int((got >> shift) & 0xFF), int((s.rgb >> shift) & 0xFF), 1) << s.what;
  }
}

}  // namespace
}  // namespace forms
