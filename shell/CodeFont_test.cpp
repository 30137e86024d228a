// The code font: the application's default for the running system, then a
// database's own preferences once they are written.
#include "shell/CodeFont.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "platform/Endian.h"
#include "platform/Gestalt.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ResetForTests.h"
#include "shell/ShellServices.h"

namespace shell {
namespace {

constexpr SInt16 kCodeSans = 3;
constexpr SInt16 kCodeMono = 4;
constexpr SInt16 kCodeSerif = 20;

// 'Styl' 805 with the given name and size in entries 2 and 3; a name byte
// of its own can be forced (a length past the record's field).
Handle CodeFontStyles(const std::string& old, UInt8 oldSize, const std::string& later,
                      UInt8 laterSize) {
  Handle h = NewHandleClear(kCodeFontHeaderBytes + 5 * kCodeFontEntryBytes);
  auto put = [&](int entry, const std::string& name, UInt8 size) {
    UInt8* e = reinterpret_cast<UInt8*>(*h) + kCodeFontHeaderBytes + entry * kCodeFontEntryBytes;
    e[0] = UInt8(name.size());
    std::memcpy(e + 1, name.data(), name.size());
    e[kCodeFontSizeOffset] = size;
  };
  put(2, old, oldSize);
  put(3, later, laterSize);
  return h;
}

class CodeFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current_ = this;
    ShellServices& s = CurrentShellServices();
    s.getPseudoResource = [](ResType type, SInt16 id) -> Handle {
      auto& blocks = current_->blocks_;
      auto it = blocks.find({type, id});
      platform::gProcessGlobals.resourceError = it == blocks.end() ? resNotFound : noErr;
      return it == blocks.end() ? nullptr : it->second;
    };
    s.addPseudoResource = [](Handle h, ResType type, SInt16 id) {
      auto& blocks = current_->blocks_;
      if (blocks.count({type, id})) DisposeHandle(blocks[{type, id}]);
      blocks[{type, id}] = h;
    };
    s.saveStructurePreferences = [] { return ++current_->saves_, OSErr(noErr); };
  }
  void TearDown() override {
    for (auto& [key, h] : blocks_) DisposeHandle(h);
    platform::CloseAllResFiles();
    platform::sim::ResetGestalt();
    platform::sim::ResetFonts();
    ResetForTests();
    current_ = nullptr;
  }
  void OpenStyles(Handle styles) {
    std::vector<test::TestResource> resources;
    if (styles)
      resources.push_back({'Styl', 805, styles});
    else
      resources.push_back({'INT4', 1, NewHandleClear(2)});
    const std::string name = "app" + std::to_string(++files_) + ".rsrc";
    folder_.WriteResourceFile(name, resources);
    ASSERT_GT(platform::OpenResFileAtPath(folder_.Path(name), fsRdPerm), 0);
  }
  std::pair<SInt16, SInt16> CodeFont() {
    SInt16 font = -1;
    SInt16 size = -1;
    GetCodeFont(&font, &size);
    return {font, size};
  }

  std::map<std::pair<ResType, SInt16>, Handle> blocks_;
  int saves_ = 0;
  int files_ = 0;
  test::ScratchFolder folder_;
  static inline CodeFontTest* current_ = nullptr;
};

