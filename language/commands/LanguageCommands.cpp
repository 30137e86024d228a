#include "language/commands/LanguageCommands.h"

#include "language/commands/AdminCommands.h"
#include "language/commands/AggregateCommands.h"
#include "language/commands/CommandFamilies.h"

namespace language::commands {

void RegisterLanguageCommands() {
  RegisterPointerCommands();
  RegisterInternalOperatorCommands();
  RegisterTextCommands();
  RegisterRecordCommands();
  RegisterNumberDateCommands();
  RegisterStructureCommands();
  RegisterVariableCommands();
  RegisterArrayCommands();
  RegisterQueryCommands();
  RegisterFormObjectCommands();
  RegisterIndexSearchCommands();
  RegisterAggregateCommands();
  RegisterSelectionArrayCommands();
  RegisterRelationCommands();
  RegisterSubrecordCommands();
  RegisterDocumentCommands();
  RegisterSpecialFolderCommands();
  RegisterSystemInfoCommands();
  RegisterAdminCommands();
  RegisterSetCommands();
  RegisterSelectDocumentCommands();
  RegisterBlobCommands();
  RegisterBlobVariableCommands();
  RegisterChannelCommands();
  RegisterVariableChannelCommands();
}

void ResetForTests() {
  // The aggregate family's calls into the engine go back to the engine's own.
  AggregateEngine() = AggregateEngineCalls{};
  AdminHooks() = AdminCommandHooks{};
}

}  // namespace language::commands
