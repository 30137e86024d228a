// Databases made before identities existed: neither the structure nor the
// data file records one, so the server pairs them by what they hold. A data
// file that records this structure's path, or whose stored records carry
// the structure's fields, is served; one last opened with another structure
// still there (a copy of the folder) is served without recording an
// identity. One with as many tables but whose records carry other fields
// (another database's) is refused before anything is written unless the
// operator's setting agrees; served on that word, no identity and no
// structure path is recorded in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/OperatorDatabaseForTests.h"
#include "engine/data/base/CachePool.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/VPrefsXMLData.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

namespace fs = std::filesystem;

class PairingWithoutIdentityServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7pairing.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    settings_ = dir_ + "/q7server.conf";
    for (const char* folder : {"Shop", "Other", "Lone"}) fs::create_directory(dir_ + "/" + folder);
    // Shop: People, three people, last opened by an older server with its
    // own structure (the data file records the path, no identity).
    ASSERT_TRUE(apptest::MakeTableStructure(Structure("Shop"), {apptest::PeopleTable(false)}));
    ASSERT_TRUE(apptest::MakePeopleData(Data("Shop"), 3));
    ASSERT_EQ(SetStructurePath(platform::ColonPathFromPosix(Structure("Shop"))), noErr);
    ASSERT_TRUE(apptest::ClosePeopleData());
    // Lone: the same structure without a data file of its own, which the
    // operator names with -d.
    for (const char* name : {"Shop.Q7B", "Shop.RSR"})
      fs::copy_file(dir_ + "/Shop/" + name, dir_ + "/Lone/" + name);
    // Other: one table as well, whose records carry other fields.
    ASSERT_TRUE(MakeStockData(dir_ + "/Other/Other.Q7D", 3));
    OpenTableStructures().Clear();
    IgnoreError(SetCachePoolLimits(0), "the pool is only released");
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    IgnoreError(SetCachePoolLimits(0), "the pool is only released");
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  std::string Structure(const std::string& folder) const {
    return dir_ + "/" + folder + "/Shop.Q7B";
  }
  std::string Data(const std::string& folder) const { return dir_ + "/" + folder + "/Shop.Q7D"; }

  // A data file whose one table, Stock, holds Price (real) and Code
  // (alpha 10), with `records` records.
  static ::testing::AssertionResult MakeStockData(const std::string& path, SInt32 records) {
    if (auto prepared = apptest::PrepareEngineForDataFiles(); !prepared) return prepared;
    if (const OSErr err = FormatNewDataFile({{FSRef{path}, 0}}, 2, 1); err != noErr)
      return ::testing::AssertionFailure() << "FormatNewDataFile: " << err;
    auto stock = std::make_unique<TableStructure>();
    stock->AddField("Price", kFieldReal);
    stock->AddField("Code", kFieldAlpha);
    stock->Field(2).SetAlphaLength(10);
    stock->SetTableNumber(1);
    OpenTableStructures().Clear();
    OpenRecordLayer();
    if (AppendTestTable(std::move(stock), "Stock") != 1)
      return ::testing::AssertionFailure() << "Stock is not table 1";
    const TableStructure& s = *OpenTableStructures().Structure(1);
    for (SInt32 n = 0; n < records; ++n) {
      RecordBuffer* b = NewRecordBuffer(s, true);
      std::vector<UInt8> image;
      OSErr err = b ? AppendRecordImage(*b, image) : OSErr(memFullErr);
      if (b) DisposeRecordBuffer(b);
      EngineStep step;
      if (err == noErr) err = PutRecordImageAt(1, n, image, false);
      if (err != noErr) return ::testing::AssertionFailure() << "record " << n << ": " << err;
    }
    if (const OSErr err = FlushCache(); err != noErr)
      return ::testing::AssertionFailure() << "FlushCache: " << err;
    CloseRecordLayer();
    if (const OSErr err = CloseDataSegments(); err != noErr)
      return ::testing::AssertionFailure() << "CloseDataSegments: " << err;
    return ::testing::AssertionSuccess();
  }

  int Run(const std::vector<std::string>& args, const std::string& settings, bool serves) {
    return apptest::RunServerOnce(args, settings_, settings, serves, &output_);
  }
  bool Said(const std::string& words) const { return output_.find(words) != std::string::npos; }

  std::string dir_;
  std::string settings_;
  std::string output_;
};

TEST_F(PairingWithoutIdentityServerTest,
       AFileThatMayBeAnotherDatabasesIsServedOnlyOnTheOperatorsWord) {
  struct Case {
    const char* name;
    std::function<void()> before;
    std::vector<std::string> args;
    std::string settings;
    bool serves;
    std::vector<std::string> said;
    std::string unchanged;  // a data file that keeps every byte
  };
  const Case cases[] = {
      {"a foreign data file of as many tables, named with -d",
       [] {},
       {"-d", dir_ + "/Other/Other.Q7D", Structure("Lone")},
       "",
       false,
       {"Other.Q7D\" may be another database's",
        "record 0 of its table 1 holds field 1 of type real (1), where the table's field 1 (Id) is "
        "of type longint (9)",
        "set pair-without-identity = yes", "Nothing was changed"},
       dir_ + "/Other/Other.Q7D"},
      {"the copy of a database folder, the original still there",
       [&] { fs::copy(dir_ + "/Shop", dir_ + "/Copy", fs::copy_options::recursive); },
       {Structure("Copy")},
       "",
       true,
       {"was last opened with the structure " + Structure("Shop") + ", which is another file",
        "so it is served, but no identity is recorded in it"},
       ""},
      {"the foreign data file, on the operator's word",
       [] {},
       {"-d", dir_ + "/Other/Other.Q7D", Structure("Lone")},
       "pair-without-identity = yes\n",
       true,
       {"no identity is recorded in the data file"},
       ""},
      {"the foreign data file again: nothing recorded made it the structure's",
       [] {},
       {"-d", dir_ + "/Other/Other.Q7D", Structure("Lone")},
       "",
       false,
       {"Other.Q7D\" may be another database's"},
       dir_ + "/Other/Other.Q7D"},
      {"its own data file, which records its path", [] {}, {Structure("Shop")}, "", true, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    const std::vector<char> before = apptest::FileBytesOf(c.unchanged);
    EXPECT_EQ(Run(c.args, c.settings, c.serves), c.serves ? 0 : 1) << output_;
    for (const std::string& words : c.said) EXPECT_TRUE(Said(words)) << words << "\n" << output_;
    if (!c.unchanged.empty()) {
      EXPECT_TRUE(apptest::FileBytesOf(c.unchanged) == before) << c.unchanged << " changed";
    }
  }
}

}  // namespace
