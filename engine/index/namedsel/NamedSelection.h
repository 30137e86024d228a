// Named selections: a table's selection kept aside under a name, by copy or
// by cut (moved without copying), and made the current selection again
// later. Names with the interprocess prefix are shared by every process;
// others belong to the running process and go when it ends. A paged
// selection keeps its page file under a name of its own, deleted with it.
// Failures are left in the process's last engine error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/index/selection/Selection.h"
#include "platform/MacTypes.h"

struct NamedSelectionRecord {
  std::string name;  // at most 80 characters, the interprocess prefix applied
  SInt16 table = 0;
  SInt32 currentRecord = -1;         // the table's current record when it was named
  SInt32 position = kNoMoreRecords;  // the table's current position then (0-based)
  UInt8 sorted = 0;                  // the selection was in the order of its sort then
  UInt8 mark = 0;                    // the cache statistics' walk marks what it counted
  bool cut = false;                  // made by a cut: using it gives its records away
  HeldSelection records;
  SInt32 Count() const { return records.Count(); }
};

// Stores a copy of the table's selection under the name (replacing one of
// that name), with its current record and position and its sorted flag.
[[nodiscard]] OSErr CopyNamedSelection(ConstStringPtr name, SInt16 table);
// Moves the table's selection under the name; the table's selection is
// left empty.
[[nodiscard]] OSErr CutNamedSelection(ConstStringPtr name, SInt16 table);
// Makes the named selection its table's selection again (a cut one is used
// up, a copied one stays), with its sorted flag and its current position;
// the record at that position (the first one when the position kept lies
// outside the selection) becomes the current record, loaded as GotoRecord
// loads it (a load that fails leaves no current record and its error in the
// engine error). Answers the table, 0 with -9977 when there is none of that
// name.
SInt16 UseNamedSelection(ConstStringPtr name);
// Deletes the named selection (and its page file); -9977, also left in the
// language error, when there is none.
[[nodiscard]] OSErr ClearNamedSelection(ConstStringPtr name);
// A new handle of the int32 record numbers (host order) of the named
// selection, or of the table's current selection for an empty name; null
// with -9977 (or -108) in LastFileError and the engine error when it fails.
Handle GetNamedSelectionList(SInt16 table, ConstStringPtr name);
// The named selection in the list its name selects, or null.
NamedSelectionRecord* FindNamedSelection(ConstStringPtr name);
// Stores the given records under the name, replacing one of that name.
[[nodiscard]] OSErr StoreNamedSelection(ConstStringPtr name, SInt16 table, const SInt32* records,
                                        SInt32 count);
// Removes a named selection from its list and frees it.
void DisposeNamedSelection(NamedSelectionRecord* selection);
// Frees every named selection of a process (its end) / every shared one (quit).
void DisposeProcessNamedSelections(SInt16 process);
void DisposeSharedNamedSelections();

// The named selections of a process (0: the shared list), newest first.
std::vector<std::unique_ptr<NamedSelectionRecord>>& NamedSelectionList(SInt16 process);
