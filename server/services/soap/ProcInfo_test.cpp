/*
 * Checks how declarations in method code become arguments, how those are written to and read from
 * a record, and how the table of methods is searched, changed and reloaded. The first tests work
 * on single cells with code built line by line. The later ones install rows as the project method
 * list, build the program-wide table from them and then query it or send it change notices. List
 * and table are shared by the whole program, so the rows must be in place before the table is
 * built, and each fixture that installs them removes both again.
 */
#include "server/services/soap/ProcInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodLookup.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/services/soap/ProcInfoTestSupport.h"

namespace server {
namespace {

using language::test::LineBuilder;
using language::test::MethodBuilder;

constexpr SInt16 kDeclarationCommand = 782;

// A SOAP DECLARATION line: carrier $n (or a process variable), type,
// direction and, when given, the published name.
Handle DeclarationLine(SInt16 parameter, const char* variable, SInt32 type, SInt32 direction,
                       const char* name) {
  // A non-null variable wins and the parameter number is then ignored, so callers pass 0 for it.
  // Direction is in the command's own coding, 1 for input and 2 for output, which the cell stores
  // as 0 and 1.
  LineBuilder line;
  line.Command(kDeclarationCommand).Open();
  if (variable != nullptr)
    line.Var(variable);
  else
    line.Param(parameter);
  line.Sep().Long(type).Sep().Long(direction);
  if (name != nullptr) line.Sep().Text(name);
  return line.Close().Take();
}

Handle TypedLine(SInt16 command, std::initializer_list<SInt16> parameters) {
  LineBuilder line;
  line.Command(command).Open();
  bool first = true;
  for (SInt16 p : parameters) {
    if (!first) line.Sep();
    line.Param(p);
    first = false;
  }
  return line.Close().Take();
}

// Direction here is the stored value, 0 or 1, not the 1 or 2 of a declaration line.
struct ExpectedArgument {
  std::string name, variable;
  SInt16 index;
  SInt32 direction;
  UInt8 type;
};

class ProcInfoTest : public language::test::LanguageFixture {
 protected:
  void Expect(ProcInfoCell& cell, const std::vector<ExpectedArgument>& expected) {
    // Stops the helper on a differing count, so the loop cannot index past the shorter list. It
    // returns from the helper only; the calling test goes on.
    ASSERT_EQ(cell.arguments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].name);
      ProcInfoArgument& a = *cell.arguments[i];
      // Asks through Name() and Variable() rather than the fields, so values made up for arguments
      // without a set name are checked too.
      EXPECT_EQ(a.Name(), expected[i].name);
      EXPECT_EQ(a.Variable(), expected[i].variable);
      EXPECT_EQ(a.index, expected[i].index);
      EXPECT_EQ(a.direction, expected[i].direction);
      EXPECT_EQ(a.type, expected[i].type);
    }
  }
  // The code is disposed of as soon as it is read; the arguments can outlive it because they hold
  // strings of their own.
  void Read(ProcInfoCell& cell, MethodBuilder& method) {
    Handle code = method.Take();
    cell.ReadDeclarations(code);
    language::DisposeMethodLines(code);
  }
};

TEST_F(ProcInfoTest, DeclarationsGiveTheArguments) {
  MethodBuilder method;
  // This line and the next both concern $1 and must fold into one argument. Seven lines thus give
  // five arguments, kept in order of first appearance: $1 stands before $0.
  method.Add(TypedLine(283, {1}));                                   // DECLARE LONGINT($1)
  method.Add(DeclarationLine(1, nullptr, 9, 1, "total"));            // named input
  method.Add(TypedLine(284, {0}));                                   // DECLARE TEXT($0)
  method.Add(TypedLine(282, {2}));                                   // an integer reads as longint
  method.Add(DeclarationLine(0, "vReport", kTextType, 2, nullptr));  // process variable out
  method.Add(DeclarationLine(0, "vSeen", kBooleanType, 1, "seen"));  // in, named
  method.Add(TypedLine(41, {3}));  // any other command declares nothing
  ProcInfoCell cell(12, "Sum");
  Read(cell, method);
  Expect(cell, {
                   {"total", "$1", 1, 0, kLongintType},
                   {"Qseven_arg0", "$0", 0, 1, kTextType},
                   {"Qseven_arg2", "$2", 2, 0, kLongintType},
                   {"vReport", "vReport", -1, 1, kTextType},
                   {"seen", "vSeen", -1, 0, kBooleanType},
               });
  // Only $1 and $2 count: $0 is an output, and vSeen, though an input, has index -1.
  EXPECT_EQ(cell.MaxInputIndex(), 2);
  EXPECT_EQ(cell.FindInputByName("total"), cell.arguments[0].get());
  EXPECT_EQ(cell.FindInputByName("Qseven_arg0"), nullptr) << "an output is no input";
  EXPECT_EQ(cell.FindInputByName("Total"), nullptr) << "names match byte for byte";
}

