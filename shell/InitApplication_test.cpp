/*
 * Runs application start-up against small resource files written to a scratch folder and checks
 * the program-wide state it leaves. A test opens its resources first, reads the settings if it
 * needs them, then calls InitApplication and looks at the globals. The settings have to be read
 * before start-up, which only copies values from the last read. The bit masks and the pattern
 * table are also tested by calling their functions directly. Since the state is shared by the
 * process, the fixture resets it around its tests.
 */
#include "shell/InitApplication.h"

#include <gtest/gtest.h>

#include <tuple>

#include "framework/system/CachedBitmaps.h"
#include "framework/system/LowMemoryHandler.h"
#include "framework/system/ScrapFunctions.h"
#include "framework/system/TextSettings.h"
#include "platform/Resources.h"
#include "platform/Scrap.h"
#include "platform/draw/PixelTypes.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ErrorReporting.h"
#include "shell/ExtensionResFiles.h"
#include "shell/OffscreenDrawing.h"
#include "shell/ProcessContextTable.h"
#include "shell/ResetForTests.h"

namespace shell {
namespace {

// PtrToHand makes the handle and copies the bytes into it, so the vector may go away on return.
Handle Bytes(std::vector<UInt8> bytes) {
  Handle h = nullptr;
  PtrToHand(bytes.data(), &h, Size(bytes.size()));
  return h;
}

// 'INT4' 0: seventeen 16-bit settings, setting n holding 100 + n.
Handle Settings() {
  std::vector<UInt8> bytes;
  for (int n = 1; n <= 17; ++n) {
    // High byte first: setting 1 is stored as 0, 101 and reads back as 101.
    bytes.push_back(0);
    bytes.push_back(UInt8(100 + n));
  }
  return Bytes(bytes);
}

class InitApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetApplicationGlobals();
    ResetApplicationSteps();
    // A folder that no test creates, so extension files cannot add resources above the ones a test
    // writes.
    SetExtensionsFolder(FSRef{folder_.Path("no extensions")});
  }
  void TearDown() override {
    platform::CloseAllResFiles();
    ResetLowMemoryHandler();
    SetExtensionsFolder(FSRef{"/nonexistent"});
    ResetForTests();
  }
  // InitApplication takes the current resource file as the application's own when none is set yet,
  // so this has to run before it. The helper returns void because a failing ASSERT_GT returns from
  // the function it stands in.
  void OpenApplicationResources(std::vector<test::TestResource> resources) {
    folder_.WriteResourceFile("app.rsrc", resources);
    ASSERT_GT(platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm), 0);
  }
  test::ScratchFolder folder_;
};

