/*
 * Keeps table selections under names in one list per process number, with number 0 for the names
 * shared by all processes. Copying, cutting or storing builds a NamedSelectionRecord, and Put
 * places it at the front of the list its key selects. Using a name looks the record up again and
 * hands its records, sorted flag and position back to the table. The lists own the records, so a
 * pointer from FindNamedSelection is borrowed and dies when that entry is replaced, cleared or
 * used up.
 */
#include "engine/index/namedsel/NamedSelection.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/namedsel/ObjectNames.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace {

using List = std::vector<std::unique_ptr<NamedSelectionRecord>>;

std::map<SInt16, List>& Lists() {
  static std::map<SInt16, List> lists;
  return lists;
}

List& ListFor(bool shared) { return NamedSelectionList(shared ? 0 : EngineProcessNumber()); }

List::iterator FindIn(List& list, const std::string& key) {
  return std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->name == key; });
}

// Replaces (or adds) the entry of that name with a new one.
void Put(const std::string& key, bool shared, std::unique_ptr<NamedSelectionRecord> entry) {
  // The old entry goes first, so a list holds at most one entry of a name and the front is the
  // newest.
  List& list = ListFor(shared);
  auto it = FindIn(list, key);
  if (it != list.end()) list.erase(it);
  list.insert(list.begin(), std::move(entry));
}

[[nodiscard]] OSErr Name(ConstStringPtr name, SInt16 table, bool cut) {
  TableState* state = table >= 1 ? GetTableState(table) : nullptr;
  if (!state) return RaiseEngineError(kErrTableOutOfRange);
  bool shared = false;
  auto entry = std::make_unique<NamedSelectionRecord>();
  entry->name = ObjectNameKey(name, &shared);
  entry->table = table;
  // The record, position and sorted flag are read before the cut below, which empties the table's
  // selection.
  entry->currentRecord = state->currentRecord;
  entry->position = state->position;
  entry->sorted = state->selectionSorted;
  entry->cut = cut;
  OSErr err = cut ? CutSelection(table, &entry->records) : CopySelection(table, &entry->records);
  // The new entry is freed here and Put is not reached, so an older selection of that name
  // survives a failure.
  if (err != noErr) return RaiseEngineError(err);
  // The key is copied out because the order of arguments is not fixed: entry->name could be read
  // after entry was moved away.
  const std::string key = entry->name;
  Put(key, shared, std::move(entry));
  return noErr;
}

}  // namespace

// An unknown process number gets an empty list here, so a lookup never has to test for a missing
// one.
List& NamedSelectionList(SInt16 process) { return Lists()[process]; }

OSErr CopyNamedSelection(ConstStringPtr name, SInt16 table) { return Name(name, table, false); }

OSErr CutNamedSelection(ConstStringPtr name, SInt16 table) { return Name(name, table, true); }

NamedSelectionRecord* FindNamedSelection(ConstStringPtr name) {
  bool shared = false;
  const std::string key = ObjectNameKey(name, &shared);
  List& list = ListFor(shared);
  auto it = FindIn(list, key);
  return it == list.end() ? nullptr : it->get();
}

SInt16 UseNamedSelection(ConstStringPtr name) {
  NamedSelectionRecord* entry = FindNamedSelection(name);
  if (!entry) {
    RaiseEngineError(kErrNoNamedSelection);
    return 0;
  }
  // Copied now, because disposing a cut entry below frees it.
  const SInt16 table = entry->table;
  const SInt32 position = entry->position;
  const UInt8 sorted = entry->sorted;
  OSErr err;
  if (entry->cut) {
    err = RestoreSelection(table, std::move(entry->records));
    DisposeNamedSelection(entry);
  } else {
    HeldSelection copy;
    err = CopyHeldSelection(entry->records, &copy);
    if (err == noErr) err = RestoreSelection(table, std::move(copy));
  }
  if (err != noErr) {
    RaiseEngineError(err);
    return 0;
  }
  TableState* state = GetTableState(table);
  // Set after the restore, so that nothing the restore does to the table's state overrides it.
  state->selectionSorted = sorted;
  const SInt32 count = SelectionCount(table);
  if (count == 0) {
    state->position = kNoMoreRecords;
    UnloadCurrentRecord(table);
    return table;
  }
  // With 4 records, position 3 is kept, while 4 or a negative one becomes 0.
  state->position = position >= 0 && position < count ? position : 0;
  const SInt32 record = GetSelectedRecordNumber(state->position, table);
  if (state->currentRecord != record || !state->loaded)
    IgnoreError(GotoRecord(record, table, false, false),
                "moving to the position's record; the position is kept either way");
  return table;
}

OSErr ClearNamedSelection(ConstStringPtr name) {
  NamedSelectionRecord* entry = FindNamedSelection(name);
  if (!entry) {
    platform::gProcessGlobals.languageError = kErrNoNamedSelection;
    return RaiseEngineError(kErrNoNamedSelection);
  }
  DisposeNamedSelection(entry);
  return noErr;
}

// A null name counts as empty. No records give a handle of size 0, not null, so null means
// failure. The caller disposes of the handle.
Handle GetNamedSelectionList(SInt16 table, ConstStringPtr name) {
  std::vector<SInt32> records;
  OSErr err = noErr;
  if (!name || name[0] == 0) {
    err = GetSelectionRecords(table, &records);
  } else if (NamedSelectionRecord* entry = FindNamedSelection(name)) {
    err = entry->records.Records(&records);
  } else {
    err = kErrNoNamedSelection;
  }
  Handle list = nullptr;
  if (err == noErr) {
    list = NewHandle(Size(records.size() * 4));
    if (!list)
      err = memFullErr;
    else if (!records.empty())
      std::memcpy(*list, records.data(), records.size() * 4);
  }
  if (err != noErr) {
    LastFileError() = err;
    RaiseEngineError(err);
  }
  return list;
}

OSErr StoreNamedSelection(ConstStringPtr name, SInt16 table, const SInt32* records, SInt32 count) {
  if (table < 1 || !GetTableState(table)) return RaiseEngineError(kErrTableOutOfRange);
  bool shared = false;
  auto entry = std::make_unique<NamedSelectionRecord>();
  entry->name = ObjectNameKey(name, &shared);
  // Position, current record and sorted flag keep their defaults, so using the entry starts at its
  // first record, unsorted.
  entry->table = table;
  if (OSErr err = HoldRecords(table, records, count, &entry->records)) return RaiseEngineError(err);
  const std::string key = entry->name;
  Put(key, shared, std::move(entry));
  return noErr;
}

void DisposeNamedSelection(NamedSelectionRecord* selection) {
  if (!selection) return;
  // The record does not know its process, so each list is searched by address; a pointer found in
  // none is ignored.
  for (auto& [process, list] : Lists()) {
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == selection; });
    if (it != list.end()) {
      list.erase(it);
      return;
    }
  }
}

void DisposeProcessNamedSelections(SInt16 process) {
  // Process 0 is refused, since that number holds the shared list.
  if (process != 0) Lists().erase(process);
}

void DisposeSharedNamedSelections() { Lists().erase(0); }
