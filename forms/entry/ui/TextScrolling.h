// Text fields and text variables that scroll with a native scroll bar
// beside their text: where the text stands (the object record's
// `scrollPosition`, pixels from the text's top), the line metrics the
// scroll bar works with, the scroll bar's parts, the wheel, and the scroll
// bar kept in step with a TextEdit record.
//
// Two modes measure a text. In TextEdit mode (the object has the focus and
// a TextEdit record) the record's own line height and view give the
// visible lines, and the last first line is the line count less them. In
// drawn mode the text is laid out in the object's rectangle and shown from
// its scroll position: the last first line is the line count less the
// whole lines that fit, plus 1, so a drawn text can scroll one line
// further than the same text in a record, whose view may show a part line.
//
// A line height of 0 or less (a font the platform cannot measure) counts
// as 1 pixel: nothing here divides by zero.
//
// In a form window the text of a field or variable shows through its text
// frame, which is no TextEdit record: it is in drawn mode, and the frame's
// engine shows the text from the record's scroll position (its destination
// starts that far above its view). Only an object edited in a TextEdit
// record (a form without a window) is in TextEdit mode. The scroll bar
// itself is the object's native control just right of it
// (VFormObject_Control, ControlTextScrollBar.cpp).
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/ui/Controls.h"

namespace forms {

class saisierec;

// The scroll bar's parts the scroll action answers.
enum TextScrollPart : SInt16 {
  kTextScrollLineUp = 20,
  kTextScrollLineDown = 21,
  kTextScrollPageUp = 22,
  kTextScrollPageDown = 23,
  kTextScrollThumb = 129,
};

struct TextScrollMetrics {
  Rect rect{0, 0, 0, 0};  // the record's view (TextEdit mode) or the object's rectangle
  SInt16 lineHeight = 1;  // never less than 1
  SInt32 visibleLines = 0;
  SInt32 lastFirstLine = 0;  // the greatest first line; never negative
  bool textEditMode = false;
};

// The line height a measured one stands for: itself, or 1 for 0 or less.
SInt16 TextScrollLineHeight(SInt32 measured);

// TextEdit mode: the record's line height and view. A null record gives
// the metrics of an empty text in an empty view.
TextScrollMetrics TextEditScrollMetrics(TEHandle record);
// Drawn mode: `lineCount` lines (MeasureTextLines; 0 for an empty text)
// laid out in `rect` with the font's ascent + descent + leading.
TextScrollMetrics DrawnTextScrollMetrics(SInt32 lineCount, const Rect& rect, SInt32 lineHeight);

// The first line the scroll action moves to for the part, from the first
// line shown now (the thumb: the scroll bar's value): one line up or down
// within 0 and the last first line, a page of the visible lines, the
// thumb's value within the same bounds. -1 when the part moves nothing
// (the first line already at that end, or a part the action does not
// know).
SInt32 TextScrollTargetLine(SInt16 part, SInt32 firstLine, SInt32 thumbValue,
                            const TextScrollMetrics& metrics);

// The scroll bar's value after a wheel movement of `lines` (positive:
// towards the top): value - lines, 0 at or below the minimum (scrolling
// by the whole value), the maximum at or above it.
SInt32 WheelScrollValue(SInt32 value, SInt32 lines, SInt32 minimum, SInt32 maximum);

// The scroll bar's range a TextEdit record gives: maximum max(0, lines -
// (visible lines - 1)), 0 for a record without text; value (view top -
// destination top) / line height.
struct TextScrollRange {
  SInt32 maximum = 0;
  SInt32 value = 0;
};
TextScrollRange TextEditScrollRange(TEHandle record);

// The object record's scroll position (a field's or a variable's; 0 for
// any other record) and its first visible line.
SInt16 GetTextScrollPosition(Handle objectRecord);
void SetTextScrollPosition(Handle objectRecord, SInt32 position);

// SyncTextScrollBar: the scroll bar takes the record's range (maximum,
// then value) and the object record the position value * line height.
// Nothing for a null record or scroll bar.
void SyncTextScrollBar(TEHandle record, ControlRef scrollBar, Handle objectRecord);

// ScrollTextByWheel in TextEdit mode: the scroll bar's value moves as
// WheelScrollValue says; when it changes, the record scrolls by the change
// times its line height, the object record's position follows and the
// scroll bar takes the new value. Answers the change in lines (0: nothing
// happened).
SInt32 ScrollTextEditByWheel(TEHandle record, SInt32 lines, ControlRef scrollBar,
                             Handle objectRecord);

// ---- The scroll bar of a text object in a form. The object record is a
// field's or a variable's whose run-time object is a VFormObject_Control;
// any other record does nothing. Drawing goes to the current port, which
// the callers below make the object's window's.

// The metrics of the object's text as it shows now: TextEdit mode while it
// is edited in a TextEdit record, else drawn mode (the text its frame
// holds, or its value, laid out in its rectangle; the line height of its
// font). False, *out untouched, for a record of no text object.
bool GetTextScrollMetrics(Handle objectRecord, TextScrollMetrics* out);

// The one action procedure of every text scroll bar: the part pressed
// moves the text of the object whose bar TrackTextScrollBar tracks, with
// the metrics taken at the press. Outside a tracking it does nothing.
ControlActionUPP GetTextScrollAction();

// Tracks a press at `where` (local to the bar's window) in the object's
// scroll bar through the shared action; the bar ends unhighlighted.
void TrackTextScrollBar(Handle objectRecord, Point where, UInt16 modifiers, ControlRef scrollBar);

// The wheel, `lines` towards the top: the scroll bar's value moves as
// WheelScrollValue says; when it changes, the position becomes (first line
// - change) * line height and the text moves by the change (the TextEdit
// record scrolls, or ScrollTextRect), the bar taking the new value.
// Answers the change in lines (0: nothing happened).
SInt32 ScrollTextByWheel(Handle objectRecord, SInt32 lines, ControlRef scrollBar);

// The text shows from `line`: the record's position becomes line * line
// height; in TextEdit mode the record's destination starts that far above
// its view (its bottom at 20000) and the view is erased and drawn again;
// in drawn mode the object is drawn again offscreen.
void ScrollTextToLine(Handle objectRecord, const Rect& rect, SInt16 lineHeight, SInt32 line,
                      bool textEditMode);

// Drawn mode's move by whole lines (down for a positive count): the pixels
// of `rect` move lines * line height, and the band they uncover, 2 pixels
// higher, within what of the object shows, is drawn again with the clip
// narrowed to it. The record's position must already be the new one.
void ScrollTextRect(SInt32 lines, Handle objectRecord, const Rect& rect, SInt16 lineHeight);

// After an edit command on the focused object of `input`: the object is
// marked modified and, when it has its text scroll bar, the bar follows
// the text.
void ResyncAfterEdit(saisierec* input);

// The drawing of a variable edited in a TextEdit record: nothing for the
// display format "!"; else the look's frame and background (none until
// the looks are there), then the record's view erased in the object's
// colours and the record drawn into the current port.
void DrawTextEditArea(Handle objectRecord);

}  // namespace forms
