// The TextEdit entry of enterable form objects with their entry filter
// (EntryFilters.h): a TextEdit record made for one object, the click and key
// rules a mask or a character filter imposes, a value laid into the mask and
// the entered characters read back out of it.
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"
#include "platform/draw/TextEdit.h"

class TableStructure;
class RecordBuffer;

namespace forms {

class VFormObject;

// A new deactivated record for the current port in the font, size and face:
// destination rectangle `rect`, view rectangle `rect` moved up by
// verticalOffset; line height ascent + descent + leading; flush right when
// the system script runs right to left; automatic scrolling on. Null
// without a port.
TEHandle NewEntryTE(const Rect* rect, SInt16 font, SInt16 size, Style face, SInt16 verticalOffset);

// TEClick, then with a mask the caret rule: the caret goes to a placeholder
// position, which is selected so that the next key replaces it.
void ClickFilteredTE(Point pt, UInt8 extend, TEHandle te, Handle filter);

// A typed character through the filter: a mask writes placeholder positions
// only and answers true when this key filled it (the caller moves on); a
// character filter ignores characters outside its set; without a mask the
// filter's length limit refuses keys with a beep. False otherwise.
bool KeyFilteredTE(UInt8 ch, UInt16 modifiers, TEHandle te, Handle filter);

// Puts length characters into the record: through the mask (which the
// record already shows) when there is one, else as the whole text; with
// placeSelection (and no mask) the selection then goes to all of a field
// under two lines high, the start of a text too long for the view, else the
// end.
void SetFilteredTEText(const UInt8* chars, SInt32 length, TEHandle te, Handle filter,
                       UInt8 placeSelection);

// The entered characters of `text` into `out` (resized to them): with a
// mask only those at placeholder positions, else the whole text.
void GetFilteredTEText(Handle text, Handle out, Handle filter);

// Shows a language value in the record as text through the object's filter
// (extra: its ObjectExtraRecord, or null).
void ShowValueInEntryTE(const LangValue& value, Handle objectExtraRecord, TEHandle te);

// Shows the variable of a variable object (by its name, in the object
// record's scope) with the object record's filter.
void ShowVariableInEntryTE(VFormObject* object, TEHandle te);

// Shows the field of a field object's record (its number and extra record
// from fieldObjectRecord) read from the record buffer by the field's type;
// picture and boolean fields leave the record unchanged; no buffer empties
// it.
void ShowFieldInEntryTE(const TableStructure& table, const RecordBuffer* buffer,
                        Handle fieldObjectRecord, TEHandle te);

}  // namespace forms
