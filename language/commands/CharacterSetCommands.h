// The Mac Roman and Windows (ANSI) character sets side by side, and the
// commands that convert texts between them (463, 464) or read the program's
// own string list (538).
//
// The tables pair every byte from 128 with one of the other set: where both
// sets hold a character it goes to that character, the 25 Mac Roman
// characters that Windows lacks sit in the Windows places left free, and the
// two tables are inverse permutations, so that any text survives a round
// trip except for what the line-end and ellipsis rules change.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The longest text the conversions take or give.
inline constexpr SInt32 kCharacterSetTextLimit = 32000;
// The string list 538 reads.
inline constexpr SInt16 kApplicationStringListID = 8;

// Converts `length` Mac Roman bytes into Windows text: a carriage return
// becomes CR LF, the ellipsis three periods, other bytes from 128 go
// through the table. `destination` holds up to three times `length`; it may
// be `source` itself (the rest of the text moves up as it grows) or a
// buffer that does not overlap it. Answers the converted length.
SInt32 MacToWindowsText(const UInt8* source, UInt8* destination, SInt32 length);
// Converts `length` Windows bytes into Mac Roman text: line feeds are
// dropped, 0 is kept, other bytes from 128 go through the table.
// `destination` holds `length` bytes and may be `source` itself. Answers
// the converted length.
SInt32 WindowsToMacText(const UInt8* source, UInt8* destination, SInt32 length);

void Command463(CommandArgs* args, const CommandConstants&);
void Command464(CommandArgs* args, const CommandConstants&);
void Command538(CommandArgs* args, const CommandConstants&);
// To and from the web server's character set, plain (no HTML or URL
// escaping); a fixed-length result is cut to its length.
void Command519(CommandArgs* args, const CommandConstants&);
void Command520(CommandArgs* args, const CommandConstants&);

}  // namespace language::commands
