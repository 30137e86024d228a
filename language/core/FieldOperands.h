// Field operands: a field of a table's current record (or of a current
// subrecord) read into a language value and assigned from one.
//
// A field is named by a field reference, the 88-byte record of a field token
// (kind 3) or of a command's field argument, which share one layout: kind
// byte, a byte, field number at +2, table number at +4 (0: the table of the
// running method frame's subtable context), path depth at +6, then the depth
// subtable field numbers (16-bit, big-endian each).
//
// Resolving a reference gives the structure, the running process's record
// buffer and the field number. A table without a loaded record resolves to
// field 0: a read then gives the field type's empty value and an assignment
// does nothing.
//
// One store path serves every assignment to a field: the value is converted
// by its type into the engine's FieldValue form of the field's type, then
// stored with SetRecordFieldValue. Which value type may go into which field
// type, and how, is the caller's table of pairs: AssignFieldArgument keeps one
// here (an unlisted pair stores nothing and reports nothing); the statement
// assignment keeps its own (an unlisted pair raises an error there).
#pragma once

#include <span>

#include "language/core/LangValue.h"
#include "language/core/TokenizedCode.h"
#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;

namespace language {

// Program-wide words of field operands.
struct FieldOperandGlobals {
  // The last field number walked by ResolveFieldArgument (also when the
  // output field is 0); commands read it after resolving. 0 when none.
  SInt16 lastFieldNumber = 0;
  // Set: a read keeps the field's own kind as far as the value's type on
  // entry asks for it. Clear: alpha fields read as texts and numbers as
  // reals. The command dispatcher sets it around the field read operator.
  UInt8 keepFieldTypes = 0;
};
FieldOperandGlobals& FieldOperands();
inline SInt16& LastFieldNumber() { return FieldOperands().lastFieldNumber; }
inline UInt8& KeepFieldTypes() { return FieldOperands().keepFieldTypes; }

// --- Resolving references.

// Resolves a field reference. *descriptor receives the structure holding the
// field (nil when none), *record the running process's buffer it is read
// from (nil when no record is loaded or the subrecord path has none), *field
// the field number (0 without a record, or for a reference of another kind
// than a field). A reference with table number 0 resolves in `context` (the
// current record, or current subrecord, of that structure); nil context: no
// structure. Answers the last field number walked, also left in
// LastFieldNumber.
SInt16 ResolveFieldArgument(const CodeToken& reference, TableStructure** descriptor,
                            RecordBuffer** record, SInt16* field, TableStructure* context);
// The same walk over structures only: *descriptor and *field as the field's
// place in the structure, whether or not a record is loaded.
void GetFieldArgumentStructure(const CodeToken& reference, TableStructure** descriptor,
                               SInt16* field, TableStructure* context);
// The subtable context of the running method: its frame's default table, nil
// outside a method.
TableStructure* CurrentSubtableContext();

// --- Reading.

// Reads field `field` of the record into *value, converting by the field's
// type. The value's type on entry is the wanted type (it owns nothing); with
// keepTypes it chooses the kind (a fixed-length string keeps its declared
// length). Without a record the field type's empty or zero value is read.
// Without a structure, or with a field out of range, the value becomes
// undefined. Not 0 only when copying a text, picture or BLOB failed
// (LastFileError; the value then holds size 0 and no handle).
[[nodiscard]] OSErr ReadFieldOperand(const TableStructure* descriptor, const RecordBuffer* record,
                                     SInt16 field, LangValue* value, bool keepTypes);
// Resolves the reference in the running method's subtable context and reads
// the field with KeepFieldTypes. A non-zero result is also left in
// LanguageErrorCode.
[[nodiscard]] OSErr EvalFieldOperand(const CodeToken& reference, LangValue* value);

// --- Assigning.

// What an assignment table says of one (value type, field type) pair.
enum class FieldConversion : UInt8 {
  kNotListed = 0,  // the pair does not store
  // Numbers, dates and booleans: the value's own conversion into the field's
  // kind (reals rounded to the nearest with halves to even, integers
  // narrowed to their low bits or sign-extended, booleans as 0 or 1).
  kNumber,
  // Texts and strings into an alpha field: at most 80 characters, cut to the
  // field's length without splitting a double-byte character.
  kAlphaCut,
  // Texts and strings into a text field: a copy of the characters.
  kTextCopy,
  // Pictures and BLOBs: a copy of the data becomes the field's, which frees
  // its old data.
  kDataCopy,
};
struct FieldAssignPair {
  UInt8 valueType;
  UInt8 fieldType;
  FieldConversion conversion;
};
// The conversion a table lists for the pair; kNotListed when it lists none.
FieldConversion FindFieldConversion(std::span<const FieldAssignPair> table, UInt8 valueType,
                                    UInt8 fieldType);
// AssignFieldArgument's table of pairs.
std::span<const FieldAssignPair> FieldArgumentAssignPairs();

// The store path every field assignment ends in: converts the value as
// `conversion` says into the form of field `field` and stores it with
// SetRecordFieldValue, which marks the field and the record modified.
// kNotListed, or a conversion that does not fit the value and field types,
// stores nothing and answers kFieldPairNotStored. Otherwise the engine's
// result: -108 when a copy cannot be made (the field keeps its value).
inline constexpr OSErr kFieldPairNotStored = -1;
[[nodiscard]] OSErr StoreFieldValue(const TableStructure& descriptor, RecordBuffer& record,
                                    SInt16 field, const LangValue& value,
                                    FieldConversion conversion);
// The marks an assignment makes before it converts, also when nothing is
// then stored: the table state's current record is marked modified (table
// number not 0) and the field's bit is set in both change sets of the record.
void MarkFieldAssigned(SInt16 table, RecordBuffer& record, SInt16 field);

// Resolves the reference in the running method's subtable context; when it
// names a field of a loaded record, marks it and stores the value through
// FieldArgumentAssignPairs. An unlisted pair stores nothing and reports
// nothing.
void AssignFieldArgument(const CodeToken& reference, const LangValue* value);

// Stores a value whose type is the field's own, as it is (an alpha cut to
// the field's length); kFieldPairNotStored when the types differ or there
// is no record.
[[nodiscard]] OSErr SetFieldValueExactType(const TableStructure* descriptor, RecordBuffer* record,
                                           SInt16 field, const LangValue& value);

void ResetFieldOperandsForTests();

}  // namespace language
