#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Script.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/LineBreak.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

namespace {

const RGBColor kTextBlack{0, 0, 0};
const RGBColor kTextWhite{0xFFFF, 0xFFFF, 0xFFFF};

class TextDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::sim::RegisterTestFont(); }
  void TearDown() override {
    if (world_) DisposeGWorld(world_);
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }
  // A current 1-bit world, white (0) everywhere, or black with fill 1.
  void MakeWorld(SInt16 width, SInt16 height, UInt32 fill = 0, SInt16 depth = 1) {
    const Rect bounds{0, 0, height, width};
    ASSERT_EQ(NewGWorld(&world_, depth, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    platform::draw::PixelView v;
    ASSERT_TRUE(platform::draw::ViewOfPort(world_, &v));
    for (SInt32 y = 0; y < v.Height(); ++y)
      for (SInt32 x = 0; x < v.Width(); ++x) platform::draw::WritePixel(v, x, y, fill);
    RGBForeColor(&kTextBlack);
    RGBBackColor(&kTextWhite);
  }
  UInt32 At(SInt32 h, SInt32 v) const {
    platform::draw::PixelView view;
    EXPECT_TRUE(platform::draw::ViewOfPort(world_, &view));
    return platform::draw::ReadPixel(view, h, v);
  }
  // Rows top..bottom-1, columns left..right-1 as '#' (black) and '.'.
  std::vector<std::string> Picture(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) const {
    std::vector<std::string> rows;
    for (SInt32 y = top; y < bottom; ++y) {
      std::string row;
      for (SInt32 x = left; x < right; ++x) row += At(x, y) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<UInt8> Bytes() const {
    PixMapHandle pm = GetGWorldPixMap(world_);
    const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    const Rect& b = (**pm).bounds;
    return std::vector<UInt8>(base, base + GetPixRowBytes(pm) * (b.bottom - b.top));
  }
  // The ink's bounding box (empty: left > right).
  Rect InkBox() const {
    Rect box{32767, 32767, -32768, -32768};
    PixMapHandle pm = GetGWorldPixMap(world_);
    const Rect& b = (**pm).bounds;
    for (SInt16 y = b.top; y < b.bottom; ++y)
      for (SInt16 x = b.left; x < b.right; ++x)
        if (At(x, y)) {
          box.top = std::min(box.top, y);
          box.left = std::min(box.left, x);
          box.bottom = std::max<SInt16>(box.bottom, SInt16(y + 1));
          box.right = std::max<SInt16>(box.right, SInt16(x + 1));
        }
    return box;
  }
  static void Draw(const std::string& text) { DrawText(text.data(), 0, SInt16(text.size())); }

  GWorldPtr world_ = nullptr;
};

std::vector<UInt8> Pascal(const std::string& text) {
  std::vector<UInt8> s(text.size() + 1);
  s[0] = UInt8(text.size());
  std::memcpy(s.data() + 1, text.data(), text.size());
  return s;
}

void UseFont(SInt16 font, SInt16 size, Style face, SInt16 mode = srcOr) {
  TextFont(font);
  TextSize(size);
  TextFace(face);
  TextMode(mode);
}

// The test font's table: the numbers every text picture of the tests rests on.
TEST_F(TextDrawTest, TestFontMeasuresFromItsTable) {
  MakeWorld(8, 8);
  struct Case {
    SInt16 size;
    FontInfo info;
    SInt16 widthOfSpace, widthOfA, widthOfB, widthOfC, widthOfTab;
  } cases[] = {
      {12, {9, 3, 7, 1}, 6, 7, 5, 6, 0},
      {0, {9, 3, 7, 1}, 6, 7, 5, 6, 0},
      {9, {7, 2, 5, 1}, 4, 5, 3, 4, 0},
      {3, {3, 0, 2, 1}, 1, 2, 2, 2, 0},  // at least 2, the space excepted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    UseFont(kTestFontFamily, c.size, normal);
    FontInfo info{};
    GetFontInfo(&info);
    EXPECT_EQ(info.ascent, c.info.ascent);
    EXPECT_EQ(info.descent, c.info.descent);
    EXPECT_EQ(info.widMax, c.info.widMax);
    EXPECT_EQ(info.leading, c.info.leading);
    EXPECT_EQ(CharWidth(' '), c.widthOfSpace);
    EXPECT_EQ(CharWidth('A'), c.widthOfA);
    EXPECT_EQ(CharWidth('B'), c.widthOfB);
    EXPECT_EQ(CharWidth('C'), c.widthOfC);
    EXPECT_EQ(CharWidth('\t'), c.widthOfTab);
  }
  // Bold has no face of its own in the test font: widths stay.
  UseFont(kTestFontFamily, 12, bold);
  EXPECT_EQ(TextWidth("ABC", 0, 3), 18);
}

TEST_F(TextDrawTest, TestFontIsOnlyThereWhenRegisteredOrSwitchedOnForEveryFamily) {
  MakeWorld(8, 8);
  UseFont(kTestFontFamily, 12, normal);
  EXPECT_EQ(TextWidth("ABC", 0, 3), 18);
  platform::sim::ResetFonts();
  EXPECT_NE(TextWidth("ABC", 0, 3), 18) << "an unknown family measures as the application font";
  SInt16 family = -1;
  GetFNum(Pascal("Q7 Test Font").data(), &family);
  EXPECT_EQ(family, 0);

  UseFont(systemFont, 12, normal);
  platform::sim::DrawEveryFamilyWithTestFont(true);
  EXPECT_EQ(TextWidth("ABC", 0, 3), 18);
  UseFont(4, 9, bold);
  EXPECT_EQ(TextWidth("ABC", 0, 3), 12);
  platform::sim::ResetFonts();
  EXPECT_NE(TextWidth("ABC", 0, 3), 12) << "ResetFonts switches the test font off";
}

// A small golden: "A" (0x41) and "B" (0x42) at 12: frames one pixel narrower
// than the advance, from the row above the baseline up to the ascent, with
// the bits as dots (high nibble left, top bit first).
TEST_F(TextDrawTest, TestFontGlyphsSitOnTheBaselineAtThePen) {
  MakeWorld(20, 16);
  UseFont(kTestFontFamily, 12, normal);
  MoveTo(1, 12);
  Draw("AB");
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 1 + 7 + 5);
  EXPECT_EQ(pen.v, 12);
  const std::vector<std::string> expected = {
      "..............",  // row 2
      ".######.####..",  // row 3: the ascent, 9 rows above the baseline at 12
      ".#....#.#..#..",  //
      ".##...#.#..#..",  // A: bit 6, left column
      ".#....#.#..#..",  //
      ".#..#.#.#..#..",  // A: bit 0, right column
      ".#....#.#..#..",  // B's frame is 4 wide: no room for dots
      ".#....#.#..#..",  //
      ".#....#.#..#..",  //
      ".######.####..",  // row 11, just above the baseline
      "..............",  // row 12: the baseline's own row is the first of the descent
  };
  EXPECT_EQ(Picture(2, 0, 13, 14), expected);
}

// The invariant text placement rests on: the pen moves by exactly TextWidth
// of the same bytes, and ink stays within the measured box (give or take the
// glyphs' overhang), in every font, size and face.
TEST_F(TextDrawTest, PenMovesByTextWidthAndInkStaysInTheMeasuredBox) {
  struct Case {
    SInt16 font, size;
    Style face;
    const char* text;
  } cases[] = {
      {0, 12, normal, "Hello, world"},
      {3, 9, normal, "Geneva nine"},
      {4, 10, normal, "mono 0123"},
      {20, 24, normal, "Serif Qg"},
      {3, 12, bold, "Bold text"},
      {3, 12, italic | underline, "slanted"},
      {20, 12, outline, "outlined"},
      {3, 18, shadow, "shadowed"},
      {3, 12, condense | extend, "as plain"},
      {kTestFontFamily, 12, normal, "Test font"},
      {kTestFontFamily, 24, italic, "Big"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.font << "/" << c.size << "/" << int(c.face) << " " << c.text);
    MakeWorld(400, 60);
    UseFont(c.font, c.size, c.face);
    const SInt16 width = TextWidth(c.text, 0, SInt16(std::strlen(c.text)));
    FontInfo info{};
    GetFontInfo(&info);
    MoveTo(20, 40);
    Draw(c.text);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 20 + width);
    EXPECT_EQ(pen.v, 40);
    const Rect ink = InkBox();
    ASSERT_LT(ink.left, ink.right);
    const SInt16 overhang = SInt16(2 + ((c.face & italic) ? c.size / 3 : 0));
    EXPECT_GE(ink.left, 20 - overhang);
    EXPECT_LE(ink.right, 20 + width + overhang);
    EXPECT_GE(ink.top, 40 - info.ascent - 1);
    EXPECT_LE(ink.bottom, 40 + info.descent + 2);
    DisposeGWorld(world_);
    world_ = nullptr;
  }
}

// Each face against the plain glyph it derives from: italic shears rows by
// their height above the baseline over 4, outline is the ink's border,
// shadow that border and a copy one pixel right and down, underline a line
// one pixel below the baseline across the advance.
// StdText's numer / denom scale the text about the pen: glyph places,
// advances and ink. "Ab" in the test font at 12: advances 7 and 7, frames
// 6 wide, ascent 9; 1:1 the ink spans 13 columns and 9 rows above the
// baseline.
TEST_F(TextDrawTest, StdTextScalesPlacesAdvancesAndInkAboutThePen) {
  const std::string text = "Ab";
  constexpr SInt16 kPenH = 10, kBaseline = 40;
  struct Case {
    const char* what;
    Point numer, denom;  // {v, h}
    SInt16 right, top;   // the ink's, from the pen and the baseline
  } cases[] = {
      {"1:1", {1, 1}, {1, 1}, 13, -9},
      {"twice", {2, 2}, {1, 1}, 26, -18},
      {"twice as 4/2", {4, 4}, {2, 2}, 26, -18},
      {"half across only", {1, 1}, {1, 2}, 7, -9},
      {"three halves across, twice down", {2, 3}, {1, 2}, 20, -18},
      {"a part of 0 draws 1:1", {2, 2}, {0, 1}, 13, -9},
      {"a negative part draws 1:1", {-2, 2}, {1, 1}, 13, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeWorld(80, 60);
    UseFont(kTestFontFamily, 12, normal);
    MoveTo(kPenH, kBaseline);
    StdText(SInt16(text.size()), text.data(), c.numer, c.denom);
    Point pen{};
    GetPen(&pen);
    EXPECT_EQ(pen.h, kPenH) << "the bottleneck leaves the pen to its caller";
    const Rect ink = InkBox();
    EXPECT_EQ(ink.left, kPenH);
    EXPECT_EQ(ink.right, kPenH + c.right);
    EXPECT_EQ(ink.top, kBaseline + c.top);
    EXPECT_EQ(ink.bottom, kBaseline);
    DisposeGWorld(world_);
    world_ = nullptr;
  }

  // Twice is every pixel of 1:1 doubled both ways from the pen.
  MakeWorld(80, 60);
  UseFont(kTestFontFamily, 12, normal);
  MoveTo(kPenH, kBaseline);
  Draw(text);
  const std::vector<std::string> plain = Picture(kBaseline - 9, kPenH, kBaseline, kPenH + 13);
  DisposeGWorld(world_);
  world_ = nullptr;
  MakeWorld(80, 60);
  UseFont(kTestFontFamily, 12, normal);
  MoveTo(kPenH, kBaseline);
  StdText(SInt16(text.size()), text.data(), Point{2, 2}, Point{1, 1});
  const std::vector<std::string> twice = Picture(kBaseline - 18, kPenH, kBaseline, kPenH + 26);
  for (size_t y = 0; y < twice.size(); ++y)
    for (size_t x = 0; x < twice[y].size(); ++x)
      ASSERT_EQ(twice[y][x], plain[y / 2][x / 2]) << "at " << x << "," << y;
  DisposeGWorld(world_);
  world_ = nullptr;

  // The copy mode's back box scales with the text: on black, white from the
  // pen across twice the width and twice the ascent and descent.
  MakeWorld(80, 60, 1);
  UseFont(kTestFontFamily, 12, normal, srcCopy);
  MoveTo(kPenH, kBaseline);
  StdText(SInt16(text.size()), text.data(), Point{2, 2}, Point{1, 1});
  EXPECT_EQ(At(kPenH + 27, kBaseline + 5), 0u) << "inside the scaled box, no ink";
  EXPECT_EQ(At(kPenH + 28, kBaseline), 1u) << "past the scaled width";
  EXPECT_EQ(At(kPenH + 27, kBaseline + 6), 1u) << "below the scaled descent";
  EXPECT_EQ(At(kPenH + 14, kBaseline - 1), 1u) << "ink of the scaled b";
  EXPECT_EQ(At(kPenH + 13, kBaseline - 1), 0u) << "between the scaled glyphs";
}

TEST_F(TextDrawTest, StylesOfTheTestFont) {
  // Rather than hand-drawn pictures for every face, each face is checked
  // against the plain glyph it is derived from.
  MakeWorld(24, 20);
  UseFont(kTestFontFamily, 12, normal);
  MoveTo(4, 14);
  Draw("!");
  const std::vector<std::string> plain = Picture(0, 0, 20, 24);
  auto plainAt = [&](SInt32 x, SInt32 y) {
    return x >= 0 && y >= 0 && x < 24 && y < 20 && plain[size_t(y)][size_t(x)] == '#';
  };
  DisposeGWorld(world_);
  world_ = nullptr;

  const std::vector<Style> faces = {underline, italic, outline, shadow, bold | underline};
  for (Style face : faces) {
    SCOPED_TRACE(int(face));
    MakeWorld(24, 20);
    UseFont(kTestFontFamily, 12, face);
    MoveTo(4, 14);
    Draw("!");
    for (SInt32 y = 0; y < 20; ++y)
      for (SInt32 x = 0; x < 24; ++x) {
        bool want = plainAt(x, y);
        if (face & italic) want = plainAt(x - (14 - 1 - y) / 4, y);
        if (face & (outline | shadow)) {
          bool near = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) near = near || plainAt(x + dx, y + dy);
          bool shadowNear = false;
          if (face & shadow)
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx)
                shadowNear = shadowNear || plainAt(x - 1 + dx, y - 1 + dy);
          const bool border = near && !plainAt(x, y);
          const bool shadowBorder = shadowNear && !plainAt(x - 1, y - 1) && !plainAt(x, y);
          want = border || shadowBorder;
        }
        if ((face & underline) && y == 15 && x >= 4 && x < 4 + 5) want = true;  // "!" advances 5
        EXPECT_EQ(At(x, y) != 0, want) << x << "," << y;
      }
    DisposeGWorld(world_);
    world_ = nullptr;
  }
}

