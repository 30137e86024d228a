/*
 * Keeps one table of callbacks for each of the three sequences, plus a record of queries, all as
 * state shared by the whole program. Subsystems fill the slots through the setters, and the shell
 * later runs them one step at a time.
 */
#include "shell/ApplicationSteps.h"

#include <array>

namespace shell {
namespace {

// Each table takes its size from kCount, so kCount must stay last in its enum. The index is not
// checked: callers pass a real step.
std::array<StartupStepProc, size_t(StartupStep::kCount)> gStartup;
std::array<ProcessEndStepProc, size_t(ProcessEndStep::kCount)> gProcessEnd;
std::array<QuitStepProc, size_t(QuitStep::kCount)> gQuit;
ApplicationQueries gQueries;

}  // namespace

void SetStartupStep(StartupStep step, StartupStepProc proc) {
  gStartup[size_t(step)] = std::move(proc);
}
void SetProcessEndStep(ProcessEndStep step, ProcessEndStepProc proc) {
  gProcessEnd[size_t(step)] = std::move(proc);
}
void SetQuitStep(QuitStep step, QuitStepProc proc) { gQuit[size_t(step)] = std::move(proc); }

void RunStartupStep(StartupStep step) {
  if (auto& proc = gStartup[size_t(step)]) proc();
}
void RunProcessEndStep(ProcessEndStep step, taskuser* context, SInt16 slot) {
  if (auto& proc = gProcessEnd[size_t(step)]) proc(context, slot);
}
void RunQuitStep(QuitStep step, bool finalQuit) {
  if (auto& proc = gQuit[size_t(step)]) proc(finalQuit);
}

ApplicationQueries& CurrentApplicationQueries() { return gQueries; }

// The queries are overwritten in place, so a reference obtained earlier from
// CurrentApplicationQueries stays valid and sees the emptied members.
void ResetApplicationSteps() {
  for (auto& p : gStartup) p = nullptr;
  for (auto& p : gProcessEnd) p = nullptr;
  for (auto& p : gQuit) p = nullptr;
  gQueries = ApplicationQueries{};
}

}  // namespace shell
