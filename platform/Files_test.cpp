#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileCopy.h"
#include "platform/FilesTestSupport.h"

namespace {

class FilesTest : public TempFolderTest {
 protected:
  FSRef Ref(const std::string& name) {
    FSRef ref;
    EXPECT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir_ + "/" + name), &ref), noErr);
    return ref;
  }
  FSRef NewFile(const std::string& name) {
    FSRef ref = Ref(name);
    EXPECT_EQ(FSCreateFile(ref, 'Q706', 'dat5'), noErr);
    return ref;
  }
};

TEST(FilesPaths, ColonPathsMapToPosixAndBadNamesAreRefused) {
  struct Case {
    const char* colon;
    const char* posix;  // nullptr: refused with bdNamErr
  } cases[] = {
      {"Startup:tmp:db:Base.Q7D", "/tmp/db/Base.Q7D"},
      {"Startup:tmp:db:", "/tmp/db"},
      {"Startup", "/"},
      {"Startup:", "/"},
      {"Backup:Data:", "/Volumes/Backup/Data"},
      {"Backup:", "/Volumes/Backup"},
      {"StartupX:a", "/Volumes/StartupX/a"},  // the whole first name decides
      {"Startup:tmp:a/b", "/tmp/a:b"},        // a '/' inside a name stays inside the name
      {"a/b:c", "/Volumes/a:b/c"},
      {"Startup:tmp:..", nullptr},
      {"Startup:tmp:.:x", nullptr},
      {"Startup:tmp::x", nullptr},  // the up-level form
      {"..:x", nullptr},
      {"::x", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    FSRef ref;
    OSErr err = FSMakeRefFromColonPath(c.colon, &ref);
    if (!c.posix) {
      EXPECT_EQ(err, bdNamErr) << c.colon;
    } else {
      EXPECT_EQ(err, noErr) << c.colon;
      EXPECT_EQ(ref.posixPath, c.posix) << c.colon;
    }
  }
  const std::pair<const char*, const char*> back[] = {
      {"/tmp/a:b/c", "Startup:tmp:a/b:c"},
      {"/", "Startup"},
      {"/Volumes/Backup/Data", "Backup:Data"},
      {"/Volumes", "Startup:Volumes"},
      // A mounted volume named like the start-up one stays reachable.
      {"/Volumes/Startup/x", "Startup:Volumes:Startup:x"},
  };
  for (const auto& [posix, colon] : back) {
    EXPECT_EQ(platform::ColonPathFromPosix(posix), colon) << posix;
    FSRef ref;
    ASSERT_EQ(FSMakeRefFromColonPath(colon, &ref), noErr) << colon;
    EXPECT_EQ(ref.posixPath, posix) << colon;
  }
  FSRef rel;
  ASSERT_EQ(FSMakeRefFromColonPath(":sub:File", &rel), noErr);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // (The current folder may be the root: no doubled slash then.)
  EXPECT_EQ(rel.posixPath, (std::filesystem::path(cwd) / "sub/File").string());
  FSRef child;
  EXPECT_EQ(FSMakeChildRef(rel, "..", &child), bdNamErr);
  EXPECT_EQ(FSMakeChildRef(rel, "a:b", &child), bdNamErr);
}

// Inside means what the colon paths say: the folder's, with a ':' behind
// it, begins the item's. Below the volumes folder the colon form starts at
// the volume, so a volume is inside no folder of the start-up volume and a
// folder of one volume holds nothing of another.
TEST(FilesPaths, InsideIsWhatTheColonPathsSay) {
  struct Case {
    const char* item;
    const char* folder;
    bool inside;
  } cases[] = {
      {"/srv/web/a.html", "/srv/web", true},
      {"/srv/web/sub/a.html", "/srv/web", true},
      {"/srv/web", "/srv/web", false},  // a folder is not inside itself
      {"/srv/web/", "/srv/web", false},
      {"/srv/webx/a.html", "/srv/web", false},  // a longer name is another folder
      {"/srv/we", "/srv/web", false},
      {"/srv/web//a.html", "/srv/web/", true},  // empty components are none
      {"/srv", "/srv/web", false},
      {"/a", "/", true},
      {"/", "/", false},
      {"/srv/web/a:b", "/srv/web", true},
      {"/srv/web:x/a", "/srv/web", false},
      {"/Volumes/Backup/Data", "/Volumes/Backup", true},
      {"/Volumes/Backup", "/Volumes", false},  // the volume itself, not a folder of Startup
      {"/Volumes/Backup/x", "/", false},
      {"/Volumes/x", "/Volumes", false},
      {"/Volumes/Startup/x", "/Volumes", true},  // named like the start-up volume
      {"/Volumes/Startup/x", "/Volumes/Startup", true},
      {"/srv/x", "/Volumes/Startup", false},
  };
  for (const Case& c : cases) {
    const FSRef item{c.item}, folder{c.folder};
    EXPECT_EQ(FSRefIsInside(item, folder), c.inside) << c.item << " in " << c.folder;
    const std::string inner = FSRefGetColonPath(item);
    std::string outer = FSRefGetColonPath(folder);
    if (outer.back() != ':') outer += ':';
    EXPECT_EQ(inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0, c.inside)
        << c.item << " in " << c.folder << ": the colon paths " << inner << ", " << outer;
  }
  // A relative path is taken from the current folder, on either side.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_TRUE(FSRefIsInside(FSRef{"sub/File"}, FSRef{cwd}));
  EXPECT_FALSE(FSRefIsInside(FSRef{cwd}, FSRef{"sub"}));
  EXPECT_TRUE(
      FSRefIsInside(FSRef{(std::filesystem::path(cwd) / "sub/File").string()}, FSRef{"sub"}));
}

// Every call that changes a file or a folder is recorded with its path, the
// failed ones too; reads, opens and syncs are not. The same record reaches
// the file the environment names, a line per call.
TEST_F(FilesTest, EveryCallThatChangesAFileIsRecordedWithItsPath) {
  const FSRef file = NewFile("f");
  const FSRef moved = Ref("g");
  const FSRef folder = Ref("sub");
  SInt16 fork = 0;
  ASSERT_EQ(FSOpenFork(file, fsRdWrPerm, &fork), noErr);
  SInt32 n = 3;
  struct Case {
    const char* name;
    std::function<void()> call;
    std::vector<platform::sim::FileChange> recorded;
  };
  const Case cases[] = {
      {"a read, a sync and an open",
       [&] {
         UInt8 b[3];
         SInt16 other = 0;
         EXPECT_EQ(FSReadFork(fork, fsFromStart, 0, 0, b, nullptr), noErr);
         EXPECT_EQ(FSFlushFork(fork), noErr);
         EXPECT_EQ(FSOpenFork(file, fsRdPerm, &other), noErr);
         EXPECT_EQ(FSCloseFork(other), noErr);
       },
       {}},
      {"a write", [&] { EXPECT_EQ(FSWrite(fork, &n, "abc"), noErr); }, {{"write", file.posixPath}}},
      {"a write at a place",
       [&] { EXPECT_EQ(FSWriteFork(fork, fsFromStart, 1, 1, "x", nullptr), noErr); },
       {{"write", file.posixPath}}},
      {"a size", [&] { EXPECT_EQ(SetEOF(fork, 2), noErr); }, {{"size", file.posixPath}}},
      {"room reserved",
       [&] { EXPECT_EQ(FSExtendFork(fork, 4096), noErr); },
       {{"size", file.posixPath}}},
      {"a creation that fails",
       [&] { EXPECT_EQ(FSCreateFile(file, 0, 0), dupFNErr); },
       {{"create", file.posixPath}}},
      {"folders made",
       [&] { EXPECT_EQ(FSCreateFolderPath(Ref("sub/deeper")), noErr); },
       {{"create", folder.posixPath}, {"create", folder.posixPath + "/deeper"}}},
      {"a mode",
       [&] { EXPECT_EQ(FSSetPermissionMode(file, 0600), noErr); },
       {{"mode", file.posixPath}}},
      {"Finder information",
       [&] { EXPECT_EQ(FSSetFinderInfo(file, 'TEXT', 'Q706', 0), noErr); },
       {{"finder-info", file.posixPath}}},
      {"a rename",
       [&] {
         EXPECT_EQ(FSCloseFork(fork), noErr);
         fork = 0;
         EXPECT_EQ(FSRenameObject(file, "g", nullptr), noErr);
       },
       {{"rename", file.posixPath, moved.posixPath}}},
      {"a replacement",
       [&] {
         EXPECT_EQ(FSCreateFile(file, 0, 0), noErr);
         EXPECT_EQ(FSReplaceObject(file, moved), noErr);
       },
       {{"create", file.posixPath}, {"rename", file.posixPath, moved.posixPath}}},
      {"a link", [&] { EXPECT_EQ(FSMakeAlias(file, moved), noErr); }, {{"create", file.posixPath}}},
      {"a deletion", [&] { EXPECT_EQ(FSDeleteObject(file), noErr); }, {{"delete", file.posixPath}}},
  };
  auto same = [](const std::vector<platform::sim::FileChange>& a,
                 const std::vector<platform::sim::FileChange>& b) {
    std::string sa, sb;
    for (const auto& c : a) sa += c.call + " " + c.path + " " + c.to + "\n";
    for (const auto& c : b) sb += c.call + " " + c.path + " " + c.to + "\n";
    EXPECT_EQ(sa, sb);
  };
  const std::string log = dir_ + "/changes.txt";
  setenv(platform::sim::kFileChangeRecordVariable, log.c_str(), 1);
  platform::sim::RecordFileChangesNamedByEnvironment();
  std::vector<platform::sim::FileChange> all;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::RecordFileChanges(true);
    c.call();
    same(platform::sim::RecordedFileChanges(), c.recorded);
    all.insert(all.end(), c.recorded.begin(), c.recorded.end());
  }
  platform::sim::RecordFileChanges(false);
  unsetenv(platform::sim::kFileChangeRecordVariable);
  platform::sim::RecordFileChangesNamedByEnvironment();
  // Off, nothing is recorded, nor appended once the variable is gone.
  EXPECT_EQ(FSCreateFile(file, 0, 0), noErr);
  EXPECT_TRUE(platform::sim::RecordedFileChanges().empty());
  same(platform::sim::ReadFileChangeRecord(log), all);
  if (fork != 0) {
    EXPECT_EQ(FSCloseFork(fork), noErr);
  }
}

