// Counts the system calls another process makes over a span, from the
// outside, with `strace -c -f -p PID` (every thread): a test or benchmark
// starts the count, does its work and stops it, then reads the calls per
// name. strace comes from the project's install list (scripts/install-deps).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

class SyscallCount {
 public:
  SyscallCount() = default;
  SyscallCount(const SyscallCount&) = delete;
  SyscallCount& operator=(const SyscallCount&) = delete;
  ~SyscallCount() {
    if (tracer_ > 0) {
      kill(tracer_, SIGKILL);
      waitpid(tracer_, nullptr, 0);
    }
    if (!output_.empty()) std::remove(output_.c_str());
  }

  // Attaches to pid; true once strace traces it (within 10 s).
  bool Start(pid_t pid) {
    char name[] = "/tmp/q7strace.XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return false;
    close(fd);
    output_ = name;
    const std::string target = std::to_string(pid);
    tracer_ = fork();
    if (tracer_ < 0) return false;
    if (tracer_ == 0) {
      freopen("/dev/null", "w", stderr);
      execlp("strace", "strace", "-c", "-f", "-o", name, "-p", target.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    // strace says nothing when it has attached; the kernel shows its tracer.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (TracerOf(pid) == tracer_) return true;
      int status = 0;
      if (waitpid(tracer_, &status, WNOHANG) == tracer_) {
        tracer_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Detaches and reads the summary; false when strace did not write one.
  bool Stop() {
    if (tracer_ <= 0) return false;
    kill(tracer_, SIGINT);
    int status = 0;
    waitpid(tracer_, &status, 0);
    tracer_ = -1;
    std::ifstream in(output_);
    std::string line;
    bool table = false;
    while (std::getline(in, line)) {
      if (line.rfind("------", 0) == 0) {
        table = true;
        continue;
      }
      std::istringstream fields(line);
      std::vector<std::string> words;
      for (std::string w; fields >> w;) words.push_back(w);
      // % time, seconds, usecs/call, calls, [errors,] syscall.
      if (!table || words.size() < 5 || words.back() == "total") continue;
      calls_[words.back()] = std::stol(words[3]);
      errors_[words.back()] = words.size() >= 6 ? std::stol(words[4]) : 0;
    }
    return table;
  }

  long Calls(const std::string& syscall) const {
    auto it = calls_.find(syscall);
    return it == calls_.end() ? 0 : it->second;
  }
  long Errors(const std::string& syscall) const {
    auto it = errors_.find(syscall);
    return it == errors_.end() ? 0 : it->second;
  }

 private:
  static pid_t TracerOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("TracerPid:", 0) == 0) return pid_t(std::stol(line.substr(10)));
    return 0;
  }

  pid_t tracer_ = -1;
  std::string output_;
  std::map<std::string, long> calls_;
  std::map<std::string, long> errors_;
};

}  // namespace apptest
