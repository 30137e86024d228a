// The drawing utilities: font numbers as forms set them, the look colours
// of database look byte 3 and the standard colours, packed colours, saved
// colours, the standard patterns, text cut with an ellipsis, and the bridges
// that draw nothing until an appearance handler is hooked in.
#include "framework/system/DrawingUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/PrintPortAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Palettes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/TextWorldForTests.h"

namespace {

// Runs the reserved numbers and several ordinary ones, including a negative one, through both the
// setter and the query, which must agree.
TEST(SetTextFontMapped, TheReservedNumbersTakeTheThemeFontsFamiliesAndOthersPass) {
  // Drops numbers remembered from earlier tests, so the first reserved font here has to trigger
  // the lookup itself.
  framework::ResetMappedFontNumbersForTests();
  // The theme's system and application fonts are the sans family, by name.
  constexpr SInt16 kSans = 3;
  struct Case {
    SInt16 font, expected;
  } cases[] = {
      {systemFont, kSans},
      {applicationFont, kSans},
      {4, 4},
      {20, 20},
      {kTestFontFamily, kTestFontFamily},
      {-5, -5},
      {2, 2},
  };
  GrafPtr outer = nullptr;
  GetPort(&outer);
  CGrafPtr port = CreateNewPort();
  ASSERT_NE(port, nullptr);
  SetPort(port);
  for (const Case& c : cases) {
    // A number that no case expects, so a call that left the port's font alone would fail the
    // check.
    TextFont(99);
    SetTextFontMapped(c.font);
    EXPECT_EQ(GetPortTextFont(port), c.expected) << c.font;
    EXPECT_EQ(MappedFontNumber(c.font), c.expected) << c.font;
  }
  // The port is made non-current before it is disposed of, so the current port never points at
  // freed memory.
  SetPort(outer);
  DisposePort(port);
  framework::ResetMappedFontNumbersForTests();
}

std::tuple<UInt16, UInt16, UInt16> Rgb(const RGBColor& c) { return {c.red, c.green, c.blue}; }

// A scratch resource file, current, holding the 'RGB ' colours given; and
// the database look byte the tests choose.
class LookColorsTest : public ::testing::Test {
 protected:
  // Static because the hook is a plain function pointer: its lambda can capture nothing and must
  // read the value from here.
  static inline SInt16 lookByte = -1;
  void SetUp() override {
    framework::ResetForTests();
    DrawingUtilityHooks().databaseLookByte = [] { return lookByte; };
    // The process number in the name keeps test processes running at the same time from sharing a
    // file.
    path_ = (std::filesystem::path(testing::TempDir()) /
             ("lookcolors-" + std::to_string(::getpid()) + ".rsrc"))
                .string();
    std::filesystem::remove(path_);
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    file_ = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    ASSERT_GT(file_, 0);
    // AddResource writes to the current file, so AddColor depends on this call.
    UseResFile(file_);
  }
  void TearDown() override {
    CloseResFile(file_);
    std::filesystem::remove(path_);
    framework::ResetForTests();
    // The static outlives the fixture; without this the next test would start with the look byte
    // of the last one.
    lookByte = -1;
  }
  static void AddColor(SInt16 id, RGBColor c) {
    // Exactly the six bytes ReadLookColors demands, high byte first. AddResource turns the handle
    // into a resource owned by the file, so it is not disposed of here.
    Handle h = NewHandle(6);
    platform::WriteBE16(*h, c.red);
    platform::WriteBE16(*h + 2, c.green);
    platform::WriteBE16(*h + 4, c.blue);
    AddResource(h, kLookColorResType, id, nullptr);
  }
  static void AddAllColors() {
    AddColor(0, kHighlight);
    AddColor(1, kMidShadow);
    AddColor(2, kShadow);
  }
  // Each component repeats one byte, so packing loses nothing, and the nine values all differ, so
  // a swapped colour or component shows.
  static constexpr RGBColor kHighlight{0x1111, 0x2222, 0x3333};
  static constexpr RGBColor kMidShadow{0x4444, 0x5555, 0x6666};
  static constexpr RGBColor kShadow{0x7777, 0x8888, 0x9999};
  std::string path_;
  SInt16 file_ = -1;
};

// Follows one full cycle: install, install again without the resource, restore, and install once
// more.
TEST_F(LookColorsTest, LookByteThreeInstallsTheColoursReadOnceAndOtherBytesRestoreThem) {
  AddAllColors();
  // A copy, not a reference, because the installation changes the set in place.
  const InterfaceColorSet startup = InterfaceColors();
  const PackedRGB face = GetStandardColorPacked(2);
  lookByte = 3;
  ApplyDatabaseLookColors();
  EXPECT_EQ(Rgb(InterfaceColors().highlight), Rgb(kHighlight));
  EXPECT_EQ(Rgb(InterfaceColors().midShadow), Rgb(kMidShadow));
  EXPECT_EQ(Rgb(InterfaceColors().shadow), Rgb(kShadow));
  // Red 0x11 sits in the lowest byte and blue 0x33 in the highest, which reads as 0x332211.
  EXPECT_EQ(GetStandardColorPacked(2), PackedRGB(0x332211));
  // Entry 1 takes 'RGB ' 1 like entry 5, not the shadow's 'RGB ' 2.
  EXPECT_EQ(GetStandardColorPacked(1), PackedRGB(0x665544));
  EXPECT_EQ(GetStandardColorPacked(5), PackedRGB(0x665544));
  // Light has no look colour, so its entry must come through the installation unchanged.
  EXPECT_EQ(GetStandardColorPacked(3), PackedRGB(0xFFFFFF));

  // The second installation does not read the resources again.
  RemoveResource(GetResource(kLookColorResType, 0));
  // Colour 0 is gone from the file by now, so a second read would fail; the highlight has to come
  // from the remembered copy.
  ApplyDatabaseLookColors();
  EXPECT_EQ(Rgb(InterfaceColors().highlight), Rgb(kHighlight));

  lookByte = 2;
  ApplyDatabaseLookColors();
  EXPECT_EQ(Rgb(InterfaceColors().highlight), Rgb(startup.highlight));
  EXPECT_EQ(Rgb(InterfaceColors().midShadow), Rgb(startup.midShadow));
  EXPECT_EQ(Rgb(InterfaceColors().shadow), Rgb(startup.shadow));
  EXPECT_EQ(GetStandardColorPacked(2), face);
  // Entry 1 must return to the start-up shadow, although the installation had given it the mid
  // shadow.
  EXPECT_EQ(GetStandardColorPacked(1), PackedRGB(0x888888));

  // Installing again after the restore needs no resource either.
  InstallLookColors();
  EXPECT_EQ(Rgb(InterfaceColors().shadow), Rgb(kShadow));
}

// Colour 1 is left out on purpose: colour 0 is read successfully before the failure, yet the
// highlight must not change. The three go in together or not at all.
TEST_F(LookColorsTest, AMissingColourInstallsNothingAndTheStartupColoursStay) {
  AddColor(0, kHighlight);
  AddColor(2, kShadow);
  const InterfaceColorSet startup = InterfaceColors();
  lookByte = 3;
  ApplyDatabaseLookColors();
  // The second call takes the path where the resources were already tried and found wanting.
  ApplyDatabaseLookColors();
  EXPECT_EQ(Rgb(InterfaceColors().highlight), Rgb(startup.highlight));
  EXPECT_EQ(Rgb(InterfaceColors().shadow), Rgb(startup.shadow));
  EXPECT_EQ(GetStandardColorPacked(2), PackedRGB(0xDDDDDD));
  // Nothing was installed, so this must do nothing; writing back the empty saved fields would
  // blacken the highlight.
  RestoreDefaultColors();
  EXPECT_EQ(Rgb(InterfaceColors().highlight), Rgb(startup.highlight));
}

TEST_F(LookColorsTest, FaceBackgroundFollowsTheLookByteUnlessTheProcessDrawsPlain) {
  static bool plain = false;
  DrawingUtilityHooks().processDrawsPlainColors = [] { return plain; };
  // The plain flag takes away the face background for looks 2 and 3 but never the look itself;
  // look 4 counts as a look without a face background.
  struct Case {
    SInt16 look;
    bool plain, face, hasLook;
  } cases[] = {
      {-1, false, false, false}, {0, false, false, false}, {1, false, false, true},
      {2, false, true, true},    {3, false, true, true},   {3, true, false, true},
      {2, true, false, true},    {4, false, false, true},
  };
  for (const Case& c : cases) {
    lookByte = c.look;
    plain = c.plain;
    EXPECT_EQ(LookUsesFaceBackground(), c.face) << c.look << " " << c.plain;
    EXPECT_EQ(HasDatabaseLook(), c.hasLook) << c.look;
  }
  plain = false;
}

TEST(DrawingUtilityColors, PackedColoursUnpackByteTimes257IntoThePort) {
  framework::ResetForTests();
  CGrafPtr port = CreateNewPort();
  ASSERT_NE(port, nullptr);
  SetPort(port);
  // The bytes from high to low are blue 0x33, green 0x66 and red 0x99. Each is multiplied by 257,
  // so red becomes 0x9999.
  SetForeColorPacked(PackedRGB(0x336699));
  SetBackColorPacked(PackedRGB(0xFF0001));
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  EXPECT_EQ(Rgb(fore), Rgb(RGBColor{0x9999, 0x6666, 0x3333}));
  EXPECT_EQ(Rgb(back), Rgb(RGBColor{0x0101, 0x0000, 0xFFFF}));
  // Green 0x66FF packs to 0x66: the low byte is cut off, not rounded up.
  EXPECT_EQ(PackRGBColor(RGBColor{0x9999, 0x66FF, 0x3300}), PackedRGB(0x336699));
  EXPECT_EQ(GetStandardColorPacked(-1), kNoPackedRGB);
  // With seven entries, 7 is the first index past the end, as -1 is the last one before the start.
  EXPECT_EQ(GetStandardColorPacked(7), kNoPackedRGB);
  EXPECT_EQ(GetStandardColorPacked(0), PackedRGB(0));

  // RestoreColors sets back a colour that differs only in blue.
  ColorSaver saved;
  SaveColors(&saved);
  RGBColor bluer = saved.back;
  // The smallest possible difference, in the last component compared; a check that skipped blue
  // would leave the changed colour in the port.
  bluer.blue = UInt16(bluer.blue - 1);
  RGBBackColor(&bluer);
  RestoreColors(saved);
  GetBackColor(&back);
  EXPECT_EQ(Rgb(back), Rgb(saved.back));

  ResetPenAndColors();
  GetForeColor(&fore);
  GetBackColor(&back);
  EXPECT_EQ(Rgb(fore), Rgb(InterfaceColors().foreground));
  EXPECT_EQ(Rgb(back), Rgb(InterfaceColors().white));
  SetPort(nullptr);
  DisposePort(port);
  framework::ResetForTests();
}

TEST(DrawingUtilityPatterns, CopiesAreEmptyUntilStartupThenQuickDrawsOwn) {
  framework::ResetForTests();
  const Pattern zero{};
  // The getters do not copy on demand, so before InitQDPatterns a caller sees zero bytes.
  EXPECT_EQ(std::memcmp(GetGrayPattern(), &zero, sizeof zero), 0);
  InitQDPatterns();
  Pattern expected;
  struct Case {
    const Pattern* copy;
    const Pattern* (*global)(Pattern*);
  } cases[] = {
      {GetDarkGrayPattern(), GetQDGlobalsDarkGray}, {GetLightGrayPattern(), GetQDGlobalsLightGray},
      {GetGrayPattern(), GetQDGlobalsGray},         {GetBlackPattern(), GetQDGlobalsBlack},
      {GetWhitePattern(), GetQDGlobalsWhite},
  };
  for (const Case& c : cases) {
    c.global(&expected);
    EXPECT_EQ(std::memcmp(c.copy, &expected, sizeof expected), 0);
  }
  // Guards against a false pass in which the patterns all hold the same bytes.
  EXPECT_NE(std::memcmp(GetGrayPattern(), GetBlackPattern(), sizeof(Pattern)), 0);
  framework::ResetForTests();
}

// The numbers are top, left, bottom, right. In {30, 20, 10, 40} only top and bottom trade places,
// which shows that the two directions are handled separately; equal sides stay put.
TEST(DrawingUtilityRects, OrderRectSidesSwapsOnlyReversedSides) {
  struct Case {
    Rect in, out;
  } cases[] = {
      {{10, 20, 30, 40}, {10, 20, 30, 40}}, {{30, 20, 10, 40}, {10, 20, 30, 40}},
      {{10, 40, 30, 20}, {10, 20, 30, 40}}, {{30, 40, 10, 20}, {10, 20, 30, 40}},
      {{5, 5, 5, 5}, {5, 5, 5, 5}},
  };
  for (Case& c : cases) {
    OrderRectSides(&c.in);
    EXPECT_EQ(c.in.top, c.out.top);
    EXPECT_EQ(c.in.left, c.out.left);
    EXPECT_EQ(c.in.bottom, c.out.bottom);
    EXPECT_EQ(c.in.right, c.out.right);
  }
}

// A cut text is drawn in two calls, the prefix and the dots, so the logged pieces are joined
// before they are compared.
std::string DrawnText(CGrafPtr port) {
  std::string all;
  for (const auto& line : platform::test::DrawnLines(port)) all += line.text;
  return all;
}

TEST(DrawingUtilityText, TruncatedTextKeepsTheLongestPrefixThatLeavesRoomForTheEllipsis) {
  GWorldPtr world = platform::test::NewTestFontWorld();
  ASSERT_NE(world, nullptr);
  // The limits are built from measured widths, so the cases hold whatever the font's actual widths
  // are.
  const SInt16 whole = TextWidth("abcdef", 0, 6);
  const SInt16 dots = TextWidth("...", 0, 3);
  const SInt16 abc = TextWidth("abc", 0, 3);
  // With abc + dots the room left is exactly "abc", which still fits; one less pushes it back to
  // "ab". With only the dots' width the room is 0, no character fits and nothing is drawn.
  struct Case {
    const char* text;
    SInt16 width;
    std::string drawn;
  } cases[] = {
      {"abcdef", SInt16(whole + 1), "abcdef"},
      {"abcdef", SInt16(abc + dots), "abc..."},
      {"abcdef", SInt16(abc + dots - 1), "ab..."},
      {"abcdef", dots, ""},
      {"abcdef", 0, ""},
      {"abcdef", -3, ""},
      {"", 100, ""},
  };
  Str255 pascal;
  // Only a text narrower than the width is drawn whole.
  platform::sim::ClearPortDrawLog(world);
  DrawTextTruncated("abcdef", 6, whole);
  EXPECT_NE(DrawnText(world), "abcdef");
  for (const Case& c : cases) {
    // Both entry points must give the same result; for the second the text is rebuilt with its
    // length byte in front.
    for (bool pstring : {false, true}) {
      // The log gathers everything drawn in the port, so it is emptied before each run.
      platform::sim::ClearPortDrawLog(world);
      const SInt16 n = SInt16(std::strlen(c.text));
      if (pstring) {
        pascal[0] = UInt8(n);
        std::memcpy(pascal + 1, c.text, n);
        DrawPStringTruncated(pascal, c.width);
      } else {
        DrawTextTruncated(c.text, n, c.width);
      }
      EXPECT_EQ(DrawnText(world), c.drawn) << c.text << " in " << c.width;
    }
  }
  DisposeGWorld(world);
  platform::sim::ResetPorts();
  platform::sim::ResetFonts();
}

TEST(DrawingUtilityText, CountReturnsCountsCarriageReturnsOnly) {
  // The leading 6 is the length. Of the control characters the three 13s count and the line feed,
  // 10, does not.
  const UInt8 text[] = {6, 'a', 13, 10, 13, 13, 'b'};
  const UInt8 empty[] = {0};
  EXPECT_EQ(CountReturns(text), 3);
  EXPECT_EQ(CountReturns(empty), 0);
}

TEST(DrawingUtilityBridges, DrawNothingWithoutAHandlerAndPassTheDescriptionWhenHooked) {
  framework::ResetForTests();
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  const Rect r{10, 20, 40, 100};
  DrawInterfaceRect(r, nullptr, 1);  // nothing hooked: nothing happens
  // A null description is refused before any field is touched.
  DrawLookGauge(nullptr, 1, 2, 3, 4, 0, nullptr);
  EXPECT_TRUE(platform::sim::PortDrawLog(port).empty());

  // Static for the same reason as the hooks' other data: captureless lambdas fill and read them.
  // Being static, the list is also cleared before use.
  static std::vector<std::pair<SInt32, InterfaceDrawDescription>> drawn;
  static CGrafPtr printing = nullptr;
  drawn.clear();
  DrawingUtilityHooks().drawObject = [](SInt32 look, void*, const InterfaceDrawDescription& d) {
    drawn.push_back({look, d});
    return true;
  };
  CurrentPrintPortAccess().printingPort = [] { return printing; };
  DrawInterfaceRect(r, nullptr, 1);
  // The current port now equals the printing port, which is the condition that sends the next
  // rectangle to look 1.
  printing = port;
  DrawInterfaceRect(r, nullptr, 1);
  printing = nullptr;
  DrawLookRectWithLookColors(r);
  InterfaceDrawDescription gauge;
  SetupLookRect(r, &gauge);
  const UInt8 label[] = {5, 'g', 'a', 'u', 'g', 'e'};
  DrawLookGauge(&gauge, 1, 2, 3, 10, 7, label);
  // Stops the test here if a call is missing, since the checks below index the list up to 3.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].first, 0);
  EXPECT_EQ(drawn[0].second.kind, 11);
  // Width is right minus left, 100 - 20, and height is bottom minus top, 40 - 10.
  EXPECT_EQ(drawn[0].second.width, 80);
  EXPECT_EQ(drawn[0].second.height, 30);
  EXPECT_EQ(drawn[0].second.frame, 1);
  EXPECT_EQ(drawn[1].first, 1);  // the printing port draws in look 1
  EXPECT_EQ(drawn[2].first, 6);
  EXPECT_EQ(drawn[2].second.kind, 1);
  EXPECT_EQ(drawn[3].first, 6);
  EXPECT_EQ(drawn[3].second.width, 80);  // the larger side, both ways
  EXPECT_EQ(drawn[3].second.height, 80);
  EXPECT_EQ(drawn[3].second.maximum, 10.0);
  EXPECT_EQ(drawn[3].second.values[2], 3.0);
  // The length byte of the label must arrive with it, here 5 for "gauge".
  EXPECT_EQ(drawn[3].second.label[0], 5);
  SetPort(nullptr);
  DisposePort(port);
  framework::ResetForTests();
}

using ApplicationLookColors = AppResourcesTest;

TEST_F(ApplicationLookColors, TheApplicationsResourcesHoldTheThreeLookColours) {
  // Called directly, so no database look byte is needed; only the resources decide what is
  // installed.
  InstallLookColors();
  EXPECT_EQ(Rgb(InterfaceColors().highlight), Rgb(RGBColor{0xE8E8, 0xE8E8, 0xF0F0}));
  EXPECT_EQ(Rgb(InterfaceColors().midShadow), Rgb(RGBColor{0xB0B0, 0xB4B4, 0xC0C0}));
  EXPECT_EQ(Rgb(InterfaceColors().shadow), Rgb(RGBColor{0x6F6F, 0x7373, 0x8080}));
}

}  // namespace

// The language's colour numbers are entries of the application's palette
// (without a 'pltt' of the program's, the standard 8-bit table: 0 white,
// 255 black); numbers outside it are its first or last entry.
TEST(DrawingUtilityColors, PaletteColoursPackTheirEntry) {
  framework::ResetForTests();
  platform::sim::ResetPalettes();
  EXPECT_EQ(PackPaletteColor(0), PackedRGB(0xFFFFFF));
  EXPECT_EQ(PackPaletteColor(255), PackedRGB(0));
  // The palette has 256 entries, so -4 is raised to 0 and 4000 lowered to 255.
  EXPECT_EQ(PackPaletteColor(-4), PackPaletteColor(0));
  EXPECT_EQ(PackPaletteColor(4000), PackPaletteColor(255));
  RGBColor entry{0, 0, 0};
  // An entry from the middle is compared with the palette's own answer, so the test does not fix
  // its colour.
  GetEntryColor(GetAppPalette(), 35, &entry);
  EXPECT_EQ(PackPaletteColor(35), PackRGBColor(entry));
  framework::ResetForTests();
}