TEST_F(ProcInfoTest, PrototypeRecordsRoundTripAndCutRecordsKeepWhatWasRead) {
  ProcInfoCell empty(1, "NoArgs");
  EXPECT_EQ(empty.PrototypeRecord(), std::vector<UInt8>{0});

  MethodBuilder method;
  method.Add(DeclarationLine(1, nullptr, 9, 1, "a"));
  method.Add(TypedLine(284, {0}));
  method.Add(DeclarationLine(0, "vOut", kRealType, 2, "out"));
  ProcInfoCell cell(2, "M");
  Read(cell, method);
  const std::vector<UInt8> record = cell.PrototypeRecord();
  static const char kExpected[] =
      "IN\0a\0$1\0"
      "9\0OUT\0Qseven_arg0\0$0\0"
      "2\0OUT\0out\0vOut\0"
      "1\0";
  // The array's own closing zero serves as the final empty string, so sizeof takes it in, and the
  // explicit length keeps the inner zeros in the comparison. The literals are split before the
  // type codes because \0 directly followed by an octal digit, as in \02, would become a single
  // character.
  EXPECT_EQ(std::string(record.begin(), record.end()), std::string(kExpected, sizeof kExpected));

  ProcInfoCell back(2, "M");
  back.ReadPrototype(record.data(), SInt32(record.size()));
  Expect(back, {{"a", "$1", 1, 0, kLongintType},
                {"Qseven_arg0", "$0", 0, 1, kTextType},
                {"out", "vOut", -1, 1, kRealType}});

  // Cut in the middle of the second group, and a record without its
  // terminator: what was read stays, nothing is read past the bytes.
  for (SInt32 cut : {SInt32(12), SInt32(record.size() - 1)}) {
    ProcInfoCell part(2, "M");
    // The copy ends exactly at the cut, so the rest of the record is not there to be read by
    // mistake. The first group takes 10 bytes (3 + 2 + 3 + 2), so a cut at 12 leaves just "OU" of
    // the second.
    std::vector<UInt8> bytes(record.begin(), record.begin() + cut);
    part.ReadPrototype(bytes.data(), SInt32(bytes.size()));
    EXPECT_GE(part.arguments.size(), 1u) << cut;
    EXPECT_EQ(part.arguments[0]->Name(), "a");
  }
}

// A method table of the structure's layout for the lookups by name.
class ProcInfoTableTest : public ProcInfoTest {
 protected:
  void SetUp() override {
    ProcInfoTest::SetUp();
    // Attribute 6 is 0x02 plus 0x04, offered and described; 2 is offered only. The ids are all 5
    // plus a multiple of 43, so they collide on purpose. Row order matters as well, since the
    // walks answer 1-based positions.
    test::InstallMethodRows({
        {"Published", 5, 6},
        {"Offered", 48, 2},
        {"1stQuarter", 91, 6},
        {"with space", 134, 6},
        {"NotOffered", 177, 0},
        {"ThirtyTwoCharactersLongMethodNm", 220, 6},  // 31, the longest name
    });
  }
  void TearDown() override {
    test::RemoveMethodRows();
    ProcInfoTest::TearDown();
  }
};

TEST_F(ProcInfoTableTest, BucketsLookupsAndTheNamingRule) {
  BuildPublishedMethods();
  ProcInfoManager* m = PublishedMethods();
  ASSERT_NE(m, nullptr);
  // Ids 5, 48, 91, 134, 220 share bucket 5 (43 apart); 177 is not offered.
  for (SInt16 id : {5, 48, 91, 134, 220}) EXPECT_NE(m->FindById(id), nullptr) << id;
  EXPECT_EQ(m->FindById(177), nullptr);
  EXPECT_EQ(m->FindByName("published"), m->FindById(5)) << "the sort order ignores case";
  EXPECT_EQ(m->FindByName("NotOffered"), nullptr);
  EXPECT_EQ(m->FindByName("ThirtyTwoCharactersLongMethodNm"), m->FindById(220));
  EXPECT_EQ(m->FindByName("ThirtyTwoCharactersLongMethodNmX"), nullptr) << "32 bytes";

  // Takes a cell out of a chain of five. If the cells went in by row order, 48 stands between 91
  // and 5, and a wrong relink would lose id 5.
  m->Remove(48);
  EXPECT_EQ(m->FindById(48), nullptr);
  for (SInt16 id : {5, 91, 134, 220}) EXPECT_NE(m->FindById(id), nullptr) << id;
  // The manager owns the new cell and deletes the old one, so pointers to the former cell 5 are
  // invalid from here on.
  m->Insert(new ProcInfoCell(5, "Published"));  // replaces the cell of the same id
  SInt32 fives = 0;
  // Walks the whole chain, because a leftover duplicate behind the first match would not show
  // through FindById.
  for (ProcInfoCell* c = m->buckets[5]; c != nullptr; c = c->next) fives += c->methodId == 5;
  EXPECT_EQ(fives, 1);

  // The WSDL's walk: names that cannot be tags are refused with one line
  // each; offered-only methods are not walked.
  EXPECT_TRUE(m->CollectTypes());
  EXPECT_EQ(m->messages,
            "\tThe method \"1stQuarter\" could not be published because its name is not "
            "conform to the XML specs for tags.\n"
            "\tThe method \"with space\" could not be published because its name is not "
            "conform to the XML specs for tags.\n");
  std::vector<SInt16> walked;
  // FirstPublished has to come first, as NextPublished continues from a cursor kept in the
  // manager. The -1 past the last row ends the loop. Rows 3 and 4 are refused by name, row 2 lacks
  // 0x04 and row 5 is not offered, which leaves 1 and 6.
  for (SInt16 p = m->FirstPublished(); p > 0; p = m->NextPublished()) walked.push_back(p);
  EXPECT_EQ(walked, (std::vector<SInt16>{1, 6}));
  EXPECT_NE(m->FindByName("1stQuarter"), nullptr) << "calls still find a refused name";
}

