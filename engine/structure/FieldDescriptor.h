// A field of a table structure: the 66-byte descriptor stored in 'FIQ7' after
// the 30-byte table header. The bytes stay in their stored big-endian order in
// memory too, so a structure can be written back or sent to a client as it is
// held; FieldDescriptor is a small view that reads and writes them by offset.
//
// Layout (offsets within the descriptor):
//   +0  32 bytes  name, length-prefixed, at most 31 characters
//   +32 byte      type (FieldType)            +33 byte  0
//   +34 int16     alpha maximum length        +36, +38  0
//   +40 int16     related table (0 none)      +42 int16 related field (0 none)
//   +44 int16     index header number at run time (-1 none; stored -1)
//   +46 int16     -1
//   +48 byte      flags (kFieldIndexed, kFieldIndexMissing, ...); a subtable
//                 field holds instead the int16 'FIQ7' id of its subtable in
//                 +48..49
//   +49 byte      second flags (kFieldRelationTarget, kFieldRelationOption)
//   +50 int16     relation path step count    +52 int16 x 4 the steps
//   +60 int16     option word                 +62, +64  0
#pragma once

#include <string>

#include "platform/Endian.h"
#include "platform/MacTypes.h"

constexpr SInt32 kFieldDescriptorSize = 66;
constexpr SInt32 kMaxFieldNameLength = 31;
// The relation path's steps sit at +52..+59, room for four before the option word.
constexpr SInt16 kMaxRelationPathSteps = 4;

// Field types; the scalar ones share their codes with the language's value types.
enum FieldType : UInt8 {
  kFieldAlpha = 0,
  kFieldReal = 1,
  kFieldText = 2,
  kFieldPicture = 3,
  kFieldDate = 4,
  kFieldBoolean = 6,
  kFieldSubtable = 7,
  kFieldInteger = 8,
  kFieldLongint = 9,
  kFieldPictureLike = 10,  // handled like a picture: no relation, no index
  kFieldTime = 11,
  kFieldInteger64 = 25,
  kFieldBlob = 30,
};

// Descriptor offsets.
enum : SInt32 {
  kFdName = 0,
  kFdType = 32,
  kFdAlphaLength = 34,
  kFdRelatedTable = 40,
  kFdRelatedField = 42,
  kFdIndexNumber = 44,
  kFdRelationValue = 36,  // reported with the relation's properties
  kFdWord46 = 46,
  kFdChoiceListId = 46,  // the attached choice list's id (-1 none)
  kFdFlags = 48,
  kFdSubtableId = 48,  // subtable fields only: int16 over both flag bytes
  kFdFlags2 = 49,
  kFdPathCount = 50,
  kFdPathSteps = 52,
  kFdOptionWord = 60,
  kFdSubtableInvisible = 50,  // subtable fields only: non-zero hides the field
};

// Bits of the first flag byte (+48).
enum : UInt8 {
  kFieldIndexed = 0x80,
  kFieldTargetOptionA = 0x40,  // set on the target of an option relation
  kFieldFlagBit5 = 0x20,       // reported by the field property commands
  kFieldChoiceList = 0x10,     // a choice list is attached (its id at +46)
  kFieldTargetOptionB = 0x08,  // cleared on the target of an option relation
  kFieldFlagBit2 = 0x04,       // reported by the field property commands
  kFieldIndexMissing = 0x02,   // run time: the index must be built
  kFieldInvisible = 0x01,      // left out of the field lists shown to users
  // The attributes a table definition gives these bits: a value may be in
  // one record only (the bit the loaded structure also sets on an option
  // relation's target), and an entry may not leave the field empty.
  kFieldUnique = 0x40,
  kFieldMandatory = 0x20,
};
// Bits of the second flag byte (+49).
enum : UInt8 {
  kFieldRelationTarget = 0x10,  // run time: some relation points here
  kFieldRelationOption = 0x04,
};
// Option word (+60): three option bits over a 13-bit value.
enum : UInt16 {
  kFieldOption8000 = 0x8000,
  kFieldOption4000 = 0x4000,
  kFieldOption2000 = 0x2000,
  kFieldOptionValueMask = 0x1FFF,
};

