// One case of a crash matrix: a forked child runs a scripted workload, which
// may end it at any write, and reports its progress as fixed-size messages
// through a pipe; the parent collects them until the pipe closes. Every
// matrix runs in both crash modes: the process dies (the kernel keeps what
// was written) or the machine loses power (what was not synced may be lost
// or torn). Header only: it is linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/Files.h"

using platform::sim::CrashMode;

// The modes a matrix is instantiated with, and their names in test names.
inline constexpr CrashMode kCrashModes[] = {CrashMode::kProcessDeath, CrashMode::kPowerLoss};
inline std::string CrashModeName(CrashMode mode) {
  return mode == CrashMode::kPowerLoss ? "PowerLoss" : "ProcessDeath";
}

// Arms the end of the child at its n-th write from now (0: never). A power
// loss draws what it keeps of each unsynced write from a seed that follows
// n, so every point loses differently and every run the same way.
inline void EndChildAfterWrites(SInt32 n, CrashMode mode) {
  if (n > 0) platform::sim::EndProcessAfterWrites(n, mode, UInt32(n) * 2654435761u);
}

// The line every matrix prints: how many crash points it ran, in which mode.
inline void PrintCrashPoints(const std::string& matrix, CrashMode mode, SInt64 points) {
  std::cout << "crash matrix " << matrix << ", " << CrashModeName(mode) << ": " << points
            << " crash points\n";
}

// Runs a matrix at every crash point 1..points: atPoint(n) runs the workload
// ended after its n-th write, reopens, checks, and answers the step the
// reopened files hold. Stops at the first point that failed; otherwise prints
// and records the count of points. Answers how many different steps the
// crashes left, so a matrix can tell that they fell between many.
template <class AtPoint>
int CrashAtEveryWrite(const std::string& matrix, CrashMode mode, SInt32 points, AtPoint atPoint) {
  int distinct = 0, previous = -2;
  for (SInt32 n = 1; n <= points; ++n) {
    SCOPED_TRACE("ended after write " + std::to_string(n));
    const int held = atPoint(n);
    if (held != previous) ++distinct, previous = held;
    if (::testing::Test::HasFailure()) return distinct;
  }
  PrintCrashPoints(matrix, mode, points);
  ::testing::Test::RecordProperty("crash_points", points);
  return distinct;
}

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

// The report of a child that counts its changes made durable: after each,
// a kChildDurable message with its number; at a normal end,
// kChildTotalWrites with the writes the whole workload made (the number of
// crash points).
enum DurableMessageKind : SInt32 { kChildDurable = 1, kChildTotalWrites = 2 };
struct DurableMessage {
  SInt32 kind;
  SInt32 value;
};
struct DurableOutcome {
  int lastDurable = 0;
  SInt32 totalWrites = -1;
  bool exitedNormally = false;
};
// noneDurable: lastDurable when no change was reported durable.
inline DurableOutcome CollectDurableOutcome(const ChildRun<DurableMessage>& run,
                                            int noneDurable = 0) {
  DurableOutcome out;
  out.lastDurable = noneDurable;
  for (const DurableMessage& m : run.messages) {
    if (m.kind == kChildDurable) out.lastDurable = m.value;
    if (m.kind == kChildTotalWrites) out.totalWrites = m.value;
  }
  out.exitedNormally = run.exitedNormally;
  return out;
}
