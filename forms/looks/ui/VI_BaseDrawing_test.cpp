/*
 * Checks the pixels a plain VI_Handler produces for fields, bevels, grids and arrows. SetUp makes
 * a white 100 x 160 offscreen world the current port, so drawing calls that take no port argument
 * land in it. Two tests then compare that world with a stored golden image, and the third expects
 * it to have stayed white. Drawing therefore has to come before the comparison, and elements that
 * share one golden sit at separate places.
 */
#include <gtest/gtest.h>

#include <string>

#include "forms/looks/VI_BevelInfoBlock.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Looks.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace forms {
namespace {

constexpr const char* kLooksGoldens = "forms/looks/ui/testdata/golden";

class BaseDrawingTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    platform::sim::RegisterTestFont();
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, 100, 160});
    // EraseRect, TextFont and TextSize act on the current port, so the world has to be set before
    // them.
    SetGWorld(world_, nullptr);
    const Rect all = {0, 0, 100, 160};
    EraseRect(&all);
    TextFont(kTestFontFamily);
    TextSize(9);
  }
  void TearDown() override {
    // The saved port comes back first, so the world that uses the test font is no longer current
    // when the fonts are reset.
    SetGWorld(savedPort_, savedDevice_);
    platform::sim::ResetFonts();
  }

  void DrawBoolean(SInt32 value, Rect r) {
    // A length byte of 6, then two labels parted by a semicolon.
    static const unsigned char kTitle[] = {6, 'Y', 'e', 's', ';', 'N', 'o'};
    VIObj field(kLookBooleanField, r);
    field.title = kTitle;
    field.value = value;
    field.flags = kVIAvailable | kVIHasFocus;
    field.foreColour = 0;
    field.backColour = 0xFFFFFF;
    look_.DrawObject(field, 0, false, false);
    // Drawing must leave the caller's description as it was.
    EXPECT_EQ(field.category, kLookBooleanField);
    EXPECT_EQ(field.rect.right, r.right);
    EXPECT_EQ(field.value, value);
  }

  // The base alone: a look of its own would draw the boolean field's boxes.
  VI_Handler look_{1};
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

TEST_F(BaseDrawingTest, TheBaseLooksElementsMatchTheirGolden) {
  DrawBoolean(1, Rect{5, 5, 25, 150});

  static const unsigned char kCombo[] = {5, 'C', 'o', 'm', 'b', 'o'};
  VIObj combo(kLookComboBox, Rect{30, 5, 50, 100});
  combo.type = 25;
  combo.title = kCombo;
  combo.flags = kVIAvailable;
  combo.foreColour = 0;
  combo.backColour = 0xFFFFFF;
  look_.DrawObject(combo, 0, false, false);

  // A kind-7 bevel with its separate arrow part, pressed.
  static const unsigned char kParams[] = {22,  'O', 'K', ';', ';', ';', '0', ';',
                                          '1', ';', '0', ';', '7', ';', '2', ';',
                                          '2', ';', '0', ';', '2', ';', '0'};
  VIObj button(kLookBevelButton, Rect{30, 110, 50, 155});
  button.type = 18;
  // Without a run-time object the description's text is its parameter string.
  button.title = kParams;
  VI_BevelInfoBlockRef described(button);
  // ASSERT rather than EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(described.get(), nullptr);
  VI_BevelInfoBlock& bevel = *described.get();
  ASSERT_EQ(bevel.bevelKind, 7);
  ASSERT_EQ(bevel.arrowKind, VI_BevelInfoBlock::kSeparateArrow);
  button.state = kVIStatePressed;
  button.flags = kVIAvailable;
  button.foreColour = 0;
  button.backColour = 0xFFFFFF;
  look_.DrawObject(button, 0, false, false);
  Rect content;
  // The button ends at 155, so an 11-pixel arrow part starts at 155 - 11 = 144, where the bevel's
  // own bounds end; the content stops 2 further in, at 142.
  look_.LayoutBevelButton(&content, button, bevel);
  EXPECT_EQ(bevel.arrowRect.left, 144) << "the arrow part: the rightmost 11 pixels";
  EXPECT_EQ(bevel.bounds.right, 144);
  EXPECT_EQ(content.right, 142);

  // A 3 x 2 grid over a grey picture, cell 5 pressed.
  const Rect grid = {55, 5, 95, 95};
  Pattern gray;
  // The grey goes down before the cells; filled afterwards it would cover them.
  FillRect(&grid, GetQDGlobalsGray(&gray));
  for (SInt16 cell = 1; cell <= 6; ++cell) look_.DrawGridCell(grid, cell, 3, 2, cell == 5);

  const SInt16 directions[] = {kVIArrowUp, kVIArrowDown, kVIArrowRight, kVIArrowLeft};
  for (int i = 0; i < 4; ++i) {
    // Four 10 x 10 boxes stacked from top 55 to bottom 95. The casts are needed because int sums
    // would narrow inside the braces.
    const Rect r = {SInt16(55 + 10 * i), 100, SInt16(65 + 10 * i), 110};
    VI_DrawSmallArrow(r, directions[i]);
  }
  VI_DrawTriangle(Rect{55, 115, 67, 130}, 7, false);
  VI_DrawArrowButton(Rect{70, 115, 86, 131}, kVIArrowDown, false);
  platform::draw::test::ExpectPortMatchesGolden(world_, "base-elements", kLooksGoldens);
}

TEST_F(BaseDrawingTest, ABooleanFieldAtZeroShowsItsSecondLabelOn) {
  DrawBoolean(0, Rect{5, 5, 25, 150});
  platform::draw::test::ExpectPortMatchesGolden(world_, "boolean-field-0", kLooksGoldens);
}

TEST_F(BaseDrawingTest, HiddenPopupsDrawNothing) {
  static const unsigned char kBang[] = {1, '!'};
  VIObj popup(kLookComboBox, Rect{5, 5, 25, 100});
  popup.type = 26;
  popup.title = kBang;
  // Both conditions count: type 26 and a title of exactly "!". The two later checks break one at a
  // time.
  EXPECT_TRUE(VI_IsHiddenPopup(popup));
  look_.DrawComboBox(popup);
  popup.type = 25;
  EXPECT_FALSE(VI_IsHiddenPopup(popup)) << "only a type-26 pop-up";
  static const unsigned char kTwo[] = {2, '!', '!'};
  popup.type = 26;
  popup.title = kTwo;
  EXPECT_FALSE(VI_IsHiddenPopup(popup));
  platform::RGBImage image;
  ASSERT_EQ(platform::draw::ReadPortImage(world_, &image), noErr);
  // SetUp erased the world to white, so a single byte other than 0xFF means something was drawn.
  for (size_t i = 0; i < image.rgb.size(); ++i)
    ASSERT_EQ(image.rgb[i], 0xFF) << "nothing drawn at byte " << i;
}

}  // namespace
}  // namespace forms
