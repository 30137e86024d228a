// The looks' answers that are not pixels: the table the framework fills,
// colours, system fonts and metrics.
#include <gtest/gtest.h>

#include <string>

#include "framework/system/LookHandlerTable.h"
#include "framework/ui/views/looks/LooksTestFixture.h"
#include "framework/ui/views/looks/VMacLookHandler.h"
#include "framework/ui/views/looks/VMacThemeLookHandler.h"
#include "framework/ui/views/looks/VWinLookHandler.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace looks::test {
namespace {

using LookHandlersTest = LooksTest;

TEST_F(LookHandlersTest, FrameworkStartFillsEveryLookWithItsOwnHandler) {
  struct Case {
    SInt32 look;
    const char* kind;
  } cases[] = {{1, "classic"}, {2, "windows"}, {3, "windows"}, {4, "theme"},
               {5, "theme"},   {6, "theme"},   {7, "classic"}};
  for (const Case& c : cases) {
    VLookHandler* h = GetLookHandler(c.look);
    ASSERT_NE(h, nullptr) << c.look;
    // A handler of a class outside these three becomes "other", which no case expects, so the
    // failure message shows what was found.
    const std::string kind = dynamic_cast<VMacLookHandler*>(h)        ? "classic"
                             : dynamic_cast<VWinLookHandler*>(h)      ? "windows"
                             : dynamic_cast<VMacThemeLookHandler*>(h) ? "theme"
                                                                      : "other";
    EXPECT_EQ(kind, c.kind) << c.look;
  }
  // One object per entry, even where the class is the same.
  EXPECT_NE(GetLookHandler(1), GetLookHandler(7));
  EXPECT_NE(GetLookHandler(2), GetLookHandler(3));
  EXPECT_NE(GetLookHandler(4), GetLookHandler(5));
  EXPECT_NE(GetLookHandler(5), GetLookHandler(6));
  // A number outside 1 to 7 gets the very object of entry 6, not merely one of the same class.
  for (SInt32 other : {0, -1, 8, 255}) EXPECT_EQ(GetLookHandler(other), GetLookHandler(6)) << other;

  // This comes last because each entry answers null from here on.
  TermLookHandlerTable();
  for (SInt32 look = 1; look <= 7; ++look) EXPECT_EQ(GetLookHandler(look), nullptr) << look;
}

TEST_F(LookHandlersTest, ColourTablesOfTheLineLooks) {
  // Without a theme newer than 1.0 the Cop look keeps its own accent reds.
  looks::ResetForTests();
  // The version has to be set before the Cop handler is built, since the accent colours are read
  // during construction. 0x0100 stands for version 1.0.
  platform::sim::SetGestalt('apvr', 0x0100);
  VMacLookHandler classic;
  VWinLookHandler windows;
  VCopLookHandler cop;
  // The answer for an index without a colour, as an unsigned value. It cannot be mistaken for a
  // colour, whose top byte is 0.
  constexpr UInt32 kNone = 0xFFFFFFFF;
  struct Case {
    SInt32 index;
    // Blue is the high byte and red the low one, the reverse of the usual RGB order: 0x800000 at
    // index 34 is a dark blue, not a dark red.
    UInt32 classic, windows, cop;  // packed 0x00BBGGRR
  } cases[] = {
      {0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
      {3, 0xB3B3B3, 0xB3B3B3, 0xB3B3B3},
      {10, 0, 0, 0},
      {15, 0xFF0FFF, 0xFF0FFF, 0xFF0FFF},  // not magenta, in every table
      {17, 0xDDDDDD, 0xC0C0C0, 0xDDDDDD},
      {20, 0xEEEEEE, 0xE0E0E0, 0xFFFFFF},
      {21, 0x666666, 0x7F7F7F, 0x888888},
      {24, 0xFFFFFF, 0x000000, 0xFFFFFF},
      {29, 0x888888, 0xAAAAAA, 0x888888},
      {34, 0x666666, 0x800000, 0x993333},
      {36, 0xAAFFFF, 0xAAFFFF, 0xAAFFFF},
      {37, kNone, kNone, 0xEEEEEE},
      {45, kNone, kNone, 0x666666},
      {46, kNone, kNone, kNone},
      {48, kNone, kNone, 0x222222},
      {49, kNone, kNone, 0xEEEEEE},
      {56, kNone, kNone, 0x000000},
      {58, kNone, kNone, 0x880000},
      {59, kNone, 0xE0E0E0, kNone},
      {60, kNone, 0x505050, 0xBBBBBB},
      {65, 0x888888, 0xAAAAAA, 0x888888},
      {66, kNone, kNone, kNone},
      {-1, kNone, kNone, kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UInt32(classic.GetColor(c.index)), c.classic) << c.index;
    EXPECT_EQ(UInt32(windows.GetColor(c.index)), c.windows) << c.index;
    EXPECT_EQ(UInt32(cop.GetColor(c.index)), c.cop) << c.index;
  }
  // The highlight colour (neither black nor white) in the classic look as it
  // is; the Cop look's text on it is black.
  RGBColor hilite{};
  LMGetHiliteRGB(&hilite);
  // The system gives 16 bits per channel and the upper 8 are kept. Red 0xCCCC, green 0 and blue
  // 0xFFFF would pack to 0xFF00CC.
  const UInt32 packed =
      UInt32(hilite.red >> 8) | (UInt32(hilite.green >> 8) << 8) | (UInt32(hilite.blue >> 8) << 16);
  EXPECT_EQ(UInt32(classic.GetColor(30)), packed);
  EXPECT_EQ(UInt32(classic.GetColor(62)), packed);
  // Index 62 follows the system highlight in the classic look alone; the other two have fixed
  // colours here. Index 30 of the Cop look does follow it.
  EXPECT_EQ(UInt32(windows.GetColor(62)), 0x800000u);
  EXPECT_EQ(UInt32(cop.GetColor(62)), 0xBBBBBBu);
  EXPECT_EQ(UInt32(cop.GetColor(30)), packed);
  EXPECT_EQ(UInt32(cop.GetColor(28)), 0u);
  EXPECT_EQ(UInt32(cop.GetColor(61)), 0u);
}

TEST_F(LookHandlersTest, AccentColoursAreReadFromTheThemeOncePerProgram) {
  looks::ResetForTests();
  VCopLookHandler first;
  VCopLookHandler second;
  // No colour has been asked for yet, so this one read happened while the handlers were being
  // built, and the second handler found the table already there.
  EXPECT_EQ(looks::AccentTableReads(), 1);
  CTabHandle accents = nullptr;
  // The test gets a colour table of its own to compare with and disposes of it below. ASSERT
  // guards the handle, which the loop dereferences.
  ASSERT_EQ(GetThemeAccentColors(&accents), noErr);
  struct Case {
    SInt32 index, entry;
  } cases[] = {{49, 0}, {52, 3}, {56, 7}, {34, 4}, {57, 3}, {58, 5}};
  for (const Case& c : cases) {
    const RGBColor& rgb = (**accents).ctTable[c.entry].rgb;
    const UInt32 packed =
        UInt32(rgb.red >> 8) | (UInt32(rgb.green >> 8) << 8) | (UInt32(rgb.blue >> 8) << 16);
    // The second handler is asked because it did no reading itself, which shows that the table is
    // shared.
    EXPECT_EQ(UInt32(second.GetColor(c.index)), packed) << c.index;
  }
  DisposeCTable(accents);

  // A theme of version 1.0 is not asked at all.
  looks::ResetForTests();
  // The reset above must come before the new handler: it clears both the read count and the
  // colours already taken from the theme, which would otherwise hide the effect of the old
  // version.
  platform::sim::SetGestalt('apvr', 0x0100);
  VCopLookHandler old;
  EXPECT_EQ(looks::AccentTableReads(), 0);
  EXPECT_EQ(UInt32(old.GetColor(51)), 0xFF9999u);
}

TEST_F(LookHandlersTest, ThemeColoursComeFromItsBrushesAndTextColours) {
  VLookHandler* theme = GetLookHandler(6);
  struct Case {
    SInt32 index;
    bool brush;
    // Negative numbers here are theme brushes and positive ones theme text colours, so `brush`
    // decides which of the two calls gives the expected value.
    SInt16 which;
  } cases[] = {{60, true, -4}, {61, true, -2}, {62, true, -5}, {63, false, 1}, {64, false, 2}};
  for (const Case& c : cases) {
    RGBColor rgb{};
    // Both calls ask for the colour at a depth of 32 bits on a colour device.
    ASSERT_EQ(c.brush ? GetThemeBrushAsColor(c.which, 32, true, &rgb)
                      : GetThemeTextColor(c.which, 32, true, &rgb),
              noErr);
    const UInt32 packed =
        UInt32(rgb.red >> 8) | (UInt32(rgb.green >> 8) << 8) | (UInt32(rgb.blue >> 8) << 16);
    EXPECT_EQ(UInt32(theme->GetColor(c.index)), packed) << c.index;
  }
  // Everything else is the Cop look's.
  EXPECT_EQ(UInt32(theme->GetColor(15)), 0xFF0FFFu);
  // White at index 20 tells the Cop table from the others, as classic has 0xEEEEEE there and
  // Windows 0xE0E0E0. Index 15 alone would not, being the same in all three.
  EXPECT_EQ(UInt32(theme->GetColor(20)), 0xFFFFFFu);
}

struct FontAnswer {
  bool found;
  std::string name;
  SInt16 size;
  bool bold;
};

// Collects a look's answer for one font kind so that it can be compared field by field. The port
// is null, and the italic flag is asked for but not kept.
FontAnswer FontOf(VLookHandler* look, SInt32 kind) {
  VStr<80> name;
  SInt16 size = 0;
  bool bold = false, italic = false;
  // Braced initialisers are evaluated from left to right, so GetSystemFont has filled in size and
  // bold before they are copied. Moving `found` behind them in the struct would copy the starting
  // values instead.
  FontAnswer a{look->GetSystemFont(nullptr, kind, name, size, bold, italic), "", size, bold};
  char text[81];
  name.ToCString(text, sizeof text, kCharSetMacRoman);
  a.name = text;
  return a;
}

TEST_F(LookHandlersTest, SystemFontsOfEachLook) {
  VMacLookHandler classic;
  VWinLookHandler windows;
  VCopLookHandler cop;
  // Font 0 is the system font and font 1 the application font. The names are Pascal strings with
  // their length in byte 0, so the text starts at byte 1.
  Str255 system{}, application{};
  GetFontName(0, system);
  GetFontName(1, application);
  const std::string sys(reinterpret_cast<char*>(system + 1), system[0]);
  const std::string app(reinterpret_cast<char*>(application + 1), application[0]);
  struct Case {
    SInt32 kind;
    // Kinds 1 and 3 are bold in the Cop look alone, and kind 8 is known to the Windows look alone.
    FontAnswer classic, windows, cop;
  } cases[] = {
      {1, {true, app, 9, false}, {true, "Geneva", 9, false}, {true, app, 9, true}},
      {3, {true, app, 9, false}, {true, "Geneva", 9, false}, {true, app, 9, true}},
      {5, {true, app, 9, false}, {true, "Geneva", 9, false}, {true, app, 9, false}},
      {6, {true, app, 10, false}, {true, "New York", 10, false}, {true, app, 10, false}},
      {8, {false, "", 0, false}, {true, "Geneva", 9, false}, {false, "", 0, false}},
  };
  for (const Case& c : cases) {
    // The casts give the three pairs one common type, without which the braced list could not be
    // deduced.
    for (auto [look, want] : {std::pair{static_cast<VLookHandler*>(&classic), c.classic},
                              std::pair{static_cast<VLookHandler*>(&windows), c.windows},
                              std::pair{static_cast<VLookHandler*>(&cop), c.cop}}) {
      const FontAnswer got = FontOf(look, c.kind);
      EXPECT_EQ(got.found, want.found) << c.kind;
      // When neither side has a font, the name, size and style say nothing and are not compared.
      if (!want.found) continue;
      EXPECT_EQ(got.name, want.name) << c.kind;
      EXPECT_EQ(got.size, want.size) << c.kind;
      EXPECT_EQ(got.bold, want.bold) << c.kind;
    }
  }
  EXPECT_EQ(FontOf(&classic, 0).name, sys);
  EXPECT_EQ(FontOf(&cop, 2).name, sys);
}

TEST_F(LookHandlersTest, ThemeFontsOfKindsOneAndThreeAreTwoPointsSmaller) {
  VLookHandler* theme = GetLookHandler(5);
  const FontAnswer k0 = FontOf(theme, 0), k1 = FontOf(theme, 1);
  const FontAnswer k2 = FontOf(theme, 2), k3 = FontOf(theme, 3);
  // The sizes below mean something only if all four fonts were found, so the test stops here
  // otherwise.
  ASSERT_TRUE(k0.found && k1.found && k2.found && k3.found);
  EXPECT_EQ(k1.size, k0.size - 2);
  EXPECT_EQ(k3.size, k2.size - 2);
  EXPECT_EQ(k1.name, k0.name);
  Str255 name{};
  SInt16 size = 0;
  Style style = 0;
  // Kind 0 is the theme's menu title font for the system script, at its full size; kind 1 is the
  // same font two points smaller.
  ASSERT_EQ(GetThemeFont(kThemeMenuTitleFont, GetSystemScript(), name, &size, &style), noErr);
  EXPECT_EQ(k0.size, size);
  EXPECT_FALSE(FontOf(theme, 8).found);

  // Before system 10 the theme look names the Cop look's fonts.
  platform::sim::SetGestalt('sysv', 0x0922);
  // The same handler object now answers differently, so the system version must not be remembered
  // from the earlier calls. 0x0922 stands for 9.2.2, and 9 bold is the Cop look's answer for kind
  // 1.
  EXPECT_EQ(FontOf(theme, 1).size, 9);
  EXPECT_TRUE(FontOf(theme, 1).bold);
}

TEST_F(LookHandlersTest, MetricsOfEachLook) {
  VMacLookHandler classic;
  VWinLookHandler windows;
  VLookHandler* theme = GetLookHandler(6);
  // The scroll bar width is asked of the theme rather than written down, because the theme's kinds
  // 2, 3 and 5 must follow it.
  SInt32 width = 0;
  ASSERT_EQ(GetThemeMetric(kThemeMetricScrollBarWidth, &width), noErr);
  struct Case {
    SInt32 kind, classic, windows, theme;
  } cases[] = {
      {0, 0, 1, 1},       {2, 16, 16, width}, {3, 16, 10, width}, {4, 0, 0, 0},
      {5, 16, 16, width}, {6, 0, 0, 1},       {7, 16, 16, 24},    {9, 16, 16, 22},
      {10, 18, 18, 18},   {11, 12, 12, 13},   {12, 0, 17, 18},    {13, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classic.GetMetric(c.kind), c.classic) << c.kind;
    EXPECT_EQ(windows.GetMetric(c.kind), c.windows) << c.kind;
    EXPECT_EQ(theme->GetMetric(c.kind), c.theme) << c.kind;
  }
  // The style is changed only after the loop, whose row for kind 4 expects 0. With the arrows
  // together at the lower right the answer becomes 1.
  platform::sim::SetThemeScrollBarArrowStyle(kThemeScrollBarArrowsLowerRight);
  EXPECT_EQ(theme->GetMetric(4), 1);
}

TEST_F(LookHandlersTest, ThemeMetricsWhenTheThemeCallFails) {
  VLookHandler* theme = GetLookHandler(4);
  platform::sim::SetThemeMetricsFail(true);
  EXPECT_EQ(theme->GetMetric(11), 13);
  // Kind 12 shows that the fallback is used: it is 17 here but 18 when the theme answers. Kind 11
  // is 13 either way.
  EXPECT_EQ(theme->GetMetric(12), 17);
  // Other kinds pass on what the failing call left.
  EXPECT_EQ(theme->GetMetric(2), 0);
}

}  // namespace
}  // namespace looks::test