TEST_F(FilesTest, ReadWriteMarkAndEndOfFile) {
  FSRef ref = NewFile("f");
  SInt16 fr = 0;
  ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &fr), noErr);
  SInt32 count = 6;
  ASSERT_EQ(FSWrite(fr, &count, "abcdef"), noErr);
  SInt32 pos = 0, eof = 0;
  ASSERT_EQ(GetFPos(fr, &pos), noErr);
  EXPECT_EQ(pos, 6);
  ASSERT_EQ(SetFPos(fr, fsFromStart, 2), noErr);
  char buf[16] = {};
  count = 10;
  EXPECT_EQ(FSRead(fr, &count, buf), eofErr);  // short read reports what it got
  EXPECT_EQ(count, 4);
  EXPECT_STREQ(buf, "cdef");
  EXPECT_EQ(SetFPos(fr, fsFromStart, 100), eofErr);
  ASSERT_EQ(GetFPos(fr, &pos), noErr);
  EXPECT_EQ(pos, 6);  // the mark stops at the end
  EXPECT_EQ(SetFPos(fr, fsFromStart, -1), posErr);
  ASSERT_EQ(SetEOF(fr, 10), noErr);  // grows with zero bytes
  ASSERT_EQ(GetEOF(fr, &eof), noErr);
  EXPECT_EQ(eof, 10);
  SInt32 got = 0;
  ASSERT_EQ(FSReadFork(fr, fsFromStart, 6, 4, buf, &got), noErr);
  EXPECT_EQ(std::memcmp(buf, "\0\0\0\0", 4), 0);
  ASSERT_EQ(FSWriteFork(fr, fsFromLEOF, 0, 2, "xy", &got), noErr);
  ASSERT_EQ(GetEOF(fr, &eof), noErr);
  EXPECT_EQ(eof, 12);
  EXPECT_EQ(FSFlushFork(fr), noErr);
  EXPECT_EQ(FlushVolumes(), noErr);
  EXPECT_EQ(FSDeleteObject(ref), fBsyErr);
  EXPECT_EQ(FSClose(fr), noErr);
  EXPECT_EQ(FSClose(fr), rfNumErr);
  count = 1;
  EXPECT_EQ(FSRead(fr, &count, buf), rfNumErr);
  EXPECT_EQ(FSDeleteObject(ref), noErr);
}