// Text modes on glyph pixels: the ink of "AB" in the test font over black,
// white and half-and-half destinations.
TEST_F(TextDrawTest, TextModesPaintAsTheTransferTableSays) {
  auto drawIn = [&](SInt16 mode, UInt32 fill) {
    MakeWorld(20, 16, fill);
    UseFont(kTestFontFamily, 12, normal, mode);
    MoveTo(1, 12);
    Draw("AB");
  };
  // Ink pixel (1, 3) is on A's frame; (3, 4) inside A's box but no ink;
  // (1, 13) in the descent below A; (15, 5) right of the text.
  struct Case {
    SInt16 mode;
    UInt32 fill;
    UInt32 ink, boxNoInk, descent, outside;
  } cases[] = {
      {srcOr, 0, 1, 0, 0, 0},     {srcOr, 1, 1, 1, 1, 1},
      {srcCopy, 1, 1, 0, 0, 1},  // the advance box, ascent to descent, takes the back colour
      {srcCopy, 0, 1, 0, 0, 0},   {notSrcCopy, 0, 0, 1, 1, 0},
      {srcXor, 0, 1, 0, 0, 0},    {srcXor, 1, 0, 1, 1, 1},
      {srcBic, 1, 0, 1, 1, 1},    {srcBic, 0, 0, 0, 0, 0},
      {notSrcOr, 0, 0, 1, 1, 0},  // the not-forms paint the box where there is no ink
      {notSrcOr, 1, 1, 1, 1, 1},  {notSrcBic, 1, 1, 0, 0, 1},
      {notSrcXor, 1, 1, 0, 0, 1}, {patOr, 0, 1, 0, 0, 0},
      {99, 0, 1, 0, 0, 0},  // an unknown mode draws as srcOr
      {addOver, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " over " << c.fill);
    drawIn(c.mode, c.fill);
    EXPECT_EQ(At(1, 3), c.ink);
    EXPECT_EQ(At(3, 4), c.boxNoInk);
    EXPECT_EQ(At(1, 13), c.descent);
    EXPECT_EQ(At(15, 5), c.outside);
    DisposeGWorld(world_);
    world_ = nullptr;
  }
}

