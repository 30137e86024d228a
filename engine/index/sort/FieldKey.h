// FieldKey: one field's value of one record reduced to what ordering needs,
// and the one comparison that sorting, queries, aggregates and distinct
// values share, so a record sorts, matches and groups the same everywhere.
//
// Order by type:
//   alpha and text   the database's sort order with no wildcard, the order
//                    of index keys (texts that differ only by case or marks
//                    are equal); text values take part with their first 80
//                    characters;
//   real             numeric order, NaN after every number;
//   date             year, then month, then day (the empty date 0/0/0 first);
//   boolean, integer, longint, time, 8-byte integer: signed numeric order.
//
// Keys are read from a RecordBuffer or straight from a stored record image
// (fixed fields only: the image's own directory says where each value is,
// so an image written under an older structure reads right, and a field it
// lacks or holds with another type reads as the empty value, as a decoded
// buffer would).
#pragma once

#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;

// The characters of an alpha or text value that keys keep.
constexpr SInt32 kKeyTextLength = 80;

struct FieldKey {
  UInt8 type = 0;  // the field type the key was read as
  double real = 0;
  SInt64 number = 0;  // every integral type; a date as year << 32 | month << 16 | day
  UInt8 text[kKeyTextLength + 1] = {};  // alpha and text, length-prefixed
};

// True for the field types a key can be made of: alpha, text, real, date,
// boolean, integer, longint, time, 8-byte integer.
bool IsKeyFieldType(UInt8 type);
// Types held in a key's number (everything but alpha, text and real).
bool IsIntegralKeyType(UInt8 type);

// -1, 0 or 1: a against b, both of the same type.
SInt32 CompareFieldKeys(const FieldKey& a, const FieldKey& b);
// The two ways text is compared: the order of keys (no wildcard), and the
// queries' order in which a trailing or inner '@' in b is a wildcard.
// -1, 0 or 1.
SInt32 CompareKeyText(const UInt8* a, SInt32 lengthA, const UInt8* b, SInt32 lengthB);
SInt32 CompareKeyTextForQuery(const UInt8* a, SInt32 lengthA, const UInt8* b, SInt32 lengthB);
// Reals in key order (NaN last). -1, 0 or 1.
SInt32 CompareKeyReals(double a, double b);

// The key of field `field` of a record buffer. -9971 for a field out of
// range, -9966 for a field whose type makes no key.
[[nodiscard]] OSErr FieldKeyFromBuffer(const TableStructure& structure, const RecordBuffer& buffer,
                                       SInt16 field, FieldKey* key);
// The key of fixed field `field` (of structure type `type`) from a stored
// image that passed the record layer's checks. False when the value lies in
// the image's tail (text): the caller decodes the record instead.
bool FieldKeyFromImage(const UInt8* image, SInt32 length, SInt16 field, UInt8 type, FieldKey* key);

// A key's numeric value as the aggregates use it: real, integral types and
// booleans as numbers; dates and texts have none (false).
bool FieldKeyNumber(const FieldKey& key, double* value);
