/*
 * Tests the paper look by drawing elements into a pixel world and probing single pixels, counting
 * colours or comparing with golden images. Several tests draw the same element with the classic
 * screen look too, or with a subclass that turns the tab band, to show what the printer look
 * changes and what it keeps. DrawPrinterSampler is shared by the two golden tests: one draws it
 * straight into the test world, the other sends it through a print job to a PDF and reads the page
 * back. Rect values run top, left, bottom, right, while pixel probes give the horizontal position
 * first.
 */
#include "forms/looks/ui/VI_Handler_Printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/looks/ui/LooksPixelTestSupport.h"
#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Looks.h"
#include "forms/looks/ui/VI_TabInfoBlock.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

using test::Px;
// Pixels read back have 8 bits a channel, RGBColor has 16: the orange 0xFFCC00 is painted as
// {0xFFFF, 0xCCCC, 0x0000}.
constexpr UInt32 kPrintInk = 0x000000, kPrintPaper = 0xFFFFFF, kPrintOrange = 0xFFCC00;

// A tab description of `titles` (owned by `control`), tab `selected`
// chosen, the band scrolled to `first`, the first tab showing `picture`.
VI_TabInfoBlock* PrinterTabs(VIObj& control, const std::vector<const char*>& titles,
                             SInt16 selected, SInt16 first, SInt32 picture = 0) {
  auto* tabs = new VI_TabInfoBlock;
  tabs->SetTabCount(SInt16(titles.size()));
  for (size_t i = 0; i < titles.size(); ++i) {
    Str255 title;
    // Str255 keeps its length in byte 0 and the characters from byte 1, so titles must stay within
    // 255 characters.
    title[0] = UInt8(std::strlen(titles[i]));
    std::memcpy(title + 1, titles[i], title[0]);
    tabs->SetTab(SInt16(i), title, SInt16(i) == selected, true, i == 0 ? picture : 0);
  }
  // The selection is held twice, as a flag on the tab and as this index. DrawTabControl reads the
  // flag for outlines and neighbour clipping and the index for the gap in the pane frame, so the
  // two must agree.
  tabs->selectedTab = selected;
  tabs->firstVisibleTab = first;
  control.items = tabs;
  control.ownsItems = 1;
  return tabs;
}

class PrinterLookTest : public test::LookPixelTest {
 protected:
  // Gives explicit black on white instead of the default markers -1 and -2, so GetDrawingColors
  // takes its GetSystemColor branch and the interface colours play no part.
  static void Paint(VIObj& object) {
    object.foreColour = 0;
    object.backColour = 0xFFFFFF;
  }
  VI_Handler_Printer look_;
};

// The printer's tabs laid out on a side of the pane, as a caller that
// orients them would leave the description.
class SideTabsPrinter : public VI_Handler_Printer {
 public:
  explicit SideTabsPrinter(SInt16 side) : side_(side) {}
  // DrawTabControl reaches this override through its own LayoutTabs call. The orientation changes
  // only after the base has placed the tabs, so the rectangles keep the base's arrangement while
  // the drawing code takes the branches for side_.
  void LayoutTabs(VIObj& object) override {
    VI_Handler_Printer::LayoutTabs(object);
    VI_TabsOf(object)->orientation = side_;
  }

 private:
  SInt16 side_;
};

const unsigned char kPaperBox[] = {3, 'B', 'o', 'x'};

TEST(PrinterLookNumberTest, ThePrinterReportsTheClassicLook) {
  VI_Handler_Printer printer;
  EXPECT_EQ(printer.GetLookNumber(), 1);
  EXPECT_NE(dynamic_cast<VI_Handler_MacOS*>(&printer), nullptr);
}

