#include "framework/system/VProcessLauncher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "platform/Clock.h"
#include "platform/EnvironmentTestSupport.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

// Everything the child wrote until end of file on one of its pipes.
std::string ReadAll(VProcessLauncher& l, bool errors = false) {
  std::string out;
  char buffer[1023];
  for (;;) {
    const SInt32 n = errors ? l.ReadErrorsFromChild(buffer, sizeof buffer)
                            : l.ReadFromChild(buffer, sizeof buffer);
    if (n < 0) break;
    out.append(buffer, size_t(n));
  }
  return out;
}

// The launcher set to run the script with /bin/sh -c.
void ShellScript(VProcessLauncher& l, const char* script) {
  l.SetProgramPathC("/bin/sh");
  l.AddArgument("/bin/sh");
  l.AddArgument("-c");
  l.AddArgument(script);
}

using platform::test::ScopedEnv;

// A scratch folder that is also the current directory while the test runs.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    path_ = platform::test::MakeTempFolder("q7launch.");
    char* cwd = getcwd(nullptr, 0);
    previous_ = cwd;
    free(cwd);
  }
  ~ScratchDirectory() {
    if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  void Enter() { ASSERT_EQ(chdir(path_.c_str()), 0); }
  // An executable script at relative path `name` that prints `text`.
  void AddProgram(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path_ + "/" + name).parent_path());
    std::ofstream(path_ + "/" + name) << "#!/bin/sh\necho " << text << "\n";
    chmod((path_ + "/" + name).c_str(), 0755);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

class VProcessLauncherTest : public FrameworkTest {};

TEST_F(VProcessLauncherTest, RunsAProgramAndCollectsItsOutput) {
  VProcessLauncher l;
  l.SetProgramPathC("/bin/echo");
  l.AddArgument("/bin/echo");
  l.AddArgument("hello");
  l.AddArgument("world");
  ASSERT_EQ(l.Launch(), 0);
  EXPECT_TRUE(l.IsRunning());
  EXPECT_EQ(ReadAll(l), "hello world\n");
  EXPECT_EQ(ReadAll(l, true), "");
  EXPECT_EQ(l.WaitForChild(), 0);
  EXPECT_FALSE(l.IsRunning());
}

TEST_F(VProcessLauncherTest, FeedsStandardInput) {
  VProcessLauncher l;
  l.SetProgramPathC("/bin/cat");
  ASSERT_EQ(l.Launch(), 0);
  const char text[] = "line one\nline two\n";
  EXPECT_EQ(l.WriteToChild(text, SInt32(std::strlen(text))), SInt32(std::strlen(text)));
  l.CloseChildInput();
  EXPECT_EQ(ReadAll(l), text);
  EXPECT_EQ(l.WriteToChild("x", 1), -1) << "the input pipe is closed";
  EXPECT_EQ(l.WaitForChild(), 0);
}

TEST_F(VProcessLauncherTest, ReadAnswersNothingYetThenEndOfFile) {
  // cat writes nothing until it is given input: the first read finds the
  // pipe empty; once its input ends it exits and the reads reach the end.
  VProcessLauncher l;
  l.SetProgramPathC("/bin/cat");
  ASSERT_EQ(l.Launch(), 0);
  char buffer[16];
  EXPECT_EQ(l.ReadFromChild(buffer, sizeof buffer), 0);
  l.CloseChildInput();
  SInt32 n;
  while ((n = l.ReadFromChild(buffer, sizeof buffer)) == 0) {
  }
  EXPECT_EQ(n, -1);
  EXPECT_EQ(l.ReadFromChild(buffer, sizeof buffer), -1) << "end of file stays";
  EXPECT_EQ(l.WaitForChild(), 0);
}

