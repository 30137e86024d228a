// The picture library's index: read once into the shared slot, entries cut
// to the bytes that hold them, names found with the language's comparison.
#include "engine/structure/PictureLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structure/PictureLibraryTestSupport.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"

using namespace pseudorestest;
using picture_library_test::IndexBytes;

namespace {

// Each test gets a fresh pseudo-resource file as its structure. The index slot is shared by the
// whole program and outlives a test, so TearDown must clear it, or the next test would find the
// names of this one.
class PictureLibraryTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  }
  void TearDown() override {
    ClearPictureLibraryIndex();
    platform::sim::ResetMemoryHooks();
    PseudoResTest::TearDown();
  }
  // The assertion ends only this helper when the add fails; the calling test runs on.
  static void AddIndex(const std::vector<UInt8>& bytes) {
    AddPseudoResource(NewHandleWith(bytes), kPictureLibraryIndexType, kPictureLibraryIndexId);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // Builds the length-prefixed form the lookup takes. The length goes into one byte, so a name
  // must have at most 255 characters.
  static SInt32 Find(const std::string& name) {
    Str255 p;
    p[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), p + 1);
    return FindPictureLibraryEntry(p);
  }
};

TEST_F(PictureLibraryTest, NamesAreFoundInIndexOrder) {
  // "Logo" and "logo" compare equal, so the earlier entry answers 3 for both spellings and the one
  // numbered 9 is never reached. "Bann" finds nothing because a bare prefix is no match, while the
  // @ in "Ban@" stands for the rest of "Banner".
  AddIndex(IndexBytes({{"Logo", 3}, {"Banner", 7}, {"logo", 9}, {"", 11}}));
  const std::pair<std::string, SInt32> cases[] = {
      {"Logo", 3}, {"LOGO", 3}, {"Banner", 7}, {"Bann", -1}, {"Missing", -1}, {"Ban@", 7},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(Find(name), want) << name;
}

TEST_F(PictureLibraryTest, TheIndexIsReadOnceUntilTheSlotIsCleared) {
  EXPECT_EQ(Find("A"), -1) << "no index yet";
  AddIndex(IndexBytes({{"A", 1}}));
  EXPECT_EQ(Find("A"), 1) << "a missing index is fetched again at each use";

  Handle stored = GetPseudoResource(kPictureLibraryIndexType, kPictureLibraryIndexId, false);
  ASSERT_NE(stored, nullptr);
  const std::vector<UInt8> changed = IndexBytes({{"A", 2}});
  // Alters the structure's own handle in place. The lookup after it still answers 1, which holds
  // only if the slot has its own copy.
  SetHandleSize(stored, Size(changed.size()));
  std::copy(changed.begin(), changed.end(), reinterpret_cast<UInt8*>(*stored));
  EXPECT_EQ(Find("A"), 1) << "the slot keeps the index it read";
  ASSERT_NE(GetPictureResource(1), stored);
  EXPECT_EQ(Find("A"), 1) << "GetPictureResource shares the slot";

  ClearPictureLibraryIndex();
  EXPECT_EQ(Find("A"), 2);
}

TEST_F(PictureLibraryTest, CountsAreCheckedAgainstTheBytes) {
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    SInt32 count;
  };
  std::vector<UInt8> cutEntry = IndexBytes({{"A", 1}, {"B", 2}});
  // Leaves 2 + 2 * 34 - 1 = 69 bytes under a stored count of 2. Only one whole 34-byte entry fits
  // in the 67 bytes after the count.
  cutEntry.pop_back();
  std::vector<UInt8> longName = IndexBytes({{"A", 1}});
  longName[2] = 200;  // a length byte past the 31 the field holds
  // The negative count is passed as 65535 because a plain -1 tells IndexBytes to store the real
  // number of entries. It is stored as FF FF, which reads back as -1 in 16 signed bits.
  const Case cases[] = {
      {"as stored", IndexBytes({{"A", 1}, {"B", 2}}), 2},
      {"count past the entries", IndexBytes({{"A", 1}}, 500), 1},
      {"negative count", IndexBytes({{"A", 1}}, -1 & 0xFFFF), 0},
      {"last entry cut off", cutEntry, 1},
      {"no count", std::vector<UInt8>{7}, 0},
      {"name length past its field", longName, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle h = NewHandleWith(c.bytes);
    const SInt32 count = PictureLibraryEntryCount(h);
    EXPECT_EQ(count, c.count);
    for (SInt32 i = 0; i < count; ++i) {
      Str255 name;
      SInt16 number = 0;
      PictureLibraryEntryAt(h, i, name, &number);
      EXPECT_LE(name[0], kPictureLibraryNameLength);
      // Works for each case because their entries are numbered from 1 in index order.
      EXPECT_EQ(number, i + 1);
    }
    DisposeHandle(h);
  }
  EXPECT_EQ(PictureLibraryEntryCount(nullptr), 0);
}

TEST_F(PictureLibraryTest, PicturesComeFromTheStructure) {
  AddPseudoResource(NewHandleWith({1, 2, 3}), kPictureResourceType, 40);
  Handle picture = GetPictureResource(40);
  ASSERT_NE(picture, nullptr);
  // The picture is not disposed here, since the structure's file owns it.
  EXPECT_EQ(GetHandleSize(picture), 3);
  EXPECT_EQ(GetPictureResource(41), nullptr);
}

}  // namespace