TEST_F(TextDrawTest, GrayishTextDrawsThroughAGreyAlignedToThePort) {
  MakeWorld(20, 16);
  UseFont(kTestFontFamily, 12, normal, grayishTextOr);
  MoveTo(1, 12);
  Draw("A");
  // A's top edge, row 3, columns 1..6: only every other pixel, by the
  // port's checkerboard.
  for (SInt32 x = 1; x <= 6; ++x) EXPECT_EQ(At(x, 3), UInt32((x + 3) % 2 == 0 ? 1 : 0)) << x;
}

TEST_F(TextDrawTest, XorTextTwiceRestoresThePixels) {
  const Style faces[] = {normal, bold, italic, outline | underline, shadow};
  for (SInt16 font : {SInt16(3), SInt16(20), kTestFontFamily}) {
    for (Style face : faces) {
      SCOPED_TRACE(testing::Message() << font << "/" << int(face));
      MakeWorld(200, 40, 0, 32);
      const Rect half{0, 0, 40, 60};
      PaintRect(&half);
      const std::vector<UInt8> before = Bytes();
      UseFont(font, 14, face, srcXor);
      MoveTo(10, 28);
      Draw("Xor, twice: gone");
      EXPECT_NE(Bytes(), before);
      MoveTo(10, 28);
      Draw("Xor, twice: gone");
      EXPECT_EQ(Bytes(), before);
      DisposeGWorld(world_);
      world_ = nullptr;
    }
  }
}

