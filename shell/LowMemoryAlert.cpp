#include "shell/LowMemoryAlert.h"

#include "platform/Log.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"

namespace shell {

void ShowLowMemoryAlert() {
  const UInt8 savedWithoutLimit = Scheduler().holdWithoutLimit;
  const SInt16 savedHold = Scheduler().holdProcess;
  const SInt16 savedFront = GetFrontProcessNumber();
  Scheduler().holdWithoutLimit = 1;
  Scheduler().holdProcess = GetCurrentProcessNumber();
  SetFrontProcessNumber(0);
  ++ModalNestingCount;
  // Dialog 900 has a single button; a headless server has nobody to press it,
  // so the alert goes to the log, where an operator sees it.
  platform::Log(platform::LogLevel::kError,
                "Memory is very low: the emergency reserve has been released. Quit and give "
                "the server more memory.");
  --ModalNestingCount;
  SetFrontProcessNumber(savedFront);
  Scheduler().holdProcess = savedHold;
  Scheduler().holdWithoutLimit = savedWithoutLimit;
}

}  // namespace shell
