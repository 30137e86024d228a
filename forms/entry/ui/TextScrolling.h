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
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/ui/Controls.h"

namespace forms {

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

}  // namespace forms
