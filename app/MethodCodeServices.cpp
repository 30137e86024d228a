/*
 * Fills one menu bar hook and one start-up step, and sets both back to null on removal.
 */
#include "app/MethodCodeServices.h"

#include <cstring>

#include "language/core/MethodResources.h"
#include "shell/ApplicationSteps.h"
#include "shell/LanguageSymbols.h"
#include "shell/ui/DatabaseMenuBars.h"

namespace app {
namespace {

void ResolveMenuStringRef(ConstStr255Param reference, StringPtr text) {
  // The reference is resolved in place, so it is copied first: the length byte plus that many
  // characters, unless both are one buffer.
  if (text != reference) std::memmove(text, reference, size_t(reference[0]) + 1);
  language::ResolveStringRef(text);
}

}  // namespace

void InstallMethodCodeServices() {
  shell::CurrentDatabaseMenuHooks().resolveStringRef = ResolveMenuStringRef;
  shell::SetStartupStep(shell::StartupStep::kReadShortKeywords, shell::ReadLanguageSymbols);
}

void RemoveMethodCodeServices() {
  shell::CurrentDatabaseMenuHooks().resolveStringRef = nullptr;
  shell::SetStartupStep(shell::StartupStep::kReadShortKeywords, nullptr);
}

}  // namespace app
