/*
 * Connects the resource listeners to the process table through hooks, then creates the registry
 * and icon list that StopResourceListening later frees.
 */
#include "shell/ResourceListening.h"

#include "framework/core/ResListeners.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace shell {

void StartResourceListening() {
  ResListenerHooks& hooks = CurrentResListenerHooks();
  hooks.currentProcess = [] {
    const taskuser* context = CurrentProcessRecord();
    // Code running outside a process is reported as slot 0.
    return context ? context->slot : SInt16(0);
  };
  hooks.processCount = GetContextCount;
  // EndProcess marks the slot held twice while it runs its steps.
  hooks.processEnded = [](SInt16 slot) {
    const TaskUserBasic* context = GetContextSlot(slot);
    // An empty slot counts as ended too.
    return !context || context->ended || context->held > 1;
  };
  MakeResListenerRegistry();
  MakeIconList();
}

void StopResourceListening() { DisposeResListeners(); }

}  // namespace shell
