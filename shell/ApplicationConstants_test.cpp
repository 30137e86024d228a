/*
 * Checks the constants code on two levels: ParseConstantItem and GetIndPascalString are given
 * hand-made input directly, while the load tests write resource files to a scratch folder, open
 * them, call LoadConstantsResources and look at the resulting table. A file has to be open before
 * the load, which reads through the resource chain. The load tests share program-wide state (open
 * resource files, constants table, application globals), so their fixture clears it after each
 * test.
 */
#include "shell/ApplicationConstants.h"

#include <gtest/gtest.h>

#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"

namespace shell {
namespace {

TEST(ConstantItems, EachKindLetterGivesItsValue) {
  struct Case {
    const char* item;
    char separator;
    bool parsed;
    ConstantKind kind;
    const char* name;
    SInt32 longint;
    double real;
    const char* text;
    SInt16 stringSize;
  };
  // The separator column is the system's, not the item's. "3,14159" has no point, so its first
  // comma serves as one; in "1.5,2" the point is found first and the later comma ends the number,
  // giving 1.5. "99999999999" is past the longint range and is held at 0x7FFFFFFF, and "Empty:"
  // has no digits, so it reads as 0.
  const Case cases[] = {
      {"Pi:3,14159:r", '.', true, ConstantKind::kReal, "Pi", 0, 3.14159, "", 0},
      {"Pi:3.14159:R", '.', true, ConstantKind::kReal, "Pi", 0, 3.14159, "", 0},
      {"Half:0.5:r", ',', true, ConstantKind::kReal, "Half", 0, 0.5, "", 0},
      {"Odd:1.5,2:r", '.', true, ConstantKind::kReal, "Odd", 0, 1.5, "", 0},
      {"No colon here", '.', false, ConstantKind::kLongint, "", 0, 0, "", 0},
      {"Hundred:100", '.', true, ConstantKind::kLongint, "Hundred", 100, 0, "", 0},
      {"Minus:-42:l", '.', true, ConstantKind::kLongint, "Minus", -42, 0, "", 0},
      {"Int:7:i", '.', true, ConstantKind::kLongint, "Int", 7, 0, "", 0},
      {"Other:12:q", '.', true, ConstantKind::kLongint, "Other", 12, 0, "", 0},
      {"Huge:99999999999", '.', true, ConstantKind::kLongint, "Huge", 0x7FFFFFFF, 0, "", 0},
      {"Greeting:Hello:s", '.', true, ConstantKind::kFixedString, "Greeting", 0, 0, "Hello", 6},
      {"Words:a b c:T", '.', true, ConstantKind::kText, "Words", 0, 0, "a b c", 0},
      {"Empty:", '.', true, ConstantKind::kLongint, "Empty", 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // A fresh constant for each case matters: the parser writes only the fields of the kind it
    // chose, and the zeros and empty texts expected below are the defaults left in the others.
    ApplicationConstant k;
    ASSERT_EQ(ParseConstantItem(c.item, c.separator, &k), c.parsed);
    if (!c.parsed) continue;
    EXPECT_EQ(k.name, c.name);
    EXPECT_EQ(k.kind, c.kind);
    EXPECT_EQ(k.longint, c.longint);
    EXPECT_DOUBLE_EQ(k.real, c.real);
    EXPECT_EQ(k.text, c.text);
    EXPECT_EQ(k.stringSize, c.stringSize);
  }
}

TEST(ConstantItems, AFixedStringKeepsAtMostEightyCharacters) {
  ApplicationConstant k;
  // The text is cut before its size is taken, so 100 characters give 80 and a stringSize of 80 + 1
  // = 81.
  ASSERT_TRUE(ParseConstantItem("Long:" + std::string(100, 'x') + ":s", '.', &k));
  EXPECT_EQ(k.text.size(), 80u);
  EXPECT_EQ(k.stringSize, 81);
}

TEST(IndPascalStrings, ItemsAreReadOnlyWithinTheList) {
  Handle list = test::MakeStringList({"one", "", "three"});
  struct Case {
    SInt16 n;
    const char* expected;
  };
  // Item 2 is a real empty string, while 4 is past the count and 0 is below the first item; the
  // caller gets the same empty result for all three.
  for (const Case& c : {Case{1, "one"}, Case{2, ""}, Case{3, "three"}, Case{4, ""}, Case{0, ""}}) {
    Str255 out;
    GetIndPascalString(out, list, c.n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.expected) << c.n;
  }
  // A count that promises more than the handle holds.
  SetHandleSize(list, 2 + 4 + 1);
  Str255 out;
  // The count still promises three strings, but the seven bytes left hold only the count, "one"
  // and the empty string. The walk steps from offset 2 to 6 to 7, meets the handle's size and
  // leaves the length at 0.
  GetIndPascalString(out, list, 3);
  EXPECT_EQ(out[0], 0);
  DisposeHandle(list);
  GetIndPascalString(out, nullptr, 1);
  EXPECT_EQ(out[0], 0);
}

class ConstantsLoadTest : public ::testing::Test {
 protected:
  // Resetting the globals also puts applicationResFile back to 0, so a later load does not select
  // a file number that has been closed.
  void TearDown() override {
    platform::CloseAllResFiles();
    DisposeConstantsTable();
    ResetApplicationGlobals();
  }
  test::ScratchFolder folder_;
};

TEST_F(ConstantsLoadTest, ProgramListsCountOnceAndExtensionListsAlways) {
  folder_.WriteResourceFile(
      "app.rsrc", {{'Q7K#', 100, test::MakeStringList({"Alpha:1", "skip me", "Beta:2.5:r"})},
                   {'Q7K#', 15000, test::MakeStringList({"Shared:10"})}});
  folder_.WriteResourceFile("ext.rsrc", {{'Q7K#', 100, test::MakeStringList({"Gamma:3"})},
                                         {'Q7K#', 15000, test::MakeStringList({"Delta:4"})}});
  const SInt16 app = platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm);
  const SInt16 ext = platform::OpenResFileAtPath(folder_.Path("ext.rsrc"), fsRdPerm);
  ASSERT_GT(app, 0);
  ASSERT_GT(ext, 0);
  AppGlobals().applicationResFile = ext;  // the top of the chain
  LoadConstantsResources();

  // Id 100 is met first in the extension file; the program's copy is skipped.
  EXPECT_NE(FindConstant("gamma"), nullptr);
  EXPECT_EQ(FindConstant("Alpha"), nullptr);
  EXPECT_EQ(FindConstant("Beta"), nullptr);
  // Both lists of id 15000 are read, because repeated ids are skipped only below
  // kSharedConstantsIdStart. Shared and Delta with Gamma make the three entries counted below.
  ASSERT_NE(FindConstant("Shared"), nullptr);
  ASSERT_NE(FindConstant("Delta"), nullptr);
  EXPECT_EQ(FindConstant("Delta")->resourceId, 15000);
  EXPECT_EQ(FindConstant("Delta")->itemIndex, 1);
  EXPECT_EQ(ConstantsTable().size(), 3u);
  EXPECT_EQ(CurResFile(), ext) << "the current file is restored";
}

TEST_F(ConstantsLoadTest, ItemIndexesCountSkippedItemsAndLongNamesAreCut) {
  const std::string longName(40, 'N');
  folder_.WriteResourceFile(
      "app.rsrc", {{'Q7K#', 200, test::MakeStringList({"no colon", "Second:2", longName + ":5"})}});
  // No application file is recorded here, so the load starts from the current resource file.
  ASSERT_GT(platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm), 0);
  LoadConstantsResources();
  ASSERT_NE(FindConstant("Second"), nullptr);
  EXPECT_EQ(FindConstant("Second")->itemIndex, 2);
  // The lookup needs the 31-character form: names of different lengths never match, so the full 40
  // characters would find nothing.
  const ApplicationConstant* cut = FindConstant(longName.substr(0, kConstantNameLimit));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->longint, 5);
  DisposeConstantsTable();
  EXPECT_TRUE(ConstantsTable().empty());
}

