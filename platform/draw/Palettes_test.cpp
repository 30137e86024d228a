// The Palette Manager model: the application's palette is the standard
// 8-bit table unless 'pltt' 0 gives one; entries set the port's colours.
#include "platform/draw/Palettes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"

namespace {

// A tuple compares with == and prints its three values when an expectation fails.
std::tuple<UInt16, UInt16, UInt16> Rgb(const RGBColor& c) { return {c.red, c.green, c.blue}; }

// Isolates the tests from state that outlives them: the application palette and the current port
// are global to the process, so each test starts with a fresh palette and port.
class PalettesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetPalettes();
    port_ = CreateNewPort();
    SetPort(port_);
  }
  void TearDown() override {
    platform::sim::ResetPalettes();
    // file_ stays -1 in a test that never calls AddPalette; an opened file is closed before its
    // path is removed.
    if (file_ > 0) CloseResFile(file_);
    if (!path_.empty()) std::filesystem::remove(path_);
    platform::sim::ResetPorts();
  }
  // A resource file holding 'pltt' `id` with `count` in its header and the
  // given entries.
  void AddPalette(SInt16 id, SInt16 count, const std::vector<RGBColor>& entries) {
    // The process id keeps test processes that run at the same time from sharing a file.
    path_ = (std::filesystem::path(testing::TempDir()) /
             ("palettes-" + std::to_string(::getpid()) + ".rsrc"))
                .string();
    std::filesystem::remove(path_);
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    file_ = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    ASSERT_GT(file_, 0);
    // Sixteen header bytes and 16 per entry, cleared because only the count and the colours are
    // written below; entry 1's red lands at offset 32.
    Handle h = NewHandleClear(Size(16 + 16 * entries.size()));
    platform::WriteBE16(*h, UInt16(count));
    for (size_t i = 0; i < entries.size(); ++i) {
      platform::WriteBE16(*h + 16 + 16 * i, entries[i].red);
      platform::WriteBE16(*h + 18 + 16 * i, entries[i].green);
      platform::WriteBE16(*h + 20 + 16 * i, entries[i].blue);
    }
    AddResource(h, kPaletteResourceType, id, nullptr);
  }
  CGrafPtr port_ = nullptr;
  std::string path_;
  SInt16 file_ = -1;
};

TEST_F(PalettesTest, WithoutAResourceTheApplicationPaletteIsTheStandardTable) {
  PaletteHandle app = GetAppPalette();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(CountPaletteEntries(app), 256);
  // Both ends of the table and two entries inside it, so a shifted or reversed table shows.
  struct Case {
    SInt16 entry;
    RGBColor color;
  } cases[] = {
      {0, {0xFFFF, 0xFFFF, 0xFFFF}},
      {1, {0xFFFF, 0xFFFF, 0xCCCC}},
      {215, {0xEEEE, 0, 0}},
      {255, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    PmForeColor(c.entry);
    PmBackColor(c.entry);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    EXPECT_EQ(Rgb(fore), Rgb(c.color)) << c.entry;
    EXPECT_EQ(Rgb(back), Rgb(c.color)) << c.entry;
  }
  // Entries outside the palette change nothing.
  RGBColor before, after;
  GetForeColor(&before);
  // 256 and -1 are the nearest entries outside 0 to 255.
  PmForeColor(256);
  PmForeColor(-1);
  GetForeColor(&after);
  EXPECT_EQ(Rgb(after), Rgb(before));
}

TEST_F(PalettesTest, APaletteResourceGivesTheColoursAndAnOverrunningCountIsRefused) {
  AddPalette(0, 2, {{0x1111, 0x2222, 0x3333}, {0x4444, 0x5555, 0x6666}});
  PaletteHandle app = GetAppPalette();
  // Two rather than 256 shows that the resource took the place of the standard table.
  EXPECT_EQ(CountPaletteEntries(app), 2);
  RGBColor c{1, 2, 3};
  GetEntryColor(app, 1, &c);
  EXPECT_EQ(Rgb(c), Rgb(RGBColor{0x4444, 0x5555, 0x6666}));
  GetEntryColor(app, 2, &c);  // outside: unchanged
  EXPECT_EQ(Rgb(c), Rgb(RGBColor{0x4444, 0x5555, 0x6666}));
  PmBackColor(0);
  GetBackColor(&c);
  EXPECT_EQ(Rgb(c), Rgb(RGBColor{0x1111, 0x2222, 0x3333}));

  Handle h = GetResource(kPaletteResourceType, 0);
  // The resource still has room for two entries, (48 - 16) / 16, so a count of 3 must be refused;
  // app holds its own copy of the colours.
  platform::WriteBE16(*h, 3);  // claims a third entry it does not hold
  EXPECT_EQ(GetNewPalette(0), nullptr);
  EXPECT_EQ(GetNewPalette(77), nullptr);
  EXPECT_EQ(NewPalette(-1), nullptr);
}

}  // namespace
