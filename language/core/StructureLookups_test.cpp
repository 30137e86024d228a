// The lookups by name and by structure: variable entries, field names,
// subtables at any depth, forms by id and the first word of a listed handle.
#include "language/core/StructureLookups.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records/DisplayNames.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VQ7Variables.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"

namespace language {
namespace {

using test::MakeLongint;
using test::PStr;

class LookupVariableEntryTest : public test::ProcessLanguageFixture {};

// "both" holds 3 in the process table and 4 in the interprocess one, so a lookup that ignored the
// flag would return the wrong number. The local and the empty name must be found in neither scope
// asked for.
TEST_F(LookupVariableEntryTest, EachScopeFindsOnlyItsOwnVariables) {
  Put("onlyProcess", MakeLongint(1), kProcessScope);
  Put("onlyShared", MakeLongint(2), kInterprocessScope);
  Put("both", MakeLongint(3), kProcessScope);
  Put("both", MakeLongint(4), kInterprocessScope);
  Put("local", MakeLongint(5), kLocalScope);
  struct Case {
    const char* name;
    bool interprocess;
    bool found;
    SInt32 value;
  } const cases[] = {
      {"onlyProcess", false, true, 1}, {"onlyProcess", true, false, 0},
      {"onlyShared", true, true, 2},   {"onlyShared", false, false, 0},
      {"both", false, true, 3},        {"both", true, true, 4},
      {"local", false, false, 0},      {"local", true, false, 0},
      {"", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.interprocess ? " interprocess" : " process"));
    Handle entry = GetVariableEntry(PStr(c.name), c.interprocess);
    // A fatal check, so that ReadEntryValue below is never handed a nil entry when the variable
    // should have been found.
    ASSERT_EQ(entry != nullptr, c.found);
    if (!c.found) continue;
    LangValue v;
    ReadEntryValue(entry, &v);
    EXPECT_EQ(v.type, kLongintType);
    EXPECT_EQ(v.longint, c.value);
  }
}

// Only the interprocess table is released. The second expectation shows that the process's own
// table still answers afterwards.
TEST_F(LookupVariableEntryTest, NoTableMeansNoEntry) {
  Put("x", MakeLongint(1), kProcessScope);
  ReleaseInterprocessVariables();
  EXPECT_EQ(GetVariableEntry(PStr("x"), true), nullptr);
  EXPECT_NE(GetVariableEntry(PStr("x"), false), nullptr);
}

// A table with fields "Name", "Lines" (a subtable holding "Amount") and
// "Notes"; the subtable holds a subtable of its own at field 2.
class LookupStructureTest : public test::LanguageFixture {
 protected:
  // The tree is built from the bottom up. Each raw pointer is taken before its owner is moved into
  // the parent, because the moved unique_ptr is nil afterwards.
  void SetUp() override {
    test::LanguageFixture::SetUp();
    top_ = MakeTable({{"Name", kFieldAlpha}, {"Lines", kFieldSubtable}, {"Notes", kFieldText}});
    auto lines = MakeTable({{"Amount", kFieldReal}, {"Parts", kFieldSubtable}});
    auto parts = MakeTable({{"Part", kFieldAlpha}});
    parts_ = parts.get();
    lines->SetSubtable(2, std::move(parts));
    lines_ = lines.get();
    top_->SetSubtable(2, std::move(lines));
  }
  // Registrations, the open table list and the databaseOpen flag outlive a single test, so each is
  // reset here before the base fixture goes down.
  void TearDown() override {
    ClearDisplayNameRegistrations();
    OpenTableStructures().Clear();
    shell::AppGlobals().databaseOpen = 0;
    test::LanguageFixture::TearDown();
  }
  // Fields are numbered from 1 in the order given, which makes "Lines" field 2, the number
  // SetSubtable is called with above.
  static std::unique_ptr<TableStructure> MakeTable(
      const std::vector<std::pair<const char*, UInt8>>& fields) {
    auto t = std::make_unique<TableStructure>();
    for (const auto& [name, type] : fields) t->AddField(name, type);
    return t;
  }
  static std::string Text(const UInt8* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }

