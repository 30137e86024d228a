/*
 * Checks the toolbox helpers against the platform layer's simulated input, real resource and data
 * files, and a port made for the test. Colour cases install a small grey palette in a temporary
 * resource file, so the expected values can be worked out from the entry number. The helpers cache
 * the palette globally, so the fixture forgets it after each test, and a test that installs one
 * after a lookup must forget the old answer first.
 */
#include "framework/ui/ToolboxHelpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "framework/system/DrawingUtilities.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/InterfaceColors.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Palettes.h"
#include "platform/draw/QuickDraw.h"

namespace {

class ToolboxHelpersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::sim::ResetInputState();
    // The cache outlives the fixture; left alone, the next test would see this one's palette, or
    // its remembered absence.
    ForgetApplicationPalette();
    if (paletteFile_ > 0) CloseResFile(paletteFile_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // An application palette of `count` entries whose entry i is grey i*16.
  void InstallPalette(int count) {
    // The process id keeps test runs going on at the same time from sharing one file.
    path_ = platform::test::TempRoot() + "/q7-palette-" + std::to_string(::getpid());
    ::unlink(path_.c_str());
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    paletteFile_ = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    // A 16-byte header that starts with the entry count, then 16 bytes per entry with red, green
    // and blue as its first three 16-bit values. The bytes the loop does not write stay zero.
    Handle h = NewHandleClear(16 + 16 * count);
    platform::WriteBE16(*h, UInt16(count));
    // Entry 3 is 3 * 16 = 0x30, stored as 0x3030 and packed as 0x303030. The count must not exceed
    // 16: entry 16 would need 0x10100, which does not fit in 16 bits.
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < 3; ++c)
        platform::WriteBE16(*h + 16 + 16 * i + 2 * c, UInt16(i * 16 * 0x101));
    // From here on the handle belongs to the resource file, so it is not disposed of here.
    AddResource(h, kPaletteResType, kApplicationPaletteID, nullptr);
  }
  std::string path_;
  SInt16 paletteFile_ = 0;
};

TEST_F(ToolboxHelpersTest, ColourCodesGivePackedColours) {
  // Installed before the first lookup, because that lookup's answer is cached.
  InstallPalette(16);
  struct {
    SInt16 fore, back;
    SInt32 foreColor, backColor;
  } cases[] = {
      {2, 1, 0xDD0806, 0x000000},  // background 1 is black
      {0, 0, 0x000000, 0xFFFFFF},  // background 0 is white
      {1000, 1001, -1, -2},        // automatic
      {256 + 3, 7, 0x303030, 0xFCF305},
      {300, 256 + 15, 0xF0F0F0, 0xF0F0F0},  // past the end: the last entry
      {4, 5, 0x0000D4, 0x02ABEA},
  };
  for (const auto& c : cases) {
    PackedColor f, b;
    GetPaletteColor(c.fore, c.back, &f, &b);
    EXPECT_EQ(SInt32(f), c.foreColor) << c.fore;
    EXPECT_EQ(SInt32(b), c.backColor) << c.back;
  }
}

// The port's colours after SetForeBackColors, as 0x00RRGGBB.
struct PortColors {
  SInt32 fore, back;
};
PortColors SetAndRead(SInt16 fore, SInt16 back) {
  // A start colour that no case expects from a valid code: it packs to 0x121212, so a code that
  // leaves the port alone shows up as that value.
  RGBColor start{0x1234, 0x1234, 0x1234};
  RGBForeColor(&start);
  RGBBackColor(&start);
  SetForeBackColors(fore, back);
  RGBColor f, b;
  GetForeColor(&f);
  GetBackColor(&b);
  return {SInt32(RGBColorToLong(f)), SInt32(RGBColorToLong(b))};
}

