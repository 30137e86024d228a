// Field references of tokens over a structure with subtables, their display
// paths, and the names of constant-name tokens.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/TokenizedCode.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/LanguageSymbols.h"

namespace language {
namespace {

using test::LanguageFixture;
using test::PStr;
using test::Str;

// STR# 104 as the language pack holds it where these tests look: ";" "["
// "]" "'" and the constant quote 0xD4; the other items are not read here.
Handle PackSymbolList() {
  // The indexes here count from 0 and list items from 1, so items[37] is item 38. A "?" in a
  // result means that a symbol was read from the wrong item.
  std::vector<std::string> items(39, "?");
  items[0] = ";";
  items[1] = "[";
  items[2] = "]";
  items[5] = "'";
  items[37] = "\xD4";
  return shell::test::MakeStringList(items);
}

// Fields are numbered from 1 in the order given, which is what the field numbers in the cases
// below rely on.
std::unique_ptr<TableStructure> MakeStructure(
    std::initializer_list<std::pair<const char*, UInt8>> fields) {
  auto s = std::make_unique<TableStructure>();
  for (const auto& [name, type] : fields) s->AddField(name, type);
  return s;
}

// [Orders] (1): Number, Notes (subtable: Text), Lines (subtable: Price,
// Parts (subtable: Code)); [Customers] (2): Name. Notes comes first so that
// a search for Lines' subtables meets a dead end before it.
class FieldRefTest : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    auto parts = MakeStructure({{"Code", kFieldAlpha}});
    auto lines = MakeStructure({{"Price", kFieldLongint}, {"Parts", kFieldSubtable}});
    auto notes = MakeStructure({{"Text", kFieldText}});
    auto orders = MakeStructure(
        {{"Number", kFieldLongint}, {"Notes", kFieldSubtable}, {"Lines", kFieldSubtable}});
    // The plain pointers are taken before ownership moves into the parent structures and the table
    // list; afterwards they are the way the tests reach each level.
    parts_ = parts.get();
    lines_ = lines.get();
    notes_ = notes.get();
    orders_ = orders.get();
    // Built from the inside out: Parts has to be in Lines before Lines is moved into Orders.
    lines->SetSubtable(2, std::move(parts));
    orders->SetSubtable(2, std::move(notes));
    orders->SetSubtable(3, std::move(lines));
    OpenTableStructures().Append(std::move(orders), "Orders");
    auto customers = MakeStructure({{"Name", kFieldAlpha}});
    customers_ = customers.get();
    OpenTableStructures().Append(std::move(customers), "Customers");
    // Never appended to the table list, so it has no table number and no parent. The fixture keeps
    // owning it.
    orphan_ = MakeStructure({{"A", kFieldAlpha}, {"B", kFieldAlpha}, {"C", kFieldAlpha}});

    folder_.WriteResourceFile("app.rsrc", {{'STR#', 104, PackSymbolList()}});
    appFile_ = platform::OpenResFileAtPath(folder_.Path("app.rsrc"), fsRdPerm);
    ASSERT_GT(appFile_, 0);
    // Comes after the file is opened, because the symbols are read from the string list in it.
    shell::ReadLanguageSymbols();
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    platform::CloseAllResFiles();
    LanguageFixture::TearDown();
  }

  // Borrowed from the table list; they dangle once TearDown clears it.
  TableStructure *orders_ = nullptr, *notes_ = nullptr, *lines_ = nullptr, *parts_ = nullptr,
                 *customers_ = nullptr;
  std::unique_ptr<TableStructure> orphan_;
  shell::test::ScratchFolder folder_;
  SInt16 appFile_ = 0;
};

// The path holds what follows the leading field. RefToken(1, 3, {2, 1}) is field 3 of table 1,
// then field 2 of that subtable, then field 1 of the next.
CodeToken RefToken(SInt16 table, SInt16 field, std::vector<SInt16> path = {}) {
  CodeToken t;
  MakeFieldToken(&t, table, field, path.data(), SInt16(path.size()));
  return t;
}

// Reads the count at +6 and then that many words from +8, so a token without a path gives an empty
// vector.
std::vector<SInt16> RefPathOf(const CodeToken& t) {
  std::vector<SInt16> path;
  for (SInt16 i = 0; i < TokenWord(t.bytes, 6); ++i) path.push_back(TokenWord(t.bytes, 8 + 2 * i));
  return path;
}

