/*
 * Keeps named semaphores that processes take, wait for and release, in one list shared by the
 * whole program. An entry exists only while somebody holds the name: taking a free name creates
 * it, and releasing it passes it to the longest waiter or deletes it. A waiter sleeps through
 * DelayProcess and YieldProcess and, on waking, looks at the holder field to learn whether it was
 * given the semaphore. Nothing can be found or created until CreateSemaphoreList has run.
 */
#include "shell/Semaphores.h"

#include <algorithm>
#include <cstring>

#include "framework/system/PStrings.h"
#include "platform/Clock.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

namespace shell {

namespace {

// The first byte of the name is its length. Longer names are cut, so two names that differ only
// after kSemaphoreNameLength bytes mean the same semaphore.
std::string SemaphoreKey(ConstStr255Param name) {
  const size_t length = std::min<size_t>(name[0], kSemaphoreNameLength);
  return std::string(reinterpret_cast<const char*>(name + 1), length);
}

// Hands the semaphore at `index` to its first waiter (woken) or deletes it.
void HandOver(SemaphoreListState& list, size_t index) {
  Semaphore& semaphore = list.semaphores[index];
  if (semaphore.waiters.empty()) {
    list.semaphores.erase(list.semaphores.begin() + static_cast<std::ptrdiff_t>(index));
    return;
  }
  // The new holder is set before it runs, so no other process can take the name in between.
  semaphore.holder = semaphore.waiters.front();
  semaphore.waiters.pop_front();
  DelayProcess(semaphore.holder, 0);
}

}  // namespace

SemaphoreListState& SemaphoreList() {
  static SemaphoreListState state;
  return state;
}

void CreateSemaphoreList() { SemaphoreList().exists = true; }

void EmptySemaphoreList() { SemaphoreList() = {}; }

// The pointer is good only until an entry is added or erased, as either can move the others; do
// not keep it across a yield.
Semaphore* FindSemaphore(ConstStr255Param name) {
  SemaphoreListState& list = SemaphoreList();
  if (!list.exists) return nullptr;
  const std::string key = SemaphoreKey(name);
  for (Semaphore& semaphore : list.semaphores) {
    if (semaphore.name == key) return &semaphore;
  }
  return nullptr;
}

Semaphore* NewSemaphore(ConstStr255Param name, SInt16 holder) {
  SemaphoreListState& list = SemaphoreList();
  if (!list.exists || FindSemaphore(name)) return nullptr;
  list.semaphores.push_back(Semaphore{SemaphoreKey(name), holder, {}});
  return &list.semaphores.back();
}

bool ReleaseSemaphore(ConstStr255Param name, SInt16 process) {
  SemaphoreListState& list = SemaphoreList();
  Semaphore* semaphore = FindSemaphore(name);
  if (!semaphore || semaphore->holder != process) return false;
  // The entries lie next to each other in memory, so the pointer difference is the index.
  HandOver(list, static_cast<size_t>(semaphore - list.semaphores.data()));
  return true;
}

void ReleaseProcessSemaphores(SInt16 process) {
  SemaphoreListState& list = SemaphoreList();
  if (!list.exists) return;
  // The process leaves the queues first, so that a hand-over below cannot choose it as the next
  // holder.
  for (Semaphore& semaphore : list.semaphores) {
    std::erase(semaphore.waiters, process);
  }
  // Runs backwards because HandOver may erase entry i, which shifts only the entries after it, and
  // those are done.
  for (size_t i = list.semaphores.size(); i-- > 0;) {
    if (list.semaphores[i].holder == process) HandOver(list, i);
  }
}

// Returns 0 when the process holds the semaphore and 1 when it does not. Taking one it already
// holds succeeds without counting, so a single release frees it.
SInt16 TakeSemaphoreForClient(ConstStr255Param name, SInt32 ticks, SInt16 process) {
  if (!SemaphoreList().exists) return 1;
  Semaphore* semaphore = FindSemaphore(name);
  if (semaphore == nullptr) return NewSemaphore(name, process) != nullptr ? 0 : 1;
  if (semaphore->holder == process) return 0;
  if (ticks <= 0) return 1;
  semaphore->waiters.push_back(process);
  // Tick arithmetic modulo 2^32: the wait ends when the elapsed ticks reach
  // the limit, whatever the counter's value.
  const UInt32 start = ::TickCount();
  for (;;) {
    // The list may have moved while the process slept: look it up again.
    semaphore = FindSemaphore(name);
    if (semaphore == nullptr || semaphore->holder == process) break;
    const UInt32 elapsed = ::TickCount() - start;
    if (elapsed >= UInt32(ticks)) break;
    // Sleeps only for what is left: with a limit of 60, a process woken after 20 ticks sleeps 40
    // more.
    DelayProcess(process, SInt32(UInt32(ticks) - elapsed));
    YieldProcess();
  }
  // Cancels what may be left of the last delay after an early wake.
  DelayProcess(process, 0);
  if (semaphore == nullptr) {
    // Emptied or released away while waiting: nobody holds it now.
    return NewSemaphore(name, process) != nullptr ? 0 : 1;
  }
  if (semaphore->holder == process) return 0;
  // Time ran out. Left in the queue, the process could later be handed a semaphore it no longer
  // waits for.
  std::erase(semaphore->waiters, process);
  return 1;
}

SInt16 TestSemaphoreForClient(ConstStr255Param name) {
  const Semaphore* semaphore = FindSemaphore(name);
  return semaphore != nullptr ? semaphore->holder : SInt16(0);
}

void ReleaseSemaphoreForClient(ConstStr255Param name, SInt16 process) {
  (void)ReleaseSemaphore(name, process);
}

namespace {

void CutSemaphoreName(ConstStr255Param name, Str255 cut) {
  // Copies the length byte too, hence the 1; at most 256 bytes, which a Str255 holds.
  std::memcpy(cut, name, size_t(name[0]) + 1);
  if (cut[0] > kSemaphoreNameLength) TruncatePString(cut, SInt16(kSemaphoreNameLength));
}

}  // namespace

// True means the semaphore was not obtained. Negative ticks count as 0, which tries once without
// waiting.
bool TakeNamedSemaphore(ConstStr255Param name, SInt32 ticks) {
  Str255 cut;
  CutSemaphoreName(name, cut);
  return TakeSemaphoreForClient(cut, ticks < 0 ? 0 : ticks, GetCurrentProcessNumber()) != 0;
}

// True while any process holds the name, the calling one included.
bool TestNamedSemaphore(ConstStr255Param name) {
  Str255 cut;
  CutSemaphoreName(name, cut);
  return TestSemaphoreForClient(cut) != 0;
}

void ResetSemaphoresForTests() { SemaphoreList() = {}; }

}  // namespace shell
