// Child processes: the POSIX side of running an external program with its
// standard input, output and error on pipes. The framework's launcher decides
// what to run and when to yield; this module only makes pipes, forks and
// spawns, reads and writes without blocking, and collects the exit status.
// Children are made with posix_spawn, which does not copy the application's
// page tables as a fork would.
//
// Descriptors are plain ints, -1 when closed. Reads and writes hold SIGCHLD
// back for their duration so that a child's exit does not interrupt them.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/MacTypes.h"

namespace platform {

// Makes a pipe: fds[0] the read end, fds[1] the write end, both close-on-exec.
// With nonBlockingRead the read end answers "nothing yet" instead of waiting.
// False (fds both -1) when the system refuses.
bool MakeChildPipe(int fds[2], bool nonBlockingRead);

// Closes *fd when it is open and sets it to -1.
void CloseDescriptor(int* fd);

// What the child is given. Descriptors of -1 are left alone (the child keeps
// the application's). Strings are UTF-8; argv and envp are nil-terminated.
struct ChildLaunch {
  const char* path = nullptr;              // the program, as given to exec
  char* const* argv = nullptr;             // nil: the vector is the path alone
  char* const* envp = nullptr;             // nil: the application's environment
  const char* workingDirectory = nullptr;  // nil or empty: the application's
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
  // The application's own ends, closed in the child before it runs.
  int parentEnds[3] = {-1, -1, -1};
  // The child leads a process group of its own, so that KillChildGroup
  // reaches whatever it starts in turn.
  bool ownProcessGroup = false;
};

// Starts the program. In the child every descriptor from 3 up is closed;
// when the program cannot be executed (or the folder cannot be entered) a
// child still answers: it writes "Error: [<path>] execv failed
// (<strerror>)\n" to the child's standard error and exits with status 1.
// Answers the child's id, or -1 when no process can be made.
pid_t SpawnChild(const ChildLaunch& launch);

// One read of up to size bytes: the count read; 0 when the (non-blocking)
// pipe has nothing yet; -1 at end of file or on an error.
SInt32 ReadChildPipe(int fd, void* buffer, SInt32 size);

// One write of count bytes; what write answers (-1 on an error, also when
// the child has closed its input: no SIGPIPE reaches the application; 0 when
// a non-blocking pipe is full).
SInt32 WriteChildPipe(int fd, const void* bytes, SInt32 count);

// Makes writes to the pipe end answer "full" instead of waiting.
bool MakeWritesNonBlocking(int fd);

// Waits until the input pipe can take bytes, one of the outputs has
// something (or is closed), or `milliseconds` pass. Descriptors of -1 are
// left out.
void AwaitChildPipes(int inputFd, int outputFd, int errorFd, SInt32 milliseconds);

// Waits until the pipe has something to read, is closed by the writer, or
// `milliseconds` pass, whichever comes first. For callers that have no other
// work to yield to: it returns as soon as the child acts.
void AwaitChildPipe(int fd, SInt32 milliseconds);

// Ends a child at once (SIGKILL), with its whole process group when it was
// started with ownProcessGroup. The child still has to be collected.
void KillChildGroup(pid_t pid, bool group);

// Collects a child that has ended. 1: it has, *status holds its wait status
// (0 for an exit with status 0); 0: still running (only when !block); -1:
// no such child.
int ReapChild(pid_t pid, bool block, int* status);

// The first entry of the application's environment that starts with one of
// the prefixes (for example "PATH=" or "path="); nil when none does.
const char* FindEnvironmentEntry(const char* prefix1, const char* prefix2);

// Whether a POSIX path names an existing regular file (links followed).
bool IsRegularFilePath(const char* path);

}  // namespace platform
