// The language's named semaphores: one program-wide list of semaphores, each
// with the process that holds it and the processes waiting for it in the
// order they asked. Start-up creates the list, the end of a process releases
// what the process holds, and quitting empties the list. Taking and testing a
// semaphore are the language commands'; they build on FindSemaphore and
// NewSemaphore.
//
// Releasing hands the semaphore to its first waiter, which is woken; with
// none waiting the semaphore is deleted. A process never releases a
// semaphore another process holds.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace shell {

// The longest name kept; longer names are cut.
inline constexpr size_t kSemaphoreNameLength = 31;

struct Semaphore {
  std::string name;
  SInt16 holder = 0;           // process number
  std::deque<SInt16> waiters;  // process numbers, first to ask first
};

struct SemaphoreListState {
  bool exists = false;
  std::vector<Semaphore> semaphores;
};
SemaphoreListState& SemaphoreList();

void CreateSemaphoreList();
// Deletes every semaphore and the list.
void EmptySemaphoreList();
// The semaphore of that name (cut to the longest name); null when none or
// when there is no list.
Semaphore* FindSemaphore(ConstStr255Param name);
// A new semaphore held by `holder`; null when there is no list or the name
// is taken.
Semaphore* NewSemaphore(ConstStr255Param name, SInt16 holder);
// Releases the named semaphore when `process` holds it; false otherwise.
bool ReleaseSemaphore(ConstStr255Param name, SInt16 process);
// Releases every semaphore the process holds and takes it off every waiting
// list: the end of a process.
void ReleaseProcessSemaphores(SInt16 process);

// The client requests' forms. Take: 0 when `process` holds the semaphore
// at the end (made for it when nobody held it, or already its own), 1 when
// another process still holds it or there is no list. With ticks above 0 the
// process waits in line for at most that many ticks, yielding, and is woken
// when a release hands it the semaphore.
SInt16 TakeSemaphoreForClient(ConstStr255Param name, SInt32 ticks, SInt16 process);
// The holder's process number, 0 when the semaphore does not exist.
SInt16 TestSemaphoreForClient(ConstStr255Param name);
// Releases it when `process` holds it; anything else is left alone.
void ReleaseSemaphoreForClient(ConstStr255Param name, SInt16 process);

// The language's forms, for the running process; the name is cut to the
// longest name without splitting a two-byte character. Take: true when
// another process still holds the semaphore (or there is no list) after
// waiting up to the ticks, false when the running process holds it now.
bool TakeNamedSemaphore(ConstStr255Param name, SInt32 ticks);
// True when a semaphore of that name exists and has a holder.
bool TestNamedSemaphore(ConstStr255Param name);

void ResetSemaphoresForTests();

}  // namespace shell
