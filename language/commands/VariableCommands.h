// The commands about variables as such rather than their values: the type of
// a variable or field (295), clearing a variable (89), the declarations
// (282 and the numbers sharing it), another process's variables (635, 370,
// 371), the running method's parameter count and name (259, 684), and the
// method that handles runtime errors (155, 704).
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace language::commands {

// Raised by 370 for a variable given without its value.
inline constexpr SInt16 kErrMissingProcessValue = 54;

void Command89(CommandArgs* args, const CommandConstants& constants);
void Command155(CommandArgs* args, const CommandConstants& constants);
void Command259(CommandArgs* args, const CommandConstants& constants);
// 282 to 286, 293, 301, 305 to 307, 352, 354 and 604: the declared type is
// the number's constant.
void Command282(CommandArgs* args, const CommandConstants& constants);
void Command295(CommandArgs* args, const CommandConstants& constants);
void Command370(CommandArgs* args, const CommandConstants& constants);
void Command371(CommandArgs* args, const CommandConstants& constants);
void Command635(CommandArgs* args, const CommandConstants& constants);
void Command684(CommandArgs* args, const CommandConstants& constants);
void Command704(CommandArgs* args, const CommandConstants& constants);

// The value a declaration gives a variable of another type: into *to (which
// owns nothing) a new value of `type` made from `from`, which stays as it
// is. A fixed-length string (24) takes `length` (1 to 255) as its declared
// length.
void ConvertForDeclaration(const LangValue& from, UInt8 type, SInt16 length, LangValue* to);

}  // namespace language::commands