TEST(PrinterLookColorsTest, DefaultsArePlainBlackOnWhiteAndNeverTheFrameworksOrTheTheme) {
  test::NamingLooks looks;
  // The interface colours are shared state that the test overwrites, so they are reset both here
  // and at the end. The EXPECT checks in between do not stop the test, so the last reset is
  // reached even when one fails.
  ResetInterfaceColors();
  // A colour scheme changed the interface text colour: the listed
  // categories take it, the others plain black.
  InterfaceColors().text = RGBColor{0x1111, 0x2222, 0x3333};
  VI_Handler_Printer printer;
  // Matches no expected colour in the table, so an output that GetDrawingColors leaves unwritten
  // fails the comparison.
  const RGBColor sentinel = {0x0102, 0x0304, 0x0506};
  struct Case {
    SInt16 category;
    // The pair -1 and -2 asks for the defaults; other values go through GetSystemColor. An
    // explicit colour has its bytes doubled to 16 bits: 0x123456 becomes 0x1212, 0x3434, 0x5656.
    SInt32 fore, back;
    RGBColor expectFore, expectBack;
  } cases[] = {
      {kLookPushButton, -1, -2, {0x1111, 0x2222, 0x3333}, {0xFFFF, 0xFFFF, 0xFFFF}},
      {kLookBackground, -1, -2, {0x1111, 0x2222, 0x3333}, {0xFFFF, 0xFFFF, 0xFFFF}},
      {kLookArea, -1, -2, {0x1111, 0x2222, 0x3333}, {0xFFFF, 0xFFFF, 0xFFFF}},
      {kLookComboBox, -1, -2, {0x1111, 0x2222, 0x3333}, {0xFFFF, 0xFFFF, 0xFFFF}},
      // The scroll bar and anything above: defined black on white.
      {kLookScrollBar, -1, -2, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},
      {40, -1, -2, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},
      // Other kinds as the classic look resolves them.
      {kLookCheckBox, 0x123456, -3, {0x1212, 0x3434, 0x5656}, {0x8888, 0x9110, 0x9999}},
      {kLookScrollBar, -5, 0xABCDEF, {0xAAAA, 0xAAAA, 0xAAAA}, {0xABAB, 0xCDCD, 0xEFEF}},
  };
  for (const Case& c : cases) {
    VIObj element(c.category, Rect{0, 0, 10, 10});
    element.foreColour = c.fore;
    element.backColour = c.back;
    RGBColor fore = sentinel, back = sentinel;
    printer.GetDrawingColors(element, &fore, &back);
    const std::string what = "category " + std::to_string(c.category);
    EXPECT_EQ(fore.red, c.expectFore.red) << what;
    EXPECT_EQ(fore.green, c.expectFore.green) << what;
    EXPECT_EQ(fore.blue, c.expectFore.blue) << what;
    EXPECT_EQ(back.red, c.expectBack.red) << what;
    EXPECT_EQ(back.green, c.expectBack.green) << what;
    EXPECT_EQ(back.blue, c.expectBack.blue) << what;
  }
  ResetInterfaceColors();
}

TEST_F(PrinterLookTest, CheckBoxesPrintOverWhatLiesUnderThem) {
  VI_Handler_MacOS screen;
  struct Case {
    VI_Handler* look;
    UInt32 around;  // beside the box and the title
  } cases[] = {{&look_, kPrintOrange}, {&screen, kPrintPaper}};
  // Both looks draw the same box over the same orange. The printer look must leave the orange
  // showing inside the element's rectangle, while the screen look erases it to the white
  // background set by Paint.
  for (const Case& c : cases) {
    Clear();
    const RGBColor orange = {0xFFFF, 0xCCCC, 0x0000};
    RGBForeColor(&orange);
    const Rect all = {0, 0, kHeight, kWidth};
    PaintRect(&all);
    VIObj box(kLookCheckBox, Rect{10, 10, 30, 100});
    Paint(box);
    box.title = kPaperBox;
    box.flags = kVIAvailable;
    box.value = 1;
    c.look->DrawObject(box, 0, false, false);
    const std::string what = c.look == &look_ ? "printer" : "screen";
    // The points (12, 12), (21, 20) and (98, 28) lie inside the rectangle but off the ink, so they
    // tell the two looks apart. (5, 5) lies outside it and must stay orange for both.
    ExpectPixels({{12, 12, c.around},
                  {20, 20, kPrintInk},
                  {14, 14, kPrintInk},
                  {21, 20, c.around},
                  {98, 28, c.around},
                  {5, 5, kPrintOrange}},
                 what);
  }
}

