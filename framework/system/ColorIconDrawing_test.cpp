// Colour icons drawn at their natural size (on screen, into the printing
// port, into a picture being recorded), in their colour variants, and the
// embossing of a rectangle.
#include "framework/system/ColorIconDrawing.h"

#include <gtest/gtest.h>

#include "framework/system/IconTestResources.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/PrintPortAccess.h"
#include "platform/draw/Regions.h"

namespace {

bool SameColor(const RGBColor& a, const RGBColor& b) {
  // A 32-bit world keeps the high byte of each component.
  return (a.red >> 8) == (b.red >> 8) && (a.green >> 8) == (b.green >> 8) &&
         (a.blue >> 8) == (b.blue >> 8);
}

constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kRed{0xFFFF, 0, 0};
constexpr RGBColor kGreen{0, 0xFFFF, 0};

// A global, because the hook lambda in PrintInto captures nothing and needs a place to read the
// port from.
CGrafPtr gPrintingPort = nullptr;

class ColorIconDrawingTest : public IconResourcesTest {
 protected:
  // The hooks are shared by all tests, so they are emptied here as well, in case a failed ASSERT
  // skipped the reset inside a test.
  void TearDown() override {
    CurrentPrintPortAccess() = PrintPortAccess{};
    CurrentFormAppearanceAccess() = FormAppearanceAccess{};
    gPrintingPort = nullptr;
    IconResourcesTest::TearDown();
  }
  // Makes port count as the one being printed to until CurrentPrintPortAccess is reset.
  static void PrintInto(CGrafPtr port) {
    gPrintingPort = port;
    CurrentPrintPortAccess().printingPort = [] { return gPrintingPort; };
    CurrentPrintPortAccess().printingOn = [] { return true; };
  }
  // Erases with the colour as a passing background, so the port's foreground and background are
  // the same afterwards.
  void Fill(const RGBColor& color) {
    const Rect all{0, 0, 40, 40};
    RGBColor back;
    GetBackColor(&back);
    RGBBackColor(&color);
    EraseRect(&all);
    RGBBackColor(&back);
  }
};

TEST_F(ColorIconDrawingTest, DimColorHalvesAndKeepsTheDominantComponent) {
  struct Case {
    RGBColor in, out;
  };
  // In the last case the halves are 0x4000, 0x4300 and 0x4000. Green is 768 away from red, more
  // than the tolerance, so red and blue are halved again to 0x2000. In the case before, the halves
  // differ by 0x80 and count as grey.
  const Case cases[] = {
      {{0x8000, 0x8000, 0x8000}, {0x4000, 0x4000, 0x4000}},  // a grey: halved only
      {{0xFFFF, 0, 0}, {0x7FFF, 0, 0}},
      {{0xFFFF, 0xFFFF, 0}, {0x3FFF, 0x7FFF, 0}},  // red equal to green: green leads
      {{0, 0, 0xFFFF}, {0, 0, 0x7FFF}},
      {{0x8000, 0x8100, 0x8000}, {0x4000, 0x4080, 0x4000}},  // within 512: a grey
      {{0x8000, 0x8600, 0x8000}, {0x2000, 0x4300, 0x2000}},
  };
  for (const Case& c : cases) {
    RGBColor color = c.in;
    DimColor(&color);
    EXPECT_EQ(Hex(color), Hex(c.out)) << Hex(c.in);
  }
}

TEST_F(ColorIconDrawingTest, LookColoursReplaceOnlyTheirGreysAndPutTheIconsTableBack) {
  // 0xB800 is the lowest grey that becomes the face colour and 0xB7FF the first one below it. The
  // last entry has a different blue, so it is no grey and must stay.
  CIconHandle icon = LoadIcon(128, Icon({{0xC000, 0xC000, 0xC000},
                                         {0xB800, 0xB800, 0xB800},
                                         {0xB7FF, 0xB7FF, 0xB7FF},
                                         kBlack,
                                         kWhite,
                                         {0x4000, 0x4000, 0x4000},
                                         {0xC000, 0xC000, 0x4000}}));
  ASSERT_NE(icon, nullptr);
  // Set apart from pure black and white, so that a replaced entry can be told from one left alone.
  InterfaceColors().text = {0x1111, 0x2222, 0x3333};
  InterfaceColors().light = {0xEEEE, 0xEEEE, 0xEEEE};
  const SInt32 seed = (**(**icon).iconPMap.pmTable).ctSeed;
  // Starts empty: the right and bottom edges checked below come from the icon's own size of 4 x 4.
  Rect r{0, 0, 0, 0};
  DrawColorIconLookColors(&r, icon);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.bottom, 4);
  const RGBColor expected[] = {InterfaceColors().face,   InterfaceColors().face,
                               {0xB7FF, 0xB7FF, 0xB7FF}, InterfaceColors().text,
                               InterfaceColors().light,  InterfaceColors().shadow,
                               {0xC000, 0xC000, 0x4000}};
  // The colours lie four to a row, so entry 5 is read at column 1 of row 1.
  for (SInt16 i = 0; i < 7; ++i) {
    const RGBColor got = Pixel(SInt16(i % 4), SInt16(i / 4));
    EXPECT_TRUE(SameColor(got, expected[i])) << "entry " << i << ": " << Hex(got);
  }
  // An unchanged seed and first entry show that the drawing worked on a copy and that the icon has
  // its own table back.
  EXPECT_EQ((**(**icon).iconPMap.pmTable).ctSeed, seed);
  EXPECT_EQ((**(**icon).iconPMap.pmTable).ctTable[0].rgb.red, 0xC000);
}

