// Favourite servers as files, and the rows of lookup results.
#include "engine/structure/ServerFavourites.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/TestTempFolder.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder, reached both as a POSIX path for raw file access and
// as an FSRef for the functions under test. Checking bytes through the standard streams keeps the
// expectations independent of the code that wrote them.
class ServerFavouritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7favourites");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir_), &folder_), noErr);
  }
  void TearDown() override {
    // The hooks are global to the process, so a function set by one test would otherwise still be
    // there for the next.
    ConnectionDialogHooks() = ServerConnectionHooks{};
    platform::test::RemoveTempFolder(dir_);
  }
  // A file that cannot be opened reads as an empty vector, which then fails a comparison with the
  // expected bytes.
  std::vector<UInt8> Bytes(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), {});
  }
  // Puts a file's modification time `minutes` before now.
  void Age(const std::string& name, int minutes) {
    // Setting the dates outright lets a test fix the list order without waiting between writes.
    fs::last_write_time(dir_ + "/" + name,
                        fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
  }
  // Builds the layout by hand with literal offsets instead of the writer's constants, so a changed
  // offset there shows up as a mismatch. The address must already be cut to 80 characters, because
  // nothing here shortens it.
  static std::vector<UInt8> Expected(const std::string& address, SInt16 key) {
    std::vector<UInt8> b(kFavouriteFileBytes, 0);
    b[0] = UInt8(address.size());
    std::copy(address.begin(), address.end(), b.begin() + 1);
    b[114] = 14;
    std::fill(b.begin() + 115, b.begin() + 129, '*');
    // The high byte comes first: key 29 gives 0 and then 29.
    b[146] = UInt8(UInt16(key) >> 8);
    b[147] = UInt8(key);
    return b;
  }
  // A favourite written with other bytes than the writer's, to tell them apart.
  void Plant(const std::string& name, std::vector<UInt8> bytes) {
    FSRef file;
    ASSERT_EQ(FSMakeChildRef(folder_, name, &file), noErr);
    // The file is created through the platform call first because that gives it the type the list
    // filters on. The stream then replaces only the contents.
    ASSERT_EQ(FSCreateFile(file, kFavouriteCreator, kFavouriteFileType), noErr);
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static std::vector<std::string> Names(const std::vector<ServerFavourite>& list) {
    std::vector<std::string> names;
    for (const ServerFavourite& f : list) names.push_back(f.name);
    return names;
  }

  std::string dir_;
  FSRef folder_;
};

TEST_F(ServerFavouritesTest, AFoundServerWritesAWholeFileAndReplacesItsFavourite) {
  ASSERT_EQ(WriteServerFavourite(folder_, {"Sales", kTcpIpComponentKey, "10.0.0.7"}), noErr);
  EXPECT_EQ(Bytes("Sales"), Expected("10.0.0.7", 29));
  FSRef file;
  ASSERT_EQ(FSMakeChildRef(folder_, "Sales", &file), noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(file, &info), noErr);
  EXPECT_EQ(info.fileType, kFavouriteFileType);
  EXPECT_EQ(info.fileCreator, kFavouriteCreator);

  const std::string longAddress(90, '9');
  ASSERT_EQ(WriteServerFavourite(folder_, {"Sales", kTcpIpComponentKey, longAddress}), noErr);
  // The second write goes to the same name, so this covers both the replacement and the cut from
  // 90 characters to 80.
  EXPECT_EQ(Bytes("Sales"), Expected(longAddress.substr(0, 80), 29)) << "replaced, cut to 80";

  // A longer file of the same name is replaced by exactly 148 bytes.
  std::ofstream(dir_ + "/Stock", std::ios::binary) << std::string(300, 'x');
  // The planted file has 300 bytes, so the comparison fails if the old tail is not cut off.
  ASSERT_EQ(WriteServerFavourite(folder_, {"Stock", kTcpIpComponentKey, "h"}), noErr);
  EXPECT_EQ(Bytes("Stock"), Expected("h", 29));
}

TEST_F(ServerFavouritesTest, OnlyWholeFavouritesOfRegisteredComponentsAreListedLatestFirst) {
  ASSERT_EQ(WriteServerFavourite(folder_, {"Old", kTcpIpComponentKey, "1.1.1.1"}), noErr);
  ASSERT_EQ(WriteServerFavourite(folder_, {"New", kTcpIpComponentKey, "2.2.2.2"}), noErr);
  ASSERT_EQ(WriteServerFavourite(folder_, {"Middle", kTcpIpComponentKey, "3.3.3.3"}), noErr);
  ASSERT_EQ(WriteServerFavourite(folder_, {"Ipx", kIpxComponentKey, "4.4.4.4"}), noErr);
  std::vector<UInt8> shortFile = Expected("5.5.5.5", 29);
  // One byte is missing, 147 instead of 148, while the type and the key are valid; only the length
  // check can reject this file.
  shortFile.pop_back();
  Plant("Short", shortFile);
  std::vector<UInt8> wild = Expected("6.6.6.6", 29);
  wild[0] = 255;  // the length byte claims more than the field
  Plant("Wild", wild);
  std::ofstream(dir_ + "/Other.txt", std::ios::binary) << std::string(148, '\0');
  fs::create_directory(dir_ + "/Folder");
  // "New" is not aged, so it keeps the present time and must come before files dated 10, 20 and 30
  // minutes back.
  Age("Old", 30);
  Age("Middle", 20);
  Age("Wild", 10);

  std::vector<ServerFavourite> list = ListServerFavourites(folder_);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"New", "Wild", "Middle", "Old"}));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].address, "2.2.2.2");
  EXPECT_EQ(list[0].componentKey, 29);
  // The planted length byte of 255 is held to 80, although the address itself has only 7
  // characters.
  EXPECT_EQ(list[1].address.size(), 80u);

  // With only the IPX key accepted, the same folder must list the one file that was left out
  // before, which shows that the key is checked on each listing.
  ConnectionDialogHooks().componentRegistered = [](SInt16 key) { return key == kIpxComponentKey; };
  list = ListServerFavourites(folder_);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Ipx"}));

  FSRef missing;
  ASSERT_EQ(FSMakeChildRef(folder_, "Missing", &missing), noErr);
  // The reference names a folder that was never created, so the walk cannot start and the list
  // comes back empty.
  EXPECT_TRUE(ListServerFavourites(missing).empty());
}