TEST_F(CodeFontTest, TheDefaultComesFromTheEntryForTheRunningSystem) {
  struct Case {
    const char* what;
    SInt32 systemVersion;
    bool resource;
    std::string old, later;
    std::pair<SInt16, SInt16> expected;
  };
  const Case cases[] = {
      {"a later system takes entry 3",
       0x1028,
       true,
       "DejaVu Serif",
       "DejaVu Sans Mono",
       {kCodeMono, 11}},
      {"an older system takes entry 2",
       0x0FFF,
       true,
       "DejaVu Serif",
       "DejaVu Sans Mono",
       {kCodeSerif, 14}},
      {"a negative version counts as older",
       -5,
       true,
       "DejaVu Serif",
       "DejaVu Sans Mono",
       {kCodeSerif, 14}},
      {"an empty name: the small system font", 0x1028, true, "DejaVu Serif", "", {kCodeSans, 10}},
      {"no resource, a later system", 0x1028, false, "", "", {kCodeSans, 10}},
      {"no resource, an older system", 0x0900, false, "", "", {applicationFont, 9}},
  };
  for (const Case& c : cases) {
    ResetCodeFont();
    platform::sim::SetGestalt('sysv', c.systemVersion);
    OpenStyles(c.resource ? CodeFontStyles(c.old, 14, c.later, 11) : nullptr);
    EXPECT_EQ(CodeFont(), c.expected) << c.what;
    platform::CloseAllResFiles();
    // Answered from the cache once asked: the resource is not read again.
    EXPECT_EQ(CodeFont(), c.expected) << c.what;
  }
}

TEST_F(CodeFontTest, WrittenPreferencesTakeOverAndANameWinsOverTheNumber) {
  OpenStyles(CodeFontStyles("", 9, "DejaVu Sans Mono", 10));
  ASSERT_EQ(CodeFont(), std::make_pair(kCodeMono, SInt16(10)));

  const unsigned char serif[] =
      "\x0C"
      "DejaVu Serif";
  ASSERT_EQ(SetCodeFontPrefs(0, 12, serif), noErr);
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(CodeFont(), std::make_pair(kCodeSerif, SInt16(12)));
  Handle fnum = blocks_[{'fnum', 128}];
  ASSERT_EQ(GetHandleSize(fnum), 4);
  EXPECT_EQ(platform::ReadBE32(*fnum), 0u);

  ASSERT_EQ(SetCodeFontPrefs(kCodeSans, 16, nullptr), noErr);
  EXPECT_EQ(GetHandleSize(blocks_[{'fnam', 128}]), 1);
  EXPECT_EQ(CodeFont(), std::make_pair(kCodeSans, SInt16(16)));

  // Preferences gone from the structure: the values in use stay.
  for (auto& [key, h] : blocks_) DisposeHandle(h);
  blocks_.clear();
  ASSERT_EQ(SetCodeFontPrefs(kCodeSerif, 8, nullptr), noErr);
  for (auto& [key, h] : blocks_) DisposeHandle(h);
  blocks_.clear();
  EXPECT_EQ(CodeFont(), std::make_pair(kCodeSans, SInt16(16)));

  GrafPtr outer = nullptr;
  GetPort(&outer);
  GrafPtr port = CreateNewPort();
  SetPort(port);
  TextFace(bold);
  UseCodeFont();
  EXPECT_EQ(GetPortTextFont(port), kCodeSans);
  EXPECT_EQ(GetPortTextSize(port), 16);
  EXPECT_EQ(GetPortTextFace(port), normal);
  SetPort(outer);
  DisposePort(port);
}

