// The application's shipped resources (resources/*.r, compiled by q7rez)
// read back through the shell code that uses them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/system/AppResourcesFixture.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Fonts.h"
#include "shell/ApplicationGlobals.h"
#include "shell/CodeFont.h"
#include "shell/ErrorCodeText.h"
#include "shell/InitApplication.h"
#include "shell/ProcessCreation.h"
#include "shell/ResetForTests.h"

namespace shell {
namespace {

class ApplicationResourcesTest : public AppResourcesTest {
 protected:
  void TearDown() override {
    AppResourcesTest::TearDown();
    ResetForTests();
  }
  static std::string Text(SInt32 code) {
    Str255 s;
    GetErrorCodeText(code, s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
  }
};

bool HasOwnText(SInt32 magnitude) {
  return ErrorCodeTextItem(magnitude) != 0 || (magnitude >= 9750 && magnitude <= 9760) ||
         (magnitude >= 9850 && magnitude <= 9869);
}

// A code the lookup gives a text of its own must find one: an empty item
// would leave the third line of its error blank.
TEST_F(ApplicationResourcesTest, EveryCodeWithATextOfItsOwnHasOne) {
  const std::string prefix = Text(1);
  ASSERT_EQ(prefix, "Error 1");
  int covered = 0;
  for (SInt32 m = 1; m <= 11000; ++m) {
    if (!HasOwnText(m)) continue;
    ++covered;
    const std::string text = Text(-m);
    EXPECT_FALSE(text.empty()) << m;
    EXPECT_NE(text.rfind("Error ", 0), 0u) << m << ": " << text;
    EXPECT_EQ(Text(m), text) << "the sign does not count: " << m;
  }
  EXPECT_GT(covered, 100);
}

TEST_F(ApplicationResourcesTest, ErrorCodesReadAsTheirTexts) {
  struct Case {
    SInt32 code;
    const char* text;
  } cases[] = {
      {-43, "The file cannot be found."},
      {-108, "There is not enough memory."},
      {-9985, "The record is locked by another process."},
      {-9989, "The description of a table in the structure is damaged."},
      {-9999, "The data file is full: add a segment to it."},
      {-10504, "An index page is damaged."},
      {-9753, "There is no form of that name."},
      {-9759, "The form variable cannot be found."},
      {-9850, "There is no report area with that number."},
      {-9855, "Parameter 5 of the report command is out of range."},
      {-9869, "Parameter 19 of the report command is out of range."},
      {-192, "Error -192"},
      {12345, "Error 12345"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.code), c.text) << c.code;
}

// The first lines of the reports the program makes today: the table and
// menu-bar loaders' kinds, the data-file reporter's index and its
// replacement during a conversion, the cache that cannot be had.
TEST_F(ApplicationResourcesTest, ReportsHaveTheirFirstLines) {
  for (SInt16 index : {3, 5, 22, 78, 123}) {
    Str255 line;
    GetIndString(line, 91, index);
    EXPECT_GT(line[0], 0) << index;
  }
}

TEST_F(ApplicationResourcesTest, ProcessKindsGetTheirStacks) {
  struct Case {
    SInt16 kind;
    SInt32 bytes;
  } cases[] = {
      {3, 1048576}, {4, 262144}, {5, 1048576}, {8, 1048576}, {9, 524288}, {1, kDefaultProcessStack},
  };
  for (const Case& c : cases) EXPECT_EQ(GetProcessStackSize(c.kind), c.bytes) << c.kind;
}

TEST_F(ApplicationResourcesTest, SettingsAreReadWhole) {
  Handle h = GetResource(kSettingsResType, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), kSettingsBytes);
  ReadApplicationSettings();
  const SInt16 fonts[] = {1, 12, 10, 0, 12};
  for (SInt16 p = 1; p <= 5; ++p) {
    EXPECT_EQ(ApplicationSetting(p), fonts[p - 1]) << p;
    EXPECT_EQ(ApplicationSetting(SInt16(p + 5)), fonts[p - 1]) << p + 5;
  }
  for (SInt16 p = 11; p <= 17; ++p) EXPECT_EQ(ApplicationSetting(p), 0) << p;
}

TEST_F(ApplicationResourcesTest, UnattendedConversionIsAllowed) {
  SetResLoad(false);
  EXPECT_NE(GetResource('TRUC', 128), nullptr);
  SetResLoad(true);
}

// The shipped system patterns are 36 different ones and reach the table
// whole; the shipped code font is the mono family at 10.
TEST_F(ApplicationResourcesTest, SystemPatternsAndTheCodeFontComeFromTheShippedResources) {
  Handle list = GetResource('PAT#', 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(GetHandleSize(list), 2 + 36 * 8);
  EXPECT_EQ(platform::ReadBE16(*list), 36);
  AppGlobals().applicationResFile = appResFile_;
  CopySystemPatterns();
  std::set<std::string> distinct;
  for (int p = 0; p < 36; ++p) {
    const auto& pattern = AppGlobals().systemPatterns[size_t(p)];
    EXPECT_EQ(std::memcmp(pattern.data(), *list + 2 + p * 8, 8), 0) << p;
    distinct.insert(std::string(reinterpret_cast<const char*>(pattern.data()), 8));
  }
  EXPECT_EQ(distinct.size(), 36u);

  SInt16 font = 0;
  SInt16 size = 0;
  GetCodeFont(&font, &size);
  SInt16 mono = 0;
  const unsigned char name[] =
      "\x10"
      "DejaVu Sans Mono";
  GetFNum(name, &mono);
  EXPECT_NE(mono, 0);
  EXPECT_EQ(font, mono);
  EXPECT_EQ(size, 10);
}

// Every token style has its entry: commands and keywords stand out by their
// face, comments and unresolved text by their colour.
TEST_F(ApplicationResourcesTest, TokenStylesComeFromTheShippedResources) {
  Handle styles = GetResource(kSyntaxStyleType, kSyntaxStyleId);
  ASSERT_NE(styles, nullptr);
  EXPECT_EQ(GetHandleSize(styles), kSyntaxStyleCount * kSyntaxStyleEntryBytes);
  ResetCodeFont();
  EXPECT_EQ(GetSyntaxStyle(5).face, bold);  // commands
  EXPECT_EQ(GetSyntaxStyle(0).face, normal);
  const RGBColor plain = GetSyntaxStyle(0).color;
  for (SInt16 style : {1, 3, 8, 9, 12}) {
    const RGBColor c = GetSyntaxStyle(style).color;
    EXPECT_FALSE(c.red == plain.red && c.green == plain.green && c.blue == plain.blue) << style;
  }
}

}  // namespace
}  // namespace shell