// The calls that refuse a file some fork has open (delete, replace) and the
// question whether a file is open find every open fork, whichever numbers the
// forks got and in whatever order they closed, follow a fork through a
// rename, and let go of a file once its fork is closed or cut off by a power
// loss.
TEST_F(FilesTest, TheOpenForkChecksFollowEveryForkThroughCloseRenameAndPowerLoss) {
  // Three files, each opened twice for reading; then the forks are closed
  // out of the order they were opened in, each check run at every step.
  const FSRef files[] = {NewFile("a"), NewFile("b"), NewFile("c")};
  const FSRef spare = NewFile("spare");
  std::vector<std::pair<SInt16, int>> forks;  // fork, file
  for (int round = 0; round < 2; ++round)
    for (int f = 0; f < 3; ++f) {
      SInt16 fr = 0;
      ASSERT_EQ(FSOpenFork(files[f], fsRdPerm, &fr), noErr);
      forks.emplace_back(fr, f);
    }
  const size_t closingOrder[] = {4, 0, 2, 5, 1, 3};
  for (const size_t at : closingOrder) {
    int openOfFile[3] = {};
    for (const auto& [fr, f] : forks)
      if (fr != 0) ++openOfFile[f];
    for (int f = 0; f < 3; ++f) {
      SCOPED_TRACE("file " + std::to_string(f) + ", " + std::to_string(openOfFile[f]) + " open");
      EXPECT_EQ(FSIsOpenForkFile(files[f]), openOfFile[f] > 0);
      if (openOfFile[f] > 0) {
        EXPECT_EQ(FSDeleteObject(files[f]), fBsyErr);
        EXPECT_EQ(FSReplaceObject(spare, files[f]), fBsyErr);
        EXPECT_EQ(FSReplaceObject(files[f], spare), fBsyErr);
      }
    }
    ASSERT_EQ(FSCloseFork(forks[at].first), noErr);
    forks[at].first = 0;
  }
  for (const FSRef& f : files) {
    EXPECT_FALSE(FSIsOpenForkFile(f));
    EXPECT_EQ(FSDeleteObject(f), noErr);
  }

  // A renamed file keeps its fork: the new name is the busy one.
  FSRef moved = NewFile("before");
  SInt16 fr = 0;
  ASSERT_EQ(FSOpenFork(moved, fsRdWrPerm, &fr), noErr);
  ASSERT_EQ(FSRenameObject(moved, "after", &moved), noErr);
  EXPECT_EQ(FSDeleteObject(moved), fBsyErr);
  EXPECT_EQ(FSReplaceObject(spare, moved), fBsyErr);

  // A power loss cuts the fork off: its file is no longer open, though the
  // number stays taken until its owner closes it.
  platform::sim::SimulatePowerLoss(1);
  EXPECT_FALSE(FSIsOpenForkFile(moved));
  EXPECT_EQ(FlushVolumes(), noErr);
  EXPECT_EQ(FSDeleteObject(moved), noErr);
  EXPECT_EQ(FSCloseFork(fr), noErr);
  EXPECT_EQ(FSCloseFork(fr), rfNumErr);
}

