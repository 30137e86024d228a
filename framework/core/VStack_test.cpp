/*
 * Drives the stacks through pushes and pops and checks contents, count and capacity. The memory
 * simulator's hooks steer the block: one makes a resize move it, the other makes an allocation
 * fail. Deletions are observed through objects that log their ids when destroyed.
 */
#include "framework/core/VStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "platform/Memory.h"

namespace {

using VStackTest = FrameworkTest;

TEST_F(VStackTest, PopsInReverseOrderThenZero) {
  VLongStack longs;
  EXPECT_TRUE(longs.IsEmpty());
  EXPECT_EQ(longs.Pop(), 0);
  EXPECT_EQ(longs.GetCapacity(), 0);  // nothing allocated yet
  for (int v : {1, 2, 3}) longs.Push(v);
  std::vector<std::intptr_t> popped;
  // Four pops for three pushes, so the last one shows the empty stack's 0.
  for (int i = 0; i < 4; ++i) popped.push_back(longs.Pop());
  EXPECT_EQ(popped, (std::vector<std::intptr_t>{3, 2, 1, 0}));
  EXPECT_EQ(longs.GetCount(), 0);

  VWordStack words;
  words.Push(-32768);
  EXPECT_EQ(words.Pop(), -32768);
  EXPECT_EQ(words.Pop(), 0);

  VRealStack reals;
  reals.Push(-2.5);
  EXPECT_EQ(reals.Pop(), -2.5);
  EXPECT_EQ(reals.Pop(), 0.0);

  VByteStack bytes;
  bytes.Push(0xFF);
  EXPECT_EQ(bytes.Pop(), 0xFF);
}

TEST_F(VStackTest, GrowsByTenAndKeepsItsElements) {
  VLongStack s;
  // Ten pushes fill the first block exactly; the eleventh must resize it.
  for (int i = 1; i <= 10; ++i) s.Push(i);
  EXPECT_EQ(s.GetCapacity(), 10);
  platform::sim::SetMoveOnResize(true);  // the stack must follow its block
  s.Push(11);
  EXPECT_EQ(s.GetCapacity(), 20);
  for (int i = 11; i >= 1; --i) EXPECT_EQ(s.Pop(), i);
}

TEST_F(VStackTest, ClearKeepsTheBlock) {
  VWordStack s;
  for (int i = 0; i < 12; ++i) s.Push(SInt16(i));
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetCapacity(), 20);
  // Twelve pushes already raised the capacity to 20, so a push that allocated again would fail and
  // leave the count at 0.
  platform::sim::FailAllocationAfter(1);  // no allocation is needed to reuse it
  s.Push(7);
  EXPECT_EQ(s.GetCount(), 1);
  EXPECT_EQ(s.Pop(), 7);
}

TEST_F(VStackTest, PointersAboveFourGigabytesSurvive) {
  VLongStack s;
  // Needs more than 32 bits: a 4-byte slot would keep only 0x8ABCDEF0.
  const std::intptr_t handle = std::intptr_t(0x12345678ABCDEF0ll);
  s.Push(handle);
  s.Push(-1);
  EXPECT_EQ(s.Pop(), -1);
  EXPECT_EQ(s.Pop(), handle);
}

TEST_F(VStackTest, APushWithoutRoomChangesNothing) {
  VLongStack s;
  platform::sim::FailAllocationAfter(1);
  s.Push(5);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetCapacity(), 0);
  platform::sim::ResetMemoryHooks();
  for (int i = 1; i <= 10; ++i) s.Push(i);
  platform::sim::SetMoveOnResize(true);
  platform::sim::FailAllocationAfter(1);  // growing to 20 fails
  s.Push(11);
  EXPECT_EQ(s.GetCount(), 10);
  EXPECT_EQ(s.GetCapacity(), 10);
  // The top is still 10: the refused 11 left no trace.
  EXPECT_EQ(s.Pop(), 10);
}

// Appends its id to the log on destruction, so the log must outlive it.
class Tracked : public VObject {
 public:
  Tracked(int id, std::vector<int>* log) : fId(id), fLog(log) {}
  ~Tracked() override { fLog->push_back(fId); }

 private:
  int fId;
  std::vector<int>* fLog;
};

TEST_F(VStackTest, ObjectStackDeletesWhatIsLeftBottomFirst) {
  std::vector<int> deleted;
  VObject* popped = nullptr;
  {
    VObjectStack s;
    s.Push(new Tracked(1, &deleted));
    // The null takes a slot but adds no entry to the log.
    s.Push(nullptr);
    s.Push(new Tracked(2, &deleted));
    s.Push(new Tracked(3, &deleted));
    s.Push(new Tracked(4, &deleted));
    popped = s.Pop();
  }
  EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
  delete popped;
  EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3, 4}));

  VObjectStack cleared;
  // A local object, which the stack must not delete; Clear drops the pointer before the stack's
  // destructor runs.
  Tracked keep(9, &deleted);
  cleared.Push(&keep);
  cleared.Clear();  // forgets without deleting
  EXPECT_EQ(cleared.Pop(), nullptr);
}

}  // namespace
