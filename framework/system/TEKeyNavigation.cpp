/*
 * Turns navigation keys into selection changes on a TextEdit record and hands the other keys to
 * TextEdit. TEKeyWithSelection first settles the anchor, then works out new selection ends with
 * the line, character and word helpers, or by letting TextEdit move a caret and reading where it
 * went. The ends are put in order and written back in one place at the bottom. The anchor and the
 * vertical flag are shared by all records and last from one key to the next, so the order of keys
 * matters.
 */
#include "framework/system/TEKeyNavigation.h"

#include <algorithm>

#include "platform/Events.h"
#include "platform/Script.h"

namespace {

TESelectionAnchor gSelectionAnchor;
bool gMovingSelectionStart = false;

const framework::sim::TENavigationCalls kTextEditCalls;
const framework::sim::TENavigationCalls* gNavigationCalls = &kTextEditCalls;

const UInt8* NavigationText(const TERec& te) {
  return te.hText && *te.hText ? reinterpret_cast<const UInt8*>(*te.hText) : nullptr;
}

// Offset 0 and the text's length never count as inside a character, which is what stops the loops
// in the two boundary functions.
bool InsideTwoByteCharacter(const TERec& te, SInt32 offset) {
  const UInt8* text = NavigationText(te);
  return text && offset > 0 && offset < te.teLength &&
         CharacterByteType(text, SInt16(offset), smSystemScript) > 0;
}

bool WordCharBefore(const TERec& te, SInt32 offset) {
  return IsWordCharAt(NavigationText(te), te.teLength, offset - 1);
}

}  // namespace

TESelectionAnchor& SelectionAnchor() { return gSelectionAnchor; }

bool& MovingSelectionStart() { return gMovingSelectionStart; }

// The loop leaves i at the first line starting after offset, so stepping back gives offset's own
// line. With starts 0 and 6, offset 3 gives i = 1: next returns 6, otherwise 0. Offset 7 gives i =
// 2, past the table, so both answers are 6.
SInt32 TELineStart(SInt32 offset, bool next, TEHandle hTE) {
  const TERec& te = **hTE;
  offset = std::clamp<SInt32>(offset, 0, te.teLength);
  SInt32 i = 0;
  while (i < te.nLines && te.lineStarts[size_t(i)] <= offset) ++i;
  if ((!next && i > 0) || i == te.nLines) --i;
  return te.lineStarts[size_t(std::max<SInt32>(i, 0))];
}

SInt32 TENextCharBoundary(SInt32 offset, TEHandle hTE) {
  const TERec& te = **hTE;
  SInt32 o = std::clamp<SInt32>(offset + 1, 0, te.teLength);
  while (InsideTwoByteCharacter(te, o)) ++o;
  return o;
}

SInt32 TEPrevCharBoundary(SInt32 offset, TEHandle hTE) {
  const TERec& te = **hTE;
  SInt32 o = std::clamp<SInt32>(offset - 1, 0, te.teLength);
  while (InsideTwoByteCharacter(te, o)) --o;
  return o;
}

// Only the space counts as a blank; a return belongs to a run of other characters. In "one
// two\rone two", offset 12 goes back over the space to 11, then over "one" to 8, where the return
// ends the run.
SInt32 TEWordStartBefore(SInt32 offset, TEHandle hTE) {
  const TERec& te = **hTE;
  const UInt8* text = NavigationText(te);
  SInt32 o = std::clamp<SInt32>(offset, 0, te.teLength);
  if (!text) return 0;
  while (o > 0 && text[o - 1] == ' ') --o;
  if (o == 0) return 0;
  const bool word = WordCharBefore(te, o);
  while (o > 0 && WordCharBefore(te, o) == word) --o;
  return o;
}

SInt32 TEWordEndAfter(SInt32 offset, TEHandle hTE) {
  const TERec& te = **hTE;
  const UInt8* text = NavigationText(te);
  SInt32 o = std::clamp<SInt32>(offset, 0, te.teLength);
  if (!text) return o;
  while (o < te.teLength && text[o] == ' ') ++o;
  if (o == te.teLength) return o;
  const bool word = IsWordCharAt(text, te.teLength, o);
  while (o < te.teLength && IsWordCharAt(text, te.teLength, o) == word) ++o;
  return o;
}

