#include "app/CodeModuleServices.h"

#include <algorithm>
#include <string>

#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "plugins/host/ComponentModules.h"
#include "shell/ApplicationSteps.h"

namespace app {
namespace {

namespace lm = language::module;

// The opening's refusal of a module that does not load.
constexpr SInt16 kModuleNotLoaded = 3;
// The log line names this many methods at most; a structure compiled whole
// may have thousands without tokenized code.
constexpr SInt32 kMethodsNamedAtMost = 20;

void AskHost(SInt16 selector) {
  language::CompiledSelector() = selector;
  lm::CompiledCodeHost(language::HostInterface());
}

bool CarriesModule() { return GetPseudoResourceSize(lm::kModuleResourceType, lm::kHeaderId) > 0; }

}  // namespace

void InstallCodeModuleServices() {
  CurrentOpeningStepHooks().loadModules = LoadCodeModule;
  shell::SetQuitStep(shell::QuitStep::kUnloadCodeModule, [](bool finalQuit) {
    UnloadCodeModule();
    // The routine table and use counts outlive an unloading (a module's
    // code may hold their addresses) until the next load; the last quit
    // lets them go with the host block.
    if (finalQuit) lm::ResetCompiledHost();
  });
}

void RemoveCodeModuleServices() {
  CurrentOpeningStepHooks().loadModules = nullptr;
  shell::SetQuitStep(shell::QuitStep::kUnloadCodeModule, nullptr);
  RemoveCodeModuleSeams();
  lm::ResetCompiledHost();
}

void InitCodeModuleHostBlock() {
  // Without the block (logged by the host), modules find 0 at header+52:
  // nothing here reads it.
  lm::InitCompiledHostInterface();
}

SInt16 LoadCodeModule() {
  UnloadCodeModule();
  // The component modules first: a module too old or too new refuses the
  // opening with its own note.
  const SInt16 modules = plugins::LoadComponentModules();
  if (modules != 0) return modules;
  AskHost(lm::kLoadModule);
  // A refused module was logged with its reason, and nothing of it is kept.
  if (language::CompiledResultCode() != 0) return kModuleNotLoaded;
  if (lm::CompiledModuleBase() != 0) InstallCodeModuleSeams();
  return 0;
}

void UnloadCodeModule() {
  plugins::UnloadComponentModules();
  RemoveCodeModuleSeams();
  if (lm::CompiledModuleBase() == 0) return;
  AskHost(lm::kUnloadModule);
}

void NoteMethodsWithoutCode() {
  if (!CarriesModule()) return;
  const language::ProjectMethodListState& list = language::ProjectMethodList();
  SInt32 missing = 0;
  std::string names;
  for (SInt16 i = 0; list.table != nullptr && i < list.count; ++i) {
    const UInt8* entry =
        reinterpret_cast<const UInt8*>(*list.table) + SInt32(i) * language::kMethodEntrySize;
    const SInt16 codeId = SInt16(platform::ReadBE16(entry + language::kMethodEntryCodeId));
    if (codeId != 0 && GetPseudoResourceSize(language::kMethodCodeType, codeId) > 0) continue;
    if (++missing > kMethodsNamedAtMost) continue;
    entry = reinterpret_cast<const UInt8*>(*list.table) + SInt32(i) * language::kMethodEntrySize;
    const size_t length = std::min<size_t>(entry[0], language::kMethodEntryNameSize - 1);
    names += (missing == 1 ? ": \"" : ", \"") +
             std::string(reinterpret_cast<const char*>(entry + 1), length) + "\"";
  }
  if (missing > kMethodsNamedAtMost)
    names += " and " + std::to_string(missing - kMethodsNamedAtMost) + " more";
  platform::Logf(platform::LogLevel::kInfo,
                 "the structure carries native code, which this server does not run: its "
                 "methods run from their tokenized code, which %d project method(s) lack%s",
                 int(missing), names.c_str());
}

}  // namespace app
