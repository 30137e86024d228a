// Where each field's value sits in a record of a table: the fixed value area
// (alpha, real, date, boolean, integer, longint, time, 8-byte integer, at
// offsets fixed by the table structure) and the tail (text, picture, BLOB and
// subtable values, in field order). The layout is the same in a RecordBuffer
// and in the stored image, so writing an image copies the fixed area whole.
#pragma once

#include <memory>
#include <vector>

#include "platform/MacTypes.h"

class TableStructure;

// The longest alpha value.
constexpr SInt16 kMaxAlphaLength = 80;

struct FieldSlot {
  UInt8 type = 0;
  bool inTail = false;
  UInt16 offset = 0;    // fixed fields: offset in the fixed area
  SInt16 size = 0;      // fixed fields: bytes (alpha: 1 + declared length)
  SInt16 ordinal = -1;  // tail fields: position in the tail
};

struct RecordLayout {
  std::vector<FieldSlot> fields;  // [field - 1]
  UInt16 fixedSize = 0;
  SInt16 tailCount = 0;
  bool hasLarge = false;
  bool hasSubtables = false;
};

// Bytes of a fixed value of a field type (2, 10, 6, 4 or 8; alpha 1 + its
// length); 0 for text, picture, BLOB and subtable; -1 for an unknown type.
SInt32 FixedFieldSize(UInt8 type, SInt16 alphaLength);
// The declared alpha length of a descriptor, brought into 1..80.
SInt16 EffectiveAlphaLength(SInt16 declared);

// Computes the layout of a table structure afresh (after its fields changed)
// and keeps it for the buffers made from now on; buffers made earlier keep
// the layout they were made with.
std::shared_ptr<const RecordLayout> ComputeRecordLayout(const TableStructure& structure);
// The kept layout of a structure, computed when missing or out of date.
std::shared_ptr<const RecordLayout> GetRecordLayout(const TableStructure& structure);
// Forgets every kept layout (closing the database).
void ForgetRecordLayouts();
