// Small sorted number arrays of the debugger and the watch lists: the fields
// of one table and the tables of the structure, each in the order of their
// names, and (table, field) pairs as one unsigned 32-bit number each.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace debugger {

// The field numbers of one table (1-based), ordered by the fields' names
// with the database's ordered comparison.
class AFieldNumberArray {
 public:
  // Every field of the table; empty for a table the structure lacks.
  void Fill(SInt16 table);
  SInt16 Table() const { return table_; }
  SInt32 Count() const { return SInt32(fields_.size()); }
  SInt16 At(SInt32 n) const { return fields_[size_t(n)]; }
  // -1, 0 or 1 as field a's name sorts before, with or after field b's.
  SInt32 Compare(SInt16 a, SInt16 b) const;

 private:
  SInt16 table_ = 0;
  std::vector<SInt16> fields_;
};

// The table numbers of the structure in the order of their names.
class AFileNumberArray {
 public:
  void Fill();
  SInt32 Count() const { return SInt32(tables_.size()); }
  SInt16 At(SInt32 n) const { return tables_[size_t(n)]; }
  SInt32 Compare(SInt16 a, SInt16 b) const;

 private:
  std::vector<SInt16> tables_;
};

// (table, field) pairs: the table in the high 16 bits, the field in the
// low, kept in the order of the words compared unsigned.
class AFieldDescArray {
 public:
  void Add(SInt16 table, SInt16 field);
  SInt32 Count() const { return SInt32(words_.size()); }
  // The table of entry n (0-based), its field through *field.
  SInt16 GetAt(SInt32 n, SInt16* field) const;

 private:
  std::vector<UInt32> words_;
};

}  // namespace debugger