TEST_F(TextDrawTest, TextIsClippedAndOffsetsOutsideTheTextDrawNothing) {
  MakeWorld(40, 20);
  UseFont(kTestFontFamily, 12, normal);
  const Rect clip{0, 0, 20, 5};
  ClipRect(&clip);
  MoveTo(1, 12);
  Draw("AB");
  EXPECT_EQ(At(1, 3), 1u);
  EXPECT_EQ(At(6, 3), 0u) << "right of the clip";
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 13) << "the pen moves whatever the clip";

  const Rect all{0, 0, 20, 40};
  ClipRect(&all);
  const std::vector<UInt8> before = Bytes();
  MoveTo(20, 12);
  DrawText("AB", -1, 2);
  DrawText("AB", 0, -3);
  DrawText("AB", 0, 0);
  EXPECT_EQ(Bytes(), before);
  GetPen(&pen);
  EXPECT_EQ(pen.h, 20);
  EXPECT_EQ(TextWidth("AB", -1, 2), 0);
  EXPECT_EQ(TextWidth("AB", 0, -2), 0);
}

TEST_F(TextDrawTest, DrawCharAndDrawStringAdvanceLikeDrawText) {
  MakeWorld(60, 20);
  UseFont(3, 12, normal);
  MoveTo(2, 14);
  DrawChar('W');
  DrawString(Pascal("ide").data());
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 2 + TextWidth("Wide", 0, 4));
  EXPECT_GT(InkBox().right, 2 + TextWidth("Wid", 0, 3));
}

