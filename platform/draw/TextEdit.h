// TextEdit: editing one run of plain text in one font, size and face inside
// a rectangle of a port. A record keeps the text (at most 32,767 bytes), the
// selection, and the table of line starts, which every change recomputes:
// a line ends after a carriage return, or before the first character that
// would pass the destination rectangle's width, at the last blank that fits
// (blanks after it hang past the edge), else after the last character that
// fits (at least one; never inside a two-byte character). A record whose
// crOnly is below 0 does not wrap: its lines end only after carriage returns.
//
// Drawing goes through DrawText in the record's text state, one call per
// line, clipped to the view rectangle; the selection shows inverted and the
// empty selection as a one-pixel caret that TEIdle blinks on the program's
// clock (GetCaretTime ticks on, the same off). Offsets and counts are limited
// to the text; a key or an insertion that would make the text longer than
// kTEMaxLength does nothing.
//
// The cut, copied and pasted text goes through one program-wide TextEdit
// scrap; TEToScrap and TEFromScrap move it to and from the clipboard
// (platform/Scrap.h) as flavour 'TEXT'.
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

enum : SInt32 { kTEMaxLength = 32767 };

// Justification of a record's lines: the default (left to right here),
// centred, flush right, flush left.
enum : SInt16 { teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2 };

struct TERec {
  Rect destRect{0, 0, 0, 0};  // lines wrap at its width; its top-left is the first line's
  Rect viewRect{0, 0, 0, 0};  // what shows: drawing is clipped to it
  Rect selRect{0, 0, 0, 0};   // the caret's rectangle (one pixel wide) when last placed
  SInt16 lineHeight = 0;      // ascent + descent + leading of the record's font
  SInt16 fontAscent = 0;
  Point selPoint{0, 0};  // the click that made the selection, local
  SInt16 selStart = 0;
  SInt16 selEnd = 0;
  SInt16 active = 0;
  UInt32 clickTime = 0;   // tick of the latest click, for double clicks
  SInt16 clickLoc = -1;   // offset of the latest click
  UInt32 caretTime = 0;   // tick the caret last blinked
  SInt16 caretState = 0;  // 1 while the caret shows
  SInt16 just = teFlushDefault;
  SInt16 teLength = 0;
  Handle hText = nullptr;  // exactly teLength bytes
  SInt16 txFont = 0;
  Style txFace = 0;
  SInt16 txMode = 1;  // srcOr
  SInt16 txSize = 0;
  GrafPtr inPort = nullptr;
  bool autoView = false;
  SInt16 crOnly = 0;  // below 0: no wrap at the destination's width (TECalText after a change)
  SInt16 nLines = 0;
  // nLines + 1 entries: the first offset of each line, then teLength.
  std::vector<SInt16> lineStarts;
};
using TEPtr = TERec*;
using TEHandle = TERec**;
using CharsHandle = Handle;

// A record for the current port in its text state; null without a port.
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle hTE);
// Replaces the text with a copy of length bytes (cut at kTEMaxLength; a
// negative length is none), selection at the end. Does not draw.
void TESetText(const void* text, SInt32 length, TEHandle hTE);
// The record's own text handle (teLength bytes); do not dispose.
CharsHandle TEGetText(TEHandle hTE);
// Recomputes the line starts after a change of rectangle or text state.
void TECalText(TEHandle hTE);
// Draws the lines that cross rUpdate (local) in the record's port, then the
// selection or the caret when active.
void TEUpdate(const Rect* rUpdate, TEHandle hTE);
// Erases box and draws the text wrapped in it, in the current port's text
// state, with the justification given.
void TETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just);
void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle hTE);
void TEActivate(TEHandle hTE);
void TEDeactivate(TEHandle hTE);
// Blinks the caret of an active record with an empty selection.
void TEIdle(TEHandle hTE);
// A typed character: backspace (8), forward delete (127), the arrows
// (28 left, 29 right, 30 up, 31 down: up and down keep the caret's
// horizontal place on the line above or below), else the byte replaces the
// selection.
void TEKey(SInt16 key, TEHandle hTE);
// A click at pt (local): places the caret, extends the selection with
// extend, selects a word on a double click.
void TEClick(Point pt, bool extend, TEHandle hTE);
// Inserts before the selection (which moves with its text); the scrap is
// untouched.
void TEInsert(const void* text, SInt32 length, TEHandle hTE);
// Removes the selection; the scrap is untouched.
void TEDelete(TEHandle hTE);
void TECut(TEHandle hTE);
void TECopy(TEHandle hTE);
// Replaces the selection with the TextEdit scrap.
void TEPaste(TEHandle hTE);
// The TextEdit scrap to the clipboard / from the clipboard's 'TEXT'.
OSErr TEToScrap();
OSErr TEFromScrap();
Handle TEGetScrapHandle();
SInt32 TEGetScrapLength();
// teFlushDefault, teCenter, teFlushRight or teFlushLeft; another value is
// ignored.
void TESetAlignment(SInt16 just, TEHandle hTE);
// Moves the text by dh, dv pixels (the destination rectangle moves) and
// redraws the view.
void TEScroll(SInt16 dh, SInt16 dv, TEHandle hTE);
// With fAuto, a change of selection or text scrolls the caret into view.
void TEAutoView(bool fAuto, TEHandle hTE);

namespace platform {
// The offset (a character boundary) nearest to pt in the record's layout.
SInt16 TEOffsetOfPoint(Point pt, TEHandle hTE);
// The local point (on the line's top) of an offset.
Point TEPointOfOffset(SInt16 offset, TEHandle hTE);
}  // namespace platform

namespace platform::sim {
// Empties the TextEdit scrap between test cases.
void ResetTEScrap();
}  // namespace platform::sim
