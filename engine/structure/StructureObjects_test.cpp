// Saving structure objects: what reaches the disk with and without a flush,
// a failed store that skips the flush, and the structure's preferences pair.
#include "engine/structure/StructureObjects.h"

#include "engine/structure/PseudoResTestSupport.h"
#include "framework/system/HandleUtilities.h"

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

}  // namespace
