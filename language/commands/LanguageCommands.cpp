#include "language/commands/LanguageCommands.h"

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
  RegisterRelationCommands();
  RegisterSubrecordCommands();
}

void ResetForTests() {
  // No family keeps state of its own yet.
}

}  // namespace language::commands
