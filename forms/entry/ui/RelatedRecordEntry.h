// Related records at entry: once the text entered into a field object that
// is the many end of a relation has become the field's value, the related
// ("one") table's record holding that value becomes the related table's
// current record (the lookup; an alpha field with the wildcard option looks
// the value up as a prefix), and when none holds it and the relation asks
// for it, the user is offered to create one in the "CreateLinkedRecord"
// dialog: accepted, a new record of the related table takes the value and
// is entered in that table's input form, in the window the form lends.
//
// Both run in the entry validation of the object, never while the form
// context is cancelling. Neither touches the structure on disk: the two
// attribute bits the nested entry clears on the related field are put back
// in memory on every way out (RelatedFieldBitsHold).
#pragma once

#include <string>

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

class TableStructure;

namespace forms {

class VFormObject;

// False when the lookup was refused (loading the related record failed);
// true otherwise, also for objects that are not related fields.
bool LookUpRelatedRecord(VFormObject* object);

// `text` is the entered text (a text value), emptied with the object's
// text when the user may not create records in the related table. False
// when the user declined, or cancelled the new record's entry, or the new
// record was not saved; true otherwise.
bool OfferLinkedRecordCreation(VFormObject* object, LangValue* text);

// What the entry validation runs after the entered text was stored: the
// lookup, then the offer, whose answer is the entry's.
bool CheckRelatedRecordsAtEntry(VFormObject* object, LangValue* text);

// The two attribute bits of the related field's first flag byte that the
// nested entry of a new linked record clears.
inline constexpr UInt8 kLinkedEntryClearedBits = 0x04 | 0x08;

// Clears kLinkedEntryClearedBits of one field in the loaded structure for
// the holder's life and puts the bits back as they were when it ends, or,
// should the process's stack overflow inside (its frames then dropped
// unrun), among the steps the process still owes. Memory only: nothing is
// written into the structure file.
class RelatedFieldBitsHold {
 public:
  RelatedFieldBitsHold(TableStructure* table, SInt16 field);
  ~RelatedFieldBitsHold();
  RelatedFieldBitsHold(const RelatedFieldBitsHold&) = delete;
  RelatedFieldBitsHold& operator=(const RelatedFieldBitsHold&) = delete;

 private:
  TableStructure* table_ = nullptr;
  SInt16 field_ = 0;
  UInt8 saved_ = 0;
  bool stepPushed_ = false;
};

// The name of the dialog form that offers the creation.
inline constexpr const char* kCreateLinkedRecordForm = "CreateLinkedRecord";

}  // namespace forms
