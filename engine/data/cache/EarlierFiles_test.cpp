// A data file and its journal as the engine left them before the allocation
// pages were journalled by their changed bytes and checkpoints wrote whole
// pages: the process ended after a checkpoint, with commits waiting in the
// journal. They replay and open as they always did, and the file goes on
// taking changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"

namespace {

// The fixture leaves out the zeros each file ends with; they are put back.
struct FixtureFile {
  const char* name;
  std::size_t size;
};
constexpr FixtureFile kFixtureFiles[] = {{"Old.Q7D", 1067008}, {"Old.Q7W", 1048576}};
// Where the earlier run placed its blocks (kBlockBytes each) and the space
// it took and gave back.
constexpr SInt32 kBlockA = 18048, kBlockB = 18304, kBlockC = 18560, kFreed = 18816;

class EarlierFilesTest : public CacheFileTest {
 protected:
  void CopyFixture() {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const FixtureFile& f : kFixtureFiles) {
      std::ifstream in(std::string(source) + "/engine/data/cache/testdata/" + f.name,
                       std::ios::binary);
      std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
      ASSERT_FALSE(bytes.empty()) << f.name;
      ASSERT_LE(bytes.size(), f.size);
      bytes.resize(f.size, 0);
      std::ofstream out(dir_ + "/" + f.name, std::ios::binary);
      out.write(bytes.data(), std::streamsize(bytes.size()));
      ASSERT_TRUE(out.good()) << f.name;
    }
  }

  // Every text at its place in its block, as the file reads now.
  void ExpectTexts() {
    struct Text {
      SInt32 block;
      SInt32 offset;
      const char* text;
    };
    const Text texts[] = {{kBlockA, 0, "checkpointed a"},
                          {kBlockA, 20, "journalled a"},
                          {kBlockB, 10, "checkpointed b"},
                          {kBlockC, 0, "journalled c"}};
    for (const Text& t : texts) {
      std::vector<UInt8> block(kBlockBytes);
      ASSERT_EQ(ReadDataAt(t.block, block.data(), kBlockBytes), noErr);
      EXPECT_EQ(CacheFileTest::Text(block, t.offset, SInt32(std::strlen(t.text))), t.text)
          << "block at " << t.block;
    }
  }
};

TEST_F(EarlierFilesTest, ReplayOpenAndTakeChanges) {
  CopyFixture();
  ASSERT_EQ(RecoverDataFileJournal(Ref("Old.Q7D")), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Old.Q7D"), false), noErr);
  ExpectTexts();
  // The replayed allocation: the blocks stay taken, the space given back is
  // free again.
  EXPECT_EQ(AllocateDataFileSpace(512), kFreed);
  ASSERT_EQ(OpenCacheJournal(Ref("Old.Q7D")), noErr);
  Handle d = NewPlacedBlock();
  ASSERT_NE(d, nullptr);
  const SInt32 address = GetCacheHandleAddress(d);
  for (SInt32 block : {kBlockA, kBlockB, kBlockC})
    EXPECT_TRUE(address + kBlockBytes <= block || address >= block + kBlockBytes) << address;
  ASSERT_EQ(WaitForDurableCommit(Change(d, 4, "new d")), noErr);
  ASSERT_EQ(FlushCache(), noErr);
  ASSERT_EQ(CheckpointAndCloseDataFile(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Old.Q7D"), false), noErr);
  ExpectTexts();
  std::vector<UInt8> block(kBlockBytes);
  ASSERT_EQ(ReadDataAt(address, block.data(), kBlockBytes), noErr);
  EXPECT_EQ(Text(block, 4, 5), "new d");
}

}  // namespace