TEST_F(ToolboxHelpersTest, ColourCodesSetThePortsColours) {
  framework::ResetForTests();
  // Static, so that the hook's lambda can read it without a capture and each case can change it.
  static SInt16 look = -1;
  DrawingUtilityHooks().databaseLookByte = [] { return look; };
  platform::sim::ResetPalettes();
  // The colour calls act on the current port, so the test makes one of its own.
  CGrafPtr port = CreateNewPort();
  SetPort(port);
  struct Case {
    SInt16 fore, back, look;
    bool palette;
    SInt32 foreColor, backColor;
  } cases[] = {
      {0, 0, -1, false, 0x000000, 0xFFFFFF},  // background 0 is white
      {1, 1, -1, false, 0xFFFFFF, 0x000000},  // and 1 black
      // The classic constants' own colours.
      {2, 7, -1, false, 0xFF0000, 0xFFFF00},
      {1000, 1001, -1, false, 0x000000, 0xFFFFFF},  // text on white
      {1000, 1001, 3, false, 0x000000, 0xDDDDDD},   // the face behind the text
      {8, -5, -1, false, 0x121212, 0x121212},       // no colour: unchanged
      // Without 'pltt' 1010 the Palette Manager's standard table: entry 0
      // white, 215 the first red of the ramps, 255 black (from 512 on).
      {256, 256 + 215, -1, false, 0xFFFFFF, 0xEE0000},
      {600, 256 + 255, -1, false, 0x000000, 0x000000},
      // With it, its entries; past its end, the last.
      {256 + 3, 256 + 15, -1, true, 0x303030, 0xF0F0F0},
      {300, 700, -1, true, 0xF0F0F0, 0xF0F0F0},
  };
  for (const Case& c : cases) {
    // Once installed the palette stays for the cases that follow, so those that need none must
    // come first in the table.
    if (c.palette && paletteFile_ <= 0) {
      InstallPalette(16);
      // The earlier cases made the helpers remember that there is no palette; without this the new
      // one would not be found.
      ForgetApplicationPalette();
    }
    look = c.look;
    const PortColors got = SetAndRead(c.fore, c.back);
    EXPECT_EQ(got.fore, c.foreColor) << c.fore << "/" << c.back;
    EXPECT_EQ(got.back, c.backColor) << c.fore << "/" << c.back;
  }
  // The port is taken out of use before it is disposed of, so the current port never points to a
  // freed one.
  SetPort(nullptr);
  DisposePort(port);
  platform::sim::ResetPalettes();
  framework::ResetForTests();
}

TEST_F(ToolboxHelpersTest, SwallowEventHandlesEveryEvent) {
  EXPECT_EQ(SwallowEvent(nullptr, nullptr, nullptr), noErr);
}

TEST_F(ToolboxHelpersTest, WithoutAPalettePaletteCodesAreBlack) {
  PackedColor f, b;
  // Packed colours fall back to black here, unlike SetForeBackColors, where code 256 without a
  // palette gives the standard table's white.
  GetPaletteColor(300, 256, &f, &b);
  EXPECT_EQ(SInt32(f), 0);
  EXPECT_EQ(SInt32(b), 0);
}

TEST_F(ToolboxHelpersTest, PackedColoursRoundTrip) {
  RGBColor c;
  LongToRGBColor(PackedColor(0x00FF8000), &c);
  EXPECT_EQ(c.red, 0xFFFF);
  // 0x80 * 0x101 = 0x8080, whose high byte gives 0x80 back.
  EXPECT_EQ(c.green, 0x8080);
  EXPECT_EQ(c.blue, 0x0000);
  EXPECT_EQ(SInt32(RGBColorToLong(c)), 0x00FF8000);
}

TEST_F(ToolboxHelpersTest, ModifierKeysReadTheKeyMap) {
  EXPECT_FALSE(IsCommandKeyDown());
  platform::sim::SetKeyDown(kCommandKeyCode, true);
  platform::sim::SetKeyDown(kControlKeyCode, true);
  EXPECT_TRUE(IsCommandKeyDown());
  EXPECT_FALSE(IsShiftKeyDown());
  EXPECT_FALSE(IsOptionKeyDown());
  EXPECT_TRUE(IsControlKeyDown());
  EXPECT_FALSE(StillDown());
  // A Point lists v before h, hence 60 for p.h and 50 for p.v below. No window is passed, so the
  // position stays global.
  platform::sim::SetMouse(Point{50, 60}, true);
  Point p{0, 0};
  EXPECT_TRUE(StillDownAt(nullptr, &p));
  EXPECT_EQ(p.h, 60);
  EXPECT_EQ(p.v, 50);
}

