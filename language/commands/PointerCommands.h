// The pointer commands: a pointer from a variable's name (304, also an entry
// of the plug-in host, which passes the same command block), the running
// object's pointer (308), the nil test (315), the default table's pointer
// (363) and a pointer taken apart (394).
#pragma once

#include "framework/system/VPointer.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// Raised by 304 for a name whose braces do not hold an element number.
inline constexpr SInt16 kErrMalformedElementName = 77;

void Command304(CommandArgs* args, const CommandConstants& constants);
void Command308(CommandArgs* args, const CommandConstants& constants);
void Command315(CommandArgs* args, const CommandConstants& constants);
void Command363(CommandArgs* args, const CommandConstants& constants);
void Command394(CommandArgs* args, const CommandConstants& constants);

// The pointer record 304 makes of a name (length-prefixed, any length): the
// process or interprocess variable, the element in braces. *malformed is
// set when the braces hold anything but digits, or do not pair; the record
// then names the whole text, index -1.
PointerRecord PointerRecordFromName(ConstStr255Param text, bool* malformed);

// True when the pointer points to nothing: no record, a table or field
// record of table 0 and field 0, a variable record with an empty name.
bool IsNilPointer(const PointerRecord& record);

// A pointer to the table (field 0), or without a table (0) to a nameless
// process variable, element -1: what 363 answers for the default table and
// 627 for the running method's.
PointerRecord TableOrNamelessVariablePointer(SInt16 table);

// The command's result becomes a pointer holding the record (nothing
// without a result slot; a failed allocation leaves -108 in LastFileError
// and the result nil).
void SetPointerResult(CommandArgs* args, const PointerRecord& record);

}  // namespace language::commands
