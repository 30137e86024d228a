#include "server/services/odbc/SqlStatementParse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/core/VariableAccess.h"

namespace server::odbc {
namespace {

std::string NameOf(const SqlMarker& marker) {
  return std::string(reinterpret_cast<const char*>(marker.variable.name + 1),
                     marker.variable.name[0]);
}

struct MarkerCase {
  const char* text;
  const char* output;
  std::vector<std::string> names;  // the variable markers, in text order
  std::vector<UInt8> scopes;
};

// Only markers outside quoted literals become parameters; a quoted "<<" and
// ">>" reach the driver as they stand.
TEST(SqlStatementParseTest, MarkersOutsideQuotesBecomeParameters) {
  const MarkerCase cases[] = {
      {"SELECT a FROM t", "SELECT a FROM t", {}, {}},
      {"SELECT a FROM t WHERE b = <<vB>>", "SELECT a FROM t WHERE b = ?", {"vB"}, {kProcessScope}},
      {"SELECT a FROM t WHERE b = <<vB>> AND c = '<<vC>>'",
       "SELECT a FROM t WHERE b = ? AND c = '<<vC>>'",
       {"vB"},
       {kProcessScope}},
      // A doubled quote inside a literal closes and opens it again: the
      // marker after it is still inside.
      {"INSERT INTO t VALUES('it''s <<x>>', <<y>>)",
       "INSERT INTO t VALUES('it''s <<x>>', ?)",
       {"y"},
       {kProcessScope}},
      {"VALUES(<<$local>>, <<<>shared>>, <<proc>>)",
       "VALUES(?, ?, ?)",
       {"local", "shared", "proc"},
       {kLocalScope, kInterprocessScope, kProcessScope}},
      {"<<a>><<b>>", "??", {"a", "b"}, {kProcessScope, kProcessScope}},
      // A "<<" without its ">>" is no marker.
      {"SELECT 1 WHERE 2 << 3", "SELECT 1 WHERE 2 << 3", {}, {}},
      {"SELECT '<<open', <<v>>, 'close>>'",
       "SELECT '<<open', ?, 'close>>'",
       {"v"},
       {kProcessScope}},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.text);
    SqlStatementParse parse;
    parse.inputText = c.text;
    ASSERT_TRUE(ParseStatementMarkers(&parse, 77));
    EXPECT_EQ(parse.outputText, c.output);
    ASSERT_EQ(parse.markers.size(), c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(parse.markers[i].kind, SqlMarker::kVariable);
      EXPECT_EQ(NameOf(parse.markers[i]), c.names[i]);
      EXPECT_EQ(parse.markers[i].variable.scope, c.scopes[i]);
      EXPECT_EQ(parse.markers[i].variable.elementIndex, -1);
      // Only a local keeps the run whose locals it names.
      EXPECT_EQ(parse.markers[i].variable.callNumber, c.scopes[i] == kLocalScope ? 77 : 0);
    }
  }
}

TEST(SqlStatementParseTest, LongNamesKeepThirtyOneCharacters) {
  SqlStatementParse parse;
  parse.inputText = "SELECT <<" + std::string(40, 'n') + ">>";
  ASSERT_TRUE(ParseStatementMarkers(&parse, 0));
  ASSERT_EQ(parse.markers.size(), 1u);
  EXPECT_EQ(NameOf(parse.markers[0]), std::string(31, 'n'));
}

TEST(SqlStatementParseTest, SplitKeepsEachQuoteAsAPieceAndDropsEmptyOnes) {
  EXPECT_EQ(SplitAtDelimiter("a''b'", '\''), (std::vector<std::string>{"a", "'", "'", "b", "'"}));
  EXPECT_EQ(SplitAtDelimiter("''", '\''), (std::vector<std::string>{"'", "'"}));
  EXPECT_TRUE(SplitAtDelimiter("", '\'').empty());
  EXPECT_EQ(JoinPieces(SplitAtDelimiter("x 'y' z", '\'')), "x 'y' z");
}

// The driver receives UTF-8 whatever the method's text holds.
TEST(SqlStatementParseTest, TheDriverGetsUtf8) {
  SqlStatementParse parse;
  parse.inputText = "SELECT '\x8E' WHERE a = <<v>>";  // Mac Roman e acute
  ASSERT_TRUE(ParseStatementMarkers(&parse, 0));
  EXPECT_EQ(GetParsedStatementText(parse), "SELECT '\xC3\xA9' WHERE a = ?");
}

}  // namespace
}  // namespace server::odbc