TEST_F(FieldRefTest, ResolvingWalksThePathIntoTheSubtables) {
  struct Case {
    const char* what;
    CodeToken tok;
    TableStructure* structure;
    SInt16 field;
  } cases[] = {
      {"plain field", RefToken(1, 1), orders_, 1},
      {"second table", RefToken(2, 1), customers_, 1},
      {"the table itself", RefToken(1, 0), orders_, 0},
      {"[Orders]Lines'Price", RefToken(1, 3, {1}), lines_, 1},
      {"[Orders]Lines'Parts'Code", RefToken(1, 3, {2, 1}), parts_, 1},
      {"a subtable itself", RefToken(1, 3, {2, 0}), parts_, 0},
      {"table 0 is the caller's", RefToken(0, 1), nullptr, 0},
      {"table past the list", RefToken(3, 1), nullptr, 0},
      {"negative table", RefToken(-1, 1), nullptr, 0},
      {"field past the table", RefToken(1, 4), nullptr, 0},
      {"path under a plain field", RefToken(1, 1, {1}), nullptr, 0},
      {"path through a plain field", RefToken(1, 3, {1, 1}), nullptr, 0},
      {"entry past the subtable", RefToken(1, 3, {3}), nullptr, 0},
      {"negative path length", RefToken(1, 3, {1}), nullptr, 0},
  };
  // The last case is built as a valid reference and its path length then overwritten, so it reads
  // as -1. The index 13 is its place in the array and has to follow it if cases are added before
  // it.
  platform::WriteBE16(cases[13].tok.bytes + 6, 0xFFFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both outputs start with values no case expects, so the failing cases also prove that they
    // are reset to null and 0.
    TableStructure* structure = orphan_.get();
    SInt16 field = -5;
    ResolveFieldPointer(c.tok, &structure, &field);
    EXPECT_EQ(structure, c.structure);
    EXPECT_EQ(field, c.field);
  }
}

