// The items of a choice that a variable object shows from its variable:
// pop-up menus, drop-down lists, combo boxes, tab controls and button grids
// all read an array's elements (or a hierarchical list's top-level items)
// as the same item texts, through the object's display format.
//
// Item n (1-based) is the text of element n. An item whose text is the
// single character "-" is a separator: it is drawn as a line and never
// highlighted; keyboard stepping passes over it except at the ends (the
// key rule of StepChoiceItem). Element 0 is the combo box's entered text.
//
// The source value is what the object's variable holds, read shallow: it
// shares the variable's storage and is never disposed by these routines.
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace forms {

class VFormObject;
struct HListRecord;

// The drop arrow of a combo box under looks 4 and 5; 16 pixels otherwise.
inline constexpr SInt16 kComboDropArrowWidth = 25;
inline constexpr SInt16 kDropArrowWidth = 16;
// The display kinds whose variable is shown as a choice of its elements.
inline constexpr UInt8 kPopupMenuKind = 5;
inline constexpr UInt8 kTabControlKind = 16;
inline constexpr UInt8 kDropDownListKind = 21;
inline constexpr UInt8 kButtonGridKind = 22;
inline constexpr UInt8 kComboBoxKind = 25;
inline constexpr UInt8 kPopupOrDropDownKind = 26;

// Arrays of types 14 to 18 and 21: the arrays a pop-up, a drop-down list or
// a combo box offers.
bool IsChoiceArrayType(UInt8 type);
// Reads the object's variable into *out (shallow; may be null) and answers
// whether it is such an array.
bool IsFormObjectArrayVariable(VFormObject* object, LangValue* out);

// The live hierarchical list a real or longint source names, or null.
HListRecord* ChoiceSourceList(const LangValue& source);
// The number of items of a source: an array's element count, a list's
// top-level items, 0 for anything else.
SInt32 CountChoiceItems(const LangValue& source);

// The text of item n of the source, through the display format of the
// variable object record `record` (its `format`; none when empty or "!"),
// cut to 255 characters: numbers as text then formatted, texts as they are
// (formatted with a format), dates and times by the format's code (its first
// character below 32, else its length), fixed-length strings cut to 80
// characters before a format, booleans empty. A list's item gives its text
// and, in *reference, its item reference. False and an empty text when
// there is no item n (n outside 1..count, an element type with no text, a
// list that is not live).
bool GetChoiceItemText(Handle record, const LangValue& source, SInt32 n, Str255 text,
                       SInt32* reference = nullptr);

// The same for element n of an array, element 0 (the combo box's entered
// text) included.
bool GetChoiceElementText(Handle record, const LangValue& array, SInt32 n, Str255 text);

// Whether item n may be chosen: when the variable named like the object's
// with "_" appended exists as a boolean array of at least n elements, only
// when its element n is true; enabled in every other case.
bool IsItemEnabledByCompanion(VFormObject* object, SInt32 n);

// Whether `point` (window coordinates of the object's window) lies on the
// object's drop arrow: none for a hidden object; a combo box under looks 4
// and 5 has the 25 pixels at its right end (right - 25 <= h < right), any
// other object the 16 at its right end, or at its left end (left < h <=
// left + 16) when its form runs right to left.
bool IsPointInDropArrow(VFormObject* object, Point point);

// ---- Items as a list's rows (the list window, the keys and the wheel).

// A separator item ("-" alone).
bool IsChoiceSeparator(ConstStr255Param text);
// Item n exists and is no separator.
bool IsChoiceItemSelectable(Handle record, const LangValue& source, SInt32 n);

// The key rule: from item `from`, items are looked at one by one in the
// direction (-1 or +1) while they lie within 1..count and the first
// selectable one is taken; when none is, the last item looked at; `from`
// itself at the first or last item (nothing changes).
SInt32 StepChoiceItem(Handle record, const LangValue& source, SInt32 from, SInt32 direction);

// The type-ahead rule: among the items whose text sorts at or after `typed`
// (the database's sort order), the one that sorts first, the first of equal
// texts; an item equal to the typed text is chosen. 0 when none does, and
// always for a list-fed source (its items are not looked at).
SInt32 FindItemByTypedText(Handle record, const LangValue& source, ConstStr255Param typed);

// Element 0 of the array takes a copy of element n (a text element its own
// copy of the text, the old one freed). False when n is outside 1..count or
// the array is no choice array.
bool SetElementZeroFrom(LangValue* array, SInt32 n);

}  // namespace forms