TEST_F(ProcInfoTableTest, PrototypeNoticesReloadAndRemoveCells) {
  BuildPublishedMethods();
  ProcInfoManager* m = PublishedMethods();
  ProcInfoCell* cell = m->FindById(5);
  ASSERT_NE(cell, nullptr);
  // Gives the cell an argument of its own, so removal has something to free along with it.
  cell->arguments.push_back(std::make_unique<ProcInfoArgument>());
  PrToResourceListener('PrTo', 5, 3);
  EXPECT_EQ(m->FindById(5), nullptr);
  EXPECT_NE(m->FindById(48), nullptr) << "the bucket's other cells stay";
  PrToResourceListener('TEXT', 48, 3);
  EXPECT_NE(m->FindById(48), nullptr) << "other types are passed over";
}

}  // namespace
}  // namespace server

namespace server {
namespace {

// Prototypes stored in a structure file of the test's own: a change notice
// reloads a cell from its record.
class ProcInfoResourceTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    ref_ = CreatePseudoResFile("Disk:Sales.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(ref_, 0);
    // Makes the new file current before any prototype is stored or looked up.
    UsePseudoResFile(ref_);
    test::InstallMethodRows({{"Report", 7, 6}});
  }
  void TearDown() override {
    test::RemoveMethodRows();
    PseudoResTest::TearDown();
  }
  void StorePrototype(SInt16 id, const std::string& record) {
    Handle old = GetPseudoResource(kPrototypeResourceType, id, true);
    // An existing record of the id is taken out first, so the new one replaces it instead of
    // standing beside it.
    if (old != nullptr) RemovePseudoResource(old);
    Handle h = NewHandle(Size(record.size()));
    std::memcpy(*h, record.data(), record.size());
    AddPseudoResource(h, kPrototypeResourceType, id);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  SInt16 ref_ = 0;
};

TEST_F(ProcInfoResourceTest, AChangedPrototypeReloadsItsCell) {
  static const char kFirst[] =
      "IN\0a\0$1\0"
      "9\0";
  StorePrototype(7, std::string(kFirst, sizeof kFirst));
  // Must follow the storing, because building fills each cell from the record found at that
  // moment.
  BuildPublishedMethods();
  ProcInfoCell* cell = PublishedMethods()->FindById(7);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->arguments.size(), 1u);
  static const char kSecond[] =
      "IN\0b\0$1\0"
      "2\0OUT\0r\0$0\0"
      "2\0";
  StorePrototype(7, std::string(kSecond, sizeof kSecond));
  PrToResourceListener('PrTo', 7, 1);
  // Looked up afresh, since a reload may put another cell in place of the earlier one.
  cell = PublishedMethods()->FindById(7);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->arguments.size(), 2u);
  EXPECT_EQ(cell->arguments[0]->Name(), "b");
  EXPECT_EQ(cell->arguments[1]->Name(), "r");
  EXPECT_EQ(cell->arguments[1]->direction, 1);
  // Removed: the cell goes; a record for an id no method has changes nothing.
  PrToResourceListener('PrTo', 7, 3);
  EXPECT_EQ(PublishedMethods()->FindById(7), nullptr);
  PrToResourceListener('PrTo', 99, 2);
  EXPECT_EQ(PublishedMethods()->FindById(99), nullptr);
  // A notice for an offered method without a cell makes one from its code
  // (none here) and writes its record: one zero byte.
  PrToResourceListener('PrTo', 7, 2);
  // The notice of removal took away just the cell; the two-argument record is still stored. An
  // empty argument list therefore shows that the new cell was filled from the method's code and
  // not from that record.
  cell = PublishedMethods()->FindById(7);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->arguments.empty());
  Handle record = GetPseudoResource(kPrototypeResourceType, 7, true);
  ASSERT_NE(record, nullptr);
  // Compared by the handle's full size, so leftovers of the longer record would be noticed.
  EXPECT_EQ(std::string(*record, size_t(GetHandleSize(record))), std::string(1, '\0'));
}

}  // namespace
}  // namespace server
