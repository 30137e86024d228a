#include "chart/base/ChartHostBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace chart_host_block_test {
namespace {

// The block's members as docs/formats/plugin-interface.md lays them out:
// member name to its offset and width.
struct Place {
  size_t offset = 0, width = 0;
};
std::map<std::string, Place> DocumentedMembers() {
  std::map<std::string, Place> members;
  const char* source = std::getenv("Q7_SOURCE_DIR");
  if (source == nullptr) return members;
  std::ifstream in(std::string(source) + "/docs/formats/plugin-interface.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  // The block's table begins after its size line and ends at the rules.
  const size_t start = doc.find("The block is `HostParamBlock`");
  const size_t end = doc.find("Rules of the entry point", start);
  if (start == std::string::npos || end == std::string::npos) return members;
  const std::string table = doc.substr(start, end - start);
  const std::regex row(R"(\| (\d+) \| (\d+) \| `([A-Za-z0-9_.\[\]]+)`)");
  for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
       it != std::sregex_iterator(); ++it)
    members[(*it)[3]] = {std::stoul((*it)[1]), std::stoul((*it)[2])};
  return members;
}

// Each of the module's names lies where the document puts the member it
// stands for (the arrays by their element), so the module's wrappers and an
// outside plug-in built from the document read the same bytes.
TEST(ChartHostBlockTest, EveryNameIsTheDocumentedMember) {
  const std::map<std::string, Place> doc = DocumentedMembers();
  ASSERT_FALSE(doc.empty()) << "docs/formats/plugin-interface.md's block table";
  EntryPointParams b;
  const char* base = reinterpret_cast<const char*>(&b);
  const auto at = [base](const void* p) { return size_t(static_cast<const char*>(p) - base); };
  struct Case {
    const char* name;
    size_t offset, width;
    const char* member;
    size_t element;  // of an array member
  };
  const Case cases[] = {
      {"epTable", at(&epTable(b)), sizeof epTable(b), "tableNumber", 0},
      {"epField", at(&epField(b)), sizeof epField(b), "fieldNumber", 0},
      {"epPosition", at(&epPosition(b)), sizeof epPosition(b), "position", 0},
      {"epFlag1", at(&epFlag1(b)), sizeof epFlag1(b), "byte8", 0},
      {"epFlag2", at(&epFlag2(b)), sizeof epFlag2(b), "byte9", 0},
      {"epText", at(epText(b)), kEpTextSize, "text", 0},
      {"epHandle", at(&epHandle(b)), sizeof epHandle(b), "handleOrPtr", 0},
      {"epError", at(&epError(b)), sizeof epError(b), "error", 0},
      {"epLong1", at(&epLong1(b)), sizeof epLong1(b), "longs[0..3]", 0},
      {"epLong2", at(&epLong2(b)), sizeof epLong2(b), "longs[0..3]", 1},
      {"epLong3", at(&epLong3(b)), sizeof epLong3(b), "longs[0..3]", 2},
      {"epLong4", at(&epLong4(b)), sizeof epLong4(b), "longs[0..3]", 3},
      {"epLong1Address", at(&epLong1Address(b)), sizeof(void*), "longAddresses[0..3]", 0},
      {"epLong4Address", at(&epLong4Address(b)), sizeof(void*), "longAddresses[0..3]", 3},
      {"epReal", at(&epReal(b)), 0, "real", 0},
      {"epDate", at(&epDate(b)), sizeof epDate(b), "date", 0},
      {"epLong5", at(&epLong5(b)), sizeof epLong5(b), "pointer", 0},
      {"epShort1", at(&epShort1(b)), sizeof epShort1(b), "shortArgument", 0},
      {"epName", at(epName(b)), kEpNameSize, "text2", 0},
      {"epShort2", at(&epShort2(b)), sizeof epShort2(b), "textLength", 0},
      {"epLong6", at(&epLong6(b)), sizeof epLong6(b), "textPointer", 0},
      {"epInternal", at(&epInternal(b)), sizeof epInternal(b), "internalCall", 0},
      {"epCount", at(&epCount(b)), sizeof epCount(b), "lineCount", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = doc.find(c.member);
    ASSERT_NE(found, doc.end()) << c.member;
    const bool array = std::string(c.member).find('[') != std::string::npos;
    EXPECT_EQ(c.offset, found->second.offset + (array ? c.element * c.width : 0));
    // Each fills its member (the real's 16 bytes hold the double first).
    if (!array && c.width != 0) {
      EXPECT_EQ(c.width, found->second.width);
    }
  }
  // The long names of the program's own callers: the 256 bytes at 4008.
  EXPECT_EQ(at(epLongName(b)), size_t(4008));
  EXPECT_EQ(kEpLongNameSize, size_t(256));
}

}  // namespace
}  // namespace chart_host_block_test