void TEKeyWithSelection(SInt16 key, UInt16 modifiers, TEHandle hTE) {
  if (!hTE) return;
  TERec& te = **hTE;
  const SInt32 s = te.selStart;
  const SInt32 e = te.selEnd;
  const SInt32 length = te.teLength;
  TESelectionAnchor& anchor = gSelectionAnchor;
  // The anchor is kept only while it belongs to this record and sits at one end of the selection.
  // Otherwise it becomes the start, so below it is always either s or e.
  if (anchor.te != hTE || (anchor.offset != s && anchor.offset != e)) anchor = {hTE, s};
  const bool command = (modifiers & cmdKey) != 0;
  const bool shift = (modifiers & shiftKey) != 0;

  SInt32 newStart = s;
  SInt32 newEnd = e;
  bool computed = false;
  // The selection's ends after a move: with shift as given, without it
  // collapsed at the moved end, where the anchor follows.
  auto moveTo = [&](SInt32 start, SInt32 end, SInt32 collapseAt) {
    computed = true;
    if (shift) {
      newStart = start;
      newEnd = end;
    } else {
      newStart = newEnd = collapseAt;
      anchor = {hTE, collapseAt};
    }
  };
  // Moves the caret from `from` with TextEdit's own up or down key; the
  // caret's new offset.
  auto moveCaret = [&](SInt32 from) {
    // This overwrites the record's selection for a moment. The callers work from the saved s and
    // e, and the block after the switch sets the final selection.
    TESetSelect(from, from, hTE);
    gNavigationCalls->key(key, hTE);
    return SInt32((*hTE)->selStart);
  };

  switch (key & 0xFF) {
    case kTEHomeKey: {
      const SInt32 p = command ? 0 : TELineStart(s, false, hTE);
      moveTo(p, e, p);
      gMovingSelectionStart = false;
      break;
    }
    case kTEEndKey: {
      SInt32 p = length;
      if (!command) {
        // One before the next line's start is just before the return. On the last line TELineStart
        // gives that line's own start, so p falls below e and the text's end is taken: with lines
        // at 0, 8 and 16 and length 23, e = 9 gives 15, e = 18 gives 23.
        p = TELineStart(e, true, hTE) - 1;
        if (p < e) p = length;
      }
      moveTo(s, p, p);
      gMovingSelectionStart = false;
      break;
    }
    case kTELeftArrowKey:
      if (command) {
        // With the anchor at the start the end moves, and a word start before s turns the
        // selection over the anchor: it then runs from p to the anchor. From 8 to 14, p = 12 only
        // shortens it to 12.
        if (anchor.offset == s) {
          const SInt32 p = TEWordStartBefore(e, hTE);
          if (p < s)
            moveTo(p, anchor.offset, p);
          else
            moveTo(s, p, p);
        } else {
          const SInt32 p = TEWordStartBefore(s, hTE);
          moveTo(p, e, p);
        }
      } else if (s == e) {
        const SInt32 p = s == 0 ? s : TEPrevCharBoundary(s, hTE);
        moveTo(p, e, p);
      } else if (!shift) {
        moveTo(s, s, s);
      } else if (anchor.offset == s) {
        // The 0 is never used as a collapse point: this branch and the others passing 0 are
        // reached only with shift held.
        moveTo(s, TEPrevCharBoundary(e, hTE), 0);
      } else {
        moveTo(s == 0 ? s : TEPrevCharBoundary(s, hTE), e, 0);
      }
      break;
    case kTERightArrowKey:
      if (command) {
        if (anchor.offset == s) {
          const SInt32 p = TEWordEndAfter(e, hTE);
          moveTo(s, p, p);
        } else {
          // The anchor is e here. A start that jumps beyond it leaves the anchor as the new start
          // and p as the end.
          const SInt32 p = TEWordEndAfter(s, hTE);
          if (e < p)
            moveTo(anchor.offset, p, p);
          else
            moveTo(p, e, p);
        }
      } else if (s == e) {
        const SInt32 p = s == length ? e : TENextCharBoundary(e, hTE);
        moveTo(s, p, p);
      } else if (!shift) {
        moveTo(e, e, e);
      } else if (anchor.offset == e) {
        moveTo(TENextCharBoundary(s, hTE), e, 0);
      } else {
        moveTo(s, e == length ? e : TENextCharBoundary(e, hTE), 0);
      }
      break;
    case kTEUpArrowKey:
    case kTEDownArrowKey:
      if (!shift) {
        // The anchor is not updated here; the next key replaces it if it no longer matches an end.
        gNavigationCalls->key(key, hTE);
        gMovingSelectionStart = false;
        break;
      }
      computed = true;
      if ((key & 0xFF) == kTEUpArrowKey) {
        if (!gMovingSelectionStart) {
          const SInt32 caret = moveCaret(e);
          if (s != e) {
            newStart = s;
            newEnd = caret;
          } else {
            // Remembered so that the next shifted up or down moves this same end instead of the
            // other one.
            gMovingSelectionStart = true;
            newStart = caret;
            newEnd = e;
          }
        } else {
          newStart = moveCaret(s);
          newEnd = e;
        }
      } else if (!gMovingSelectionStart) {
        newStart = s;
        newEnd = moveCaret(e);
      } else {
        const SInt32 caret = moveCaret(s);
        // The moving start has overtaken the end, so the end moves from now on. With 8 to 10
        // selected and the caret landing on 16, the selection becomes 8 to 16.
        if (caret > e) {
          gMovingSelectionStart = false;
          newStart = s;
          newEnd = caret;
        } else {
          newStart = caret;
          newEnd = e;
        }
      }
      break;
    case kTEHelpKey:
    case kTEPageUpKey:
    case kTEPageDownKey:
    case kTEFunctionKey: break;
    default:
      // Returning here skips the idle call below, unlike the swallowed keys, which still reach it.
      gNavigationCalls->key(key, hTE);
      gMovingSelectionStart = false;
      return;
  }
  if (computed) {
    // A moved end can pass the other one, as when shift-up carries the end above the start. The
    // comparison below reads the record again because moveCaret may have changed its selection.
    if (newStart > newEnd) std::swap(newStart, newEnd);
    if (newStart != (*hTE)->selStart || newEnd != (*hTE)->selEnd)
      TESetSelect(newStart, newEnd, hTE);
  }
  if ((*hTE)->selStart == (*hTE)->selEnd) gNavigationCalls->idle(hTE);
}

namespace framework::sim {

// Only the pointer is kept, so the table must live until another one is set.
void SetTENavigationCalls(const TENavigationCalls* calls) {
  gNavigationCalls = calls ? calls : &kTextEditCalls;
}

void ResetTENavigation() {
  gSelectionAnchor = {};
  gMovingSelectionStart = false;
}

}  // namespace framework::sim
