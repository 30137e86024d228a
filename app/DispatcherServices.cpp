/*
 * Connects command execution, semaphore upkeep and the system beep by filling hooks that other
 * layers call later. Installing only stores the functions; each runs when its step or command
 * comes up.
 */
#include "app/DispatcherServices.h"

#include "language/core/CommandDispatcher.h"
#include "language/core/InlineCommands.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessTable.h"
#include "shell/Semaphores.h"
#include "shell/TaskUser.h"

namespace app {

void InstallDispatcherServices() {
  language::BuiltinCommandSteps().execute = language::ExecuteCommandByNumber;
  shell::SetStartupStep(shell::StartupStep::kCreateSemaphoreList,
                        [] { shell::CreateSemaphoreList(); });
  shell::SetProcessEndStep(shell::ProcessEndStep::kReleaseSemaphores,
                           [](shell::taskuser* context, SInt16) {
                             // Without a context there is no process number to release for, so
                             // nothing happens; the second argument is ignored.
                             if (context) shell::ReleaseProcessSemaphores(context->processNumber);
                           });
  shell::SetQuitStep(shell::QuitStep::kEmptySemaphoreList,
                     [](bool) { shell::EmptySemaphoreList(); });
  language::InlineCommandSeams().beep = [](SInt16 duration) { SysBeep(duration); };
  language::InlineCommandSeams().menuBarHeight = [] { return GetMBarHeight(); };
  // The process number is read at each call, not at installation, so the release applies to
  // whichever process is current then.
  language::InlineCommandSeams().releaseSemaphore = [](ConstStr255Param name) {
    // A semaphore the process does not hold stays as it is.
    shell::ReleaseSemaphore(name, shell::GetCurrentProcessNumber());
  };
}

}  // namespace app
