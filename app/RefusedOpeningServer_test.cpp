// A refused opening writes nothing. The server records every call it makes
// that changes a file (Q7_RECORD_FILE_CHANGES), and after a refusal none
// names a file of the database: not the data file, its journal, its log,
// nor the structure, which keeps its bytes and its inode (it is not replaced
// by a copy of itself). The refusals meet here as an operator meets them: a
// data file cut short (truncate -s -N), a damaged log header, a damaged data
// file, a journal another program holds, and a folder the server may not
// write in. Nor does it enter the database in the recent-databases list of
// the application data folder.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

namespace fs = std::filesystem;
using apptest::ServerChild;

// Every regular file below a folder: its bytes and its inode.
struct UnwrittenFile {
  std::string bytes;
  ino_t inode = 0;
  bool operator==(const UnwrittenFile&) const = default;
};
using UnwrittenPicture = std::map<std::string, UnwrittenFile>;

UnwrittenPicture PictureOf(const std::string& folder) {
  UnwrittenPicture files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    struct stat st {};
    stat(entry.path().c_str(), &st);
    files[entry.path().string()] = {
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
        st.st_ino};
  }
  return files;
}

// The files added, removed, changed or replaced between two pictures.
std::string ChangedFiles(const UnwrittenPicture& before, const UnwrittenPicture& after) {
  std::string changed;
  for (const auto& [name, file] : before) {
    const auto it = after.find(name);
    if (it == after.end())
      changed += " " + name + " (removed)";
    else if (it->second.bytes != file.bytes)
      changed += " " + name + " (changed)";
    else if (it->second.inode != file.inode)
      changed += " " + name + " (replaced by a copy)";
  }
  for (const auto& [name, file] : after)
    if (!before.count(name)) changed += " " + name + " (added)";
  return changed;
}

class RefusedOpeningServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7refused.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    db_ = dir_ + "/db";
    clean_ = dir_ + "/clean";
    record_ = dir_ + "/changes.txt";
    fs::create_directory(db_);
    chmod(db_.c_str(), 0755);
    // People with 40 records, each in the log, served once: the files are
    // as a server leaves them.
    ASSERT_TRUE(apptest::MakeTableStructure(Structure(), {apptest::PeopleTable(true)}));
    ASSERT_TRUE(apptest::MakePeopleData(Data(), 40, Log()));
    ASSERT_TRUE(apptest::ClosePeopleData());
    ServerChild server({Structure()});
    ASSERT_TRUE(server.WaitFor("serving " + Structure())) << server.output();
    ASSERT_EQ(server.Stop(), 0) << server.output();
    fs::copy(db_, clean_, fs::copy_options::recursive);
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    IgnoreError(SetCachePoolLimits(0), "the pool is only released");
    chmod(db_.c_str(), 0755);
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }

 public:
  std::string Structure() const { return db_ + "/Base.Q7B"; }
  std::string Data() const { return db_ + "/Base.Q7D"; }
  std::string Log() const { return db_ + "/Base.Q7L"; }
  std::string Journal() const {
    FSRef journal;
    return JournalFileFor(FSRef{Data()}, &journal) == noErr ? journal.posixPath : "";
  }

 protected:
  // The database as the first server left it.
  void Restore() {
    chmod(db_.c_str(), 0755);
    fs::remove_all(db_);
    fs::copy(clean_, db_, fs::copy_options::recursive);
  }
  static void PutLong(const std::string& path, off_t at, UInt32 value) {
    UInt8 word[4];
    platform::WriteBE32(word, value);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(reinterpret_cast<const char*>(word), 4);
  }
  static void XorBytes(const std::string& path, off_t at, size_t count) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    for (size_t i = 0; i < count; ++i) {
      f.seekg(at + off_t(i));
      char c = 0;
      f.get(c);
      f.seekp(at + off_t(i));
      f.put(char(c ^ 0xFF));
    }
  }
  // The stored logical end of segment 1 (its segment table entry's first word).
  SInt64 StoredEnd() const {
    std::ifstream in(Data(), std::ios::binary);
    UInt8 word[4];
    in.seekg(16);
    in.read(reinterpret_cast<char*>(word), 4);
    in.seekg(std::streamoff(platform::ReadBE32(word)));
    in.read(reinterpret_cast<char*>(word), 4);
    return SInt64(platform::ReadBE32(word));
  }
  // The calls the server made that change a file of the database.
  std::string DatabaseChanges() const {
    std::string calls;
    for (const platform::sim::FileChange& c : platform::sim::ReadFileChangeRecord(record_))
      if (c.path.rfind(db_ + "/", 0) == 0 || c.path == db_ || c.to.rfind(db_ + "/", 0) == 0)
        calls += " " + c.call + " " + c.path;
    return calls;
  }
  // The calls that changed the application data's recent-databases list,
  // wherever it lies: a refused opening is no database opened.
  std::string RecentListChanges() const {
    std::string calls;
    for (const platform::sim::FileChange& c : platform::sim::ReadFileChangeRecord(record_))
      if (c.path.find("Q7 Server Databases.XML") != std::string::npos ||
          c.to.find("Q7 Server Databases.XML") != std::string::npos)
        calls += " " + c.call + " " + c.path;
    return calls;
  }
  // Runs the server on the database as it is now, recording its changes;
  // expects it to refuse with every word of `said`, writing nothing.
  void ExpectRefusedUnwritten(const std::vector<std::string>& args,
                              const std::vector<std::string>& said,
                              ServerChild::Environment env = {},
                              const std::string& program = Q7SERVER_PATH) {
    fs::remove(record_);
    { std::ofstream(record_, std::ios::trunc); }
    chmod(record_.c_str(), 0666);
    const UnwrittenPicture before = PictureOf(db_);
    env.push_back({platform::sim::kFileChangeRecordVariable, record_});
    ServerChild server(args, env, program);
    EXPECT_EQ(server.Exit(), 1) << server.output();
    for (const std::string& words : said)
      EXPECT_NE(server.output().find(words), std::string::npos) << words << "\n" << server.output();
    EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
    EXPECT_EQ(DatabaseChanges(), "");
    EXPECT_EQ(RecentListChanges(), "");
    EXPECT_EQ(ChangedFiles(before, PictureOf(db_)), "");
  }

  std::string dir_, db_, clean_, record_;
};