TEST_F(TextDrawTest, MeasureTextGivesEveryBoundaryConsistentWithTextWidth) {
  MakeWorld(8, 8);
  const std::string text = "Kern? AVA fi\tx";
  for (SInt16 font : {SInt16(0), SInt16(4), SInt16(20), kTestFontFamily}) {
    SCOPED_TRACE(font);
    UseFont(font, 13, bold);
    std::vector<SInt16> locs(text.size() + 1, -1);
    MeasureText(SInt16(text.size()), text.data(), locs.data());
    EXPECT_EQ(locs[0], 0);
    for (size_t i = 1; i <= text.size(); ++i)
      EXPECT_EQ(locs[i], TextWidth(text.data(), 0, SInt16(i))) << i;
  }
  SInt16 one[2] = {-1, -1};
  MeasureText(-4, "abc", one);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[1], -1) << "a negative count measures nothing";
}

TEST_F(TextDrawTest, AByteWithoutAGlyphDrawsTheMissingShapeWithItsAdvance) {
  MakeWorld(60, 30);
  UseFont(3, 18, normal);
  const char missing[] = {char(0xF0)};  // the maker's logo: no face has it
  MoveTo(10, 20);
  DrawText(missing, 0, 1);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 10 + TextWidth(missing, 0, 1));
  EXPECT_LT(InkBox().left, InkBox().right) << "the missing-glyph shape has ink";
  // Control bytes: no ink, no advance.
  DisposeGWorld(world_);
  MakeWorld(60, 30);
  UseFont(3, 18, normal);
  MoveTo(10, 20);
  DrawText("\t\r", 0, 2);
  GetPen(&pen);
  EXPECT_EQ(pen.h, 10);
  EXPECT_GT(InkBox().left, InkBox().right);
}

