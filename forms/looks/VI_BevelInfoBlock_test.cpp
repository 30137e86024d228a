/*
 * Checks the parsing, refilling, hit testing and title escapes of the bevel block, and the field
 * merge of ParamStringMerger. Most tests walk a table of cases and compare the public fields or
 * the result string. The parsing tests share a fixture that sets the list separator in the global
 * language symbols and resets them afterwards. The merger tests use no fixture, so they need ";"
 * to be the separator already in force.
 */
#include "forms/looks/VI_BevelInfoBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/looks/ParamStringMerger.h"
#include "shell/LanguageSymbols.h"

namespace forms {
namespace {

// The size goes into one byte and nothing is cut, so s may hold at most 255 characters; p needs
// room for the length byte too.
void ToPascal(const std::string& s, StringPtr p) {
  p[0] = UInt8(s.size());
  std::copy(s.begin(), s.end(), p + 1);
}
std::string FromPascal(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The separator is global state: SetUp fixes it so the literal strings below split as written, and
// TearDown undoes it so no later test inherits it.
class BevelParametersTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSeparator(";"); }
  void TearDown() override { shell::ResetLanguageSymbols(); }
  static void SetSeparator(const std::string& s) {
    auto& text = shell::LanguageSymbols().texts[shell::kSymbolParameterSeparator];
    text[0] = UInt8(s.size());
    std::copy(s.begin(), s.end(), text.begin() + 1);
  }
  // Adds no reset of its own, so fields the string does not reach keep what the block held before.
  static void Parse(VI_BevelInfoBlock& block, const std::string& params) {
    Str255 p;
    ToPascal(params, p);
    block.ParseParameters(p);
  }
};

// An object that hands the block its rectangle and format.
class FakeBevelOwner : public VI_BevelOwner {
 public:
  Rect GetBevelBounds() override { return bounds; }
  void GetBevelParameters(Str255 params) override { ToPascal(format, params); }
  VI_BevelInfoBlock& BevelInfo() override { return block; }
  Rect bounds{10, 20, 30, 120};
  std::string format;
  VI_BevelInfoBlock block;
};

TEST_F(BevelParametersTest, FieldsAreReadUpToTheEleventhAndTwelfth) {
  struct {
    const char* params;
    UInt8 parsed;
    const char* title;
    SInt16 bevelKind, arrowKind, horizontalInset;
    UInt8 showTitle, underline;
  } cases[] = {
      // An empty string is a plain 3D frame, not parsed.
      {"", 0, "", 1, 0, 10, 0, 0},
      {"OK;;;0;1;0;2;10;10;0;0", 1, "OK", 2, 0, 10, 1, 0},
      {"OK;;;0;1;0;2;10;10;0;0;1", 1, "OK", 2, 0, 10, 1, 1},
      // Thirteen fields: the twelfth keeps the reset's 0.
      {"OK;;;0;1;0;2;10;10;0;0;1;9", 1, "OK", 2, 0, 10, 1, 0},
      // Ten fields: parsed stays 0, the fields read so far are kept.
      {"Go;;;0;1;0;3;7;10;0", 0, "Go", 3, 0, 7, 1, 0},
      // Numbers: a minus toggles the sign, other characters are skipped.
      {"A;;;0;1;0;-5;--5;1x2;0;2", 1, "A", -5, 2, 5, 1, 0},
  };
  // The "Go" row has nine separators, which end nine fields. The tenth has none after it, so
  // ParseParameters returns before it sets parsed, yet bevel kind 3 and inset 7 are already
  // stored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    // A new block for each row makes unreached fields show the constructor's defaults, not the
    // previous row's values.
    VI_BevelInfoBlock block;
    Parse(block, c.params);
    EXPECT_EQ(block.parsed, c.parsed);
    EXPECT_EQ(FromPascal(block.title), c.title);
    EXPECT_EQ(block.bevelKind, c.bevelKind);
    EXPECT_EQ(block.arrowKind, c.arrowKind);
    EXPECT_EQ(block.horizontalInset, c.horizontalInset);
    EXPECT_EQ(block.showTitle, c.showTitle);
    EXPECT_EQ(block.underlineOnHover, c.underline);
  }
}

