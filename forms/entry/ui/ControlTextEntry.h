// The rules of text entry in control objects that need no object: which
// options a field's or variable's text frame gets, when its height makes it
// multi-line, how much a paste may bring into a TextEdit record, and the
// "#" tokens of default values. The object's side is VFormObject_Control's
// text-entry block (ControlTextEntry.cpp).
#pragma once

#include <string>

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace forms {

// What decides a text frame's options.
struct TextFrameTraits {
  SInt32 height = 0;      // the object's height
  SInt32 lineHeight = 0;  // ascent + descent + leading of its font
  SInt16 fontNumber = 0;
  bool tabFocus = false;  // the record's Tab byte
  bool transparent = false;
  bool acceptsClick = false;  // the object takes the focus by a click now
  bool visible = true;
  bool verticalScrollBar = false;
  bool horizontalScrollBar = false;
  bool rightToLeft = false;
};

// Multi-line from 1.5 line heights on.
bool IsMultiLineHeight(SInt32 height, SInt32 lineHeight);
// The option word of a new text frame (kFrameText... of VFrameTextEdit.h
// and the object's own bits).
UInt32 TextFrameOptions(const TextFrameTraits& traits);
// How many characters a paste may insert into a TextEdit record of
// textLength characters whose selection (replaced) holds selectionLength:
// never past 32,700 in all.
SInt32 TextEditPasteLimit(SInt32 textLength, SInt32 selectionLength);
// A default value text into *out: "#D" today's date, "#H" the time now
// (the clock's), "#N" the text with the table's sequence number of its
// current new record in place (taken once per record); any other text, or a
// "#" ending it, is a text value. False when memory is short.
bool ExpandDefaultToken(ConstStr255Param text, SInt16 table, LangValue* out);

// The text being edited in the focus object of the form window whose event
// the running process handles, as 8-bit text; false when no object of it
// is edited (the language's EDITED TEXT, installed from app/).
bool EditedTextOfRunningForm(std::string* out);

}  // namespace forms
