// The q7server executable on a database whose data file is of format 0: it
// serves it only once the server's settings allow the conversion, and then
// serves every record as it was stored; without the setting it refuses in
// words that name what it found and the setting, and leaves the file byte
// for byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/DataRequests.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/records/RecordStore.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SortOrderSettings.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/Version0DataFileTestSupport.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

std::vector<UInt8> ConversionFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UInt8>(std::istreambuf_iterator<char>(in), {});
}

// The structure's own sort order ('TRI2' -3), written when `write`, else
// read; false when the file cannot be opened or written.
bool StructureSortOrder(const std::string& structure, bool write, SInt16* code) {
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), false);
  if (ref <= 0) return false;
  UsePseudoResFile(ref);
  bool done = true;
  if (write)
    done = WritePrefWord('TRI2', -3, *code) == noErr;
  else
    *code = ReadPrefWord('TRI2', -3, 0);
  ClosePseudoResFile(ref, write);
  return done;
}

class DataFileConversionServerTest : public apptest::DatabaseFolderTest {
 protected:
  DataFileConversionServerTest() : DatabaseFolderTest("q7convert.") {}
  std::string Structure() const { return dir_ + "/Base.Q7B"; }
  std::string Data() const { return dir_ + "/Base.Q7D"; }
};

TEST_F(DataFileConversionServerTest, AFormat0DataFileIsServedOnlyOnceItsConversionIsAllowed) {
  constexpr SInt32 kPeople = 20;
  ASSERT_TRUE(apptest::MakeTableStructure(Structure(), {apptest::PeopleTable(true)}));
  ASSERT_TRUE(apptest::MakePeopleData(Data(), kPeople));
  std::vector<std::vector<UInt8>> stored(kPeople);
  for (SInt32 n = 0; n < kPeople; ++n) ASSERT_EQ(ReadStoredRecordImage(1, n, stored[n]), noErr);
  ASSERT_TRUE(apptest::ClosePeopleData());
  OpenTableStructures().Clear();
  {
    // A first run builds the index of Id into the data file.
    apptest::ServerChild server({Structure()});
    ASSERT_TRUE(server.WaitFor("the index of [People]Id was built")) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
  }
  // The structure has no sort order of its own yet: the conversion gives it
  // the one the converted keys were built with.
  SInt16 none = -1;
  ASSERT_TRUE(StructureSortOrder(Structure(), true, &none));
  ASSERT_TRUE(apptest::PrepareEngineForDataFiles());
  ASSERT_TRUE(version0test::MakeVersion0DataFile(FSRef{Data()}));
  IgnoreError(SetCachePoolLimits(0), "the pool is only released");
  const std::vector<UInt8> version0 = ConversionFileBytes(Data());
  ASSERT_EQ(platform::ReadBE16(version0.data() + kHdrVersion), 0);

  {
    // Nobody allowed the conversion: refused, in words, with nothing written.
    apptest::ServerChild server({Structure()});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    const std::string said = server.output();
    EXPECT_NE(said.find("\" is a data file of format 0"), std::string::npos) << said;
    EXPECT_NE(said.find("Set convert-data-file = yes in the server's settings"), std::string::npos)
        << said;
    EXPECT_NE(said.find("cannot be opened: it is of the older format 0 and was not converted"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("serving"), std::string::npos) << said;
    EXPECT_TRUE(ConversionFileBytes(Data()) == version0) << "the refused data file changed";
  }

  apptest::ServerHarness harness("convert-data-file = yes\n");
  harness.ServeFixtureFolder(dir_);
  ASSERT_TRUE(harness.Start());
  EXPECT_TRUE(harness.server().WaitFor("was converted from format 0: " + std::to_string(kPeople) +
                                       " record(s) in 1 table(s), 1 index(es)"))
      << harness.server().output();
  // Every index is built again over the converted file.
  EXPECT_TRUE(harness.server().WaitFor("the index of [People]Id was built (" +
                                       std::to_string(kPeople) + " record(s))"))
      << harness.server().output();
  auto session = harness.ConnectAsDesigner();
  for (SInt32 n = 0; n < kPeople; ++n) {
    q7client::Reply reply;
    ASSERT_TRUE(session->Request(3, q7client::LoadRecordBody(n, -1), &reply));
    ASSERT_EQ(reply.code(), 0) << "record " << n;
    q7client::LoadedRecord loaded;
    ASSERT_TRUE(q7client::ParseLoadedRecord(reply.data, &loaded));
    EXPECT_TRUE(loaded.image == stored[n]) << "record " << n << " is not served as it was stored";
  }
  session.reset();
  EXPECT_TRUE(harness.StopWithInterrupt());
  const std::vector<UInt8> converted = ConversionFileBytes(harness.folder() + "/Base.Q7D");
  ASSERT_GT(converted.size(), size_t(kDataFileHeaderSize));
  EXPECT_EQ(platform::ReadBE16(converted.data() + kHdrVersion), kDataFileVersion);
  SInt16 adopted = 0;
  ASSERT_TRUE(StructureSortOrder(harness.folder() + "/Base.Q7B", false, &adopted));
  EXPECT_EQ(adopted, kDefaultSortOrderCode) << harness.server().output();
}

}  // namespace