TEST_F(VProcessLauncherTest, MissingProgramReportsOnItsErrorPipe) {
  VProcessLauncher l;
  l.SetProgramPathC("/nonexistent/q7-no-such-program");
  ASSERT_EQ(l.Launch(), 0) << "the failure is seen only in the child";
  EXPECT_EQ(ReadAll(l), "");
  EXPECT_EQ(ReadAll(l, true),
            "Error: [/nonexistent/q7-no-such-program] execv failed (No such file or directory)\n");
  EXPECT_EQ(l.WaitForChild(), -1);
}

TEST_F(VProcessLauncherTest, WaitReportsTheExitStatus) {
  struct Case {
    const char* script;
    bool waitAtEnd;
    SInt32 expected;
  } cases[] = {
      {"exit 0", true, 0},
      {"exit 3", true, -1},
      {"kill -9 $$", true, -1},
      {"exit 3", false, 0},  // not waited for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    VProcessLauncher l;
    ShellScript(l, c.script);
    l.SetWaitAtEnd(c.waitAtEnd);
    ASSERT_EQ(l.Launch(), 0);
    EXPECT_EQ(l.WaitForChild(), c.expected);
    if (!c.waitAtEnd) {
      int status = 0;
      waitpid(l.GetChildId(), &status, 0);  // no zombie left behind by the test
    }
  }
}

TEST_F(VProcessLauncherTest, CallsWithoutARunningChild) {
  VProcessLauncher l;
  char buffer[8];
  EXPECT_EQ(l.WaitForChild(), 0);
  EXPECT_EQ(l.ReadFromChild(buffer, 8), -1);
  EXPECT_EQ(l.ReadErrorsFromChild(buffer, 8), -1);
  EXPECT_EQ(l.WriteToChild("x", 1), -1);

  // Without output redirection there is no pipe to read.
  VProcessLauncher quiet;
  quiet.SetProgramPathC("/bin/true");
  quiet.SetRedirectOutput(false);
  quiet.SetRedirectInput(false);
  ASSERT_EQ(quiet.Launch(), 0);
  EXPECT_EQ(quiet.ReadFromChild(buffer, 8), -1);
  EXPECT_EQ(quiet.WriteToChild("x", 1), -1);
  EXPECT_EQ(quiet.WaitForChild(), 0);
}

TEST_F(VProcessLauncherTest, DestructorWaitsForARunningChild) {
  pid_t child = 0;
  {
    VProcessLauncher l;
    l.SetProgramPathC("/bin/cat");
    ASSERT_EQ(l.Launch(), 0);
    child = l.GetChildId();
  }  // closes cat's input, so it ends, and collects it
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1) << "already collected";
}

TEST_F(VProcessLauncherTest, ChildInheritsNoOtherDescriptor) {
  const int fd = open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(fd, 0);
  ASSERT_EQ(dup2(fd, 57), 57);
  VProcessLauncher l;
  l.SetProgramPathC("/bin/sh");
  l.AddArgument("/bin/sh");
  l.AddArgument("-c");
  l.AddArgument("if [ -e /proc/self/fd/57 ]; then echo open; else echo closed; fi");
  ASSERT_EQ(l.Launch(), 0);
  EXPECT_EQ(ReadAll(l), "closed\n");
  EXPECT_EQ(l.WaitForChild(), 0);
  close(57);
  close(fd);
}

TEST_F(VProcessLauncherTest, EnvironmentEntries) {
  auto fill = [](VArrayString& a, const std::vector<const char*>& items) {
    a.SetCount(SInt32(items.size()), true);
    for (size_t i = 0; i < items.size(); ++i) {
      VText t;
      t.FromMacCString(items[i]);
      a.FromString(t, SInt32(i + 1));
    }
  };
  struct Case {
    std::vector<const char*> names, values;
    std::vector<std::string> expected;
  } cases[] = {
      {{"A", "", "C"}, {"1", "2", "3"}, {"A=1", "C=3"}},  // empty names dropped
      {{"A", "B"}, {"1"}, {"A=1", "B="}},                 // a missing value is empty
      {{"A"}, {""}, {"A="}},
      {{"", ""}, {"1", "2"}, {}},           // nothing left: inherited
      {{"N"}, {"caf\x8e"}, {"N=caf\xe9"}},  // Mac Roman e-acute, sent in Windows Latin
  };
  for (const Case& c : cases) {
    VArrayString names, values;
    fill(names, c.names);
    fill(values, c.values);
    VProcessLauncher l;
    l.SetEnvironment(&names, &values);
    EXPECT_EQ(l.GetEnvironment(), c.expected);
  }
}

