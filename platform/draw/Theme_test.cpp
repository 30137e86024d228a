/*
 * Checks theme text by exact numbers: font roles, measured sizes, ink positions, truncated strings
 * and saved drawing state. Most tests share a fixture that draws with a test font of known widths
 * into a small offscreen world and reads the pixels back. Expected values are worked out by hand
 * from those widths, so a change to the test font's metrics changes the tables here too. The role
 * table test runs without the fixture and makes a port only for the current port's role.
 */
#include "platform/draw/Theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/TextMetrics.h"

namespace {

// The world is 1 bit deep, 60 rows by 100 columns, and is the current port during each test. Text
// is found by looking for nonzero pixels.
class ThemeTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every family draws alike from here on, so the expected widths do not depend on which family
    // a role resolves to.
    platform::sim::DrawEveryFamilyWithTestFont(true);
    const Rect bounds{0, 0, 60, 100};
    ASSERT_EQ(NewGWorld(&world_, 1, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world_);
    // The font, port and device settings outlive the fixture object, so they are reset to keep one
    // test from affecting the next.
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }
  // Cases in a loop share the world, so the ink of the previous case has to go before the next is
  // measured.
  void Clear() {
    const Rect all{0, 0, 60, 100};
    EraseRect(&all);
  }
  UInt32 At(SInt32 h, SInt32 v) const {
    platform::draw::PixelView view;
    // EXPECT is used because GoogleTest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(platform::draw::ViewOfPort(world_, &view));
    return platform::draw::ReadPixel(view, h, v);
  }
  // Finds the smallest rectangle around the ink, with bottom and right one past the last inked
  // pixel, as in QuickDraw rectangles.
  Rect InkBox() const {
    // Starts inside out, so a blank world returns left greater than right, which a caller can test
    // for.
    Rect box{32767, 32767, -32768, -32768};
    for (SInt16 y = 0; y < 60; ++y)
      for (SInt16 x = 0; x < 100; ++x)
        if (At(x, y)) {
          box.top = std::min(box.top, y);
          box.left = std::min(box.left, x);
          box.bottom = std::max<SInt16>(box.bottom, SInt16(y + 1));
          box.right = std::max<SInt16>(box.right, SInt16(x + 1));
        }
    return box;
  }
  std::vector<UInt32> Pixels() const {
    std::vector<UInt32> all;
    for (SInt16 y = 0; y < 60; ++y)
      for (SInt16 x = 0; x < 100; ++x) all.push_back(At(x, y));
    return all;
  }
  GWorldPtr world_ = nullptr;
};

// Owns the string for the length of one case and releases it at the end of the scope, even when an
// ASSERT leaves the test early.
struct CFText {
  CFStringRef ref;
  explicit CFText(const char* text)
      : ref(CFStringCreateWithCString(nullptr, text, kCFStringEncodingMacRoman)) {}
  ~CFText() { CFRelease(ref); }
};

// Gives "?" when the text does not fit the 256 bytes, terminator included, or cannot be converted.
std::string Utf8Of(CFStringRef s) {
  char buffer[256];
  return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "?";
}