// Reserving room: the fork only ever grows, the new bytes read as zeros and
// what was written stays; a full volume (here a file size limit) answers
// dskFulErr from the reservation itself.
TEST_F(FilesTest, ExtendForkReservesRoomAndNeverShortens) {
  FSRef ref = NewFile("f");
  SInt16 fr = 0;
  ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &fr), noErr);
  SInt32 got = 0;
  ASSERT_EQ(FSWriteFork(fr, fsFromStart, 0, 4, "data", &got), noErr);
  struct Step {
    SInt64 ask;
    OSErr err;
    SInt64 size;
  } steps[] = {{100000, noErr, 100000},
               {50, noErr, 100000},
               {100000, noErr, 100000},
               {-1, paramErr, 100000},
               {262144, noErr, 262144}};
  for (const Step& s : steps) {
    EXPECT_EQ(FSExtendFork(fr, s.ask), s.err) << s.ask;
    SInt64 size = 0;
    ASSERT_EQ(FSGetForkSize(fr, &size), noErr);
    EXPECT_EQ(size, s.size) << s.ask;
  }
  char buf[8] = {};
  ASSERT_EQ(FSReadFork(fr, fsFromStart, 0, 4, buf, &got), noErr);
  EXPECT_EQ(std::memcmp(buf, "data", 4), 0);
  ASSERT_EQ(FSReadFork(fr, fsFromStart, 262140, 4, buf, &got), noErr);
  EXPECT_EQ(std::memcmp(buf, "\0\0\0\0", 4), 0);

  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 300000;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const OSErr full = FSExtendFork(fr, 400000);
  const OSErr fits = FSExtendFork(fr, 300000);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(full, dskFulErr);
  EXPECT_EQ(fits, noErr);
  EXPECT_EQ(FSClose(fr), noErr);
  EXPECT_EQ(FSExtendFork(fr, 10), rfNumErr);
  ASSERT_EQ(FSOpenFork(ref, fsRdPerm, &fr), noErr);
  EXPECT_EQ(FSExtendFork(fr, 500000), wrPermErr);
  EXPECT_EQ(FSClose(fr), noErr);
}