TEST_F(VProcessLauncherTest, ChildSeesTheEnvironmentAndWorkingDirectory) {
  ScratchDirectory scratch;
  VArrayString names, values;
  VText t;
  names.SetCount(1, true);
  values.SetCount(1, true);
  t.FromCString("Q7_MARK", kCharSetUTF8);
  names.FromString(t, 1);
  t.FromCString("seen", kCharSetUTF8);
  values.FromString(t, 1);

  VProcessLauncher l;
  l.SetProgramPathC("/bin/sh");
  l.AddArgument("/bin/sh");
  l.AddArgument("-c");
  l.AddArgument("echo \"$Q7_MARK\"; pwd -P; echo \"[$HOME]\"");
  l.SetEnvironment(&names, &values);
  l.SetWorkingDirectory(platform::ColonPathFromPosix(scratch.path()) + ":");
  ASSERT_EQ(l.Launch(), 0);
  const std::string real = std::filesystem::canonical(scratch.path()).string();
  EXPECT_EQ(ReadAll(l), "seen\n" + real + "\n[]\n") << "only the given entries";
  EXPECT_EQ(l.WaitForChild(), 0);
}

TEST_F(VProcessLauncherTest, LaunchEnvironmentReplacesTheLaunchers) {
  VProcessLauncher l;
  l.SetProgramPathC("/bin/sh");
  l.AddArgument("/bin/sh");
  l.AddArgument("-c");
  l.AddArgument("echo \"$Q7_MARK\"");
  char entry[] = "Q7_MARK=given";
  char* env[] = {entry, nullptr};
  ASSERT_EQ(l.Launch(env), 0);
  EXPECT_EQ(ReadAll(l), "given\n");
  EXPECT_EQ(l.WaitForChild(), 0);
}

TEST_F(VProcessLauncherTest, CallerArgumentVector) {
  char a0[] = "/bin/echo", a1[] = "from", a2[] = "vector";
  char* argv[] = {a0, a1, a2, nullptr};
  VProcessLauncher l;
  l.SetProgramPathC("/bin/echo");
  l.SetArgv(argv);
  ASSERT_EQ(l.Launch(), 0);
  EXPECT_EQ(ReadAll(l), "from vector\n");
  EXPECT_EQ(l.WaitForChild(), 0);
}

TEST_F(VProcessLauncherTest, ResolveProgramPath) {
  ScratchDirectory scratch;
  scratch.AddProgram("local", "here");
  scratch.AddProgram("bin1/local", "path");
  scratch.AddProgram("bin1/onpath", "one");
  scratch.AddProgram("bin2/onpath", "two");
  scratch.AddProgram("bin2/second", "two");
  scratch.Enter();
  const std::string bin1 = scratch.path() + "/bin1";
  const std::string bin2 = scratch.path() + "/bin2";
  const std::string longDir = "/" + std::string(1100, 'x');

  const std::string both = bin1 + ":" + bin2;
  struct Case {
    std::optional<std::string> search;  // the search path; none: not set
    bool lowerCase;                     // the variable is named "path"
    std::string program;
    std::string expected;
  } cases[] = {
      {both, false, "/bin/echo", "/bin/echo"},                    // absolute: unchanged
      {bin1, false, "local", "local"},                            // current directory first
      {"/nonexistent", false, "onpath", "onpath"},                // nowhere: unchanged
      {both, false, "second", bin2 + "/second"},                  // a later directory
      {both, false, "onpath", bin1 + "/onpath"},                  // the first that has it
      {std::nullopt, false, "onpath", "onpath"},                  // no search path at all
      {both, true, "onpath", bin1 + "/onpath"},                   // "path=" also counts
      {longDir + ":" + bin2, false, "second", bin2 + "/second"},  // too long a candidate skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " with " + c.search.value_or("(none)"));
    ScopedEnv upper("PATH", c.search && !c.lowerCase ? c.search->c_str() : nullptr);
    ScopedEnv lower("path", c.search && c.lowerCase ? c.search->c_str() : nullptr);
    VProcessLauncher l;
    l.SetProgramPathC(c.program.c_str());
    l.ResolveProgramPath();
    EXPECT_EQ(l.GetProgramPath(), c.expected);
  }

  // An empty directory of the list stands for the root: "/" + name.
  ScopedEnv path("PATH", ":/nonexistent");
  VProcessLauncher root;
  root.SetProgramPathC("bin/sh");
  root.ResolveProgramPath();
  EXPECT_EQ(root.GetProgramPath(), "/bin/sh");
}