TEST_F(ColorIconDrawingTest, DimmedIconsAreLightenedOrDimmed) {
  CIconHandle icon = LoadIcon(129, Icon({kBlack, kRed}));
  ASSERT_NE(icon, nullptr);
  struct Case {
    bool lighten;
    RGBColor black, red;
  };
  const Case cases[] = {{true, {0x7FFF, 0x7FFF, 0x7FFF}, {0xFFFF, 0x7FFF, 0x7FFF}},
                        {false, kBlack, {0x7FFF, 0, 0}}};
  // The dimmed pass draws over the lightened one at the same place. If the first pass had left its
  // table in the icon, black would now come out as 0x3FFF and not as black.
  for (const Case& c : cases) {
    // Only the top left corner counts; DrawColorIcon sets the other two edges.
    Rect r{10, 10, 0, 0};
    DrawColorIconDimmed(&r, icon, c.lighten);
    EXPECT_TRUE(SameColor(Pixel(10, 10), c.black)) << c.lighten << " " << Hex(Pixel(10, 10));
    EXPECT_TRUE(SameColor(Pixel(11, 10), c.red)) << c.lighten << " " << Hex(Pixel(11, 10));
  }
}

// The mask covers the icon's first two rows only: the screen draws through
// it, the printing port takes the whole image (colour, or the one-bit image
// when it prints in black and white).
TEST_F(ColorIconDrawingTest, ThePrintingPortTakesTheWholeImage) {
  CIconHandle icon = LoadIcon(130, Icon({kRed}, 2));
  ASSERT_NE(icon, nullptr);
  GWorldPtr mono = nullptr;
  const Rect bounds{0, 0, 40, 40};
  ASSERT_EQ(NewGWorld(&mono, 1, &bounds, nullptr, nullptr, 0), noErr);
  struct Case {
    const char* what;
    GWorldPtr port;
    bool printing;
    RGBColor row0, row3col0, row3col1;
  };
  // Row 3 lies outside the mask, so it tells the paths apart: white where the mask applies, red
  // where the whole image is copied. In the one-bit image column 0 is black and column 1 white.
  const Case cases[] = {
      {"the screen draws through the mask", world_, false, kRed, kWhite, kWhite},
      {"a colour printing port", world_, true, kRed, kRed, kRed},
      {"a one-bit printing port: the one-bit image", mono, true, kBlack, kBlack, kWhite},
  };
  for (const Case& c : cases) {
    SetGWorld(c.port, nullptr);
    // Gives each case a white ground, so pixels the icon leaves out read as white.
    EraseRect(&bounds);
    if (c.printing) PrintInto(c.port);
    Rect r{0, 0, 0, 0};
    DrawColorIcon(&r, icon);
    EXPECT_TRUE(SameColor(Pixel(0, 0), c.row0)) << c.what << ": " << Hex(Pixel(0, 0));
    EXPECT_TRUE(SameColor(Pixel(0, 3), c.row3col0)) << c.what << ": " << Hex(Pixel(0, 3));
    EXPECT_TRUE(SameColor(Pixel(1, 3), c.row3col1)) << c.what << ": " << Hex(Pixel(1, 3));
    // Emptied after each case, so the next one sets its own printing port or has none.
    CurrentPrintPortAccess() = PrintPortAccess{};
  }
  // The one-bit world must not be the current port when it is disposed of.
  SetGWorld(world_, nullptr);
  DisposeGWorld(mono);
}

