/*
 * Runs a look over small descriptions and checks what lands where, by reading pixels back from an
 * offscreen world. NotingLook overrides the drawings that the base leaves to each look and records
 * their names in a list, so a test can tell an inverted rectangle from a drawing handed to the
 * look. DrawCategory makes one such drawing and counts the black pixels inside and outside the
 * element's rectangle. The remaining tests check fixed answers and the table from display kinds to
 * categories, and need no pixels.
 */
#include "forms/looks/VI_Handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/looks/VIObj.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/QuickDraw.h"

namespace forms {
namespace {

// The base with the categories it leaves to each look noted instead of
// drawn.
class NotingLook : public VI_Handler {
 public:
  void DrawCategory7(VIObj&) override { own.push_back("7"); }
  void DrawBevelButton(VIObj&) override { own.push_back("bevel"); }
  void DrawTabControl(VIObj&) override { own.push_back("tab"); }
  void DrawEditTextFrame(VIObj&) override { own.push_back("text frame"); }
  void DrawScrollBar(VIObj&) override { own.push_back("scroll bar"); }
  void DrawGroupBox(VIObj&) override { own.push_back("group box"); }
  std::vector<std::string> own;
};

// Fixture whose base class supplies World(); each call to DrawCategory erases its own world first,
// so one category's pixels cannot leak into the next count.
class LookHandlerTest : public platform::test::GWorldsTest {
 protected:
  // Black pixels of a white 40 x 30 world after the handler drew a
  // description of the category over (5, 10)-(15, 30): inside and outside
  // that rectangle.
  void DrawCategory(NotingLook& look, SInt16 category, int* inside, int* outside) {
    // A Rect lists top, left, bottom, right, so this is 40 wide and 30 high.
    const Rect bounds = {0, 0, 30, 40};
    GWorldPtr world = World(32, bounds);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    // The world must be white first: inverting white gives black, which is what the count below
    // looks for.
    EraseRect(&bounds);
    VIObj element(category, Rect{5, 10, 15, 30});
    look.Draw(element);
    // The caller's port goes back before the pixels are read; the reading needs only the world's
    // pixel map, not the current port.
    SetGWorld(savedPort, savedDevice);
    PixMapHandle pixels = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
    const SInt32 rowBytes = GetPixRowBytes(pixels);
    *inside = *outside = 0;
    for (int v = 0; v < 30; ++v)
      for (int h = 0; h < 40; ++h) {
        // Each pixel takes four bytes and each row takes rowBytes, which may be more than 40 * 4.
        // The pixel at h 12, v 6 is at 6 * rowBytes + 48.
        const UInt8* p = base + v * rowBytes + h * 4;
        // Byte 0 holds no colour, so only the three colour bytes decide whether a pixel is black.
        if (p[1] != 0 || p[2] != 0 || p[3] != 0) continue;
        const bool in = v >= 5 && v < 15 && h >= 10 && h < 30;
        ++(in ? *inside : *outside);
      }
  }
};

TEST_F(LookHandlerTest, TheBaseInvertsEachCategoryItDoesNotLeaveToTheLook) {
  struct Case {
    SInt16 category;
    const char* own;  // the look's own drawing, or null for the inverted one
  } cases[] = {
      {0, nullptr},       {1, nullptr},  {2, nullptr},  {3, nullptr},  {4, nullptr},
      {5, nullptr},       {6, nullptr},  {7, "7"},      {8, nullptr},  {9, nullptr},
      {10, nullptr},      {11, nullptr}, {12, nullptr}, {13, nullptr}, {14, nullptr},
      {15, "bevel"},      {16, nullptr}, {17, nullptr}, {18, "tab"},   {19, "text frame"},
      {20, "scroll bar"},
  };
  for (const Case& c : cases) {
    NotingLook look;
    int inside = 0, outside = 0;
    DrawCategory(look, c.category, &inside, &outside);
    EXPECT_EQ(outside, 0) << "category " << c.category;
    if (c.own == nullptr) {
      // The rectangle is 20 wide and 10 high, so a full inversion gives 200 black pixels; a
      // smaller count would mean that part of it was missed.
      EXPECT_EQ(inside, 10 * 20) << "category " << c.category << " inverts its whole rectangle";
      EXPECT_TRUE(look.own.empty()) << "category " << c.category;
    } else {
      EXPECT_EQ(inside, 0) << "category " << c.category;
      // Comparing the whole list also proves that the look was called once and for no other
      // drawing.
      EXPECT_EQ(look.own, std::vector<std::string>{c.own}) << "category " << c.category;
    }
  }
  // Outside the categories nothing is drawn.
  for (SInt16 category : {SInt16(-1), SInt16(21), SInt16(400)}) {
    NotingLook look;
    int inside = 0, outside = 0;
    DrawCategory(look, category, &inside, &outside);
    EXPECT_EQ(inside + outside, 0) << category;
    EXPECT_TRUE(look.own.empty()) << category;
  }
}

TEST_F(LookHandlerTest, ThePopupArrowDrawsNothingAndTheQueriesAnswerTheirFixedValues) {
  NotingLook look;
  VIObj element(kLookPopupMenu, Rect{1, 2, 3, 4});
  look.DrawPopupArrow(element);
  EXPECT_TRUE(look.own.empty());
  EXPECT_EQ(look.IsDrawingLook(), 1);
  EXPECT_EQ(look.GetLookOption1(element), 0);
  EXPECT_EQ(look.GetLookOption2(element), 0);
  EXPECT_EQ(look.GetLookOption3(element), 0);
  const Rect r = look.GetElementRect(element);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 4);
  // Both start at 9, so the zeros expected below must have been written by the call.
  SInt16 h = 9, v = 9;
  look.GetContentInsets(element, &h, &v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(look.GetThemeMetric(3), 0);
  EXPECT_EQ(look.GetLookFlags(), 0);
  EXPECT_FALSE(look.HasHoverLook(element));
  EXPECT_EQ(look.GetGroupBoxTitleOffset(element), 0);
}

TEST(LookCategoryTest, DisplayKindsMapToTheirLookCategories) {
  struct Case {
    SInt16 displayKind, category;
  } cases[] = {
      {2, 4},   {28, 4},  {3, 5},   {4, 6},   {12, 11}, {13, 12}, {14, 13},
      {16, 18}, {18, 15}, {19, 15}, {20, 15}, {22, 16}, {24, 14}, {26, 14},
      {25, 19}, {29, 17}, {0, 8},   {1, 8},   {21, 8},  {23, 8},  {-1, 8},
  };
  for (const Case& c : cases) {
    VIObj element;
    // Setting the kind alone must also set the category, since nothing else is filled in here.
    element.SetKind(c.displayKind);
    EXPECT_EQ(element.GetCategory(), c.category) << "display kind " << c.displayKind;
  }
}

}  // namespace
}  // namespace forms