TEST_F(FilesTest, ToolboxErrorsForMissingExistingAndReadOnly) {
  SInt16 fr = 0;
  EXPECT_EQ(FSOpenFork(Ref("missing"), fsRdPerm, &fr), fnfErr);
  FSRef ref = NewFile("f");
  EXPECT_EQ(FSCreateFile(ref, 'Q706', 'dat5'), dupFNErr);
  EXPECT_EQ(FSCreateFile(Ref("nofolder/x"), 'Q706', 'dat5'), dirNFErr);
  ASSERT_EQ(FSOpenFork(ref, fsRdPerm, &fr), noErr);
  SInt32 count = 1;
  EXPECT_EQ(FSWrite(fr, &count, "x"), wrPermErr);
  EXPECT_EQ(SetEOF(fr, 5), wrPermErr);
  EXPECT_EQ(FSClose(fr), noErr);
  EXPECT_EQ(FSCreateFolderPath(Ref("a/b/c")), noErr);
  bool isFolder = false;
  EXPECT_EQ(FSRefExists(Ref("a/b/c"), &isFolder), noErr);
  EXPECT_TRUE(isFolder);
  EXPECT_EQ(FSSyncFolder(Ref("a/b/c")), noErr);
  EXPECT_EQ(FSSyncParentFolder(Ref("a/b/c/not-yet-made")), noErr);
  EXPECT_EQ(FSSyncFolder(Ref("a/b/missing")), fnfErr);
  EXPECT_NE(FSSyncFolder(ref), noErr);  // a file is no folder
  if (geteuid() != 0) {                 // root ignores file modes
    chmod(ref.posixPath.c_str(), 0444);
    EXPECT_EQ(FSOpenFork(ref, fsRdWrPerm, &fr), wrPermErr);
    ASSERT_EQ(FSOpenFork(ref, fsCurPerm, &fr), noErr);  // falls back to reading
    count = 1;
    EXPECT_EQ(FSWrite(fr, &count, "x"), wrPermErr);
    EXPECT_EQ(FSClose(fr), noErr);
  }
}

TEST_F(FilesTest, OneWriterPerFileInsideAndAcrossProcesses) {
  FSRef ref = NewFile("db");
  SInt16 writer = 0, second = 0, reader = 0;
  ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &writer), noErr);
  EXPECT_EQ(FSOpenFork(ref, fsRdWrPerm, &second), opWrErr);
  EXPECT_EQ(FSOpenFork(ref, fsWrPerm, &second), opWrErr);
  ASSERT_EQ(FSOpenFork(ref, fsRdPerm, &reader), noErr);
  ASSERT_EQ(FSClose(reader), noErr);  // closing a reader keeps the writer's lock
  EXPECT_EQ(FSOpenFork(ref, fsRdWrPerm, &second), opWrErr);
  SInt16 cur = 0;
  ASSERT_EQ(FSOpenFork(ref, fsCurPerm, &cur), noErr);
  SInt8 perm = -1;
  ASSERT_EQ(FSGetForkRef(cur, nullptr, &perm), noErr);
  EXPECT_EQ(perm, fsRdPerm);
  ASSERT_EQ(FSClose(cur), noErr);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // a second server trying the same database
    SInt16 r = 0;
    OSErr err = FSOpenFork(ref, fsRdWrPerm, &r);
    _exit(err == opWrErr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_EQ(FSClose(writer), noErr);
  ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &second), noErr);
  EXPECT_EQ(FSClose(second), noErr);
}

