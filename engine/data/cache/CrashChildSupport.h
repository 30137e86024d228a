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

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <set>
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

// The same at its n-th step that changes a file or a folder or makes one
// durable (platform::sim::EndProcessAfterChanges): the points between a
// rename, a folder's sync and the next write.
inline void EndChildAfterChanges(SInt32 n, CrashMode mode) {
  if (n > 0) platform::sim::EndProcessAfterChanges(n, mode, UInt32(n) * 2654435761u);
}

// Whether the matrices run every crash point (Q7_CRASH_MATRIX=full), as the
// changes that touch durability do before they land; otherwise each runs a
// sample drawn anew at every run, so that over many runs every point is hit.
inline bool CrashMatrixRunsEveryPoint() {
  const char* how = std::getenv("Q7_CRASH_MATRIX");
  return how && std::string(how) == "full";
}

// The seed of the samples: Q7_TEST_SEED where it is set (./test.sh sets it
// and prints it, and setting it again draws the same points), otherwise a
// new one at each run.
inline UInt32 CrashSampleSeed() {
  static const UInt32 seed = [] {
    if (const char* given = std::getenv("Q7_TEST_SEED"); given && *given)
      return UInt32(std::strtoul(given, nullptr, 10));
    return UInt32(std::random_device{}());
  }();
  return seed;
}

// The crash points of first..last a matrix runs, ascending. Sampled: the
// first and the last, those in failedBefore (points that once failed, kept
// at the call), and one drawn from each of at least 16 equal runs of points
// (a quarter of them in larger matrices), so that the sample spreads over
// the whole workload. Prints what it chose and how to draw it again.
inline std::vector<SInt32> CrashPointsToRun(const std::string& matrix, CrashMode mode, SInt32 first,
                                            SInt32 last,
                                            const std::vector<SInt32>& failedBefore = {}) {
  std::vector<SInt32> points;
  const SInt32 count = last - first + 1;
  if (count <= 0) return points;
  const SInt32 runs = std::min<SInt32>(count, std::max<SInt32>(16, count / 4));
  if (CrashMatrixRunsEveryPoint() || runs == count) {
    for (SInt32 n = first; n <= last; ++n) points.push_back(n);
    return points;
  }
  const UInt32 seed = CrashSampleSeed();
  // Each matrix and mode draws its own points from the one seed.
  std::mt19937 draw(seed ^ UInt32(std::hash<std::string>{}(matrix + CrashModeName(mode))));
  std::set<SInt32> chosen{first, last};
  for (SInt32 n : failedBefore)
    if (n >= first && n <= last) chosen.insert(n);
  for (SInt32 run = 0; run < runs; ++run) {
    const SInt32 from = first + SInt32(SInt64(run) * count / runs);
    const SInt32 to = first + SInt32(SInt64(run + 1) * count / runs) - 1;
    chosen.insert(from + SInt32(draw() % UInt32(to - from + 1)));
  }
  points.assign(chosen.begin(), chosen.end());
  std::cout << "crash matrix " << matrix << ", " << CrashModeName(mode) << ": a sample of "
            << points.size() << " of " << count << " crash points, seed " << seed
            << " (Q7_TEST_SEED=" << seed
            << " draws it again, Q7_CRASH_MATRIX=full runs every point)\n";
  return points;
}

// The line every matrix prints: how many crash points it ran, in which mode.
inline void PrintCrashPoints(const std::string& matrix, CrashMode mode, SInt64 points) {
  std::cout << "crash matrix " << matrix << ", " << CrashModeName(mode) << ": " << points
            << " crash points\n";
}

// Runs a matrix at the crash points of first..last that CrashPointsToRun
// chooses: atPoint(n) runs the workload ended after its n-th write, reopens,
// checks, and answers the step the reopened files hold. Stops at the first
// point that failed; otherwise prints and records the count of points run.
// Answers how many different steps the crashes left, so a matrix that ran
// every point (CrashMatrixRunsEveryPoint) can tell that they fell between
// many.
template <class AtPoint>
int CrashAtPoints(const std::string& matrix, CrashMode mode, SInt32 first, SInt32 last,
                  AtPoint atPoint, const std::vector<SInt32>& failedBefore = {}) {
  int distinct = 0, previous = -2;
  const std::vector<SInt32> points = CrashPointsToRun(matrix, mode, first, last, failedBefore);
  for (SInt32 n : points) {
    SCOPED_TRACE("ended after write " + std::to_string(n));
    const int held = atPoint(n);
    if (held != previous) ++distinct, previous = held;
    if (::testing::Test::HasFailure()) return distinct;
  }
  PrintCrashPoints(matrix, mode, SInt64(points.size()));
  ::testing::Test::RecordProperty("crash_points", int(points.size()));
  return distinct;
}

// The same over every write of a workload of `points` writes.
template <class AtPoint>
int CrashAtEveryWrite(const std::string& matrix, CrashMode mode, SInt32 points, AtPoint atPoint,
                      const std::vector<SInt32>& failedBefore = {}) {
  return CrashAtPoints(matrix, mode, 1, points, atPoint, failedBefore);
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
