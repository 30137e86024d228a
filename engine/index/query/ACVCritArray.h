// ACVCritArray: a list of 64-byte entries over one table's current
// selection, of two kinds that serve two families of callers:
//
// - variable criteria: a field compared with the value of a language
//   variable (the 46-byte variable reference the language gives, read
//   through a hook when the criteria are applied). Applying them keeps the
//   records of a range of selection positions whose fields all equal their
//   variables' values (alpha by the query order, '@' a wildcard): the query
//   by values.
// - array bindings: a field bound to an array of values (one element per
//   record). Reading copies the fields of a range of selected records into
//   the arrays; writing copies the arrays into the records of the
//   selection, making new records past its end (the import's way in).
//
// SelectRange and SelectInSelection do the one or the other by the entries
// held: criteria when there is any, else the bindings. Reading and writing
// the bindings report their progress through the engine's hook and end with
// kErrOperationStopped when a stop is asked for.
#pragma once

#include <vector>

#include "engine/index/sort/FieldKey.h"
#include "framework/core/VArray.h"
#include "platform/MacTypes.h"

class TableStructure;
class VArrayValue;

constexpr SInt32 kVariableReferenceSize = 46;
// The comparison of every variable criterion: the field equals the value.
constexpr UInt8 kVariableCriterionComparison = 5;

// Reads the value of a language variable (its 46-byte reference) as a value
// of field type `type`. The language installs it.
using CriterionVariableHook = OSErr (*)(const UInt8* variable, UInt8 type, FieldKey* value);
void SetCriterionVariableHook(CriterionVariableHook hook);

class ACVCritArray : public VArray {
 public:
  // One entry, in memory only (the array's pointer at native width).
  struct Entry {
    UInt8 kind = 0;  // kCriterionEntry or kBindingEntry
    UInt8 comparison = 0;
    SInt16 table = 0;
    SInt16 field = 0;
    UInt8 owned = 0;  // the entry owns its array
    UInt8 spare = 0;
    VArrayValue* array = nullptr;
    UInt8 variable[kVariableReferenceSize] = {};
    UInt8 spare2[2] = {};
  };
  static_assert(sizeof(Entry) == 64, "entries are 64 bytes");
  enum : UInt8 { kCriterionEntry = 1, kBindingEntry = 2 };

  // What applying the criteria found, per criterion.
  struct CriterionResult {
    SInt16 error = 0;
    SInt32 matched = 0;   // records whose field equals the variable's value
    SInt32 examined = 0;  // records looked at
  };

  explicit ACVCritArray(SInt16 table);
  // Disposes the arrays it owns.
  ~ACVCritArray() override;

  SInt16 Table() const { return table_; }

  // A variable criterion on field (table << 16 | field; table 0: this
  // one's). The array argument is the criterion's place for a value list
  // and may be null. Answers the entry's index, or -9971 / -9966 (a field
  // no criterion compares) / -108.
  SInt32 AddVariableCriterion(VArrayValue* array, const UInt8* variable, SInt32 fieldReference);
  // Binds an array to field `field` of the structure; the entry takes the
  // array over (disposed with the entry). Index, or a negative error.
  SInt32 AddFieldArray(VArrayValue* array, const TableStructure& structure, SInt16 field);
  // Binds a variable's array (kept by the language) to a field reference.
  SInt32 AddArrayBinding(VArrayValue* array, SInt32 fieldReference);
  // The array of an entry; false when it holds none.
  bool GetEntryArray(SInt32 entry, VArrayValue** array) const;

  // Criteria: keeps the records at positions first..last of the selection
  // (clipped to it; none when last < first) that satisfy every criterion;
  // they become the selection. Bindings: copies the fields of the records at
  // positions first..last into the arrays (element 1 from the first), the
  // arrays sized to the records. -9991 when the process may not read the
  // table; errors are raised in the engine error when reportErrors is set.
  [[nodiscard]] OSErr SelectRange(SInt32 first, SInt32 last, bool reportErrors);
  // Criteria: the same over the whole selection. Bindings: writes element i
  // of every array into the record at position i - 1 of the selection, and
  // past the selection's end into new records, which join the selection;
  // records another process holds are left alone and collected (Locked()).
  // With option and reportErrors both set every element makes a new record
  // (the import's bulk path) and the owned arrays are disposed afterwards.
  // -9991 when the process may not change the table.
  [[nodiscard]] OSErr SelectInSelection(bool option, bool reportErrors);

  // Results of the last application of criteria: the count, then per
  // criterion (int16 error, int32 matched, int32 examined), big-endian.
  std::vector<UInt8> ResultBlock() const;
  const std::vector<CriterionResult>& Results() const { return results_; }
  // Records the last write found locked by another process.
  const std::vector<SInt32>& Locked() const { return locked_; }

 private:
  Entry EntryAt(SInt32 index) const;
  bool HasCriteria() const;
  [[nodiscard]] OSErr ApplyCriteria(SInt32 first, SInt32 last);
  [[nodiscard]] OSErr LoadArrays(SInt32 first, SInt32 last);
  [[nodiscard]] OSErr WriteArrays(bool allNew);
  void DisposeOwnedArrays();

  SInt16 table_;
  std::vector<CriterionResult> results_;
  std::vector<SInt32> locked_;
};