TEST(FontNames, ClassicNamesAnswerTheBundledFamilyOfTheirKind) {
  struct Case {
    const char* name;
    SInt16 family;
  } cases[] = {
      {"Geneva", 3},    {"geneva", 3},   {"Helvetica", 3},
      {"Chicago", 3},   {"Charcoal", 3}, {"Lucida Grande", 3},
      {"New York", 20}, {"Times", 20},   {"Palatino", 20},
      {"Monaco", 4},    {"COURIER", 4},  {"DejaVu Serif", 20},
      {"Zapf", 0},      {"", 0},
  };
  for (const Case& c : cases) {
    SInt16 family = -1;
    GetFNum(Pascal(c.name).data(), &family);
    EXPECT_EQ(family, c.family) << c.name;
  }
  // Aliases are not families of their own: the walk does not list them.
  FMFontFamilyIterator it;
  FMCreateFontFamilyIterator(nullptr, nullptr, 0, &it);
  FMFontFamily family = 0;
  int count = 0;
  while (FMGetNextFontFamily(&it, &family) == noErr) ++count;
  FMDisposeFontFamilyIterator(&it);
  // The three faces and the menu symbol family (hidden by its '%').
  EXPECT_EQ(count, 4);
}

// The text engine asks for one name over and over: the answer follows the
// families as they are registered, renamed and reset.
TEST(FontNames, ANameAskedAgainFollowsTheFamiliesAsTheyChange) {
  const auto number = [](const char* name) {
    SInt16 family = -1;
    GetFNum(Pascal(name).data(), &family);
    return family;
  };
  EXPECT_EQ(number("Zapf"), 0);
  EXPECT_EQ(number("Zapf"), 0);
  platform::sim::RegisterFontFamily(303, "Zapf");
  EXPECT_EQ(number("Zapf"), 303);
  EXPECT_EQ(number("zapf"), 303);
  platform::sim::RegisterFontFamily(303, "Zapf Chancery");
  EXPECT_EQ(number("zapf"), 0);
  EXPECT_EQ(number("Zapf Chancery"), 303);
  platform::sim::ResetFonts();
  EXPECT_EQ(number("Zapf Chancery"), 0);
  EXPECT_EQ(number("Geneva"), 3);
}

