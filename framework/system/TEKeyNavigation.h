// Navigation keys in edited text: what enterable areas add to TextEdit's own
// keys. Home and End go to the line's ends (with the command key the text's),
// the command key moves the arrows by words, the shift key extends the
// selection around a remembered anchor, and shift with up or down extends
// it a line at a time through TextEdit's own caret movement. Every other key
// goes to TEKey unchanged. Offsets are byte offsets into the record's text;
// in a double-byte script a character move never stops inside a two-byte
// character.
//
// Word characters are IsWordCharAt's (platform/WordCharacters.h): letters,
// digits, the codes 128 to 159, "_" and "'"; never the pair "<>".
#pragma once

#include "platform/MacTypes.h"
#include "platform/WordCharacters.h"
#include "platform/draw/TextEdit.h"

// Keys with a meaning here (character codes).
enum : SInt16 {
  kTEHomeKey = 1,
  kTEEndKey = 4,
  kTEHelpKey = 5,
  kTEPageUpKey = 11,
  kTEPageDownKey = 12,
  kTEFunctionKey = 16,
  kTELeftArrowKey = 28,
  kTERightArrowKey = 29,
  kTEUpArrowKey = 30,
  kTEDownArrowKey = 31,
};

// One key (its character code in the low byte) with the event's modifiers
// (cmdKey, shiftKey) for the record. Page Up, Page Down, Help and the
// function keys are swallowed.
void TEKeyWithSelection(SInt16 key, UInt16 modifiers, TEHandle hTE);

// The start of offset's line (next false) or of the line after it (next
// true; the last line's start when offset lies on the last line). The offset
// is limited to the text.
SInt32 TELineStart(SInt32 offset, bool next, TEHandle hTE);
// The character boundary after / before offset, within the text.
SInt32 TENextCharBoundary(SInt32 offset, TEHandle hTE);
SInt32 TEPrevCharBoundary(SInt32 offset, TEHandle hTE);
// Back over blanks, then over a run of word characters or of other
// characters; never below 0. TEWordEndAfter is its mirror, never beyond the
// text.
SInt32 TEWordStartBefore(SInt32 offset, TEHandle hTE);
SInt32 TEWordEndAfter(SInt32 offset, TEHandle hTE);

// The program-wide navigation state: the fixed end of a selection being
// extended with shift (the record it belongs to and the offset), and during
// a vertical extension whether the start (true) or the end moves.
struct TESelectionAnchor {
  TEHandle te = nullptr;
  SInt32 offset = 0;
};
TESelectionAnchor& SelectionAnchor();
bool& MovingSelectionStart();

namespace framework::sim {
// The TextEdit calls the navigation makes for keys it passes on and for
// showing the caret. TextEdit's own are the default here; tests record them
// through SetTENavigationCalls. Null (no table): TextEdit's own.
struct TENavigationCalls {
  void (*key)(SInt16 key, TEHandle hTE) = TEKey;
  void (*idle)(TEHandle hTE) = TEIdle;
};
void SetTENavigationCalls(const TENavigationCalls* calls);
// Forgets the anchor and the vertical flag.
void ResetTENavigation();
}  // namespace framework::sim
