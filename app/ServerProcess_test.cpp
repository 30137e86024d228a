// The q7server executable as a child process: it starts on a database,
// says it serves it, and ends cleanly on SIGTERM and SIGINT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Files.h"

namespace {

// A running q7server whose standard error the test reads.
class ServerChild {
 public:
  explicit ServerChild(const std::vector<std::string>& args,
                       const std::string& program = Q7SERVER_PATH) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 2);
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~ServerChild() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // Reads the output until it holds `text` or the child closes it. The
  // poll limit only keeps a broken server from hanging the suite.
  bool WaitFor(const std::string& text) {
    while (output_.find(text) == std::string::npos) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return false;
      char buf[512];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      output_.append(buf, size_t(n));
    }
    return true;
  }
  void Signal(int sig) { kill(pid_, sig); }
  // Waits for the exit and answers its code (-1 when it did not exit).
  int Exit() {
    WaitFor("\x01never");  // drain to the end
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string output_;
};

class ServerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/q7server.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override {
    const std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // A structure file as a newly made database has it.
  std::string MakeStructure(const std::string& name, bool menuBarList = true) {
    const std::string path = dir_ + "/" + name;
    InitPseudoResources();
    EXPECT_TRUE(
        apptest::MakeNewStructure(platform::ColonPathFromPosix(dir_) + ":" + name, menuBarList));
    chmod(path.c_str(), 0666);
    return path;
  }
  std::string dir_;
};

TEST_F(ServerProcessTest, QuitSignalsEndARunningServerCleanly) {
  const std::string structure = MakeStructure("Base.Q7B");
  struct Case {
    const char* name;
    int signal;
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, {}},
      {"SIGINT", SIGINT, {}},
      {"SIGTERM as a service", SIGTERM, {"-s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{structure};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ServerChild server(args);
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    server.Signal(c.signal);
    EXPECT_EQ(server.Exit(), 0) << server.output();
    EXPECT_NE(server.output().find("quit requested (mode 1)"), std::string::npos)
        << server.output();
  }
}

TEST_F(ServerProcessTest, ADatabaseServesOneServerAtATime) {
  const std::string structure = MakeStructure("Base.Q7B");
  ServerChild first({structure});
  ASSERT_TRUE(first.WaitFor("serving")) << first.output();
  ServerChild second({structure});
  EXPECT_EQ(second.Exit(), 1) << second.output();
  EXPECT_NE(second.output().find("in use by another server"), std::string::npos) << second.output();
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Exit(), 0) << first.output();
}

TEST_F(ServerProcessTest, AServerThatCannotStartSaysWhyAndFails) {
  const std::string structure = MakeStructure("Base.Q7B");
  const std::string noMenuBars = MakeStructure("NoBars.Q7B", false);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {"no such structure", {dir_ + "/Missing.Q7B"}, "no database at"},
      {"no such data file", {"-d", dir_ + "/Missing.Q7D", structure}, "no data file at"},
      {"unknown user", {"-u", "q7-no-such-user", structure}, "Could not setuid !"},
      {"unknown group", {"-g", "q7-no-such-group", structure}, "Could not setgid !"},
      {"a structure without its menu bar list", {noMenuBars}, "menu bars of the structure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerChild server(c.args);
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_NE(server.output().find(c.says), std::string::npos) << server.output();
  }
}

TEST_F(ServerProcessTest, TheServerRunsAsTheUserAskedFor) {
  if (geteuid() != 0) GTEST_SKIP() << "switching users needs root";
  const std::string structure = MakeStructure("Base.Q7B");
  ServerChild server({"-u", "nobody", "-g", "nogroup", structure});
  ASSERT_TRUE(server.WaitFor("serving")) << server.output();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Exit(), 0) << server.output();
}

TEST_F(ServerProcessTest, MissingByteOrderTemplatesEndTheProgram) {
  // A copy of the program whose resources folder lacks "ByteSwap.txt".
  const std::string bin = dir_ + "/bin", resources = dir_ + "/resources";
  const std::string program = bin + "/q7server";
  const std::string built = Q7SERVER_PATH;
  const std::string builtResources = built.substr(0, built.rfind("/app/")) + "/resources";
  const std::string cmd = "mkdir -p '" + bin + "' '" + resources + "' && cp '" + built + "' '" +
                          program + "' && cp '" + builtResources + "/Q7Server.rsrc' '" + resources +
                          "/'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string structure = MakeStructure("Base.Q7B");
  ServerChild server({structure}, program);
  EXPECT_EQ(server.Exit(), 1) << server.output();
  EXPECT_NE(server.output().find("ByteSwap.txt"), std::string::npos) << server.output();
}

// A change that a process committed to the journal before it died is in the
// data file once a server has opened it; the server's quit ends with a
// checkpoint, so the journal it leaves has nothing to replay.
TEST_F(ServerProcessTest, TheOpeningReplaysTheJournalAndTheQuitLeavesItEmpty) {
  const std::string structure = MakeStructure("Base.Q7B");
  const std::string path = dir_ + "/Base.Q7D";
  std::string error;
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(LoadByteSwapTemplates(FSRef{std::string(source) + "/resources/ByteSwap.txt"}, &error),
            noErr)
      << error;
  ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
  ASSERT_EQ(FormatNewDataFile({{FSRef{path}, 0}}, 2, 1), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(FSRef{path}, false), noErr);
  ASSERT_EQ(OpenCacheJournal(FSRef{path}), noErr);
  const SInt32 address = AllocateDataFileSpace(256);
  ASSERT_GT(address, 0);
  const std::string text = "committed before the crash";
  WriteDataBehind(address, text.data(), SInt32(text.size()), kCacheKindRecordImage);
  ASSERT_EQ(WaitForDurableCommit(CommitEngineStep()), noErr);
  // The process dies: nothing but the journal reached the disk.
  DiscardDataFileCache();
  for (DataSegmentDescriptor& d : gDataFile.segments)
    if (d.openFile) FSCloseFork(d.openFile), d.openFile = 0;
  gDataFile = DataFileState{};
  SetCachePoolLimits(0);
  auto stored = [&] {
    std::vector<UInt8> bytes(text.size());
    SInt16 ref = 0;
    if (FSOpenFork(FSRef{path}, fsRdPerm, &ref) != noErr) return std::string();
    SInt32 got = 0;
    FSReadFork(ref, fsFromStart, OffsetOfAddress(address), SInt32(bytes.size()), bytes.data(),
               &got);
    FSCloseFork(ref);
    return std::string(bytes.begin(), bytes.end());
  };
  ASSERT_NE(stored(), text);

  ServerChild server({structure});
  ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Exit(), 0) << server.output();
  EXPECT_EQ(stored(), text);
  JournalRecoveryReport report;
  ASSERT_EQ(RecoverDataFileJournal(FSRef{path}, &report), noErr);
  EXPECT_EQ(report.commitsReplayed, 0);
  EXPECT_FALSE(report.tornTail);
  ASSERT_EQ(AttachDataFile(FSRef{path}, false), noErr);
  EXPECT_EQ(gDataFile.header[4], 0) << "state word left set";
  CloseDataSegments();
}

}  // namespace
