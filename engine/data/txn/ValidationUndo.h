// What a validation changed in the data file, kept so that a failure before
// its commit (memory, a full disk, a refused index key, the log) takes it all
// back: a transaction is validated whole or not at all.
//
// A stored record is never changed in place: its new version goes to new
// space and the old space is freed only when the step commits. So putting a
// slot back is enough to bring the old version back; the new space is freed
// at once and the old one's pending free is withdrawn. The tables' slot
// counts, deleted-chain heads and live counts return to what they were
// before the first change. The undone bytes then commit with the step as
// they stand, so the journal and the cache never disagree.
#pragma once

#include <map>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "platform/MacTypes.h"

class ValidationUndo {
 public:
  // Notes a table before the validation changes its first record there.
  void NoteTable(SInt16 table);
  // Notes record n's slot before it changes; for a new record, the slot the
  // table would give next (the deleted chain's head). A number beyond the
  // noted slot count needs no note. The slot's read error, if any.
  [[nodiscard]] OSErr NoteSlot(SInt16 table, SInt32 n);
  [[nodiscard]] OSErr NoteNextNumber(SInt16 table);
  // Puts everything noted back, newest first.
  void Restore();

 private:
  struct Table {
    SInt32 slots = 0;
    SInt32 chainHead = 0;
    TableDescriptor descriptor;
    std::vector<std::pair<SInt32, RecordSlot>> before;  // in change order
  };
  std::map<SInt16, Table> tables_;
  std::vector<SInt16> order_;  // tables in the order they were noted
};