// truncate -s -N of a data file a server closed: the stored logical end lags
// behind the blocks in use, so only the allocation bitmaps show the cut.
// Every cut is refused with the offset where the file now ends, and the
// file stays as the operator left it.
TEST_F(RefusedOpeningServerTest, ADataFileCutShortIsRefusedNamingWhereItEnds) {
  // A data file the server made for the structure and gave its table.
  fs::remove_all(db_);
  fs::remove_all(clean_);
  fs::create_directory(db_);
  ASSERT_TRUE(apptest::MakeTableStructure(Structure(), {apptest::PeopleTable(true)}));
  const std::string conf = dir_ + "/q7server.conf";
  std::ofstream(conf, std::ios::trunc) << "create-data-file = yes\n";
  chmod(conf.c_str(), 0600);
  {
    ServerChild server({Structure()}, {{"Q7SERVER_CONF", conf}});
    ASSERT_TRUE(server.WaitFor("serving " + Structure())) << server.output();
    ASSERT_EQ(server.Stop(), 0) << server.output();
  }
  fs::copy(db_, clean_, fs::copy_options::recursive);
  const SInt64 size = SInt64(fs::file_size(Data()));
  // Each cut stops short of the stored end, which alone cannot tell it.
  ASSERT_LT(StoredEnd(), size - 12288) << "the file was closed with its stored end up to date";
  for (const SInt64 cut : {1, 64, 4096, 8192, 12288}) {
    SCOPED_TRACE("cut by " + std::to_string(cut));
    Restore();
    ASSERT_EQ(truncate(Data().c_str(), off_t(size - cut)), 0);
    ExpectRefusedUnwritten({Structure()},
                           {"Base.Q7D\" is damaged",
                            "the file ends at offset " + std::to_string(size - cut) +
                                " but its allocation bitmaps mark the blocks up to offset " +
                                std::to_string(size) + " in use: it was cut short",
                            "Restore it from a backup"});
  }
  // Named on the command line itself, it is refused as damaged too.
  Restore();
  ASSERT_EQ(truncate(Data().c_str(), off_t(size - 1)), 0);
  ExpectRefusedUnwritten({Data()}, {"names no structure that can be opened: it is damaged: the "
                                    "file ends at offset " +
                                    std::to_string(size - 1)});
  // Whole, it opens.
  Restore();
  ServerChild server({Structure()});
  EXPECT_TRUE(server.WaitFor("serving " + Structure())) << server.output();
  EXPECT_EQ(server.Stop(), 0) << server.output();
}