TEST_F(VProcessLauncherTest, LocalProgramRunsBeforeTheSearchPath) {
  ScratchDirectory scratch;
  scratch.AddProgram("local", "here");
  scratch.AddProgram("bin1/local", "path");
  scratch.Enter();
  ScopedEnv path("PATH", (scratch.path() + "/bin1:/bin:/usr/bin").c_str());
  VProcessLauncher l;
  l.SetProgramPathC("local");
  l.AddArgument("local");
  ASSERT_EQ(l.Launch(), 0);
  EXPECT_EQ(ReadAll(l), "here\n");
  EXPECT_EQ(l.WaitForChild(), 0);
}

// Inside a cooperative process, a read that finds nothing and the final wait
// give the other processes their turn through the host.
TEST_F(VProcessLauncherTest, PausesYieldToOtherProcesses) {
  int delays = 0, yields = 0;
  SInt32 lastDelay = 0;
  FakeHost& host = FakeHost::Instance();
  host.handlers[kHostSelCurrentProcess] = [](HostParamBlock* b) { b->longs[0] = 7; };
  host.handlers[kHostSelDelayProcess] = [&](HostParamBlock* b) {
    ++delays;
    lastDelay = b->longs[1];
    EXPECT_EQ(b->longs[0], 7);
  };
  host.handlers[kHostSelYieldOnce] = [&](HostParamBlock*) { ++yields; };

  VProcessLauncher l;
  l.SetProgramPathC("/bin/sh");
  l.AddArgument("/bin/sh");
  l.AddArgument("-c");
  l.AddArgument("cat >/dev/null");
  ASSERT_EQ(l.Launch(), 0);
  char buffer[8];
  EXPECT_EQ(l.ReadFromChild(buffer, sizeof buffer), 0);
  EXPECT_EQ(delays, 1);
  EXPECT_EQ(lastDelay, 15);
  EXPECT_EQ(yields, 1);

  EXPECT_EQ(l.WriteToChild("ab", 2), 2);
  EXPECT_EQ(yields, 2) << "a write yields once first";
  EXPECT_EQ(l.WaitForChild(), 0);
}

TEST_F(VProcessLauncherTest, WritingToAChildThatStoppedReadingFailsQuietly) {
  // The child ends without reading its input: the write fails with -1
  // instead of a SIGPIPE ending the whole server.
  VProcessLauncher l;
  l.SetProgramPathC("/bin/true");
  ASSERT_EQ(l.Launch(), 0);
  char buffer[8];
  while (l.ReadFromChild(buffer, sizeof buffer) >= 0) {
  }  // end of file: /bin/true has exited and its input has no reader
  // The end of its output can be seen a moment before its input closes:
  // writes may still land in the pipe until then, and the server must live
  // through the one that finds no reader.
  std::string big(1 << 16, 'x');
  SInt32 written = 0;
  for (int attempt = 0; attempt < 1000000 && written >= 0; ++attempt)
    written = l.WriteToChild(big.data(), SInt32(big.size()));
  EXPECT_EQ(written, -1);
  EXPECT_EQ(l.WaitForChild(), 0);
  EXPECT_EQ(l.Launch(), 0) << "after the wait a launcher may run again";
  EXPECT_EQ(l.Launch(), -1) << "but not while its child runs";
  EXPECT_EQ(l.WaitForChild(), 0);
}

