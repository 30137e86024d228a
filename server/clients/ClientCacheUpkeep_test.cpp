// The cache upkeep over a real source folder and cache folder, with a
// stand-in archive writer that records each call and writes the source's
// name into the archive: unchanged items are not archived again, changed
// ones keep their archive name, new ones get the next free "<n>.tmp",
// removed ones lose archive and entry, stray files go, hidden items are
// never archived; without a writer every entry keeps empty name and
// signature and no archive file is left.
#include "server/clients/ClientCacheUpkeep.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/structure/VClientServerCache.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/FrameworkGlobals.h"
#include "server/clients/BackupSeam.h"
#include "shell/AppFolders.h"

namespace {

std::vector<std::string>& UpkeepArchivedSources() {
  static std::vector<std::string> sources;
  return sources;
}
int& UpkeepYields() {
  static int yields = 0;
  return yields;
}

OSErr UpkeepFakeWriter(const FSRef& source, const FSRef& destination, void (*progress)()) {
  const std::string name = std::filesystem::path(source.posixPath).filename().string();
  UpkeepArchivedSources().push_back(name);
  progress();
  std::ofstream(destination.posixPath, std::ios::binary) << "archive of " << name;
  return noErr;
}
OSErr UpkeepFailingWriter(const FSRef& source, const FSRef& destination, void (*)()) {
  UpkeepArchivedSources().push_back(std::filesystem::path(source.posixPath).filename().string());
  // A half-written archive that the upkeep must remove.
  std::ofstream(destination.posixPath, std::ios::binary) << "half";
  return ioErr;
}

std::string& UpkeepStructurePath() {
  static std::string path;
  return path;
}
struct UpkeepWriterUnwound {};
OSErr UpkeepThrowingWriter(const FSRef&, const FSRef&, void (*)()) {
  UpkeepArchivedSources().push_back("thrown");
  throw UpkeepWriterUnwound{};
}

// One entry of "Cache.xml" by source name.
struct UpkeepEntry {
  std::string archive, type, contents;
};

class ClientCacheUpkeepTest : public FileTestFolder {
 protected:
  void SetUp() override {
    FileTestFolder::SetUp();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    server::ResetClientCacheUpkeepForTests();
    server::ClientCacheUpkeep().yield = [] { ++UpkeepYields(); };
    server::ArchiveWriter().writeArchive = &UpkeepFakeWriter;
    UpkeepArchivedSources().clear();
    UpkeepYields() = 0;
    ASSERT_EQ(mkdir(Posix("Plugins").c_str(), 0755), 0);
  }
  void TearDown() override {
    server::ClientCacheUpkeep() = {};
    server::ArchiveWriter() = {};
    server::ResetClientCacheUpkeepForTests();
    TermFramework();
    FileTestFolder::TearDown();
  }
  void Run() {
    UpkeepArchivedSources().clear();
    server::UpdateClientCacheFolder(FSRef{Posix("Plugins")}, FSRef{Posix("Plugins/Cache")});
  }
  std::map<std::string, UpkeepEntry> Entries() {
    auto cache = VClientServerCache::NewForFile(
        std::make_unique<VFile>(FSRef{Posix("Plugins/Cache/Cache.xml")}));
    EXPECT_NE(cache, nullptr);
    std::map<std::string, UpkeepEntry> out;
    if (!cache) return out;
    std::vector<std::string> a, n, t, c;
    cache->ReadEntries(&a, &n, &t, &c);
    for (size_t i = 0; i < n.size(); ++i) out[n[i]] = {a[i], t[i], c[i]};
    return out;
  }
  std::vector<std::string> CacheFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Posix("Plugins/Cache")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ClientCacheUpkeepTest, OnlyNewAndChangedItemsAreArchivedAndNamesAreKept) {
  ASSERT_EQ(mkdir(Posix("Plugins/Alpha").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Posix("Plugins/Alpha/Inner").c_str(), 0755), 0);
  WriteFile("Plugins/Alpha/code.so", "aaaa");
  WriteFile("Plugins/Alpha/Inner/data", "bb");
  ASSERT_EQ(mkdir(Posix("Plugins/Beta").c_str(), 0755), 0);
  WriteFile("Plugins/Beta/b", "b");
  WriteFile("Plugins/single.bundle", "s");
  WriteFile("Plugins/.DS_Store", "hidden");
  WriteFile("Plugins/Invisible", "i");
  ASSERT_EQ(FSSetFinderInfo(FSRef{Posix("Plugins/Invisible")}, 0, 0, kIsInvisible), noErr);

  Run();
  // Folders first, then files, each list from its last item to its first.
  EXPECT_EQ(UpkeepArchivedSources(), (std::vector<std::string>{"Beta", "Alpha", "single.bundle"}));
  auto first = Entries();
  ASSERT_EQ(first.size(), 3u) << "hidden and invisible items are never archived";
  EXPECT_EQ(first["Beta"].archive, "1.tmp");
  EXPECT_EQ(first["Alpha"].archive, "2.tmp");
  EXPECT_EQ(first["single.bundle"].archive, "3.tmp");
  EXPECT_EQ(first["Alpha"].type, "Folder");
  EXPECT_EQ(first["single.bundle"].type, "File");
  EXPECT_NE(first["Alpha"].contents.find(" 6"), std::string::npos)
      << "the size sum covers the subfolders: " << first["Alpha"].contents;
  EXPECT_GE(UpkeepYields(), 4) << "a yield after every file read";
  EXPECT_EQ(ReadFile("Plugins/Cache/2.tmp"), "archive of Alpha");

  Run();
  EXPECT_TRUE(UpkeepArchivedSources().empty()) << "nothing changed, nothing archived";
  EXPECT_EQ(Entries()["Alpha"].archive, "2.tmp");

  // Alpha changes, Beta goes, Gamma comes, a stray file appears, and the
  // archive of single.bundle is lost.
  WriteFile("Plugins/Alpha/Inner/data", "bbbbbbbb");
  std::filesystem::remove_all(Posix("Plugins/Beta"));
  ASSERT_EQ(mkdir(Posix("Plugins/Gamma").c_str(), 0755), 0);
  WriteFile("Plugins/Cache/stray.zip", "x");
  std::filesystem::remove(Posix("Plugins/Cache/3.tmp"));
  Run();
  std::sort(UpkeepArchivedSources().begin(), UpkeepArchivedSources().end());
  EXPECT_EQ(UpkeepArchivedSources(), (std::vector<std::string>{"Alpha", "Gamma", "single.bundle"}));
  auto third = Entries();
  EXPECT_EQ(third.size(), 3u);
  EXPECT_EQ(third.count("Beta"), 0u) << "a removed source leaves the list";
  EXPECT_EQ(third["Alpha"].archive, "2.tmp") << "a changed item keeps its archive name";
  EXPECT_NE(third["Alpha"].contents, first["Alpha"].contents);
  EXPECT_EQ(third["single.bundle"].archive, "3.tmp");
  // 1.tmp is Beta's old name, still in the old list while the new one is
  // made; the counter went on from 3.
  EXPECT_EQ(third["Gamma"].archive, "4.tmp");
  EXPECT_EQ(CacheFiles(), (std::vector<std::string>{"2.tmp", "3.tmp", "4.tmp", "Cache.xml"}));
}

TEST_F(ClientCacheUpkeepTest, AFailedArchiveLeavesAnEntryWithEmptyNameAndNoFile) {
  struct Case {
    const char* what;
    OSErr (*writer)(const FSRef&, const FSRef&, void (*)());
  };
  const Case cases[] = {
      {"no archive writer installed", nullptr},
      {"the writer fails half-way", &UpkeepFailingWriter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Posix("Plugins"));
    ASSERT_EQ(mkdir(Posix("Plugins").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Posix("Plugins/Alpha").c_str(), 0755), 0);
    WriteFile("Plugins/Alpha/code.so", "aaaa");
    WriteFile("Plugins/single.bundle", "s");
    server::ArchiveWriter().writeArchive = c.writer;
    Run();
    auto entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& [name, entry] : entries) {
      SCOPED_TRACE(name);
      EXPECT_EQ(entry.archive, "");
      EXPECT_EQ(entry.contents, "");
    }
    EXPECT_EQ(entries["Alpha"].type, "Folder");
    EXPECT_EQ(CacheFiles(), (std::vector<std::string>{"Cache.xml"}));

    // Once a writer works, the failed entries are archived under new names.
    server::ArchiveWriter().writeArchive = &UpkeepFakeWriter;
    Run();
    EXPECT_EQ(UpkeepArchivedSources().size(), 2u);
    for (const auto& [name, entry] : Entries()) EXPECT_NE(entry.archive, "") << name;
  }
}

