/*
 * Exercises the base object's allocation, its default answers, its stream entry points and its
 * reference counting. The load and save calls open a stream over a handle or a pointer and then
 * call the object's own ReadFromStream or WriteToStream. A plain object therefore shows the
 * default answers, while a small subclass with a word and a long shows the byte layout, the tag
 * passed through and the errors. Another subclass counts its destructions to show when the last
 * release deletes it.
 */
#include "framework/core/VObject.h"

#include <gtest/gtest.h>

#include <new>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/IRefCountable.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VStream.h"

namespace {

class VObjectTest : public FrameworkTest {};

// Writes a word and a long; reads them back.
class Pair : public VObject {
 public:
  SInt16 word = 0;
  SInt32 value = 0;
  // Keeps the tag of the last read, so a test can see that the load call passed it on.
  OSType lastTag = 0;
  SInt32 ReadFromStream(VStream* s, OSType tag) override {
    lastTag = tag;
    word = s->GetWord();
    value = s->GetLong();
    return s->GetError();
  }
  SInt32 WriteToStream(VStream* s, OSType tag) const override {
    s->PutWord(word);
    // The tag changes the output by one, which makes it visible in the bytes: a save with tag 0
    // must end in 04, not 05.
    return s->PutLong(value + (tag == kValueStreamTag ? 1 : 0));
  }
};

TEST_F(VObjectTest, ZeroByteObjectIsUsable) {
  void* p = VObject::operator new(0);
  ASSERT_NE(p, nullptr);
  // Writing four bytes checks that a request for zero bytes still gives a block with room in it.
  std::memset(p, 0xAB, 4);
  VObject::operator delete(p);
  VObject::operator delete(nullptr);
}

TEST_F(VObjectTest, ObjectCreationRaisesWhenMemoryIsExhausted) {
  platform::sim::FailAllocationAfter(1);
  EXPECT_THROW(delete new VObject, std::bad_alloc);
  delete new VObject;  // the hook fired once
}

TEST_F(VObjectTest, QueryLongStoresAndAnswersZero) {
  VObject o;
  // A start value other than 0 proves that the call writes the result.
  SInt32 result = 77;
  EXPECT_EQ(o.QueryLong('abcd', &result), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(VObjectTest, UnsupportedStreamOperationsAnswerMinusTwoOnceOpen) {
  VObject o;
  Handle h = Framework().memoryMgr->NewHandle(4, 0);
  EXPECT_EQ(o.LoadFromHandle(h, 0), kErrNotSupported);
  // The handle already has a block, so the stream opens and the refusal comes from the object
  // itself.
  EXPECT_EQ(o.SaveToHandle(&h, 0), kErrNotSupported);
  const char bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(o.LoadFromPtr(bytes, 4, 0), kErrNotSupported);
  // The block is unlocked again after each.
  EXPECT_FALSE(Framework().memoryMgr->IsHandleLocked(h));
  Framework().memoryMgr->DisposeHandle(h);
}

TEST_F(VObjectTest, OpenFailureIsTheAnswer) {
  VObject o;
  Handle locked = Framework().memoryMgr->NewHandle(4, 0);
  Framework().memoryMgr->LockHandle(locked);
  // The answer is the stream's own error and not kErrNotSupported, so a failed open returns before
  // the object is asked to write.
  EXPECT_EQ(o.SaveToHandle(&locked, 0), kStreamHandleLockedErr);
  Framework().memoryMgr->UnlockHandle(locked);
  Framework().memoryMgr->DisposeHandle(locked);

  Handle empty = ::NewEmptyHandle();  // no block at all
  EXPECT_EQ(o.LoadFromHandle(empty, 0), kStreamNoBlockErr);
  ::DisposeHandle(empty);
}

TEST_F(VObjectTest, SaveToHandleMakesATrimmedBlockAndLoadReadsItBack) {
  Pair out;
  out.word = -2;
  // Four different bytes, so a wrong byte order would show.
  out.value = 0x01020304;
  Handle h = nullptr;
  ASSERT_EQ(out.SaveToHandle(&h, 0), 0);
  ASSERT_NE(h, nullptr);
  // Two bytes for the word and four for the long; no spare room is left at the end.
  ASSERT_EQ(Framework().memoryMgr->GetHandleSize(h), 6);
  const UInt8 expected[6] = {0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04};  // big-endian on every host
  EXPECT_EQ(std::memcmp(*h, expected, 6), 0);

  Pair in;
  EXPECT_EQ(in.LoadFromHandle(h, 'VVAL'), 0);
  EXPECT_EQ(in.word, -2);
  EXPECT_EQ(in.value, 0x01020304);
  EXPECT_EQ(in.lastTag, OSType('VVAL'));

  Pair fromPtr;
  EXPECT_EQ(fromPtr.LoadFromPtr(*h, 6, 0), 0);
  EXPECT_EQ(fromPtr.value, 0x01020304);
  Framework().memoryMgr->DisposeHandle(h);
}

TEST_F(VObjectTest, ShortDataAnswersEndOfData) {
  // The word takes two bytes and reads as 1; the three that remain are too few for the long.
  const UInt8 bytes[5] = {0, 1, 0, 0, 0};
  Pair p;
  EXPECT_EQ(p.LoadFromPtr(bytes, 5, 0), kStreamEndOfDataErr);
  // What was read before the data ran out stays in the object, so a failed load can leave it
  // partly changed.
  EXPECT_EQ(p.word, 1);
  EXPECT_EQ(p.value, 0);
  EXPECT_EQ(p.LoadFromHandle(nullptr, 0), kStreamEndOfDataErr);
}

// Counts destructions; optionally retains and releases itself while dying.
class Counted : public VObject, public IRefCountable {
 public:
  explicit Counted(int* deaths, bool touchWhileDying = false)
      : fDeaths(deaths), fTouch(touchWhileDying) {}
  ~Counted() override {
    ++*fDeaths;
    if (fTouch) {
      // The count has already reached zero here, so this pair brings it back to zero and would
      // delete the object again if the count alone decided.
      Retain();
      Release();
    }
  }

 private:
  int* fDeaths;
  bool fTouch;
};

TEST_F(VObjectTest, ReferenceCounting) {
  int deaths = 0;
  Counted* c = new Counted(&deaths);
  // A new object starts with one reference, held by its creator, so a single Release without a
  // Retain deletes it.
  EXPECT_EQ(c->GetRefCount(), 1);
  c->Retain();
  c->Release();
  EXPECT_EQ(deaths, 0);
  c->Release();
  EXPECT_EQ(deaths, 1);

  Counted* d = new Counted(&deaths, true);
  d->Release();
  EXPECT_EQ(deaths, 2);  // the pair inside the destructor did not destroy it again
}

}  // namespace
