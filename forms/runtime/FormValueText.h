// The text of a form object's value: plain (the object's value text, which
// the entry area starts from) and through the object's display format (what
// the object shows). Both turn a language value into characters by its type
// with the language's number texts and display formats and the framework's
// date, time and boolean texts; they differ in what a format changes and in
// which types have a text.
#pragma once

#include <vector>

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

class VIntlMgr;
class VString;

namespace forms {

// The value as plain text into out, in the character set of manager (null:
// the program's default manager); the display format matters only to dates.
// Alpha, fixed-length strings and texts give their characters, reals the
// number text with the system separator, integers and longints decimal,
// times time format 1, dates format 7 when the entry filter is a mask of
// eight input positions or, without a mask, when the format's code is 7 or
// 15, else format 4; 8-byte integers the empty text. Every other type gives
// the empty text and answers false.
bool FormatValueToString(const LangValue& value, ConstStr255Param entryFilter,
                         ConstStr255Param format, VString& out, VIntlMgr* manager);

// The value through a display format into out (an empty format counts as
// none), and in *alignment (when given) 9 for numbers, else 0. Numbers go
// through the number format, alpha values and texts (at most 80 characters,
// never splitting a two-byte one) through the alpha format, dates and times
// take the format's code; a boolean shows the part of the format before the
// boolean separator when true and after it when false, without a separator
// its true or false word. A text without a format comes out whole. Other
// types give the empty text and answer false.
bool FormatValueToPString(const LangValue& value, ConstStr255Param format, VString& out,
                          SInt32* alignment, VIntlMgr* manager);

// The code a display format gives dates and times: its first character when
// that is a control character (below 32), else its length byte; 0 for none.
SInt16 DisplayFormatCode(ConstStr255Param format);

// The input positions of the mask an entry filter makes (the placeholders
// that typing fills), or -1 when the filter makes no mask: no filter text,
// or only placeholder and character-set settings (a character filter). A
// filter named after a '|' counts as the named filter it stands for.
SInt32 EntryFilterMaskLength(ConstStr255Param entryFilter);

// The date format of a value shown with an entry filter and a display
// format: 7 for a mask of exactly eight input positions or, without a mask,
// for a display format code of 7 or 15; 4 otherwise.
SInt16 DateFormatForFilter(ConstStr255Param entryFilter, ConstStr255Param format);

// Entry text: the characters of a value as an entry area shows it, as 8-bit
// text into out, the date in dateFormat (FormatValueToString's plain text
// is this with the filter's date format). With entryElements the selected
// element of a real, integer, longint, date, text or string array (none
// when it lies outside 0 to the count) and a boolean's true or false word
// have a text too. False, with out empty, for a type without text.
bool ValueEntryBytes(const LangValue& value, SInt16 dateFormat, bool entryElements,
                     std::vector<UInt8>& out);

}  // namespace forms
