#include "platform/Processes.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

// Holds SIGCHLD back for the life of the object.
class ChildSignalBlock {
 public:
  ChildSignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~ChildSignalBlock() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  ChildSignalBlock(const ChildSignalBlock&) = delete;
  ChildSignalBlock& operator=(const ChildSignalBlock&) = delete;

 private:
  sigset_t saved_;
};

void CloseFrom(int first) {
  if (close_range(unsigned(first), ~0U, 0) == 0) return;
  long limit = sysconf(_SC_OPEN_MAX);
  if (limit < 0) limit = 1024;
  for (long fd = first; fd < limit; ++fd) close(int(fd));
}

// Runs in the child between fork and exec: only calls that are safe there.
[[noreturn]] void RunChild(const ChildLaunch& l) {
  for (int fd : l.parentEnds)
    if (fd >= 0) close(fd);
  if (l.stdinFd >= 0) dup2(l.stdinFd, 0);
  if (l.stdoutFd >= 0) dup2(l.stdoutFd, 1);
  if (l.stderrFd >= 0) dup2(l.stderrFd, 2);
  CloseFrom(3);
  // The application may hold SIGCHLD back at this moment; the program must
  // start with the usual mask.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int failure = 0;
  if (l.workingDirectory && l.workingDirectory[0] && chdir(l.workingDirectory) != 0)
    failure = errno;
  if (failure == 0) {
    char* const alone[2] = {const_cast<char*>(l.path), nullptr};
    char* const* argv = l.argv ? l.argv : alone;
    if (l.path) {
      if (l.envp)
        execve(l.path, argv, l.envp);
      else
        execv(l.path, argv);
    }
    failure = l.path ? errno : ENOENT;
  }
  char line[1200];
  const int n = std::snprintf(line, sizeof line, "Error: [%s] execv failed (%s)\n",
                              l.path ? l.path : "", std::strerror(failure));
  if (n > 0) {
    const size_t length = size_t(n) < sizeof line ? size_t(n) : sizeof line - 1;
    ssize_t ignored = write(2, line, length);
    (void)ignored;
  }
  _exit(1);
}

}  // namespace

bool MakeChildPipe(int fds[2], bool nonBlockingRead) {
  if (pipe2(fds, O_CLOEXEC) != 0) {
    fds[0] = fds[1] = -1;
    return false;
  }
  if (nonBlockingRead) {
    const int flags = fcntl(fds[0], F_GETFL);
    if (flags < 0 || fcntl(fds[0], F_SETFL, flags | O_NONBLOCK) != 0) {
      CloseDescriptor(&fds[0]);
      CloseDescriptor(&fds[1]);
      return false;
    }
  }
  return true;
}

void CloseDescriptor(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

pid_t SpawnChild(const ChildLaunch& launch) {
  const pid_t pid = fork();
  if (pid == 0) RunChild(launch);
  return pid < 0 ? -1 : pid;
}

SInt32 ReadChildPipe(int fd, void* buffer, SInt32 size) {
  if (fd < 0 || size < 0) return -1;
  ssize_t n;
  int error;
  {
    ChildSignalBlock block;
    n = read(fd, buffer, size_t(size));
    error = errno;
  }
  if (n > 0) return SInt32(n);
  if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) return 0;
  return -1;  // end of file or a real error
}

SInt32 WriteChildPipe(int fd, const void* bytes, SInt32 count) {
  if (fd < 0 || count < 0) return -1;
  // A child that has closed its input must not take the server down with a
  // SIGPIPE: the signal is held back during the write and, when this write
  // raised it, taken off again, so the caller sees only the -1.
  sigset_t held, saved, pending;
  sigemptyset(&held);
  sigaddset(&held, SIGCHLD);
  sigaddset(&held, SIGPIPE);
  sigprocmask(SIG_BLOCK, &held, &saved);
  sigpending(&pending);
  const bool pipeWasPending = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t n = write(fd, bytes, size_t(count));
  const int error = errno;
  if (n < 0 && error == EPIPE && !pipeWasPending) {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    const struct timespec now = {0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return SInt32(n);
}

void AwaitChildPipe(int fd, SInt32 milliseconds) {
  if (fd < 0) return;
  struct pollfd p = {fd, POLLIN, 0};
  poll(&p, 1, milliseconds);
}

int ReapChild(pid_t pid, bool block, int* status) {
  for (;;) {
    const pid_t r = waitpid(pid, status, block ? 0 : WNOHANG);
    if (r == pid) return 1;
    if (r == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

const char* FindEnvironmentEntry(const char* prefix1, const char* prefix2) {
  const size_t n1 = std::strlen(prefix1);
  const size_t n2 = prefix2 ? std::strlen(prefix2) : 0;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, prefix1, n1) == 0) return *e;
    if (prefix2 && std::strncmp(*e, prefix2, n2) == 0) return *e;
  }
  return nullptr;
}

bool IsRegularFilePath(const char* path) {
  struct stat info;
  return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace platform