TEST_F(FilesTest, InjectedFailuresTornWritesAndCrash) {
  FSRef ref = NewFile("f");
  SInt16 fr = 0;
  ASSERT_EQ(FSOpenFork(ref, fsRdWrPerm, &fr), noErr);
  SInt32 count = 4;
  platform::sim::FailFileIOAfter(2, 2);
  EXPECT_EQ(FSWrite(fr, &count, "abcd"), noErr);
  count = 4;
  EXPECT_EQ(FSWrite(fr, &count, "efgh"), ioErr);
  EXPECT_EQ(count, 0);
  count = 4;
  EXPECT_EQ(FSWrite(fr, &count, "efgh"), ioErr);
  count = 4;
  EXPECT_EQ(FSWrite(fr, &count, "efgh"), noErr);
  SInt32 eof = 0;
  ASSERT_EQ(GetEOF(fr, &eof), noErr);
  EXPECT_EQ(eof, 8);  // the failed calls wrote nothing

  platform::sim::StopWritingAfterBytes(3);
  SInt32 got = 0;
  EXPECT_EQ(FSWriteFork(fr, fsFromStart, 0, 8, "ABCDEFGH", &got), ioErr);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(FSWriteFork(fr, fsFromStart, 0, 1, "Z", &got), ioErr);
  platform::sim::StopWritingAfterBytes(-1);
  char buf[9] = {};
  ASSERT_EQ(FSReadFork(fr, fsFromStart, 0, 8, buf, &got), noErr);
  EXPECT_STREQ(buf, "ABCdefgh");
  EXPECT_EQ(FSClose(fr), noErr);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SInt16 r = 0;
    if (FSOpenFork(ref, fsRdWrPerm, &r) != noErr) _exit(1);
    platform::sim::EndProcessAfterWrites(2);
    for (int i = 0; i < 5; ++i) {
      SInt32 n = 1;
      IgnoreError(FSWriteFork(r, fsFromStart, i, n, "*", &n),
                  "the simulated end of the process comes during these writes");
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77);
  ASSERT_EQ(FSOpenFork(ref, fsRdPerm, &fr), noErr);
  ASSERT_EQ(FSReadFork(fr, fsFromStart, 0, 8, buf, &got), noErr);
  EXPECT_STREQ(buf, "**Cdefgh");  // exactly two writes reached the file
  EXPECT_EQ(FSClose(fr), noErr);
}

// A copy holds the source's bytes as they were when it was made, whatever
// the source's writer does after; it is refused over an existing file and
// into a missing folder, and under the hooks it is writes like any other: a
// full disk stops it with dskFulErr and leaves no copy behind.
TEST_F(FilesTest, ACopyOfAFileHoldsItsBytesOfThatMoment) {
  FSRef source = NewFile("source");
  SInt16 writer = 0;
  ASSERT_EQ(FSOpenFork(source, fsRdWrPerm, &writer), noErr);
  std::string bytes(3 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 % 251);
  SInt32 got = 0;
  ASSERT_EQ(FSWriteFork(writer, fsFromStart, 0, SInt32(bytes.size()), bytes.data(), &got), noErr);
  const auto read = [&](const FSRef& ref) {
    SInt16 r = 0;
    EXPECT_EQ(FSOpenFork(ref, fsRdPerm, &r), noErr);
    SInt64 size = 0;
    EXPECT_EQ(FSGetForkSize(r, &size), noErr);
    std::string out(size_t(size), '\0');
    SInt32 n = 0;
    if (size > 0) {
      EXPECT_EQ(FSReadFork(r, fsFromStart, 0, SInt32(size), out.data(), &n), noErr);
    }
    EXPECT_EQ(FSClose(r), noErr);
    return out;
  };
  struct Case {
    const char* name;
    bool hooked;  // a hook armed: the copy goes through the fork writes
  } cases[] = {{"kernel", false}, {"hooked", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hooked) platform::sim::FailFileIOAfter(1000000);
    SInt64 copied = 0;
    const FSRef copy = Ref(std::string("copy-") + c.name);
    ASSERT_EQ(FSCopyFileData(source, copy, &copied), noErr);
    EXPECT_EQ(copied, SInt64(bytes.size()));
    // The source's writer goes on: the copy keeps the bytes it took.
    ASSERT_EQ(FSWriteFork(writer, fsFromStart, 5, 3, "new", &got), noErr);
    EXPECT_EQ(read(copy), bytes);
    ASSERT_EQ(FSWriteFork(writer, fsFromStart, 5, 3, bytes.data() + 5, &got), noErr);
    EXPECT_EQ(FSCopyFileData(source, copy, &copied), dupFNErr);
    EXPECT_EQ(read(copy), bytes) << "a refused copy leaves the file there as it was";
    platform::sim::ResetFileHooks();
  }
  SInt64 copied = 0;
  EXPECT_EQ(FSCopyFileData(source, Ref("missing/copy"), &copied), dirNFErr);
  EXPECT_EQ(FSCopyFileData(Ref("no-such-file"), Ref("copy-none"), &copied), fnfErr);

  platform::sim::DiskFullAfterBytes(1 << 20);
  EXPECT_EQ(FSCopyFileData(source, Ref("copy-full"), &copied), dskFulErr);
  EXPECT_EQ(copied, 0);
  EXPECT_EQ(FSRefExists(Ref("copy-full")), fnfErr) << "a failed copy is deleted";
  platform::sim::ResetFileHooks();
  EXPECT_EQ(FSClose(writer), noErr);
}

