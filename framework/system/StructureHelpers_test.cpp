/*
 * Tests the field array search on a made-up tree of tables, and the two default records byte by
 * byte. The fixture installs hooks that answer from its own map, so no real structure is needed.
 * The record tests change one byte at a time or prefill the buffer, to show which bytes the code
 * compares or writes.
 */
#include "framework/system/StructureHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"

namespace {

class StructureHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are plain function pointers and cannot capture the fixture, so they reach it
    // through this static. It must be set before any hook runs.
    current_ = this;
    FieldArrayAccess& a = CurrentFieldArrayAccess();
    a.fieldCount = [](Handle f) { return SInt16(current_->arrays[f].size()); };
    a.fieldType = [](Handle f, SInt16 n) {
      return current_->arrays[f][size_t(n - 1)] ? kSubtableFieldType : SInt16(1);
    };
    a.subtableFields = [](Handle f, SInt16 n) { return current_->arrays[f][size_t(n - 1)]; };
  }
  void TearDown() override {
    // The access record is shared by the whole process; emptying it keeps later callers from
    // reaching this fixture's map.
    CurrentFieldArrayAccess() = FieldArrayAccess{};
    platform::sim::ResetMemoryHooks();
  }
  // The addresses of the tags serve only as distinct identities. These handles must never be
  // dereferenced or disposed.
  Handle Array(int i) { return reinterpret_cast<Handle>(&tags[i]); }
  int tags[6] = {};
  // Each array: its fields, nil for a plain field, else the subtable's array.
  std::map<Handle, std::vector<Handle>> arrays;
  // The test running, for the hooks (plain functions).
  static inline StructureHelpersTest* current_ = nullptr;
};

TEST_F(StructureHelpersTest, FindParentFieldArrayDepthFirst) {
  // Table 0: plain, subtable 1, subtable 2. 1: plain, subtable 3. 3: subtable 4.
  arrays[Array(0)] = {nullptr, Array(1), Array(2)};
  arrays[Array(1)] = {nullptr, Array(3)};
  arrays[Array(2)] = {nullptr};
  arrays[Array(3)] = {Array(4)};
  arrays[Array(4)] = {nullptr};
  // Target 4 is reached through 0, 1 and 3, so its parent is 3. Target 0 is the root and target 5
  // is in no field, so both give null.
  struct Case {
    int target;
    Handle expected;
  } cases[] = {
      {1, Array(0)}, {2, Array(0)}, {3, Array(1)}, {4, Array(3)}, {0, nullptr}, {5, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindParentFieldArray(Array(0), Array(c.target)), c.expected) << c.target;
  EXPECT_EQ(FindParentFieldArray(nullptr, Array(1)), nullptr);
}

TEST_F(StructureHelpersTest, ObjectExtraRecordDefaults) {
  Handle h = NewObjectExtraRecord();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LastFileError(), noErr);
  ASSERT_EQ(GetHandleSize(h), 71);
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  const std::vector<UInt8> head(p, p + 12);
  EXPECT_EQ(head, (std::vector<UInt8>{0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 5, 0}));
  EXPECT_EQ(p[22], 5);
  EXPECT_EQ(p[34], 1);
  EXPECT_EQ(p[36], 0);
  EXPECT_EQ(p[70], 0);

  // Made and passed at once: disposed.
  DisposeObjectExtraIfDefault(&h);
  EXPECT_EQ(h, nullptr);
  DisposeObjectExtraIfDefault(&h);  // nil: left alone

  // Any change of a compared field keeps it.
  struct Change {
    int offset;
    UInt8 value;
  } changes[] = {{0, 0},  {4, 0x7F}, {9, 0},  {2, 1},  {6, 1},  {7, 1},
                 {68, 1}, {36, 3},   {70, 1}, {10, 4}, {22, 6}, {34, 0}};
  // One changed byte is enough in a 16-bit field: 0 at offset 9 turns 0xFFFF into 0xFF00, which is
  // -256 and no longer -1.
  for (const Change& c : changes) {
    Handle r = NewObjectExtraRecord();
    reinterpret_cast<UInt8*>(*r)[c.offset] = c.value;
    DisposeObjectExtraIfDefault(&r);
    EXPECT_NE(r, nullptr) << "offset " << c.offset;
    DisposeHandle(r);
  }

  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(NewObjectExtraRecord(), nullptr);
  EXPECT_NE(LastFileError(), noErr);
  // The error is shared state, so the provoked failure is cleared before other tests run.
  LastFileError() = 0;
}

TEST_F(StructureHelpersTest, CommandSettingsDefaults) {
  // The 0xAA fill makes each byte that InitCommandSettings leaves alone recognisable.
  std::vector<UInt8> record(60, 0xAA);
  InitCommandSettings(record.data());
  for (int i : {4, 5, 7, 8, 9}) EXPECT_EQ(record[size_t(i)], 1) << i;
  EXPECT_EQ(record[6], 0);
  EXPECT_EQ(record[50], 0);
  for (int at : {10, 20, 30, 40}) {
    double d;
    std::memcpy(&d, &record[size_t(at)], 8);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(record[size_t(at + 8)], 0xAA) << "the last two bytes are not touched";
  }
  EXPECT_EQ(record[0], 0xAA);
}

}  // namespace
