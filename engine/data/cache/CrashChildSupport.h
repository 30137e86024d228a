// One case of a crash matrix: a forked child runs a scripted workload, which
// may end it at any write, and reports its progress as fixed-size messages
// through a pipe; the parent collects them until the pipe closes. Header
// only: it is linked into the test programs alone.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Writes one message to the parent; a child that cannot report ends.
template <class Message>
void SendToParent(int fd, const Message& m) {
  if (::write(fd, &m, sizeof m) != sizeof m) _exit(3);
}

template <class Message>
struct ChildRun {
  std::vector<Message> messages;  // in the order the child sent them
  bool exitedNormally = false;    // false when killed, failed or not started
};

// Forks, runs child(fd) in the child (which must end with _exit) and answers
// what it sent before it ended.
template <class Message, class Child>
ChildRun<Message> RunCrashChild(Child&& child) {
  ChildRun<Message> run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  Message m;
  while (::read(fds[0], &m, sizeof m) == sizeof m) run.messages.push_back(m);
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  run.exitedNormally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