// A volume that fills: growth takes room until none is left, the write that
// crosses the edge keeps what fits and says dskFulErr, overwrites go on, and
// what a cut or a deletion frees can be taken again.
TEST_F(FilesTest, AFullDiskTakesWhatFitsAndKeepsOverwriting) {
  FSRef fRef = NewFile("f"), gRef = NewFile("g");
  SInt16 forks[2] = {};
  ASSERT_EQ(FSOpenFork(fRef, fsRdWrPerm, &forks[0]), noErr);
  ASSERT_EQ(FSOpenFork(gRef, fsRdWrPerm, &forks[1]), noErr);
  SInt32 got = 0;
  ASSERT_EQ(FSWriteFork(forks[0], fsFromStart, 0, 8, "abcdefgh", &got), noErr);
  platform::sim::DiskFullAfterBytes(10);

  enum Op { kWrite, kSetEOF, kExtend, kCreate, kDeleteG, kOff };
  struct Step {
    const char* what;
    Op op;
    int fork;   // 0: f, 1: g
    SInt64 at;  // offset of a write, size of kSetEOF/kExtend
    SInt32 count;
    OSErr err;
    SInt32 written;
    SInt64 sizeAfter;  // of the fork's file
    SInt64 roomAfter;
  } steps[] = {
      {"an overwrite takes no room", kWrite, 0, 0, 8, noErr, 8, 8, 10},
      {"growth takes room", kWrite, 0, 8, 6, noErr, 6, 14, 4},
      {"another file shares the volume", kWrite, 1, 0, 2, noErr, 2, 2, 2},
      {"a hole past the room writes nothing", kWrite, 0, 17, 1, dskFulErr, 0, 14, 2},
      {"the write across the edge keeps what fits", kWrite, 0, 12, 6, dskFulErr, 4, 16, 0},
      {"a full disk takes no append", kWrite, 0, 16, 1, dskFulErr, 0, 16, 0},
      {"nor a write past the end", kWrite, 1, 5, 1, dskFulErr, 0, 2, 0},
      {"an overwrite still succeeds", kWrite, 0, 4, 8, noErr, 8, 16, 0},
      {"growing the size fails", kSetEOF, 0, 17, 0, dskFulErr, 0, 16, 0},
      {"reserving room fails", kExtend, 0, 20, 0, dskFulErr, 0, 16, 0},
      {"an empty file takes no room", kCreate, 0, 0, 0, noErr, 0, 16, 0},
      {"a cut gives its bytes back", kSetEOF, 0, 12, 0, noErr, 0, 12, 4},
      {"and they can be reserved again", kExtend, 0, 15, 0, noErr, 0, 15, 1},
      {"one byte left", kWrite, 0, 15, 3, dskFulErr, 1, 16, 0},
      {"a deleted file gives its bytes back", kDeleteG, 0, 0, 0, noErr, 0, 16, 2},
      {"which a size change can take", kSetEOF, 0, 18, 0, noErr, 0, 18, 0},
      {"then the disk is full again", kWrite, 0, 18, 1, dskFulErr, 0, 18, 0},
      {"off, the volume has room", kOff, 0, 0, 0, noErr, 0, 18, -1},
      {"and growth goes on", kWrite, 0, 18, 4, noErr, 4, 22, -1},
  };
  char data[16];
  char expected[32] = "abcdefgh";
  for (int i = 0; i < 16; ++i) data[i] = char('A' + i);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    SInt16 fork = forks[s.fork];
    got = -1;
    OSErr err = noErr;
    switch (s.op) {
      case kWrite:
        err = FSWriteFork(fork, fsFromStart, s.at, s.count, data, &got);
        EXPECT_EQ(got, s.written);
        if (s.fork == 0 && got > 0) std::memcpy(expected + s.at, data, size_t(got));
        break;
      case kSetEOF: err = SetEOF(fork, SInt32(s.at)); break;
      case kExtend: err = FSExtendFork(fork, s.at); break;
      case kCreate: {
        err = FSCreateFile(Ref("empty"), 'Q706', 'dat5');
        FSCatalogInfo info;
        ASSERT_EQ(FSGetCatalogInfo(Ref("empty"), &info), noErr);
        EXPECT_EQ(info.dataLogicalSize, 0);
        break;
      }
      case kDeleteG:
        ASSERT_EQ(FSClose(forks[1]), noErr);
        forks[1] = 0;
        err = FSDeleteObject(gRef);
        break;
      case kOff: platform::sim::DiskFullAfterBytes(-1); break;
    }
    EXPECT_EQ(err, s.err);
    // What a cut drops reads back as zeros if the file grows again.
    if (s.op == kSetEOF && s.err == noErr) std::memset(expected + s.at, 0, size_t(32 - s.at));
    SInt64 size = 0;
    ASSERT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, s.sizeAfter);
    EXPECT_EQ(platform::sim::DiskRoomLeft(), s.roomAfter);
  }
  char back[32] = {};
  ASSERT_EQ(FSReadFork(forks[0], fsFromStart, 0, 22, back, &got), noErr);
  EXPECT_EQ(std::string(back, 22), std::string(expected, 22));
  EXPECT_EQ(FSClose(forks[0]), noErr);

  // The hook is one of the defaults a reset restores.
  platform::sim::DiskFullAfterBytes(0);
  platform::sim::ResetFileHooks();
  ASSERT_EQ(FSOpenFork(fRef, fsRdWrPerm, &forks[0]), noErr);
  EXPECT_EQ(FSWriteFork(forks[0], fsFromLEOF, 0, 4, "more", &got), noErr);
  EXPECT_EQ(FSClose(forks[0]), noErr);
}

