// One thread of the platform's own that runs fsync and fdatasync on
// descriptors, so that the thread serving every client never waits for the
// disk. It touches nothing but the descriptors it is given: the callers'
// structures stay on the main thread, and the hand-off is one mutex and two
// condition variables. Callers sync forks (FSStartForkSync below, written
// with the File Manager in Files.cpp); the descriptor queue under it is the
// part that knows threads.
//
// A forked child starts afresh: the parent's thread does not exist there.
// When the parent had one, the child syncs on the caller's thread instead
// (the ticket has ended when it is given): a thread started in that child
// could wait for ever on an allocator lock the parent's thread held at the
// fork. A child of a parent without the thread gets a thread of its own.
#pragma once

#include "platform/MacTypes.h"

// FSFlushFork and FSFlushForkData on the platform's own sync thread, for a
// caller that must not stop every client while the disk works. It starts the
// fork's sync (fsync when `full`, else fdatasync) and returns at once with a
// ticket; the fork may be written and even closed meanwhile: the sync covers
// at least every byte written before the call. The main loop's event wait is
// woken when it ends. FSForkSyncEnded says whether it has; FSFinishForkSync
// gives its result as FSFlushFork or FSFlushForkData would have (ioErr, also
// for a failure FlushVolumes met on the fork first), waiting when it is still
// running, and forgets the ticket: every ticket is finished exactly once.
// For the power-loss hooks of Files.h the sync happens when it starts: an
// injected failure, or the bytes it makes durable, are settled then.
using ForkSyncTicket = UInt64;
[[nodiscard]] OSErr FSStartForkSync(SInt16 refNum, bool full, ForkSyncTicket* ticket);
bool FSForkSyncEnded(ForkSyncTicket ticket);
[[nodiscard]] OSErr FSFinishForkSync(ForkSyncTicket ticket);

namespace platform {

using SyncJob = UInt64;

// Queues a sync of fd (fsync when `full`, else fdatasync); the queue owns fd
// from now on and closes it once synced. Wakes the main loop's event wait
// when the sync has ended.
SyncJob QueueDescriptorSync(int fd, bool full);
// A job that has already ended with `errnoValue` (0 for success), for a
// result known before any sync ran.
SyncJob EndedDescriptorSync(int errnoValue);
// True once the job has ended.
bool DescriptorSyncEnded(SyncJob job);
// The job's errno (0 for success), waiting for it when it is still running;
// a job the thread has not taken yet runs here at once. The job is then
// forgotten: each is finished once. EINVAL for an unknown job.
int FinishDescriptorSync(SyncJob job);

}  // namespace platform

namespace platform::sim {

// While held, the thread takes no new job, so a test can look at a caller
// whose sync has not ended; FinishDescriptorSync still runs a held job on
// its own thread. Releasing lets the thread go on.
void HoldDescriptorSyncs(bool hold);
// Jobs queued and not yet finished.
SInt64 UnfinishedDescriptorSyncs();
// Jobs queued or running on the thread: 0 once every job given to it has
// ended (its result may still wait to be finished).
SInt64 DescriptorSyncsInFlight();

}  // namespace platform::sim
