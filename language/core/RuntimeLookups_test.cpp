#include "language/core/RuntimeLookups.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/LanguageTestSupport.h"
#include "shell/ProcessTable.h"

namespace runtime_lookup_test {

using namespace language;

namespace {

// Two open tables: the table of every field type (its subtable Lines holds
// the subtable Notes) and a chain of subtables nested 18 deep.
class RuntimeLookupTest : public test::LanguageFixture {
 protected:
  static constexpr SInt16 kChainDepth = 18;

  void SetUp() override {
    test::LanguageFixture::SetUp();
    every_ = OpenTableStructures().Append(recordtest::EveryTypeTable(0), "Every");
    OpenTableStructures().Structure(every_)->SetTableNumber(every_);
    auto chain = std::make_unique<TableStructure>();
    chain_.push_back(chain.get());
    for (SInt16 level = 1; level <= kChainDepth; ++level) {
      TableStructure* above = chain_.back();
      above->AddField("Deeper", kFieldSubtable);
      above->SetSubtable(1, std::make_unique<TableStructure>());
      chain_.push_back(above->Subtable(1));
    }
    const SInt16 chainTable = OpenTableStructures().Append(std::move(chain), "Chain");
    chain_[0]->SetTableNumber(chainTable);
  }
  void TearDown() override {
    ResetSubtableStates(every_);
    for (TableState* s : CurrentTableContexts().tables)
      if (s) ReleaseTableStateRecords(*s);
    OpenTableStructures().Clear();
    test::LanguageFixture::TearDown();
  }
  TableStructure& Every() { return *OpenTableStructures().Structure(every_); }
  TableStructure* Lines() { return Every().Subtable(recordtest::kLines); }
  TableStructure* Notes() { return Lines()->Subtable(recordtest::kLineNotes); }

  // Makes a new record current in the every-type table.
  RecordBuffer* LoadNewRecord() {
    TableState* state = GetTableState(every_);
    state->record = NewRecordBuffer(Every(), true);
    state->record->table = every_;
    state->loaded = 1;
    return state->record;
  }

  SInt16 every_ = 0;
  std::vector<TableStructure*> chain_;  // [level], 0 the table
};

TEST_F(RuntimeLookupTest, FindSubtableOwnerWalksEveryTableAndLevel) {
  SInt16 field = -1;
  EXPECT_EQ(FindSubtableOwner(Lines(), &field, nullptr), &Every());
  EXPECT_EQ(field, recordtest::kLines);
  EXPECT_EQ(FindSubtableOwner(Notes(), &field, nullptr), Lines());
  EXPECT_EQ(field, recordtest::kLineNotes);
  EXPECT_EQ(FindSubtableOwner(Notes(), &field, Lines()), Lines());
  // A start that does not hold it, and a structure that is no subtable.
  EXPECT_EQ(FindSubtableOwner(Notes(), &field, chain_[0]), nullptr);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(FindSubtableOwner(&Every(), &field, nullptr), nullptr);
  EXPECT_EQ(FindSubtableOwner(nullptr, &field, nullptr), nullptr);
}

// Subtables nest at most kMaxSubtableDepth levels in a structure that
// loads; the search never goes below that, whatever the links say.
TEST_F(RuntimeLookupTest, FindSubtableOwnerStopsAtTheDepthCap) {
  SInt16 field = 0;
  EXPECT_EQ(FindSubtableOwner(chain_[kMaxSubtableDepth], &field, nullptr),
            chain_[kMaxSubtableDepth - 1]);
  EXPECT_EQ(field, 1);
  EXPECT_EQ(FindSubtableOwner(chain_[kMaxSubtableDepth + 1], &field, nullptr), nullptr);
  EXPECT_EQ(FindSubtableOwner(chain_[kChainDepth], &field, nullptr), nullptr);
  EXPECT_EQ(GetCurrentRecordBufferOf(chain_[kMaxSubtableDepth + 1]), nullptr);
}

TEST_F(RuntimeLookupTest, CurrentRecordBufferOfTablesAndSubtables) {
  EXPECT_EQ(GetCurrentRecordBufferOf(nullptr), nullptr);
  // No current record yet.
  EXPECT_EQ(GetCurrentRecordBufferOf(&Every()), nullptr);
  EXPECT_EQ(GetCurrentRecordBufferOf(Lines()), nullptr);

  RecordBuffer* record = LoadNewRecord();
  EXPECT_EQ(GetCurrentRecordBufferOf(&Every()), record);
  // No subrecords yet.
  EXPECT_EQ(GetCurrentRecordBufferOf(Lines()), nullptr);

  RecordBuffer* first = AddSubrecord(*record, recordtest::kLines);
  RecordBuffer* second = AddSubrecord(*record, recordtest::kLines);
  ASSERT_NE(second, nullptr);
  RecordBuffer* note = AddSubrecord(*second, recordtest::kLineNotes);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(GetCurrentRecordBufferOf(Lines()), first);
  // The table state's current subrecord is the owner's buffer for the subtable.
  GetTableState(every_)->subtables[recordtest::kLines - 1].current = second;
  EXPECT_EQ(GetCurrentRecordBufferOf(Lines()), second);
  EXPECT_EQ(GetCurrentRecordBufferOf(Notes()), note);

  // A table whose record is not loaded has no current buffer, nor have its subtables.
  TableState* state = GetTableState(every_);
  state->loaded = 0;
  EXPECT_EQ(GetCurrentRecordBufferOf(&Every()), nullptr);
  EXPECT_EQ(GetCurrentRecordBufferOf(Notes()), nullptr);
}

// A window list front to back with the owner of each window; the running
// process is 3.
struct FakeWindows {
  static inline std::vector<std::pair<OpaqueWindowPtr*, SInt16>> list;
  static inline OpaqueWindowPtr* current = nullptr;
  static inline OpaqueWindowPtr* standard = nullptr;