// A constant whose name is the same as an earlier one's but for case, or
// once both are cut to the limit, takes the earlier one's place in the
// table: the value is the later one's, the order that of the first.
TEST_F(ConstantsLoadTest, ALaterConstantOfTheSameNameTakesTheEarliersPlace) {
  // Already at the limit, so adding "x" or "y" makes 32 characters and both names are cut back to
  // this one.
  const std::string cutAlike(kConstantNameLimit, 'L');
  folder_.WriteResourceFile(
      "app.rsrc", {{'Q7K#', 300,
                    test::MakeStringList({"Alpha:1", "Beta:2", cutAlike + "x:3", "ALPHA:4",
                                          "gamma:5", cutAlike + "y:6", "bETA:7:s"})}});
  ASSERT_GT(platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm), 0);
  LoadConstantsResources();
  const std::vector<ApplicationConstant>& table = ConstantsTable();
  ASSERT_EQ(table.size(), 4u);
  struct Row {
    const char* name;
    SInt16 itemIndex;
  };
  // Seven items leave four rows: items 4, 6 and 7 overwrite positions 0, 2 and 1, and gamma is
  // appended as the fourth.
  const Row rows[] = {{"ALPHA", 4}, {"bETA", 7}, {cutAlike.c_str(), 6}, {"gamma", 5}};
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].name, rows[i].name) << i;
    EXPECT_EQ(table[i].itemIndex, rows[i].itemIndex) << i;
  }
  ASSERT_NE(FindConstant("alpha"), nullptr);
  EXPECT_EQ(FindConstant("alpha")->longint, 4);
  ASSERT_NE(FindConstant("Beta"), nullptr);
  // The whole record is replaced, so Beta changes from a longint to a fixed string.
  EXPECT_EQ(FindConstant("Beta")->kind, ConstantKind::kFixedString);
  EXPECT_EQ(FindConstant("Beta")->text, "7");
}

}  // namespace
}  // namespace shell
