#include "plugins/host/HostSemaphores.h"

#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Semaphores.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

// The process a 602 or 603 call names: 0 is the running one unless it is
// ending; anything not a live, not ending process is refused (0 here).
SInt16 SemaphoreProcess(SInt32 requested) {
  SInt32 n = requested;
  if (n == 0) n = shell::GetCurrentProcessNumber();
  if (n < 1 || n > shell::GetProcessCount() || !shell::IsProcessAlive(SInt16(n))) return 0;
  const shell::taskuser* context = shell::GetProcessContext(SInt16(n));
  if (context != nullptr && context->ended != 0) return 0;
  return SInt16(n);
}

// The process a 602 or 603 call may act for; 0, with the refusal answered
// (-1 without a semaphore list, -2 for a process it cannot name), when none.
SInt16 SemaphoreCaller(SInt32 selector, HostParamBlock* block) {
  if (!shell::SemaphoreList().exists) {
    if (selector == 602) block->longs[0] = 1;
    block->error = -1;
    return 0;
  }
  const SInt16 process = SemaphoreProcess(block->longs[1]);
  if (process == 0) {
    block->longs[0] = 1;
    block->error = -2;
  }
  return process;
}

}  // namespace

void ServeSemaphoreSelector(SInt32 selector, HostParamBlock* block) {
  switch (selector) {
    case 602: {
      const SInt16 process = SemaphoreCaller(selector, block);
      if (process == 0) return;
      block->longs[0] = shell::TakeSemaphoreForClient(block->text, 0, process);
      block->error = 0;
      return;
    }
    case 603: {
      const SInt16 process = SemaphoreCaller(selector, block);
      if (process == 0) return;
      shell::ReleaseSemaphoreForClient(block->text, process);
      block->error = 0;
      return;
    }
    case 604:
      if (!shell::SemaphoreList().exists) {
        block->longs[1] = 0;
        block->error = -1;
        return;
      }
      block->longs[1] = shell::TestSemaphoreForClient(block->text);
      block->error = 0;
      return;
    default: return;
  }
}

void ServeTakeSemaphore(HostParamBlock* block) {
  if (!shell::SemaphoreList().exists) {
    block->longs[0] = 1;
    block->error = -1;
    return;
  }
  block->longs[0] = shell::TakeNamedSemaphore(block->text, block->longs[1]) ? 1 : 0;
}

}  // namespace plugins