TEST_F(InitApplicationTest, SettingsComeFromTheApplicationsResources) {
  // 'COM#' 8 holds eleven bytes where start-up takes ten, so the 11 must be dropped. 'w2mT' 128
  // holds three, so the tokenizer settings from index 3 on keep their zeros. The second plug-in
  // folder name has 16 characters, below the cut at 33, and stays whole.
  OpenApplicationResources({
      {'INT4', 0, Settings()},
      {'COM#', 8, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
      {'w2mT', 128, Bytes({9, 8, 7})},
      {'STR#', 8, test::MakeStringList({"a", "b", "c"})},
      {'STR#', 104, test::MakeStringList({"x", "y"})},
      {'STR#', 10135, test::MakeStringList({"", "Windows plug-ins"})},
      {'Q7K#', 100, test::MakeStringList({"Answer:42"})},
  });
  ReadApplicationSettings();
  InitApplication();
  const ApplicationGlobals& app = AppGlobals();
  EXPECT_EQ(app.interfaceFonts, (std::array<SInt16, 5>{101, 102, 103, 104, 105}));
  EXPECT_EQ(app.dateTimeSettings, (std::array<SInt16, 3>{115, 116, 117}));
  EXPECT_EQ(app.displayFormats, (std::array<SInt16, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(app.tokenizerSettings[0], 9);
  EXPECT_EQ(app.tokenizerSettings[2], 7);
  EXPECT_EQ(app.tokenizerSettings[3], 0);
  EXPECT_EQ(app.mainStringCount, 3);
  EXPECT_EQ(app.symbolStringCount, 2);
  EXPECT_EQ(app.pluginFolderMac, "ZorO7Z") << "an empty item keeps the default";
  EXPECT_EQ(app.pluginFolderWin, "Windows plug-ins");
  ASSERT_NE(FindConstant("Answer"), nullptr);
  // The 'Q7K#' item "Answer:42" becomes a constant named Answer with the value 42.
  EXPECT_EQ(FindConstant("Answer")->longint, 42);
  EXPECT_EQ(app.creator, OSType('Q706'));
  EXPECT_EQ(app.versionWord, 0xF0010805u);
  EXPECT_EQ(app.cacheReserve, 65536);
  EXPECT_EQ(app.webTimeout, 18000);
  EXPECT_EQ(ErrorReports().errorDialogsOn, 1);
  EXPECT_NE(app.valueScratch, nullptr);
  EXPECT_EQ(GetContextCount(), 0);
}

TEST_F(InitApplicationTest, MissingResourcesLeaveTheDefaults) {
  OpenApplicationResources({{'INT4', 0, Bytes({0, 7})}});  // short: padded with zeros
  ReadApplicationSettings();
  TextSettings().doubleByteScriptActive = 1;  // left over: start-up sets it from 'Scrp' 128
  InitApplication();
  const ApplicationGlobals& app = AppGlobals();
  EXPECT_EQ(TextSettings().doubleByteScriptActive, 0);
  // The one word present is setting 1. The settings are cleared before they are read, so the
  // others are 0.
  EXPECT_EQ(app.interfaceFonts, (std::array<SInt16, 5>{7, 0, 0, 0, 0}));
  EXPECT_EQ(app.displayFormats, (std::array<SInt16, 10>{}));
  EXPECT_EQ(app.tokenizerSettings[0], 0);
  EXPECT_EQ(app.pluginFolderMac, "ZorO7Z");
  EXPECT_EQ(app.pluginFolderWin, "WinQ7X");
  // The default that start-up passes to ReadPreferencesFileWord.
  EXPECT_EQ(app.sortOrderPreference, 0x4444);
  EXPECT_EQ(app.doubleByteScript, 0);
  EXPECT_TRUE(ConstantsTable().empty());
  // 0 and 18 lie just outside the valid positions 1 to 17.
  EXPECT_EQ(ApplicationSetting(0), 0);
  EXPECT_EQ(ApplicationSetting(18), 0);
}

// Step 22: a server draws no window through a buffer, whatever was asked
// before; the cache of interface bitmaps exists from then on.
TEST_F(InitApplicationTest, StartUpTurnsDoubleBufferingOffAndMakesTheBitmapCache) {
  OpenApplicationResources({});
  // Another mode is set first, so the mode seen afterwards must come from start-up and not from
  // the initial state.
  SetOffscreenDrawingMode(kOffscreenModeTemporary);
  InitApplication();
  EXPECT_EQ(GetOffscreenDrawingMode(), kOffscreenModeOff);
  EXPECT_NE(ResBitmapCache(), nullptr);
}

// Start-up takes the clipboard's reference, so only later replacements count
// as changes.
TEST_F(InitApplicationTest, StartUpTakesTheClipboardsReference) {
  OpenApplicationResources({});
  platform::sim::ReplaceScrapFromOutside({{'TEXT', {'a'}}});
  InitApplication();
  EXPECT_FALSE(ScrapChangedSinceRef());
  platform::sim::ReplaceScrapFromOutside({{'TEXT', {'b'}}});
  EXPECT_TRUE(ScrapChangedSinceRef());
  // Keeps this test's clipboard text from reaching later tests.
  platform::sim::ResetScrap();
}

// A recorder takes the place of every step, and the expected order is that of the enum itself. A
// new step must therefore stand in StartupStep at the place where InitApplication runs it, and
// must run exactly once.
TEST_F(InitApplicationTest, OtherSubsystemsStartInTheirOrder) {
  OpenApplicationResources({});
  std::vector<StartupStep> order;
  for (int s = 0; s < int(StartupStep::kCount); ++s)
    SetStartupStep(StartupStep(s), [&order, s] { order.push_back(StartupStep(s)); });
  InitApplication();
  std::vector<StartupStep> expected;
  for (int s = 0; s < int(StartupStep::kCount); ++s) expected.push_back(StartupStep(s));
  EXPECT_EQ(order, expected);
}

// Entry i of the low table has its top i bits clear: for 8, 0xFFFFFFFF shifted right gives
// 0x00FFFFFF, and the complement keeps just the top 8 bits. Entries 0 and 31 are the ends of the
// table.
TEST(BitMasks, LowAndHighMasksComplementEachOther) {
  FillBitMaskTables();
  const ApplicationGlobals& app = AppGlobals();
  struct Case {
    int i;
    UInt32 low, high;
  };
  for (const Case& c : {Case{0, 0xFFFFFFFF, 0}, Case{1, 0x7FFFFFFF, 0x80000000},
                        Case{8, 0x00FFFFFF, 0xFF000000}, Case{31, 1, 0xFFFFFFFE}}) {
    EXPECT_EQ(app.lowMasks[size_t(c.i)], c.low) << c.i;
    EXPECT_EQ(app.highMasks[size_t(c.i)], c.high) << c.i;
  }
}

// 'PAT#' 0 gives the pattern table as many patterns as it holds (the count
// word believed only as far as the bytes go); the triangles are rebuilt, not
// leaked, by a second start, and killed at the end.
TEST_F(InitApplicationTest, SystemPatternsAndTrianglesAreMadeAtStartUp) {
  // The number copied is the least of the count word, the patterns held and the 36 places. With a
  // count word of 36 and 5 patterns the resource has 42 bytes, and (42 - 2) / 8 = 5 are copied.
  struct Case {
    const char* what;
    UInt16 countWord;
    int patternsHeld;
    int expectedCopied;
  };
  const Case cases[] = {
      {"all 36", 36, 36, 36},
      {"a count word past the bytes", 36, 5, 5},
      {"a short count word", 3, 36, 3},
      {"more than the table holds", 40, 40, 36},
  };
  int file = 0;
  for (const Case& c : cases) {
    std::vector<UInt8> bytes = {UInt8(c.countWord >> 8), UInt8(c.countWord)};
    // The row values wrap at 256, first at pattern 31, row 7, where 256 becomes 0; the check below
    // makes the same cast.
    for (int p = 0; p < c.patternsHeld; ++p)
      for (int row = 0; row < 8; ++row) bytes.push_back(UInt8(p * 8 + row + 1));
    const std::string name = "pat" + std::to_string(++file) + ".rsrc";
    folder_.WriteResourceFile(name, {{'PAT#', 0, Bytes(bytes)}});
    const SInt16 ref = platform::OpenResFileAtPath(folder_.Path(name), fsRdPerm);
    ASSERT_GT(ref, 0);
    AppGlobals().applicationResFile = ref;
    CopySystemPatterns();
    const auto& patterns = AppGlobals().systemPatterns;
    // Looks at the whole table, because CopySystemPatterns must clear it first: otherwise the
    // second case would still show patterns 5 to 35 of the first.
    for (int p = 0; p < 36; ++p)
      for (int row = 0; row < 8; ++row)
        ASSERT_EQ(patterns[size_t(p)][size_t(row)],
                  p < c.expectedCopied ? UInt8(p * 8 + row + 1) : 0)
            << c.what << ": pattern " << p << " row " << row;
    CloseResFile(ref);
  }

  OpenApplicationResources({{'INT4', 0, Bytes({0, 7})}});
  InitApplication();
  InitApplication();  // a second start replaces the triangles
  struct Triangle {
    std::array<Point, 3> points;
    Rect box;
  };
  // A Point begins with v and a Rect runs top, left, bottom, right. The first triangle has v
  // values 5, 0, 10 and h values 0, 5, 5, which gives the box 0, 0, 10, 5.
  const Triangle expected[2] = {
      {{Point{5, 0}, Point{0, 5}, Point{10, 5}}, Rect{0, 0, 10, 5}},
      {{Point{5, 0}, Point{0, 5}, Point{5, 10}}, Rect{0, 0, 5, 10}},
  };
  for (int t = 0; t < 2; ++t) {
    auto poly = reinterpret_cast<PolyHandle>(AppGlobals().triangles[size_t(t)]);
    ASSERT_NE(poly, nullptr);
    // 2 bytes of size and 8 of bounding box come before the points, at 4 bytes each: 22 in all.
    EXPECT_EQ((*poly)->polySize, 10 + 3 * 4);
    EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(poly)), (*poly)->polySize);
    const Rect& box = (*poly)->polyBBox;
    EXPECT_EQ(std::make_tuple(box.top, box.left, box.bottom, box.right),
              std::make_tuple(expected[t].box.top, expected[t].box.left, expected[t].box.bottom,
                              expected[t].box.right));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ((*poly)->polyPoints[i].v, expected[t].points[size_t(i)].v) << t << "," << i;
      EXPECT_EQ((*poly)->polyPoints[i].h, expected[t].points[size_t(i)].h) << t << "," << i;
    }
  }
  KillTrianglePolygons();
  // A killed slot is set to null, so a later kill or rebuild does not dispose it again.
  EXPECT_EQ(AppGlobals().triangles[0], nullptr);
}

}  // namespace
}  // namespace shell
