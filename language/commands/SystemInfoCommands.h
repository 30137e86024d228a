// The system and database information commands: the machine's and the
// server user's names, the system's feature selectors, the program's
// version, the structure file, the data file segments and the log file, and
// a message for the program's log, and the system's properties. None of
// them touches OK except 928.
#pragma once

#include <string>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// STR# 91 item reported when 527 cannot fill its array.
inline constexpr SInt16 kItemSegmentListFilling = 62;

// The version word as upper-case hexadecimal digits, most significant
// first: all eight, or the four of its low 16 bits.
std::string VersionWordText(UInt32 word, bool allDigits);

// The event code 667 files a message under: kind 1 0x80000006, kind 2
// 0xC0000007, any other 0x40000008.
UInt32 EventCodeOfKind(SInt32 kind);

// 365 GET SYSTEM PROPERTIES (1 to 4 variables): 'sysa' (1 when the system
// does not answer); 'mach', or 406 from system 10.0 on; 'sysv'; the
// dialect code.
void Command365(CommandArgs* args, const CommandConstants& constants);
// 483 COMPUTER NAME, 484 LOGIN NAME, 488 SYSTEM SELECTOR, 489 STRUCTURE FILE,
// 490 DATA FILE, 493 APPLICATION VERSION, 527 GET DATA SEGMENT LIST,
// 667 LOG EVENT, 928 LOG FILE.
void Command483(CommandArgs* args, const CommandConstants& constants);
void Command484(CommandArgs* args, const CommandConstants& constants);
void Command488(CommandArgs* args, const CommandConstants& constants);
void Command489(CommandArgs* args, const CommandConstants& constants);
void Command490(CommandArgs* args, const CommandConstants& constants);
void Command493(CommandArgs* args, const CommandConstants& constants);
void Command527(CommandArgs* args, const CommandConstants& constants);
void Command667(CommandArgs* args, const CommandConstants& constants);
void Command928(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
