// Test support for tests that start the real q7server: the launcher
// (`ServerChild`, a forked q7server whose standard output and error the test
// reads) and the makers of the fixture databases it is started on (a
// structure with tables, an empty data file).
//
// Each child gets an application data root of its own ($XDG_DATA_HOME,
// removed with the child), so no test writes the preferences or settings of
// the user who runs the suite; a test that names XDG_DATA_HOME itself keeps it.
// The settings file of that root lets the server create a missing data file
// (create-data-file = yes), as most tests start it on a structure alone; a
// test that names its own settings (Q7SERVER_CONF) decides for itself.
//
// Tests run in parallel, so no test server may listen on the database's
// fixed port: unless its settings name a port, every child listens on
// 127.0.0.1 on a port the system chooses (the lines are added to the
// settings file the test named).
//
// Every wait has a time limit: a broken server fails the test instead of
// hanging the suite. A child whose test has failed prints what it wrote, so
// the failure shows the server's log without each expectation repeating it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/NewStructureForTests.h"
#include "engine/data/DataAddress.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFormat.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/data/txn/RecordChanges.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureTestSupport.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"

namespace apptest {

// Starts the framework in this process over the shipped resources the server program beside
// this test reads (they name the data folder), with the application data folders under dir.
// An opening run in this process before may have chosen its data folder: it is chosen again.
inline void StartFrameworkOverShippedResources(const std::string& dir) {
  const std::string shipped =
      (std::filesystem::path(Q7SERVER_PATH).parent_path().parent_path() / "resources/Q7Server.rsrc")
          .string();
  ASSERT_GT(platform::OpenResFileAtPath(shipped, fsRdPerm), 0) << shipped;
  ASSERT_EQ(InitFramework(nullptr, 0), noErr);
  shell::ResetAppFoldersForTests();
  shell::CurrentAppFolderPlaces().userSupportRoot = dir;
}

// Milliseconds of a monotonic clock, for the time limits of the waits.
inline long long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

class ServerChild {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;
  // The limit of a wait that names none: long enough for a loaded CI
  // machine, short enough that a hung server fails the test.
  static constexpr int kDefaultWaitMs = 30000;

