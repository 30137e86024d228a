#include "app/HostEntryPoint.h"

#include <map>

#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

namespace app {
namespace {

std::map<SInt32, std::function<void(HostParamBlock*)>>& Selectors() {
  static std::map<SInt32, std::function<void(HostParamBlock*)>> selectors;
  return selectors;
}

bool ServeProcessCall(SInt32 selector, HostParamBlock* block) {
  switch (selector) {
    case kHostSelCurrentProcess: block->longs[0] = shell::GetCurrentProcessNumber(); return true;
    case kHostSelFrontProcess: block->longs[0] = shell::GetFrontProcessNumber(); return true;
    case kHostSelYieldOnce:
    case kHostSelYield: shell::YieldProcess(); return true;
    case kHostSelDelayProcess: {
      // longs[0] the process (0: the running one), longs[1] the ticks.
      const SInt16 n =
          block->longs[0] > 0 ? SInt16(block->longs[0]) : shell::GetCurrentProcessNumber();
      shell::DelayProcess(n, block->longs[1]);
      if (n == shell::GetCurrentProcessNumber()) shell::YieldProcess();
      return true;
    }
    default: return false;
  }
}

}  // namespace

void HostEntryPoint(SInt32 selector, HostParamBlock* block) {
  if (!block) return;
  block->internalCall = selector < 0;
  const SInt32 sel = selector < 0 ? -selector : selector;
  block->error = 0;
  if (ServeProcessCall(sel, block)) return;
  auto it = Selectors().find(sel);
  if (it == Selectors().end()) {
    block->error = -1;
    return;
  }
  it->second(block);
}

void SetHostSelector(SInt32 selector, std::function<void(HostParamBlock*)> serve) {
  if (serve)
    Selectors()[selector] = std::move(serve);
  else
    Selectors().erase(selector);
}

}  // namespace app
