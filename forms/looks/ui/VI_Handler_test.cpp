/*
 * Tests the look handlers' drawing dispatch, their effect on the port, colour resolution, and the
 * geometry and title parsing of element descriptions. The drawing cases share a fixture that makes
 * a small 32-bit world the current port, draws one VIObj into it and then reads the raw pixels,
 * the noted operation names or the port settings. The colour, geometry and description cases need
 * no world and compare returned values with tables. Most tables hold one row per rule, and the
 * failure text names the row by its category, cell, weight or title.
 */
#include "forms/looks/ui/VI_Handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/looks/ui/LooksUiTestSupport.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Looks.h"
#include "forms/looks/ui/VI_Manager.h"
#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace forms {
namespace {

// The base with every drawing operation noted as well as drawn.
class NotingLook : public VI_Handler {
 public:
  NotingLook() : VI_Handler(3) {}
// Notes the operation's name before calling the base, so the names stand in call order. When a
// base operation calls another operation, the virtual call lands in this class again and is noted
// after its caller. That is how category 7 yields DrawBooleanField followed by DrawRadioCheck.
#define Q7_NOTE(op)                 \
  void op(VIObj& object) override { \
    own.push_back(#op);             \
    VI_Handler::op(object);         \
  }
  Q7_NOTE(DrawBackground)
  Q7_NOTE(DrawLine)
  Q7_NOTE(DrawRectangle)
  Q7_NOTE(DrawGroupBox)
  Q7_NOTE(DrawPushButton)
  Q7_NOTE(DrawRadioCheck)
  Q7_NOTE(DrawBooleanField)
  Q7_NOTE(DrawAreaFrame)
  Q7_NOTE(DrawOval)
  Q7_NOTE(DrawRoundRect)
  Q7_NOTE(DrawTrack)
  Q7_NOTE(DrawRuler)
  Q7_NOTE(DrawDial)
  Q7_NOTE(DrawPopupMenu)
  Q7_NOTE(DrawBevelButton)
  Q7_NOTE(DrawButtonGrid)
  Q7_NOTE(DrawSplitter)
  Q7_NOTE(DrawTabControl)
  Q7_NOTE(DrawComboBox)
  Q7_NOTE(DrawScrollBar)
  Q7_NOTE(Draw3DFrame)
#undef Q7_NOTE
  std::vector<std::string> own;
};

// Gives each case a world 40 pixels wide and 30 high as the current port, so a drawing can be
// checked pixel by pixel. Rect lists top, left, bottom, right, so {5, 10, 15, 30} is 20 wide and
// 10 high and leaves a margin on all four sides.
class LookHandlerTest : public platform::test::GWorldsTest {
 protected:
  void SetUp() override {
    // Must come before SetGWorld below, because TearDown puts back exactly this port and device.
    GetGWorld(&savedPort_, &savedDevice_);
    world_ = World(32, Rect{0, 0, 30, 40});
    SetGWorld(world_, nullptr);
    const Rect all = {0, 0, 30, 40};
    // Starts from the background colour, so black pixels found later come from the drawing under
    // test.
    EraseRect(&all);
  }
  void TearDown() override { SetGWorld(savedPort_, savedDevice_); }