TEST_F(PrinterLookTest, GroupBoxesAreOneBlackFrameAndDefaultButtonsKeepTheirRing) {
  test::NamingLooks looks;
  // The number 10 is the one DrawGroupBox passes to FrameworkForeColor, so this is the pixel its
  // frame should leave.
  const UInt32 frame = test::NamedPixel(3, 10);
  FontInfo info;
  GetFontInfo(&info);
  // The top of the frame runs at half the height of the title line. With ascent 9, descent 2 and
  // leading 1 that is 20 + 12 / 2 = 26.
  const SInt16 y = SInt16(20 + (info.ascent + info.descent + info.leading) / 2);
  VIObj box(kLookGroupBox, Rect{20, 10, 70, 90});
  Paint(box);
  look_.DrawObject(box, 0, false, false);
  // The frame ends one pixel inside the rectangle: its last column is 88 and its last row 68, so
  // 89 and 69 must be blank. The paper at (16, y) is the gap in the top line, which is there
  // although no title is given.
  ExpectPixels({{10, y, frame},
                {15, y, frame},
                {16, y, kPrintPaper},
                {85, y, frame},
                {88, y, frame},
                {88, 68, frame},
                {10, 68, frame},
                // No light inner frame.
                {11, SInt16(y + 1), kPrintPaper},
                {89, 69, kPrintPaper},
                {10, 69, kPrintPaper}},
               "group box");

  // The default button prints as it shows on screen.
  const unsigned char kOK[] = {2, 'O', 'K'};
  // Clears the world before drawing, so a snapshot holds nothing of the look drawn before it.
  const auto draw = [&](VI_Handler& look) {
    Clear();
    VIObj button(kLookPushButton, Rect{30, 30, 50, 90});
    Paint(button);
    button.title = kOK;
    button.flags = kVIAvailable | kVIDefaultButton;
    look.DrawObject(button, 0, false, false);
    return Snapshot();
  };
  VI_Handler_MacOS screen;
  const test::Pixels printed = draw(look_);
  EXPECT_TRUE(printed.Same(draw(screen), Rect{0, 0, kHeight, kWidth}));
  EXPECT_EQ(printed.At(60, 26), kPrintInk) << "the ring 4 pixels outside";
  // The blank row between the ring and the button's top edge at 30 shows that the ring is a
  // separate outline, not a thicker border.
  EXPECT_EQ(printed.At(60, 29), kPrintPaper);
}

