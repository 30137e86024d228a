// What every command routine does alike, over the parameter access of
// language/core/CommandParams.h (ParamLong, ParamShort, ParamText, SetNumber,
// SetBoolean, SetOK and the variable writers live there, shared with the
// commands the dispatcher carries out in place).
//
// - Numbers are read as 32 bits: a longint or time as it is, any other
//   number rounded to the nearest (ParamLong); 16-bit positions through
//   ParamShort; record numbers read from a real array are truncated
//   (RecordNumberFromReal). A numeric result or write-back is a longint when
//   the slot holds one, else a real (SetNumber, SetArgumentLong).
// - A text result goes into a fixed-length string slot cut to its length
//   without splitting a double-byte character, else becomes a text.
// - A command with an optional leading table reference moves its other
//   parameters one place; without one it takes the process's default table.
// - An operator given as a parameter is an option, looked for by position
//   after the parameters taken.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "language/core/CommandParams.h"
#include "language/core/MethodFrame.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The lengths names read from parameters are cut to.
inline constexpr SInt16 kObjectNameLength = 31;  // object, method, variable, choice list
inline constexpr SInt16 kSetNameLength = 80;     // set, named selection
inline constexpr SInt16 kFormNameLength = 255;   // form, document
// The longest text result where a command keeps to it.
inline constexpr SInt32 kTextResultLength = 32000;

// Runtime errors of the conventions.
enum : SInt16 {
  kErrNoTable = 1,         // the few commands that say so
  kErrNoDefaultTable = 5,  // no table given and no default table
};

// A record number read from an element of a real array: truncated toward
// zero (out-of-range values give 0).
SInt32 RecordNumberFromReal(double number);

// Whether a record number a method gives names a record of the table: one
// of its record numbers (deleted ones included), or, inside a transaction,
// 18,000,000 up to 18,000,000 + the records the transaction created there.
bool RecordNumberInRange(SInt16 table, SInt32 record);

// Parameter i's characters cut to `limit` characters, never splitting a
// double-byte character.
void ParamName(const CommandArgs* args, SInt16 i, Str255 name, SInt16 limit);

// The command's text result: a fixed-length string result cut to its
// declared length (never splitting a double-byte character), any other
// result a text of at most `limit` bytes. Nothing without a result slot.
void SetTextResult(CommandArgs* args, const void* bytes, SInt32 length,
                   SInt32 limit = kTextResultLength);
void SetTextResult(CommandArgs* args, ConstStr255Param text);
// How many of a text's `length` bytes a cut to `limit` bytes keeps: the
// limit, one less where the byte before it would be the first of a
// double-byte character (while the double-byte script is on), all of them
// when they fit. Limits of at most 32,767 bytes.
SInt32 WholeCharacterLength(const void* bytes, SInt32 length, SInt32 limit);

// The command's result becomes a real, whatever the slot held. Nothing
// without a result slot.
void SetRealResult(CommandArgs* args, double number);

// The running process's default table (0 none).
SInt16 DefaultTable();

// The table of a command with an optional leading table parameter: the
// table of parameter 1 when it is a table reference, *next then 2;
// otherwise the default table, *next 1. Without either, raises
// `missingError` (nothing for 0) and answers 0.
SInt16 LeadingTable(const CommandArgs* args, SInt16* next,
                    SInt16 missingError = kErrNoDefaultTable);

// The operator code of parameter i when it is an operator marker (3 *, 4 <,
// 5 >, 7 #, 8 &, 9 |, 13 ±); 0 otherwise.
UInt8 OperatorMarker(const CommandArgs* args, SInt16 i);
// The operator code of the asterisk.
inline constexpr UInt8 kAsteriskMarker = 3;

// After a command changed a table's selection: position 0 and its first
// record current, or no current record when the selection is empty.
void ShowFirstSelectedRecord(SInt16 table);

// Puts the command's frame back into CurrentMethodFrame on every path out
// of a routine that runs methods, formulas or dialogs.
class CommandFrameGuard {
 public:
  explicit CommandFrameGuard(const CommandArgs* args) : frame_(args->frame) {}
  ~CommandFrameGuard() { CurrentMethodFrame() = frame_; }
  CommandFrameGuard(const CommandFrameGuard&) = delete;
  CommandFrameGuard& operator=(const CommandFrameGuard&) = delete;

 private:
  MethodFrame* frame_;
};

// A memory failure: -108 left in LastFileError and reported with the
// command's STR# 91 item.
void ReportMemoryFailure(SInt16 item);

// Replaces the text array of variable parameter i with the texts, one per
// element; a text over 255 characters, which an element cannot hold whole,
// leaves its element empty. A memory failure is reported with the item and
// leaves the variable as it was. True when the array was stored.
bool StoreTextListArgument(CommandArgs& args, SInt16 i, const std::vector<std::string>& texts,
                           SInt16 failureItem);

// Stores the text in variable parameter i: nothing when fewer parameters
// were given, runtime error 30 when it is not a variable; a fixed-length
// string variable keeps its type, cut to its length; any other variable
// becomes a text.
void StoreTextInVariableArgument(CommandArgs& args, SInt16 i, ConstStr255Param text);

// A formula parameter arrives as three slots from parameter i: the code,
// the position of its first token and a nil third slot. False when the
// parameter is not one.
bool CodePositionParam(const CommandArgs* args, SInt16 i, Handle* code, SInt16* position);

// A listing given back in two arrays: the names (cut to 255 characters)
// into text array parameter namesAt, the numbers into the numeric array
// parameter after it; a memory failure reports item 62. OK becomes 1 even
// when the names could not be filled.
void StoreNamesAndNumbers(CommandArgs* args, SInt16 namesAt,
                          const std::vector<std::pair<std::string, SInt32>>& entries);

}  // namespace language::commands
