// The password plug-in in the running q7server: loaded from the trusted
// folder its settings name, it binds the database at the first opening; a
// bound database without it does not open, and one lying beside the
// structure is never loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/structure/CPseudoResManager.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

// q7server run with its settings file and the test plug-in's script in its
// environment; standard error and output are read back.
class PluginServerChild {
 public:
  PluginServerChild(const std::vector<std::string>& args, const std::string& conf,
                    const std::string& script) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 2);
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      setenv("Q7SERVER_CONF", conf.c_str(), 1);
      setenv("Q7_PASSCODE_SCRIPT", script.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(Q7SERVER_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(Q7SERVER_PATH, argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~PluginServerChild() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // Reads until the output holds text or the child closes it; the poll
  // limit only keeps a broken server from hanging the suite.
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
  // Ends the server with SIGTERM and answers its exit code.
  int Stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    return Exit();
  }
  // Waits for the server to end by itself and answers its exit code (-1
  // when it did not exit).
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

class PasswordPluginServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7passcode.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    std::filesystem::create_directory(dir_ + "/trusted");
    chmod((dir_ + "/trusted").c_str(), 0755);
    std::filesystem::create_directory(dir_ + "/db");
    structure_ = dir_ + "/db/Base.Q7B";
    InitPseudoResources();
    ASSERT_TRUE(apptest::MakeNewStructure(platform::ColonPathFromPosix(structure_)));
    conf_ = dir_ + "/q7server.conf";
    WriteSettings(true);
  }
  void TearDown() override { ASSERT_TRUE(platform::test::RemoveTempFolder(dir_)); }

  void WriteSettings(bool trusted) {
    std::ofstream(conf_) << (trusted ? "trusted-plugin-folder = " + dir_ + "/trusted\n" : "");
    chmod(conf_.c_str(), 0600);
  }
  void InstallPlugin(const std::string& folder) {
    const std::string path = dir_ + "/" + folder + "/PassCode.ppc";
    // A copy renamed into place: the one loaded before stays mapped, and
    // writing over a mapped shared object would change it under its user.
    std::filesystem::copy_file(Q7_SCRIPTED_PASSCODE_PATH, path + ".new",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(path + ".new", path);
    chmod(path.c_str(), 0755);
  }
  // The structure's binding; -1 when it has none.
  long Binding() {
    InitPseudoResources();
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure_), true);
    if (ref <= 0) return -2;
    long value = -1;
    if (Handle h = Get1PseudoResource(kPasswordPluginBindingType, kPasswordPluginBindingId))
      if (GetHandleSize(h) >= 2) value = platform::ReadBE16(*h);
    ClosePseudoResFile(ref, false);
    return value;
  }

  std::string dir_, structure_, conf_;
};

TEST_F(PasswordPluginServerTest, TheTrustedFolderBindsTheDatabaseAndABoundOneNeedsItsPlugin) {
  InstallPlugin("trusted");
  {
    PluginServerChild server({structure_}, conf_, "1 id=0x00030011");
    ASSERT_TRUE(server.WaitFor("serving " + structure_)) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
  }
  EXPECT_EQ(Binding(), 0x11);
  {
    // Only the low half of the identifier counts.
    PluginServerChild server({structure_}, conf_, "1 id=0x7FFF0011");
    ASSERT_TRUE(server.WaitFor("serving " + structure_)) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
  }
  struct Case {
    const char* what;
    bool trusted;  // the settings name the trusted folder
    const char* script;
    const char* says;
  };
  const Case cases[] = {
      {"another identifier", true, "1 id=0x12", "reports identifier 18"},
      {"no trusted folder", false, "1 id=0x11", "which is not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings(c.trusted);
    PluginServerChild server({structure_}, conf_, c.script);
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_NE(server.output().find(c.says), std::string::npos) << server.output();
    EXPECT_NE(server.output().find(std::to_string(kErrPasswordPluginRefused)), std::string::npos)
        << server.output();
  }
}

TEST_F(PasswordPluginServerTest, APluginBesideTheStructureIsNeverLoaded) {
  InstallPlugin("db");
  PluginServerChild server({structure_}, conf_, "1 id=0x11");
  ASSERT_TRUE(server.WaitFor("serving " + structure_)) << server.output();
  EXPECT_EQ(server.Stop(), 0) << server.output();
  EXPECT_NE(
      server.output().find(dir_ + "/db/PassCode.ppc lies beside the structure and is ignored"),
      std::string::npos)
      << server.output();
  EXPECT_EQ(Binding(), -1);
}

}  // namespace
