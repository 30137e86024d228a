// The lines of a text laid out for entry: how many lines a text field's text
// takes in the object's rectangle, how many pass what the rectangle shows and
// which line its scroll amount shows first, as the entry's TextEdit record
// (EntryFilterTextEdit.h) breaks them. The text fields' scroll bars are made
// from it.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

// An overload of the framework's MeasureTextLines (framework/system/
// TextBoxes.h), kept beside it in the global scope so that code that
// includes both calls either without qualifying it.
// The lines of the text laid out by TextEdit in the rectangle with the font,
// size and face, in the current port: the line count; *excessLines (when
// given) the lines beyond what the rectangle's height shows,
// max(0, lines - height / line height + 1); *firstVisibleLine (when given)
// the line at the scroll amount (scroll amount / line height). An empty
// text, or no port, gives 0 for all three. The port's clip is kept. (The
// framework's overload wraps in the port's font to a width.)
SInt16 MeasureTextLines(const UInt8* text, SInt32 length, const Rect& rect, SInt16 font,
                        SInt16 size, Style face, SInt16 scrollAmount, SInt16* firstVisibleLine,
                        SInt16* excessLines);