  static OpaqueWindowPtr* First() { return list.empty() ? nullptr : list.front().first; }
  static OpaqueWindowPtr* Next(OpaqueWindowPtr* w) {
    for (size_t i = 0; i + 1 < list.size(); ++i)
      if (list[i].first == w) return list[i + 1].first;
    return nullptr;
  }
  static SInt16 Owner(OpaqueWindowPtr* w) {
    for (auto& [window, owner] : list)
      if (window == w) return owner;
    return 0;
  }
};

OpaqueWindowPtr* LookupWindow(int n) {
  static char windows[8];
  return reinterpret_cast<OpaqueWindowPtr*>(&windows[n]);
}

class WindowOrderTest : public test::LanguageFixture {
 protected:
  void SetUp() override {
    test::LanguageFixture::SetUp();
    FakeWindows::list = {{LookupWindow(1), 2},
                         {LookupWindow(2), 0},
                         {LookupWindow(3), 3},
                         {LookupWindow(4), 3},
                         {LookupWindow(5), 2}};
    FakeWindows::current = FakeWindows::standard = nullptr;
    RuntimeLookupHooks& hooks = GetRuntimeLookupHooks();
    hooks.firstWindow = FakeWindows::First;
    hooks.nextWindow = FakeWindows::Next;
    hooks.windowOwner = FakeWindows::Owner;
    hooks.currentFormWindow = [] { return FakeWindows::current; };
    hooks.defaultFormWindow = [] { return FakeWindows::standard; };
    shell::SetCurrentProcessNumber(3);
    platform::gProcessGlobals.processContext = &process;
  }
  void TearDown() override {
    platform::gProcessGlobals.processContext = nullptr;
    test::LanguageFixture::TearDown();
  }
  // The running process's record, whose form dialog flag the walk reads.
  shell::taskuser process;
};

TEST_F(WindowOrderTest, FrontProcessWindowIsReachedBeforeTheProcesssOthers) {
  struct Case {
    int window;
    bool front;
  } cases[] = {{1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsFrontProcessWindow(LookupWindow(c.window)), c.front) << "window " << c.window;
  // Outside any process no window is the running process's.
  shell::SetCurrentProcessNumber(0);
  EXPECT_TRUE(IsFrontProcessWindow(LookupWindow(5)));
}

TEST_F(WindowOrderTest, CurrentFormWindowBehindFollowsTheOrder) {
  struct Case {
    int current;   // 0: none
    int standard;  // 0: none
    bool dialog;
    bool behind;
  } cases[] = {
      {3, 0, false, false},  // the current form window comes first of the process's
      {4, 0, false, true},   // another of the process's windows is in front of it
      {4, 1, false, true},   // the default form window is in front of it
      {1, 4, false, false},  // a foreign window as the current one, reached first
      {0, 0, false, true},   // no current form window
      {3, 0, true, false},   // working in a form dialog
      {4, 0, true, false},
  };
  for (const Case& c : cases) {
    FakeWindows::current = c.current ? LookupWindow(c.current) : nullptr;
    FakeWindows::standard = c.standard ? LookupWindow(c.standard) : nullptr;
    process.inFormDialog = c.dialog ? 1 : 0;
    EXPECT_EQ(IsCurrentFormWindowBehind(), c.behind)
        << "current " << c.current << " default " << c.standard << " dialog " << c.dialog;
  }
}

TEST_F(RuntimeLookupTest, WithoutTheWindowSeamsThereAreNoWindows) {
  EXPECT_FALSE(IsFrontProcessWindow(nullptr));
  EXPECT_TRUE(IsCurrentFormWindowBehind());
}

}  // namespace
}  // namespace runtime_lookup_test