// --- tracking: the button's release ---
TEST_F(ToolboxHelpersTest, WaitMouseUpFollowsThePathAndTakesTheReleasesEvent) {
  // Two steps with the button held: the first two calls answer true and the third finds the path
  // at its end.
  platform::sim::QueueMousePath({{Point{5, 5}, true, 0}, {Point{6, 6}, true, 0}});
  EXPECT_TRUE(platform::MouseInputPending());
  EXPECT_TRUE(WaitMouseUp());
  EXPECT_TRUE(WaitMouseUp());
  // The release: the path's end lets the button go, and a mouse-up waiting
  // in the queue is taken with it; other events stay.
  ASSERT_EQ(PostEvent(mouseUp, 0), noErr);
  // Shows that only mouse-ups are flushed: this event must still be there afterwards.
  ASSERT_EQ(PostEvent(keyDown, 'a'), noErr);
  EXPECT_FALSE(WaitMouseUp());
  EXPECT_FALSE(platform::MouseInputPending());
  EventRecord event;
  EXPECT_FALSE(EventAvail(mUpMask, &event));
  EXPECT_TRUE(EventAvail(keyDownMask, &event));
  FlushEvents(everyEvent, 0);
  // A button held with no path behind it is held, but no input is coming.
  platform::sim::SetMouse(Point{1, 1}, true);
  EXPECT_TRUE(WaitMouseUp());
  EXPECT_FALSE(platform::MouseInputPending());
  platform::sim::ResetInputState();
}
// --- end tracking ---

TEST_F(ToolboxHelpersTest, GetForkEOFLeavesTheMarkWhereItWas) {
  const std::string posix =
      platform::test::TempRoot() + "/q7-forkeof-" + std::to_string(::getpid());
  ::unlink(posix.c_str());
  FSRef ref{posix};
  ASSERT_EQ(FSCreateFile(ref, 0, 0), noErr);
  SInt16 refNum = 0;
  ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &refNum), noErr);
  SInt32 count = 100;
  char data[100] = {};
  ASSERT_EQ(FSWrite(refNum, &count, data), noErr);
  // Writing left the mark at 100, the end of the file. At 30 it is neither at the start nor at the
  // end, so a mark that was not put back would be noticed.
  SetFileMark(refNum, fsFromStart, 30);
  SInt32 size = 0, mark = 0;
  EXPECT_EQ(GetForkEOF(refNum, &size), noErr);
  EXPECT_EQ(size, 100);
  GetFileMark(refNum, &mark);
  EXPECT_EQ(mark, 30);
  // The null check comes before any file call.
  EXPECT_EQ(GetForkEOF(refNum, nullptr), paramErr);
  EXPECT_EQ(FSClose(refNum), noErr);
  ::unlink(posix.c_str());
}

TEST_F(ToolboxHelpersTest, PathTextsOfFilesFullAndRelative) {
  auto text = [](const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  };
  const FSRef folder{"/srv/db"};
  // Taken from the platform rather than spelled out, so the cases do not depend on how a colon
  // path begins.
  const std::string base = FSRefGetColonPath(folder);
  struct Case {
    const char* name;
    std::string file;
    std::string full, relative;
  };
  // With its leading colon the relative path is 251 characters and fits, while the folder's path
  // in front pushes the full one past 255.
  const std::string longName(250, 'x');
  const Case cases[] = {
      {"inside the folder", "/srv/db/Base.Q7B", base + ":Base.Q7B", ":Base.Q7B"},
      {"two levels down", "/srv/db/logs/a.log", base + ":logs:a.log", ":logs:a.log"},
      {"a sibling that starts alike", "/srv/db2/Base.Q7B",
       FSRefGetColonPath(FSRef{"/srv/db2/Base.Q7B"}),
       FSRefGetColonPath(FSRef{"/srv/db2/Base.Q7B"})},
      {"the folder itself", "/srv/db", base, base},
      {"too long for a length byte", "/srv/db/" + longName, "", ":" + longName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Str255 out;
    FileSpecToPathText(out, FSRef{c.file});
    EXPECT_EQ(text(out), c.full);
    FileSpecToRelativePathText(out, FSRef{c.file}, folder);
    EXPECT_EQ(text(out), c.relative);
  }
  // Starts with text in it, so the check proves that the length byte is really cleared.
  Str255 out = {3, 'a', 'b', 'c'};
  FileSpecToPathText(out, FSRef{});
  EXPECT_EQ(out[0], 0) << "no path, no text";
}

TEST_F(ToolboxHelpersTest, GuardNeverGoesBelowZero) {
  // Starts with an unmatched end: had it counted to -1, the two begins below would give 1 instead
  // of 2.
  EndGuardedSection();
  EXPECT_EQ(RecordCallGuard(), 0);
  BeginGuardedSection();
  BeginGuardedSection();
  EXPECT_EQ(RecordCallGuard(), 2);
  EndGuardedSection();
  EndGuardedSection();
  EXPECT_EQ(RecordCallGuard(), 0);
}

}  // namespace
