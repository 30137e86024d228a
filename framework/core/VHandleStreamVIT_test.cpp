/*
 * Checks the handle stream at two levels: whole objects saved to a block and loaded back, and
 * single reads and writes with their counts, positions and errors. Much of it concerns ownership:
 * a block given to SetHandle belongs to the stream, while one obtained from DetachHandle or passed
 * to LoadFromHandleVIT is disposed of by the test.
 */
#include "framework/core/VHandleStreamVIT.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VStreamableObject.h"
#include "platform/Memory.h"

namespace {

using VHandleStreamVITTest = FrameworkTest;

// A record of 10 bytes: two longs and a word.
class Record : public VStreamableObject {
 public:
  SInt32 a = 0, b = 0;
  SInt16 c = 0;
  SInt32 LoadFromStreamVIT(VStreamVIT* s, OSType) override {
    s->GetLong(&a);
    s->GetLong(&b);
    return s->GetWord(&c);
  }
  SInt32 SaveToStreamVIT(VStreamVIT* s) override {
    s->PutLong(&a);
    s->PutLong(&b);
    return s->PutWord(&c);
  }
};

std::vector<UInt8> BytesOf(Handle h) {
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

TEST_F(VHandleStreamVITTest, ARecordRoundTripsThroughABlock) {
  Record out;
  out.a = 0x01020304;
  out.b = -2;
  out.c = 0x0506;
  Handle block = nullptr;
  EXPECT_EQ(out.SaveToHandleVIT(&block), 0);
  ASSERT_NE(block, nullptr);
  // Header (order 1 = big-endian, a zero byte, version 5), then the record.
  const std::vector<UInt8> expected = {1, 0, 0, 5, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 5, 6};
  EXPECT_EQ(BytesOf(block), expected);

  // From here on a resize moves the block, so an address kept across one would show up as wrong
  // data.
  platform::sim::SetMoveOnResize(true);
  Record in;
  EXPECT_EQ(in.LoadFromHandleVIT(block), 0);
  EXPECT_EQ(in.a, out.a);
  EXPECT_EQ(in.b, out.b);
  EXPECT_EQ(in.c, out.c);
  EXPECT_EQ(BytesOf(block), expected);  // the caller's block, unchanged
  DisposeHandle(block);
}

// Nine bytes hold the header, a complete a of 7 and one byte where b needs four. The read of c
// then finds nothing left, so the last result, which the record answers with, is still eofErr.
TEST_F(VHandleStreamVITTest, AShortBlockFailsTheObjectsReads) {
  const UInt8 bytes[] = {1, 0, 0, 5, 0, 0, 0, 7, 0};
  Handle block = NewHandle(sizeof bytes);
  std::memcpy(*block, bytes, sizeof bytes);
  Record in;
  EXPECT_EQ(in.LoadFromHandleVIT(block), eofErr);
  EXPECT_EQ(in.a, 7);
  EXPECT_EQ(GetHandleSize(block), Size(sizeof bytes));
  DisposeHandle(block);
}

TEST_F(VHandleStreamVITTest, ReadingPastTheEndDeliversWhatIsThere) {
  VHandleStreamVIT s;
  const char data[] = "abcde";
  EXPECT_EQ(s.WriteData(data, 5), 0);
  VHandleStreamVIT r;
  Handle block = nullptr;
  s.DetachHandle(&block);
  // The block passes from one stream to the other, so the test does not dispose of it.
  r.SetHandle(block);
  char out[8] = {};
  EXPECT_EQ(r.ReadData(out, 8), eofErr);
  EXPECT_EQ(std::string(out), "abcde");
  EXPECT_EQ(r.GetLastCount(), 5);
  EXPECT_EQ(r.GetPosition(), 5);
  EXPECT_EQ(r.ReadData(out, 1), eofErr);
  EXPECT_EQ(r.GetLastCount(), 0);
}

TEST_F(VHandleStreamVITTest, WritesOnlyAppend) {
  VHandleStreamVIT s;
  Handle block = NewHandle(4);
  std::memcpy(*block, "wxyz", 4);
  s.SetHandle(block);  // the stream owns it now
  char out[2];
  // Leaves the position at 2 of 4, where a write must be refused. The second read brings it to 4,
  // and the same write is then accepted.
  s.ReadData(out, 2);
  const SInt32 errorBefore = s.GetError();
  EXPECT_EQ(s.WriteData("q", 1), -1);
  EXPECT_EQ(s.GetCount(), 4);
  EXPECT_EQ(s.GetError(), errorBefore);
  s.ReadData(out, 2);
  EXPECT_EQ(s.WriteData("q", 1), 0);
  EXPECT_EQ(s.GetCount(), 5);
}

TEST_F(VHandleStreamVITTest, DetachHandsOverExactlyWhatWasWritten) {
  VHandleStreamVIT s;
  // 150 bytes go past one growth step of 100, so the block has spare room that must not reach the
  // caller.
  std::vector<UInt8> data(150);
  for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(i);
  EXPECT_EQ(s.WriteData(data.data(), 150), 0);
  Handle block = nullptr;
  EXPECT_EQ(s.DetachHandle(&block), 0);
  EXPECT_EQ(BytesOf(block), data);
  EXPECT_EQ(s.GetCount(), 0);
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(s.WriteData("a", 1), 0);  // the stream goes on with a new block
  DisposeHandle(block);
}

TEST_F(VHandleStreamVITTest, AWriteTheBlockCannotTakeWritesNothing) {
  VHandleStreamVIT s;
  // Set after the stream is built, so that the failure meets the write and not the construction.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(s.WriteData("abc", 3), memFullErr);
  EXPECT_EQ(s.GetLastCount(), 0);
  EXPECT_EQ(s.GetCount(), 0);
  EXPECT_EQ(s.GetPosition(), 0);
}

}  // namespace