  // `openFiles`, when not 0, is the child's open-files limit, soft and hard
  // (the server raises its soft limit to the hard one).
  explicit ServerChild(const std::vector<std::string>& args, const Environment& env = {},
                       const std::string& program = Q7SERVER_PATH, rlim_t openFiles = 0) {
    bool namesDataHome = false;
    for (const auto& [name, value] : env) namesDataHome |= name == "XDG_DATA_HOME";
    bool namesSettings = false;
    for (const auto& [name, value] : env)
      if (name == "Q7SERVER_CONF") {
        namesSettings = true;
        ListenLocallyUnlessSet(value);
      }
    for (const auto& [name, value] : env)
      if (name == "XDG_DATA_HOME" && !namesSettings)
        ListenLocallyUnlessSet(value + "/Q7/q7server.conf");
    if (!namesDataHome) {
      home_ = platform::test::MakeTempFolder("q7home.");
      WriteDefaultSettings();
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 2);
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      if (!home_.empty()) setenv("XDG_DATA_HOME", home_.c_str(), 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (openFiles != 0) {
        const rlimit limit{openFiles, openFiles};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
      }
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ServerChild(const ServerChild&) = delete;
  ServerChild& operator=(const ServerChild&) = delete;
  ~ServerChild() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // What the child wrote since the test last read, a sanitizer's report
    // of why it ended above all, belongs in the output shown below. The
    // child is gone, so this only takes what is already in the pipe.
    while (out_ >= 0 && !closed_ && ReadSome(0)) {
    }
    if (out_ >= 0) close(out_);
    if (!home_.empty()) platform::test::RemoveTempFolder(home_);
    if (::testing::Test::HasFailure() && !output_.empty())
      std::fprintf(stderr, "---- q7server output ----\n%s---- end of q7server output ----\n",
                   output_.c_str());
  }

  // Reads the output until it holds `text` or the child closes it or the
  // time limit passes; answers whether it holds it.
  bool WaitFor(const std::string& text, int timeoutMs = kDefaultWaitMs) {
    return WaitForFrom(0, text, timeoutMs) != std::string::npos;
  }
  // As WaitFor, for `text` at or after offset `from` of the output; answers
  // where it starts (npos when it did not come).
  size_t WaitForFrom(size_t from, const std::string& text, int timeoutMs = kDefaultWaitMs) {
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    for (;;) {
      if (const size_t at = output_.find(text, from); at != std::string::npos) return at;
      if (closed_ || out_ < 0) return std::string::npos;
      const long long left = deadline - MonotonicMilliseconds();
      if (left <= 0 || !ReadSome(int(left))) return std::string::npos;
    }
  }
  // As WaitFor, but the limit counts only the time in which the child
  // neither wrote nor ran: a long step (an opening integrating a large log,
  // a shut-down writing it out) that a loaded or instrumented machine slows
  // many times over is waited for whole, while a server that hangs, idle,
  // still fails the test after `idleMs`.
  bool WaitForWhileWorking(const std::string& text, int idleMs = kDefaultWaitMs) {
    for (;;) {
      const size_t written = output_.size();
      const long long ran = CpuTicks();
      if (WaitFor(text, idleMs)) return true;
      if (closed_ || out_ < 0) return false;
      if (output_.size() == written && CpuTicks() == ran) return false;
    }
  }
  // As Exit, with the limit of WaitForWhileWorking: the child is killed only
  // once it has neither written nor run for `idleMs`.
  int ExitWhileWorking(int idleMs = kDefaultWaitMs) {
    if (pid_ > 0 && !reaped_) WaitForWhileWorking("\x01never", idleMs);
    return Exit(0);
  }
  // Waits for a whole line that holds `text`; answers what follows `text` on
  // it (without the newline), or false.
  bool WaitForLine(const std::string& text, std::string* rest, int timeoutMs = kDefaultWaitMs) {
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    const size_t at = WaitForFrom(0, text, timeoutMs);
    if (at == std::string::npos) return false;
    const size_t start = at + text.size();
    const long long left = deadline - MonotonicMilliseconds();
    const size_t end = WaitForFrom(start, "\n", int(left > 0 ? left : 0));
    if (end == std::string::npos) return false;
    *rest = output_.substr(start, end - start);
    return true;
  }
  void Signal(int sig) {
    if (pid_ > 0 && !reaped_) kill(pid_, sig);
  }
  // Ends the server with SIGTERM and answers its exit code.
  int Stop() {
    Signal(SIGTERM);
    return Exit();
  }
  // Waits for the server to end and answers its exit code (-1 when it did
  // not exit by itself within the time limit, and was killed).
  int Exit(int timeoutMs = kDefaultWaitMs) {
    if (pid_ <= 0) return -1;
    if (reaped_) return exitCode_;
    WaitForFrom(0, "\x01never", timeoutMs);  // drain to the end
    // A server that went quiet without ending would keep the suite waiting.
    if (!closed_) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
  }
  // True while the child has not ended (it is not reaped).
  bool Running() {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    reaped_ = true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  const std::string& output() const { return output_; }
  // The data root this child was given ("" when the test named its own).
  const std::string& dataHome() const { return home_; }
  // The child's process id (-1 when it could not be started).
  pid_t pid() const { return pid_; }

 private:
  // One read of what the child wrote, waiting up to timeoutMs; false when
  // nothing came in time or the output closed.
  bool ReadSome(int timeoutMs) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    output_.append(buf, size_t(n));
    return true;
  }
  // The processor time the child has used so far, its waited-for children's
  // included, in clock ticks (-1 once it is reaped or cannot be read).
  long long CpuTicks() const {
    if (pid_ <= 0 || reaped_) return -1;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: the fields follow its
    // last parenthesis, the state first (field 3), utime to cstime 14 to 17.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    long long ticks = 0;
    for (int n = 3; n <= 17 && fields >> field; ++n)
      if (n >= 14) ticks += std::atoll(field.c_str());
    return ticks;
  }
  void WriteDefaultSettings() {
    if (home_.empty()) return;
    const std::string folder = home_ + "/Q7";
    if (mkdir(folder.c_str(), 0700) != 0) return;
    const std::string path = folder + "/q7server.conf";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    static const char kText[] =
        "create-data-file = yes\nclient-server-address = 127.0.0.1\nclient-server-port = 0\n";
    const bool written = write(fd, kText, sizeof kText - 1) == ssize_t(sizeof kText - 1);
    close(fd);
    if (!written) unlink(path.c_str());
  }

  static void ListenLocallyUnlessSet(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_APPEND);
    if (fd < 0) return;
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    if (text.find("client-server-port") == std::string::npos) {
      // A new database starts its web server on 8080 as it opens: a test
      // whose settings say nothing of it keeps it off (no port taken, no web
      // folder made beside its database).
      const bool web = text.find("\nweb") != std::string::npos || text.rfind("web", 0) == 0;
      const std::string lines =
          std::string("\nclient-server-address = 127.0.0.1\nclient-server-port = 0\n") +
          (web ? "" : "web = off\n");
      if (write(fd, lines.data(), lines.size()) != ssize_t(lines.size())) {
        // The test's settings stay as they were; the server listens where they say.
      }
    }
    close(fd);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  bool closed_ = false;
  int exitCode_ = -1;
  std::string output_;
  std::string home_;
};

// Loads the byte-order templates and gives the cache pool room, as the
// engine needs before it touches a data file in the test process.
inline ::testing::AssertionResult PrepareEngineForDataFiles() {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  if (source == nullptr) return ::testing::AssertionFailure() << "Q7_SOURCE_DIR is not set";
  std::string error;
  if (LoadByteSwapTemplates(FSRef{std::string(source) + "/resources/ByteSwap.txt"}, &error) !=
      noErr)
    return ::testing::AssertionFailure() << "byte-order templates: " << error;
  if (SetCachePoolLimits(1 << 20) != noErr)
    return ::testing::AssertionFailure() << "the cache pool cannot be sized";
  return ::testing::AssertionSuccess();
}

// An empty data file at a POSIX path; the engine is left with no data file
// open and no pool.
inline ::testing::AssertionResult MakeEmptyDataFile(const std::string& path) {
  if (auto prepared = PrepareEngineForDataFiles(); !prepared) return prepared;
  if (const OSErr err = FormatNewDataFile({{FSRef{path}, 0}}, 2, 1); err != noErr)
    return ::testing::AssertionFailure() << "FormatNewDataFile " << path << ": " << err;
  if (const OSErr err = CloseDataSegments(); err != noErr)
    return ::testing::AssertionFailure() << "CloseDataSegments: " << err;
  IgnoreError(SetCachePoolLimits(0), "the pool is only released");
  return ::testing::AssertionSuccess();
}

// One table of a fixture structure: its name and fields, with structure
// ids from 10 up in the order given.
struct FixtureTable {
  std::string name;
  std::vector<structtest::FieldSpec> fields;
};

// A structure file at a POSIX path holding the tables given (with one form
// list each, unless `damagedFormList` cuts the first short), an empty menu
// bar list and its companion resource file; readable by all so that a server
// that switches user can open it.
inline ::testing::AssertionResult MakeTableStructure(const std::string& posixPath,
                                                     const std::vector<FixtureTable>& tables,
                                                     bool damagedFormList = false) {
  InitPseudoResources();
  const std::string colonPath = platform::ColonPathFromPosix(posixPath);
  const SInt16 ref = CreatePseudoResFile(colonPath, 'Q706', 'BAS5');
  if (ref <= 0) return ::testing::AssertionFailure() << "cannot create " << posixPath;
  auto add = [](const std::vector<UInt8>& bytes, ResType type, SInt16 id) {
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    AddPseudoResource(h, type, id);
  };
  std::vector<SInt16> ids;
  std::vector<std::string> names;
  for (size_t t = 0; t < tables.size(); ++t) {
    ids.push_back(SInt16(10 + t));
    names.push_back(tables[t].name);
  }
  add(structtest::TableListImage(ids), 'PRQ7', 0);
  add(structtest::TableNamesImage(names), 'WNQ7', 0);
  for (size_t t = 0; t < tables.size(); ++t) {
    const SInt16 formList = SInt16(t + 1);
    add(structtest::TableImage(tables[t].fields, formList), 'FIQ7', ids[t]);
    add(damagedFormList && t == 0 ? std::vector<UInt8>(1, 0) : structtest::FormListImage(1), 'TFQ7',
        formList);
  }
  add(std::vector<UInt8>(2, 0), kMenuBarListType, 0);
  const bool ok = PseudoResError() == noErr;
  ClosePseudoResFile(ref, true);
  chmod(posixPath.c_str(), 0666);
  if (!ok) return ::testing::AssertionFailure() << "resources of " << posixPath;
  if (!MakeStructureCompanion(colonPath))
    return ::testing::AssertionFailure() << "companion of " << posixPath;
  return ::testing::AssertionSuccess();
}

// ---- People: the one table of the fixtures that hold records.

// People: Id (longint, indexed when asked) and Name (alpha 20).
inline FixtureTable PeopleTable(bool indexedId) {
  structtest::FieldSpec id("Id", kFieldLongint, 0, 0, indexedId ? UInt8(kFieldIndexed) : 0);
  structtest::FieldSpec name("Name", kFieldAlpha);
  name.alphaLength = 20;
  return {"People", {id, name}};
}

// Another database's People: the same fields, Name before Id.
inline FixtureTable NameFirstPeopleTable() {
  FixtureTable people = PeopleTable(false);
  std::swap(people.fields[0], people.fields[1]);
  return people;
}

// The record of person n: Id 1000 + n, Name "person n".
inline SInt32 PersonId(SInt32 n) { return 1000 + n; }
inline std::string PersonName(SInt32 n) { return "person " + std::to_string(n); }

// Saves person n's record in slot n of table 1 of the open data file (the
// table `people` describes, Id and Name in either order), and in the open
// log when `logged`.
inline ::testing::AssertionResult SavePerson(const TableStructure& people, SInt32 n, bool logged) {
  RecordBuffer* b = NewRecordBuffer(people, true);
  if (b == nullptr) return ::testing::AssertionFailure() << "no record buffer";
  FieldValue id;
  id.longValue = PersonId(n);
  FieldValue name;
  const std::string text = PersonName(n);
  name.alpha[0] = UInt8(text.size());
  std::memcpy(name.alpha + 1, text.data(), text.size());
  std::vector<UInt8> image;
  const SInt16 idField = people.Field(1).Type() == kFieldLongint ? 1 : 2;
  OSErr err = SetRecordFieldValue(people, *b, idField, id);
  if (err == noErr) err = SetRecordFieldValue(people, *b, SInt16(3 - idField), name);
  if (err == noErr) err = AppendRecordImage(*b, image);
  DisposeRecordBuffer(b);
  if (err != noErr) return ::testing::AssertionFailure() << "person " << n << ": error " << err;
  EngineStep step;
  if ((err = PutRecordImageAt(1, n, image, false)) != noErr)
    return ::testing::AssertionFailure() << "PutRecordImageAt " << n << ": " << err;
  if (logged && (err = LogRecordOperation(kLogOperationNew, image.data(), SInt32(image.size()), 1,
                                          n)) != noErr)
    return ::testing::AssertionFailure() << "LogRecordOperation " << n << ": " << err;
  return ::testing::AssertionSuccess();
}

// A new data file at dataPath whose one table is People, with `records`
// people saved one by one, each save also in a new log at logPath (named
// in the data file) unless logPath is empty. *copy, when asked, gets the
// data file's bytes as they were after `copiedAt` saves: a data file
// brought back from a copy, which lacks the later actions the log holds.
// The data file is left open with its record layer and People as table 1,
// for the caller's own changes; ClosePeopleData ends it. `nameFirst` makes
// another database's People: Name before Id (NameFirstPeopleTable).
inline ::testing::AssertionResult MakePeopleData(const std::string& dataPath, SInt32 records,
                                                 const std::string& logPath = "",
                                                 SInt32 copiedAt = -1,
                                                 std::vector<UInt8>* copy = nullptr,
                                                 bool nameFirst = false) {
  if (auto prepared = PrepareEngineForDataFiles(); !prepared) return prepared;
  if (const OSErr err = FormatNewDataFile({{FSRef{dataPath}, 0}}, 2, 1); err != noErr)
    return ::testing::AssertionFailure() << "FormatNewDataFile " << dataPath << ": " << err;
  auto people = std::make_unique<TableStructure>();
  if (!nameFirst) people->AddField("Id", kFieldLongint);
  people->AddField("Name", kFieldAlpha);
  if (nameFirst) people->AddField("Id", kFieldLongint);
  people->Field(nameFirst ? 1 : 2).SetAlphaLength(20);
  people->SetTableNumber(1);
  OpenTableStructures().Clear();
  OpenRecordLayer();
  if (AppendTestTable(std::move(people), "People") != 1)
    return ::testing::AssertionFailure() << "People is not table 1";
  const TableStructure& s = *OpenTableStructures().Structure(1);
  if (!logPath.empty()) {
    OSErr err = CreateLogFile(FSRef{logPath});
    if (err == noErr) err = RecordLogFileInDataFile(FSRef{logPath});
    if (err != noErr) return ::testing::AssertionFailure() << "log " << logPath << ": " << err;
  }
  for (SInt32 n = 0; n < records; ++n) {
    if (n == copiedAt && copy != nullptr) {
      if (const OSErr err = FlushCache(); err != noErr)
        return ::testing::AssertionFailure() << "FlushCache: " << err;
      std::ifstream in(dataPath, std::ios::binary);
      copy->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (auto saved = SavePerson(s, n, !logPath.empty()); !saved) return saved;
  }
  if (const OSErr err = FlushCache(); err != noErr)
    return ::testing::AssertionFailure() << "FlushCache: " << err;
  return ::testing::AssertionSuccess();
}

// Ends what MakePeopleData left open: the log, the record layer and the
// data file.
inline ::testing::AssertionResult ClosePeopleData() {
  const OSErr logErr = ShutLogFile();
  CloseRecordLayer();
  const OSErr dataErr = CloseDataSegments();
  if (logErr != noErr || dataErr != noErr)
    return ::testing::AssertionFailure()
           << "ShutLogFile " << logErr << ", CloseDataSegments " << dataErr;
  return ::testing::AssertionSuccess();
}

// ---- A folder of the test's own for the databases it makes.

// Gives each test a temporary folder (`dir_`, readable by a server that
// switches user) and, at its end, removes it and releases what the makers
// above left in this process (the tables, the cache pool).
class DatabaseFolderTest : public ::testing::Test {
 protected:
  explicit DatabaseFolderTest(const char* prefix) : prefix_(prefix) {}
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder(prefix_);
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    IgnoreError(SetCachePoolLimits(0), "the pool is only released");
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }

  std::string dir_;

 private:
  const char* prefix_;
};

// ---- A server that dies after a commit.

// The process dies right after a commit of `text` to the data file at
// `data`: its journal holds the text at the address answered (0 when no
// space could be had), which the data file itself lacks. Nothing of the
// data file is left open; the cache pool stays as it was.
inline SInt32 CrashAfterACommit(const std::string& data, const std::string& text) {
  EXPECT_EQ(AttachDataFile(FSRef{data}, false), noErr);
  EXPECT_EQ(OpenCacheJournal(FSRef{data}), noErr);
  const SInt32 address = AllocateDataFileSpace(256);
  if (address <= 0) return 0;
  WriteDataBehind(address, text.data(), SInt32(text.size()), kCacheKindRecordImage);
  EXPECT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
  DiscardDataFileCache();
  for (DataSegmentDescriptor& d : engine_data::DataFileForTests().segments)
    if (d.openFile) {
      EXPECT_EQ(FSCloseFork(d.openFile), noErr);
      d.openFile = 0;
    }
  engine_data::DataFileForTests() = DataFileState{};
  return address;
}
// `count` bytes of a data file (its first segment) at a data address.
inline std::string StoredAt(const std::string& path, SInt32 address, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(OffsetOfAddress(address));
  std::string bytes(count, '\0');
  in.read(bytes.data(), std::streamsize(count));
  return bytes;
}

}  // namespace apptest
