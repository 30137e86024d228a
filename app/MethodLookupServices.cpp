/*
 * Keeps the language's two method tables in step with the program and the open structure. The
 * application's table is built by a start-up step and disposed by a quit step; the project list is
 * set and cleared by the opening and closing calls. Both live in state shared with the language
 * core, so a table is replaced only after the old one has been let go.
 */
#include "app/MethodLookupServices.h"

#include <algorithm>

#include "app/CodeModuleServices.h"
#include "engine/structure/PseudoResFormat.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/MethodLookup.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "shell/ApplicationSteps.h"

namespace app {
namespace {

void LoadApplicationMethodNames() {
  auto& methods = language::ApplicationMethods();
  language::DisposeApplicationMethods(methods.table);
  methods.table = language::BuildApplicationMethods();
}

void DeleteApplicationMethodNames(bool /*finalQuit*/) {
  auto& methods = language::ApplicationMethods();
  language::DisposeApplicationMethods(methods.table);
  // Cleared so that a later start-up step does not dispose the same table twice.
  methods.table = nullptr;
}

}  // namespace

void InstallMethodLookupServices() {
  shell::SetStartupStep(shell::StartupStep::kLoadMethodNameTable, LoadApplicationMethodNames);
  shell::SetQuitStep(shell::QuitStep::kDeleteMethodNames, DeleteApplicationMethodNames);
}

void RemoveMethodLookupServices() {
  shell::SetStartupStep(shell::StartupStep::kLoadMethodNameTable, nullptr);
  shell::SetQuitStep(shell::QuitStep::kDeleteMethodNames, nullptr);
}

OSErr OpenProjectMethods() {
  // Drops an earlier list and its indexes first, so the early returns below leave an empty list.
  CloseProjectMethods();
  Handle list = GetPseudoResource('TPQ7', 0, true);
  if (list == nullptr) {
    const OSErr err = PseudoResError();
    if (err == kPseudoResNotFoundErr) return noErr;
    return err != noErr ? err : OSErr(resNotFound);
  }
  // The list stays in memory under the indexes while the structure is open.
  MakePseudoResourceNonPurgeable(list);
  auto& methods = language::ProjectMethodList();
  methods.table = list;
  // At 44 bytes an entry, 132 bytes give 3 methods; the cap keeps the count within SInt16.
  methods.count = SInt16(std::min<Size>(GetHandleSize(list) / language::kMethodEntrySize, 0x7FFF));
  language::BuildMethodIndex(true);
  platform::Logf(platform::LogLevel::kInfo, "%d project methods", int(methods.count));
  NoteMethodsWithoutCode();
  return noErr;
}

void CloseProjectMethods() {
  language::BuildMethodIndex(false);
  language::ProjectMethodList() = language::ProjectMethodListState{};
}

}  // namespace app