TEST_F(ClientCacheUpkeepTest, AnEmptyOrMissingSourceMakesNoCacheFolder) {
  server::UpdateClientCacheFolder(FSRef{Posix("Missing")}, FSRef{Posix("Missing/Cache")});
  EXPECT_FALSE(Exists("Missing"));
  Run();
  EXPECT_FALSE(Exists("Plugins/Cache")) << "nothing to archive, no folder made";
  // An existing cache folder whose sources all went is emptied.
  ASSERT_EQ(mkdir(Posix("Plugins/Cache").c_str(), 0755), 0);
  WriteFile("Plugins/Cache/old.tmp", "x");
  Run();
  EXPECT_EQ(CacheFiles(), (std::vector<std::string>{"Cache.xml"}));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(ClientCacheUpkeepTest, EachKindIsKeptOncePerRunUnlessItsUpkeepWasCutShort) {
  // The structure's folder is the test folder: kind 5 keeps Plugins (19)
  // and Plugins/Cache (20).
  UpkeepStructurePath() = Posix("Base.Q7B");
  WriteFile("Base.Q7B", "structure");
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    *file = FSRef{UpkeepStructurePath()};
    return true;
  };
  WriteFile("Plugins/one.bundle", "1");

  // A process ended inside the archive writer: its unwind goes through.
  server::ArchiveWriter().writeArchive = &UpkeepThrowingWriter;
  EXPECT_THROW(server::BringClientCacheUpToDate(5), UpkeepWriterUnwound);
  server::ArchiveWriter().writeArchive = &UpkeepFakeWriter;
  struct Case {
    const char* what;
    SInt32 kind;
    std::vector<std::string> archived;
  };
  const Case cases[] = {
      {"a cut-short upkeep runs again", 5, {"one.bundle"}},
      {"then not again in this run", 5, {}},
      {"kinds without a cache of their own", 6, {}},
      {"kind 0", 0, {}},
  };
  for (const Case& c : cases) {
    UpkeepArchivedSources().clear();
    WriteFile("Plugins/one.bundle", "changed " + std::string(c.what));
    server::BringClientCacheUpToDate(c.kind);
    EXPECT_EQ(UpkeepArchivedSources(), c.archived) << c.what;
  }
  EXPECT_EQ(Entries()["one.bundle"].archive, "2.tmp") << "1.tmp went to the cut-short try";
  shell::CurrentAppFolderHooks() = {};
}

}  // namespace
