// Entered values: the step that turns the text typed into a field or a
// variable into a value of its type, and the checks the object's entry
// options ask for (its required and excluded choice lists, its minimum and
// maximum) and a unique field's index.
//
// Nothing here has a screen: a refusal is handed back as the message the
// application's 'STR#' lists hold for it (EntryMessage), which the data-entry
// layer above shows in its alert (forms/entry/ui/EnteredValueEntry.h). A
// check answers false at its first failure, so one entry gives at most one
// message.
//
// The entry options are the object's extra record (ObjectExtraRecord of
// forms/runtime/FormRecords.h): reference2 the required list, reference3 the
// excluded list (-1 none), value1 the maximum and value2 the minimum, each a
// type byte (1 real, 4 date, 11 time; anything else: no limit) followed by
// the value (a real or a time as a big-endian 8-byte double, a date as day,
// month and year words).
#pragma once

#include <string>

#include "framework/core/DateRecord.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace forms {

// ---- Refusal messages.

// The 'STR#' lists and items of the refusals.
inline constexpr SInt16 kEntryListMessages = 122;   // 1 list, 2 above, 3 below, 4 after, 5 before
inline constexpr SInt16 kEntryNumberMessages = 80;  // 3 integer, 4 longint, 5 not a number
inline constexpr SInt16 kEntryDateMessages = 14;    // 7 not a date
inline constexpr SInt16 kEntryUniqueMessages = 24;  // 4 value already used
inline constexpr SInt16 kEntryTimeMessages = 132;   // 2 not a time

// A refusal to tell: item `item` of 'STR#' `list`, its '^' replaced by
// `value` (the limit, or the field's name). list 0: nothing to tell.
struct EntryMessage {
  SInt16 list = 0;
  SInt16 item = 0;
  std::string value;
  bool IsSet() const { return list != 0; }
};

// The message's text: the 'STR#' item of the application's resources with
// the value in place of its '^' (FillCaretPlaceholder); empty for none.
std::string EntryMessageText(const EntryMessage& message);

// ---- Limits.

// One of the extra record's two typed values.
struct EntryLimit {
  UInt8 type = 0;     // 1 real, 4 date, 11 time; anything else: no limit
  double number = 0;  // reals and times
  DateRecord date;
};

// The maximum (value1) or the minimum (value2) of an extra record; type 0
// for no record.
EntryLimit ReadEntryLimit(Handle extra, bool maximum);

// ---- Conversion.

// Converts the text `text` (a text, alpha or fixed-length string value) to
// the type *value already has and stores it there: an alpha cut to 80
// characters, a text to 32,000, a fixed-length string to its declared
// length, a date (a text holding no date becomes the null date), a boolean,
// an integer, a longint or an 8-byte integer rounded from the real the text
// reads as, a real, a time. An undefined value becomes a text. Other types
// are accepted unchanged. `extra` is the object's extra record (may be
// null: no options). quiet (the form context cancelling) skips the lists and
// limits of alpha, text, date, time and string values and every message,
// but the number types are always tested against their lists and limits.
// True when accepted; false with *refusal set to the message to show
// (unset when quiet or the refusal has none). *value is disposed and
// replaced only when accepted.
bool ConvertEnteredText(const LangValue& text, LangValue* value, bool quiet, Handle extra,
                        EntryMessage* refusal);

// ---- Checks against the entry options. Each answers true when the value
// passes; false with *refusal set (refusal may be null). extra may be null.

// The required list holds an item equal to the text, the excluded list none
// (122/1). A list that cannot be read refuses nothing.
bool CheckTextLists(ConstStr255Param text, Handle extra, EntryMessage* refusal);
// The lists (items read as reals: single items equal within the language's
// tolerance, ranges "low..high" inclusive), then a real maximum (122/2
// with it as text) and minimum (122/3). Integers and longints are tested as
// reals.
bool CheckNumberLimits(double number, Handle extra, EntryMessage* refusal);
// The lists (items read as dates), then a date maximum (122/4) and minimum
// (122/5), shown in date format 4.
bool CheckDateLimits(const DateRecord& date, Handle extra, EntryMessage* refusal);
// The lists (items read as times), then a time maximum (122/2) and minimum
// (122/3), shown in time format 1. seconds: the time as a number of seconds.
bool CheckTimeLimits(SInt32 seconds, Handle extra, EntryMessage* refusal);

// ---- Choice-list membership. listId: a choice list of the structure; -1 or
// 0 (or a list that cannot be read) answers false. An item is a value, or a
// range whose low end is the text before its first ".." and whose high end
// the text after it, both included. Every item of every level counts.

bool IsTextInList(ConstStr255Param text, SInt16 listId);
bool IsNumberInList(double number, SInt16 listId);
bool IsDateInList(const DateRecord& date, SInt16 listId);
bool IsTimeInList(SInt32 seconds, SInt16 listId);

// ---- Uniqueness.

// For an indexed field of table `table` whose attributes have the unique
// bit: true when no record other than currentRecord holds the value in the
// field's index; false with 24/4 naming the field otherwise. Every other
// field (not indexed, not unique, no such field) answers true.
bool CheckUniqueFieldValue(SInt16 table, SInt16 field, const LangValue& value, SInt32 currentRecord,
                           EntryMessage* refusal);

}  // namespace forms
