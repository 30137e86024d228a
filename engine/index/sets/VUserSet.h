// The user set of a table in a process: the records highlighted in the
// table's list windows (or found locked by a command), as a bitmap by record
// number plus a second bitmap for the records the running transaction
// created (bit k = record 18,000,000 + k). Displays watch its change counter
// and its "show the first record" byte. One per table context, made on first
// use and freed with the process's table states.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

struct TableState;

class VUserSet : public VObject {
 public:
  explicit VUserSet(SInt16 table);
  ~VUserSet() override;

  SInt16 Table() const { return table_; }
  bool Contains(SInt32 record) const;
  // Records in both bitmaps; kept until the next change.
  SInt32 Count();
  // Clears both bitmaps.
  void ClearBits();
  // Clears the set (both bitmaps).
  void Empty();
  // Adds or removes one record; the bitmap grows to the table's records.
  [[nodiscard]] OSErr Add(SInt32 record);
  [[nodiscard]] OSErr Remove(SInt32 record);
  // Adds the records of the selection from the position of fromRecord (0
  // when it is not in the selection) to toPosition, in either direction.
  [[nodiscard]] OSErr AddSelectionRange(SInt32 fromRecord, SInt32 toPosition);
  // The first record number from start; with lookInTransaction the
  // transaction's records follow the others. -1 when none.
  SInt32 FirstRecordFrom(SInt32 start, bool lookInTransaction) const;
  // Copies the bits, bit count and table into a named set (found or made)
  // and the transaction bits into its transaction copy; true on success.
  bool CopyToNamedSet(ConstStringPtr name) const;

  SInt32 ChangeCount() const { return changes_; }
  UInt8 showFirstRecord = 0;  // asks the displays to show the set's first record

  Handle Bits() const { return bits_; }
  Handle TransactionBits() const { return transactionBits_; }

 private:
  void Changed();
  SInt16 table_ = 0;
  Handle bits_ = nullptr;
  Handle transactionBits_ = nullptr;
  SInt32 count_ = -1;  // -1: count again
  SInt32 changes_ = 0;
};

// The running process's user set of a table (1-255), made on first use;
// null for a table out of range or when memory runs out.
VUserSet* GetUserSet(SInt16 table);
// Frees a table state's user set; run when the process's table states go.
void ReleaseTableUserSet(TableState& state);
// Installs ReleaseTableUserSet as a table-state release call (idempotent).
void ConnectUserSetRelease();