// A name's length byte past the record's 63 characters, or past the bytes
// there are, is cut there: never copied beyond.
TEST_F(CodeFontTest, LongNamesAreCutAtTheRecordsField) {
  const std::string longest(63, 'Q');
  platform::sim::RegisterFontFamily(700, longest);
  OpenStyles(nullptr);

  ResetCodeFont();
  std::string name = "\x50" + longest + "TAIL-OF-A-LONGER-NAME";  // length 80
  Handle fnam = nullptr;
  ASSERT_EQ(PtrToHand(name.data(), &fnam, Size(name.size())), noErr);
  ASSERT_EQ(SetCodeFontPrefs(kCodeSans, 10, nullptr), noErr);
  DisposeHandle(blocks_[{'fnam', 128}]);
  blocks_[{'fnam', 128}] = fnam;
  EXPECT_EQ(CodeFont(), std::make_pair(SInt16(700), SInt16(10)));

  // A length byte claiming more than the block holds.
  Handle shortName = nullptr;
  const char truncated[] = "\xC8QQ";
  ASSERT_EQ(PtrToHand(truncated, &shortName, 3), noErr);
  ASSERT_EQ(SetCodeFontPrefs(kCodeMono, 10, nullptr), noErr);
  DisposeHandle(blocks_[{'fnam', 128}]);
  blocks_[{'fnam', 128}] = shortName;
  EXPECT_EQ(CodeFont(), std::make_pair(SInt16(0), SInt16(10)));  // "QQ" names no family

  // A caller's name longer than the field is written cut.
  std::string given = "\xFF" + std::string(255, 'Q');
  ASSERT_EQ(SetCodeFontPrefs(kCodeMono, 10, reinterpret_cast<const unsigned char*>(given.data())),
            noErr);
  EXPECT_EQ(GetHandleSize(blocks_[{'fnam', 128}]), 64);
  EXPECT_EQ(CodeFont(), std::make_pair(SInt16(700), SInt16(10)));

  // The same cut in 'Styl' 805.
  platform::CloseAllResFiles();
  ResetCodeFont();
  for (auto& [key, h] : blocks_) DisposeHandle(h);
  blocks_.clear();
  Handle styles = CodeFontStyles("", 9, longest, 13);
  (*styles)[kCodeFontHeaderBytes + 3 * kCodeFontEntryBytes] = char(0xFF);
  OpenStyles(styles);
  EXPECT_EQ(CodeFont(), std::make_pair(SInt16(700), SInt16(13)));
}

// Token styles: the entries the resource holds, black and plain for the
// styles it does not reach and without it, style 0 for a style out of
// range; a style given its own keeps it until the reset reads them again.
TEST_F(CodeFontTest, TokenStylesReadTheirEntriesAndFallBackToBlackAndPlain) {
  // Entries for styles 0 and 1 and half of style 2.
  const UInt8 entries[] = {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0, 0,  //
                           0xAA, 0x00, 0x00, 0x00, 0x00, 0xBB, 1, 0,  //
                           0xCC, 0xCC, 0xCC, 0xCC};
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(entries, &h, sizeof entries), noErr);
  std::vector<test::TestResource> resources{{kSyntaxStyleType, kSyntaxStyleId, h}};
  folder_.WriteResourceFile("styles.rsrc", resources);
  ASSERT_GT(platform::OpenResFileAtPath(folder_.Path("styles.rsrc"), fsRdPerm), 0);
  ResetCodeFont();
  struct Case {
    SInt16 style;
    RGBColor color;
    Style face;
  } cases[] = {
      {0, {0x1111, 0x2222, 0x3333}, normal},
      {1, {0xAA00, 0x0000, 0x00BB}, bold},
      {2, {0, 0, 0}, normal},  // cut short: not read
      {13, {0, 0, 0}, normal},
      {-1, {0x1111, 0x2222, 0x3333}, normal},
      {14, {0x1111, 0x2222, 0x3333}, normal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const SyntaxStyle s = GetSyntaxStyle(c.style);
    EXPECT_EQ(s.color.red, c.color.red);
    EXPECT_EQ(s.color.green, c.color.green);
    EXPECT_EQ(s.color.blue, c.color.blue);
    EXPECT_EQ(s.face, c.face);
    RGBColor color{};
    Style face = 99;
    GetStyleColorAndFace(c.style, &color, &face);
    EXPECT_EQ(color.red, c.color.red);
    EXPECT_EQ(face, c.face);
  }
  SetSyntaxStyle(9, {{0x7000, 0x7000, 0x7000}, italic});
  SetSyntaxStyle(40, {{0xFFFF, 0, 0}, bold});  // no such style: nothing
  EXPECT_EQ(GetSyntaxStyle(9).face, italic);
  EXPECT_EQ(GetSyntaxStyle(0).face, normal);
  ResetCodeFont();
  EXPECT_EQ(GetSyntaxStyle(9).face, normal);
  platform::CloseAllResFiles();
  ResetCodeFont();
  EXPECT_EQ(GetSyntaxStyle(1).color.red, 0);  // no resource: black
}

}  // namespace
}  // namespace shell