// The item's own status answers what the catalog information answers from
// it, for a typed file, a folder and a link, and leaves the Finder fields
// (kept apart from the status) at their defaults; a missing item is an
// error either way.
TEST_F(FilesTest, TheItemStatusIsTheCatalogInformationWithoutTheFinderFields) {
  const FSRef file = NewFile("typed");
  ASSERT_EQ(FSCreateFolderPath(Ref("folder")), noErr);
  ASSERT_EQ(symlink((dir_ + "/typed").c_str(), (dir_ + "/link").c_str()), 0);
  for (const char* name : {"typed", "folder", "link"}) {
    SCOPED_TRACE(name);
    FSCatalogInfo full, status;
    ASSERT_EQ(FSGetCatalogInfo(Ref(name), &full), noErr);
    ASSERT_EQ(FSGetItemStatus(Ref(name), &status), noErr);
    EXPECT_EQ(status.isFolder, full.isFolder);
    EXPECT_EQ(status.dataLogicalSize, full.dataLogicalSize);
    EXPECT_EQ(status.permissions, full.permissions);
    EXPECT_EQ(status.contentModDate, full.contentModDate);
    EXPECT_EQ(status.volumeID, full.volumeID);
    EXPECT_EQ(status.nodeID, full.nodeID);
    EXPECT_EQ(status.fileType, OSType(0));
    EXPECT_EQ(status.finderFlags, 0);
  }
  FSCatalogInfo typed;
  ASSERT_EQ(FSGetCatalogInfo(file, &typed), noErr);
  EXPECT_EQ(typed.fileType, OSType('dat5'));  // kept in the Finder information
  FSCatalogInfo status, full;
  EXPECT_EQ(FSGetItemStatus(Ref("missing"), &status), FSGetCatalogInfo(Ref("missing"), &full));
  EXPECT_NE(FSGetItemStatus(Ref("missing"), &status), noErr);
}

}  // namespace