// True for the type codes a descriptor may hold.
bool IsKnownFieldType(UInt8 type);
// Types whose indexes the opening builds: 0, 1, 4, 6, 8, 9, 11 and 25.
bool IsIndexableFieldType(UInt8 type);
// Types whose values live outside the fixed part of a record: 2, 3, 10, 30.
bool IsLargeValueFieldType(UInt8 type);
// A type in words for messages: its name and code ("longint (9)").
std::string FieldTypeWords(UInt8 type);

// A view of one descriptor; the bytes belong to the table structure and must
// outlive the view. Reads and writes are big-endian at the offsets above.
class FieldDescriptor {
 public:
  explicit FieldDescriptor(UInt8* bytes) : b_(bytes) {}

  UInt8* Bytes() const { return b_; }

  // The name as stored (length byte clamped to 31).
  std::string Name() const;
  // Stores the name cut to 31 characters, zero-filling the rest of the 32 bytes.
  void SetName(const std::string& name);

  UInt8 Type() const { return b_[kFdType]; }
  void SetType(UInt8 type) { b_[kFdType] = type; }
  bool IsSubtable() const { return Type() == kFieldSubtable; }

  SInt16 AlphaLength() const { return Get16(kFdAlphaLength); }
  void SetAlphaLength(SInt16 v) { Set16(kFdAlphaLength, v); }

  SInt16 RelatedTable() const { return Get16(kFdRelatedTable); }
  void SetRelatedTable(SInt16 v) { Set16(kFdRelatedTable, v); }
  SInt16 RelatedField() const { return Get16(kFdRelatedField); }
  void SetRelatedField(SInt16 v) { Set16(kFdRelatedField, v); }

  SInt16 IndexNumber() const { return Get16(kFdIndexNumber); }
  void SetIndexNumber(SInt16 v) { Set16(kFdIndexNumber, v); }

  UInt8 Flags() const { return b_[kFdFlags]; }
  void SetFlags(UInt8 v) { b_[kFdFlags] = v; }
  UInt8 Flags2() const { return b_[kFdFlags2]; }
  void SetFlags2(UInt8 v) { b_[kFdFlags2] = v; }
  // Flag tests that are meaningless on subtable fields, whose flag bytes hold an id.
  bool IsIndexed() const { return !IsSubtable() && (Flags() & kFieldIndexed) != 0; }
  bool IsIndexMissing() const { return !IsSubtable() && (Flags() & kFieldIndexMissing) != 0; }

  // Subtable fields: the 'FIQ7' id of the subtable's own structure.
  SInt16 SubtableId() const { return Get16(kFdSubtableId); }
  void SetSubtableId(SInt16 id) { Set16(kFdSubtableId, id); }

  SInt16 PathCount() const { return Get16(kFdPathCount); }
  void SetPathCount(SInt16 v) { Set16(kFdPathCount, v); }
  // Step i from 0; i must be below kMaxRelationPathSteps.
  SInt16 PathStep(SInt16 i) const { return Get16(kFdPathSteps + 2 * i); }
  void SetPathStep(SInt16 i, SInt16 field) { Set16(kFdPathSteps + 2 * i, field); }

  // Whether the field is listed to users: a subtable field by its own byte
  // (+50, where other fields keep their path count), any other field by
  // kFieldInvisible of +48.
  bool IsVisibleEntry() const {
    return IsSubtable() ? b_[kFdSubtableInvisible] == 0 : (Flags() & kFieldInvisible) == 0;
  }

  SInt16 ChoiceListId() const { return Get16(kFdChoiceListId); }
  void SetChoiceListId(SInt16 id) { Set16(kFdChoiceListId, id); }
  SInt16 RelationValue() const { return Get16(kFdRelationValue); }
  void SetRelationValue(SInt16 v) { Set16(kFdRelationValue, v); }

  UInt16 OptionWord() const { return UInt16(Get16(kFdOptionWord)); }
  void SetOptionWord(UInt16 v) { Set16(kFdOptionWord, SInt16(v)); }

  SInt16 Get16(SInt32 offset) const { return SInt16(platform::ReadBE16(b_ + offset)); }
  void Set16(SInt32 offset, SInt16 v) { platform::WriteBE16(b_ + offset, UInt16(v)); }

 private:
  UInt8* b_;
};

// Fills 66 bytes with a new field's defaults: the name, the type, related
// table and field 0, index number -1, +46 -1, flags 0, path 0, option 0.
void InitFieldDescriptor(UInt8* bytes, const std::string& name, UInt8 type);