TEST_F(ColorIconDrawingTest, ARecordedIconCarriesItsMask) {
  // Red and white inside the mask, white outside it, as icons are drawn.
  CIconHandle icon = LoadIcon(131, Icon({kRed, kWhite}, 2, 1));
  ASSERT_NE(icon, nullptr);
  const Rect frame{0, 0, 4, 4};
  PicHandle picture = Record(frame, [&] {
    Rect r{0, 0, 0, 0};
    DrawColorIcon(&r, icon);
  });
  ASSERT_NE(picture, nullptr);
  // Green occurs nowhere in the icon, so it marks the pixels that playing the picture left alone.
  Fill(kGreen);
  DrawPicture(picture, &frame);
  // Red inside the mask comes from the colour image. The white pixel beside it is left out by the
  // transparent copy and stays white just because the mask whitened the shape first; without that
  // step it would be green.
  EXPECT_TRUE(SameColor(Pixel(0, 0), kRed)) << Hex(Pixel(0, 0));
  EXPECT_TRUE(SameColor(Pixel(1, 0), kWhite))
      << "white inside the mask stays white: " << Hex(Pixel(1, 0));
  EXPECT_TRUE(SameColor(Pixel(0, 3), kGreen)) << "outside the mask: " << Hex(Pixel(0, 3));
  EXPECT_TRUE(SameColor(Pixel(1, 3), kGreen)) << "outside the mask: " << Hex(Pixel(1, 3));
}

TEST_F(ColorIconDrawingTest, EngravingDrawsTheDarkPixelsOverFaceAndKeepsTheIconsTable) {
  CIconHandle icon = LoadIcon(132, Icon({kBlack, kWhite}));
  ASSERT_NE(icon, nullptr);
  const SInt32 seed = (**(**icon).iconPMap.pmTable).ctSeed;
  // Larger than the 4 x 4 icon on purpose: the whole rectangle is erased in the face colour, so
  // its far corner shows face although the icon does not reach it.
  const Rect r{10, 10, 20, 20};
  ASSERT_EQ(DrawColorIconEngraved(&r, icon), noErr);
  // The black pixel becomes the image laid in place, so it must differ from the erased ground.
  EXPECT_FALSE(SameColor(Pixel(10, 10), InterfaceColors().face)) << Hex(Pixel(10, 10));
  EXPECT_TRUE(SameColor(Pixel(19, 19), InterfaceColors().face)) << Hex(Pixel(19, 19));
  EXPECT_EQ((**(**icon).iconPMap.pmTable).ctSeed, seed);
  // An icon without a colour table has nothing to engrave.
  CTabHandle own = (**icon).iconPMap.pmTable;
  (**icon).iconPMap.pmTable = nullptr;
  // With no table to copy, the call has to report an error even if memory is fine. The table is
  // put back right after, so the icon is whole again.
  EXPECT_NE(DrawColorIconEngraved(&r, icon), noErr);
  (**icon).iconPMap.pmTable = own;
}

TEST_F(ColorIconDrawingTest, EmbossingRedrawsTheRectangleUnlessPrintingOrRecording) {
  // Static, so that the hook lambda can read it without capturing anything.
  static RGBColor formBack;
  formBack = {0x1234, 0x5678, 0x9ABC};
  struct Case {
    const char* what;
    bool printing;
    bool form;
    RGBColor inside, around;
  };
  const Case cases[] = {
      {"on screen", false, false, InterfaceColors().shadow, InterfaceColors().face},
      {"the current form's colours", false, true, kRed, formBack},
      {"while printing nothing", true, false, kBlack, kWhite},
  };
  // Pixel (15, 15) lies in the black square and (6, 6) only in the area around it. Embossing turns
  // the first into the foreground and the second into the erased background.
  const Rect black{10, 10, 20, 20};
  const Rect area{5, 5, 30, 30};
  for (const Case& c : cases) {
    // Painted afresh for each case. PaintRect uses the port's foreground, so this also needs the
    // embossing before it to have put black back.
    Fill(kWhite);
    PaintRect(&black);
    if (c.printing) PrintInto(world_);
    if (c.form)
      CurrentFormAppearanceAccess().currentFormColors = [](RGBColor* back, RGBColor* fore) {
        *back = formBack;
        *fore = kRed;
        return true;
      };
    EmbossRectContents(&area);
    EXPECT_TRUE(SameColor(Pixel(15, 15), c.inside)) << c.what << ": " << Hex(Pixel(15, 15));
    EXPECT_TRUE(SameColor(Pixel(6, 6), c.around)) << c.what << ": " << Hex(Pixel(6, 6));
    // Both hooks are emptied, so the form's colours and the printing port do not carry over into
    // the next case or the recording below.
    CurrentPrintPortAccess() = PrintPortAccess{};
    CurrentFormAppearanceAccess() = FormAppearanceAccess{};
  }
  // A picture being recorded gets nothing either.
  Fill(kWhite);
  const Rect frame{0, 0, 40, 40};
  PicHandle picture = Record(frame, [&] { EmbossRectContents(&area); });
  ASSERT_NE(picture, nullptr);
  // Compared with a recording of nothing: the same size means the call added no drawing to the
  // picture.
  EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(picture)),
            GetHandleSize(reinterpret_cast<Handle>(Record(frame, [] {}))));
}

}  // namespace
