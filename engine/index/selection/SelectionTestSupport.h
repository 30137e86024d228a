// A data file with tables for the selection, set and relation tests: the
// page files go to the test's own folder, the running process is number 1
// (changeable), and the selection release runs when table states are freed.
// Header only: linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/SelectionPageFile.h"

class SelectionTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    running_ = 1;
    YieldHooks().processNumber = [] { return running_; };
    FSRef folder = Ref("");
    folder.posixPath = dir_;
    SetSelectionPageFolder(&folder);
    ConnectSelectionRelease();
  }
  void TearDown() override {
    for (TableState* s : CurrentTableContexts().tables)
      if (s) ReleaseTableSelection(*s);
    SetSelectionListLimit(0);
    SetSelectionPageFolder(nullptr);
    engine_base::ResetForTests();
    RecordStoreTest::TearDown();
  }

  // A table of the six-field kind with `slots` record numbers (no records stored).
  SInt16 AddSlotsTable(SInt32 slots) {
    SInt16 t = AddTable(recordtest::SixFieldTable(0));
    EXPECT_EQ(SetRecordSlotCount(t, slots), noErr);
    return t;
  }

  std::vector<SInt32> Selected(SInt16 table) {
    std::vector<SInt32> out;
    for (SInt32 i = 0; i < SelectionCount(table); ++i)
      out.push_back(GetSelectedRecordNumber(i, table));
    return out;
  }

  bool PageFileExists(SInt16 table, SInt16 process = 1) {
    FSRef ref;
    EXPECT_EQ(SelectionPageFileRef(table, process, &ref), noErr);
    return FSRefExists(ref) == noErr;
  }

  static inline SInt16 running_ = 1;
};
