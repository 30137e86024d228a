// RecordBuffer: a record of a table (or a subrecord of a subtable) in memory.
// The fixed values sit in one block in the stored image's layout (big-endian,
// at the offsets of RecordLayout), so saving copies them whole; text, picture
// and BLOB values are handles the buffer owns; each subtable field has two
// chains of subrecord buffers, the current subrecords and the ones deleted
// since the record was loaded (kept for the next save). Everything else is
// host order.
//
// Field values go in and out in the forms of FieldValue: alpha as a
// length-prefixed string of at most 80 characters, real as a double, text,
// picture and BLOB as an int16 size (-1 above 32,767) and the buffer's own
// handle, date as day, month and year, boolean and integer as int16, longint
// and time as int32, 8-byte integer as int64.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/data/records/RecordLayout.h"
#include "platform/MacTypes.h"

class TableStructure;

// Field-change sets: field n is bit n % 8 of byte n / 8; bit 0 marks a new record.
constexpr SInt32 kFieldChangeSetBytes = 64;
// Flag bit of RecordBuffer::flags.
constexpr UInt8 kRecordBufferNew = 0x01;

class RecordBuffer;

struct SubrecordChain {
  RecordBuffer* first = nullptr;    // current subrecords, in order
  RecordBuffer* deleted = nullptr;  // deleted since the record was loaded
  // The subselection, while one was made: the subrecords of the chain the
  // language works on, from `selected` through NextSelectedSubrecord. Without
  // one, every subrecord of the chain is selected.
  RecordBuffer* selected = nullptr;
  bool subselection = false;
};

class RecordBuffer {
 public:
  SInt32 recordNumber = -1;
  UInt8 changes[kFieldChangeSetBytes] = {};
  UInt8 changes2[kFieldChangeSetBytes] = {};
  SInt16 fieldCount = 0;
  UInt8 flags = 0;
  UInt16 stamp = 0;
  SInt16 table = 0;
  const TableStructure* structure = nullptr;
  std::shared_ptr<const RecordLayout> layout;
  std::vector<UInt8> fixed;                // the fixed value area
  std::vector<Handle> large;               // [field - 1]: text, picture and BLOB values
  std::vector<SubrecordChain> subrecords;  // [field - 1]: subtable fields

  // The next subrecord of the chain this buffer is in.
  RecordBuffer* NextSubrecord() const { return next_; }
  void SetNextSubrecord(RecordBuffer* next) { next_ = next; }
  // The next subrecord of the subselection this buffer is in.
  RecordBuffer* NextSelectedSubrecord() const { return nextSelected_; }
  void SetNextSelectedSubrecord(RecordBuffer* next) { nextSelected_ = next; }

  bool IsNew() const { return flags & kRecordBufferNew; }
  // Back to a buffer as made, keeping the room its value areas took (for a
  // buffer kept for reuse: every member above is reset here).
  void Clear();

 private:
  RecordBuffer* next_ = nullptr;
  RecordBuffer* nextSelected_ = nullptr;
};

struct FieldValue {
  UInt8 alpha[kMaxAlphaLength + 1] = {};  // length-prefixed
  double real = 0;
  SInt16 size = 0;  // text, picture, BLOB: bytes, -1 above 32,767
  Handle handle = nullptr;
  SInt16 day = 0, month = 0, year = 0;
  SInt16 word = 0;       // boolean, integer
  SInt32 longValue = 0;  // longint, time
  SInt64 wide = 0;       // 8-byte integer
};

// Makes an empty buffer for a table or subtable structure (every value empty
// or zero). newRecord sets the new-record marks. Null with -108 in
// LastFileError when memory runs out.
RecordBuffer* NewRecordBuffer(const TableStructure& structure, bool newRecord);
// Frees a buffer with its values and subrecords (both chains); null is ignored.
void DisposeRecordBuffer(RecordBuffer* buffer);
// A deep copy (values and subrecords); null when memory runs out.
RecordBuffer* CopyRecordBuffer(const RecordBuffer& buffer);

// Reads field n in its own form. -9971 for a field out of range. Text, picture
// and BLOB give the buffer's own handle, not a copy.
[[nodiscard]] OSErr GetRecordFieldValue(const TableStructure& structure, const RecordBuffer& buffer,
                                        SInt16 field, FieldValue* value);
// Stores a value given in the field's own form into field n and marks the
// field and the table's record modified. Alpha is cut to the declared
// length; text is copied; a picture or BLOB handle becomes the field's (a
// caller that replaces one releases the old one itself). -9971 for a field
// out of range, -9966 for a subtable field, -108 when memory runs out.
[[nodiscard]] OSErr SetRecordFieldValue(const TableStructure& structure, RecordBuffer& buffer,
                                        SInt16 field, const FieldValue& value);