TEST_F(FieldRefTest, ArgumentsNameTheTableAndThePathThatLeadToAField) {
  struct Case {
    const char* what;
    TableStructure* structure;
    SInt16 field;
    SInt16 table;
    SInt16 first;
    std::vector<SInt16> path;
  } cases[] = {
      {"table field", orders_, 2, 1, 2, {}},
      {"second table", customers_, 1, 2, 1, {}},
      {"subtable field", lines_, 1, 1, 3, {1}},
      {"past a dead end", parts_, 1, 1, 3, {2, 1}},
      {"first subtable", notes_, 1, 1, 2, {1}},
      {"subtable itself", parts_, 0, 1, 3, {2, 0}},
      {"held by no table: the last table, no path", orphan_.get(), 3, 2, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CodeToken tok;
    // Filled with a pattern so that a word left unwritten reads as 0x5555 and not as a plausible
    // 0.
    std::memset(tok.bytes, 0x55, sizeof tok.bytes);
    MakeFieldRefArgument(c.structure, c.field, &tok);
    EXPECT_EQ(TokenKind(tok.bytes), kTokField);
    EXPECT_EQ(TokenWord(tok.bytes, 4), c.table);
    EXPECT_EQ(TokenWord(tok.bytes, 2), c.first);
    // For Parts the search enters Notes through field 2, finds nothing and takes the 2 back, then
    // goes through Lines (3) and Parts (2). With field 1 added the path is 3, 2, 1: the 3 goes to
    // +2 and {2, 1} remains.
    EXPECT_EQ(RefPathOf(tok), c.path);
    // The orphan is left out because its token names the last table, not the orphan, and cannot
    // lead back to it.
    if (c.structure == orphan_.get()) continue;
    // What the argument names resolves back to the same field.
    TableStructure* structure = nullptr;
    SInt16 field = -1;
    ResolveFieldPointer(tok, &structure, &field);
    EXPECT_EQ(structure, c.structure);
    EXPECT_EQ(field, c.field);
  }
}

TEST_F(FieldRefTest, ParentsAreFoundDepthFirstAndOnlyBelowTheStructureAsked) {
  struct Case {
    const char* what;
    TableStructure* within;  // null: all tables
    TableStructure* subtable;
    TableStructure* parent;
  } cases[] = {
      {"Parts in all tables", nullptr, parts_, lines_},
      {"Lines in all tables", nullptr, lines_, orders_},
      {"Notes in all tables", nullptr, notes_, orders_},
      {"a table has no parent", nullptr, orders_, nullptr},
      {"held by no table", nullptr, orphan_.get(), nullptr},
      {"Parts below Orders", orders_, parts_, lines_},
      {"Parts below Lines", lines_, parts_, lines_},
      {"Parts below Notes", notes_, parts_, nullptr},
      {"Parts below Customers", customers_, parts_, nullptr},
      {"no structure", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A table is not found as its own parent because the search compares subtables met below the
    // start, not the start itself. The same holds for Lines, which is still the parent of Parts
    // when the search starts there.
    EXPECT_EQ(c.within == nullptr ? FindSubtableParentInAllTables(c.subtable)
                                  : FindSubtableParent(c.within, c.subtable),
              c.parent);
  }
}

// The climb collects the holding fields and then adds the field asked for. Parts with field 0
// gives 3, 2 and no final 0, so the name ends at Parts; Orders with field 0 has no holding fields,
// so the 0 stays and the bare table is named.
TEST_F(FieldRefTest, PathNamesBracketTheTableAndMarkEachSubtableStep) {
  struct Case {
    TableStructure* structure;
    SInt16 field;
    const char* name;
  } cases[] = {
      {orders_, 1, "[Orders]Number"},          {orders_, 0, "[Orders]"},
      {customers_, 1, "[Customers]Name"},      {lines_, 1, "[Orders]Lines'Price"},
      {parts_, 1, "[Orders]Lines'Parts'Code"}, {parts_, 0, "[Orders]Lines'Parts"},
      {notes_, 1, "[Orders]Notes'Text"},       {orphan_.get(), 2, "B"},
  };
  for (const Case& c : cases) {
    Str255 text;
    // A stale length, which would show if the name were appended to the buffer without clearing it
    // first.
    text[0] = 99;
    GetFieldPathName(c.structure, c.field, text);
    EXPECT_EQ(Str(text), c.name);
  }
}

// Subtables nested 17 deep below [Deep]: level n's field 1 holds level n + 1
// and its field 2 is a plain field.
class DeepSubtableTest : public FieldRefTest {
 protected:
  void SetUp() override {
    FieldRefTest::SetUp();
    std::unique_ptr<TableStructure> below;
    // Runs from the deepest level up, since each level takes ownership of the one below. Level 17
    // comes first and its subtable field stays empty.
    for (int n = 17; n >= 0; --n) {
      auto level = MakeStructure({{"Down", kFieldSubtable}, {"Here", kFieldLongint}});
      levels_[n] = level.get();
      if (below) level->SetSubtable(1, std::move(below));
      below = std::move(level);
    }
    // The third table, after Orders and Customers, which is why the tokens below name table 3.
    OpenTableStructures().Append(std::move(below), "Deep");
  }
  TableStructure* levels_[18] = {};
};

TEST_F(DeepSubtableTest, WalksStopAtTheSubtableDepthCap) {
  static_assert(kMaxSubtableDepth == 16);
  // Level 16 is the deepest reached: its parent, its path and back.
  EXPECT_EQ(FindSubtableParentInAllTables(levels_[16]), levels_[15]);
  CodeToken tok;
  MakeFieldRefArgument(levels_[16], 2, &tok);
  EXPECT_EQ(TokenWord(tok.bytes, 4), 3);
  // Sixteen steps down and the final field make 17 numbers. The first goes to +2, which leaves 16
  // in the path.
  EXPECT_EQ(RefPathOf(tok).size(), 16u);
  TableStructure* structure = nullptr;
  SInt16 field = 0;
  ResolveFieldPointer(tok, &structure, &field);
  EXPECT_EQ(structure, levels_[16]);
  EXPECT_EQ(field, 2);

  // Level 17 lies beyond: not found, named without a path, not resolved.
  EXPECT_EQ(FindSubtableParentInAllTables(levels_[17]), nullptr);
  EXPECT_EQ(FindSubtableParent(levels_[0], levels_[17]), nullptr);
  // With no path found, the token falls back to the last table, here 3, with the field number
  // alone.
  MakeFieldRefArgument(levels_[17], 2, &tok);
  EXPECT_EQ(TokenWord(tok.bytes, 4), 3);
  EXPECT_EQ(TokenWord(tok.bytes, 2), 2);
  EXPECT_TRUE(RefPathOf(tok).empty());
  // Spells out the way to level 17 by hand: the leading 1, sixteen more and the field 2. Its 17
  // path entries exceed the cap, and structure, still level 16 from above, has to come back null.
  std::vector<SInt16> path(16, 1);
  path.push_back(2);
  ResolveFieldPointer(RefToken(3, 1, path), &structure, &field);
  EXPECT_EQ(structure, nullptr);
  Str255 text;
  GetFieldPathName(levels_[17], 2, text);
  // No parent is found for level 17, so the climb ends at once and the name has neither table nor
  // steps.
  EXPECT_EQ(Str(text), "Here");
}

// The application's constants: 'Q7K#' 14001 in the application's file.
class ConstantNameTest : public FieldRefTest {
 protected:
  void SetUp() override {
    FieldRefTest::SetUp();
    folder_.WriteResourceFile(
        "constants.rsrc",
        {{'Q7K#', 14001,
          shell::test::MakeStringList({"Is a document:1", "No colon at all",
                                       "A constant name longer than thirty-one:3:l",
                                       "Colons:in:the:value"})}});
    constantsFile_ = platform::OpenResFileAtPath(folder_.Path("constants.rsrc"), fsRdPerm);
    ASSERT_GT(constantsFile_, 0);
    // Lookups have to go to this file, although the one opened next holds a list of the same type
    // and id.
    shell::AppGlobals().applicationResFile = constantsFile_;
    // A file opened later that holds another 14001 and is current.
    folder_.WriteResourceFile("later.rsrc",
                              {{'Q7K#', 14001, shell::test::MakeStringList({"Wrong:1"})}});
    laterFile_ = platform::OpenResFileAtPath(folder_.Path("later.rsrc"), fsRdPerm);
    ASSERT_GT(laterFile_, 0);
  }
  SInt16 constantsFile_ = 0, laterFile_ = 0;
};

// Builds marker 2 followed by the id and index as big-endian words: 14001 and 1 give 02 36 B1 00
// 01. The leading 5 is the length byte, dropped here because PStr adds it again. The cast to
// UInt16 lets negative numbers split into bytes as well, -3 becoming FF FD.
std::string ConstantReference(SInt16 id, SInt16 index) {
  std::string s = {
      5, 2, char(UInt16(id) >> 8), char(id & 0xFF), char(UInt16(index) >> 8), char(index & 0xFF)};
  return s.substr(1);
}

// A stored name is a reference when its length is 5 and its first character is 2. The last case
// has the right length and a 2 further in, and must stay a plain name.
TEST_F(ConstantNameTest, NamesComeFromTheApplicationsListsOrStandInForThem) {
  struct Case {
    const char* what;
    std::string stored;  // without its length byte
    std::string name;
  } cases[] = {
      {"plain name", "Is a document", "Is a document"},
      {"plain name cut", std::string(40, 'n'), std::string(31, 'n')},
      {"reference", ConstantReference(14001, 1), "Is a document"},
      {"item with no colon", ConstantReference(14001, 2), "No colon at all"},
      {"name cut to 31", ConstantReference(14001, 3), "A constant name longer than thi"},
      {"up to the first colon", ConstantReference(14001, 4), "Colons"},
      {"no such item", ConstantReference(14001, 9), ""},
      {"no such list", ConstantReference(14002, 3), "\xD4k14002;3\xD4"},
      {"negative numbers", ConstantReference(-3, -1), "\xD4k-3;-1\xD4"},
      {"a 5-character plain name", "ab\x02xy", "ab\x02xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Str255 name;
    name[0] = 99;
    GetConstantName(PStr(c.stored), name);
    EXPECT_EQ(Str(name), c.name);
    // The lookup makes the application's file current for a while, so each case checks that the
    // previous file is current again, also when the list or item is not found.
    EXPECT_EQ(CurResFile(), laterFile_);
  }
}

}  // namespace
}  // namespace language
