// The explorer's place record: what a stored record gives (damaged ones
// included), and the record written and read back through a structure.
#include "debugger/ui/explorer/ExplorerPlace.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace explorer {
namespace {

// Checks the place record twice over: decoded from bytes built by hand, then stored and fetched
// through a structure on a memory volume. Record lays the five fields out itself instead of
// calling EncodeExplorerPlace, so the stored bytes are compared with a layout that does not depend
// on the encoder. The structure tests need a volume and an open file, which the fixture sets up
// and takes down around each of them.
std::vector<UInt8> Record(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right, SInt16 page) {
  std::vector<UInt8> bytes(10);
  platform::WriteBE16(bytes.data(), UInt16(top));
  platform::WriteBE16(bytes.data() + 2, UInt16(left));
  platform::WriteBE16(bytes.data() + 4, UInt16(bottom));
  platform::WriteBE16(bytes.data() + 6, UInt16(right));
  platform::WriteBE16(bytes.data() + 8, UInt16(page));
  return bytes;
}

TEST(ExplorerPlaceTest, AStoredRecordGivesItsPlaceAndADamagedOneTheDefault) {
  const Rect kDefault{80, 20, 420, 600};
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    Rect content;
    SInt16 page;
  } cases[] = {
      {"a record", Record(100, 50, 300, 400, 3), Rect{100, 50, 300, 400}, 3},
      {"page 0 is page 1", Record(100, 50, 300, 400, 0), Rect{100, 50, 300, 400}, 1},
      {"page 5 is page 1", Record(100, 50, 300, 400, 5), Rect{100, 50, 300, 400}, 1},
      {"no record", {}, kDefault, 1},
      {"a record of 9 bytes", std::vector<UInt8>(9, 1), kDefault, 1},
      {"a record of 12 bytes", std::vector<UInt8>(12, 1), kDefault, 1},
      {"an empty rectangle keeps its page", Record(100, 50, 100, 400, 2), kDefault, 2},
      {"right left of left", Record(100, 400, 300, 50, 4), kDefault, 4},
      {"bottom above top", Record(-10, 50, -300, 400, 1), kDefault, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty vector is passed as null with size 0, so the "no record" case goes through the null
    // test of the decoder.
    const ExplorerPlace place =
        DecodeExplorerPlace(c.bytes.empty() ? nullptr : c.bytes.data(), SInt32(c.bytes.size()));
    EXPECT_EQ(place.content.top, c.content.top);
    EXPECT_EQ(place.content.left, c.content.left);
    EXPECT_EQ(place.content.bottom, c.content.bottom);
    EXPECT_EQ(place.content.right, c.content.right);
    EXPECT_EQ(place.page, c.page);
  }
}

class ExplorerPlaceStructureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // State left by an earlier test is reset first, and the volume is set before the file is
    // created on it.
    engine_structure::ResetForTests();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  }
  // The loop ends only because deleting a file takes it out of AllFiles. The volume is detached
  // last: volume_ is a member and dies with the fixture, so the pointer must not outlive it.
  void TearDown() override {
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
  }
  MemoryPseudoResVolume volume_;
};

TEST_F(ExplorerPlaceStructureTest, ThePlaceIsWrittenAsTenBytesUnderMinusTheUserAndReadBack) {
  EXPECT_EQ(ReadExplorerPlace(), ExplorerPlace{}) << "nothing stored yet";
  ASSERT_EQ(ExplorerPlaceId(), -1) << "no security: the designer, user 1";
  const ExplorerPlace place{Rect{90, 30, 400, 640}, 3};
  ASSERT_EQ(WriteExplorerPlace(place), noErr);
  Handle stored = GetPseudoResource(kExplorerPlaceType, -1, true);
  ASSERT_NE(stored, nullptr);
  // Copied as unsigned bytes to match Record: the right edge 640 is stored as 2, 128, and 128 does
  // not fit a signed char.
  const std::vector<UInt8> bytes(*stored, *stored + GetHandleSize(stored));
  EXPECT_EQ(bytes, Record(90, 30, 400, 640, 3));
  EXPECT_EQ(ReadExplorerPlace(), place);

  // Written again in place.
  ASSERT_EQ(WriteExplorerPlace(ExplorerPlace{Rect{90, 30, 400, 640}, 2}), noErr);
  EXPECT_EQ(ReadExplorerPlace().page, 2);
  // Still 10 bytes after the second write, so the new record replaced the old one and was not
  // appended to it.
  EXPECT_EQ(GetHandleSize(GetPseudoResource(kExplorerPlaceType, -1, true)), 10);
}

}  // namespace
}  // namespace explorer