TEST_F(ServerFavouritesTest, AcceptingAFavouriteRewritesItUnchangedAndMakesItFirst) {
  // Bytes a writer of ours would not make: a rewrite must keep them.
  std::vector<UInt8> odd = Expected("7.7.7.7", 29);
  // Byte 83 lies in the first text, which the writer leaves zero, and byte 114 is the second
  // text's length, which the writer sets to 14. A rewrite that rebuilt the file from its parsed
  // fields would lose both.
  odd[83] = 'q';
  odd[114] = 3;
  Plant("Chosen", odd);
  ASSERT_EQ(WriteServerFavourite(folder_, {"Later", kTcpIpComponentKey, "8.8.8.8"}), noErr);
  Age("Chosen", 60);
  Age("Later", 5);
  // Confirms the starting order, so that the change after the rewrite can only come from the new
  // date.
  ASSERT_EQ(Names(ListServerFavourites(folder_)), (std::vector<std::string>{"Later", "Chosen"}));

  ASSERT_EQ(RewriteServerFavourite(folder_, "Chosen"), noErr);
  EXPECT_EQ(Bytes("Chosen"), odd);
  EXPECT_EQ(Names(ListServerFavourites(folder_)), (std::vector<std::string>{"Chosen", "Later"}));
  EXPECT_EQ(RewriteServerFavourite(folder_, "Gone"), fnfErr);

  ASSERT_EQ(DeleteServerFavourite(folder_, "Chosen"), noErr);
  EXPECT_EQ(Names(ListServerFavourites(folder_)), (std::vector<std::string>{"Later"}));
}

TEST(LookupResultsTest, ParsedEntriesStopAtTheBuffersEnd) {
  // The first entry takes bytes 0 to 13, with an empty second text at byte 5. The second starts at
  // byte 14, and its address claims 9 characters where 1 is left.
  const std::vector<UInt8> buffer = {4,   'S', 'a', 'l', 'e', 0, 7,   '1', '.', '2', '.',
                                     '3', '.', '4', 1,   'X', 2, 'a', 'b', 9,   '1'};
  const std::vector<LookupResult> results =
      ParseLookupResults(buffer.data(), SInt32(buffer.size()), 3);
  ASSERT_EQ(results.size(), 1u) << "the second entry's address runs past the end";
  EXPECT_EQ(results[0].name, "Sale");
  EXPECT_EQ(results[0].detail, "");
  EXPECT_EQ(results[0].address, "1.2.3.4");
  // With a length of 0 even the first length byte is out of bounds, so the count of 2 yields
  // nothing.
  EXPECT_TRUE(ParseLookupResults(buffer.data(), 0, 2).empty());
}

TEST(LookupResultsTest, MergingAddsOnlyServersThatDifferInBothTexts) {
  std::vector<LookupResult> rows = {{"Sales", "v1", "10.0.0.1"}, {"Stock", "v1", "10.0.0.2"}};
  struct Case {
    LookupResult result;
    bool added;
  };
  const Case cases[] = {
      {{"Sales", "v1", "10.0.0.1"}, false},  // the same server again
      {{"Sales", "v1", "10.0.0.9"}, false},  // differs only in its address
      {{"Sales", "v2", "10.0.0.1"}, false},  // differs only in its second text
      {{"Sales", "v2", "10.0.0.9"}, true},   // another server of the same name
      {{"Sales", "v1", "10.0.0.1"}, true},   // compared with the last row of the name only
      {{"Books", "v1", "10.0.0.1"}, true},   // a new name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result.name + " " + c.result.detail + " " + c.result.address);
    const size_t before = rows.size();
    MergeLookupResults(&rows, {c.result});
    EXPECT_EQ(rows.size(), before + (c.added ? 1 : 0));
  }
}

}  // namespace