TEST_F(PrinterLookTest, TabsPrintInSingleLinesAndKeepThePaneWhole) {
  test::NamingLooks looks;
  const UInt32 line = test::NamedPixel(3, 10), title = test::NamedPixel(3, 26);
  // Tab pictures: 6 x 6 green squares at the top left of their box.
  VITabPictureHooks& pictures = TabPictureHooks();
  // DrawTabControl fetches its hooks from this same record, so the original is kept as a copy and
  // put back at the end.
  const VITabPictureHooks savedPictures = pictures;
  pictures.pictureSize = [](SInt32, SInt16* height, SInt16* width) { *height = *width = 6; };
  // Paints 6 by 6 = 36 pixels, the count checked below, in a green no other part of the drawing
  // uses. The foreground is put back, so the hook leaves the port's colour as it found it.
  pictures.drawPicture = [](SInt32, const Rect& r, bool) {
    const RGBColor green = {0, 0xFFFF, 0};
    RGBColor fore;
    GetForeColor(&fore);
    RGBForeColor(&green);
    const Rect square = {r.top, r.left, SInt16(r.top + 6), SInt16(r.left + 6)};
    PaintRect(&square);
    RGBForeColor(&fore);
  };
  struct Case {
    const char* what;
    // In the second case tab 0 is selected but the band starts at tab 2, so
    // PaperSelectedTabVisible is false and the pane frame must come out unbroken.
    SInt16 selected, first, side;
    SInt32 picture;
    bool paneBroken;  // the selected tab shows and opens the pane's top
    // False for sides 2 and 3: DrawTabControl has outline branches for orientations 0 and 1 only,
    // though titles and pictures are drawn on every side.
    bool outlines;
  } cases[] = {
      {"selected in sight", 1, 0, 0, 0, true, true},
      {"selected scrolled out of sight", 0, 2, 0, 0, false, true},
      {"tabs on the left", 1, 0, 2, 7, true, false},
      {"tabs on the right", 1, 0, 3, 7, true, false},
  };
  for (const Case& c : cases) {
    Clear();
    SideTabsPrinter look(c.side);
    VIObj control(kLookTabControl, Rect{10, 10, 80, 110});
    VI_TabInfoBlock* tabs = PrinterTabs(control, {"One", "Two", "Three", "Four", "Five", "Six"},
                                        c.selected, c.first, c.picture);
    look.DrawObject(control, 0, false, false);
    // Six tabs do not fit in a control 100 wide. The checks on the arrow rectangles further down
    // mean something only when the band scrolls, so the test stops here otherwise.
    ASSERT_TRUE(tabs->scrollArrowsShown) << c.what;
    const Rect& pane = tabs->paneRect;
    int paneTop = 0;
    // Counts the pixels of the pane's top row that have the line colour. A full count means an
    // unbroken frame; a visible selected tab must take some away.
    for (SInt16 h = pane.left; h < pane.right; ++h) paneTop += test::PixelAt(h, pane.top) == line;
    const int width = pane.right - pane.left;
    if (c.paneBroken)
      EXPECT_LT(paneTop, width) << c.what;
    else
      EXPECT_EQ(paneTop, width) << c.what << ": the pane frame unbroken";
    ExpectPixels({{pane.left, SInt16(pane.bottom - 1), line},
                  {SInt16(pane.right - 1), SInt16(pane.bottom - 1), line},
                  {SInt16(pane.left + 1), SInt16(pane.top + 1), kPrintPaper}},
                 c.what);
    // Every visible tab's title; outlines only on the top band.
    const VI_TabInfoBlock::Tab& shown = *tabs->GetTab(tabs->firstVisibleTab);
    const Rect& r = shown.rect;
    // The same insets DrawTabControl uses for the title box: 2 at the top, 4 at the left, 3 at the
    // bottom and 4 at the right. They have to change together.
    EXPECT_GT(CountColor(Rect{SInt16(r.top + 2), SInt16(r.left + 4), SInt16(r.bottom - 3),
                              SInt16(r.right - 4)},
                         title),
              0)
        << c.what;
    EXPECT_EQ(CountColor(r, 0x00FF00), c.picture != 0 ? 36 : 0) << c.what << ": the picture";
    // Both probes avoid the cut corner, which takes up the first two pixels: one lies on the top
    // edge at left + 4, the other on the left edge at top + 4.
    EXPECT_EQ(test::PixelAt(SInt16(r.left + 4), r.top) == line, c.outlines) << c.what;
    EXPECT_EQ(test::PixelAt(r.left, SInt16(r.top + 4)) == line, c.outlines) << c.what;
    // The scroll buttons: framed, with their arrows.
    const Rect& forward = tabs->forwardArrowRect;
    ExpectPixels({{forward.left, forward.top, line},
                  {SInt16(forward.right - 1), SInt16(forward.bottom - 1), line},
                  {SInt16(forward.left + 1), SInt16(forward.top + 1), kPrintPaper}},
                 c.what);
    // Inset by 2 so that the button's own frame, which has the same colour, is not counted as part
    // of the arrow.
    EXPECT_GT(CountColor(Rect{SInt16(forward.top + 2), SInt16(forward.left + 2),
                              SInt16(forward.bottom - 2), SInt16(forward.right - 2)},
                         line),
              0)
        << c.what << ": the arrow";
    // Nothing of a tab reaches under the arrows.
    const Rect& back = tabs->backArrowRect;
    // The strip lies beyond the torn edge of a horizontal band. With back.left = 100 the zigzag
    // takes columns 93 to 95 and the strip 96 to 99, where no title pixel may appear.
    EXPECT_EQ(CountColor(Rect{SInt16(back.top + 1), SInt16(back.left - 4), back.bottom, back.left},
                         title),
              0)
        << c.what;
  }
  pictures = savedPictures;
}