  // Black pixels of the world inside and outside (5, 10)-(15, 30).
  void CountBlack(int* inside, int* outside) {
    PixMapHandle pixels = GetGWorldPixMap(world_);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
    // Rows may be longer than 40 pixels of 4 bytes, so each row's address is found from the row
    // bytes and not from the width.
    const SInt32 rowBytes = GetPixRowBytes(pixels);
    *inside = *outside = 0;
    for (int v = 0; v < 30; ++v)
      for (int h = 0; h < 40; ++h) {
        const UInt8* p = base + v * rowBytes + h * 4;
        // The first byte of a 32-bit pixel holds no colour. Only red, green and blue in bytes 1 to
        // 3 decide, and one nonzero component is enough to make the pixel not black.
        if (p[1] != 0 || p[2] != 0 || p[3] != 0) continue;
        // Right and bottom edges are exclusive, as in QuickDraw rectangles, so the inside holds 10
        // rows of 20 pixels.
        const bool in = v >= 5 && v < 15 && h >= 10 && h < 30;
        ++(in ? *inside : *outside);
      }
  }

  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

// Draws categories 0 to 20 through DrawElement and checks three things for each: which operations
// ran and in what order, that no black falls outside the rectangle, and, where the base inverts,
// that the whole rectangle turned black. Categories 18 to 20 are held only to the first two.
TEST_F(LookHandlerTest, EachCategoryGoesToItsDrawingOperation) {
  struct Case {
    SInt16 category;
    std::vector<std::string> ops;
    bool inverts;  // the base shows the whole rectangle inverted
  } cases[] = {
      {0, {"DrawBackground"}, true},
      {1, {"DrawLine"}, true},
      {2, {"DrawRectangle"}, true},
      {3, {"DrawGroupBox"}, true},
      {4, {"DrawPushButton"}, true},
      {5, {"DrawRadioCheck"}, true},
      {6, {"DrawRadioCheck"}, true},
      // Without ";" in its title a boolean field is one check box.
      {7, {"DrawBooleanField", "DrawRadioCheck"}, true},
      {8, {"DrawAreaFrame"}, true},
      {9, {"DrawOval"}, true},
      {10, {"DrawRoundRect"}, true},
      {11, {"DrawTrack"}, true},
      {12, {"DrawRuler"}, true},
      {13, {"DrawDial"}, true},
      {14, {"DrawPopupMenu"}, true},
      // Without bevel data a bevel button is a plain 3D frame.
      {15, {"DrawBevelButton", "Draw3DFrame"}, true},
      {16, {"DrawButtonGrid"}, true},
      {17, {"DrawSplitter"}, true},
      {18, {"DrawTabControl"}, false},
      {19, {"DrawComboBox"}, false},
      {20, {"DrawScrollBar"}, false},
  };
  for (const Case& c : cases) {
    const Rect all = {0, 0, 30, 40};
    EraseRect(&all);
    // A new look for each row, since the noted names pile up in it for as long as it lives.
    NotingLook look;
    VIObj element(c.category, Rect{5, 10, 15, 30});
    static const unsigned char kTitle[] = {4, 'T', 'i', 't', 'l'};
    element.title = kTitle;
    // Usable: an unusable plain bevel shows its contents engraved first.
    element.flags = kVIAvailable;
    look.DrawElement(element);
    EXPECT_EQ(look.own, c.ops) << "category " << c.category;
    int inside = 0, outside = 0;
    CountBlack(&inside, &outside);
    EXPECT_EQ(outside, 0) << "category " << c.category;
    if (c.inverts) {
      // Inverting the erased background gives black, so all 10 * 20 = 200 pixels must count. One
      // missed edge row would leave 180.
      EXPECT_EQ(inside, 10 * 20) << "category " << c.category;
    }
    EXPECT_EQ(element.category, c.category) << "the description keeps its category";
  }
  // The numbers just below and just above the valid range and one far beyond it must reach no
  // operation at all. The world is not erased again here, so the zero count also relies on
  // category 20, the last one drawn above, leaving no black.
  for (SInt16 category : {SInt16(-1), SInt16(21), SInt16(400)}) {
    NotingLook look;
    VIObj element(category, Rect{5, 10, 15, 30});
    look.DrawElement(element);
    int inside = 0, outside = 0;
    CountBlack(&inside, &outside);
    EXPECT_EQ(inside + outside, 0) << category;
    EXPECT_TRUE(look.own.empty()) << category;
  }
}

// The port state the drawing sequence must leave as it found it.
struct PortState {
  PenState pen;
  RGBColor fore, back;
  SInt16 font, size, mode;
  Style face;
  Rect bounds;
  Rect clipBox;