TEST(ThemeFonts, TheTableOfRoles) {
  // The ids are written as numbers, so a changed constant in the header shows up as a failure
  // here.
  struct Case {
    ThemeFontID id;
    SInt16 size;
    Style face;
  } cases[] = {
      {0, 12, normal},   {1, 10, normal},  {2, 10, bold},     {3, 12, normal},   {4, 12, bold},
      {5, 12, normal},   {6, 10, normal},  {100, 12, normal}, {101, 12, normal}, {102, 12, normal},
      {103, 12, normal}, {104, 12, bold},  {105, 12, normal}, {106, 10, bold},   {107, 12, bold},
      {108, 12, normal}, {109, 9, normal}, {110, 9, bold},
  };
  for (const Case& c : cases) {
    Str255 name{};
    SInt16 size = 0;
    // Starts at a value no case expects, so a call that never writes the face is noticed.
    Style face = 0xFF;
    ASSERT_EQ(GetThemeFont(c.id, 0, name, &size, &face), noErr) << c.id;
    // The name is a Pascal string: byte 0 is its length and the characters follow.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "DejaVu Sans") << c.id;
    EXPECT_EQ(size, c.size) << c.id;
    EXPECT_EQ(face, c.face) << c.id;
  }
  // These ids sit just outside the ranges 0 to 6 and 100 to 110 and on both sides of 200. The null
  // outputs are fine because the id is refused first.
  for (ThemeFontID unknown : {7, 99, 111, 199, 201})
    EXPECT_EQ(GetThemeFont(unknown, 0, nullptr, nullptr, nullptr), paramErr) << unknown;

  // 200: the current port's font.
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  TextFont(20);
  TextSize(18);
  TextFace(italic);
  Str255 name{};
  SInt16 size = 0;
  Style face = 0;
  ASSERT_EQ(GetThemeFont(kThemeCurrentPortFont, 0, name, &size, &face), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "DejaVu Serif");
  EXPECT_EQ(size, 18);
  EXPECT_EQ(face, italic);
  DisposePort(port);
  platform::sim::ResetPorts();
}

