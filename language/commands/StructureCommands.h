// The structure commands: tables and fields from numbers and pointers and
// back (252, 253, 255, 256, 257), the properties of fields and tables (258,
// 685, 686, 687), the display names of tables and fields (601, 602, 803,
// 804), the database parameters (642, 643) and the form question (969).
// Nothing here changes the structure itself.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace language::commands {

// Runtime errors of the family.
enum : SInt16 {
  kErrNotASubtableField = 6,     // 602, 804: the field named is no subtable
  kErrNotANumberVariable = 7,    // 969: the variable is not numeric
  kErrNoSuchPointedTable = 17,   // a pointer to a table that does not exist
  kErrBadTitleName = 36,         // a display name that is no plain name
  kErrParameterRefused = 48,     // the parameter layer refused the selector
  kErrTitleArrayKind = 52,       // an array of the wrong kind
  kErrStructureNumberRange = 53  // a table, field or subfield out of range
};

// STR# 91 items the family reports memory failures with.
enum : SInt16 {
  kItemArrayFilling = 62,  // 803, 804
  kItemFieldTitles = 102,  // 602
};

// 252 (table pointer or number), 255 (number of fields), 256 (table name).
void Command252(CommandArgs* args, const CommandConstants& constants);
// 253 (field pointer or number), 257 (field name).
void Command253(CommandArgs* args, const CommandConstants& constants);
void Command258(CommandArgs* args, const CommandConstants& constants);
void Command685(CommandArgs* args, const CommandConstants& constants);
void Command686(CommandArgs* args, const CommandConstants& constants);
void Command687(CommandArgs* args, const CommandConstants& constants);
void Command601(CommandArgs* args, const CommandConstants& constants);
void Command602(CommandArgs* args, const CommandConstants& constants);
void Command803(CommandArgs* args, const CommandConstants& constants);
void Command804(CommandArgs* args, const CommandConstants& constants);
// 642 (set) and 643 (get).
void Command642(CommandArgs* args, const CommandConstants& constants);
// The form query: a form of the table found by name is loaded through
// FormChoiceHooks into a context of its own; selector 0 writes 0 into the
// variable when it loaded and its context reads right to left, else 1; no
// form of that name writes nothing.
void Command969(CommandArgs* args, const CommandConstants& constants);

// The table and field that 258, 685 and 686 start with: two numbers
// (parameters 1 and 2; answers 2), or a table or field pointer (answers 1;
// a variable pointer gives table 0). *structure is the table's field array
// when table and field are both positive and the table exists, else nil.
SInt16 ResolveFieldOperands(const CommandArgs* args, TableStructure** structure, SInt16* table,
                            SInt16* field);

}  // namespace language::commands
