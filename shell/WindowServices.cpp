#include "shell/WindowServices.h"

#include "platform/Log.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {
WindowServices gNoWindows;
WindowServices* gServices = nullptr;

SInt16 ProcessOneIfAlive() { return IsProcessAlive(1) ? 1 : 0; }
}  // namespace

SInt16 WindowServices::RouteEventToProcess(const EventRecord& event) {
  switch (event.what) {
    case kHighLevelEvent: return 1;
    case keyDown:
    case autoKey: return ProcessOneIfAlive();
    default: return 0;
  }
}

SInt16 WindowServices::GetMenuOwnerProcess(bool) { return ProcessOneIfAlive(); }

// Named as the process list and the clients name it: by its context's
// number, not by the fiber's entry (they differ once a context runs on the
// main fiber).
void WindowServices::ReportStackOverflow() {
  const taskuser* process = CurrentProcessRecord();
  platform::Logf(platform::LogLevel::kError, "process %d ended: its stack overflowed",
                 process != nullptr ? process->slot : GetCurrentProcessNumber());
}

WindowServices& CurrentWindowServices() { return gServices ? *gServices : gNoWindows; }
void SetWindowServices(WindowServices* services) { gServices = services; }

}  // namespace shell
