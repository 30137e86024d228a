// The client cache's archive of one item: a file or a folder with all it
// holds, written with the fast codec alone, named from the item, with the
// caller's progress called as it goes.
#include "backup/archive/ClientCacheArchive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/FolderPackTestSupport.h"
#include "backup/archive/VFileFolderUnStream.h"

namespace {

// A global, because the progress callback is a plain function pointer without a context argument;
// SetUp sets it back to 0 for each test.
int gCacheArchiveYields = 0;
void CacheArchiveCountYield() { ++gCacheArchiveYields; }

class ClientCacheArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Made());
    gCacheArchiveYields = 0;
  }
  // Unpacks arc into out and answers what came out.
  std::map<std::string, std::string> Unpacked(const std::string& arc, VFileFolderUnStream* u) {
    // The caller owns u so that it can ask about the archive's filters after the run. Nothing here
    // empties "out", and the whole tree is returned, so a second use in one test would also show
    // the first one's files.
    u->SetSourceFile(scratch_.Colon(arc));
    std::string destination = scratch_.Colon("out");
    EXPECT_EQ(u->SetDestinationFolder(&destination), 0);
    EXPECT_EQ(u->Run(), 0);
    return scratch_.Tree("out");
  }
  archive::test::PackFolder scratch_;
  archive::test::ServerCodecs codecs_;
};

TEST_F(ClientCacheArchiveTest, AFolderIsPackedWholeUnderItsOwnNameWithTheFastCodec) {
  // The loop below ends at 300020 bytes, 10715 repeats of a 28-byte text. That is enough for
  // several progress steps, and the repetition lets the archive stay under the limit of a quarter,
  // 75005 bytes.
  std::string big;
  while (big.size() < 300000) big += "plug-in code, plug-in code; ";
  scratch_.Put("Plugins/MyPlugin/code.so", big);
  scratch_.Put("Plugins/MyPlugin/res/strings", "strings");
  const OSErr err =
      archive::WriteClientCacheArchive(FSRef{scratch_.Posix("Plugins/MyPlugin")},
                                       FSRef{scratch_.Posix("1.tmp")}, &CacheArchiveCountYield);
  ASSERT_EQ(err, noErr);
  // A lower bound, so that the test does not depend on the exact block size. The start and end
  // phases are not counted, since only step calls are passed on to the callback.
  EXPECT_GE(gCacheArchiveYields, 5) << "progress between the blocks";
  EXPECT_LT(scratch_.Get("1.tmp").size(), big.size() / 4) << "compressed";
  VFileFolderUnStream unpack;
  EXPECT_EQ(Unpacked("1.tmp", &unpack),
            (std::map<std::string, std::string>{{"MyPlugin", "<folder>"},
                                                {"MyPlugin/code.so", big},
                                                {"MyPlugin/res", "<folder>"},
                                                {"MyPlugin/res/strings", "strings"}}));
  // The unpacking stream was given only paths, so these answers must come from the archive itself.
  EXPECT_TRUE(unpack.IsCompressed());
  EXPECT_EQ(unpack.GetRedundancy(), 0);
  EXPECT_EQ(unpack.GetInterlacing(), 0);
}

TEST_F(ClientCacheArchiveTest, AFileAnEmptyFolderAndAMissingItem) {
  scratch_.Put("Plugins/tool.bundle", "tool");
  scratch_.MakeFolder("Plugins/Empty");
  ASSERT_EQ(archive::WriteClientCacheArchive(FSRef{scratch_.Posix("Plugins/tool.bundle")},
                                             FSRef{scratch_.Posix("2.tmp")}, nullptr),
            noErr);
  VFileFolderUnStream file;
  EXPECT_EQ(Unpacked("2.tmp", &file),
            (std::map<std::string, std::string>{{"tool.bundle", "tool"}}));

  ASSERT_EQ(archive::WriteClientCacheArchive(FSRef{scratch_.Posix("Plugins/Empty")},
                                             FSRef{scratch_.Posix("3.tmp")}, nullptr),
            noErr);
  // Entry names are checked here instead of a tree: an empty folder adds no entry, not even its
  // own name, and the write still succeeds.
  VFileFolderUnStream empty;
  empty.SetSourceFile(scratch_.Colon("3.tmp"));
  EXPECT_EQ(empty.Run(), 0);
  EXPECT_TRUE(empty.GetEntryNames().empty()) << "an archive of no entries";

  // The source is looked up before the archive file is named, so a missing item must leave no file
  // at the destination.
  EXPECT_NE(archive::WriteClientCacheArchive(FSRef{scratch_.Posix("Plugins/none")},
                                             FSRef{scratch_.Posix("4.tmp")}, nullptr),
            noErr);
  EXPECT_FALSE(scratch_.Exists("4.tmp"));
}

}  // namespace
