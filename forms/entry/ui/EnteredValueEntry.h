// The entered-value step of form objects: when an enterable field or
// variable is left, its text becomes the object's value (converted and
// checked by forms/entry/EnteredValues.h, a refusal told in the attention
// alert), and the objects that show lists receive their items when the form
// loads. Also the entry tests that need the run-time objects.
#pragma once

#include "forms/entry/EnteredValues.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace forms {

class VFormObject;

// Shows the refusal in the attention alert (the shell's ShowAlert); nothing
// for an unset message.
void ShowEntryMessage(const EntryMessage& message);

// Makes the text `text` the value of the enterable field or variable
// `object`: quiet (the form context's cancelled flag) skips the messages and
// the checks that quiet skips (ConvertEnteredText) and the uniqueness test;
// currentRecord is the record being entered (the uniqueness test's own
// record). Dates and times convert the text as given, other types only the
// characters typed into the object's entry filter. True when the text was
// accepted and stored; false after at most one alert, nothing stored.
bool StoreEnteredText(VFormObject* object, bool quiet, SInt32 currentRecord, const LangValue& text);

// The uniqueness test of a field object (its table, or the form's when the
// field's table is 0): refused with 24/4 shown, and the field's mark in the
// current record's modified fields cleared.
bool CheckUniqueField(VFormObject* field, const LangValue& value, SInt32 currentRecord);

// Gives a list-fed variable (display kinds 5, 6, 16, 21, 25, 26) its items
// as a text array: the item list stored with its record, else (kind 16
// aside) its choice list's top-level items. A value the dialog's caller set
// (a dialog's variables current, the value not undefined) is left.
void FillObjectItemsFromList(VFormObject* object);
// Runs the fills over the records of a page chain (from `firstRecord` along
// next) that have run-time objects.
void FillFormListObjects(Handle firstRecord);

// True when the record's own settings let its object take entry: a field
// with option 96 set, or a field or variable whose extra record is missing
// or enterable (a variable also with takesFocus or listOption); a subform
// taking the focus or entered in place; a list box accepting the focus for
// a click. False for every other record.
bool IsObjectEnterableByRecord(Handle objectRecord);

}  // namespace forms
