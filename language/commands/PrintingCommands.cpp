#include "language/commands/PrintingCommands.h"

#include "language/commands/CommandFamilies.h"
#include "language/commands/PrintingHooks.h"

namespace language::commands {

PrintingHooks& GetPrintingHooks() {
  static PrintingHooks hooks;
  return hooks;
}

void Command39(CommandArgs*, const CommandConstants&) {}
void Command6(CommandArgs*, const CommandConstants&) {}
void Command106(CommandArgs*, const CommandConstants&) {}
void Command101(CommandArgs*, const CommandConstants&) {}
void Command97(CommandArgs*, const CommandConstants&) {}
void Command302(CommandArgs*, const CommandConstants&) {}
void Command303(CommandArgs*, const CommandConstants&) {}
void Command702(CommandArgs*, const CommandConstants&) {}
void Command703(CommandArgs*, const CommandConstants&) {}
void Command708(CommandArgs*, const CommandConstants&) {}
void Command709(CommandArgs*, const CommandConstants&) {}
void Command710(CommandArgs*, const CommandConstants&) {}
void Command711(CommandArgs*, const CommandConstants&) {}

}  // namespace language::commands