  std::unique_ptr<TableStructure> top_;
  // Borrowed pointers into the tree. They stay good when top_ is moved into the open table list,
  // since the move hands over ownership and leaves the structures where they are.
  TableStructure* lines_ = nullptr;
  TableStructure* parts_ = nullptr;
};

// The size counts the length byte: size 4 leaves room for three characters, so "Nom complet"
// becomes "Nom"; size 3 turns "Notes" into "No", and size 1 holds only a length of 0.
TEST_F(LookupStructureTest, FieldNamesAreCutAndEmptyOutsideTheTable) {
  // Only field 1 gets a display name, so field 3 shows what happens for a field without a
  // registration.
  DisplayNameRegistration* r = FindOrAddDisplayNameRegistration(*top_, 0);
  r->fieldCount = 1;
  r->fields = {FieldDisplayName{1, "Nom complet"}};
  struct Case {
    SInt16 field;
    SInt16 size;
    bool throughContext;
    const char* expected;
  } const cases[] = {
      {1, 32, false, "Name"}, {1, 32, true, "Nom complet"},
      {1, 4, true, "Nom"},    {3, 32, true, "Notes"},  // not registered: the descriptor's own
      {3, 3, false, "No"},    {3, 1, false, ""},
      {0, 32, false, ""},     {4, 32, true, ""},
      {-1, 32, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " size " + std::to_string(c.size));
    Str255 buffer;
    // A fill that no expected name contains, so that a write beyond the given size can be seen.
    std::memset(buffer, 0xEE, sizeof buffer);
    FieldNameText(top_.get(), c.field, buffer, c.size, c.throughContext);
    EXPECT_EQ(Text(buffer), c.expected);
    // Nothing past the size is written.
    if (c.size < 255) {
      // The byte at index size is the first one out of bounds: with size 4, bytes 0 to 3 may
      // change and byte 4 must keep the fill.
      EXPECT_EQ(buffer[c.size], 0xEE);
    }
  }
  // Starts as the valid name "xyz", so the empty result must come from the call clearing the
  // length byte for a nil table.
  Str255 buffer = {3, 'x', 'y', 'z'};
  FieldNameText(nullptr, 1, buffer, 32, false);
  EXPECT_EQ(buffer[0], 0);
}

// The relation runs downwards only: a subtable does not count its owner as a subtable, and a nil
// on either side gives false.
TEST_F(LookupStructureTest, SubtablesAreFoundAtAnyDepthButNotAbove) {
  TableStructure other;
  struct Case {
    const char* what;
    const TableStructure* table;
    const TableStructure* structure;
    bool expected;
  } const cases[] = {
      {"direct subtable", top_.get(), lines_, true},
      {"subtable of a subtable", top_.get(), parts_, true},
      {"the table itself", top_.get(), top_.get(), false},
      {"the owner from below", lines_, top_.get(), false},
      {"an unrelated structure", top_.get(), &other, false},
      {"nil structure", top_.get(), nullptr, false},
      {"nil table", nullptr, lines_, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsSubtableOf(c.table, c.structure), c.expected);
  }
}

TEST_F(LookupStructureTest, ChainsDeeperThanTheLimitAreNotFollowed) {
  // A chain of subtables kMaxSubtableDepth + 1 deep below the root.
  auto root = MakeTable({{"S", kFieldSubtable}});
  TableStructure* at = root.get();
  std::vector<TableStructure*> chain;
  // chain[d] lies d + 1 levels below the root. The loop runs once more than the limit, so the last
  // structure is the first one too deep.
  for (SInt32 d = 0; d <= kMaxSubtableDepth; ++d) {
    auto next = MakeTable({{"S", kFieldSubtable}});
    chain.push_back(next.get());
    // next is nil after the move, so its address was put in the chain first; the following round
    // hangs its structure from that one.
    at->SetSubtable(1, std::move(next));
    at = chain.back();
  }
  // Index kMaxSubtableDepth - 1 is exactly at the limit and still found; the next index is one
  // level beyond it and is not.
  EXPECT_TRUE(IsSubtableOf(root.get(), chain[size_t(kMaxSubtableDepth - 1)]));
  EXPECT_FALSE(IsSubtableOf(root.get(), chain[size_t(kMaxSubtableDepth)]));
}

// A table answers with itself and a subtable with the top-level table that holds it, even two
// levels down.
TEST_F(LookupStructureTest, OpenTablesOwnTheirSubtablesOnlyWhileADatabaseIsOpen) {
  // Taken before top_ is moved into the list below, as top_ is nil from then on.
  TableStructure* first = top_.get();
  OpenTableStructures().Append(MakeTable({{"Code", kFieldLongint}}), "Plain");
  OpenTableStructures().Append(std::move(top_), "Orders");
  TableStructure* plain = OpenTableStructures().Structure(1);
  TableStructure stray;
  struct Case {
    const char* what;
    const TableStructure* structure;
    TableStructure* expected;
  } const cases[] = {
      {"a table", plain, plain},
      {"the second table", first, first},
      {"its subtable", lines_, first},
      {"a subtable two levels down", parts_, first},
      {"a structure of no table", &stray, nullptr},
      {"nil", nullptr, nullptr},
  };
  shell::AppGlobals().databaseOpen = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsOpenTableStructure(c.structure), c.expected);
  }
  // The structures remain in the list, so the nil answers that follow depend on the flag alone.
  shell::AppGlobals().databaseOpen = 0;
  EXPECT_EQ(IsOpenTableStructure(plain), nullptr);
  EXPECT_EQ(IsOpenTableStructure(lines_), nullptr);
}

