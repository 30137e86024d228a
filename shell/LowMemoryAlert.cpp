/*
 * Asks one modal question while the scheduler holds every process but the caller, then puts the
 * hold, the front process and the nesting count back. It must run in the process that is to go on,
 * since that process's number becomes the hold.
 */
#include "shell/LowMemoryAlert.h"

#include "platform/Responder.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"

namespace shell {

void ShowLowMemoryAlert() {
  // Saved and not simply cleared afterwards, so that a hold already in force outlasts the alert.
  const UInt8 savedWithoutLimit = Scheduler().holdWithoutLimit;
  const SInt16 savedHold = Scheduler().holdProcess;
  const SInt16 savedFront = GetFrontProcessNumber();
  Scheduler().holdWithoutLimit = 1;
  Scheduler().holdProcess = GetCurrentProcessNumber();
  SetFrontProcessNumber(0);
  ++ModalNestingCount;
  platform::Question q;
  q.kind = platform::QuestionKind::kModalDialog;
  q.source = "DLOG 900";
  q.texts = {
      "Memory is very low: the emergency reserve has been released. Quit and give the server "
      "more memory."};
  q.defaultItem = kLowMemoryAlertOKItem;
  // Only its OK item (or a cancelled answer) ends the dialog; another item
  // leaves it up, asking again.
  for (;;) {
    const platform::Answer a = platform::Ask(q);
    if (a.result != noErr || a.item == kLowMemoryAlertOKItem) break;
  }
  --ModalNestingCount;
  SetFrontProcessNumber(savedFront);
  Scheduler().holdProcess = savedHold;
  Scheduler().holdWithoutLimit = savedWithoutLimit;
}

}  // namespace shell