TEST_F(VProcessLauncherTest, ExchangeFeedsAndDrainsBothOutputsTogether) {
  // Inputs far past a pipe's capacity: feeding all before reading, or
  // reading one output to its end before the other, would stall.
  std::string input(1 << 20, '\0');
  for (size_t i = 0; i < input.size(); ++i) input[i] = char('a' + i % 26);
  struct Case {
    const char* script;
    bool onOutput, onErrors;  // where the input comes back
  } cases[] = {
      {"exec cat", true, false},
      {"cat >&2", false, true},
      {"cat | tee /dev/stderr", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    VProcessLauncher l;
    ShellScript(l, c.script);
    ASSERT_EQ(l.Launch(), 0);
    std::string output, errors;
    ASSERT_TRUE(l.ExchangeWithChild(input.data(), input.size(), &output, &errors));
    EXPECT_EQ(l.WaitForChild(), 0);
    EXPECT_TRUE(output == (c.onOutput ? input : std::string())) << output.size();
    EXPECT_TRUE(errors == (c.onErrors ? input : std::string())) << errors.size();
  }
}

TEST_F(VProcessLauncherTest, ExchangeWithAChildThatReadsNothing) {
  // The child ends without reading: the rest of the input is dropped, what
  // it wrote still arrives, and a dropped output is drained all the same.
  VProcessLauncher l;
  ShellScript(l, "head -c 200000 /dev/zero >&2; echo done");
  ASSERT_EQ(l.Launch(), 0);
  const std::string input(1 << 20, 'x');
  std::string output;
  ASSERT_TRUE(l.ExchangeWithChild(input.data(), input.size(), &output, nullptr));
  EXPECT_EQ(output, "done\n");
  EXPECT_EQ(l.WaitForChild(), 0);
  EXPECT_FALSE(l.ExchangeWithChild(nullptr, 0, &output, nullptr)) << "no longer running";
}

TEST_F(VProcessLauncherTest, BoundedExchangeStopsAndTheKillReachesTheWholeGroup) {
  // The script's own child holds the output pipe open: only a kill of the
  // group lets the output end, so the final read below ends at all.
  struct Case {
    const char* name;
    const char* script;
    size_t outputLimit;
    bool pastDeadline;
    VProcessLauncher::ExchangeEnd end;
  } cases[] = {
      {"a flood", "yes", 100000, false, VProcessLauncher::ExchangeEnd::kOutputLimit},
      {"a hang", "sleep 60 & sleep 60", size_t(-1), true, VProcessLauncher::ExchangeEnd::kDeadline},
      {"within bounds", "echo done", 5, false, VProcessLauncher::ExchangeEnd::kFinished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VProcessLauncher l;
    ShellScript(l, c.script);
    l.SetOwnProcessGroup(true);
    ASSERT_EQ(l.Launch(), 0);
    VProcessLauncher::ExchangeLimits limits;
    limits.outputLimit = c.outputLimit;
    limits.hasDeadline = c.pastDeadline;
    limits.deadline = TickCount();
    std::string output;
    EXPECT_EQ(l.ExchangeWithChild(nullptr, 0, &output, nullptr, limits), c.end);
    if (c.end == VProcessLauncher::ExchangeEnd::kOutputLimit) {
      EXPECT_GT(output.size(), c.outputLimit);
    }
    if (c.end == VProcessLauncher::ExchangeEnd::kFinished) {
      EXPECT_EQ(output, "done\n");
      EXPECT_EQ(l.WaitForChild(), 0);
      continue;
    }
    l.KillChild();
    (void)ReadAll(l, false);  // ends only once the script's own child is gone too
    EXPECT_EQ(l.WaitForChild(), -1) << "killed";
  }
}

}  // namespace