// The test font at 12: ascent 9, descent 3, leading 1; "A" 7, "B" 5, " " 6.
TEST_F(ThemeTextTest, DimensionsOfOneLineAndOfWrappedLines) {
  // Heights follow from ascent 9, descent 3 and leading 1: one line is 12, two are 25 and three
  // are 3 * 13 - 1 = 38. "ABABAB" in 13 breaks after each "AB", since 12 fits and the next A would
  // make 19.
  struct Case {
    const char* text;
    bool wrap;
    SInt16 widthIn;
    Point out;  // v, h
  } cases[] = {
      {"AB", false, 0, {12, 12}},     {"AB AB", false, 0, {12, 30}},
      {"AB AB", true, 20, {25, 12}},   // breaks after the blank, which takes no room
      {"AB\rBA", false, 0, {25, 12}},  // a return breaks without wrapping
      {"ABABAB", true, 13, {38, 12}},  // no blank: as many bytes as fit
      {"A", true, 1, {12, 7}},         // wider than the box: one byte a line all the same
      {"", false, 0, {12, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CFText text(c.text);
    // Point holds v first, so the wrap width goes into the second member.
    Point bounds{0, c.widthIn};
    SInt16 baseline = 0;
    ASSERT_EQ(GetThemeTextDimensions(text.ref, kThemeSystemFont, kThemeStateActive, c.wrap, &bounds,
                                     &baseline),
              noErr);
    EXPECT_EQ(bounds.v, c.out.v);
    EXPECT_EQ(bounds.h, c.out.h);
    // The baseline is measured from the bottom, so it is minus the descent however many lines
    // there are, even for empty text.
    EXPECT_EQ(baseline, -3);
  }
}

TEST_F(ThemeTextTest, BoxedTextIsJustifiedWrappedAndClippedToTheBox) {
  const Rect box{10, 20, 50, 80};  // 60 wide
  // TextEdit's justification codes.
  constexpr SInt16 teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2;
  // Ink ends at row 19 because the first baseline is 10 + 9. "AB" advances 12 but inks 11 columns,
  // hence 31 and not 32. In the wrapped case "ABABABAB " takes 54 of 60 and the next A would make
  // 61, so the second baseline is at 19 + 13 = 32. With returns, line tops fall at 10, 23, 36 and
  // 49; the fourth shows one row and the fifth, at 62, is not drawn.
  struct Case {
    const char* text;
    SInt16 just;
    bool wrap;
    Rect ink;
  } cases[] = {
      {"AB", teFlushLeft, false, {10, 20, 19, 31}},
      {"AB", teFlushDefault, false, {10, 20, 19, 31}},
      {"AB", teCenter, false, {10, 44, 19, 55}},  // 20 + (60 - 12) / 2
      {"AB", teFlushRight, false, {10, 68, 19, 79}},
      {"AB   ", teFlushRight, false, {10, 68, 19, 79}},              // trailing blanks take no room
      {"ABCABCABCABCABC", teFlushLeft, false, {10, 20, 19, 80}},     // cut at the box's edge
      {"ABABABAB ABAB", teFlushLeft, true, {10, 20, 32, 67}},        // two lines
      {"AB\rAB\rAB\rAB\rAB", teFlushLeft, false, {10, 20, 50, 31}},  // clipped at the bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " just " << c.just);
    Clear();
    CFText text(c.text);
    // Puts the pen somewhere the drawing would not leave it, so the GetPen check below proves it
    // was restored.
    MoveTo(3, 4);
    ASSERT_EQ(DrawThemeTextBox(text.ref, kThemeSystemFont, kThemeStateActive, c.wrap, &box, c.just,
                               nullptr),
              noErr);
    const Rect ink = InkBox();
    EXPECT_EQ(ink.top, c.ink.top);
    EXPECT_EQ(ink.left, c.ink.left);
    EXPECT_EQ(ink.bottom, c.ink.bottom);
    EXPECT_EQ(ink.right, c.ink.right);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 3);
    EXPECT_EQ(pen.v, 4);
  }
}

// The menus' symbols that Mac Roman lacks reach the theme text calls as
// characters and are drawn in the menu symbol family (the test font's byte
// 32 + code here); the en dash, which Mac Roman has, stays in the role's font.
TEST_F(ThemeTextTest, MenuSymbolsAreDrawnInTheMenuSymbolFamily) {
  // The first six characters have menu symbol codes, written here as code + 32; for example 0x2318
  // has code 2 and draws as byte 34.
  struct Case {
    UniChar character;
    UInt8 standIn;  // the test font's byte drawn for it
  } cases[] = {
      {0x2713, 48 + 32}, {0x2318, 2 + 32},  {0x21E7, 3 + 32}, {0x2325, 4 + 32},
      {0x25B2, 64 + 32}, {0x25BC, 65 + 32}, {0x2013, 0xD0},  // Mac Roman's en dash
  };
  const Rect box{10, 20, 50, 80};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.character));
    CFStringRef text = CFStringCreateWithCharacters(nullptr, &c.character, 1);
    Point bounds{0, 0};
    ASSERT_EQ(GetThemeTextDimensions(text, kThemeMenuItemFont, kThemeStateActive, false, &bounds,
                                     nullptr),
              noErr);
    EXPECT_EQ(bounds.h, platform::TestFontAdvance(12, c.standIn));
    Clear();
    ASSERT_EQ(
        DrawThemeTextBox(text, kThemeMenuItemFont, kThemeStateActive, false, &box, 0, nullptr),
        noErr);
    CFRelease(text);
    const std::vector<UInt32> symbol = Pixels();
    const Rect symbolInk = InkBox();
    // Makes sure something was drawn, since two blank worlds would also compare equal below.
    EXPECT_LT(symbolInk.left, symbolInk.right);
    Clear();
    const UniChar standInCharacter = MacRomanToUnicode(c.standIn);
    CFStringRef standIn = CFStringCreateWithCharacters(nullptr, &standInCharacter, 1);
    ASSERT_EQ(
        DrawThemeTextBox(standIn, kThemeMenuItemFont, kThemeStateActive, false, &box, 0, nullptr),
        noErr);
    CFRelease(standIn);
    EXPECT_EQ(Pixels(), symbol);
  }
}