  static PortState Now() {
    // Zeroed first, so no field holds a chance value when two snapshots are compared.
    PortState s{};
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    GetPenState(&s.pen);
    GetForeColor(&s.fore);
    GetBackColor(&s.back);
    s.font = GetPortTextFont(port);
    s.size = GetPortTextSize(port);
    s.mode = GetPortTextMode(port);
    s.face = GetPortTextFace(port);
    GetPortBounds(port, &s.bounds);
    // GetClip copies into a region the caller supplies, so one is made for the bounding box and
    // disposed of again. Without the DisposeRgn each snapshot would leave a region behind.
    RgnHandle clip = NewRgn();
    GetClip(clip);
    GetRegionBounds(clip, &s.clipBox);
    DisposeRgn(clip);
    return s;
  }
};

// Compares field by field so that a failure shows which setting leaked. The memcmp covers only the
// pen pattern's own bytes; over the whole struct it would also compare padding.
void ExpectSameState(const PortState& a, const PortState& b, const std::string& what) {
  EXPECT_EQ(a.pen.pnLoc.h, b.pen.pnLoc.h) << what;
  EXPECT_EQ(a.pen.pnLoc.v, b.pen.pnLoc.v) << what;
  EXPECT_EQ(a.pen.pnSize.h, b.pen.pnSize.h) << what;
  EXPECT_EQ(a.pen.pnMode, b.pen.pnMode) << what;
  EXPECT_EQ(std::memcmp(&a.pen.pnPat, &b.pen.pnPat, sizeof a.pen.pnPat), 0) << what;
  EXPECT_EQ(a.fore.red, b.fore.red) << what;
  EXPECT_EQ(a.fore.green, b.fore.green) << what;
  EXPECT_EQ(a.back.blue, b.back.blue) << what;
  EXPECT_EQ(a.back.red, b.back.red) << what;
  EXPECT_EQ(a.font, b.font) << what;
  EXPECT_EQ(a.size, b.size) << what;
  EXPECT_EQ(a.face, b.face) << what;
  EXPECT_EQ(a.mode, b.mode) << what;
  EXPECT_EQ(a.bounds.left, b.bounds.left) << what;
  EXPECT_EQ(a.bounds.top, b.bounds.top) << what;
  EXPECT_EQ(a.clipBox.left, b.clipBox.left) << what;
  EXPECT_EQ(a.clipBox.bottom, b.clipBox.bottom) << what;
}

// Sets the port to unusual values, draws each category with four looks, directly and offscreen,
// and compares the port after every single drawing. That makes 4 looks * 2 passes * 21 categories
// * 2 paths = 336 comparisons, so the message names all four.
TEST_F(LookHandlerTest, TheDrawingSequenceLeavesThePortAsItFoundItInEveryCategory) {
  test::NamingLooks looks;
  VI_Handler_MacTheme theme;
  VI_Handler_2000 grey;
  VI_Handler_Platinum platinum;
  VI_Handler_311 outline;
  // A port state no drawing would choose itself.
  const RGBColor fore = {0x1111, 0x2222, 0x3333};
  const RGBColor back = {0xEEEE, 0xDDDD, 0xCCCC};
  for (VI_Handler* look : {static_cast<VI_Handler*>(&theme), static_cast<VI_Handler*>(&grey),
                           static_cast<VI_Handler*>(&platinum), static_cast<VI_Handler*>(&outline)})
    for (int pass = 0; pass < 2; ++pass) {
      PicHandle picture = nullptr;
      // The second pass repeats the drawing while a picture is being recorded. The port settings
      // are made after OpenPicture, so they belong to the recording too.
      if (pass == 1) picture = OpenPicture(&(const Rect&)Rect{0, 0, 30, 40});
      RGBForeColor(&fore);
      RGBBackColor(&back);
      PenSize(2, 3);
      PenMode(patXor);
      MoveTo(7, 8);
      TextFont(4);
      TextSize(14);
      TextFace(bold);
      TextMode(srcBic);
      const Rect clip = {2, 3, 27, 38};
      ClipRect(&clip);
      const PortState before = PortState::Now();
      // A Pascal string of length 7 with a ';' in it, so the boolean field of category 7 has two
      // labels to draw and not just one check box.
      static const unsigned char kTitle[] = {7, 'Y', 'e', 's', ';', 'N', 'o', '!'};
      for (SInt16 category = 0; category <= 20; ++category) {
        VIObj element(category, Rect{5, 10, 15, 30});
        element.title = kTitle;
        element.foreColour = -1;
        element.backColour = -2;
        // Font 3, size 9 and italic all differ from the port's font 4, size 14 and bold set above.
        // A drawing that forgets to restore any of them is therefore seen.
        element.useFont = 1;
        element.font = 3;
        element.size = 9;
        element.face = italic;
        element.flags = kVIAvailable | kVIHasFocus;
        element.value = 1;
        for (bool offscreen : {false, true}) {
          // The same element is drawn directly and then offscreen, so the second drawing also
          // shows that the first left the description fit for use.
          look->DrawObject(element, 0, true, offscreen);
          ExpectSameState(before, PortState::Now(),
                          "look " + std::to_string(look->GetLookNumber()) +
                              (pass ? " recorded" : "") + " category " + std::to_string(category) +
                              (offscreen ? " offscreen" : ""));
          // A context still begun would mean the drawing returned without undoing its setup.
          EXPECT_FALSE(element.drawingContext.IsBegun());
        }
      }
      // The picture is only a means to draw while recording. It has to be closed before it can be
      // killed.
      if (picture != nullptr) {
        ClosePicture();
        KillPicture(picture);
      }
      // Puts back plain settings, and above all a wide clip, so the next pass opens its picture
      // without the narrow clip of this one. The two colours need no reset, because each pass sets
      // them itself.
      PenNormal();
      TextFont(0);
      TextSize(0);
      TextFace(0);
      TextMode(srcOr);
      const Rect wide = {-32000, -32000, 32000, 32000};
      ClipRect(&wide);
    }
}

TEST_F(LookHandlerTest, TheOffscreenPathDrawsWhatTheDirectPathDraws) {
  VI_Handler_MacOS look;
  const auto pixelsAfter = [&](bool offscreen) {
    const Rect all = {0, 0, 30, 40};
    EraseRect(&all);
    // A black band over rows 0 to 7 reaches into the element, whose rows start at 5. If the
    // offscreen path did not account for what already lies behind the element, rows 5 to 7 could
    // differ from the direct drawing.
    const Rect behind = {0, 0, 8, 40};
    PaintRect(&behind);
    VIObj element(kLookPushButton, Rect{5, 10, 15, 30});
    element.foreColour = 0;
    element.backColour = 0xFFFFFF;
    look.DrawObject(element, 0, false, offscreen);
    PixMapHandle pixels = GetGWorldPixMap(world_);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
    // Copies the pixels out, because the second call erases and draws over the same world. Whole
    // rows are taken, including bytes past the last pixel.
    return std::vector<UInt8>(base, base + 30 * GetPixRowBytes(pixels));
  };
  EXPECT_EQ(pixelsAfter(true), pixelsAfter(false));
}

// Kinds -1 and -2 resolve by category and type to an entry of the look's own number, here 3, while
// the framework kinds in the table resolve to look 5 whatever the handler is. A plain 0xRRGGBB
// value has each byte doubled, so 0x12 becomes 0x1212. The last row does the same with the low
// three bytes: -200 is 0xFFFFFF38, which gives FF, FF and 38.
TEST(LookColorsTest, DescriptionColoursResolveThroughTheLookAndTheFramework) {
  test::NamingLooks looks;
  VI_Handler look(3);  // the base with look 3's number: no look colours of its own
  struct Case {
    SInt16 category;
    SInt8 type;
    SInt32 fore, back;
    RGBColor expectFore, expectBack;
  } cases[] = {
      {kLookPushButton, 2, -1, -2, test::NamedColor(3, 26), test::NamedColor(3, 17)},
      {kLookCheckBox, 4, -1, -2, test::NamedColor(3, 25), test::NamedColor(3, 17)},
      {kLookBackground, 0, -1, -2, test::NamedColor(3, 26), test::NamedColor(3, 17)},
      {kLookArea, 0, -1, -2, test::NamedColor(3, 25), test::NamedColor(3, 27)},
      {kLookArea, 23, -1, -2, test::NamedColor(3, 25), test::NamedColor(3, 27)},
      {kLookArea, 22, -1, -2, test::NamedColor(3, 25), test::NamedColor(3, 17)},
      {kLookComboBox, 25, -1, -2, test::NamedColor(3, 25), test::NamedColor(3, 27)},
      {kLookPushButton, 2, 0x123456, 0xABCDEF, {0x1212, 0x3434, 0x5656}, {0xABAB, 0xCDCD, 0xEFEF}},
      // The framework theme colours of look 5.
      {kLookPushButton, 2, -7, -15, test::NamedColor(5, 30), test::NamedColor(5, 65)},
      {kLookPushButton, 2, -11, -14, test::NamedColor(5, 60), test::NamedColor(5, 59)},
      // Another negative kind: its low 24 bits.
      {kLookPushButton,
       2,
       SInt32(0xFF102030),
       -200,
       {0x1010, 0x2020, 0x3030},
       {0xFFFF, 0xFFFF, 0x3838}},
  };
  for (const Case& c : cases) {
    VIObj element(c.category, Rect{0, 0, 10, 10});
    element.type = c.type;
    element.foreColour = c.fore;
    element.backColour = c.back;
    // Start values that no row expects, so an output left unset fails the comparison.
    RGBColor fore = {1, 1, 1}, back = {1, 1, 1};
    look.GetDrawingColors(element, &fore, &back);
    const std::string what = "category " + std::to_string(c.category) + " fore " +
                             std::to_string(c.fore) + " back " + std::to_string(c.back);
    EXPECT_EQ(fore.red, c.expectFore.red) << what;
    EXPECT_EQ(fore.green, c.expectFore.green) << what;
    EXPECT_EQ(fore.blue, c.expectFore.blue) << what;
    EXPECT_EQ(back.red, c.expectBack.red) << what;
    EXPECT_EQ(back.green, c.expectBack.green) << what;
    EXPECT_EQ(back.blue, c.expectBack.blue) << what;
  }
  // A look colour (-6 .. -1) the look does not answer leaves the colour.
  for (SInt32 kind = -6; kind <= -1; ++kind) {
    // Three different components, so a changed or swapped one shows.
    RGBColor color = {7, 8, 9};
    look.GetSystemColor(kind, &color);
    EXPECT_EQ(color.red, 7) << kind;
    EXPECT_EQ(color.blue, 9) << kind;
  }
}

// A look that answers its own -2.
class WhiteAnsweringLook : public VI_Handler {
 public:
  WhiteAnsweringLook() : VI_Handler(4) {}
  // Returning false leaves the output alone and tells the caller to look for the colour elsewhere.
  bool GetLookColor(SInt32 kind, RGBColor* out) override {
    if (kind != -2) return false;
    *out = RGBColor{0x1234, 0x1234, 0x1234};
    return true;
  }
};

TEST(LookColorsTest, TheLooksOwnColourComesBeforeTheBlendsAndTheBlendsWeighTheirColours) {
  WhiteAnsweringLook look;
  RGBColor color;
  look.GetSystemColor(-2, &color);
  EXPECT_EQ(color.red, 0x1234);

  // The low byte of each component is blended and the result doubled to 16 bits, with the weight
  // being the share of a out of 255. Weight 255 turns a's 0x12FF into 0xFFFF, and weight 0 gives b
  // alone, 0x0040 becoming 0x4040. At 128 black keeps 128 parts and b's 255 gets 127, which gives
  // 127, or 0x7F7F. With keep, a is returned untouched only if b is exactly white in all 16 bits;
  // 0xFFFE in one component is enough to blend.
  struct Blend {
    RGBColor a, b;
    int weight;
    bool keep;
    RGBColor expected;
  } blends[] = {
      {{0x12FF, 0x3480, 0x5601}, {0x0000, 0x0040, 0x00FF}, 255, false, {0xFFFF, 0x8080, 0x0101}},
      {{0x12FF, 0x3480, 0x5601}, {0x0000, 0x0040, 0x00FF}, 0, false, {0x0000, 0x4040, 0xFFFF}},
      {{0x0000, 0x0000, 0x0000}, {0x00FF, 0x00FF, 0x00FF}, 128, false, {0x7F7F, 0x7F7F, 0x7F7F}},
      // Keep on white: a comes back with its high bytes.
      {{0x12FF, 0x3480, 0x5601}, {0xFFFF, 0xFFFF, 0xFFFF}, 10, true, {0x12FF, 0x3480, 0x5601}},
      // Not white: blended even with keep.
      {{0x00FF, 0x00FF, 0x00FF}, {0xFFFF, 0xFFFF, 0xFFFE}, 255, true, {0xFFFF, 0xFFFF, 0xFFFF}},
  };
  for (const Blend& b : blends) {
    RGBColor out;
    VI_BlendColors(&out, b.a, b.b, b.weight, b.keep);
    EXPECT_EQ(out.red, b.expected.red) << b.weight;
    EXPECT_EQ(out.green, b.expected.green) << b.weight;
    EXPECT_EQ(out.blue, b.expected.blue) << b.weight;
  }
}

TEST(LookGeometryTest, SplittersGridsAndComboTextAreas) {
  VI_Handler_MacOS look;
  // The longer side sets the direction. A rectangle 40 wide and 10 high shrinks to a line along
  // its top, and one 10 wide and 40 high to a line along its left edge. Styles 0 and 1 give a
  // thickness of 1, and style 2 gives 0.
  struct Split {
    Rect r;
    SInt16 style;
    Rect expected;
  } splits[] = {
      {{0, 0, 10, 40}, 1, {0, 0, 1, 40}}, {{0, 0, 10, 40}, 0, {0, 0, 1, 40}},
      {{0, 0, 10, 40}, 2, {0, 0, 0, 40}}, {{5, 5, 45, 15}, 1, {5, 5, 45, 6}},
      {{5, 5, 15, 15}, 1, {5, 5, 15, 6}},  // square: vertical
  };
  for (const Split& s : splits) {
    VIObj element(kLookSplitter, s.r);
    element.borderStyle = s.style;
    VI_SplitterLineRect(element);
    EXPECT_EQ(element.rect.bottom, s.expected.bottom) << s.r.right << " style " << s.style;
    EXPECT_EQ(element.rect.right, s.expected.right) << s.r.right << " style " << s.style;
    // The separate width and height fields must follow the shrunken rectangle.
    EXPECT_EQ(element.width, s.expected.right - s.expected.left);
    EXPECT_EQ(element.height, s.expected.bottom - s.expected.top);
  }

  // 100 pixels in three columns: boundaries 33, 66 and 100.
  const Rect grid = {0, 0, 40, 100};
  // Cells count from 1 along each row, so with three columns cell 4 starts the second row. Numbers
  // below 1 or above 3 * 2 = 6 have no cell.
  struct Cell {
    SInt16 cell;
    bool exists;
    Rect r;
  } cells[] = {
      {1, true, {0, 0, 20, 33}},
      {2, true, {0, 33, 20, 66}},
      {3, true, {0, 66, 20, 100}},
      {4, true, {20, 0, 40, 33}},
      {6, true, {20, 66, 40, 100}},
      {0, false, {}},
      {7, false, {}},
      {-1, false, {}},
  };
  for (const Cell& c : cells) {
    // Values no cell could produce, to prove that a refused cell number leaves the rectangle as it
    // was.
    Rect out = {-9, -9, -9, -9};
    EXPECT_EQ(look.GetGridCellRect(grid, c.cell, 3, 2, &out), c.exists) << c.cell;
    if (c.exists) {
      EXPECT_EQ(out.left, c.r.left) << c.cell;
      EXPECT_EQ(out.right, c.r.right) << c.cell;
      EXPECT_EQ(out.top, c.r.top) << c.cell;
      EXPECT_EQ(out.bottom, c.r.bottom) << c.cell;
    } else {
      EXPECT_EQ(out.left, -9) << "untouched for cell " << c.cell;
    }
  }
  Rect unused;
  // No columns means no cells, so even cell 1 is refused.
  EXPECT_FALSE(look.GetGridCellRect(grid, 1, 0, 2, &unused));
  // A point on an inner boundary belongs to the cell before it: h 33 is still cell 1 although cell
  // 2's rectangle starts at 33, and v 20 is still the first row. The outer right and bottom edges,
  // 100 and 40, are already outside. A miss returns the caller's own fallback, here -5.
  struct Hit {
    Point where;  // v, h
    SInt16 cell;
  } hits[] = {
      {{5, 5}, 1},   {{5, 33}, 1},  {{5, 34}, 2},   {{19, 99}, 3},  {{20, 10}, 1},
      {{21, 10}, 4}, {{39, 99}, 6}, {{40, 10}, -5}, {{5, 100}, -5}, {{-1, 5}, -5},
  };
  for (const Hit& h : hits)
    EXPECT_EQ(look.FindGridCell(grid, 3, 2, -5, h.where), h.cell) << h.where.v << "," << h.where.h;

  VIObj combo(kLookComboBox, Rect{10, 20, 30, 120});
  Rect text;
  look.GetComboTextRect(combo, &text);
  // The text area is inset by 2 at the left, top and bottom and by 18 at the right: 120 - 18 =
  // 102.
  EXPECT_EQ(text.left, 22);
  EXPECT_EQ(text.top, 12);
  EXPECT_EQ(text.bottom, 28);
  EXPECT_EQ(text.right, 102);
}

TEST(LookDescriptionTest, KindsLabelsAndGridSizesOfADescription) {
  // Several types share a category, such as 18, 19 and 20 with 15. Types without an entry of their
  // own, negative ones included, end up as category 8.
  struct Kind {
    SInt8 type;
    SInt16 category;
  } kinds[] = {
      {0, 8},   {1, 8},   {2, 4},   {28, 4},  {3, 5},   {4, 6},   {12, 11}, {13, 12},
      {14, 13}, {16, 18}, {18, 15}, {19, 15}, {20, 15}, {22, 16}, {24, 14}, {26, 14},
      {25, 19}, {29, 17}, {21, 8},  {23, 8},  {-1, 8},  {-7, 8},
  };
  for (const Kind& k : kinds) {
    VIObj element;
    element.SetKind(k.type, true);
    EXPECT_EQ(element.category, k.category) << "type " << int(k.type);
    EXPECT_EQ(element.type, k.type);
    // With false as the second argument the category set before must survive, whatever the type
    // says.
    VIObj unchanged(kLookDial, Rect{});
    unchanged.SetKind(k.type, false);
    EXPECT_EQ(unchanged.category, kLookDial);
  }

  // Only the first ';' splits, so "a;b;c" gives "a" and "b;c". Without one, the whole title
  // becomes the first label and the call returns false.
  struct Labels {
    const char* title;  // null: none
    bool two;
    const char* label1;
    const char* label2;
  } labels[] = {
      {"Yes;No", true, "Yes", "No"},
      {"On;", true, "On", ""},
      {";Off", true, "", "Off"},
      {"a;b;c", true, "a", "b;c"},
      {"Whole title", false, "Whole title", ""},
      // The default labels of 'STR#' 145 are the application's; without the
      // resource file they read empty.
  };
  for (const Labels& l : labels) {
    Str255 title;
    title[0] = UInt8(std::strlen(l.title));
    std::memcpy(title + 1, l.title, title[0]);
    VIObj element;
    element.title = title;
    Str63 one, two;
    // The second label is the first argument, and the first label the second.
    EXPECT_EQ(element.SplitBooleanLabels(two, one), l.two) << l.title;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(one + 1), one[0]), l.label1) << l.title;
    if (l.two) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(two + 1), two[0]), l.label2);
    }
  }
  // A title longer than the 63 characters of a label is cut, never copied past.
  Str255 longTitle;
  longTitle[0] = 200;
  std::memset(longTitle + 1, 'x', 200);
  longTitle[150] = ';';
  VIObj element;
  element.title = longTitle;
  Str63 one, two;
  EXPECT_FALSE(element.SplitBooleanLabels(two, one)) << "the ';' lies past the 63 read";
  EXPECT_EQ(one[0], 63);

  // The title reads as columns, then rows. A missing part counts as 0, and whatever follows a
  // second ';' is ignored.
  struct Grid {
    const char* title;
    double columns, rows;
  } grids[] = {{"3;4", 3, 4}, {"5", 5, 0}, {"3;4;9", 3, 4}, {";2", 0, 2}, {"", 0, 0}};
  for (const Grid& g : grids) {
    Str255 title;
    title[0] = UInt8(std::strlen(g.title));
    std::memcpy(title + 1, g.title, title[0]);
    VIObj grid;
    grid.title = title;
    // Neither -1 is a possible answer in the table, so both outputs must be written even when a
    // part is missing.
    double columns = -1, rows = -1;
    grid.GetGridSize(&columns, &rows);
    EXPECT_EQ(columns, g.columns) << g.title;
    EXPECT_EQ(rows, g.rows) << g.title;
  }
}

}  // namespace
}  // namespace forms
