#include "platform/Processes.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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

// A child for a program that could not be started: it writes the exec
// failure line where the program's error output would have gone and ends with
// status 1, so the caller reads and reaps it like any other child. vfork
// shares the pages instead of copying them; the child only writes and exits.
pid_t SpawnFailedChild(const ChildLaunch& l, int failure) {
  char line[1200];
  const int n = std::snprintf(line, sizeof line, "Error: [%s] execv failed (%s)\n",
                              l.path ? l.path : "", std::strerror(failure));
  const size_t length = n <= 0 ? 0 : size_t(n) < sizeof line ? size_t(n) : sizeof line - 1;
  const int target = l.stderrFd >= 0 ? l.stderrFd : 2;
  const pid_t pid = vfork();
  if (pid == 0) {
    if (length > 0) {
      ssize_t ignored = write(target, line, length);
      (void)ignored;
    }
    _exit(1);
  }
  return pid < 0 ? -1 : pid;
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
  if (!launch.path) return SpawnFailedChild(launch, ENOENT);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  int made = 0;
  for (int fd : launch.parentEnds)
    if (fd >= 0 && made == 0) made = posix_spawn_file_actions_addclose(&actions, fd);
  const int wanted[3] = {launch.stdinFd, launch.stdoutFd, launch.stderrFd};
  for (int target = 0; target < 3 && made == 0; ++target)
    if (wanted[target] >= 0)
      made = posix_spawn_file_actions_adddup2(&actions, wanted[target], target);
  if (made == 0) made = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (made == 0 && launch.workingDirectory && launch.workingDirectory[0])
    made = posix_spawn_file_actions_addchdir_np(&actions, launch.workingDirectory);
  // The application may hold SIGCHLD back at this moment; the program must
  // start with the usual mask.
  sigset_t none;
  sigemptyset(&none);
  if (made == 0) made = posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (launch.ownProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    if (made == 0) made = posix_spawnattr_setpgroup(&attributes, 0);
  }
  if (made == 0) made = posix_spawnattr_setflags(&attributes, flags);

  char* const alone[2] = {const_cast<char*>(launch.path), nullptr};
  char* const* argv = launch.argv ? launch.argv : alone;
  pid_t pid = -1;
  int failure = made;
  if (made == 0)
    failure = posix_spawn(&pid, launch.path, &actions, &attributes, argv,
                          launch.envp ? launch.envp : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failure == 0) return pid;
  // Out of processes or memory: nothing was started.
  if (failure == EAGAIN || failure == ENOMEM) return -1;
  // The program (or its folder) was refused: report it as the child would.
  return SpawnFailedChild(launch, failure);
}

void KillChildGroup(pid_t pid, bool group) {
  if (pid <= 0) return;
  // The group's id is the child's own; a group already gone leaves the
  // child itself to end.
  if (!group || kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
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
  if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) return 0;
  return SInt32(n);
}

bool MakeWritesNonBlocking(int fd) {
  const int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void AwaitChildPipes(int inputFd, int outputFd, int errorFd, SInt32 milliseconds) {
  struct pollfd p[3];
  nfds_t n = 0;
  if (inputFd >= 0) p[n++] = {inputFd, POLLOUT, 0};
  if (outputFd >= 0) p[n++] = {outputFd, POLLIN, 0};
  if (errorFd >= 0) p[n++] = {errorFd, POLLIN, 0};
  if (n > 0) poll(p, n, milliseconds);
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
