// The command that lists the machine's serial ports (909). The ports
// themselves are driven by the serial library under the channel commands.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// GET SERIAL PORT LIST(numbers; paths): 0, 1, 2 ... and the device paths.
void Command909(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
