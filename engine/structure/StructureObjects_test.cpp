// Saving structure objects: what reaches the disk with and without a flush,
// a failed store that skips the flush, and the structure's preferences pair.
#include "engine/structure/StructureObjects.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

using namespace pseudorestest;

namespace {

class StructureObjectsTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    ref_ = CreatePseudoResFile(kPath, 'Q706', 'BAS5');
    ASSERT_NE(ref_, 0);
    AddPseudoResource(NewHandleWith({1, 2, 3}), 'BAQ7', 5);
    AddPseudoResource(NewHandleWith(std::vector<UInt8>(78, 0)), 'PRQ7', 0);
    UpdatePseudoResFile(ref_);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // What a fresh opening of the file on the volume reads for a resource.
  std::vector<UInt8> OnDisk(ResType type, SInt16 id) {
    MemoryPseudoResVolume copy;
    copy.SetContents(kPath, volume_.Contents(kPath));
    SetPseudoResVolume(&copy);
    const SInt16 current = CurPseudoResFile();
    std::vector<UInt8> bytes;
    const SInt16 other = OpenPseudoResFile(kPath, true);
    if (other != 0) {
      if (Handle h = Get1PseudoResource(type, id))
        bytes.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
      ClosePseudoResFile(other, false);
    }
    SetPseudoResVolume(&volume_);
    UsePseudoResFile(current);
    return bytes;
  }
  static constexpr const char* kPath = "Disk:Base.Q7B";
  SInt16 ref_ = 0;
};

TEST_F(StructureObjectsTest, OnlyAFlushWritesTheObjectToDisk) {
  Handle bar = GetPseudoResource('BAQ7', 5, false);
  ASSERT_NE(bar, nullptr);
  (*bar)[0] = 9;
  EXPECT_EQ(SaveStructureObject(bar, false), noErr);
  EXPECT_EQ(LastFileError(), noErr);
  EXPECT_EQ(OnDisk('BAQ7', 5), (std::vector<UInt8>{1, 2, 3})) << "stored, not yet written";
  EXPECT_EQ(SaveStructureObject(bar, true), noErr);
  EXPECT_EQ(OnDisk('BAQ7', 5), (std::vector<UInt8>{9, 2, 3}));
}

TEST_F(StructureObjectsTest, AnObjectOfNoFileFailsWithoutWriting) {
  Handle stray = NewHandleWith({7});
  const SInt64 writes = volume_.writes;
  EXPECT_EQ(SaveStructureObject(stray, true), -3);
  EXPECT_EQ(LastFileError(), -3);
  EXPECT_EQ(volume_.writes, writes) << "the flush is skipped";
  DisposeHandle(stray);
}

TEST_F(StructureObjectsTest, TouchingThePreferencesAddsTheSecondRecordOnce) {
  EXPECT_EQ(TouchStructurePrefsResource(), noErr);
  EXPECT_EQ(OnDisk('PRQ7', 1), (std::vector<UInt8>{0}));
  Handle second = GetPseudoResource('PRQ7', 1, false);
  ASSERT_NE(second, nullptr);
  (*second)[0] = 42;
  ChangedPseudoResource(second);
  EXPECT_EQ(TouchStructurePrefsResource(), noErr);
  EXPECT_EQ(OnDisk('PRQ7', 1), (std::vector<UInt8>{42})) << "an existing record is kept";
  EXPECT_EQ(CurPseudoResFile(), ref_);
}

TEST_F(StructureObjectsTest, TouchingAStructureWithoutItsHeaderFails) {
  RemovePseudoResourceById('PRQ7', 0, true);
  EXPECT_NE(TouchStructurePrefsResource(), noErr);
  EXPECT_NE(LastFileError(), noErr);
}

