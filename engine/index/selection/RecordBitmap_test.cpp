/*
 * Tests for sizing, counting, searching and intersecting record bitmaps. Each test makes a table
 * with a chosen number of slots, builds bitmaps in platform handles and compares the results with
 * known record numbers. Oversized, short and freshly grown handles are used, so that the table's
 * count and the handle's size limit the result in turn.
 */
#include "engine/index/selection/RecordBitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/index/selection/SelectionTestSupport.h"
#include "platform/Memory.h"

namespace {

using RecordBitmapTest = SelectionTest;

TEST_F(RecordBitmapTest, SizingKeepsWholeWordsAndClearsTheTail) {
  struct Case {
    SInt32 slots;
    SInt32 bytes;
  } cases[] = {{0, 0}, {1, 4}, {32, 4}, {33, 8}, {1000, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slots);
    SInt16 t = AddSlotsTable(c.slots);
    // Starting from 300 bytes of set bits shows whether shrinking clears the tail: at 33 slots 8
    // bytes remain, and 31 of their 64 bits must go.
    Handle h = NewHandle(300);
    std::memset(*h, 0xFF, 300);
    ASSERT_EQ(SizeBitmapForTable(h, t), noErr);
    EXPECT_EQ(GetHandleSize(h), c.bytes);
    EXPECT_EQ(CountBitmapRecords(h, t), c.slots);
    SetAllBitmapBits(h, t);
    EXPECT_EQ(CountBitmapRecords(h, t), c.slots);
    // Bits beyond the slots are clear, so a word count sees only records.
    SInt32 ones = 0;
    for (SInt32 i = 0; i < c.bytes * 8; ++i) ones += TestBitmapBit(h, i);
    EXPECT_EQ(ones, c.slots);
    EXPECT_EQ(CountFullWords(h, t), c.slots / 32);
    ClearAllBitmapBits(h, t);
    EXPECT_EQ(CountBitmapRecords(h, t), 0);
    EXPECT_EQ(FindNextSelectedBit(h, 0, t), -1);
    DisposeHandle(h);
  }
}

TEST_F(RecordBitmapTest, ReadsStayInsideShortHandles) {
  SInt16 t = AddSlotsTable(1000);
  Handle h = NewHandle(3);  // 24 bits of a 1000-record table
  std::memset(*h, 0, 3);
  SetBitmapBit(h, 23);
  SetBitmapBit(h, 500);  // outside: ignored
  EXPECT_EQ(CountBitmapRecords(h, t), 1);
  EXPECT_EQ(FindNextSelectedBit(h, 0, t), 23);
  EXPECT_EQ(FindNextSelectedBit(h, 24, t), -1);
  // 24 bits make no whole word, so none can be full.
  EXPECT_EQ(CountFullWords(h, t), 0);
  DisposeHandle(h);
}

TEST_F(RecordBitmapTest, FindNextAndIntersect) {
  SInt16 t = AddSlotsTable(200);
  Handle a = NewHandle(0), b = NewHandle(0);
  EXPECT_EQ(SizeBitmapForTable(a, t), noErr);
  EXPECT_EQ(SizeBitmapForTable(b, t), noErr);
  for (SInt32 r : {0, 31, 32, 63, 100, 199}) SetBitmapBit(a, r);
  for (SInt32 r : {31, 63, 64, 199}) SetBitmapBit(b, r);
  struct {
    SInt32 start, found;
  } finds[] = {{-5, 0}, {0, 0}, {1, 31}, {32, 32}, {33, 63}, {64, 100}, {101, 199}, {200, -1}};
  for (auto f : finds) EXPECT_EQ(FindNextSelectedBit(a, f.start, t), f.found) << f.start;
  IntersectSelectionBitmaps(a, b, t);
  // Both hold 31, 63 and 199.
  EXPECT_EQ(CountBitmapRecords(a, t), 3);
  EXPECT_EQ(FindNextSelectedBit(a, 0, t), 31);
  // A shorter other bitmap clears what it does not hold.
  SetHandleSize(b, 4);
  SetBitmapBit(a, 150);
  IntersectSelectionBitmaps(a, b, t);
  // Four bytes hold records 0 to 31, so 31 alone is left and the added 150 goes.
  EXPECT_EQ(CountBitmapRecords(a, t), 1);
  DisposeHandle(a);
  DisposeHandle(b);
}

TEST_F(RecordBitmapTest, NegatedTableCountsTheTransactionsRecords) {
  SInt16 t = AddSlotsTable(1000);
  GetTableState(t)->transactionNewRecords = 40;
  Handle h = NewHandle(0);
  ASSERT_EQ(SizeBitmapForTable(h, SInt16(-t)), noErr);
  // 40 records round up to two words.
  EXPECT_EQ(GetHandleSize(h), 8);
  SetAllBitmapBits(h, SInt16(-t));
  EXPECT_EQ(CountBitmapRecords(h, SInt16(-t)), 40);
  DisposeHandle(h);
}

}  // namespace
