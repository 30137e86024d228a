// Default answers of the neighbouring services until their owners install
// the real ones.
#include "engine/structure/StructureServices.h"

#include "engine/data/base/EngineYield.h"
#include "platform/Log.h"
#include "platform/TextUtils.h"

namespace structure {
namespace {

ResourceListenerProc gListener = nullptr;
NameEqualProc gNameEqual = nullptr;
ConfirmProc gConfirm = nullptr;

}  // namespace

// The engine keeps the one hook: record locks and edit locks name the same
// process.
void SetProcessNumberHook(ProcessNumberProc proc) { SetEngineProcessNumberHook(proc); }
SInt16 CurrentProcessNumber() { return EngineProcessNumber(); }

void SetResourceListenerHook(ResourceListenerProc proc) { gListener = proc; }
void NotifyResourceListeners(ResType type, SInt16 id, ResourceEvent event) {
  if (gListener) gListener(type, id, event);
}

void SetNameEqualHook(NameEqualProc proc) { gNameEqual = proc; }
bool ResourceNamesEqual(ConstStringPtr a, ConstStringPtr b) {
  if (gNameEqual) return gNameEqual(a, b);
  return EqualString(a, b, false, true);
}

void SetConfirmHook(ConfirmProc proc) { gConfirm = proc; }
bool ConfirmWithUser(const std::string& message) {
  if (gConfirm) return gConfirm(message);
  platform::Log(platform::LogLevel::kWarning, "answered no (no one to ask): " + message);
  return false;
}

}  // namespace structure
