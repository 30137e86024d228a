// The grammar of an entry filter's text, read in one place for everyone who
// reads such a text: the filter compiler of forms/entry (EntryFilters.h),
// which turns the steps into segments, and the count of a mask's input
// positions (FormValueText.h), which only adds them up.
//
// A text is, from its start: "!c" (c shows empty positions), "&s" or "~s"
// (the set s of the placeholders that follow; a double-quoted list runs to
// the next quote; "&#" keeps the set and leaves the '#' to be read as a
// placeholder; "&" or "~" last ends the text), runs of '#' (placeholders),
// and runs of any other characters (literals of the mask). A text that
// starts with '|' names a stored filter, read in its place.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace forms {

struct EntryFilterTextStep {
  enum Kind : UInt8 {
    kPlaceholderCharacter,  // "!c"
    kCharacterSet,          // "&s" or "~s"
    kPlaceholderRun,        // '#' repeated
    kLiteralRun,            // literal characters
  };
  Kind kind = kLiteralRun;
  // kPlaceholderCharacter: the character (count 1), or none when the text
  // ends after the '!' (count 0). kCharacterSet: '&' or '~'.
  UInt8 character = 0;
  // kCharacterSet: the character after the command ('"' a quoted list).
  UInt8 specifier = 0;
  // Runs: the index of their first character in the text read (1-based)
  // and their length. A quoted list: the index past its opening quote and
  // the characters before its closing quote.
  SInt32 first = 0;
  SInt32 count = 0;
};

// The steps of the filter text; *read receives the text they index: the
// text itself, or the stored filter a '|' names
// (language::LookUpNamedFormat).
std::vector<EntryFilterTextStep> ReadEntryFilterText(ConstStr255Param text, Str255 read);

}  // namespace forms