// What the printer golden shows, drawn into the current port: a radio
// button and a check box over a tint, a group box, a tab control whose band
// scrolls.
void DrawPrinterSampler(VI_Handler& look) {
  const unsigned char kGroup[] = {5, 'G', 'r', 'o', 'u', 'p'};
  const RGBColor tint = {0xEEEE, 0xEEEE, 0xFFFF};
  RGBForeColor(&tint);
  const Rect under = {4, 4, 40, 90};
  PaintRect(&under);
  // The loop value picks the kind and the row, not the state: 0 is the radio button in rows 6 to
  // 22, 1 the check box in rows 22 to 38. Both are drawn switched on, and both lie wholly on the
  // tint.
  for (SInt32 value : {0, 1}) {
    VIObj box(value ? kLookCheckBox : kLookRadioButton,
              Rect{SInt16(6 + 16 * value), 6, SInt16(22 + 16 * value), 88});
    box.foreColour = 0;
    box.backColour = 0xFFFFFF;
    box.title = kPaperBox;
    box.flags = kVIAvailable;
    box.value = 1;
    look.DrawObject(box, 0, false, false);
  }
  VIObj group(kLookGroupBox, Rect{4, 96, 40, 156});
  group.foreColour = 0;
  group.backColour = 0xFFFFFF;
  group.title = kGroup;
  look.DrawObject(group, 0, false, false);
  VIObj control(kLookTabControl, Rect{46, 4, 116, 156});
  control.foreColour = 0;
  control.backColour = 0xFFFFFF;
  // Seven titles with the second selected and the band at its start, so the golden shows the
  // selected tab between two unselected neighbours.
  PrinterTabs(control, {"One", "Two", "Three", "Four", "Five", "Six", "Seven"}, 1, 0);
  look.DrawObject(control, 0, false, false);
}

TEST_F(PrinterLookTest, ThePrintersElementsMatchTheirGolden) {
  DrawPrinterSampler(look_);
  test::ExpectMatchesLooksGolden(world_, "printer-elements");
}

// The printer look on paper: the sampler drawn into a page of a print job
// whose destination is a PDF file, the page read back by poppler at 72 dpi
// (one pixel a point, as the page's world), its top left compared with the
// golden.
class PrinterPageTest : public FrameworkTest {};

TEST_F(PrinterPageTest, TheSamplerPrintedToAPdfPageMatchesItsGolden) {
  const std::string dir = platform::test::MakeTempFolder("q7printerlook.");
  ASSERT_FALSE(dir.empty());
  platform::sim::RegisterTestFont();
  framework::test::PrintOnePage(kPrintDestinationPdf, dir + "/looks.pdf", [](CGrafPtr) {
    // Font and size belong to the current port, so they are set inside the callback, while the
    // page is being drawn, rather than before the job starts.
    TextFont(kTestFontFamily);
    TextSize(9);
    VI_Handler_Printer look;
    DrawPrinterSampler(look);
  });
  platform::sim::ResetFonts();
  platform::RGBImage whole;
  // A fatal failure inside a helper returns only from that helper. It is checked before reading,
  // so that a failed print is not read back, and again afterwards, before the image is used.
  if (!HasFatalFailure()) framework::test::ReadPdfPage(dir + "/looks.pdf", &whole);
  ASSERT_FALSE(HasFatalFailure());
  // The page's top left, margin included.
  platform::RGBImage corner;
  // The sampler reaches 156 across and 116 down, which at one pixel a point leaves 36 and 28
  // pixels of the crop for the page margin.
  corner.width = 192;
  corner.height = 144;
  // The row copy below relies on these sizes; a smaller page would send its iterators past the end
  // of the pixel data.
  ASSERT_GE(whole.width, corner.width);
  ASSERT_GE(whole.height, corner.height);
  for (SInt32 y = 0; y < corner.height; ++y) {
    // Three bytes a pixel, rows stored without padding: on a page 612 wide, row 2 starts at byte 2
    // * 612 * 3 = 3672, and 192 * 3 = 576 bytes are taken from it. Rows are appended in order, so
    // the crop has the same layout.
    const auto from = whole.rgb.begin() + ptrdiff_t(y) * whole.width * 3;
    corner.rgb.insert(corner.rgb.end(), from, from + ptrdiff_t(corner.width) * 3);
  }
  platform::draw::test::ExpectImageMatchesGolden(corner, "printer-page", test::kLooksGoldenFolder);
  platform::test::RemoveTempFolder(dir);
}

}  // namespace
}  // namespace forms
