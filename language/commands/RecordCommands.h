// The records and selections family: moving the current record through the
// current selection, creating, saving, deleting, duplicating, pushing and
// popping it, the read-only state of tables, cutting the selection and going
// to a record by number (Command47, Command351, Command242); and the small
// commands that tell a method where it stands: its event, the modified
// fields, the position and size of the selection, record numbers and
// sequence numbers, lock and read-only states, a field's value before the
// change, the running triggers and the data file's write failures.
//
// Every routine works on the running process's table states and leaves the
// loading, saving, deleting and locking of records to the record layer and
// the language's record operations (language/core/RecordDeletion.h).
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"

namespace language::commands {

// The position that marks the place before the first record.
inline constexpr SInt32 kBeforeFirstRecord = 17000000;

// Runtime errors of the family.
enum : SInt16 {
  kErrNotSubtableField = 6,    // 7 on a field that is not a subtable field
  kErrRecordNumberRange = 22,  // 242: the record number is out of range
  kErrPushWithoutRecord = 42,  // 176 without a loaded record
};
// The engine code 242's report shows; the method gets kErrRecordNumberRange.
inline constexpr SInt16 kRecordNumberOutOfRangeCode = -10503;

// Command47's modes (the dispatcher's first constant) and the two of
// Command242.
enum : SInt32 {
  kNavCreate = 0,           // 68
  kNavSave = 1,             // 53
  kNavLoad = 2,             // 52
  kNavNext = 3,             // 51
  kNavFirst = 4,            // 50
  kNavSelectAll = 5,        // 47
  kNavDelete = 6,           // 58
  kNavDeleteSelection = 8,  // 66
  kNavDisplay = 9,          // 105
  kNavPrevious = 10,        // 110
  kNavPush = 11,            // 176
  kNavPop = 12,             // 177
  kNavLast = 13,            // 200
  kNavReadOnly = 14,        // 145
  kNavReadWrite = 15,       // 146
  kNavUnload = 16,          // 212
  kNavOneRecord = 17,       // 189
  kNavDuplicate = 19,       // 225
};

void Command47(CommandArgs* args, const CommandConstants& constants);
void Command242(CommandArgs* args, const CommandConstants& constants);
void Command351(CommandArgs* args, const CommandConstants& constants);

void Command7(CommandArgs* args, const CommandConstants& constants);
void Command29(CommandArgs* args, const CommandConstants& constants);
void Command35(CommandArgs* args, const CommandConstants& constants);
void Command36(CommandArgs* args, const CommandConstants& constants);
void Command243(CommandArgs* args, const CommandConstants& constants);
void Command362(CommandArgs* args, const CommandConstants& constants);
void Command399(CommandArgs* args, const CommandConstants& constants);
void Command662(CommandArgs* args, const CommandConstants& constants);
void Command668(CommandArgs* args, const CommandConstants& constants);
void Command716(CommandArgs* args, const CommandConstants& constants);

// Whether a method running for `event` answers true to the event command
// `command` (29, 30, 31, 112, 113, 191, 328, 346, 347); webForm: the
// process runs a form for a browser.
bool EventCommandAnswer(SInt16 command, UInt8 event, bool webForm);

}  // namespace language::commands
