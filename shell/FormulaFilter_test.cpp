/*
 * Checks which command numbers and method names a formula may call, by building the allowed lists
 * as in-memory blocks and asking the filter about them. The fixture gives a test a filter with two
 * commands and two names, and points the user check at its own admin and designer flags, so a test
 * changes the user by setting a field. The override settings and the user check belong to the
 * whole process, so the tear-down puts both back.
 */
#include "shell/FormulaFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"

namespace shell {
namespace {

// A Pascal string: the length goes into byte 0 and the text starts at byte 1, so the text may have
// at most 255 bytes. The conversion points into the object, so a temporary lasts just long enough
// for the call it is passed to.
struct P {
  explicit P(const std::string& s) {
    b[0] = UInt8(s.size());
    std::copy(s.begin(), s.end(), b + 1);
  }
  operator ConstStr255Param() const { return b; }
  Str255 b;
};

// The block holds the numbers alone, two bytes each; their count travels separately in
// commandCount.
Handle Commands(const std::vector<UInt16>& numbers) {
  Handle h = NewHandle(Size(numbers.size() * 2));
  if (!numbers.empty()) std::memcpy(*h, numbers.data(), numbers.size() * 2);
  return h;
}

// {"Compute", "Total"} becomes 2 bytes of count, 1 + 7 and 1 + 5 bytes: 16 in all.
Handle Names(const std::vector<std::string>& names) {
  std::vector<UInt8> bytes(2);
  const SInt16 count = SInt16(names.size());
  std::memcpy(bytes.data(), &count, 2);
  for (const std::string& n : names) {
    bytes.push_back(UInt8(n.size()));
    bytes.insert(bytes.end(), n.begin(), n.end());
  }
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

class FormulaFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    filter.commands = Commands({12, 400});
    filter.commandCount = 2;
    filter.methodNames = Names({"Compute", "Total"});
    // The two lambdas capture nothing, as a plain function pointer demands, and read the flags
    // through this pointer at the time of the call.
    current_ = this;
    CurrentFormulaUserCheck().isAdmin = [] { return current_->admin; };
    CurrentFormulaUserCheck().isDesigner = [] { return current_->designer; };
  }
  void TearDown() override {
    DisposeHandle(filter.commands);
    DisposeHandle(filter.methodNames);
    // Cleared before current_ becomes null, because the installed functions dereference it.
    CurrentFormulaUserCheck() = FormulaUserCheck{};
    current_ = nullptr;
    FormulaSettings().allowEverything = 0;
    FormulaSettings().allowEverythingToAdmins = 0;
  }
  FormulaFilter filter;
  bool admin = false, designer = false;
  // The test running, for the user check (plain functions).
  static inline FormulaFilterTest* current_ = nullptr;
};

TEST_F(FormulaFilterTest, ListsAndOverrides) {
  const FormulaFilter none;
  struct Case {
    const char* who;
    UInt8 all, admins;
    bool admin, designer;
    bool listed, unlisted, withoutLists;
  } cases[] = {
      {"plain user", 0, 0, false, false, true, false, false},
      {"everything for all", 1, 0, false, false, true, true, true},
      {"admins' override, plain user", 0, 1, false, false, true, false, false},
      {"admins' override, administrator", 0, 1, true, false, true, true, true},
      {"admins' override, designer", 0, 1, false, true, true, true, true},
      {"administrator without the override", 0, 0, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    FormulaSettings().allowEverything = c.all;
    FormulaSettings().allowEverythingToAdmins = c.admins;
    admin = c.admin;
    designer = c.designer;
    EXPECT_EQ(IsCommandAllowedInFormula(filter, 400), c.listed);
    EXPECT_EQ(IsCommandAllowedInFormula(filter, 13), c.unlisted);
    EXPECT_EQ(IsCommandAllowedInFormula(none, 12), c.withoutLists);
    EXPECT_EQ(IsMethodAllowedInFormula(filter, P("Total")), c.listed);
    EXPECT_EQ(IsMethodAllowedInFormula(filter, P("Delete")), c.unlisted);
    EXPECT_EQ(IsMethodAllowedInFormula(none, P("Total")), c.withoutLists);
  }
}

TEST_F(FormulaFilterTest, ListsAreReadOnlyAsFarAsTheyGo) {
  filter.commandCount = 1;  // 400 is beyond the count
  EXPECT_TRUE(IsCommandAllowedInFormula(filter, 12));
  EXPECT_FALSE(IsCommandAllowedInFormula(filter, 400));
  filter.commandCount = 50;  // a count beyond the block reads only the block
  EXPECT_TRUE(IsCommandAllowedInFormula(filter, 400));
  EXPECT_FALSE(IsCommandAllowedInFormula(filter, 0));

  // A name list whose count claims more names than it holds.
  DisposeHandle(filter.methodNames);
  // The tear-down disposes this replacement.
  filter.methodNames = Names({"Compute"});
  // The block still ends after one name, so the search for "Other" has to stop at the block's end
  // and not at the count.
  reinterpret_cast<SInt16*>(*filter.methodNames)[0] = 9;
  EXPECT_TRUE(IsMethodAllowedInFormula(filter, P("Compute")));
  EXPECT_FALSE(IsMethodAllowedInFormula(filter, P("Other")));
}

TEST_F(FormulaFilterTest, RewriteMethodTextChangesNothing) {
  Handle text = NewHandle(5);
  std::memcpy(*text, "a:=1;", 5);
  EXPECT_FALSE(RewriteMethodText(0, text));
  EXPECT_EQ(GetHandleSize(text), 5);
  EXPECT_EQ(std::memcmp(*text, "a:=1;", 5), 0);
  DisposeHandle(text);
}

}  // namespace
}  // namespace shell
