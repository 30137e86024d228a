// Test support: runs a body in a process of its own, as the server's
// listener runs the opening, on a fresh scheduler driven by the test's
// manual clock.
#pragma once

#include <functional>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

namespace apptest {

class OpeningProcess {
 public:
  explicit OpeningProcess(platform::ManualClock& clock) : source_(clock) {
    platform::SetEventSource(&source_);
    platform::sim::ResetEvents();
    shell::InitScheduler();
  }
  ~OpeningProcess() {
    shell::DisposeProcessTable();
    shell::ResetProcessContextTable();
    platform::SetEventSource(nullptr);
  }
  OpeningProcess(const OpeningProcess&) = delete;
  OpeningProcess& operator=(const OpeningProcess&) = delete;

  // Runs body in a new process to its end; false when it did not end.
  bool Run(std::function<void()> body) {
    static std::function<void()> sBody;
    static bool sDone;
    sBody = std::move(body);
    sDone = false;
    static const unsigned char kName[] = "\010Listener";
    const SInt16 process = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          sBody();
          sDone = true;
          if (shell::taskuser* self = shell::CurrentProcessRecord()) shell::EndProcess(self->slot);
          shell::ExitCurrentProcess();
        },
        1, 512 * 1024, kName, 0, shell::kDefaultProcessKind);
    for (int pass = 0; process != 0 && pass < 1000 && !sDone; ++pass) shell::RunMainLoopPass(0);
    return sDone;
  }

 private:
  platform::sim::ManualEventSource source_;
};

}  // namespace apptest
