// The recent-databases file and the client cache list: whole files written
// and read back, the list's edge cases, and owner-only files.
#include "engine/structure/RecentDatabases.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "engine/structure/VClientServerCache.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/FrameworkGlobals.h"

namespace {

// Each test runs with the framework started inside a fresh test folder, and every path goes
// through Posix. The client cache tests use this same fixture under another name.
class RecentDatabasesTest : public FileTestFolder {
 protected:
  // The folder is made first, then the framework is started. A failed start is a fatal failure, so
  // the test body is skipped, while TearDown still runs.
  void SetUp() override {
    FileTestFolder::SetUp();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
  }
  // Undone in the reverse order of SetUp, so the folder outlasts the framework.
  void TearDown() override {
    TermFramework();
    FileTestFolder::TearDown();
  }
  // Each call builds a new object over a new VFile and loads the file again. A check through a
  // second Open() therefore sees what was saved, not what the first object holds in memory.
  std::unique_ptr<VXmlQ7PrefsFile> Open(const std::string& name = "Recent.XML") {
    return std::make_unique<VXmlQ7PrefsFile>(std::make_unique<VFile>(FSRef{Posix(name)}));
  }
  // The mask keeps the permission, set-id and sticky bits and drops the file type, so the result
  // compares directly with 0600. A file that cannot be examined gives 0, which fails that
  // comparison.
  mode_t ModeOf(const std::string& name) const {
    struct stat st {};
    return stat(Posix(name).c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  static std::string Path(int i) { return "Disk:Bases:Base" + std::to_string(i) + ".Q7B"; }
};

TEST_F(RecentDatabasesTest, TheFileHasTheDocumentWeDefine) {
  auto file = Open();
  ASSERT_TRUE(file->AddRecentDatabase("Disk:Sales.Q7B", 0));
  const std::string text = ReadFile("Recent.XML");
  EXPECT_NE(
      text.find("<OpenDatabasePreferences xmlns=\"http://q7server.invalid/ns/recent-databases\">"),
      std::string::npos)
      << text;
  // The two start tags are searched without their closing bracket, so attributes on them would not
  // matter; the values are searched from the bracket that ends their start tag.
  const size_t items = text.find("<RecentItems");
  const size_t database = text.find("<Database");
  const size_t name = text.find(">Disk:Sales.Q7B</DatabaseName>");
  const size_t mark = text.find(">0</Favoris>");
  EXPECT_TRUE(items < database && database < name && name < mark) << text;
  EXPECT_EQ(ModeOf("Recent.XML"), 0600u);
}

TEST_F(RecentDatabasesTest, TheHeadStaysAThirdMovesUpAndTheFiftyFirstDropsTheOldest) {
  auto file = Open();
  // Adding 3, then 2, then 1 leaves the list as 1, 2, 3, since each new path goes to the head.
  // Only item 3 carries a mark, 7, so that a later move can be seen to keep it.
  for (int i = 3; i >= 1; --i) ASSERT_TRUE(file->AddRecentDatabase(Path(i), i == 3 ? 7 : 0));
  // The first again: nothing changes and nothing is written.
  const std::string before = ReadFile("Recent.XML");
  struct stat st {};
  ASSERT_EQ(stat(Posix("Recent.XML").c_str(), &st), 0);
  // Equal text alone could not tell an untouched file from one saved again with the same content.
  // A save that puts a new file in place of the old one changes the inode number.
  const ino_t inode = st.st_ino;
  // Path 1 is already at the head, so the differing mark 5 is ignored as well.
  EXPECT_FALSE(file->AddRecentDatabase(Path(1), 5));
  EXPECT_EQ(ReadFile("Recent.XML"), before);
  ASSERT_EQ(stat(Posix("Recent.XML").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode);  // not replaced

  // The third moves to the head with its mark; a diacritic or a letter case
  // makes no new item.
  EXPECT_TRUE(file->AddRecentDatabase("Disk:BASES:Basé3.Q7B", 0));
  // The moved item keeps its stored spelling and its mark 7; neither the spelling nor the mark 0
  // of the call replaces them. The order goes from 1, 2, 3 to 3, 1, 2, which leaves 2 as the
  // oldest.
  EXPECT_EQ(Open()->ReadRecentList(),
            (std::vector<RecentDatabase>{{Path(3), 7}, {Path(1), 0}, {Path(2), 0}}));

  // These 48 paths join the 3 present, one more than the 50 kept. The last add pushes out path 2,
  // and the list becomes 51 down to 3, then 1.
  for (int i = 4; i <= 51; ++i) ASSERT_TRUE(file->AddRecentDatabase(Path(i), 0));
  const std::vector<RecentDatabase> list = Open()->ReadRecentList();
  ASSERT_EQ(list.size(), 50u);
  EXPECT_EQ(list.front().path, Path(51));
  EXPECT_EQ(list.back().path, Path(1));  // 2 was the oldest
  EXPECT_TRUE(std::none_of(list.begin(), list.end(),
                           [](const RecentDatabase& r) { return r.path == Path(2); }));

  EXPECT_TRUE(file->RemoveRecentDatabase(Path(20)));
  // The first removal was saved and the item is gone, so the second finds nothing to remove.
  EXPECT_FALSE(file->RemoveRecentDatabase(Path(20)));
  const std::vector<RecentDatabase> after = Open()->ReadRecentList();
  ASSERT_EQ(after.size(), 49u);
  // Erasing the one item from the earlier list gives the expected result, which also checks that
  // the other 49 keep their order and marks.
  std::vector<RecentDatabase> expected = list;
  expected.erase(std::find(expected.begin(), expected.end(), RecentDatabase{Path(20), 0}));
  EXPECT_EQ(after, expected);
}

TEST_F(RecentDatabasesTest, GapsLongMarksAndUnreadableFiles) {
  // The first mark has 18 digits, and its first 15, 000000000000042, read as 42. The second item
  // has no name, so "three" behind it is never reached.
  WriteFile("Gap.XML",
            "<?xml version=\"1.0\"?><OpenDatabasePreferences><RecentItems>"
            "<Database><DatabaseName>one</DatabaseName><Favoris>000000000000042999</Favoris>"
            "</Database><Database/><Database><DatabaseName>three</DatabaseName></Database>"
            "</RecentItems></OpenDatabasePreferences>");
  auto gap = Open("Gap.XML");
  ASSERT_TRUE(gap->Readable());
  const std::vector<RecentDatabase> list = gap->ReadRecentList();
  // The list ends at the empty second item; only the first 15 characters of
  // a mark are read.
  EXPECT_EQ(list, (std::vector<RecentDatabase>{{"one", 42}}));
  // Neither element is closed, so the parse fails although the file exists and can be read.
  WriteFile("Broken.XML", "<OpenDatabasePreferences><RecentItems>");
  auto broken = Open("Broken.XML");
  EXPECT_FALSE(broken->Readable());
  EXPECT_TRUE(broken->ReadRecentList().empty());
  // Adding starts a new list.
  EXPECT_TRUE(broken->AddRecentDatabase("Disk:New.Q7B", 0));
  // The add saved over the broken text, so a new object can parse the file.
  EXPECT_EQ(Open("Broken.XML")->ReadRecentList(),
            (std::vector<RecentDatabase>{{"Disk:New.Q7B", 0}}));
}

TEST_F(RecentDatabasesTest, DefaultDataPaths) {
  // Only an exact ".Q7B" with something before it is replaced. The lower-case ending and the bare
  // ".Q7B" both get ".Q7D" appended instead.
  struct Case {
    const char* structure;
    const char* data;
  } cases[] = {
      {"Disk:Sales.Q7B", "Disk:Sales.Q7D"},
      {"Disk:Sales", "Disk:Sales.Q7D"},
      {"Disk:Sales.q7b", "Disk:Sales.q7b.Q7D"},
      {".Q7B", ".Q7B.Q7D"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultDataPath(c.structure), c.data) << c.structure;
}

using ClientCacheTest = RecentDatabasesTest;

TEST_F(ClientCacheTest, EntriesRoundTripInOrderAndAnEmptyListHasNoFiles) {
  // The four lists run in parallel: position i in each belongs to one entry. The ampersand and the
  // less-than sign must survive XML escaping, and the empty content in the middle must keep its
  // place, or "x<y" would move to the wrong entry.
  const std::vector<std::string> archives = {"a.zip", "b.zip", "c.zip"};
  const std::vector<std::string> names = {"Alpha", "Beta & Co", "Gamma"};
  const std::vector<std::string> types = {"Folder", "Folder", "Folder"};
  const std::vector<std::string> contents = {"1:2", "", "x<y"};
  {
    // The inner block destroys this object before the file is read back, so the entries below can
    // come only from disk.
    auto cache = VClientServerCache::NewForFile(std::make_unique<VFile>(FSRef{Posix("Cache.xml")}));
    ASSERT_NE(cache, nullptr);
    cache->WriteEntries(archives, names, types, contents);
    ASSERT_EQ(cache->Save(), 0);
  }
  EXPECT_EQ(ModeOf("Cache.xml"), 0600u);
  const std::string text = ReadFile("Cache.xml");
  EXPECT_NE(text.find("<CacheFiles xmlns=\"http://q7server.invalid/ns/cache-files\">"),
            std::string::npos)
      << text;
  // The four values of the first entry are expected in the order archive, name, type, contents.
  const size_t archive = text.find(">a.zip</ArchiveName>");
  const size_t name = text.find(">Alpha</Name>");
  const size_t type = text.find(">Folder</Type>");
  const size_t content = text.find(">1:2</Contents>");
  EXPECT_TRUE(archive < name && name < type && type < content) << text;

  auto again = VClientServerCache::NewForFile(std::make_unique<VFile>(FSRef{Posix("Cache.xml")}));
  ASSERT_NE(again, nullptr);
  std::vector<std::string> a, n, t, c;
  again->ReadEntries(&a, &n, &t, &c);
  EXPECT_EQ(a, archives);
  EXPECT_EQ(n, names);
  EXPECT_EQ(t, types);
  EXPECT_EQ(c, contents);

  again->WriteEntries({}, {}, {}, {});
  ASSERT_EQ(again->Save(), 0);
  // The root's own tag does not match this search, because its bracket is followed by "Cache", so
  // a hit could only be an entry.
  EXPECT_EQ(ReadFile("Cache.xml").find("<File"), std::string::npos);
  // The list still holds the three archives of the earlier read; without clearing it the final
  // check could not tell old values from newly read ones.
  a.clear();
  VClientServerCache::NewForFile(std::make_unique<VFile>(FSRef{Posix("Cache.xml")}))
      ->ReadEntries(&a, &n, &t, &c);
  EXPECT_TRUE(a.empty());
}

TEST_F(ClientCacheTest, AnUnparsableFileOrAMissingFolderGivesNoObject) {
  // Both elements are left open, so the file exists but does not parse. That gives null, unlike
  // the missing file below, which gives an object.
  WriteFile("Cache.xml", "<CacheFiles><File>");
  EXPECT_EQ(VClientServerCache::NewForFile(std::make_unique<VFile>(FSRef{Posix("Cache.xml")})),
            nullptr);
  // No database is open: the structure's cache folder (kind 25) has no place.
  EXPECT_EQ(VClientServerCache::New(25), nullptr);
  // A missing file is an empty list.
  EXPECT_NE(VClientServerCache::NewForFile(std::make_unique<VFile>(FSRef{Posix("None.xml")})),
            nullptr);
}

}  // namespace
