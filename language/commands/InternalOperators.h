// The operators compiled code calls back for the work it does not do inline:
// date and text comparisons (2052, 2054, 2055), a string repeated (2056),
// the days between two dates (2057), an error raised (2061) and one byte of
// a BLOB field read or written (2064, 2065).
//
// No method text names them: the compiled code sets the dispatcher's result
// (CurrentCommandResult) to its own result slot and passes an operand list
// of values, except 2061, whose one entry is the error code itself, and
// 2064 and 2065, whose first entry is a field reference (the record of a
// field token). The comparisons leave a 16-bit -1, 0 or 1 in the result;
// 2056 and 2057 look at the type the compiled code gave the result slot.
// None of them touches OK, and they trust the compiled code for the kinds
// of their operands: only 2061 reports an error.
#pragma once

#include <cstdint>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// The longest text 2056 makes.
inline constexpr SInt32 kRepeatedTextLimit = 32766;

void Command2052(CommandArgs* args, const CommandConstants& constants);
void Command2054(CommandArgs* args, const CommandConstants& constants);
void Command2055(CommandArgs* args, const CommandConstants& constants);
void Command2056(CommandArgs* args, const CommandConstants& constants);
void Command2057(CommandArgs* args, const CommandConstants& constants);
void Command2061(CommandArgs* args, const CommandConstants& constants);
void Command2064(CommandArgs* args, const CommandConstants& constants);
void Command2065(CommandArgs* args, const CommandConstants& constants);

// 2061's operand list entry for an error code: the code itself in the
// pointer's place.
inline CommandSlot ErrorCodeEntry(SInt32 code) {
  return reinterpret_cast<CommandSlot>(static_cast<std::intptr_t>(code));
}

}  // namespace language::commands
