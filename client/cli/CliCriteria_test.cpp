// The criteria, sort orders and field names of the data verbs as written
// on the command line, and their values typed by the fields they compare.
#include "client/cli/CliCriteria.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/cli/CliStructure.h"
#include "client/cli/CliValues.h"

namespace q7cli {
namespace {

using q7client::FieldValue;
using q7client::kCompareEqual;
using q7client::kCompareGreater;
using q7client::kCompareGreaterOrEqual;
using q7client::kCompareLess;
using q7client::kCompareLessOrEqual;
using q7client::kCompareNotEqual;
using q7client::kJoinAnd;
using q7client::kJoinExcept;
using q7client::kJoinOr;

// The conjunction belongs to the line it leads into, not the one it follows: in "a | b" the
// kJoinOr sits on b. The default therefore suits a first line, which has no join before it.
CliCriterionText CriteriaLine(std::string table, std::string field, uint8_t comparison,
                              std::string value, uint8_t conjunction = kJoinAnd) {
  // Aggregate initialization fills the members in the order CliCriterionText declares them, with
  // the inner braces for its CliFieldName. Reordering that struct would shift these values without
  // a name here to catch it.
  return {{std::move(table), std::move(field)}, comparison, std::move(value), conjunction};
}

// Parsing leaves every part as text. "[ 2 ] 3 > 5" yields table "2" and field "3" with the spaces
// dropped but neither number looked up, and -2.5 stays the string "-2.5". Quotes and backslashes
// stay in the value too, for the typing step to take off.
TEST(CliCriteriaTest, CriteriaReadAsLinesWithTheirJoins) {
  struct {
    const char* text;
    std::vector<CliCriterionText> lines;
  } const kCases[] = {
      {"Name = \"Ann\"", {CriteriaLine("", "Name", kCompareEqual, "\"Ann\"")}},
      {"Credit>=100", {CriteriaLine("", "Credit", kCompareGreaterOrEqual, "100")}},
      {"  Credit  <=  -2.5  ", {CriteriaLine("", "Credit", kCompareLessOrEqual, "-2.5")}},
      {"Credit > 0 & Credit < 10",
       {CriteriaLine("", "Credit", kCompareGreater, "0"),
        CriteriaLine("", "Credit", kCompareLess, "10", kJoinAnd)}},
      // # is "not equal" after a field and "except" after a value.
      {"Active # true # Name # \"B@\" | Since < !2020-01-31!",
       {CriteriaLine("", "Active", kCompareNotEqual, "true"),
        CriteriaLine("", "Name", kCompareNotEqual, "\"B@\"", kJoinExcept),
        CriteriaLine("", "Since", kCompareLess, "!2020-01-31!", kJoinOr)}},
      // Joins and comparisons inside quotes belong to the text.
      {"Name = \"a & b | c # d = e\"",
       {CriteriaLine("", "Name", kCompareEqual, "\"a & b | c # d = e\"")}},
      {"Name = \"say \\\"hi\\\"\"&Credit=1",
       {CriteriaLine("", "Name", kCompareEqual, "\"say \\\"hi\\\"\""),
        CriteriaLine("", "Credit", kCompareEqual, "1")}},
      // A name runs up to its comparison, spaces and all; a bracket names
      // another table.
      {"Full name = \"x\"", {CriteriaLine("", "Full name", kCompareEqual, "\"x\"")}},
      {"[Customers]Name=\"Ann\"|[ 2 ] 3 > 5",
       {CriteriaLine("Customers", "Name", kCompareEqual, "\"Ann\""),
        CriteriaLine("2", "3", kCompareGreater, "5", kJoinOr)}},
      {"At >= ?9:30:00?", {CriteriaLine("", "At", kCompareGreaterOrEqual, "?9:30:00?")}},
  };
  for (const auto& c : kCases) {
    std::vector<CliCriterionText> lines;
    std::string message;
    // A refused text ends the test here, with the parser's message shown, because the lines would
    // then say nothing worth comparing.
    ASSERT_TRUE(ParseCliCriteria(c.text, &lines, &message)) << c.text << ": " << message;
    // Comparing the vectors checks the number and order of the lines as well as their parts, so a
    // join inside quotes that split a text in two would fail here.
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

// A gap is blamed on the sign before it: "Credit = 1 & | Credit = 2" names "&", not "|".
// Comparison signs are read together even across a space, so "Credit > = 1" reports "> =" instead
// of taking "= 1" as the value. In the case ending in a backslash and a quote, the backslash
// escapes that quote, so the text never closes.
TEST(CliCriteriaTest, CriteriaThatBreakTheSyntaxAreToldWhereTheyGoWrong) {
  struct {
    const char* text;
    // Only a fragment of the message, searched for below, so the wording around it can change
    // without touching the cases.
    const char* message;
  } const kCases[] = {
      {"", "no criteria"},
      {"   ", "no criteria"},
      {"Name", "no comparison after \"Name\""},
      {"Name \"Ann\"", "no comparison after \"Name \"Ann\"\""},
      {"= 5", "no field before \"=\""},
      {"Name =", "no value after \"=\" of \"Name\""},
      {"Name = & Credit = 1", "no value after \"=\" of \"Name\""},
      {"Name = \"Ann", "the text \"Ann lacks its closing quote"},
      {"Name = \"Ann\\\"", "lacks its closing quote"},
      {"Credit = 1 &", "a criterion is missing after \"&\""},
      {"Credit = 1 |   ", "a criterion is missing after \"|\""},
      {"Credit = 1 & | Credit = 2", "a criterion is missing after \"&\""},
      {"& Credit = 1", "a criterion is missing before \"&\""},
      {"Credit = 1 Credit = 2", "unexpected \"Credit = 2\" after the value 1"},
      {"Name = Ann Smith", "unexpected \"Smith\" after the value Ann"},
      {"Name <> \"x\"", "\"<>\" is no comparison"},
      {"Credit == 1", "\"==\" is no comparison"},
      {"Credit => 1", "\"=>\" is no comparison"},
      {"Credit > = 1", "\"> =\" is no comparison"},
      {"[Customers Name = 1", "lacks the ] that closes its table's name"},
      {"[]Name = 1", "no table between [ and ]"},
      {"[Customers] = 1", "no field after \"[Customers]\""},
  };
  for (const auto& c : kCases) {
    std::vector<CliCriterionText> lines;
    std::string message;
    EXPECT_FALSE(ParseCliCriteria(c.text, &lines, &message)) << c.text;
    // The message is new in each round, so a fragment found here comes from this text's refusal
    // and not from an earlier one.
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
  }
}

// Tests both sides of the limit: 512 lines are accepted and the 513th is refused.
TEST(CliCriteriaTest, AQueryTakesAtMostTheLinesOfOneRequest) {
  std::string text = "ID = 0";
  // Starts at 1 because the text already holds the line for 0. With a limit of 512 the last line
  // appended is "ID = 511", the value looked for below.
  for (size_t i = 1; i < q7client::kMaxCriterionLines; ++i) text += " | ID = " + std::to_string(i);
  std::vector<CliCriterionText> lines;
  std::string message;
  ASSERT_TRUE(ParseCliCriteria(text, &lines, &message)) << message;
  EXPECT_EQ(lines.size(), q7client::kMaxCriterionLines);
  EXPECT_EQ(lines.back().value, "511");
  // The literals 511, 512 and "at most 512" follow kMaxCriterionLines by hand; a new limit means
  // changing them together.
  text += " | ID = 512";
  EXPECT_FALSE(ParseCliCriteria(text, &lines, &message));
  EXPECT_NE(message.find("at most 512 criteria"), std::string::npos) << message;
}

// Sets only the name and the type, which the query cases depend on. A test that depends on the
// field's length has to set it itself, as the one for saved values does.
CliFieldDefinition CriteriaField(const char* name, uint8_t type) {
  CliFieldDefinition field;
  field.name = name;
  field.type = type;
  return field;
}

// Takes the edges that must still pass: the lowest 16-bit and highest 32-bit integers, a 29
// February in a leap year, the date of zeros, and a time beyond 24 hours.
TEST(CliCriteriaTest, ValuesAreTypedByTheirField) {
  using namespace q7client;
  const std::string longest(80, 'x');
  struct {
    const char* what;
    uint8_t type;
    const char* text;
    // Times are expected as seconds: ?25:01:02? is 25 * 3600 + 62 = 90062. Dates are given as day,
    // month, year, the reverse of how they are written, and a boolean as the integer 0 or 1.
    FieldValue value;
  } const kCases[] = {
      {"alpha", kFieldAlpha, "\"B@\"", AlphaValue("B@")},
      {"alpha with escapes", kFieldAlpha, "\"a \\\"q\\\" \\\\\"", AlphaValue("a \"q\" \\")},
      {"alpha of 80 bytes", kFieldAlpha, nullptr, AlphaValue(longest)},
      {"text", kFieldText, "\"Notes\"", BytesValue(kFieldText, "Notes")},
      {"real from a decimal", kFieldReal, "2.5", RealValue(2.5)},
      {"real from an integer", kFieldReal, "-3", RealValue(-3)},
      {"integer", kFieldInteger, "-32768", IntegerValue(kFieldInteger, -32768)},
      {"longint", kFieldLongint, "2147483647", IntegerValue(kFieldLongint, 2147483647)},
      {"8-byte integer beyond 32 bits", kFieldInteger64, "-9000000000",
       IntegerValue(kFieldInteger64, -9000000000LL)},
      {"date", kFieldDate, "!2024-02-29!", DateFieldValue(29, 2, 2024)},
      {"the empty date", kFieldDate, "!0000-00-00!", DateFieldValue(0, 0, 0)},
      {"time", kFieldTime, "?25:01:02?", IntegerValue(kFieldTime, 25 * 3600 + 62)},
      {"boolean", kFieldBoolean, "false", IntegerValue(kFieldBoolean, 0)},
  };
  for (const auto& c : kCases) {
    FieldValue value;
    std::string message;
    // A null text marks the case whose value is built here. The quotes add two characters to the
    // argument but do not count towards the 80 bytes.
    const std::string text = c.text != nullptr ? c.text : "\"" + longest + "\"";
    ASSERT_TRUE(CliCriterionValue(text, CriteriaField("F", c.type), &value, &message))
        << c.what << ": " << message;
    EXPECT_EQ(value, c.value) << c.what;
  }
}

// Many cases lie one step past an accepted value: 32768 for 16 bits, 2147483648 for 32 bits, 29
// February in a year that is not a leap year. 1e3 is refused for an integer field although it is a
// whole number, since the form counts and not only the amount.
TEST(CliCriteriaTest, ValuesTheFieldCannotTakeAreRefusedNamingTheField) {
  using namespace q7client;
  struct {
    uint8_t type;
    const char* text;
    const char* message;
  } const kCases[] = {
      // An unquoted word or a number is never taken for a text.
      {kFieldAlpha, "Ann", "Name (alpha) takes a text in quotes"},
      {kFieldAlpha, "12", "not 12"},
      {kFieldAlpha, nullptr, "longer than 80 characters"},
      {kFieldText, "!2020-01-01!", "a text in quotes"},
      {kFieldReal, "\"1\"", "Name (real) takes a number, not \"1\""},
      {kFieldReal, "true", "a number"},
      {kFieldInteger, "32768", "an integer from -32768 to 32767"},
      {kFieldInteger, "1.5", "an integer from -32768 to 32767"},
      {kFieldLongint, "2147483648", "an integer of 32 bits"},
      {kFieldInteger64, "1e3", "an integer"},
      {kFieldInteger64, "99999999999999999999", "an integer"},
      {kFieldDate, "2020-01-01", "a date, !YYYY-MM-DD!"},
      {kFieldDate, "!2021-02-29!", "a date, !YYYY-MM-DD!"},
      {kFieldTime, "3600", "a time, ?H:MM:SS?"},
      {kFieldBoolean, "1", "true or false"},
      {kFieldPicture, "\"x\"", "Name (picture) is a kind of field that a query does not compare"},
      {kFieldBlob, "\"x\"", "(blob) is a kind of field"},
      {kFieldSubtable, "1", "(subtable) is a kind of field"},
  };
  for (const auto& c : kCases) {
    FieldValue value;
    std::string message;
    // 81 bytes inside the quotes, one more than the longest value the previous test accepts.
    const std::string text = c.text != nullptr ? c.text : "\"" + std::string(81, 'x') + "\"";
    EXPECT_FALSE(CliCriterionValue(text, CriteriaField("Name", c.type), &value, &message)) << text;
    EXPECT_NE(message.find(c.message), std::string::npos) << text << ": " << message;
  }
}

// A save's value takes its field's type as a query's does, and its
// length: the server would cut a longer alpha value without a word.
TEST(CliCriteriaTest, SavedValuesFitTheirFieldOrNameItAndTheValue) {
  using namespace q7client;
  CliFieldDefinition name = CriteriaField("Name", kFieldAlpha);
  // Five characters let "Zoë" through and make "Annabel", with seven, too long further down.
  name.length = 5;
  FieldValue value;
  std::string message;
  ASSERT_TRUE(CliSavedFieldValue("\"Zo\u00EB\"", name, &value, &message)) << message;
  EXPECT_EQ(value, AlphaValue("Zo\x91"));
  // 100 bytes are more than a query's 80, which shows that a save does not share that limit.
  ASSERT_TRUE(CliSavedFieldValue("\"" + std::string(100, 'n') + "\"",
                                 CriteriaField("Notes", kFieldText), &value, &message));
  EXPECT_EQ(value.type, kFieldText);
  EXPECT_EQ(value.text.size(), 100u);
  ASSERT_TRUE(CliSavedFieldValue("250", CriteriaField("Credit", kFieldReal), &value, &message));
  EXPECT_EQ(value, RealValue(250));
  struct {
    // Holds a whole definition, not just a type, because the "Annabel" case needs the length set
    // above. "12" would fit in five characters, so its refusal rests on the type alone. The Greek
    // letter must be refused, not replaced by some other character.
    CliFieldDefinition field;
    const char* text;
    const char* message;
  } const kCases[] = {
      {name, "\"Annabel\"", "the value \"Annabel\" for Name is longer than 5 characters"},
      {name, "12", "Name (alpha) takes a text in quotes (\"...\"), not 12"},
      {name, "\"\u0391\"", "the value for Name: the text \"\u0391\" holds a character"},
      {CriteriaField("Credit", kFieldReal), "\"1\"", "Credit (real) takes a number, not \"1\""},
      {CriteriaField("Photo", kFieldPicture), "\"x\"",
       "Photo (picture) is a kind of field that q7cli does not write"},
      {CriteriaField("Scan", kFieldBlob), "\"x\"", "(blob) is a kind of field that q7cli"},
  };
  for (const auto& c : kCases) {
    EXPECT_FALSE(CliSavedFieldValue(c.text, c.field, &value, &message)) << c.text;
    // The message is shared by these rounds, so each refusal has to write its own text for its
    // fragment to be found.
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
  }
}

// A field takes one direction at most. In "Name<" followed by "<" the attached sign has already
// completed the level, so the second one is refused as having no field, just as in "Name", "<",
// ">".
TEST(CliCriteriaTest, SortOrdersTakeTheirDirectionAloneOrAttached) {
  struct {
    std::vector<std::string> args;
    // An empty list can mark a refusal because an accepted order has at least one level.
    std::vector<CliSortText> levels;  // empty: refused
    const char* message;
  } const kCases[] = {
      {{"Name"}, {{{"", "Name"}, false}}, ""},
      {{"Name", "<", "ID", ">"}, {{{"", "Name"}, true}, {{"", "ID"}, false}}, ""},
      {{"Name<", "Credit>", "[Customers]ID"},
       {{{"", "Name"}, true}, {{"", "Credit"}, false}, {{"Customers", "ID"}, false}},
       ""},
      {{"Name", "<", "Since"}, {{{"", "Name"}, true}, {{"", "Since"}, false}}, ""},
      {{}, {}, "no field to sort by"},
      {{"<"}, {}, "the direction \"<\" has no field before it"},
      {{"Name", "<", ">"}, {}, "the direction \">\" has no field before it"},
      {{"Name<", "<"}, {}, "the direction \"<\" has no field before it"},
      {{"[Customers"}, {}, "lacks the ]"},
  };
  for (const auto& c : kCases) {
    std::vector<CliSortText> levels;
    std::string message;
    const bool ok = ParseCliSortOrder(c.args, &levels, &message);
    // Catches both mistakes, a good order refused and a bad one accepted; the levels are compared
    // only after success.
    EXPECT_EQ(ok, !c.levels.empty()) << c.message << message;
    if (ok) {
      EXPECT_EQ(levels, c.levels);
    } else {
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

// A structure of two tables whose fields are read once each, on first need.
class CliStructureTest : public ::testing::Test {
 protected:
  // Tables are numbered from 1 by their place in the list, so Customers is 1 and Invoices is 2.
  // The reader captures the fixture through `this`, so the structure must not outlive the test
  // that makes it.
  CliStructure MakeStructure() {
    return CliStructure({"Customers", "Invoices"},
                        [this](int16_t table, std::vector<CliFieldDefinition>* fields) {
                          // Recorded before the outcome is known, so the list shows the order of
                          // the reads and would also show a repeated or a failed one.
                          reads_.push_back(table);
                          if (table == 1) {
                            *fields = {{1, "ID", 9, 0, true}, {2, "Name", 0, 40, false}};
                            // The int casts give every return of the lambda one type, which its
                            // deduced return type requires.
                            return int(kCliDone);
                          }
                          if (table == 2) {
                            *fields = {{1, "Number", 9, 0, true}, {2, "Customer", 9, 0, true}};
                            return int(kCliDone);
                          }
                          return int(kCliServerError);  // as the server's -9972, told by it
                        });
  }
  std::vector<int16_t> reads_;
};

TEST_F(CliStructureTest, NamesResolveInAnyCaseOrByNumber) {
  // One structure serves all the cases, which is what gives the check of the reads its meaning:
  // five lookups in Customers and one in Invoices must leave just the reads 1 and 2.
  CliStructure structure = MakeStructure();
  struct {
    int16_t table;
    CliFieldName name;
    int16_t fieldTable;
    int16_t field;
    const char* label;
  } const kCases[] = {
      {1, {"", "name"}, 1, 2, "Name"},
      {1, {"", "1"}, 1, 1, "ID"},
      {2, {"customers", "NAME"}, 1, 2, "[Customers]Name"},
      {2, {"1", "2"}, 1, 2, "[Customers]Name"},
      {1, {"Customers", "ID"}, 1, 1, "ID"},
      {2, {"", "customer"}, 2, 2, "Customer"},
  };
  for (const auto& c : kCases) {
    CliResolvedField field;
    std::string message;
    ASSERT_EQ(structure.Resolve(c.table, c.name, &field, &message), kCliDone) << message;
    EXPECT_EQ(field.table, c.fieldTable) << c.label;
    EXPECT_EQ(field.field.number, c.field) << c.label;
    // The label uses the structure's spelling, not the one typed, and carries a bracket only for a
    // table other than the verb's. From table 2, "customers" and "NAME" give [Customers]Name,
    // while [Customers]ID asked from table 1 is plain ID.
    EXPECT_EQ(field.label, c.label);
  }
  // Each table's fields were asked for once.
  EXPECT_EQ(reads_, (std::vector<int16_t>{1, 2}));
}

// Unknown numbers are treated differently for tables and fields. Table 7 is passed on, but field 3
// of Customers is refused here, because the table's fields have been read by then and show that it
// is absent.
TEST_F(CliStructureTest, WhatTheStructureLacksIsToldOrLeftToTheServer) {
  CliStructure structure = MakeStructure();
  int16_t table = 0;
  std::string message;
  EXPECT_TRUE(structure.FindTable("INVOICES", &table, &message));
  EXPECT_EQ(table, 2);
  // A number goes to the server as it is, whose answer tells.
  EXPECT_TRUE(structure.FindTable("7", &table, &message));
  EXPECT_EQ(table, 7);
  // An empty name is how callers learn that the structure does not know the number; the data verbs
  // then show the table's name as an empty value.
  EXPECT_EQ(structure.TableName(7), "");
  EXPECT_FALSE(structure.FindTable("Orders", &table, &message));
  EXPECT_EQ(message, "no table named Orders");

  struct {
    int16_t table;
    CliFieldName name;
    int exit;
    const char* message;
  } const kCases[] = {
      {1, {"", "Phone"}, kCliServerError, "no field named Phone in Customers"},
      {1, {"", "3"}, kCliServerError, "no field 3 in Customers"},
      {1, {"Orders", "ID"}, kCliServerError, "no table named Orders"},
      // The reader told of its own failure: no second message.
      {1, {"7", "ID"}, kCliServerError, ""},
      {9, {"", "ID"}, kCliServerError, ""},
  };
  for (const auto& c : kCases) {
    CliResolvedField field;
    // The message is declared outside the loop, so the case for table 7 starts with "no table
    // named Orders" still in it. Expecting an empty one means Resolve must clear it; otherwise
    // CliDataResolve would print a stale line after the reader's own.
    EXPECT_EQ(structure.Resolve(c.table, c.name, &field, &message), c.exit) << c.message;
    EXPECT_EQ(message, c.message);
  }
}

}  // namespace
}  // namespace q7cli