// A form list of the given ids, its count word as given (by default the
// number of ids).
constexpr SInt32 kLookupCountOfIds = 0x10000;
std::vector<UInt8> LookupFormList(const std::vector<SInt16>& ids,
                                  SInt32 count = kLookupCountOfIds) {
  std::vector<UInt8> list(size_t(kFormListHeadSize + SInt32(ids.size()) * kFormListEntrySize), 0);
  // The default marker 0x10000 does not fit in 16 bits, so it cannot be mistaken for a count word.
  // A given count is stored as it is, even when it disagrees with the entries: -5 becomes 0xFFFB.
  platform::WriteBE16(list.data(), UInt16(count == kLookupCountOfIds ? SInt32(ids.size()) : count));
  for (size_t i = 0; i < ids.size(); ++i) {
    UInt8* entry = list.data() + kFormListHeadSize + i * kFormListEntrySize;
    // One-letter names in order, "A", "B", "C", let a test tell from the name which entry it was
    // given.
    entry[0] = 1;
    entry[1] = UInt8('A' + i);
    platform::WriteBE16(entry + 32, UInt16(ids[i]));
  }
  return list;
}

// Of equal ids the first position wins. A count word of 2 hides the third entry, while a count of
// 40 over two entries still finds only those two.
TEST_F(LookupStructureTest, FormsAreFoundByIdWithinWhatTheListHolds) {
  struct Case {
    const char* what;
    std::vector<UInt8> list;
    SInt16 id;
    SInt16 expected;
  } const cases[] = {
      {"first", LookupFormList({300, 301, 302}), 300, 1},
      {"last", LookupFormList({300, 301, 302}), 302, 3},
      {"first of two equal ids", LookupFormList({5, 7, 7}), 7, 2},
      {"absent", LookupFormList({300, 301}), 299, -1},
      {"past the count word", LookupFormList({300, 301, 302}, 2), 302, -1},
      {"count word beyond the bytes", LookupFormList({300, 301}, 40), 301, 2},
      {"negative count", LookupFormList({300}, -5), 300, -1},
      {"empty list", {}, 0, -1},
      {"list cut inside the head", {0, 1, 0}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    top_->formList = c.list;
    // Starts as a non-nil value that is never dereferenced, so a nil after a failed search must
    // have been written by the lookup.
    const UInt8* entry = reinterpret_cast<const UInt8*>(1);
    EXPECT_EQ(FindFormById(top_.get(), c.id, &entry), c.expected);
    if (c.expected < 0) {
      EXPECT_EQ(entry, nullptr);
      continue;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(SInt16(platform::ReadBE16(entry + 32)), c.id);
    // The name tells entries with equal ids apart: for ids 5, 7, 7 the answer 2 must come with
    // entry "B", not "C".
    EXPECT_EQ(entry[1], UInt8('A' + c.expected - 1));
    // The out pointer is optional; leaving it out must not change the position found.
    EXPECT_EQ(FindFormById(top_.get(), c.id, nullptr), c.expected);
  }
  EXPECT_EQ(FindFormById(nullptr, 1, nullptr), -1);
}

TEST_F(LookupStructureTest, TheWordGoesOnlyIntoAnInnerHandleThatHoldsIt) {
  Handle full = NewHandleClear(16);
  Handle shortOne = NewHandleClear(1);
  Handle purged = NewHandleClear(8);
  // The handle stays valid but its block is gone, a different case from the nil slot at position
  // 3.
  EmptyHandle(purged);
  // Four slots, so position 5 is the first one past the end.
  Handle list = NewHandleClear(Size(4 * sizeof(Handle)));
  Handle* slots = reinterpret_cast<Handle*>(*list);
  slots[0] = full;
  slots[1] = shortOne;
  slots[2] = nullptr;
  slots[3] = purged;
  struct Case {
    const char* what;
    SInt32 position;
    bool storesIntoFull;
  } const cases[] = {
      {"position 0", 0, false},     {"negative", -1, false}, {"past the list", 5, false},
      {"too short", 2, false},      {"nil inner", 3, false}, {"purged inner", 4, false},
      {"the full handle", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so a word found in the full handle can only come from the call just
    // made.
    std::memset(*full, 0, 16);
    (*shortOne)[0] = 0x11;
    SetHandleListWord(list, SInt16(-2), c.position);
    // -2 is stored as the bytes FF FE.
    EXPECT_EQ(platform::ReadBE16(*full), c.storesIntoFull ? 0xFFFE : 0);
    EXPECT_EQ(UInt8((*full)[2]), 0);  // only the first word
    EXPECT_EQ(UInt8((*shortOne)[0]), 0x11);
    // The one-byte handle must be neither written to nor grown to make room for the word.
    EXPECT_EQ(GetHandleSize(shortOne), 1);
  }
  SetHandleListWord(nullptr, 1, 1);
  DisposeHandle(full);
  DisposeHandle(shortOne);
  DisposeHandle(purged);
  // The list holds only the handles' values, so the inner ones are disposed of separately before
  // it.
  DisposeHandle(list);
}

TEST_F(LookupStructureTest, FormsAreFoundByNameAsObjectNamesCompare) {
  std::vector<UInt8> list = LookupFormList({300, 301, 302});
  // The third name fills all 31 characters, so the 40-character search name can match it only
  // after being cut.
  UInt8* third = list.data() + kFormListHeadSize + 2 * kFormListEntrySize;
  third[0] = 31;
  std::memset(third + 1, 'n', 31);
  UInt8* second = list.data() + kFormListHeadSize + kFormListEntrySize;
  second[0] = 200;  // a damaged length byte reads at most the entry's name
  std::memset(second + 1, 'd', 31);
  top_->formList = list;
  struct Case {
    const char* what;
    std::string name;
    SInt16 expected;
  } const cases[] = {
      {"same case", "A", 1},
      {"other case", "a", 1},
      {"cut to 31 before comparing", std::string(40, 'n'), 3},
      {"damaged length", std::string(31, 'd'), 2},
      {"absent", "Z", -1},
      {"empty", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindFormByName(top_.get(), PStr(c.name)), c.expected);
  }
  EXPECT_EQ(FindFormByName(nullptr, PStr("A")), -1);
}

// 'LEQ7' 0: int16 count, int32 change counter, 34-byte entries (name, id).
std::vector<UInt8> LookupChoiceLists(SInt32 count,
                                     const std::vector<std::pair<std::string, SInt16>>& lists) {
  // The table starts as its 6-byte head; each list then appends one whole 34-byte entry, so three
  // lists make 108 bytes.
  std::vector<UInt8> bytes(size_t(kChoiceListTableHead), 0);
  platform::WriteBE16(bytes.data(),
                      UInt16(count == kLookupCountOfIds ? SInt32(lists.size()) : count));
  platform::WriteBE32(bytes.data() + 2, 12);
  for (const auto& [name, id] : lists) {
    std::vector<UInt8> entry(size_t(kChoiceListEntrySize), 0);
    entry[0] = UInt8(name.size());
    // At most 31 characters are copied, which keeps a long name inside its 32 bytes and clear of
    // the id that follows at offset 32.
    std::memcpy(entry.data() + 1, name.data(), std::min<size_t>(name.size(), 31));
    platform::WriteBE16(entry.data() + 32, UInt16(id));
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

class ChoiceListLookupTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    // The choice lists are looked up as a pseudo resource, so a file must exist before Store can
    // add one.
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  }
  // The first call adds the resource; later calls resize and overwrite the same handle, so each
  // case replaces the table of the one before.
  void Store(const std::vector<UInt8>& bytes) {
    Handle h = Get1PseudoResource('LEQ7', 0);
    if (h == nullptr) {
      h = NewHandle(Size(bytes.size()));
      std::memcpy(*h, bytes.data(), bytes.size());
      AddPseudoResource(h, 'LEQ7', 0);
      ASSERT_EQ(PseudoResError(), noErr);
      return;
    }
    SetHandleSize(h, Size(bytes.size()));
    // The handle is dereferenced again after the resize, because its block may have moved.
    std::memcpy(*h, bytes.data(), bytes.size());
  }
  std::string NameAt(SInt16 position) {
    Str255 name;
    // The fill makes the length byte 'x', which is 120, so a call that wrote nothing would show as
    // 120 characters and not as an empty name.
    std::memset(name, 'x', sizeof name);
    GetChoiceListNameAt(name, position);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }
};

// The two searches report failure differently: 0 for a missing position, -1 for a missing id.
TEST_F(ChoiceListLookupTest, NoTableMeansNoList) {
  EXPECT_EQ(FindChoiceListIndexById(1), 0);
  EXPECT_EQ(FindChoiceListByName(PStr("Sizes")), -1);
  EXPECT_EQ(NameAt(1), "");
}

// With 108 bytes, (108 - 6) / 34 gives three whole entries, so a count of 40 is cut to 3. A count
// of 2 hides the third list, and three bytes are too few for the head, whatever count they start
// with.
TEST_F(ChoiceListLookupTest, CountsAreTrustedOnlyAsFarAsTheBytesHoldEntries) {
  const std::vector<std::pair<std::string, SInt16>> lists = {
      {"Sizes", 4}, {"Colours", 5}, {std::string(31, 'w'), 9}};
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    SInt16 byId5, byId9;    // positions
    SInt16 byName, byLong;  // ids
    const char* second;     // name at position 2
  } const cases[] = {
      {"whole", LookupChoiceLists(kLookupCountOfIds, lists), 2, 3, 5, 9, "Colours"},
      {"count below the entries", LookupChoiceLists(2, lists), 2, 0, 5, -1, "Colours"},
      {"count beyond the bytes", LookupChoiceLists(40, lists), 2, 3, 5, 9, "Colours"},
      {"negative count", LookupChoiceLists(-1, lists), 0, 0, -1, -1, ""},
      {"shorter than its head", {0, 3, 0}, 0, 0, -1, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.bytes);
    EXPECT_EQ(FindChoiceListIndexById(5), c.byId5);
    EXPECT_EQ(FindChoiceListIndexById(9), c.byId9);
    EXPECT_EQ(FindChoiceListIndexById(77), 0);
    EXPECT_EQ(FindChoiceListByName(PStr("colours")), c.byName) << "compared as object names";
    EXPECT_EQ(FindChoiceListByName(PStr(std::string(40, 'w'))), c.byLong) << "cut to 31";
    EXPECT_EQ(NameAt(2), c.second);
  }
}

// A length byte of 250 must yield just the 31 characters the entry has room for, both when the
// name is read and when it is compared.
TEST_F(ChoiceListLookupTest, NamesNeverReadPastTheirEntry) {
  std::vector<UInt8> bytes = LookupChoiceLists(kLookupCountOfIds, {{"Sizes", 4}});
  bytes[kChoiceListTableHead] = 250;  // a damaged length byte
  std::memset(bytes.data() + kChoiceListTableHead + 1, 's', 31);
  Store(bytes);
  EXPECT_EQ(NameAt(1), std::string(31, 's'));
  // Positions 0 and 2 lie on either side of the single entry.
  EXPECT_EQ(NameAt(0), "");
  EXPECT_EQ(NameAt(2), "");
  EXPECT_EQ(FindChoiceListByName(PStr(std::string(31, 's'))), 4);
}

}  // namespace
}  // namespace language