TEST_F(BevelParametersTest, AShorterStringKeepsWhatTheLastFillRead) {
  FakeBevelOwner owner;
  owner.format = "OK;;;0;1;0;2;10;10;0;1;1";
  owner.block.InitFromObject(&owner, false);
  EXPECT_EQ(owner.block.owner, &owner);
  // A Rect lists top, left, bottom, right, so left is the second number of {10, 20, 30, 120}.
  EXPECT_EQ(owner.block.bounds.left, 20);
  EXPECT_EQ(owner.block.arrowKind, 1);
  EXPECT_EQ(owner.block.needsLayout, 1);
  // A new title alone: the later fields stay as they were.
  owner.format = "Cancel;";
  // Cleared by hand, so that the check for 1 below proves the second fill set it again.
  owner.block.needsLayout = 0;
  owner.block.InitFromObject(&owner, false);
  EXPECT_EQ(FromPascal(owner.block.title), "Cancel");
  // "Cancel;" ends only field 1. The search for field 2 finds no separator and returns, which
  // leaves the arrow kind and the underline flag from the first fill.
  EXPECT_EQ(owner.block.arrowKind, 1);
  EXPECT_EQ(owner.block.underlineOnHover, 1);
  EXPECT_EQ(owner.block.needsLayout, 1);
  // With a reset they are gone.
  owner.block.InitFromObject(&owner, true);
  // Reset sets the arrow kind and parsed to 0, and the short string never reaches the lines that
  // would set them again.
  EXPECT_EQ(owner.block.arrowKind, 0);
  EXPECT_EQ(owner.block.parsed, 0);
}

TEST_F(BevelParametersTest, TrackabilityAndHitParts) {
  VI_BevelInfoBlock block;
  block.bounds = Rect{0, 0, 20, 100};
  struct {
    SInt16 bevelKind;
    bool trackable;
  } kinds[] = {{0, true},     {1, true},     {4, true},    {1966, false}, {1967, false},
               {1971, false}, {2000, false}, {2001, true}, {2002, false}, {2011, false}};
  // One block serves all rows, because IsTrackable looks at nothing but the bevel kind.
  for (const auto& k : kinds) {
    block.bevelKind = k.bevelKind;
    EXPECT_EQ(block.IsTrackable(), k.trackable) << k.bevelKind;
  }
  struct {
    SInt16 arrowKind;
    Rect arrow;
    Point where;
    SInt16 part;
  } hits[] = {
      {0, {}, {10, 50}, VI_BevelInfoBlock::kHitButton},
      {0, {}, {25, 50}, VI_BevelInfoBlock::kHitNone},
      {1, {}, {10, 50}, VI_BevelInfoBlock::kHitMenu},
      // An arrow 8 pixels wide is hit up to 2 pixels outside it.
      {2, {4, 90, 16, 98}, {10, 99}, VI_BevelInfoBlock::kHitMenu},
      {2, {4, 90, 16, 98}, {10, 88}, VI_BevelInfoBlock::kHitMenu},
      {2, {4, 90, 16, 98}, {10, 87}, VI_BevelInfoBlock::kHitNone},
      {2, {4, 80, 16, 98}, {10, 79}, VI_BevelInfoBlock::kHitNone},
      // No look laid the arrow out: nothing is its.
      {2, {}, {0, 0}, VI_BevelInfoBlock::kHitNone},
  };
  // A Point lists v before h, so {25, 50} lies below the bottom edge at 20. The 18 wide arrow gets
  // no margin, which is why 79 misses its left edge at 80.
  for (const auto& h : hits) {
    block.arrowKind = h.arrowKind;
    block.arrowRect = h.arrow;
    EXPECT_EQ(block.HitPart(h.where), h.part) << h.arrowKind << " at " << h.where.h;
  }
}

