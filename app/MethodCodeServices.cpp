#include "app/MethodCodeServices.h"

#include <cstring>

#include "language/core/MethodResources.h"
#include "shell/ui/DatabaseMenuBars.h"

namespace app {
namespace {

void ResolveMenuStringRef(ConstStr255Param reference, StringPtr text) {
  if (text != reference) std::memmove(text, reference, size_t(reference[0]) + 1);
  language::ResolveStringRef(text);
}

}  // namespace

void InstallMethodCodeServices() {
  shell::CurrentDatabaseMenuHooks().resolveStringRef = ResolveMenuStringRef;
}

void RemoveMethodCodeServices() { shell::CurrentDatabaseMenuHooks().resolveStringRef = nullptr; }

}  // namespace app
