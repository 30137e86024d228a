// VPointer: the framework value (kind 13) that carries a language pointer:
// to a variable by name, to a table, or to a field, possibly with array
// indexes. It lets pointers travel through forms, list boxes and value
// arrays like numbers and texts do.
//
// The pointer record is the language's own 42-byte layout, copied as it
// stands, multi-byte fields in host order (it is never stored):
//   0  named flag (non-zero: a variable given by name)
//   1  variable kind byte
//   unnamed: 2 field number, 4 table number, 6 index count n, 8 n indexes
//   named:   2 the name (length-prefixed, 32 bytes), 34 owner word
// At most 17 indexes fit after the counts; a larger count is read as 17.
#pragma once

#include "framework/core/VValue.h"
#include "platform/MacTypes.h"

constexpr SInt32 kPointerRecordSize = 42;

struct PointerRecord {
  UInt8 bytes[kPointerRecordSize];
};

// Kinds of GetPointerKind.
enum : SInt16 {
  kPointerToNothing = 0,
  kPointerToVariable = 1,
  kPointerToTable = 2,
  kPointerToField = 3,
};

class VPointer : public VValueSingle {
 public:
  // A pointer to nothing (42 zero bytes).
  VPointer();
  explicit VPointer(const PointerRecord& record);
  ~VPointer() override;

  const PointerRecord& GetRecord() const { return fRecord; }
  // 1 variable (named), 3 field (table and field set), 2 table, 0 none.
  SInt16 GetPointerKind() const;
  // A new 42-byte handle holding the record; null when memory is short.
  Handle ToHandle() const;

  VValue* Clone() const override;
  bool IsSortable() const override { return false; }
  VValueKind GetValueKind() const override { return kValueKindPointer; }
  // Pointers are not ordered: always -1000.
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;

 private:
  PointerRecord fRecord;
};

// Whether two records point at the same thing: two named records when their
// owner words match and the host finds the variables the same (host
// selector 566); two unnamed ones when field, table, index count and every
// index match; a named and an unnamed one never.
bool EqualPointerRecords(const PointerRecord& a, const PointerRecord& b);