// In the row "A" with ";;Z", field 2 is empty on both sides but keeps its separator, so Z stays
// the third field. The last row changes field 11 behind ten empty ones.
TEST(ParamStringMergerTest, NewFieldsReplaceOnlyWhereTheyAreGiven) {
  struct {
    const char* stored;
    const char* given;
    const char* merged;
  } cases[] = {
      {"A;B;C", ";X", "A;X;C"},
      {"A;B", "", ""},
      {"A", ";;Z", "A;;Z"},
      {"", "T", "T"},
      {"A;B;C;D;E;F;G;H;I;J;K", ";;;;;;;;;;2", "A;B;C;D;E;F;G;H;I;J;2"},
  };
  for (const auto& c : cases) {
    Str255 stored, given, merged;
    ToPascal(c.stored, stored);
    ToPascal(c.given, given);
    ParamStringMerger(stored, given, merged);
    EXPECT_EQ(FromPascal(merged), c.merged) << c.stored << " + " << c.given;
  }
}

TEST(ParamStringMergerTest, FiftyFieldsAtMostAndTheResultCutAt255) {
  // 60 separators: the 50th field holds the rest, separators and all.
  const std::string many(60, ';');
  Str255 stored, given, merged;
  ToPascal(many, stored);
  ToPascal("x", given);
  ParamStringMerger::SplitString split;
  ParamStringMerger::Split(stored, &split);
  EXPECT_EQ(split.count, 50);
  // The first 49 fields are empty and use up one separator each, which leaves 60 - 49 = 11
  // characters for the last.
  EXPECT_EQ(split.length[49], 11);
  ParamStringMerger(stored, given, merged);
  // Only field 1 is given, so the 49 separators between fields and the 11 inside the last one come
  // back as all 60.
  EXPECT_EQ(FromPascal(merged), "x" + many);
  ToPascal(std::string(200, 'a') + ";" + std::string(54, 'c'), stored);
  ToPascal(";" + std::string(100, 'd'), given);
  ParamStringMerger(stored, given, merged);
  // 200 characters and a separator leave 255 - 201 = 54 places, so 54 of the 100 new characters
  // fit.
  EXPECT_EQ(FromPascal(merged), std::string(200, 'a') + ";" + std::string(54, 'd'));
  EXPECT_EQ(merged[0], 255);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

// The fifth title is three backslashes: the first two form a pair and give one, the third ends the
// title and gives the break.
TEST(BevelTitleEscapesTest, BackslashesBecomeLineBreaksOrThemselves) {
  struct Case {
    const char* title;
    const char* expanded;
    bool multiLine;
  } cases[] = {
      {"Plain", "Plain", false},
      {"One\\Two", "One\rTwo", true},
      {"Back\\\\slash", "Back\\slash", false},
      {"Ends\\", "Ends\r", true},
      {"\\\\\\", "\\\r", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    VI_BevelInfoBlock block;
    block.title[0] = UInt8(std::strlen(c.title));
    std::memcpy(block.title + 1, c.title, block.title[0]);
    EXPECT_EQ(block.ExpandTitleEscapes(), c.multiLine) << c.title;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.title + 1), block.title[0]), c.expanded)
        << c.title;
    EXPECT_EQ(bool(block.multiLineTitle), c.multiLine) << c.title;
  }
  // A title of 255 backslash pairs halves and stays inside its buffer.
  VI_BevelInfoBlock block;
  block.title[0] = 255;
  std::memset(block.title + 1, '\\', 255);
  EXPECT_TRUE(block.ExpandTitleEscapes()) << "the odd last one breaks the line";
  // 127 pairs give 127 backslashes and the 255th character gives the break: 127 + 1 = 128.
  EXPECT_EQ(block.title[0], 128);
}

}  // namespace
}  // namespace forms
