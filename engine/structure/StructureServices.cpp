// Default answers of the neighbouring services until their owners install
// the real ones.
#include "engine/structure/StructureServices.h"

#include "engine/data/base/EngineYield.h"
#include "framework/core/ResListeners.h"
#include "platform/Log.h"
#include "platform/TextUtils.h"

namespace structure {
namespace {

StructureServiceHooks gHooks;

}  // namespace

StructureServiceHooks& ServiceHooks() { return gHooks; }

SInt16 CurrentProcessNumber() { return EngineProcessNumber(); }

// Every change goes to the framework's listener registry (ResListeners.h).
void NotifyResourceListeners(ResType type, SInt16 id, ResourceEvent event) {
  NotifyResListeners(type, id, event);
}

bool ResourceNamesEqual(ConstStringPtr a, ConstStringPtr b) {
  if (gHooks.namesEqual) return gHooks.namesEqual(a, b);
  return EqualString(a, b, false, true);
}

bool ConfirmWithUser(const std::string& message) {
  if (gHooks.confirm) return gHooks.confirm(message);
  platform::Log(platform::LogLevel::kWarning, "answered no (no one to ask): " + message);
  return false;
}

}  // namespace structure
