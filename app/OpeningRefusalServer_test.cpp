// The running server refuses a damaged structure, a damaged data file and
// the data file of another database before it writes anything: each refusal
// names the file and what is wrong, the run ends with status 1, and every
// byte of every file of the database is as it was, its journal included. A
// journal that holds commits its data file lacks is replayed only once the
// file has passed every check, so a refused file keeps it for the opening
// that is right.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/CreatedDatabaseForTests.h"
#include "app/FolderPictureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Files.h"

namespace {

namespace fs = std::filesystem;

class OpeningRefusalServerTest : public apptest::CreatedDatabaseFixture {
 protected:
  void SetUp() override {
    CreatedDatabaseFixture::SetUp();
    if (HasFatalFailure()) return;
    settings_ = dir_ + "/q7server.conf";
    std::ofstream(settings_, std::ios::trunc) << "";
    chmod(settings_.c_str(), 0600);
    for (const char* name : {"Shop", "Other"}) {
      fs::create_directory(dir_ + "/" + name);
      CreateDatabase(FSRef{dir_ + "/" + name + "/" + name});
      ASSERT_EQ(LastFileError(), noErr);
      ASSERT_EQ(CloseDataSegments(), noErr);
      CloseCreatedDatabase();
      OpenTableStructures().Clear();
      // One run of the server gives the data file its tables and binds it
      // to its structure.
      apptest::ServerChild server({Structure(name)}, {{"Q7SERVER_CONF", settings_}});
      ASSERT_TRUE(server.WaitFor("serving")) << server.output();
      server.Signal(SIGTERM);
      ASSERT_EQ(server.Exit(), 0) << server.output();
    }
  }
  void TearDown() override {
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    CreatedDatabaseFixture::TearDown();
  }
  std::string Structure(const std::string& name) const {
    return dir_ + "/" + name + "/" + name + ".Q7B";
  }
  std::string Data(const std::string& name) const {
    return dir_ + "/" + name + "/" + name + ".Q7D";
  }
  static void XorByte(const std::string& path, off_t at, char mask) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(at);
    char c = 0;
    f.get(c);
    f.seekp(at);
    f.put(char(c ^ mask));
  }
  // The file offset of the block whose address the header word at `at`
  // holds.
  static off_t AddressedBy(const std::string& path, off_t at) {
    std::ifstream in(path, std::ios::binary);
    UInt8 word[4] = {};
    in.seekg(at).read(reinterpret_cast<char*>(word), 4);
    return off_t(OffsetOfAddress(SInt32(platform::ReadBE32(word))));
  }
  static void WriteWord(const std::string& path, off_t at, UInt32 value) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    UInt8 word[4];
    platform::WriteBE32(word, value);
    f.seekp(at).write(reinterpret_cast<const char*>(word), 4);
  }
  // The used end the data file's segment table stores for its first
  // segment. It may lag behind the file's end (a commit that only moved the
  // end leaves the table as it was), and where it does depends on the
  // blocks' order, which the stored structure path's length changes.
  static off_t StoredUsedEnd(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    UInt8 word[4] = {};
    in.seekg(AddressedBy(path, kHdrSegmentTable)).read(reinterpret_cast<char*>(word), 4);
    return off_t(platform::ReadBE32(word));
  }

  // Whether the journal of a data file owes it commits.
  static bool JournalOwes(const std::string& data) {
    bool owes = false;
    EXPECT_EQ(DataFileJournalHoldsChanges(FSRef{data}, &owes), noErr);
    return owes;
  }
  void RestoreFolders(const std::string& clean) {
    for (const char* name : {"Shop", "Other"}) {
      fs::remove_all(dir_ + "/" + name);
      fs::copy(clean + "/" + name, dir_ + "/" + name, fs::copy_options::recursive);
    }
  }
  std::string KeepCleanFolders() {
    const std::string clean = dir_ + "/clean";
    fs::create_directory(clean);
    for (const char* name : {"Shop", "Other"})
      fs::copy(dir_ + "/" + name, clean + "/" + name, fs::copy_options::recursive);
    return clean;
  }

  std::string settings_;
};

