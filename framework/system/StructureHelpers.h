// Small helpers that serve the database engine from the utility layer: the
// optional extra-properties record of a form object, the default settings
// record of the language's commands, and the search for the field array that
// holds a subtable.
//
// Field arrays belong to the structure (a 16-bit field count, then the field
// descriptors; a subtable field, type 7, holds its subtable's own array). The
// structure answers for them through FieldArrayAccess.
#pragma once

#include "platform/MacTypes.h"

// The data layer installs it (engine/data/records/RecordMarkingServices.cpp).
// Empty: no fields.
struct FieldArrayAccess {
  SInt16 (*fieldCount)(Handle fields) = nullptr;
  // The type of field n (from 1); 7 for a subtable field.
  SInt16 (*fieldType)(Handle fields, SInt16 field) = nullptr;
  // The subtable's field array of a subtable field.
  Handle (*subtableFields)(Handle fields, SInt16 field) = nullptr;
};
FieldArrayAccess& CurrentFieldArrayAccess();

inline constexpr SInt16 kSubtableFieldType = 7;

// The field array that holds a subtable field whose subtable is `target`,
// searched depth first through the subtable fields of `fields` and their
// subtables in field order; nil when none.
Handle FindParentFieldArray(Handle fields, Handle target);

// The extra-properties record of a form object: 71 bytes, stored with the
// form. Defaults: -1 at 0, 4 and 8 (16-bit); 5 at 10 and 22; 1 at 34; an
// empty string at 36 and at 70; zero at 2, 3, 6, 7, 35, 68 and 69.
inline constexpr Size kObjectExtraRecordBytes = 71;
// A new record with the defaults (other bytes zero); LastFileError holds the
// allocation's result; nil when memory is short.
Handle NewObjectExtraRecord();
// When *record still holds its defaults (as far as the form code compares
// them) it is disposed and *record cleared; LastFileError holds the result.
// Otherwise, or for a nil *record, nothing happens.
void DisposeObjectExtraIfDefault(Handle* record);

// Sets the defaults of a language commands' settings record: 1 at 4, 5, 7, 8
// and 9; 0 at 6 and 50; a real 0.0 in the first 8 bytes of the 10-byte
// values at 10, 20, 30 and 40. The record holds at least 51 bytes.
void InitCommandSettings(UInt8* record);
