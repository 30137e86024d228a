#include "platform/SyncWorker.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Events.h"

namespace platform {
namespace {

struct QueuedSync {
  SyncJob job = 0;
  int fd = -1;
  bool full = false;
};

// Everything the thread and the callers share, under `lock`.
struct SyncQueue {
  std::mutex lock;
  std::condition_variable work;   // a job was queued or the hold lifted
  std::condition_variable ended;  // a job ended
  std::deque<QueuedSync> queue;
  std::map<SyncJob, int> results;  // ended jobs: their errno
  SyncJob running = 0;             // the job the thread is syncing
  SyncJob next = 1;
  bool held = false;
  bool threadStarted = false;
  // A child forked while its parent's thread ran syncs on the caller's
  // thread: a thread started there may block for ever on an allocator lock
  // that the parent's thread held at the fork.
  bool inlineOnly = false;
  pid_t owner = 0;  // the process whose thread serves this queue
};

// Leaked on purpose: the thread may still wait on it while the program's
// statics are destroyed, and a forked child must not touch the mutex the
// parent's thread may have held at the fork.
SyncQueue* gSyncQueue = nullptr;

int RunSync(int fd, bool full) {
  int err = 0;
  if ((full ? fsync(fd) : fdatasync(fd)) != 0) err = errno;
  close(fd);
  return err;
}

void Serve(SyncQueue* q) {
  std::unique_lock<std::mutex> hold(q->lock);
  for (;;) {
    q->work.wait(hold, [q] { return !q->held && !q->queue.empty(); });
    QueuedSync s = q->queue.front();
    q->queue.pop_front();
    q->running = s.job;
    hold.unlock();
    const int err = RunSync(s.fd, s.full);
    hold.lock();
    q->running = 0;
    q->results[s.job] = err;
    q->ended.notify_all();
    // The main loop takes the result in its next pass.
    CurrentEventSource().Wake();
  }
}

// Set in a child as it is forked: its queue is made afresh at the next call.
// Asked on every call (the main loop asks whether a sync ended once a pass
// and at every save's wait), so it spares a getpid each time.
volatile bool gForkedSinceQueue = false;
void NoteForked() { gForkedSinceQueue = true; }

SyncQueue& Queue() {
  if (gSyncQueue && !gForkedSinceQueue) return *gSyncQueue;
  static const bool watching = pthread_atfork(nullptr, nullptr, NoteForked) == 0;
  gForkedSinceQueue = !watching;  // without the handler, getpid decides each time
  const pid_t self = getpid();
  if (!gSyncQueue || gSyncQueue->owner != self) {
    const bool parentHadThread =
        gSyncQueue && (gSyncQueue->threadStarted || gSyncQueue->inlineOnly);
    gSyncQueue = new SyncQueue;
    gSyncQueue->owner = self;
    gSyncQueue->inlineOnly = parentHadThread;
  }
  return *gSyncQueue;
}

}  // namespace

SyncJob QueueDescriptorSync(int fd, bool full) {
  SyncQueue& q = Queue();
  if (q.inlineOnly) {
    const int err = RunSync(fd, full);
    std::lock_guard<std::mutex> hold(q.lock);
    const SyncJob job = q.next++;
    q.results[job] = err;
    return job;
  }
  std::lock_guard<std::mutex> hold(q.lock);
  if (!q.threadStarted) {
    std::thread(Serve, &q).detach();
    q.threadStarted = true;
  }
  const SyncJob job = q.next++;
  q.queue.push_back(QueuedSync{job, fd, full});
  q.work.notify_one();
  return job;
}

SyncJob EndedDescriptorSync(int errnoValue) {
  SyncQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  const SyncJob job = q.next++;
  q.results[job] = errnoValue;
  return job;
}

bool DescriptorSyncEnded(SyncJob job) {
  SyncQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  return q.results.count(job) != 0;
}

int FinishDescriptorSync(SyncJob job) {
  SyncQueue& q = Queue();
  std::unique_lock<std::mutex> hold(q.lock);
  for (auto it = q.queue.begin(); it != q.queue.end(); ++it) {
    if (it->job != job) continue;
    const QueuedSync s = *it;
    q.queue.erase(it);
    hold.unlock();
    return RunSync(s.fd, s.full);
  }
  if (q.running != job && q.results.count(job) == 0) return EINVAL;
  q.ended.wait(hold, [&q, job] { return q.results.count(job) != 0; });
  const int err = q.results[job];
  q.results.erase(job);
  return err;
}

}  // namespace platform

namespace platform::sim {

void HoldDescriptorSyncs(bool hold) {
  SyncQueue& q = Queue();
  std::lock_guard<std::mutex> lock(q.lock);
  q.held = hold;
  q.work.notify_one();
}

SInt64 UnfinishedDescriptorSyncs() {
  SyncQueue& q = Queue();
  std::lock_guard<std::mutex> lock(q.lock);
  return SInt64(q.queue.size() + q.results.size()) + (q.running ? 1 : 0);
}

SInt64 DescriptorSyncsInFlight() {
  SyncQueue& q = Queue();
  std::lock_guard<std::mutex> lock(q.lock);
  return SInt64(q.queue.size()) + (q.running ? 1 : 0);
}

}  // namespace platform::sim