// Refusals for other reasons: nothing is written to any file of the
// database (no write test, no journal, no structure copied over itself).
TEST_F(RefusedOpeningServerTest, ARefusedOpeningMakesNoCallThatChangesAFile) {
  static SInt16 sHeld = 0;
  struct Case {
    const char* name;
    std::function<void(RefusedOpeningServerTest&)> damage;
    std::function<std::vector<std::string>(RefusedOpeningServerTest&)> said;
  };
  const Case cases[] = {
      {"a damaged log header", [](RefusedOpeningServerTest& t) { XorBytes(t.Log(), 8, 16); },
       [](RefusedOpeningServerTest& t) {
         return std::vector<std::string>{"the log file " + t.Log()};
       }},
      // The header's end action number raised past the actions the log
      // holds: an integration would stop at the last of them, after the
      // opening had written.
      {"a log header that names actions the log does not hold",
       [](RefusedOpeningServerTest& t) {
         std::fstream f(t.Log(), std::ios::in | std::ios::out | std::ios::binary);
         UInt8 end[8];
         platform::WriteBE64(end, 45);
         f.seekp(8);
         f.write(reinterpret_cast<const char*>(end), 8);
       },
       [](RefusedOpeningServerTest& t) {
         return std::vector<std::string>{
             "the log file " + t.Log() +
                 " is damaged: its header says its actions end at action 45, but they end at "
                 "action 40 (error 220)",
             "Put back a copy of the log file that holds actions 41 to 45"};
       }},
      {"a damaged data file header", [](RefusedOpeningServerTest& t) { XorBytes(t.Data(), 10, 1); },
       [](RefusedOpeningServerTest&) {
         return std::vector<std::string>{"Base.Q7D\" is damaged", "offset 8"};
       }},
      {"a data file header giving 65 segments",
       [](RefusedOpeningServerTest& t) { PutLong(t.Data(), 12, 65); },
       [](RefusedOpeningServerTest&) {
         return std::vector<std::string>{
             "Base.Q7D\" is damaged: its header (at offset 12) gives 65 segments, where a data "
             "file has 1 to 64",
             "Restore it from a backup"};
       }},
      {"a data file header giving no segment",
       [](RefusedOpeningServerTest& t) { PutLong(t.Data(), 12, 0); },
       [](RefusedOpeningServerTest&) {
         return std::vector<std::string>{"gives 0 segments, where a data file has 1 to 64"};
       }},
      {"a journal held by another program",
       [](RefusedOpeningServerTest& t) {
         ASSERT_EQ(FSOpenFork(FSRef{t.Journal()}, fsRdWrPerm, &sHeld), noErr);
       },
       [](RefusedOpeningServerTest& t) {
         return std::vector<std::string>{"the journal " + t.Journal() + " of the data file " +
                                         t.Data() + " cannot be opened: it is locked"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restore();
    ASSERT_FALSE(Journal().empty());
    ASSERT_TRUE(fs::exists(Journal()));
    c.damage(*this);
    ExpectRefusedUnwritten({Structure()}, c.said(*this));
    if (sHeld != 0) {
      EXPECT_EQ(FSCloseFork(sHeld), noErr);
      sHeld = 0;
    }
  }
  // Served, the database enters the recent-databases list.
  Restore();
  fs::remove(record_);
  { std::ofstream(record_, std::ios::trunc); }
  ServerChild server({Structure()}, {{platform::sim::kFileChangeRecordVariable, record_}});
  ASSERT_TRUE(server.WaitFor("serving " + Structure())) << server.output();
  EXPECT_NE(RecentListChanges(), "");
  EXPECT_EQ(server.Stop(), 0) << server.output();
}

// A folder the server may not write in (chmod 555) is refused before
// anything is written, naming the folder: the structure's folder, where its
// copies are saved, and the data file's, where its journal lies. The server
// runs as another user, since the folder's mode does not bind root.
TEST_F(RefusedOpeningServerTest, AReadOnlyFolderIsRefusedNamingTheFolder) {
  const bool root = geteuid() == 0;
  const passwd* nobody = getpwnam("nobody");
  const group* nogroup = getgrnam("nogroup");
  if (root && (nobody == nullptr || nogroup == nullptr || access("/usr/bin/setpriv", X_OK) != 0))
    GTEST_SKIP() << "no user to run the server as";
  // The server's own settings and data folder, the user's.
  const std::string home = dir_ + "/home", conf = dir_ + "/q7server.conf";
  fs::create_directory(home);
  std::ofstream(conf, std::ios::trunc) << "";
  chmod(conf.c_str(), 0600);
  const std::string program = root ? "/usr/bin/setpriv" : Q7SERVER_PATH;
  std::vector<std::string> asUser;
  if (root) {
    asUser = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", Q7SERVER_PATH};
    for (const std::string& path : {home, conf})
      ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
  }
  const auto owned = [&](const std::string& folder) {
    if (!root) return;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
  };
  const ServerChild::Environment env{{"Q7SERVER_CONF", conf}, {"XDG_DATA_HOME", home}};

  SCOPED_TRACE("the structure's folder");
  Restore();
  owned(db_);
  ASSERT_EQ(chmod(db_.c_str(), 0555), 0);
  std::vector<std::string> args = asUser;
  args.push_back(Structure());
  ExpectRefusedUnwritten(
      args, {"the folder " + db_ + " that holds the structure " + Structure() + " is read-only"},
      env, program);

  // The data file apart, named with -d, in a folder of its own.
  Restore();
  const std::string apart = db_ + "/data";
  fs::create_directory(apart);
  for (const char* name : {"Base.Q7D", "Base.Q7R", "Base.Q7W", "Base.Q7L"})
    fs::rename(db_ + "/" + name, apart + "/" + name);
  owned(db_);
  ASSERT_EQ(chmod(apart.c_str(), 0555), 0);
  args = asUser;
  for (const std::string& a : {std::string("-d"), apart + "/Base.Q7D", Structure()})
    args.push_back(a);
  ExpectRefusedUnwritten(
      args,
      {"the folder " + apart + " that holds the data file " + apart + "/Base.Q7D is read-only"},
      env, program);
  chmod(apart.c_str(), 0755);
}

}  // namespace
