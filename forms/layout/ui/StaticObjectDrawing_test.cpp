// The static objects drawn from bare records into a 32-bit world in the test
// font: shapes and their border marker, the drawn 3D styles, matrices,
// pictures and their placeholder, texts and their justification codes, and
// on the print port the printing line height and the hairline comments.
#include "forms/layout/ui/StaticObjectDrawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/layout/LayoutObject.h"
#include "forms/layout/ui/DrawingTestSupport.h"
#include "forms/looks/ui/LooksPixelTestSupport.h"
#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormLayoutServices.h"
#include "forms/runtime/FormRecords.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/DrawingUtilities.h"
#include "framework/system/PrintPortAccess.h"
#include "framework/system/PrintRecords.h"
#include "framework/system/PrintedPagesForTests.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextMetrics.h"

namespace forms {
namespace {

using test::Px;
constexpr const char* kGoldenFolder = "forms/layout/ui/testdata/golden";
constexpr UInt32 kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0xAAAAAA, kRed = 0xFF0000;
// The colour Paper() spreads over the world before a test draws. It differs from black, white, red
// and the grey of the styles, so a pixel still in it shows that no drawer touched it.
constexpr UInt32 kPaper = 0xE0E0E0;
constexpr UInt8 kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr UInt8 kChecks[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
// As a border pattern this is the marker for no border: the shape test finds no framed edge with
// it, and a plain line given it draws nothing.
constexpr UInt8 kNoBorder[8] = {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0};

// Records the test owns and disposes.
class Records {
 public:
  // Runs after the drawing is over: a drawer is handed the bare handle, so a record has to outlive
  // each call that uses it.
  ~Records() {
    for (Handle h : made_) DisposeObjectRecord(h);
  }
  // One pen value serves as both width and height, and it is stored as given, so negative values
  // reach the drawer and choose its drawn 3D styles. The default is red on white, which stands out
  // on the grey paper.
  Handle Shape(UInt8 kind, Rect r, SInt16 pen, bool filled, const UInt8* fill, const UInt8* border,
               SInt32 fore = 0xFF0000, SInt32 back = 0xFFFFFF) {
    Handle h = Keep(NewObjectRecordOfKind(kind));
    FormObjectRecord::SetRect(h, r);
    ShapeObjectRecord::penWidth::Set(h, pen);
    ShapeObjectRecord::penHeight::Set(h, pen);
    ShapeObjectRecord::filled::Set(h, filled ? 1 : 0);
    ShapeObjectRecord::fillPattern::Set(h, fill);
    ShapeObjectRecord::borderPattern::Set(h, border);
    ShapeObjectRecord::foreColor::Set(h, fore);
    ShapeObjectRecord::backColor::Set(h, back);
    return h;
  }
  // Builds on Shape with a pen of 1, a solid black border and no fill, so every pixel found inside
  // the frame is a dividing line. The counts go in unchecked; zero and negative ones are test
  // input.
  Handle Matrix(Rect r, SInt16 rows, SInt16 columns) {
    Handle h = Shape(kMatrixObject, r, 1, false, kSolid, kSolid, 0x000000);
    ShapeObjectRecord::matrixRows::Set(h, rows);
    ShapeObjectRecord::matrixColumns::Set(h, columns);
    return h;
  }
  // A null background leaves the pattern that NewTextObjectRecord put there. Blue characters on
  // yellow make an opaque background easy to tell from the paper.
  Handle Text(Rect r, const char* text, SInt16 justification, bool opaque = false,
              const UInt8* background = nullptr) {
    Handle h = Keep(NewTextObjectRecord());
    FormObjectRecord::SetRect(h, r);
    TextObjectRecord::fontNumber::Set(h, kTestFontFamily);
    TextObjectRecord::fontSize::Set(h, 9);
    TextObjectRecord::justification::Set(h, justification);
    TextObjectRecord::foreColor::Set(h, 0x0000FF);
    TextObjectRecord::backColor::Set(h, 0xFFFF00);
    TextObjectRecord::opaque::Set(h, opaque ? 1 : 0);
    if (background != nullptr) TextObjectRecord::backgroundPattern::Set(h, background);
    // The handle holds the characters alone, without a terminating zero: "Abc" takes 3 bytes.
    Handle chars = NewHandle(Size(std::strlen(text)));
    std::memcpy(*chars, text, std::strlen(text));
    TextObjectRecord::text::Set(h, chars);
    return h;
  }
  // A null picture leaves the record's picture field as it was created, which is how the
  // placeholder case is made.
  Handle Picture(Rect r, Handle picture, UInt8 format, bool transparent = false) {
    Handle h = Keep(NewPictureObjectRecord());
    FormObjectRecord::SetRect(h, r);
    if (picture != nullptr) PictureObjectRecord::picture::Set(h, picture);
    PictureObjectRecord::pictureFormat::Set(h, format);
    PictureObjectRecord::transparent::Set(h, transparent ? 1 : 0);
    return h;
  }

 private:
  // A null record is noted as a failure but does not end the test; the handle is still kept and
  // returned.
  Handle Keep(Handle h) {
    EXPECT_NE(h, nullptr);
    made_.push_back(h);
    return h;
  }
  std::vector<Handle> made_;
};

// A text box stand-in for the styled text boxes app/ installs: one line at
// the box's top, placed by the box code (0 left, 1 centre, 2 right).
void DrawTextBoxForTests(const UInt8* text, Size length, const Rect& box, SInt32 justification,
                         bool) {
  // Longer texts are cut to 255 characters, and the same count is used for measuring and drawing
  // so that the placement fits what is drawn.
  const SInt16 count = SInt16(std::min<Size>(length, 255));
  const SInt16 width = TextWidth(text, 0, count);
  FontInfo info{};
  GetFontInfo(&info);
  SInt16 h = box.left;
  // Half the spare width goes on the left: a text 20 wide in a box from 4 to 84 starts at 4 + (80
  // - 20) / 2 = 34.
  if (justification == 1) h = SInt16(box.left + (box.right - box.left - width) / 2);
  if (justification == 2) h = SInt16(box.right - width);
  // DrawText draws from the baseline, so the pen goes down by the ascent to bring the line's top
  // to the box's top.
  MoveTo(h, SInt16(box.top + info.ascent));
  DrawText(text, 0, count);
}

// Each test starts on fresh grey paper with the text box hook filled; pixels are then counted in
// the world or a part of it is compared with a golden image.
class StaticDrawingTest : public test::LookPixelTest {
 protected:
  // The base class goes first, because Paper paints into whatever port is current by then.
  void SetUp() override {
    LookPixelTest::SetUp();
    GetLayoutObjectHooks().drawTextBox = DrawTextBoxForTests;
    Paper();
  }
  // The hook and the system direction outlive the fixture, so both are put back here; otherwise a
  // later test would run with this one's settings.
  void TearDown() override {
    GetLayoutObjectHooks().drawTextBox = nullptr;
    platform::sim::ResetSysDirection();
    LookPixelTest::TearDown();
  }
  // A light grey paper, so white strokes show.
  void Paper() {
    // QuickDraw colour components have 16 bits: 0xE0E0 is 0xE0 in the 32-bit world, which matches
    // kPaper.
    const RGBColor paper = {0xE0E0, 0xE0E0, 0xE0E0};
    RGBForeColor(&paper);
    const Rect all = {0, 0, kHeight, kWidth};
    PaintRect(&all);
    // Without this the grey would stay the foreground colour of whatever is drawn next.
    ResetPenAndColors();
  }
  // The golden of the world's top-left `width` x `height`.
  void ExpectGolden(const std::string& name, SInt16 width, SInt16 height) {
    // The part is copied unscaled into a world of exactly that size, so the golden image does not
    // depend on what lies elsewhere in the test world.
    GWorldPtr part = World(32, Rect{0, 0, height, width});
    const Rect r = {0, 0, height, width};
    CopyBits(GetPortBitMapForCopyBits(world_), GetPortBitMapForCopyBits(part), &r, &r, srcCopy,
             nullptr);
    platform::draw::test::ExpectPortMatchesGolden(part, name, kGoldenFolder);
  }
  // Destroyed with the fixture, thus after TearDown, so the records last through the whole test
  // body.
  Records records_;
};

TEST_F(StaticDrawingTest, ShapesFillAndFrameByTheirPatternsAndTheNoBorderMarker) {
  // Columns: filled and framed, filled without border, framed only, neither;
  // the fill is a checkerboard, the border solid.
  struct Case {
    bool filled;
    const UInt8* border;
    int edgeRed, insideRed;  // on the left edge's 34 pixels, in a 10 x 10 block
  };
  // The edge strip is 1 x 34 pixels: a solid border colours all 34, while the checkerboard alone
  // colours every other one, 17. The inner block has 100 pixels, of which the checkerboard colours
  // 50; an unfilled shape leaves them at 0.
  const Case cases[] = {{true, kSolid, 34, 50},
                        {true, kNoBorder, 17, 50},
                        {false, kSolid, 34, 0},
                        {false, kNoBorder, 0, 0}};
  const UInt8 kinds[] = {kRectObject, kRoundRectObject, kOvalObject};
  for (size_t row = 0; row < 3; ++row)
    for (size_t column = 0; column < 4; ++column) {
      const Case& c = cases[column];
      // Cells are 38 apart, a 34 pixel shape and a gap of 4. The last column starts at 4 + 3 * 38
      // = 118 and ends at 152, the last row ends at 114, so a golden of 156 x 118 holds them all
      // with a margin.
      const SInt16 left = SInt16(4 + column * 38), top = SInt16(4 + row * 38);
      Handle h = records_.Shape(kinds[row], Rect{top, left, SInt16(top + 34), SInt16(left + 34)}, 1,
                                c.filled, kChecks, c.border);
      switch (kinds[row]) {
        case kRectObject: DrawRectObject(h); break;
        case kRoundRectObject: DrawRoundRectObject(h); break;
        default: DrawOvalObject(h); break;
      }
      // Taken right after the drawer returns, before anything else can change the port.
      const test::PortState after;
      EXPECT_EQ(after.pen.pnSize.h, 1) << "the pen is put back";
      // The edge counts hold for straight sides; the curved outlines of the other two kinds are
      // left to the golden image.
      if (kinds[row] != kRectObject) continue;
      EXPECT_EQ(CountColor(Rect{top, left, SInt16(top + 34), SInt16(left + 1)}, kRed), c.edgeRed)
          << "column " << column;
      // The block lies 12 pixels in from each side (12 + 10 + 12 = 34), well clear of the border.
      EXPECT_EQ(
          CountColor(Rect{SInt16(top + 12), SInt16(left + 12), SInt16(top + 22), SInt16(left + 22)},
                     kRed),
          c.insideRed)
          << "column " << column;
    }
  // Rounded rectangles fill with 15 x 15 corners and frame with 10 x 10 ones:
  // the filled one without border shows the fill's wider corners.
  ExpectGolden("static-shapes", 156, 118);
}

TEST_F(StaticDrawingTest, TheDrawnRectangleStylesFollowTheLook) {
  // Negative pen widths are not thicknesses here: each picks one of the four drawn styles, and
  // they are drawn from left to right in this order.
  const SInt16 styles[] = {-1, -2, -3, -4};
  auto drawRow = [&](SInt16 top) {
    for (size_t i = 0; i < 4; ++i) {
      // Squares of 24 at a pitch of 30 start at 4, 34, 64 and 94; the pixel lists below rely on
      // these positions.
      const SInt16 left = SInt16(4 + i * 30);
      DrawRectObject(records_.Shape(kRectObject,
                                    Rect{top, left, SInt16(top + 24), SInt16(left + 24)}, styles[i],
                                    false, kSolid, kSolid));
    }
  };
  // Drawn before the appearance manager is created, so this row gives the classic result to set
  // against the second row.
  drawRow(4);
  // Pixels are given as x, y, the reverse of a Rect's top, left order. The square at 4 ends at 28,
  // so its last pixel is 27, 27.
  ExpectPixels({{4, 5, kBlack},
                {5, 6, kGrey},
                {27, 27, kBlack},  // etched
                {34, 4, kBlack},
                {34, 27, kWhite},
                {40, 10, kWhite},  // raised panel
                {64, 4, kBlack},
                {87, 27, kGrey},  // sunken
                {94, 4, kGrey},
                {117, 27, kBlack}},  // raised frame
               "classic look");
  test::ScriptedLookSettings settings;
  CreateAppearanceManager();
  // Looks on both sides of 2 and 3 are tried, so that a test for "2 or above" would fail as well.
  for (SInt16 look : {SInt16(1), SInt16(2), SInt16(3), SInt16(4), SInt16(6)}) {
    VI_SelectLook(look);
    EXPECT_EQ(UsesWindowsLook(), look == 2 || look == 3) << look;
  }
  // The loop ends with look 6 selected, so a Windows look has to be chosen again before drawing.
  VI_SelectLook(3);
  // The row at 34 lies below the first, which ends at 28, so one golden image shows both looks.
  drawRow(34);
  ExpectPixels(
      {{4, 34, kBlack}, {5, 35, kWhite}, {27, 57, kWhite}, {87, 57, kWhite}, {94, 34, kWhite}},
      "Windows look");
  ExpectGolden("static-rect-styles", 124, 62);
}

// The engraved style ignores the no-border marker that silences a plain line, and the line flags
// move a plain line's ends inside its box.
TEST_F(StaticDrawingTest, EngravedLinesAndLinesInTheirBoxes) {
  // Pen width -1: black over white one pixel each, whatever the pattern.
  DrawLineObject(records_.Shape(kLineObject, Rect{10, 10, 10, 60}, -1, false, kSolid, kNoBorder));
  // A box without width gives a vertical line, as the box without height above gives a horizontal
  // one. Its white stroke lies to the right of the black one, at x 11, and the last row drawn is
  // 59, since the bottom of 60 is left out.
  DrawLineObject(records_.Shape(kLineObject, Rect{20, 10, 60, 10}, -1, false, kSolid, kNoBorder));
  ExpectPixels({{10, 10, kBlack},
                {59, 10, kBlack},
                {60, 10, kPaper},
                {10, 11, kWhite},
                {10, 12, kPaper},
                {10, 59, kBlack},
                {11, 30, kWhite},
                {12, 30, kPaper}},
               "engraved");
  // The line flags choose its ends in the box 70..90 x 10..30 (pen 1).
  struct Case {
    UInt8 flags;
    Px from, to;
  };
  // Flags 0 run from (70, 10) to (90 - 1, 30 - 1) = (89, 29). Bit 1 swaps the horizontal ends and
  // drops the pen correction, so 90 itself is hit. Flags 7 first take the vertical ends as 30 and
  // 10, then bit 0 exchanges them: (90, 10) to (70, 30).
  const Case cases[] = {{0, {70, 10, kRed}, {89, 29, kRed}}, {1, {70, 29, kRed}, {89, 10, kRed}},
                        {2, {90, 10, kRed}, {70, 29, kRed}}, {4, {70, 30, kRed}, {89, 10, kRed}},
                        {6, {90, 30, kRed}, {70, 10, kRed}}, {7, {90, 10, kRed}, {70, 30, kRed}}};
  for (const Case& c : cases) {
    // All cases draw in the same box, so the strokes of the previous one must go first or they
    // could satisfy this check.
    Paper();
    Handle line = records_.Shape(kLineObject, Rect{10, 70, 30, 90}, 1, false, kSolid, kSolid);
    ShapeObjectRecord::lineDirection::Set(line, c.flags);
    DrawLineObject(line);
    ExpectPixels({c.from, c.to}, "flags " + std::to_string(c.flags));
  }
  // Without a border a plain line draws nothing.
  Paper();
  // The count covers the whole world, so a stroke outside the line's box would be noticed too.
  DrawLineObject(records_.Shape(kLineObject, Rect{10, 70, 30, 90}, 1, false, kSolid, kNoBorder));
  EXPECT_EQ(CountNot(Rect{0, 0, kHeight, kWidth}, kPaper), 0);
}

TEST_F(StaticDrawingTest, MatrixLinesDivideWhatIsLeftAndCountsAreHeldToTheMatrix) {
  // Each step divides the space still left by the columns still to come, so rounding does not pile
  // up at the far side. The row is 10 + 40 / 2.
  DrawMatrixObject(records_.Matrix(Rect{10, 10, 50, 110}, 2, 3));
  // Columns at 10 + 100 / 3 = 43 and 43 + 67 / 2 = 76; the row at 30.
  ExpectPixels({{43, 20, kBlack},
                {42, 20, kPaper},
                {44, 20, kPaper},
                {76, 40, kBlack},
                {75, 40, kPaper},
                {77, 40, kPaper},
                {43, 49, kBlack},
                {60, 30, kBlack},
                {60, 29, kPaper},
                {60, 31, kPaper},
                {109, 30, kBlack}},
               "3 columns, 2 rows");
  ExpectGolden("static-matrix", 114, 54);
  struct Case {
    SInt16 rows, columns;
    int inside;  // pixels drawn inside the frame
  };
  // The 20 x 20 matrix has 18 x 18 pixels inside its frame. Two columns put one line of 18 there,
  // at 10 + 20 / 2 = 20. With 32767 rows the count is held to the matrix, and lines fill all 324
  // pixels; zero, negative and single counts draw none.
  const Case cases[] = {{0, 0, 0}, {-5, -5, 0}, {1, 1, 0}, {1, 2, 18}, {32767, 1, 18 * 18}};
  for (const Case& c : cases) {
    Paper();
    DrawMatrixObject(records_.Matrix(Rect{60, 10, 80, 30}, c.rows, c.columns));
    EXPECT_EQ(CountNot(Rect{61, 11, 79, 29}, kPaper), c.inside) << c.rows << " x " << c.columns;
    // The black pixels of the whole less those inside leave the frame: 20 * 20 - 18 * 18 = 76. It
    // is complete whatever the counts are.
    EXPECT_EQ(CountColor(Rect{60, 10, 80, 30}, kBlack) - CountColor(Rect{61, 11, 79, 29}, kBlack),
              76)
        << "the frame, " << c.rows << " x " << c.columns;
  }
}

// A picture of a 6 x 4 red block with a blue top-left pixel.
Handle SmallPicture() {
  const Rect frame = {0, 0, 4, 6};
  // From here to ClosePicture the drawing is recorded instead of shown, so the world keeps its
  // paper.
  PicHandle picture = OpenPicture(&frame);
  const RGBColor red = {0xFFFF, 0, 0}, blue = {0, 0, 0xFFFF};
  RGBForeColor(&red);
  PaintRect(&frame);
  RGBForeColor(&blue);
  // Painted after the red so that it covers the corner; this one blue pixel shows where a copy of
  // the picture begins and how far it was scaled.
  const Rect dot = {0, 0, 1, 1};
  PaintRect(&dot);
  ClosePicture();
  // The colours set while recording stay in the port, so they are reset before the test draws on.
  ResetPenAndColors();
  return reinterpret_cast<Handle>(picture);
}

TEST_F(StaticDrawingTest, PicturesCentreTileOrScaleAndAMissingOneShowsThePlaceholder) {
  // The box is 30 x 20 and the picture 6 x 4, so the corner goes to 10 + (30 - 6) / 2 = 22 and 10
  // + (20 - 4) / 2 = 18. The rest of the box turns white.
  DrawPictureObject(records_.Picture(Rect{10, 10, 30, 40}, SmallPicture(), 1));
  // Tiles repeat every 6 across and 4 down, so the next blue corner on the diagonal is at (56,
  // 14).
  DrawPictureObject(records_.Picture(Rect{10, 50, 30, 80}, SmallPicture(), 2));
  // The picture is stretched by 30 / 6 = 20 / 4 = 5, so its blue pixel covers 90 to 94 across and
  // 10 to 14 down.
  DrawPictureObject(records_.Picture(Rect{10, 90, 30, 120}, SmallPicture(), 0));
  ExpectPixels({{22, 18, 0x0000FF},
                {21, 18, kWhite},
                {22, 17, kWhite},  // centred at 22, 18
                {50, 10, 0x0000FF},
                {56, 14, 0x0000FF},
                {79, 29, kRed},  // tiled from the corner
                {90, 10, 0x0000FF},
                {94, 14, 0x0000FF},
                {119, 29, kRed}},  // scaled 5 x 5 a pixel
               "formats 1, 2 and 0");
  // No picture: a grey cross on the top-left corner and a grey frame.
  DrawPictureObject(records_.Picture(Rect{44, 20, 64, 50}, nullptr, 1));
  // The cross is centred on the corner (20, 44) and reaches 4 pixels each way, so part of it lies
  // outside the object's rectangle. Inside the frame the placeholder is white, not paper.
  ExpectPixels({{16, 44, kGrey},
                {15, 44, kPaper},
                {20, 40, kGrey},
                {20, 39, kPaper},
                {20, 48, kGrey},
                {21, 48, kWhite},
                {49, 63, kGrey},
                {30, 54, kWhite}},
               "placeholder");
  // Transparent: what lies under the picture stays.
  DrawPictureObject(records_.Picture(Rect{44, 90, 64, 120}, SmallPicture(), 1, true));
  // This pixel is in the box but beside the centred picture; without the transparent flag it would
  // be white.
  ExpectPixels({{91, 45, kPaper}}, "transparent");
  ExpectGolden("static-pictures", 124, 68);
  // Tiled over a rectangle far larger than the world, only what shows is
  // drawn: the tiles still start at the rectangle's corner.
  Paper();
  // The rectangle is 60000 wide, more than an SInt16 holds, and would take 150 million tiles. As
  // 30000 divides by both 6 and 4, a tile corner falls exactly on (0, 0) and the next one on (6,
  // 4).
  DrawPictureObject(records_.Picture(Rect{-30000, -30000, 30000, 30000}, SmallPicture(), 2));
  ExpectPixels({{0, 0, 0x0000FF}, {6, 4, 0x0000FF}, {5, 3, kRed}}, "tiled far");
}

TEST_F(StaticDrawingTest, TextJustificationCodesAndOpaqueBackgrounds) {
  struct Case {
    SInt16 code, expected;
    bool rightToLeft;
  };
  // Code 0 is the one that follows the system direction. The others are the code less 10, as in 9
  // - 10 = -1 and 12 - 10 = 2, except that 10 gives -2 and not 0.
  const Case cases[] = {{0, -2, false}, {0, -1, true},  {10, -2, false},
                        {11, 1, false}, {9, -1, false}, {12, 2, false}};
  for (const Case& c : cases) {
    platform::sim::SetSysDirection(c.rightToLeft ? -1 : 0);
    EXPECT_EQ(TextJustFromObjectJust(c.code), c.expected) << c.code << " " << c.rightToLeft;
  }
  const UInt8 kFirstWordMinusOne[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
  struct Drawn {
    SInt16 code;
    bool rightToLeft, opaque;
    const UInt8* background;
  };
  const Drawn rows[] = {{0, false, false, nullptr},
                        {0, true, false, nullptr},
                        {10, false, true, kFirstWordMinusOne},
                        {11, false, true, kChecks},
                        {9, false, false, nullptr}};
  for (size_t i = 0; i < 5; ++i) {
    // Set before drawing, because the drawer works out code 0 from the direction in force at that
    // moment.
    platform::sim::SetSysDirection(rows[i].rightToLeft ? -1 : 0);
    // Boxes 14 high at a pitch of 16 leave 2 rows of paper between them; the fifth ends at 82,
    // inside the golden's 84.
    const SInt16 top = SInt16(4 + i * 16);
    const test::PortState before;
    DrawTextObject(records_.Text(Rect{top, 4, SInt16(top + 14), 84}, "Abc", rows[i].code,
                                 rows[i].opaque, rows[i].background));
    const test::PortState after;
    EXPECT_EQ(after.font, before.font) << "the font is put back";
    EXPECT_EQ(after.size, before.size);
  }
  platform::sim::ResetSysDirection();
  // The third box covers rows 36 to 49. Its text is flush left, so x 80 near the right edge is
  // free of characters and shows the background.
  ExpectPixels({{80, 38, 0xFFFF00}}, "an opaque text of pattern -1 paints its back colour");
  ExpectGolden("static-text-justification", 88, 84);
}

TEST_F(StaticDrawingTest, OnThePrintPortAShortTextGrowsUpToOneLine) {
  // The print port stands for the world while it prints.
  test::FakePrintPort printPort;
  // With the world itself as the print port, what is drawn "on paper" can still be counted pixel
  // by pixel.
  printPort.Install(world_);
  TextFont(kTestFontFamily);
  TextSize(12);
  FontInfo info{};
  GetFontInfo(&info);
  const SInt16 line = SInt16(info.ascent + info.descent + info.leading);
  // The port now differs from the 12 points asked for below, so a size left behind by the
  // measuring would show.
  TextSize(9);
  struct Case {
    bool printing;
    SInt16 height, expectedTop;
  };
  // Off paper the 6 pixel box keeps its top of 44. On paper its top rises to one line above the
  // bottom, while the 40 pixel box is tall enough and stays at 10.
  const Case cases[] = {{false, 6, 44}, {true, 6, SInt16(50 - line)}, {true, 40, 10}};
  for (const Case& c : cases) {
    printPort.Printing(c.printing);
    Rect r = {SInt16(50 - c.height), 10, 50, 80};
    FitRectToLineHeight(&r, kTestFontFamily, 12, 0);
    EXPECT_EQ(r.top, c.expectedTop) << c.printing << " " << c.height;
    EXPECT_EQ(r.bottom, 50);
    EXPECT_EQ(GetPortTextSize(world_), 9) << "the port's font is left alone";
  }
  // The text object itself: its characters show above the stored 6 pixels.
  printPort.Printing(true);
  Handle text = records_.Text(Rect{44, 10, 50, 80}, "Abc", 10);
  // The helper stores 9 points; 12 makes the text match the line height measured above.
  TextObjectRecord::fontSize::Set(text, 12);
  DrawTextObject(text);
  // The strip lies between the raised top and the stored top of 44, so marks in it prove that the
  // box grew upwards.
  EXPECT_GT(CountNot(Rect{SInt16(50 - line), 10, 44, 80}, kPaper), 0);
  EXPECT_EQ(UsesWindowsLook(), false) << "never on paper";
}

TEST_F(StaticDrawingTest, NullAndShortRecordsDrawNothing) {
  // The record is long enough to carry its kind but not the fields of a drawn object, so the
  // drawers have to go by its size, not its kind.
  Handle tiny = NewHandleClear(20);
  FormObjectRecord::kind::Set(tiny, kRectObject);
  for (void (*draw)(Handle) :
       {DrawLineObject, DrawRectObject, DrawRoundRectObject, DrawOvalObject, DrawPictureObject,
        DrawMatrixObject, DrawTextObject, DrawGroupObject, DrawGroupBoxObject}) {
    draw(nullptr);
    draw(tiny);
  }
  DisposeHandle(tiny);
  // One count at the end covers all nine drawers with both inputs, as none of them may leave a
  // mark.
  EXPECT_EQ(CountNot(Rect{0, 0, kHeight, kWidth}, kPaper), 0);
}

TEST_F(StaticDrawingTest, TheInstalledTableHoldsEveryDrawer) {
  // The table is shared state: it is filled here and emptied again below, so other tests do not
  // find these drawers in it.
  InstallFormObjectDrawers();
  const FormLayoutServicesTable& t = FormLayoutServices();
  EXPECT_EQ(t.drawRectObject, &DrawRectObject);
  EXPECT_EQ(t.drawRoundRectObject, &DrawRoundRectObject);
  EXPECT_EQ(t.drawOvalObject, &DrawOvalObject);
  EXPECT_EQ(t.drawTextObject, &DrawTextObject);
  EXPECT_EQ(t.drawLineObject, &DrawLineObject);
  EXPECT_EQ(t.drawPictureObject, &DrawPictureObject);
  EXPECT_EQ(t.drawGroupObject, &DrawGroupObject);
  EXPECT_EQ(t.drawMatrixObject, &DrawMatrixObject);
  EXPECT_EQ(t.drawGroupBoxObject, &DrawGroupBoxObject);
  // The header declares no value drawer to compare with, so this entry is checked for being
  // filled.
  EXPECT_NE(t.drawObjectValue, nullptr);
  RemoveFormObjectDrawers();
  EXPECT_EQ(FormLayoutServices().drawRectObject, nullptr);
}

// ---- Hairlines on paper

// The comments a picture holds, played into a port that records them.
struct Comment {
  SInt16 kind;
  std::vector<UInt8> data;
};
// The comment procedure has no argument for a context, so CommentsOf passes it the list through
// this pointer, which is valid just while the picture plays.
std::vector<Comment>* gComments = nullptr;
void NoteComment(SInt16 kind, SInt16 size, Handle data) {
  Comment c{kind, {}};
  // The bytes are copied so that the list does not depend on the handle after the call. A comment
  // without data is kept with an empty list.
  if (data != nullptr && size > 0)
    c.data.assign(reinterpret_cast<UInt8*>(*data), reinterpret_cast<UInt8*>(*data) + size);
  gComments->push_back(c);
}
// Plays the picture into a small throwaway world whose comment procedure is replaced; the
// picture's drawing is of no interest and goes with the world.
std::vector<Comment> CommentsOf(Handle picture) {
  std::vector<Comment> comments;
  gComments = &comments;
  GWorldPtr world = nullptr;
  const Rect bounds = {0, 0, 8, 8};
  EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(world, nullptr);
  CQDProcs procs;
  // Fills in the standard procedures first, so replacing one entry leaves the others usable while
  // the picture draws.
  SetStdCProcs(&procs);
  procs.commentProc = NoteComment;
  SetPortGrafProcs(world, &procs);
  DrawPicture(reinterpret_cast<PicHandle>(picture), &bounds);
  // The table is a local variable, so the port must let go of it before the function returns.
  SetPortGrafProcs(world, nullptr);
  // The previous port comes back before the world is disposed of, so the current port never points
  // at a world that is gone.
  SetGWorld(saved, device);
  DisposeGWorld(world);
  gComments = nullptr;
  return comments;
}

class HairlinePageTest : public FrameworkTest {
 protected:
  // Prints one page with a hairline rectangle and line through the print
  // session into `kind` at dir/name.
  void PrintPage(SInt32 kind, const std::string& name) {
    framework::test::PrintOnePage(kind, dir_ + "/" + name, [this](CGrafPtr page) {
      // The page becomes the print port and printing is switched on before any drawer runs, since
      // the hairline comments are for paper.
      printPort_.SetPort(page);
      printPort_.Printing(true);
      Records records;
      // A pen of 4 is stored on purpose: only the hairline flag can make this border one pixel
      // thick.
      Handle box = records.Shape(kRectObject, Rect{20, 20, 60, 100}, 4, false, kSolid, kSolid, 0);
      ShapeObjectRecord::hairline::Set(box, 1);
      DrawRectObject(box);
      // The box is as high as the pen, so the vertical ends are 80 and 83 - 3 = 80 and the line is
      // level.
      Handle line = records.Shape(kLineObject, Rect{80, 20, 83, 100}, 3, false, kSolid, kSolid, 0);
      ShapeObjectRecord::hairline::Set(line, 1);
      DrawLineObject(line);
      printPort_.Printing(false);
    });
  }
  void SetUp() override {
    FrameworkTest::SetUp();
    dir_ = platform::test::MakeTempFolder("q7hairline.");
    printPort_.Install();
  }
  void TearDown() override {
    platform::test::RemoveTempFolder(dir_);
    FrameworkTest::TearDown();
  }
  std::string dir_;
  test::FakePrintPort printPort_;
};

TEST_F(HairlinePageTest, AHairlineIsOnePixelOnThePageAndBracketedByComment182) {
  // The page as a PDF, read back by poppler at 72 dpi (a pixel a point).
  ASSERT_NO_FATAL_FAILURE(PrintPage(kPrintDestinationPdf, "hairline.pdf"));
  platform::RGBImage page;
  ASSERT_NO_FATAL_FAILURE(framework::test::ReadPdfPage(dir_ + "/hairline.pdf", &page));
  // The world's origin on the page: the rectangle's top-left corner is the
  // first dark pixel, at (20, 20) of the world.
  int originX = -1, originY = -1;
  ASSERT_TRUE(framework::test::FindFirstDarkPixel(page, &originX, &originY)) << "nothing printed";
  // Whatever margins the page has, world coordinates can be turned into page coordinates by adding
  // this origin.
  originX -= 20;
  originY -= 20;
  ASSERT_GE(originX, 0);
  auto dark = [&](int x, int y) {
    return framework::test::IsDarkOnPage(page, x + originX, y + originY);
  };
  // A pen of 4 (the rectangle) and 3 (the line) would be that thick: the
  // hairline is one pixel.
  for (int x : {40, 60, 80}) {
    // The three columns lie well inside 20 to 100, away from the corners. At 20 the rectangle's
    // top is met, at 80 the line; the row just below each must be blank.
    EXPECT_TRUE(dark(x, 20)) << x;
    EXPECT_FALSE(dark(x, 21)) << x;
    EXPECT_TRUE(dark(x, 80)) << x;
    EXPECT_FALSE(dark(x, 81)) << x;
  }
  // The same for the rectangle's left side, halfway down, where neither its top nor its bottom
  // interferes.
  EXPECT_TRUE(dark(20, 40));
  EXPECT_FALSE(dark(21, 40));

  // The same page as a picture file: 512 bytes, then the page's picture.
  ASSERT_NO_FATAL_FAILURE(PrintPage(kPrintDestinationPict, "hairline.pict"));
  std::string pictBytes;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    if (entry.path().extension() == ".pict") {
      // The location itself stays empty; the page is "hairline 1.pict".
      const std::string bytes = platform::test::ReadWholeFile(entry.path().string());
      if (bytes.size() > pictBytes.size()) pictBytes = bytes;
    }
  // A file of no more than 512 bytes would hold a header and no picture, and the size computed
  // next must be above zero.
  ASSERT_GT(pictBytes.size(), 512u) << "no picture page written";
  Handle picture = NewHandle(Size(pictBytes.size() - 512));
  std::memcpy(*picture, pictBytes.data() + 512, pictBytes.size() - 512);
  const std::vector<Comment> comments = CommentsOf(picture);
  DisposeHandle(picture);
  std::vector<std::vector<UInt8>> hairlines;
  for (const Comment& c : comments)
    if (c.kind == 182) hairlines.push_back(c.data);
  // Begin (v 1, h 4) and end (v 1, h 1) around each of the two borders.
  const std::vector<UInt8> begin = {0, 1, 0, 4}, end = {0, 1, 0, 1};
  // The whole list is compared, so a missing, extra or misplaced comment fails, and the
  // rectangle's pair must close before the line's opens.
  EXPECT_EQ(hairlines, (std::vector<std::vector<UInt8>>{begin, end, begin, end}));
}

}  // namespace
}  // namespace forms
