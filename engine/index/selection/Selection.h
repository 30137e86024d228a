// The current selection of each table in the running process: the records
// the process works on, in order, kept in its TableState. It takes one of
// three forms, which callers never need to tell apart:
// - a list of int32 record numbers in host order (any order; transaction
//   records from 18,000,000 included; -1 for a position not filled yet);
// - a bitmap of the table's record numbers (ascending order), chosen when a
//   set of records is dense: at least one record in 32 of the table's;
// - pages of 1024 numbers in the table's page file (SelectionPageFile), for
//   a list beyond the list limit or when memory for it cannot be had.
// Every change moves the table's change and selection counters. Positions
// are 0-based. The current position and record are the callers' business.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

struct TableState;

// Table numbers above this ask SelectionFromBitmap to drop numbers that have
// no stored record.
constexpr SInt16 kSelectionDropUnstored = 1024;
// The default largest list held in memory (bytes of numbers).
constexpr SInt32 kDefaultSelectionListLimit = 4 << 20;

// Sets the selection to n entries: 0 empties it (a bitmap becomes an empty
// list, a page file is deleted); a list grows (new entries -1) or shrinks;
// a bitmap keeps its first n records, and one asked to grow becomes a list
// first. -108 when memory and page file both fail; -9972 for a bad table.
[[nodiscard]] OSErr ClearSelection(SInt16 table, SInt32 n);
// Keeps the first n records; n of 0 or less empties the selection.
[[nodiscard]] OSErr TruncateSelection(SInt16 table, SInt32 n);
// Stores a record at a position of a list (the list grows to hold it), or
// sets its bit in a bitmap (a number the bitmap cannot hold, a transaction
// record, makes it a list first, the record appended).
[[nodiscard]] OSErr AddRecordToSelection(SInt32 position, SInt16 table, SInt32 record);
// The record at a 0-based position; -1 outside the selection.
SInt32 GetSelectedRecordNumber(SInt32 position, SInt16 table);
// The selection becomes that one record.
[[nodiscard]] OSErr SelectOnlyRecord(SInt16 table, SInt32 record);
// The records whose bits are set (below the table's record numbers) become
// the selection, in ascending order; the bitmap stays the caller's. With
// table + 1024, numbers without a stored record are dropped.
[[nodiscard]] OSErr SelectionFromBitmap(Handle bitmap, SInt16 table);
// The numbers become the selection in the given order.
[[nodiscard]] OSErr SelectionFromList(SInt16 table, const SInt32* records, SInt32 count);
// Inside a transaction, appends the transaction's new records whose bits
// are set in bitmap (bit k = record 18,000,000 + k).
[[nodiscard]] OSErr AddReservedRecordsToSelection(Handle bitmap, SInt16 table);
// Removes the entry at a position; the following ones move up. -9954
// outside the selection.
[[nodiscard]] OSErr RemoveSelectionPosition(SInt16 table, SInt32 position);

// When a transaction is validated its records get their final numbers:
// every transaction record (18,000,000 + k) of the selection becomes
// finalNumber(record); an answer below 0 removes the entry.
[[nodiscard]] OSErr RenumberTransactionRecords(SInt16 table,
                                               SInt32 (*finalNumber)(SInt16 table, SInt32 record));

// All records of the selection in order.
[[nodiscard]] OSErr GetSelectionRecords(SInt16 table, std::vector<SInt32>* records);
// Sizes bitmap for the table and sets the bit of every selected record;
// transaction records set their bit in transactionBitmap (sized for -table)
// when one is given, and are left out otherwise.
[[nodiscard]] OSErr SelectionToBitmap(SInt16 table, Handle bitmap,
                                      Handle transactionBitmap = nullptr);
// The number of records in the selection.
SInt32 SelectionCount(SInt16 table);

// A selection taken out of its table and kept aside (named selections hold
// them): the same three forms, a paged one in a file of its own.
class HeldSelection {
 public:
  HeldSelection() = default;
  HeldSelection(const HeldSelection&) = delete;
  HeldSelection& operator=(const HeldSelection&) = delete;
  HeldSelection(HeldSelection&& other) noexcept;
  HeldSelection& operator=(HeldSelection&& other) noexcept;
  // Frees the records (and deletes a page file).
  ~HeldSelection();

  SInt16 Table() const { return table_; }
  SInt32 Count() const { return count_; }
  bool IsPaged() const { return paged_ != 0; }
  // The block of its record numbers (a cache block; null when paged out).
  Handle RecordBlock() const { return selection_; }
  // The records in order.
  [[nodiscard]] OSErr Records(std::vector<SInt32>* records) const;

 private:
  friend OSErr CutSelection(SInt16, HeldSelection*);
  friend OSErr CopySelection(SInt16, HeldSelection*);
  friend OSErr RestoreSelection(SInt16, HeldSelection&&);
  friend OSErr CopyHeldSelection(const HeldSelection&, HeldSelection*);
  friend OSErr HoldRecords(SInt16, const SInt32*, SInt32, HeldSelection*);
  friend OSErr RenumberHeldTransactionRecords(HeldSelection*, SInt32 (*)(SInt16, SInt32));
  void Release();

  SInt16 table_ = 0;
  Handle selection_ = nullptr;
  UInt8 isBitmap_ = 0;
  UInt8 paged_ = 0;
  SInt32 bitmapBits_ = 0;
  SInt32 hint_ = 0;
  SInt32 count_ = 0;
  void* store_ = nullptr;  // the page file of a paged one
};

// Moves the table's selection into *held without copying; the table's
// selection is left empty (a page file goes with it under a name of its own).
[[nodiscard]] OSErr CutSelection(SInt16 table, HeldSelection* held);
// Copies the table's selection into *held; -108 when memory and pages fail.
[[nodiscard]] OSErr CopySelection(SInt16 table, HeldSelection* held);
// Makes a held selection the table's selection (the held one is emptied).
[[nodiscard]] OSErr RestoreSelection(SInt16 table, HeldSelection&& held);
// Copies one held selection into another.
[[nodiscard]] OSErr CopyHeldSelection(const HeldSelection& from, HeldSelection* to);
// A held selection of the given records, in order.
[[nodiscard]] OSErr HoldRecords(SInt16 table, const SInt32* records, SInt32 count,
                                HeldSelection* held);
// The transaction records (18,000,000 + k) of a held selection become
// finalNumber(table, record), as RenumberTransactionRecords does for a
// table's selection; an answer below 0 removes the entry.
[[nodiscard]] OSErr RenumberHeldTransactionRecords(HeldSelection* held,
                                                   SInt32 (*finalNumber)(SInt16 table,
                                                                         SInt32 record));

// Frees what a table state's selection holds (handle, page file). Run for
// every state when a process's table states are freed.
void ReleaseTableSelection(TableState& state);
// Installs ReleaseTableSelection as a table-state release call (idempotent).
void ConnectSelectionRelease();

// The largest list kept in memory, in bytes (the rest goes to pages); 0 or
// less restores the default.
void SetSelectionListLimit(SInt32 bytes);