// The same, refusing (-1) a value whose type is not the field's.
[[nodiscard]] OSErr SetFieldValueExactType(const TableStructure& structure, RecordBuffer& buffer,
                                           SInt16 field, UInt8 type, const FieldValue& value);

// Field-change marks.
void MarkFieldChanged(RecordBuffer& buffer, SInt16 field);
// Takes the field out of the record's modified fields (an entry refused
// after it was typed); the second set and the record's own mark stay.
void ClearFieldChanged(RecordBuffer& buffer, SInt16 field);
bool IsFieldChanged(const RecordBuffer& buffer, SInt16 field);
bool HasModifiedFields(const RecordBuffer& buffer);
// Clears the change marks of the buffer and its subrecords, keeping the new-record mark.
void ClearFieldChangeBits(const TableStructure& structure, RecordBuffer& buffer);
inline void ClearRecordChangeBits(const TableStructure& structure, RecordBuffer& buffer) {
  ClearFieldChangeBits(structure, buffer);
}

// Subrecords of subtable field n: the first of the chain (null when none), or
// -9971 / -9966 for a field out of range or not a subtable.
[[nodiscard]] OSErr GetSubrecordList(const RecordBuffer& buffer, SInt16 field,
                                     RecordBuffer** first);
// Replaces the current chain of field n; the old chain moves to the deleted one.
[[nodiscard]] OSErr SetSubrecordList(RecordBuffer& buffer, SInt16 field, RecordBuffer* first);
// Appends a new empty subrecord to field n and answers it (null on failure).
RecordBuffer* AddSubrecord(RecordBuffer& buffer, SInt16 field);
// Moves one subrecord from the current chain of field n to its deleted chain.
[[nodiscard]] OSErr DeleteSubrecord(RecordBuffer& buffer, SInt16 field, RecordBuffer* subrecord);
// Counts a chain.
SInt32 CountSubrecords(const RecordBuffer* first);

// The subselection of subtable field n, in its order: the whole chain when
// none was made (and for a field that is not a subtable field, none).
std::vector<RecordBuffer*> GetSubselection(const RecordBuffer& buffer, SInt16 field);
// The subrecords (of the field's chain) become its subselection in the order
// given; an empty list empties it. -9971 / -9966 as GetSubrecordList.
[[nodiscard]] OSErr SetSubselection(RecordBuffer& buffer, SInt16 field,
                                    const std::vector<RecordBuffer*>& subrecords);
// Every subrecord of the chain is selected again, in chain order.
[[nodiscard]] OSErr SelectAllSubrecords(RecordBuffer& buffer, SInt16 field);

// The stored image of a buffer: its size, and the image appended to out.
// Deleted subrecords are not written.
SInt32 RecordImageSize(const RecordBuffer& buffer);
[[nodiscard]] OSErr AppendRecordImage(const RecordBuffer& buffer, std::vector<UInt8>& out);
// Builds a buffer of a structure from an image (big-endian, checked with
// CheckRecordImage first). Fields are matched by number: a field the image
// lacks, or holds with another type, is empty. -10502 for a damaged image,
// -108 when memory runs out.
[[nodiscard]] OSErr DecodeRecordImage(const TableStructure& structure, const UInt8* image,
                                      SInt32 length, RecordBuffer** out);
// Why an image (big-endian) cannot be a record of the structure's table, in
// words that follow "the record holds ...": no image at all
// (CheckRecordImage), fields that are not the table's (ImageFieldsMisfit),
// an alpha value longer than its field, or a subrecord that cannot be its
// subtable's. Empty when it fits: DecodeRecordImage then reads every value
// the image holds.
std::string RecordImageMisfit(const TableStructure& structure, const UInt8* image, SInt32 length);
// An image that came from outside (a client, a channel), checked whole
// before the engine reads it: converted first when written in the other
// byte order, every offset and length inside the image, no more fields than
// the structure has. -10502 for any damage, -108 when memory runs out; *out
// is null on failure.
[[nodiscard]] OSErr DecodeReceivedRecordImage(const TableStructure& structure,
                                              std::vector<UInt8> image, RecordBuffer** out);

// A field's reference code: the table number in the high 16 bits, the field
// number in the low 16 (field 0: the table alone). From a buffer, its table
// word; no buffer gives 0.
SInt32 GetFieldRefCode(const TableStructure& structure, SInt16 field);
SInt32 GetFieldRefCode(const RecordBuffer* buffer, SInt16 field);
