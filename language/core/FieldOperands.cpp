// Field operands. A reference is walked once (FieldRefWalk) for both the
// resolution with records and the structure-only one, so the two never
// disagree on where a path leads. Reads convert the engine's FieldValue
// into a language value; every assignment goes the other way through
// StoreFieldValue.
#include "language/core/FieldOperands.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "language/core/MethodFrame.h"
#include "language/core/RuntimeLookups.h"
#include "shell/ErrorReporting.h"

namespace language {

namespace {

// Offsets of a field reference record.
enum : Size {
  // Byte offsets into the token. The field, table and depth are each read as one word, and the
  // path follows as depth further words, so path number i sits at 8 + 2 * i.
  kFieldRefField = 2,
  kFieldRefTable = 4,
  kFieldRefDepth = 6,
  kFieldRefPath = 8,
};
// The most path numbers the 88-byte record holds.
constexpr SInt16 kFieldRefMaxPath = SInt16((kCodeTokenSize - kFieldRefPath) / 2);

// Where a reference leads. A nonzero field implies that both pointers are set and that the number
// is within the descriptor's field count; callers test field alone before dereferencing either.
// walked is kept apart because structure-only walks and reads without a record still need the
// number.
struct FieldRefWalk {
  TableStructure* descriptor = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;   // 0 without a record
  SInt16 walked = 0;  // the last field number walked
};

// Walks a field reference down its subtable path. With records, the record
// follows the structures (the current subrecord at each level); a step that
// is not a loaded subtable field of its structure leads nowhere.
FieldRefWalk WalkFieldReference(const CodeToken& reference, TableStructure* context,
                                bool withRecords) {
  FieldRefWalk w;
  const UInt8* t = reference.bytes;
  // A token of another kind gives the empty walk: null pointers and both numbers 0.
  if (TokenKind(t) != kTokField) return w;
  const SInt16 table = TokenWord(t, kFieldRefTable);
  const SInt16 depth = TokenWord(t, kFieldRefDepth);
  // Table 0 means the reference is relative to the caller's context structure; other numbers name
  // an open table directly.
  if (table != 0) {
    w.descriptor = OpenTableStructures().Structure(table);
    // A table without state, or one not loaded, gives no record but keeps its structure, so the
    // type of the field can still be found.
    const TableState* state = withRecords ? GetTableState(table) : nullptr;
    w.record = state != nullptr && state->loaded ? state->record : nullptr;
  } else {
    w.descriptor = context;
    w.record = withRecords ? GetCurrentRecordBufferOf(context) : nullptr;
  }
  // A path deeper than a structure can nest, or than the record holds, is damaged.
  if (depth < 0 || depth > std::min<SInt32>(kFieldRefMaxPath, kMaxSubtableDepth)) return {};
  // Each turn of the loop treats the number read so far as a subtable field to enter, then reads
  // the next one. With field 3, depth 2 and path 5, 1, it enters field 3, then field 5 of that
  // subtable, and ends with walked = 1 in the innermost structure. With depth 0 the loop is
  // skipped and the first number is the result.
  w.walked = TokenWord(t, kFieldRefField);
  for (SInt16 i = 0; i < depth; ++i) {
    const SInt16 step = w.walked;
    TableStructure* at = w.descriptor;
    if (at != nullptr && step >= 1 && step <= at->FieldCount() && at->Field(step).IsSubtable()) {
      // The record must step down before the descriptor is replaced, because finding the subrecord
      // needs the structure that holds the subtable field.
      w.record = CurrentSubrecordOf(w.record, *at, step);
      w.descriptor = at->Subtable(step);
    } else {
      // Once the path is lost both pointers stay null for the remaining steps, since a null
      // descriptor fails the test above. The loop still runs on, so walked ends as the last number
      // of the path.
      w.descriptor = nullptr;
      w.record = nullptr;
    }
    w.walked = TokenWord(t, kFieldRefPath + Size(2 * i));
  }
  // The last number is not checked in the loop, which tests only the steps it enters, so its range
  // is checked here against the final structure.
  const bool inRange =
      w.descriptor != nullptr && w.walked >= 1 && w.walked <= w.descriptor->FieldCount();
  // An out-of-range number gives field 0 even with a record, while walked keeps the number as it
  // was read.
  w.field = w.record != nullptr && inRange ? w.walked : 0;
  return w;
}

// A copy of `size` bytes of a handle in a quiet block; nil for no bytes.
// False when the copy could not be made (LastFileError says why).
bool CopyFieldBytes(Handle source, SInt32 size, Handle* out) {
  *out = nullptr;
  // No bytes counts as success with a null result, so callers must tell an empty copy from a
  // failed one by the return value and not by the handle.
  if (source == nullptr || size < 1) return true;
  // The count is limited to what the source block really holds, so a size larger than the handle
  // cannot read past its end.
  const SInt32 n = std::min<SInt32>(size, SInt32(GetHandleSize(source)));
  Handle h = AllocHandleQuiet(n);
  if (h == nullptr) return false;
  std::memcpy(*h, *source, size_t(n));
  *out = h;
  return true;
}

// The number of bytes a large field holds: its word, or, above 32,767
// bytes (word -1), its handle's size.
SInt32 LargeFieldSize(const FieldValue& v) {
  // A size of -1 with a 40,000-byte handle gives 40,000, and with no handle gives 0; a size of
  // 1,200 is returned as it stands.
  if (v.size == -1) return v.handle != nullptr ? SInt32(GetHandleSize(v.handle)) : 0;
  return v.size;
}

// A real truncated toward zero, the ends of the range for values beyond it.
Int64Words TruncatedReal(double real) {
  Int64Words w{0, 0};
  ConvertToInt64(&w, &real);
  return w;
}

// Gives a fixed string or an alpha when the caller asks to keep that type, and a text in all other
// cases. The characters are first copied to a local string, so resetting value does not affect
// them.
void ReadAlphaField(const FieldValue& v, LangValue* value, UInt8 wanted, bool keepTypes,
                    OSErr* err) {
  Str255 chars;
  CopyPString(v.alpha, chars, kAlphaMaxLength + 1);
  if (keepTypes && wanted == kFixedStringType) {
    // The declared length lives in the value about to be reset, so it is saved first and put back
    // afterwards. A declared length of 10 cuts a 14-character alpha to its first 10 characters.
    const SInt16 declared = value->declaredLength;
    TruncatePString(chars, std::clamp<SInt16>(declared, 0, 255));
    *value = LangValue{};
    value->type = kFixedStringType;
    value->declaredLength = declared;
    CopyPString(chars, value->string, 256);
  } else if (keepTypes && wanted == kAlphaType) {
    TruncatePString(chars, kAlphaMaxLength);
    *value = LangValue{};
    value->type = kAlphaType;
    CopyPString(chars, value->string, 256);
  } else {
    *value = LangValue{};
    if (!MakeTextValue(value, chars + 1, chars[0])) *err = LastFileError();
  }
}

// Fills a fixed string in place when that type is to be kept; otherwise the value gets its own
// block with a copy of the characters, independent of the record's handle.
void ReadTextField(const FieldValue& v, bool hasRecord, LangValue* value, UInt8 wanted,
                   bool keepTypes, OSErr* err) {
  const SInt32 length = LargeFieldSize(v);
  if (keepTypes && wanted == kFixedStringType) {
    // The clamp to 255 keeps the count within the string's length byte. A 300-character text read
    // into a declared length of 20 gives n = 20; an empty text gives n = 0 and skips the copy, so
    // a null handle is not dereferenced.
    const SInt16 declared = std::clamp<SInt16>(value->declaredLength, 0, 255);
    const SInt32 n = std::min<SInt32>(length, declared);
    *value = LangValue{};
    value->type = kFixedStringType;
    value->declaredLength = declared;
    value->string[0] = UInt8(n);
    if (n > 0) std::memcpy(value->string + 1, *v.handle, size_t(n));
    return;
  }
  *value = LangValue{};
  value->type = kTextType;
  if (!hasRecord) {
    // An empty field read from no record still gives a text with a block.
    value->handle = AllocHandleQuiet(0);
    if (value->handle == nullptr) *err = LastFileError();
    return;
  }
  // With a record, an empty text gives a null handle and size 0, unlike the no-record case above,
  // which gives an allocated block of no bytes.
  if (!CopyFieldBytes(v.handle, length, &value->handle)) {
    *err = LastFileError();
    return;
  }
  value->size = value->handle != nullptr ? length : 0;
}

// Shared by pictures and blobs, which differ only in the type given to the result. The type is set
// before the copy, so a failed copy still leaves a typed value with no data.
void ReadLargeField(const FieldValue& v, UInt8 type, LangValue* value, OSErr* err) {
  const SInt32 size = LargeFieldSize(v);
  *value = LangValue{};
  value->type = type;
  if (!CopyFieldBytes(v.handle, size, &value->handle)) {
    *err = LastFileError();
    return;
  }
  value->size = value->handle != nullptr ? size : 0;
}

// An integer, longint or 8-byte integer field, read as its number.
void ReadWholeNumber(const Int64Words& n, LangValue* value, UInt8 wanted, bool keepTypes) {
  *value = LangValue{};
  // Without keepTypes the number is always given as a real. With it, a wanted type other than the
  // three whole-number types also falls to the real case.
  switch (keepTypes ? wanted : UInt8(kRealType)) {
    case kIntegerType:
      value->type = kIntegerType;
      value->integer = Int64ToInteger(&n);
      break;
    case kLongintType:
      value->type = kLongintType;
      value->longint = Int64ToLongint(&n);
      break;
    case kInt64Type:
      value->type = kInt64Type;
      value->int64 = n;
      break;
    default:
      value->type = kRealType;
      value->real = Int64ToReal(&n);
      break;
  }
}

Int64Words WideOf(SInt64 n) { return Int64FromValue(n); }
Int64Words WideOfLong(SInt32 n) {
  Int64Words w{0, 0};
  LongintToInt64(&w, n);
  return w;
}

// The field types a number conversion writes, with the value type of the
// same code.
bool IsNumberFieldType(UInt8 type) {
  // The fixed-size types but alpha.
  return type != kFieldAlpha && IsIndexableFieldType(type);
}

// Converts into a scratch value of the field's own type, then moves the result to the member of
// FieldValue that this type uses. False means the field is not a number type or the value could
// not be converted; StoreFieldValue then reports the pair as not stored and leaves the record
// untouched.
bool ConvertNumberForField(const LangValue& value, UInt8 fieldType, FieldValue* v) {
  if (!IsNumberFieldType(fieldType)) return false;
  LangValue target;
  target.type = fieldType;  // the number field types share the value type codes
  if (!ConvertValueToType(&value, &target, true)) return false;
  switch (fieldType) {
    case kFieldReal: v->real = target.real; break;
    case kFieldDate:
      v->day = target.date.day;
      v->month = target.date.month;
      v->year = target.date.year;
      break;
    case kFieldBoolean: v->word = target.boolean != 0 ? 1 : 0; break;
    case kFieldInteger: v->word = target.integer; break;
    // Longint and time share longValue, just as the converted value holds both in longint.
    case kFieldLongint:
    case kFieldTime: v->longValue = target.longint; break;
    case kFieldInteger64: v->wide = Int64Value(target.int64); break;
    default: return false;
  }
  return true;
}

// The three character types are the ones StoreTextField can read: text from its handle, the other
// two from the inline string.
bool IsCharacterValue(const LangValue& value) {
  return value.type == kTextType || value.type == kAlphaType || value.type == kFixedStringType;
}

[[nodiscard]] OSErr StoreTextField(const TableStructure& descriptor, RecordBuffer& record,
                                   SInt16 field, const LangValue& value) {
  // The engine copies the whole block it is given, so it gets one of
  // exactly the value's characters.
  FieldValue v;
  if (value.type == kTextType) {
    if (!CopyFieldBytes(value.handle, value.size, &v.handle)) return LastFileError();
  } else {
    // Alpha and fixed strings keep their characters inline behind a length byte, so the block is
    // built from chars + 1, without that byte. An empty string leaves the handle null.
    Str255 chars;
    CopyPString(value.string, chars, 256);
    if (chars[0] > 0) {
      v.handle = AllocHandleQuiet(chars[0]);
      if (v.handle == nullptr) return LastFileError();
      std::memcpy(*v.handle, chars + 1, chars[0]);
    }
  }
  // The temporary block is freed whether or not the store succeeded, because the record keeps its
  // own copy. StoreDataField differs: there the record takes over the block itself.
  const OSErr err = SetRecordFieldValue(descriptor, record, field, v);
  FreeHandle(v.handle);
  return err;
}

// Stores a picture or blob by handing the record a fresh copy of the value's data. The value keeps
// its own handle, so the two can be disposed of independently.
[[nodiscard]] OSErr StoreDataField(const TableStructure& descriptor, RecordBuffer& record,
                                   SInt16 field, const LangValue& value) {
  FieldValue old;
  // The old handle must be fetched before the store replaces it, as it could not be found
  // afterwards. It is disposed of only once the store has succeeded, so a failed copy or store
  // leaves the earlier data in place.
  if (OSErr err = GetRecordFieldValue(descriptor, record, field, &old)) return err;
  FieldValue v;
  if (!CopyFieldBytes(value.handle, value.size, &v.handle)) return LastFileError();
  const SInt32 size = v.handle != nullptr ? SInt32(GetHandleSize(v.handle)) : 0;
  // The size word holds at most 32,767. A 32,767-byte block is stored with its size, a 32,768-byte
  // one with -1, which LargeFieldSize reads back as the handle's size.
  v.size = size > 32767 ? SInt16(-1) : SInt16(size);
  // On failure the copy still belongs to this function and has to be freed here.
  if (OSErr err = SetRecordFieldValue(descriptor, record, field, v)) {
    FreeHandle(v.handle);
    return err;
  }
  // The field took the copy; the data it held is no one's now.
  if (old.handle != nullptr && old.handle != v.handle) DisposeHandle(old.handle);
  return noErr;
}

// AssignFieldArgument's pairs: a value type, the field types it goes into.
constexpr FieldConversion kNum = FieldConversion::kNumber;
// A pair missing from this list is not assigned: a real into a boolean field, for example, finds
// no entry and becomes kNotListed. Adding a pair also requires that StoreFieldValue accepts its
// conversion for those two types.
constexpr std::array kArgumentPairs{
    FieldAssignPair{kRealType, kFieldReal, kNum},
    FieldAssignPair{kRealType, kFieldInteger, kNum},
    FieldAssignPair{kRealType, kFieldLongint, kNum},
    FieldAssignPair{kRealType, kFieldTime, kNum},
    FieldAssignPair{kRealType, kFieldInteger64, kNum},
    FieldAssignPair{kTextType, kFieldAlpha, FieldConversion::kAlphaCut},
    FieldAssignPair{kTextType, kFieldText, FieldConversion::kTextCopy},
    FieldAssignPair{kDateType, kFieldDate, kNum},
    FieldAssignPair{kBooleanType, kFieldBoolean, kNum},
    FieldAssignPair{kBooleanType, kFieldInteger, kNum},
    FieldAssignPair{kIntegerType, kFieldReal, kNum},
    FieldAssignPair{kIntegerType, kFieldInteger, kNum},
    FieldAssignPair{kIntegerType, kFieldLongint, kNum},
    FieldAssignPair{kIntegerType, kFieldTime, kNum},
    FieldAssignPair{kIntegerType, kFieldInteger64, kNum},
    FieldAssignPair{kLongintType, kFieldReal, kNum},
    FieldAssignPair{kLongintType, kFieldInteger, kNum},
    FieldAssignPair{kLongintType, kFieldLongint, kNum},
    FieldAssignPair{kLongintType, kFieldTime, kNum},
    FieldAssignPair{kLongintType, kFieldInteger64, kNum},
    FieldAssignPair{kPictureType, kFieldPicture, FieldConversion::kDataCopy},
    FieldAssignPair{kPictureType, kFieldPictureLike, FieldConversion::kDataCopy},
    FieldAssignPair{kTimeType, kFieldReal, kNum},
    FieldAssignPair{kTimeType, kFieldLongint, kNum},
    FieldAssignPair{kTimeType, kFieldTime, kNum},
    FieldAssignPair{kTimeType, kFieldInteger64, kNum},
    FieldAssignPair{kFixedStringType, kFieldAlpha, FieldConversion::kAlphaCut},
    FieldAssignPair{kFixedStringType, kFieldText, FieldConversion::kTextCopy},
    FieldAssignPair{kInt64Type, kFieldReal, kNum},
    FieldAssignPair{kInt64Type, kFieldInteger, kNum},
    FieldAssignPair{kInt64Type, kFieldLongint, kNum},
    FieldAssignPair{kInt64Type, kFieldTime, kNum},
    FieldAssignPair{kInt64Type, kFieldInteger64, kNum},
    FieldAssignPair{kBlobType, kFieldBlob, FieldConversion::kDataCopy},
};

}  // namespace

// One shared instance, created on first use. The reset assigns over it in place, so references
// already handed out remain valid and see the fresh state.
FieldOperandGlobals& FieldOperands() {
  static FieldOperandGlobals globals;
  return globals;
}

void ResetFieldOperandsForTests() { FieldOperands() = FieldOperandGlobals{}; }

// Resolves with records. field is 0 when there is no record to use, while the return value is the
// last number walked, which lets a caller still look up the field's type.
SInt16 ResolveFieldArgument(const CodeToken& reference, TableStructure** descriptor,
                            RecordBuffer** record, SInt16* field, TableStructure* context) {
  const FieldRefWalk w = WalkFieldReference(reference, context, true);
  *descriptor = w.descriptor;
  *record = w.record;
  *field = w.field;
  // Set on every call, including one that found no record or whose path led nowhere.
  LastFieldNumber() = w.walked;
  return w.walked;
}

// Structure-only form: it needs no loaded record and leaves LastFieldNumber alone. The number is
// passed on without a range check, and the descriptor may be null, so the caller has to test both.
void GetFieldArgumentStructure(const CodeToken& reference, TableStructure** descriptor,
                               SInt16* field, TableStructure* context) {
  const FieldRefWalk w = WalkFieldReference(reference, context, false);
  *descriptor = w.descriptor;
  *field = w.walked;
}

// The structure that references with table 0 start from; null when no method is running.
TableStructure* CurrentSubtableContext() {
  MethodFrame* frame = CurrentMethodFrame();
  return frame ? frame->defaultTable : nullptr;
}

// value is both input and output: with keepTypes, its type on entry says what the caller wants,
// and for a fixed string its declaredLength matters too. A missing structure or out-of-range field
// gives a default value without an error, whereas a null record gives the empty value of the
// field's own type.
OSErr ReadFieldOperand(const TableStructure* descriptor, const RecordBuffer* record, SInt16 field,
                       LangValue* value, bool keepTypes) {
  if (descriptor == nullptr || field < 1 || field > descriptor->FieldCount()) {
    *value = LangValue{};
    return noErr;
  }
  // Taken now because the cases below reset value before they use the wanted type.
  const UInt8 wanted = value->type;
  const UInt8 fieldType = descriptor->Field(field).Type();
  FieldValue v;
  // A buffer that does not hold the field reads as the empty value.
  if (record != nullptr && GetRecordFieldValue(*descriptor, *record, field, &v) != noErr)
    v = FieldValue{};
  OSErr err = noErr;
  switch (fieldType) {
    case kFieldAlpha: ReadAlphaField(v, value, wanted, keepTypes, &err); break;
    case kFieldReal:
      *value = LangValue{};
      // A real is converted only when a whole-number type is asked for: 3.9 wanted as a longint
      // becomes 3, and -3.9 becomes -3. Any other wanted type gets the real unchanged.
      if (keepTypes && (wanted == kIntegerType || wanted == kLongintType || wanted == kInt64Type)) {
        ReadWholeNumber(TruncatedReal(v.real), value, wanted, true);
      } else {
        value->type = kRealType;
        value->real = v.real;
      }
      break;
    case kFieldText: ReadTextField(v, record != nullptr, value, wanted, keepTypes, &err); break;
    case kFieldPicture:
    case kFieldPictureLike: ReadLargeField(v, kPictureType, value, &err); break;
    case kFieldBlob: ReadLargeField(v, kBlobType, value, &err); break;
    case kFieldDate:
      *value = LangValue{};
      value->type = kDateType;
      value->date = DateRecord{v.day, v.month, v.year};
      break;
    case kFieldBoolean:
      *value = LangValue{};
      value->type = kBooleanType;
      // Only a word of exactly 1 reads as true.
      value->boolean = v.word == 1 ? 1 : 0;
      break;
    case kFieldInteger:
    case kFieldLongint:
      // An integer field keeps its number in word and a longint field in longValue; both are
      // widened so one routine can serve every whole-number type.
      ReadWholeNumber(WideOfLong(fieldType == kFieldInteger ? v.word : v.longValue), value, wanted,
                      keepTypes);
      break;
    case kFieldTime:
      *value = LangValue{};
      value->type = kTimeType;
      value->longint = v.longValue;
      break;
    case kFieldInteger64: ReadWholeNumber(WideOf(v.wide), value, wanted, keepTypes); break;
    default: *value = LangValue{}; break;
  }
  return err;
}

OSErr EvalFieldOperand(const CodeToken& reference, LangValue* value) {
  TableStructure* descriptor = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
  // The walked number is read rather than field, so that a reference with no current record still
  // yields an empty value of the right type.
  const SInt16 walked =
      ResolveFieldArgument(reference, &descriptor, &record, &field, CurrentSubtableContext());
  if (field == 0) record = nullptr;
  const OSErr err = ReadFieldOperand(descriptor, record, walked, value, KeepFieldTypes() != 0);
  // An error already recorded is kept, so the first failure is the one reported; the return value
  // still carries this one.
  if (err != noErr && shell::LanguageErrorCode() == 0) shell::LanguageErrorCode() = err;
  return err;
}

// A linear search whose first match wins. The table is a parameter, so other assignments can use
// their own list of pairs with the same StoreFieldValue.
FieldConversion FindFieldConversion(std::span<const FieldAssignPair> table, UInt8 valueType,
                                    UInt8 fieldType) {
  for (const FieldAssignPair& pair : table)
    if (pair.valueType == valueType && pair.fieldType == fieldType) return pair.conversion;
  return FieldConversion::kNotListed;
}

std::span<const FieldAssignPair> FieldArgumentAssignPairs() { return kArgumentPairs; }

// Carries out the chosen conversion and checks again that the value and field types fit it, so a
// wrong table entry ends in kFieldPairNotStored instead of a store of the wrong kind. That code
// means nothing was written; other nonzero results are range, memory or engine errors.
OSErr StoreFieldValue(const TableStructure& descriptor, RecordBuffer& record, SInt16 field,
                      const LangValue& value, FieldConversion conversion) {
  if (field < 1 || field > descriptor.FieldCount()) return kErrFieldOutOfRange;
  const FieldDescriptor f = descriptor.Field(field);
  const UInt8 fieldType = f.Type();
  FieldValue v;
  switch (conversion) {
    case FieldConversion::kNotListed: return kFieldPairNotStored;
    case FieldConversion::kNumber:
      if (!ConvertNumberForField(value, fieldType, &v)) return kFieldPairNotStored;
      return SetRecordFieldValue(descriptor, record, field, v);
    case FieldConversion::kAlphaCut:
      if (fieldType != kFieldAlpha || !IsCharacterValue(value)) return kFieldPairNotStored;
      ValueToAlpha(&value, v.alpha);
      // The text is cut to the field's own declared length: 30 characters going into an alpha
      // field of length 20 keep the first 20. The clamp bounds the declared length by what v.alpha
      // can hold.
      TruncatePString(v.alpha, std::clamp<SInt16>(f.AlphaLength(), 0, kAlphaMaxLength));
      return SetRecordFieldValue(descriptor, record, field, v);
    case FieldConversion::kTextCopy:
      if (fieldType != kFieldText || !IsCharacterValue(value)) return kFieldPairNotStored;
      return StoreTextField(descriptor, record, field, value);
    case FieldConversion::kDataCopy: {
      const bool picture = value.type == kPictureType &&
                           (fieldType == kFieldPicture || fieldType == kFieldPictureLike);
      const bool blob = value.type == kBlobType && fieldType == kFieldBlob;
      if (!picture && !blob) return kFieldPairNotStored;
      return StoreDataField(descriptor, record, field, value);
    }
  }
  return kFieldPairNotStored;
}

// Marks the change at two levels: the table's state as modified, and the field in its record. With
// table 0 the reference was relative to the context, so there is no table number to look up and
// only the record is marked.
void MarkFieldAssigned(SInt16 table, RecordBuffer& record, SInt16 field) {
  if (table != 0)
    if (TableState* state = GetTableState(table)) state->modified = 1;
  MarkFieldChanged(record, field);
}

void AssignFieldArgument(const CodeToken& reference, const LangValue* value) {
  TableStructure* descriptor = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
  ResolveFieldArgument(reference, &descriptor, &record, &field, CurrentSubtableContext());
  // A nonzero field guarantees a record and a descriptor, which the lines below dereference
  // without further tests. With no record the assignment does nothing and sets no error.
  if (field == 0) return;
  MarkFieldAssigned(TokenWord(reference.bytes, kFieldRefTable), *record, field);
  const UInt8 fieldType = descriptor->Field(field).Type();
  const FieldConversion conversion =
      FindFieldConversion(FieldArgumentAssignPairs(), value->type, fieldType);
  const OSErr err = StoreFieldValue(*descriptor, *record, field, *value, conversion);
  // An unlisted pair is no fault here; a copy that failed is left where
  // the memory calls leave their result.
  if (err != noErr && err != kFieldPairNotStored) LastFileError() = err;
}

// Stores without converting between types: the value's type code must equal the field's, or
// nothing is written. It bypasses the argument pair table and picks the conversion from the field
// type alone. Unlike AssignFieldArgument it neither marks the field as changed nor sets
// LastFileError, but returns the result to its caller.
OSErr SetFieldValueExactType(const TableStructure* descriptor, RecordBuffer* record, SInt16 field,
                             const LangValue& value) {
  if (descriptor == nullptr || record == nullptr || field < 1 || field > descriptor->FieldCount())
    return kFieldPairNotStored;
  const UInt8 fieldType = descriptor->Field(field).Type();
  if (value.type != fieldType) return kFieldPairNotStored;
  FieldConversion conversion = FieldConversion::kNotListed;
  switch (fieldType) {
    case kFieldAlpha: conversion = FieldConversion::kAlphaCut; break;
    case kFieldText: conversion = FieldConversion::kTextCopy; break;
    case kFieldPictureLike:
    case kFieldBlob: conversion = FieldConversion::kDataCopy; break;
    default:
      // A type that is none of the above and not a number type stays kNotListed, which
      // StoreFieldValue answers with kFieldPairNotStored.
      if (IsNumberFieldType(fieldType)) conversion = FieldConversion::kNumber;
      break;
  }
  return StoreFieldValue(*descriptor, *record, field, value, conversion);
}

}  // namespace language
