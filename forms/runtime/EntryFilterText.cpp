/*
 * Splits an entry filter's text into steps in one pass from left to right. Positions are 1-based,
 * as in the Pascal string, so callers must index the copy in read, not their own text. For
 * example, &9###-#### gives a set, a run of 3 at 3, a literal at 6 and a run of 4 at 7.
 */
#include "forms/runtime/EntryFilterText.h"

#include <cstring>

#include "language/core/DisplayFormats.h"

namespace forms {

namespace {

bool IsFilterCommand(UInt8 c) { return c == '!' || c == '#' || c == '&' || c == '~'; }

}  // namespace

std::vector<EntryFilterTextStep> ReadEntryFilterText(ConstStr255Param text, Str255 read) {
  read[0] = 0;
  if (text != nullptr) std::memcpy(read, text, size_t(text[0]) + 1);
  if (read[0] > 0 && read[1] == '|') {
    Str255 named = {0};
    // Uses a second buffer because read still holds the name during the lookup.
    language::LookUpNamedFormat(named, read);
    std::memcpy(read, named, size_t(named[0]) + 1);
  }
  std::vector<EntryFilterTextStep> steps;
  const SInt32 length = read[0];
  SInt32 j = 1;
  while (j <= length) {
    const UInt8 c = read[j];
    EntryFilterTextStep step;
    if (c == '!') {
      step.kind = EntryFilterTextStep::kPlaceholderCharacter;
      step.count = j < length ? 1 : 0;
      step.character = j < length ? read[j + 1] : 0;
      j += 2;
    } else if (c == '&' || c == '~') {
      // A lone command at the end adds no step.
      if (j == length) break;
      step.kind = EntryFilterTextStep::kCharacterSet;
      step.character = c;
      step.specifier = read[j + 1];
      j += 2;
      if (step.specifier == '#') {
        --j;  // the set stays; the '#' is read as a placeholder
      } else if (step.specifier == '"') {
        // A list without a closing quote runs to the end of the text.
        step.first = j;
        while (j <= length && read[j] != '"') ++j;
        step.count = j - step.first;
        ++j;  // past the closing quote
      }
    } else {
      step.kind =
          c == '#' ? EntryFilterTextStep::kPlaceholderRun : EntryFilterTextStep::kLiteralRun;
      step.first = j;
      if (c == '#') {
        while (j <= length && read[j] == '#') ++j;
      } else {
        while (j <= length && !IsFilterCommand(read[j])) ++j;
      }
      step.count = j - step.first;
    }
    steps.push_back(step);
  }
  return steps;
}

}  // namespace forms
