// A list of (table, field) pairs: relation paths, sort levels and quick
// report columns keep them. Each element is one 32-bit word, the table in
// the high 16 bits and the field in the low 16, compared as unsigned words.
#pragma once

#include "framework/core/VArray.h"

class AFieldDescArray : public VArray {
 public:
  explicit AFieldDescArray(SInt16 growthStep = 4, SInt16 flags = 0);
  ~AFieldDescArray() override;

  SInt32 Compare(const void* a, const void* b) const override;
  // Appends (or inserts in order when kept sorted); the new index or -1.
  SInt32 Add(SInt16 table, SInt16 field);
  using VArray::Add;
  // The table of entry index (unchecked), its field through *field.
  SInt16 GetAt(SInt32 index, SInt16* field) const;
  using VArray::GetAt;
};
