/*
 * Finds a process's drop record through its context, giving null for numbers below 1 and ended
 * processes.
 */
#include "shell/DropRecord.h"

#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace shell {

DropRecord* GetProcessDropRecord(SInt16 n) {
  taskuser* context = n > 0 ? GetProcessContext(n) : nullptr;
  return context != nullptr && !context->ended ? &context->dropRecord : nullptr;
}

}  // namespace shell
