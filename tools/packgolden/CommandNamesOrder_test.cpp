// The command names of the English pack as the tokenizer compares them: by
// the database's sort order, which folds case and marks. The compiler only
// folds ASCII case; a name that another name, a keyword, a symbol, a
// constant or a system variable equals under the sort order could never be
// typed, because the lookup finds the other one first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/system/SortOrder.h"
#include "platform/Endian.h"
#include "tools/pack/LanguagePack.h"

namespace pack {
namespace {

constexpr ResType kStringLists = 'STR#';
constexpr ResType kConstantLists = 'Q7K#';

// The items of a compiled string list (count, then length-prefixed texts).
std::vector<std::string> Items(const std::string& data) {
  std::vector<std::string> items;
  if (data.size() < 2) return items;
  const auto* bytes = reinterpret_cast<const UInt8*>(data.data());
  const int count = platform::ReadBE16(bytes);
  size_t at = 2;
  for (int i = 0; i < count && at < data.size(); ++i) {
    const size_t length = bytes[at];
    items.push_back(data.substr(at + 1, length));
    at += 1 + length;
  }
  return items;
}

struct Named {
  std::string what;  // where the name comes from, for the message
  std::string text;
};

std::string Pascal(const std::string& s) { return std::string(1, char(s.size())) + s; }

bool SameUnderSortOrder(const std::string& a, const std::string& b) {
  const std::string pa = Pascal(a);
  const std::string pb = Pascal(b);
  return CompareVariableNames(reinterpret_cast<ConstStr255Param>(pa.data()),
                              reinterpret_cast<ConstStr255Param>(pb.data())) == 0;
}

TEST(CommandNamesOrderTest, NoNameEqualsAnotherWordUnderTheSortOrder) {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  PackFiles files;
  std::string error;
  ASSERT_TRUE(ReadPackFolder(std::string(source) + "/language/pack/en", &files, &error)) << error;
  std::vector<Resource> resources;
  std::vector<Diagnostic> diagnostics;
  ASSERT_TRUE(CompilePack(files, &resources, &diagnostics));

  std::vector<Named> commands;
  std::vector<Named> others = {{"system variable", "OK"},
                               {"system variable", "ERROR"},
                               {"system variable", "DOCUMENT"},
                               {"system variable", "FLDdelimit"},
                               {"system variable", "RECdelimit"}};
  for (const Resource& r : resources) {
    const std::vector<std::string> items = Items(r.data);
    for (size_t i = 0; i < items.size(); ++i) {
      const std::string where = std::to_string(r.id) + " item " + std::to_string(i + 1);
      if (r.type == kStringLists && r.id == 8) {
        // Empty items and "@" names are never looked up.
        if (!items[i].empty() && items[i][0] != '@') commands.push_back({"command", items[i]});
      } else if (r.type == kStringLists && (r.id == 34 || r.id == 104 || r.id == 404)) {
        if (!items[i].empty()) others.push_back({"STR# " + where, items[i]});
      } else if (r.type == kConstantLists) {
        others.push_back({"constant list " + where, items[i].substr(0, items[i].find(':'))});
      }
    }
  }
  ASSERT_FALSE(commands.empty());
  ASSERT_GT(others.size(), 5u) << "keywords, symbols and constants compiled";

  for (size_t i = 0; i < commands.size(); ++i) {
    for (size_t j = i + 1; j < commands.size(); ++j) {
      EXPECT_FALSE(SameUnderSortOrder(commands[i].text, commands[j].text))
          << commands[i].text << " and " << commands[j].text;
    }
    for (const Named& other : others) {
      EXPECT_FALSE(SameUnderSortOrder(commands[i].text, other.text))
          << commands[i].text << " and " << other.what << " " << other.text;
    }
  }
}

// The comparison this test relies on tells names apart that ASCII folding
// would not, and equates those it would: a fault in the order shows here
// rather than as a pack that passes for the wrong reason.
TEST(CommandNamesOrderTest, TheSortOrderEquatesCaseAndMarks) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"DAY OF MONTH", "day of month", true},
      {"TRUE", "True", true},
      {"CAF\x8E", "CAFE", true},  // e acute
      {"DAY OF MONTH", "DAY OF  MONTH", false},
      {"SUM", "SUM2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(SameUnderSortOrder(c.a, c.b), c.same);
  }
}

}  // namespace
}  // namespace pack