// A structure in the platform's files, where the file fault hooks reach:
// made with a header record and one object, then opened again, so that its
// map is read only when a block is first placed.
class StructureObjectsOnDiskTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    dir_ = platform::test::MakeTempFolder("q7objects.");
    ASSERT_FALSE(dir_.empty());
    SetPseudoResVolume(nullptr);
    colon_ = platform::ColonPathFromPosix(dir_ + "/Base.Q7B");
    SInt16 ref = CreatePseudoResFile(colon_, 'Q706', 'BAS5');
    ASSERT_GT(ref, 0);
    AddPseudoResource(NewHandleWith({1, 2, 3}), 'BAQ7', 5);
    AddPseudoResource(NewHandleWith(std::vector<UInt8>(78, 0)), 'PRQ7', 0);
    ClosePseudoResFile(ref, true);
    ASSERT_EQ(PseudoResError(), noErr);
    Reopen();
  }
  void TearDown() override {
    platform::sim::ResetFileHooks();
    platform::sim::ResetMemoryHooks();
    PseudoResTest::TearDown();
    EXPECT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  // Closes the structure, writing it when asked, and opens it again.
  void Reopen(bool writeFirst = false) {
    if (ref_ > 0) ClosePseudoResFile(ref_, writeFirst);
    ref_ = OpenPseudoResFile(colon_, false);
    ASSERT_GT(ref_, 0);
  }
  // The bytes of a resource as the open structure reads them (none when
  // it has no such resource).
  static std::vector<UInt8> Read(ResType type, SInt16 id) {
    Handle h = Get1PseudoResource(type, id);
    return h ? HandleBytes(h) : std::vector<UInt8>{};
  }

  std::string dir_, colon_;
  SInt16 ref_ = 0;
};

// The structure's second preferences record cannot be added: the touch
// fails with that error, and the structure is left without the record and
// as sound as before, so that the next touch adds it.
TEST_F(StructureObjectsOnDiskTest, AFailedTouchAddsNothingAndTheNextOneSucceeds) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    OSErr error;
  } cases[] = {
      {"its block cannot be placed", [] { platform::sim::FailFileIOAfter(1, 1 << 20); }, ioErr},
      {"no memory for the record", [] { platform::sim::FailAllocationAfter(1); }, memFullErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reopen();
    c.fault();
    EXPECT_EQ(TouchStructurePrefsResource(), c.error);
    EXPECT_EQ(LastFileError(), c.error);
    platform::sim::ResetFileHooks();
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(Get1PseudoResource('PRQ7', 1), nullptr) << "nothing was added";

    EXPECT_EQ(TouchStructurePrefsResource(), noErr);
    Reopen(true);
    EXPECT_EQ(Read('PRQ7', 0), std::vector<UInt8>(78, 0));
    EXPECT_EQ(Read('PRQ7', 1), std::vector<UInt8>{0});
    EXPECT_EQ(Read('BAQ7', 5), (std::vector<UInt8>{1, 2, 3}));
    RemovePseudoResourceById('PRQ7', 1, true);
    Reopen(true);
  }
}

// A resource whose block cannot be placed is not added, nor does it take
// the place of the one of its id: the caller keeps the handle and disposes
// of it, and the structure reads as it was.
TEST_F(StructureObjectsOnDiskTest, AFailedAddLeavesTheHandleWithItsCaller) {
  struct Case {
    const char* what;
    SInt16 id;
    std::vector<UInt8> after;  // what the id reads once the add failed
  } cases[] = {
      {"a new resource", 6, {}},
      {"in place of an existing one", 5, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reopen();
    Handle data = NewHandleWith({9, 9, 9, 9});
    platform::sim::FailFileIOAfter(1, 1 << 20);
    AddPseudoResource(data, 'BAQ7', c.id);
    EXPECT_EQ(PseudoResError(), ioErr);
    platform::sim::ResetFileHooks();
    DisposeHandle(data);
    EXPECT_EQ(Read('BAQ7', c.id), c.after);
    Reopen(true);
    EXPECT_EQ(Read('BAQ7', 5), (std::vector<UInt8>{1, 2, 3}));
    EXPECT_EQ(Read('BAQ7', 6), std::vector<UInt8>{});
  }
}

}  // namespace
