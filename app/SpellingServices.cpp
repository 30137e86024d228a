#include "app/SpellingServices.h"

#include "framework/system/HostCallback.h"
#include "framework/ui/controls/spelling/VNLSAPISpellState.h"
#include "language/commands/AdminCommands.h"
#include "platform/Log.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ApplicationSteps.h"

namespace app {

namespace {

// 565 ('USID'): the spelling state, loaded for the language asked for (0: the
// default one) when no bundle is loaded yet; answers the bundle, session,
// personal dictionary id and current language. Another tag gets nothing.
void ServeSpellState(HostParamBlock* block) {
  SInt32 session = 0, personal = 0, language = 0;
  block->handleOrPtr =
      block->longs[0] == SInt32('USID')
          ? AnswerSpellStateRequest(block->longs[2], &session, &personal, &language)
          : nullptr;
  block->longs[0] = session;
  block->longs[1] = personal;
  block->longs[2] = language;
}

}  // namespace

void InstallSpellingServices() {
  plugins::SetHostSelector(kHostSelSpellChecker, ServeSpellState);
  language::commands::AdminHooks().setSpellLanguage = &SetSpellLanguage;
  shell::SetQuitStep(shell::QuitStep::kCloseSpellChecker, [](bool) {
    if (!GetSpellState().bundle) return;
    UnloadSpellBundle();
    platform::Logf(platform::LogLevel::kInfo, "the spelling bundle is unloaded");
  });
}

void RemoveSpellingServices() {
  plugins::SetHostSelector(kHostSelSpellChecker, nullptr);
  language::commands::AdminHooks().setSpellLanguage = nullptr;
  shell::SetQuitStep(shell::QuitStep::kCloseSpellChecker, nullptr);
  // A quit that did not run its steps still leaves no bundle loaded.
  UnloadSpellBundle();
}

}  // namespace app