TEST_F(ThemeTextTest, TruncationAtTheEndAndInTheMiddle) {
  // "A" 7, "B" 5, "C" 6, the ellipsis (0xC9: 201 mod 3 = 0) 5.
  struct Case {
    // At 36 the text fits exactly, as 2 * (7 + 5 + 6). Cutting the middle at 35 starts from the
    // ellipsis's 5 and adds A, C, B, B and C from alternate ends to reach 34; the next A would
    // make 41, so three stay in front and two behind.
    const char* text;
    SInt16 limit;
    TruncCode where;
    const char* result;
    bool truncated;
  } cases[] = {
      {"ABCABC", 36, truncEnd, "ABCABC", false},
      {"ABCABC", 35, truncEnd, "ABCAB\xE2\x80\xA6", true},  // 5 + 7 + 5 + 6 + 7 + 5 = 35
      {"ABCABC", 35, truncMiddle,
       "ABC\xE2\x80\xA6"
       "BC",
       true},  // taken from both ends in turn
      {"ABCABC", 4, truncEnd, "\xE2\x80\xA6", true},
      {"", 0, truncEnd, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " in " << c.limit);
    CFMutableStringRef s = CFStringCreateMutable(nullptr, 0);
    CFText source(c.text);
    CFStringAppend(s, source.ref);
    // Starts as the opposite of what is expected, so the check fails if the call leaves the flag
    // alone.
    Boolean truncated = !c.truncated;
    ASSERT_EQ(
        TruncateThemeText(s, kThemeSystemFont, kThemeStateActive, c.limit, c.where, &truncated),
        noErr);
    EXPECT_EQ(Utf8Of(s), c.result);
    EXPECT_EQ(bool(truncated), c.truncated);
    CFRelease(s);
  }
}

TEST_F(ThemeTextTest, DrawingStateIsSavedNormalisedAndRestored) {
  // The settings below differ from the normal state, so both normalising and restoring have
  // something to change.
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  const Pattern grey = {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  RGBForeColor(&red);
  RGBBackColor(&blue);
  PenSize(3, 2);
  PenMode(patXor);
  PenPat(&grey);
  BackPat(&grey);
  TextFont(20);
  TextSize(14);
  TextFace(bold);
  TextMode(srcXor);
  MoveTo(7, 9);

  ThemeDrawingState saved = nullptr;
  ASSERT_EQ(GetThemeDrawingState(&saved), noErr);
  ASSERT_EQ(NormalizeThemeDrawingState(), noErr);
  CGrafPtr port = nullptr;
  GetPort(&port);
  PenState pen{};
  GetPenState(&pen);
  RGBColor fore{}, back{};
  GetForeColor(&fore);
  GetBackColor(&back);
  // The values have different types; widening them all to long lets one table and one loop compare
  // them. The background needs two entries because blue is 0xFFFF both in the test's blue and in
  // white, so only green shows that it became white.
  struct Check {
    const char* what;
    long got, want;
  } normal[] = {
      {"pen width", pen.pnSize.h, 1},
      {"pen height", pen.pnSize.v, 1},
      {"pen mode", pen.pnMode, patCopy},
      {"pen pattern", pen.pnPat.pat[1], 0xFF},
      {"fore", fore.red, 0},
      {"back", back.blue, 0xFFFF},
      {"back green", back.green, 0xFFFF},
      {"text mode", GetPortTextMode(port), srcOr},
      {"font kept", GetPortTextFont(port), 20},
      {"pen location kept", pen.pnLoc.h, 7},
  };
  for (const Check& c : normal) EXPECT_EQ(c.got, c.want) << c.what;

  // The record is deleted by this call, so saved must not be used afterwards.
  ASSERT_EQ(SetThemeDrawingState(saved, true), noErr);
  GetPenState(&pen);
  GetForeColor(&fore);
  GetBackColor(&back);
  // Red 0 tells the restored blue background from the white that normalising had set.
  Check restored[] = {
      {"pen width", pen.pnSize.h, 3},
      {"pen mode", pen.pnMode, patXor},
      {"pen pattern", pen.pnPat.pat[1], 0x55},
      {"fore", fore.red, 0xFFFF},
      {"back", back.blue, 0xFFFF},
      {"back red", back.red, 0},
      {"text font", GetPortTextFont(port), 20},
      {"text size", GetPortTextSize(port), 14},
      {"text face", GetPortTextFace(port), bold},
      {"text mode", GetPortTextMode(port), srcXor},
  };
  for (const Check& c : restored) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(SetThemeDrawingState(nullptr, false), paramErr);
}

}  // namespace
