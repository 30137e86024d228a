// The pieces watch labels and values are made of: list texts, symbols,
// numbers, table names in brackets, the framed additions of a label, and
// the note that names the call-chain level a value belongs to. Every
// buffer is a length-prefixed string whose size counts the length byte; a
// text never grows past size - 1 characters.
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace language {

struct MethodFrame;

// Symbols of the language's symbol table the watch texts use.
enum : SInt16 {
  kWatchSymbolTableOpen = 2,
  kWatchSymbolTableClose = 3,
  kWatchSymbolQuote = 5,
  kWatchSymbolOpen = 7,
  kWatchSymbolClose = 8,
  kWatchSymbolElementOpen = 9,
  kWatchSymbolElementClose = 10,
  kWatchSymbolLocal = 12,
  kWatchSymbolInterprocess = 39,
};

void AppendWatchText(StringPtr text, SInt16 size, ConstStr255Param add);
// The same for a C string (at most 255 characters of it).
void AppendWatchCString(StringPtr text, SInt16 size, const char* add);
void AppendWatchListText(StringPtr text, SInt16 size, SInt16 list, SInt16 item);
void AppendWatchNumber(StringPtr text, SInt16 size, SInt64 number);
void AppendWatchSymbol(StringPtr text, SInt16 size, SInt16 symbol);
// The language's blank (the spacing around operators).
void AppendWatchBlank(StringPtr text, SInt16 size);
// What a label adds behind the separator: 'STR#' 852 item 10 with its "^0"
// replaced by `add` (item 10 without "^0": the item, then `add`).
void AppendWatchSeparated(StringPtr text, SInt16 size, ConstStr255Param add);
// Opening table bracket, table name, closing bracket; the two brackets
// alone for a table the structure does not have.
void AppendBracketedTableName(StringPtr text, SInt16 size, SInt16 table);
// " (" + the display name of the running process's call-chain level with
// that stamp + ")", unless that level is the one the frame runs (or no
// level has the stamp).
void AppendWatchLevelNote(StringPtr text, SInt16 size, UInt32 stamp, MethodFrame* frame);
// The stamp of the level that runs the frame; the top level's for none.
UInt32 WatchFrameStamp(MethodFrame* frame);
// A value shown (FormatValueForDisplay with the display flags), with the
// level note of a pointer to a local variable.
void FormatWatchValue(const LangValue* value, SInt32 element, StringPtr text, SInt16 size,
                      SInt32 flags, MethodFrame* frame);

// While it lives, element reads out of range answer undefined quietly
// instead of raising a language error in the process being watched.
class StQuietElementErrors {
 public:
  StQuietElementErrors();
  ~StQuietElementErrors();
  StQuietElementErrors(const StQuietElementErrors&) = delete;
  StQuietElementErrors& operator=(const StQuietElementErrors&) = delete;

 private:
  bool saved_;
};

}  // namespace language