// The menu symbol family: its codes are the menus' symbols from DejaVu Sans,
// every other code nothing; with the test font registered each code measures
// and draws as the test font's byte 32 + code.
TEST_F(TextDrawTest, TheMenuSymbolFamilyDrawsItsCodesAsSymbols) {
  SInt16 number = 0;
  GetFNum(Pascal("%Menu").data(), &number);
  EXPECT_EQ(number, kMenuSymbolFamily);
  const UInt8 symbols[] = {1, 2, 3, 4, 48, 50, 64, 65};
  const UInt8 others[] = {5, 'B', 49, 200};
  for (UInt8 code : symbols) {
    SCOPED_TRACE(int(code));
    DisposeGWorld(world_);
    MakeWorld(40, 30);
    UseFont(kMenuSymbolFamily, 12, normal);
    const char symbol[] = {char(code)};
    const SInt16 width = TextWidth(symbol, 0, 1);
    EXPECT_EQ(width, platform::TestFontAdvance(12, UInt8(32 + code)));
    MoveTo(5, 20);
    DrawText(symbol, 0, 1);
    const std::vector<std::string> drawn = Picture(0, 0, 30, 40);
    const Rect oneInk = InkBox();
    DisposeGWorld(world_);
    MakeWorld(40, 30);
    UseFont(kTestFontFamily, 12, normal);
    const char stand[] = {char(32 + code)};
    MoveTo(5, 20);
    DrawText(stand, 0, 1);
    EXPECT_EQ(Picture(0, 0, 30, 40), drawn);
    EXPECT_LT(oneInk.left, oneInk.right);
  }
  // Without the test font: DejaVu's symbols, with ink and an advance.
  platform::sim::ResetFonts();
  for (UInt8 code : symbols) {
    SCOPED_TRACE(int(code));
    DisposeGWorld(world_);
    MakeWorld(40, 30);
    UseFont(kMenuSymbolFamily, 12, normal);
    const char symbol[] = {char(code)};
    EXPECT_GT(TextWidth(symbol, 0, 1), 0);
    MoveTo(5, 20);
    DrawText(symbol, 0, 1);
    EXPECT_LT(InkBox().left, InkBox().right);
  }
  for (UInt8 code : others) {
    SCOPED_TRACE(int(code));
    DisposeGWorld(world_);
    MakeWorld(40, 30);
    UseFont(kMenuSymbolFamily, 12, normal);
    const char other[] = {char(code)};
    EXPECT_EQ(TextWidth(other, 0, 1), 0);
    MoveTo(5, 20);
    DrawText(other, 0, 1);
    EXPECT_GT(InkBox().left, InkBox().right);
  }
  // The same byte in the sans family is still its Mac Roman character.
  UseFont(3, 12, normal);
  EXPECT_GT(TextWidth("A", 0, 1), 0);
}

}  // namespace

namespace {

TEST_F(TextDrawTest, StyledLineBreakFindsWordsCharactersAndOverflow) {
  MakeWorld(8, 8);
  UseFont(kTestFontFamily, 12, normal);
  // "a" 6, "b" 7, "c" 5, the blank 6.
  struct Case {
    const char* text;
    SInt32 start, end;
    SInt16 width;
    StyledLineBreakCode code;
    SInt32 offset;
    SInt16 widthLeft;
  } cases[] = {
      {"abc abc", 0, 7, 30, smBreakWord, 4, 6},     // after the blank that fits
      {"abcabc", 0, 6, 30, smBreakChar, 4, 6},      // no blank: the last character that fits
      {"abc", 0, 3, 30, smBreakOverflow, 3, 12},    // all of it fits
      {"abc abc", 4, 7, 13, smBreakChar, 6, 0},     // from an offset
      {"abc", 0, 3, 2, smBreakChar, 0, 2},          // not even one: 0, the callers guard
      {"abc", 0, 99, 100, smBreakOverflow, 3, 82},  // an end past the text is the text's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.start << ".." << c.end);
    Fixed width = Fixed(SInt32(c.width) << 16);
    SInt32 offset = -1;
    EXPECT_EQ(
        StyledLineBreak(c.text, SInt32(std::strlen(c.text)), c.start, c.end, 0, &width, &offset),
        c.code);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(width >> 16, c.widthLeft);
  }
  // A two-byte character is never split.
  platform::sim::SetDoubleByteScript(true);
  const char kanji[] = "\x82\xA0\x82\xA0";
  const SInt16 one = TextWidth(kanji, 0, 2);
  Fixed width = Fixed(SInt32(one + 1) << 16);
  SInt32 offset = -1;
  EXPECT_EQ(StyledLineBreak(kanji, 4, 0, 4, 0, &width, &offset), smBreakChar);
  EXPECT_EQ(offset, 2);
  platform::sim::SetDoubleByteScript(false);
}

TEST(ScriptDirection, VisibleLengthAndTheSystemDirection) {
  struct Case {
    const char* text;
    SInt32 length;
    SInt32 visible;
  } cases[] = {{"abc  ", 5, 3}, {"a\t \t", 4, 1}, {"   ", 3, 0}, {" a", 2, 2}, {"abc", -1, 0}};
  for (const Case& c : cases) EXPECT_EQ(VisibleLength(c.text, c.length), c.visible) << c.text;
  EXPECT_EQ(GetSysDirection(), 0);
  platform::sim::SetSysDirection(-1);
  EXPECT_EQ(GetSysDirection(), -1);
  platform::sim::ResetSysDirection();
  EXPECT_EQ(GetSysDirection(), 0);
}

}  // namespace

