// The registration function of each command family's file; only
// RegisterLanguageCommands calls them.
#pragma once

namespace language::commands {

void RegisterPointerCommands();
void RegisterQueryCommands();

}  // namespace language::commands
