/*
 * Checks that a blob owns its bytes, that empty, zero-sized and failed blobs differ as intended,
 * and that conversions and streams are refused. The tests look at the bytes through LockData,
 * whose null answer tells a blob without a block from one with a block of 0 bytes.
 */
#include "framework/core/VBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VEmpty.h"
#include "framework/system/VHandleStream.h"
#include "platform/Memory.h"

namespace {

using VBlobTest = FrameworkTest;

TEST_F(VBlobTest, HoldsItsOwnCopy) {
  char source[] = "hello";
  auto blob = std::make_unique<VBlob>(source, 5);
  // Changing the source after construction would show in the blob if it had kept the pointer.
  source[0] = 'j';
  EXPECT_EQ(blob->GetSize(), 5);
  void* bytes = blob->LockData();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, "hello", 5), 0);

  std::unique_ptr<VValue> clone(blob->Clone());
  auto* copy = static_cast<VBlob*>(clone.get());
  EXPECT_EQ(copy->GetSize(), 5);
  void* copied = copy->LockData();
  // Two different addresses: the clone has a block of its own.
  EXPECT_NE(copied, bytes);
  blob.reset();  // the clone's bytes outlive the source
  EXPECT_EQ(std::memcmp(copied, "hello", 5), 0);
}

TEST_F(VBlobTest, EmptyAndZeroSizedBlobs) {
  VBlob none;
  EXPECT_EQ(none.GetSize(), 0);
  EXPECT_EQ(none.LockData(), nullptr);
  std::unique_ptr<VValue> noneClone(none.Clone());
  EXPECT_EQ(static_cast<VBlob*>(noneClone.get())->LockData(), nullptr);

  VBlob zero(nullptr, 0);
  EXPECT_EQ(zero.GetSize(), 0);
  void* bytes = zero.LockData();
  ASSERT_NE(bytes, nullptr);  // a block of 0 bytes
  // LockData gives only an address, so the handle is recovered from it to measure the block.
  EXPECT_EQ(GetHandleSize(RecoverHandle(static_cast<Ptr>(bytes))), 0);
}

TEST_F(VBlobTest, ABlobWithoutRoomHoldsNothing) {
  // Makes the blob's own block fail; the size must then be 0, not the 3 that was asked for.
  platform::sim::FailAllocationAfter(1);
  VBlob blob("abc", 3);
  EXPECT_EQ(blob.GetSize(), 0);
  EXPECT_EQ(blob.LockData(), nullptr);
}

TEST_F(VBlobTest, TakesPartInNoConversion) {
  VBlob blob("ab", 2);
  VEmpty empty;
  EXPECT_EQ(blob.GetValueKind(), kValueKindBlob);
  // Even compared with itself a blob is not equal, so callers cannot use CompareTo to test
  // identity.
  EXPECT_EQ(blob.CompareTo(blob, false), kCompareNotComparable);
  EXPECT_EQ(blob.CompareTo(empty, false), kCompareNotComparable);
  EXPECT_FALSE(blob.IsSortable());
  EXPECT_FALSE(blob.IsNull());
  EXPECT_EQ(blob.GetLong(), 0);
  EXPECT_EQ(blob.GetSpace(), 0);
  // The inherited setter ignores the number, so the two bytes stay.
  blob.FromLong(7);
  EXPECT_EQ(blob.GetSize(), 2);
  Handle block = nullptr;
  EXPECT_EQ(blob.SaveToHandle(&block, 0), kErrNotSupported);
  // The test frees a block only if the refused save left one.
  if (block) DisposeHandle(block);
  Handle h = NewHandle(0);
  {
    VHandleStream stream(&h);
    ASSERT_EQ(stream.DoOpenWriting(), 0);
    EXPECT_EQ(blob.WriteToStream(&stream, 0), kErrNotSupported);
    stream.DoCloseWriting(true);
  }
  DisposeHandle(h);
}

}  // namespace