namespace {

// Flat-bottomed capitals of the bundled faces end on the row just above the
// baseline and start at the pen's column give or take their bearing: a
// baseline or bearing off by one shows here.
TEST_F(TextDrawTest, FaceGlyphsRestOnTheBaseline) {
  for (SInt16 font : {SInt16(3), SInt16(4), SInt16(20)}) {
    for (SInt16 size : {SInt16(9), SInt16(12), SInt16(24)}) {
      SCOPED_TRACE(testing::Message() << font << "/" << size);
      MakeWorld(120, 60);
      UseFont(font, size, normal);
      MoveTo(10, 40);
      Draw("HEH");
      const Rect ink = InkBox();
      EXPECT_EQ(ink.bottom, 40);
      EXPECT_GE(ink.left, 10);
      EXPECT_LE(ink.left, 10 + size / 4);
      FontInfo info{};
      GetFontInfo(&info);
      EXPECT_GE(ink.top, 40 - info.ascent);
      DisposeGWorld(world_);
      world_ = nullptr;
    }
  }
}

}  // namespace

namespace {

// One picture of every face and text mode in the test font (no FreeType in
// it): order, mirroring, clipping, baseline and advance faults all show.
TEST_F(TextDrawTest, FacesAndModesOfTheTestFontMatchTheGolden) {
  MakeWorld(160, 150, 0x00FFFFFF, 32);  // white
  const RGBColor lightBlue{0x9999, 0xCCCC, 0xFFFF};
  RGBForeColor(&lightBlue);
  const Rect band{0, 80, 150, 160};  // modes show against a colour too
  PaintRect(&band);
  RGBForeColor(&kTextBlack);
  struct Line {
    Style face;
    SInt16 mode;
    const char* text;
  } lines[] = {
      {normal, srcOr, "Plain Q7 (srcOr)"},
      {bold, srcOr, "Bold 0123"},
      {italic, srcOr, "Italic AbC"},
      {underline, srcOr, "Underline g"},
      {outline, srcOr, "Outline M"},
      {shadow, srcOr, "Shadow W"},
      {normal, srcCopy, "srcCopy over all"},
      {normal, srcXor, "srcXor over all"},
      {normal, srcBic, "srcBic over all"},
      {normal, notSrcOr, "notSrcOr all"},
      {normal, grayishTextOr, "grayish over all"},
  };
  SInt16 v = 12;
  for (const Line& l : lines) {
    UseFont(kTestFontFamily, 12, l.face, l.mode);
    MoveTo(4, v);
    Draw(l.text);
    v = SInt16(v + 13);
  }
  const Rect clipped{140, 0, 150, 50};  // a line cut by the clip at its middle
  ClipRect(&clipped);
  UseFont(kTestFontFamily, 9, normal);
  MoveTo(2, 148);
  Draw("clipped text");
  platform::draw::test::ExpectPortMatchesGolden(world_, "text-test-font-faces-and-modes");
}

}  // namespace
