/*
 * Checks how a colour number splits into a foreground and a background colour, both for basic
 * colours and for palette entries. The fixture writes a small palette resource into a temporary
 * file, and the conversion then looks its colours up there. The looked-up palette is kept between
 * calls, so it has to be forgotten whenever the resource changes or goes away.
 */
#include "language/commands/ui/ColorNumbers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace language::commands {
namespace {

class ColorNumbersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ForgetApplicationPalette();
    if (paletteFile_ > 0) CloseResFile(paletteFile_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // A 'pltt' 1010 of `count` entries whose entry i is 0x0i0i0i * 16 + i.
  void InstallPalette(int count) {
    // The process id keeps test processes running at the same time off each other's file.
    path_ = platform::test::TempRoot() + "/q7-colours-" + std::to_string(::getpid());
    ::unlink(path_.c_str());
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    paletteFile_ = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    // A 16-byte header that starts with the entry count, then 16 bytes per entry, with red, green
    // and blue as big-endian 16-bit values in the first six.
    Handle h = NewHandleClear(16 + 16 * count);
    platform::WriteBE16(*h, UInt16(count));
    for (int i = 0; i < count; ++i) {
      platform::WriteBE16(*h + 16 + 16 * i, UInt16(i * 0x101));
      platform::WriteBE16(*h + 18 + 16 * i, UInt16(0x1010));
      platform::WriteBE16(*h + 20 + 16 * i, UInt16(0x2020));
    }
    AddResource(h, kPaletteResType, kApplicationPaletteID, nullptr);
    ForgetApplicationPalette();
  }
  // One byte of each 16-bit component remains: entry 3 is stored as 0x0303, 0x1010, 0x2020 and
  // reads as 0x031020.
  static SInt32 Entry(int i) { return (i << 16) | 0x1020; }

  std::string path_;
  SInt16 paletteFile_ = 0;
};

TEST_F(ColorNumbersTest, NumbersGiveTheirTwoColours) {
  InstallPalette(4);
  // With four entries, -(9 + 256 x 200) asks for entries 9 and 200 and gets entry 3 for both.
  // 0x8001 is positive in 32 bits but negative in 16, so it counts as 0. The most negative number
  // gives foreground 0 and a background of 8388608, which is capped before it is narrowed to 16
  // bits and so ends at entry 3.
  struct Case {
    const char* what;
    SInt32 number;
    SInt32 fore, back;
  } cases[] = {
      {"0: palette entry 0 for both", 0, Entry(0), Entry(0)},
      {"1: black on white", 1, 0x000000, 0xFFFFFF},
      {"8: white on black", 8, 0xFFFFFF, 0x000000},
      {"0 x 8 + 2: red on white", 2, 0xDD0806, 0xFFFFFF},
      {"7 x 8 + 4: blue on yellow", 60, 0x0000D4, 0xFCF305},
      {"63: yellow on yellow", 63, 0xFCF305, 0xFCF305},
      {"100 counts as 63", 100, 0xFCF305, 0xFCF305},
      {"negative in 16 bits counts as 0: white on white", 0x8001, 0xFFFFFF, 0xFFFFFF},
      {"-257: entries 1 and 1", -257, Entry(1), Entry(1)},
      {"-(2 + 256 x 3)", -(2 + 256 * 3), Entry(2), Entry(3)},
      {"past the palette: its last entry", -(9 + 256 * 200), Entry(3), Entry(3)},
      {"the background's none value", -(745 * 256), Entry(0), -2},
      {"the most negative number", SInt32(0x80000000), Entry(0), Entry(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackedColor fore{}, back{};
    ColorNumberToColors(c.number, &fore, &back);
    EXPECT_EQ(SInt32(fore), c.fore);
    EXPECT_EQ(SInt32(back), c.back);
  }
}

TEST_F(ColorNumbersTest, WithoutAPaletteEveryPaletteColourIsZero) {
  PackedColor fore{}, back{};
  ColorNumberToColors(-257, &fore, &back);
  EXPECT_EQ(SInt32(fore), 0);
  EXPECT_EQ(SInt32(back), 0);
  // Only the white background is compared, since a black foreground is 0 and would look the same
  // as a missing colour.
  ColorNumberToColors(1, &fore, &back);
  EXPECT_EQ(SInt32(back), 0xFFFFFF) << "the basic colours need no palette";
}

}  // namespace
}  // namespace language::commands