TEST_F(OpeningRefusalServerTest, ADamagedOrForeignFileIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::vector<std::string> args;
    std::vector<std::string> said;  // words the refusal holds
  };
  const Case cases[] = {
      {"one byte at offset 10 of the data file",
       [&] { XorByte(Data("Shop"), 10, 0x01); },
       {Structure("Shop")},
       {"Shop.Q7D\" is damaged", "offset 8", "Restore it from a backup"}},
      {"a data file whose table header address points into its header",
       [&] {
         XorByte(Data("Shop"), 10, 0x7F);
         XorByte(Data("Shop"), 9, char(0xFF));
       },
       {Structure("Shop")},
       {"Shop.Q7D\" is damaged", "offset 8"}},
      {"a structure truncated to 5696 bytes",
       [&] { ASSERT_EQ(truncate(Structure("Shop").c_str(), 5696), 0); },
       {Structure("Shop")},
       {"Shop.Q7B is damaged", "lies outside the file", "Restore it from a backup"}},
      // A block short of what the segment table says is in use: cut from
      // the file's end, the last block might be the table header's, whose
      // address check would speak first.
      {"a data file cut short by a block",
       [&] { ASSERT_EQ(truncate(Data("Shop").c_str(), StoredUsedEnd(Data("Shop")) - 128), 0); },
       {Structure("Shop")},
       {"Shop.Q7D\" is damaged", "cut short"}},
      {"a table whose count of record slots is out of range",
       [&] {
         WriteWord(
             Data("Shop"),
             AddressedBy(Data("Shop"), kHdrTableHeaders) + kTableHeaderHeadSize + kTblRecordSlots,
             0x80000000u);
       },
       {Structure("Shop")},
       {"Shop.Q7D\" is damaged", "record slots", "Restore it from a backup"}},
      {"a data file cut to the layout of a new one",
       [&] { ASSERT_EQ(truncate(Data("Shop").c_str(), 18048), 0); },
       {Structure("Shop")},
       {"Shop.Q7D\" is damaged"}},
      {"the data file of another database, named with -d",
       [] {},
       {"-d", Data("Other"), Structure("Shop")},
       {"Other.Q7D\" is the data file of another database", "Nothing was changed"}},
  };
  const std::string clean = KeepCleanFolders();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreFolders(clean);
    c.damage();
    const auto shop = apptest::PictureOfFolder(dir_ + "/Shop");
    const auto other = apptest::PictureOfFolder(dir_ + "/Other");
    apptest::ServerChild server(c.args, {{"Q7SERVER_CONF", settings_}});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    for (const std::string& words : c.said)
      EXPECT_NE(server.output().find(words), std::string::npos) << words << "\n" << server.output();
    EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
    EXPECT_EQ(apptest::FolderChanges(shop, apptest::PictureOfFolder(dir_ + "/Shop"), true), "");
    EXPECT_EQ(apptest::FolderChanges(other, apptest::PictureOfFolder(dir_ + "/Other"), true), "");
  }
  // Undamaged, each database still opens with its own data file.
  RestoreFolders(clean);
  for (const char* name : {"Shop", "Other"}) {
    apptest::ServerChild server({Structure(name)}, {{"Q7SERVER_CONF", settings_}});
    EXPECT_TRUE(server.WaitFor("serving")) << server.output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Exit(), 0) << server.output();
  }
}

// A data file whose journal owes it commits (its server died) and that is
// refused keeps the journal byte for byte: nothing is replayed into a file
// of another database, nor into a damaged one. Its own structure, or the
// file mended, then opens it with the commits brought in.
TEST_F(OpeningRefusalServerTest, AJournalThatOwesCommitsIsKeptForTheOpeningThatIsRight) {
  struct Case {
    const char* name;
    const char* database;  // whose data file has the journal
    std::function<void()> damage;
    std::vector<std::string> args;
    std::vector<std::string> said;
    std::function<void()> mend;  // what the operator does before the right opening
  };
  const Case cases[] = {
      {"the data file of another database, named with -d",
       "Other",
       [] {},
       {"-d", Data("Other"), Structure("Shop")},
       {"Other.Q7D\" is the data file of another database", "Nothing was changed"},
       [] {}},
      {"a damaged data file",
       "Shop",
       [&] { XorByte(Data("Shop"), 10, 0x01); },
       {Structure("Shop")},
       {"Shop.Q7D\" is damaged", "offset 8"},
       [&] { XorByte(Data("Shop"), 10, 0x01); }},
  };
  const std::string clean = KeepCleanFolders();
  const std::string text = "committed before the crash";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreFolders(clean);
    ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
    const SInt32 address = apptest::CrashAfterACommit(Data(c.database), text);
    ASSERT_GT(address, 0);
    ASSERT_TRUE(JournalOwes(Data(c.database)));
    ASSERT_NE(apptest::StoredAt(Data(c.database), address, text.size()), text);
    c.damage();
    const auto shop = apptest::PictureOfFolder(dir_ + "/Shop");
    const auto other = apptest::PictureOfFolder(dir_ + "/Other");
    {
      apptest::ServerChild server(c.args, {{"Q7SERVER_CONF", settings_}});
      EXPECT_EQ(server.Exit(), 1) << server.output();
      for (const std::string& words : c.said)
        EXPECT_NE(server.output().find(words), std::string::npos) << words << "\n"
                                                                  << server.output();
      EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
    }
    EXPECT_EQ(apptest::FolderChanges(shop, apptest::PictureOfFolder(dir_ + "/Shop"), true), "");
    EXPECT_EQ(apptest::FolderChanges(other, apptest::PictureOfFolder(dir_ + "/Other"), true), "");
    EXPECT_TRUE(JournalOwes(Data(c.database)));

    c.mend();
    apptest::ServerChild server({Structure(c.database)}, {{"Q7SERVER_CONF", settings_}});
    EXPECT_TRUE(server.WaitFor("serving")) << server.output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Exit(), 0) << server.output();
    EXPECT_EQ(apptest::StoredAt(Data(c.database), address, text.size()), text);
    EXPECT_FALSE(JournalOwes(Data(c.database)));
  }
}

}  // namespace
