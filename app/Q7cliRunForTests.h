// Test support: a program (q7cli, curl, a browser ...) run as a child
// process, as a person at a terminal would run it, its exit code and both
// outputs kept.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace apptest {

struct ProgramOutcome {
  int exit = -1;
  std::string out;
  std::string err;
};

// Runs a program (found on PATH) to its end with stdin closed; the limit
// keeps a broken peer from hanging the suite.
inline ProgramOutcome RunProgram(const std::vector<std::string>& args, int limitMs = 60000) {
  ProgramOutcome outcome;
  int out[2], err[2];
  if (args.empty() || pipe(out) != 0 || pipe(err) != 0) return outcome;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(0);
    close(out[0]);
    close(err[0]);
    setsid();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || poll(fds, 2, int(left)) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, size_t(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  if (open > 0) kill(-pid, SIGKILL), kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// The built q7cli, as a person at a terminal would run it.
using CliOutcome = ProgramOutcome;
inline CliOutcome RunQ7cli(const std::vector<std::string>& args) {
  std::vector<std::string> line{Q7CLI_PATH};
  line.insert(line.end(), args.begin(), args.end());
  return RunProgram(line, 300000);
}

}  // namespace apptest
