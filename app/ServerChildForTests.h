// Test support: a running q7server whose standard output and error a test
// reads. Each child gets an application data root of its own ($XDG_DATA_HOME,
// removed with the child), so no test writes the preferences or settings of
// the user who runs the suite; a test that names XDG_DATA_HOME itself keeps it.
// The settings file of that root lets the server create a missing data file
// (create-data-file = yes), as most tests start it on a structure alone; a
// test that names its own settings (Q7SERVER_CONF) decides for itself.
//
// Tests run in parallel, so no test server may listen on the database's
// fixed port: unless its settings name a port, every child listens on
// 127.0.0.1 on a port the system chooses (the lines are added to a settings
// file the test named).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/TestTempFolder.h"

namespace apptest {

class ServerChild {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  explicit ServerChild(const std::vector<std::string>& args, const Environment& env = {},
                       const std::string& program = Q7SERVER_PATH) {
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
    if (out_ >= 0) close(out_);
    if (!home_.empty()) platform::test::RemoveTempFolder(home_);
  }

  // Reads the output until it holds `text` or the child closes it. The
  // poll limit only keeps a broken server from hanging the suite.
  bool WaitFor(const std::string& text) {
    while (output_.find(text) == std::string::npos) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return false;
      char buf[512];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) {
        closed_ = true;
        return false;
      }
      output_.append(buf, size_t(n));
    }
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
  // not exit by itself).
  int Exit() {
    WaitFor("\x01never");  // drain to the end
    // A server that went quiet without ending would keep the suite waiting.
    if (!closed_) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }
  // The data root this child was given ("" when the test named its own).
  const std::string& dataHome() const { return home_; }

 private:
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
      static const char kLines[] = "\nclient-server-address = 127.0.0.1\nclient-server-port = 0\n";
      if (write(fd, kLines, sizeof kLines - 1) != ssize_t(sizeof kLines - 1)) {
        // The test's settings stay as they were; the server listens where they say.
      }
    }
    close(fd);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  bool closed_ = false;
  std::string output_;
  std::string home_;
};

}  // namespace apptest
